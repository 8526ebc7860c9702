// The track tables of CloneCD control files and Alcohol media descriptors, from their bytes. Each is
// read no further than the structure it has: lines of a text of bounded size, or blocks whose offsets
// and counts are checked against the descriptor before they are read.
#include "platform/discs/DiscImage.h"

#include "platform/Messages.h"

#include <QFile>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// The name of a file beside another, with its extension replaced.
QByteArray withExtension(const QByteArray& file, const char* extension)
{
    const qsizetype slash = file.lastIndexOf('/');
    const qsizetype dot = file.lastIndexOf('.');
    return (dot > slash ? file.left(dot) : file) + extension;
}

// Puts the tracks in their numbers' order and ends each where the next of its file begins, where the
// table gave no end of its own (or one past that start).
void endAtNextTrack(std::vector<DiscImageTrack>& tracks)
{
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    for (size_t i = 0; i + 1 < tracks.size(); ++i) {
        DiscImageTrack& t = tracks[i];
        const DiscImageTrack& next = tracks[i + 1];
        if (next.file == t.file && next.offset > t.offset && (t.end < 0 || t.end > next.offset))
            t.end = next.offset;
    }
}

// A CloneCD value: decimal, or hexadecimal after "0x"; false when it is neither.
bool cloneCdNumber(QByteArrayView text, qint64& value)
{
    const QByteArray v = text.trimmed().toByteArray();
    bool ok = false;
    value = v.startsWith("0x") || v.startsWith("0X") ? v.mid(2).toLongLong(&ok, 16) : v.toLongLong(&ok, 10);
    return ok && v.size() <= 20;
}
} // namespace

bool ReadCloneCdTracks(QByteArrayView text, const QByteArray& imageFile, std::vector<DiscImageTrack>& tracks,
                       QString& reason)
{
    reason = DiscImageText::ReasonCloneCd();
    tracks.clear();
    struct Track {
        qint64 mode = -1, index0 = -1, index1 = -1;
    };
    std::map<qint64, Track> found;
    enum class Section { None, Other, Entry, Track } section = Section::None;
    qint64 number = 0, point = -1, plba = 0;
    qint64 leadOut = -1;
    bool first = true;
    const auto endSection = [&] {
        // The lead-out's entry (point A2) says where the last track ends.
        if (section == Section::Entry && point == 0xA2 && plba >= 0)
            leadOut = plba;
        point = -1;
    };
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        QByteArrayView line = text.sliced(at, end - at).trimmed();
        at = end + 1;
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        if (line.isEmpty())
            continue;
        if (line.front() == '[') {
            if (!line.endsWith(']'))
                return false;
            const QByteArray head = line.sliced(1, line.size() - 2).trimmed().toByteArray().toUpper();
            if (first != (head == "CLONECD"))
                return false;
            first = false;
            endSection();
            section = Section::Other;
            const qsizetype space = head.indexOf(' ');
            const QByteArray kind = head.left(space);
            if ((kind == "TRACK" || kind == "ENTRY") && space > 0) {
                if (!cloneCdNumber(QByteArrayView(head).sliced(space + 1), number))
                    return false;
                section = kind == "TRACK" ? Section::Track : Section::Entry;
                if (section == Section::Track) {
                    if (number < 1 || number > 99 || found.count(number))
                        return false;
                    found[number];
                }
            }
            continue;
        }
        if (first)
            return false; // the file begins with its [CloneCD] section
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || (section != Section::Track && section != Section::Entry))
            continue;
        const QByteArray key = line.first(equals).trimmed().toByteArray().toUpper();
        qint64 value = 0;
        if (!cloneCdNumber(line.sliced(equals + 1), value))
            continue;
        if (section == Section::Entry) {
            if (key == "POINT")
                point = value;
            else if (key == "PLBA")
                plba = value;
        } else if (key == "MODE") {
            found[number].mode = value;
        } else if (key == "INDEX 0") {
            found[number].index0 = value;
        } else if (key == "INDEX 1") {
            found[number].index1 = value;
        }
    }
    endSection();
    if (found.empty())
        return false;
    // The .img holds every sector from the disc's first on, raw.
    constexpr qint64 MostSectors = 100 * 60 * 75;
    const QByteArray data = withExtension(imageFile, ".img");
    for (const auto& [n, t] : found) {
        using M = DiscImageTrack::Mode;
        DiscImageTrack track;
        track.number = int(n);
        if (t.mode < 0 || t.mode > 2 || t.index1 < 0 || t.index1 > MostSectors)
            return false;
        if (!tracks.empty() && t.index1 <= tracks.back().offset / AudioSectorBytes)
            return false;
        track.mode = t.mode == 0 ? M::Audio : t.mode == 1 ? M::Mode1_2352 : M::Mode2_2352;
        track.file = data;
        track.frame = AudioSectorBytes;
        track.offset = t.index1 * AudioSectorBytes;
        track.index0 = t.index0 >= 0 && t.index0 <= t.index1 ? quint32(t.index1 - t.index0) : 0;
        tracks.push_back(track);
    }
    if (leadOut > tracks.back().offset / AudioSectorBytes && leadOut <= MostSectors)
        tracks.back().end = leadOut * AudioSectorBytes;
    endAtNextTrack(tracks);
    return true;
}

