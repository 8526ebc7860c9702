#pragma once
// What the audio module's player and converter share: sound files held in memory as libsndfile reads
// and writes them, and the soundfont the synthesizers load.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sndfile.h>

// A file in memory that libsndfile reads from or writes to. A header may claim sizes near 2^63, so
// every position is checked before it is formed.
class MemoryIo
{
public:
    explicit MemoryIo(QByteArray data = {}) : m_data(std::move(data)) {}
    SF_VIRTUAL_IO* io() { return &s_io; }
    QByteArray take() { return std::move(m_data); }

private:
    static MemoryIo* self(void* user) { return static_cast<MemoryIo*>(user); }
    static sf_count_t length(void* user) { return self(user)->m_data.size(); }
    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        MemoryIo* m = self(user);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? m->m_pos
                                                     : sf_count_t(m->m_data.size());
        constexpr sf_count_t largest = std::numeric_limits<sf_count_t>::max();
        if (offset > 0 && base > largest - offset)
            return -1;
        const sf_count_t to = base + offset;
        if (to < 0)
            return -1;
        m->m_pos = to;
        return to;
    }
    static sf_count_t read(void* ptr, sf_count_t count, void* user)
    {
        MemoryIo* m = self(user);
        // Both are at least 0, so the difference cannot overflow.
        const sf_count_t left = sf_count_t(m->m_data.size()) - m->m_pos;
        const sf_count_t n = std::clamp<sf_count_t>(left, 0, std::max<sf_count_t>(count, 0));
        if (n > 0)
            std::memcpy(ptr, m->m_data.constData() + m->m_pos, size_t(n));
        m->m_pos += n;
        return n;
    }
    static sf_count_t write(const void* ptr, sf_count_t count, void* user)
    {
        MemoryIo* m = self(user);
        constexpr sf_count_t largest = std::numeric_limits<qsizetype>::max();
        if (count <= 0 || m->m_pos > largest - count)
            return 0;
        if (m->m_pos + count > m->m_data.size())
            m->m_data.resize(qsizetype(m->m_pos + count));
        std::memcpy(m->m_data.data() + m->m_pos, ptr, size_t(count));
        m->m_pos += count;
        return count;
    }
    static sf_count_t tell(void* user) { return self(user)->m_pos; }

    static inline SF_VIRTUAL_IO s_io{&length, &seek, &read, &write, &tell};
    QByteArray m_data;
    sf_count_t m_pos = 0;
};

// The General MIDI soundfont the system's packages install; empty when there is none.
inline QString FindSoundFont()
{
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3"}) {
        const QFileInfo info(QString::fromUtf8(p));
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    for (const char* f : {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts",
                          "/usr/local/share/soundfonts"}) {
        const QFileInfoList found = QDir(QString::fromUtf8(f))
                                        .entryInfoList({QStringLiteral("*.sf2"), QStringLiteral("*.sf3")},
                                                       QDir::Files | QDir::Readable, QDir::Name);
        if (!found.isEmpty())
            return found.first().absoluteFilePath();
    }
    return {};
}