bool ReadAlcoholTracks(QByteArrayView bytes, const QByteArray& descriptorFile,
                       std::vector<DiscImageTrack>& tracks, QString& reason)
{
    reason = DiscImageText::ReasonAlcohol();
    tracks.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qint64 size = bytes.size();
    // Whether a run of the descriptor lies inside it.
    const auto inside = [size](qint64 at, qint64 length) {
        return at >= 0 && length >= 0 && at + length <= size;
    };
    const auto u16 = [b](qint64 at) { return qFromLittleEndian<quint16>(b + at); };
    const auto u32 = [b](qint64 at) { return qFromLittleEndian<quint32>(b + at); };
    const auto u64 = [b](qint64 at) { return qFromLittleEndian<quint64>(b + at); };
    constexpr qint64 HeaderBytes = 88, SessionBytes = 24, BlockBytes = 80, ExtraBytes = 8,
                     NameBlockBytes = 16;
    if (!inside(0, HeaderBytes) || std::memcmp(b, "MEDIA DESCRIPTOR", 16) != 0 || b[16] != 1)
        return false;
    const int sessions = u16(0x14);
    const qint64 sessionsAt = u32(0x50);
    if (sessions < 1 || sessions > 99 || !inside(sessionsAt, sessions * SessionBytes))
        return false;
    // The file the track's sectors are in: "*.mdf" stands for the descriptor's own name.
    const auto fileOf = [&](qint64 block) -> QByteArray {
        const QByteArray beside = withExtension(descriptorFile, ".mdf");
        if (u32(block + 0x30) == 0)
            return beside;
        const qint64 nameBlock = u32(block + 0x34);
        if (!inside(nameBlock, NameBlockBytes))
            return QByteArray();
        const qint64 at = u32(nameBlock);
        const bool wide = b[nameBlock + 4] != 0;
        QByteArray name;
        if (wide) {
            QString text;
            for (qint64 p = at; inside(p, 2) && u16(p) != 0 && text.size() < 1024; p += 2)
                text.append(QChar(char16_t(u16(p))));
            name = QFile::encodeName(text);
        } else {
            for (qint64 p = at; inside(p, 1) && b[p] != 0 && name.size() < 1024; ++p)
                name.append(char(b[p]));
        }
        if (name.isEmpty() || name.contains('\0'))
            return QByteArray();
        if (name.startsWith("*."))
            return withExtension(descriptorFile, name.constData() + 1);
        const qsizetype slash = descriptorFile.lastIndexOf('/');
        return name.startsWith('/') ? name : descriptorFile.left(slash + 1) + name;
    };
    for (int s = 0; s < sessions; ++s) {
        const qint64 session = sessionsAt + s * SessionBytes;
        const int blocks = b[session + 0x0A];
        const qint64 blocksAt = u32(session + 0x14);
        if (!inside(blocksAt, blocks * BlockBytes))
            return false;
        for (int k = 0; k < blocks; ++k) {
            using M = DiscImageTrack::Mode;
            const qint64 block = blocksAt + k * BlockBytes;
            const int point = b[block + 4];
            // Points A0 to A2 and the others past 99 are the table's own entries, not tracks.
            if (point < 1 || point > 99)
                continue;
            if (std::any_of(tracks.begin(), tracks.end(),
                            [point](const auto& t) { return t.number == point; }))
                return false;
            DiscImageTrack t;
            t.number = point;
            t.frame = u16(block + 0x10);
            if (t.frame != 2048 && t.frame != 2336 && t.frame != 2352 && t.frame != 2448)
                return false;
            switch (b[block] & 0x0F) {
            case 0x09:
                t.mode = M::Audio;
                break;
            case 0x0A:
                t.mode = t.frame == 2048 ? M::Mode1_2048 : M::Mode1_2352;
                break;
            case 0x0B:
            case 0x0D:
                t.mode = t.frame == 2336 ? M::Mode2_2336 : M::Mode2_2352;
                break;
            case 0x0C:
                t.mode = t.frame == 2048 ? M::Mode1_2048 : M::Mode2_2352;
                break;
            default:
                return false;
            }
            if ((t.audio() && t.frame < AudioSectorBytes) || (t.frame == 2336 && t.mode != M::Mode2_2336) ||
                (t.frame == 2048 && t.mode != M::Mode1_2048))
                return false;
            const quint64 offset = u64(block + 0x28);
            if (offset > quint64(1) << 40)
                return false;
            t.offset = qint64(offset);
            const qint64 extra = u32(block + 0x0C);
            if (extra != 0) {
                if (!inside(extra, ExtraBytes))
                    return false;
                t.index0 = u32(extra);
                if (const quint32 length = u32(extra + 4); length != 0)
                    t.end = t.offset + qint64(length) * t.frame;
            }
            t.file = fileOf(block);
            if (t.file.isEmpty())
                return false;
            tracks.push_back(std::move(t));
        }
    }
    if (tracks.empty())
        return false;
    endAtNextTrack(tracks);
    return true;
}
