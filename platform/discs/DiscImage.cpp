#include "platform/discs/DiscImage.h"

#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/discs/Chd.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace
{
constexpr qint64 SectorBytes = ISO_BLOCKSIZE;
// Bounds on what the directory tree may cost, whatever the image's records claim.
constexpr quint32 MaxFolderBytes = 64u << 20;
constexpr qint64 MaxTreeBytes = qint64(256) << 20;
constexpr size_t MaxEntries = 4'000'000;
constexpr int MaxVolumeDescriptors = 64;
constexpr quint32 MaxPathTableBytes = 4u << 20;
// A sheet is read in pieces, and no further than this in search of its first track; no line is longer.
constexpr qint64 MaxCueSheetBytes = 16 << 20;
constexpr qsizetype CueChunkBytes = 64 << 10;
constexpr qsizetype MaxCueLineBytes = 64 << 10;
// A CloneCD or Alcohol track table is a few kilobytes; none is read beyond this.
constexpr qint64 MaxTrackTableBytes = 1 << 20;

// A file's name as a message shows it: bytes that are no text (a NUL, a control character, which a
// sheet's FILE line may hold) as "\xNN".
QString shown(const QByteArray& file)
{
    QString text = DisplayTextOf(EntryTextFromBytes(file));
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 || c == 0x7F)
            text.replace(i, 1,
                         QStringLiteral("\\x") + QString::number(c, 16).rightJustified(2, u'0').toUpper());
    }
    return text;
}

quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// A file that can be read: it exists, is a regular file and opens for reading. Checked before a
// library opens it, so that a pipe or a device never blocks it.
bool isReadableFile(const QByteArray& path)
{
    // A name with a NUL in it names no file (the system would read it only up to the NUL).
    if (path.contains('\0'))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

qint64 fileSize(const QByteArray& path)
{
    struct stat st {
    };
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// A file of at most maxBytes read whole; false when it cannot be read or is larger.
bool readSmallFile(const QByteArray& path, qint64 maxBytes, QByteArray& out)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    if (ok) {
        out.resize(qsizetype(st.st_size));
        qint64 done = 0;
        while (done < out.size()) {
            const ssize_t got = ::pread(fd, out.data() + done, size_t(out.size() - done), off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        out.truncate(qsizetype(done));
    }
    ::close(fd);
    return ok;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash + 1);
}

QByteArray extensionOf(const QByteArray& name)
{
    const QByteArray base = name.mid(name.lastIndexOf('/') + 1);
    return NameExtension(base).toByteArray().toLower();
}

// The first track of a cue sheet: the data file that holds it (beside the sheet unless the name is
// absolute) and its sector layout. libcdio's own sheet reader takes the data file to be the sheet's
// name with ".bin" and every sector to be 2352 bytes, so the sheet's own words are taken here and the
// track is read through libiso9660.
struct CueTrack {
    QByteArray file;
    QByteArray mode;
};

bool readCueSheet(const QByteArray& cue, CueTrack& track, std::vector<DiscImageTrack>* tracks = nullptr)
{
    const int fd = ::open(cue.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    CueSheetReader reader(tracks ? CueSheetReader::Scope::AllTracks : CueSheetReader::Scope::FirstTrack);
    CueSheetReader::Status status = CueSheetReader::Status::More;
    QByteArray chunk(CueChunkBytes, Qt::Uninitialized);
    for (qint64 read = 0; status == CueSheetReader::Status::More;) {
        const ssize_t got = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || read >= MaxCueSheetBytes) {
            status = got == 0 ? reader.finish() : CueSheetReader::Status::Bad;
            break;
        }
        read += got;
        status = reader.feed(QByteArrayView(chunk.constData(), got));
    }
    ::close(fd);
    if (status != CueSheetReader::Status::Found)
        return false;
    const QByteArray& name = reader.dataFile();
    const auto beside = [&cue](const QByteArray& file) {
        return file.startsWith('/') ? file : folderOf(cue) + file;
    };
    track.file = beside(name);
    track.mode = reader.mode();
    if (tracks) {
        *tracks = reader.tracks();
        for (DiscImageTrack& t : *tracks)
            t.file = beside(t.file);
    }
    return true;
}

// Bytes per sector of a track mode; 0 for a mode that holds no file system or is unknown.
int frameOf(const QByteArray& mode)
{
    if (mode == "MODE1/2048" || mode == "MODE2/2048")
        return 2048;
    if (mode == "MODE2/2336")
        return 2336;
    if (mode == "MODE1/2352" || mode == "MODE2/2352")
        return 2352;
    return 0;
}

// Bytes per sector of a Nero track mode; 0 for audio or a mode unknown.
int frameOfNeroMode(quint32 mode)
{
    switch (mode) {
    case 0x00: // MODE1/2048
        return 2048;
    case 0x02: // MODE2/2336
    case 0x03:
        return 2336;
    case 0x05: // MODE1/2352
    case 0x06: // MODE2/2352
        return 2352;
    default:
        return 0;
    }
}

// The sector size of a Nero disc-at-once entry, when its mode is a data mode and agrees with it.
int frameOfNero(int sectorSize, int mode)
{
    const int frame = frameOfNeroMode(quint32(mode));
    return frame == sectorSize ? frame : 0;
}

quint32 be32(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint64 be64(const unsigned char* p)
{
    return quint64(be32(p)) << 32 | be32(p + 4);
}

// Reads exactly size bytes at offset; false on any short read.
bool readFileAt(int fd, qint64 offset, void* out, qint64 size)
{
    auto* to = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, to, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        offset += got;
        size -= got;
    }
    return true;
}

// Where the 2048 bytes of user data lie in a sector of frame bytes whose first one starts at start: a
// raw sector says its own mode in its header; 2336-byte sectors start with the subheader. -1 when the
// header cannot be read.
int userDataOffset(int fd, qint64 start, int frame)
{
    if (frame == SectorBytes)
        return 0;
    if (frame == 2336)
        return 8;
    unsigned char header[16];
    if (!readFileAt(fd, start, header, 16))
        return -1;
    return header[15] == 2 ? 24 : 16;
}

// Where the samples of a RIFF wave file start (a cue sheet's FILE of type WAVE): 0 for a file that is no
// wave (its bytes are samples), -1 for a wave that is not CD audio or whose chunks cannot be read.
qint64 waveSamplesOffset(int fd)
{
    unsigned char head[12];
    if (!readFileAt(fd, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return 0;
    bool cdAudio = false;
    qint64 at = 12;
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[24];
        if (!readFileAt(fd, at, chunk, 8))
            return -1;
        const qint64 length = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || !readFileAt(fd, at + 8, chunk + 8, 16))
                return -1;
            const auto u16 = [&chunk](int i) { return int(chunk[i]) | int(chunk[i + 1]) << 8; };
            cdAudio = u16(8) == 1 && u16(10) == 2 && le32(chunk + 12) == 44100 && u16(22) == 16;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            return cdAudio ? at + 8 : -1;
        }
        at += 8 + length + (length & 1);
    }
    return -1;
}

// The first data track of a Nero image: where its sectors start in the file, how many there are and
// how many bytes each takes.
struct NeroTrack {
    qint64 start = 0;
    qint64 sectors = 0;
    int frame = 0;
    int number = 1;
};

// Reads a Nero image's footer and chunk list. Every offset and length is checked against the file
// before it is used; the chunk list only ever moves forward, so it cannot loop.
bool readNeroTrack(int fd, qint64 size, NeroTrack& track, std::vector<DiscImageTrack>& audio)
{
    constexpr qint64 MaxChunkBytes = 1 << 20;
    constexpr qint64 MaxListBytes = 4 << 20;
    constexpr int MaxChunks = 4096;
    if (size < 12)
        return false;
    unsigned char tail[12];
    if (!readFileAt(fd, size - 12, tail, 12))
        return false;
    qint64 list = -1, listEnd = 0;
    if (std::memcmp(tail, "NER5", 4) == 0) {
        const quint64 at = be64(tail + 4);
        if (at < quint64(size - 12)) {
            list = qint64(at);
            listEnd = size - 12;
        }
    } else if (std::memcmp(tail + 4, "NERO", 4) == 0) {
        const quint32 at = be32(tail + 8);
        if (qint64(at) < size - 8) {
            list = at;
            listEnd = size - 8;
        }
    }
    if (list < 0)
        return false;
    auto takeTrack = [&](qint64 start, qint64 end, int frame, int number) {
        if (frame == 0 || start < 0 || end <= start || end > list)
            return false;
        track = NeroTrack{start, (end - start) / frame, frame, number};
        return track.sectors > 0;
    };
    // The chunk list is read once, whole: it is small in any real image, and a list of a file's size
    // (zeros claiming to be chunks of no length) is refused before anything is read of it.
    if (listEnd - list > MaxListBytes)
        return false;
    std::vector<unsigned char> chunks(size_t(listEnd - list));
    if (!chunks.empty() && !readFileAt(fd, list, chunks.data(), qint64(chunks.size())))
        return false;
    bool found = false;
    int count = 0;
    for (qint64 at = 0; at + 8 <= qint64(chunks.size()) && count < MaxChunks; ++count) {
        const unsigned char* head = chunks.data() + at;
        const qint64 length = be32(head + 4);
        if (std::memcmp(head, "END!", 4) == 0)
            return found;
        if (length > MaxChunkBytes || at + 8 + length > qint64(chunks.size()))
            return false;
        const unsigned char* d = head + 8;
        const bool daox = std::memcmp(head, "DAOX", 4) == 0;
        const bool etn2 = std::memcmp(head, "ETN2", 4) == 0;
        if (found) {
            // The first data track is known; the rest of the list is only walked to its end.
        } else if (daox || std::memcmp(head, "DAOI", 4) == 0) {
            // A 22-byte header (size, catalogue number, disc type, first and last track), then one
            // entry per track: ISRC, sector size, mode, and the offsets of index 0, index 1 and the end.
            // Its audio tracks (mode 7, 2352-byte sectors) are kept too, wherever they lie.
            const qint64 entry = daox ? 42 : 30;
            const int firstTrack = length >= 22 ? d[20] : 1;
            for (qint64 e = 22; e + entry <= length; e += entry) {
                const unsigned char* t = d + e;
                const int frame = frameOfNero(int(t[12]) << 8 | t[13], t[14]);
                const qint64 index0 = daox ? qint64(be64(t + 18)) : be32(t + 18);
                const qint64 index1 = daox ? qint64(be64(t + 26)) : be32(t + 22);
                const qint64 end = daox ? qint64(be64(t + 34)) : be32(t + 26);
                if (frame == 0) {
                    if (t[14] == 7 && (int(t[12]) << 8 | t[13]) == AudioSectorBytes && index1 >= 0 &&
                        end > index1 && end <= list && index0 <= index1) {
                        DiscImageTrack a;
                        a.number = firstTrack + int((e - 22) / entry);
                        a.mode = DiscImageTrack::Mode::Audio;
                        a.offset = index1;
                        a.frame = AudioSectorBytes;
                        a.index0 = quint32((index1 - std::max<qint64>(index0, 0)) / AudioSectorBytes);
                        a.end = end;
                        audio.push_back(a);
                    }
                    continue;
                }
                if (found)
                    continue;
                if (!takeTrack(index1, end, frame, firstTrack + int((e - 22) / entry)))
                    return false;
                found = true;
            }
        } else if (etn2 || std::memcmp(head, "ETNF", 4) == 0) {
            // One entry per track: offset, length, mode, start address, and four bytes unused.
            const qint64 entry = etn2 ? 32 : 20;
            for (qint64 e = 0; e + entry <= length; e += entry) {
                const unsigned char* t = d + e;
                const qint64 start = etn2 ? qint64(be64(t)) : be32(t);
                const qint64 bytes = etn2 ? qint64(be64(t + 8)) : be32(t + 4);
                const int frame = frameOfNeroMode(be32(t + (etn2 ? 16 : 8)));
                if (frame == 0)
                    continue;
                if (bytes < 0 || bytes > size || start > size)
                    return false;
                if (!takeTrack(start, start + bytes, frame, int(e / entry) + 1))
                    return false;
                found = true;
                break;
            }
        }
        at += 8 + length;
    }
    return false; // no end mark, or more chunks than any image has
}

void quietLibrary()
{
    static const bool done = [] {
        cdio_log_set_handler([](cdio_log_level_t, const char*) {});
        return true;
    }();
    (void)done;
}

// A name that can be a path part: not empty, not "." or "..", no "/", no NUL or control byte.
bool usableName(const QByteArray& name)
{
    if (name.isEmpty() || IsDotOrDotDot(name))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || u == '/';
    });
}

// A name without its version (";1") and without a trailing full stop, as ISO 9660 records
// "README.;1" for a name without extension.
QByteArray withoutVersion(QByteArray name)
{
    const qsizetype semicolon = name.indexOf(';');
    if (semicolon >= 0)
        name.truncate(semicolon);
    if (name.endsWith('.') && !IsDotOrDotDot(name))
        name.chop(1);
    return name;
}

QByteArray jolietName(const unsigned char* p, int length)
{
    QString text;
    for (int i = 0; i + 1 < length; i += 2)
        text.append(QChar(char16_t(p[i] << 8 | p[i + 1])));
    // A lone surrogate is no text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return QByteArray();
    }
    return withoutVersion(text.toUtf8());
}

// The Rock Ridge name of a record from the NM entries of its system use area; empty when it has
// none. Every entry's length is checked against the record before it is read.
QByteArray rockRidgeName(const unsigned char* record, int recordLength, int nameLength, int skip)
{
    int p = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0) + skip;
    QByteArray name;
    while (p + 4 <= recordLength) {
        const int entryLength = record[p + 2];
        if (entryLength < 4 || p + entryLength > recordLength)
            break;
        const char a = char(record[p]), b = char(record[p + 1]);
        if (a == 'S' && b == 'T')
            break;
        if (a == 'N' && b == 'M' && entryLength >= 5 && (record[p + 4] & 0x06) == 0) {
            const auto* piece = reinterpret_cast<const char*>(record + p + 5);
            // Most names are one piece: made at their size, not grown.
            if (name.isEmpty())
                name = QByteArray(piece, entryLength - 5);
            else
                name.append(piece, entryLength - 5);
        }
        p += entryLength;
    }
    return name;
}
} // namespace

// ---- Sectors: the 2048-byte user data of each sector, from libcdio.

class DiscImage::Sectors
{
public:
    virtual ~Sectors() = default;
    virtual quint32 Count() const = 0;
    // Reads count whole sectors from lsn on; false when any of them cannot be read.
    virtual bool Read(quint32 lsn, quint32 count, char* out) const = 0;
    // Where sector 0 starts in a file that holds the sectors as plain 2048-byte runs; false otherwise.
    virtual bool Plain(int& /*fd*/, qint64& /*start*/) const { return false; }
    // Whether telling of reads ahead (Hint) does anything: sectors that are decoded, not read as they are.
    virtual bool TakesHints() const { return false; }
    // Tells that count sectors from lsn on will be read soon.
    virtual void Hint(quint32 /*lsn*/, quint32 /*count*/) const {}
};

namespace
{
// A file of raw sectors, read through libiso9660, which finds where their user data lies.
class IsoSectors : public DiscImage::Sectors
{
public:
    IsoSectors(iso9660_t* iso, quint32 count) : m_iso(iso), m_count(count) {}
    ~IsoSectors() override { iso9660_close(m_iso); }
    quint32 Count() const override { return m_count; }
    bool Read(quint32 lsn, quint32 count, char* out) const override
    {
        if (qint64(lsn) + count > m_count)
            return false;
        // The library's stream keeps one position and one buffer: a batch's reader and the window may
        // read the same image at once, so they take turns.
        const std::lock_guard lock(m_streamLock);
        // The library reads a run as if the sectors had no frame around them: one at a time.
        for (quint32 i = 0; i < count; ++i)
            if (iso9660_iso_seek_read(m_iso, out + qint64(i) * SectorBytes, lsn_t(lsn + i), 1) != SectorBytes)
                return false;
        return true;
    }

private:
    iso9660_t* m_iso;
    quint32 m_count;
    mutable std::mutex m_streamLock;
};

// The sectors of one track of a file that begins at an offset in it (a Nero image's data track, or a
// file of plain sectors from its start):
// 2048-byte sectors, or raw ones whose user data sits after the sync and header (and the subheader of
// MODE2).
class TrackSectors : public DiscImage::Sectors
{
public:
    TrackSectors(int fd, const NeroTrack& track, int user)
        : m_fd(fd), m_start(track.start), m_count(quint32(std::min<qint64>(track.sectors, 0xFFFFFFFF))),
          m_frame(track.frame), m_user(user)
    {
    }
    ~TrackSectors() override { ::close(m_fd); }
    quint32 Count() const override { return m_count; }
    bool Plain(int& fd, qint64& start) const override
    {
        fd = m_fd;
        start = m_start;
        return m_frame == SectorBytes;
    }
    bool Read(quint32 lsn, quint32 count, char* out) const override
    {
        if (qint64(lsn) + count > m_count)
            return false;
        if (m_frame == SectorBytes)
            return readFileAt(m_fd, m_start + qint64(lsn) * SectorBytes, out, qint64(count) * SectorBytes);
        for (quint32 i = 0; i < count; ++i)
            if (!readFileAt(m_fd, m_start + qint64(lsn + i) * m_frame + m_user, out + qint64(i) * SectorBytes,
                            SectorBytes))
                return false;
        return true;
    }

private:
    int m_fd;
    qint64 m_start;
    quint32 m_count;
    int m_frame;
    int m_user;
};

// A wave header of CD audio (PCM, 44.1 kHz, 16-bit, stereo) for samples of the given bytes.
std::array<char, WaveHeaderBytes> waveHeader(quint32 samples)
{
    std::array<char, WaveHeaderBytes> h{};
    const auto put = [&h](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[size_t(at + i)] = char(v >> (8 * i));
    };
    std::memcpy(h.data(), "RIFF", 4);
    put(4, 36 + samples, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2); // PCM
    put(22, 2, 2); // stereo
    put(24, 44100, 4);
    put(28, 44100 * 4, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    std::memcpy(h.data() + 36, "data", 4);
    put(40, samples, 4);
    return h;
}
} // namespace

// ---- Tracks: the samples of the audio tracks.

class DiscImage::Tracks
{
public:
    virtual ~Tracks() = default;
    // Reads count bytes of the samples of the track at index in the table (2352 bytes a sector) from
    // at on; false when they cannot all be read.
    virtual bool Samples(const DiscImageTrack& track, size_t index, qint64 at, char* out,
                         qint64 count) const = 0;
};

namespace
{
// Tracks in files, each file opened once.
class FileTracks : public DiscImage::Tracks
{
public:
    ~FileTracks() override
    {
        for (const auto& [file, fd] : m_files)
            ::close(fd);
    }
    // Opens the file of the track at index; false when it cannot be opened.
    bool add(size_t index, const QByteArray& file)
    {
        auto at = m_files.find(file);
        if (at == m_files.end()) {
            const int fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return false;
            at = m_files.emplace(file, fd).first;
        }
        if (m_fds.size() <= index)
            m_fds.resize(index + 1, -1);
        m_fds[index] = at->second;
        return true;
    }
    bool Samples(const DiscImageTrack& track, size_t index, qint64 at, char* out, qint64 count) const override
    {
        const int fd = index < m_fds.size() ? m_fds[index] : -1;
        if (fd < 0 || at < 0 || count < 0 || at + count > qint64(track.sectors) * AudioSectorBytes)
            return false;
        if (track.frame == AudioSectorBytes)
            return readFileAt(fd, track.offset + at, out, count);
        // Sectors with subchannel data after their samples: a sector's samples at a time.
        while (count > 0) {
            const qint64 within = at % AudioSectorBytes;
            const qint64 n = std::min<qint64>(count, AudioSectorBytes - within);
            if (!readFileAt(fd, track.offset + at / AudioSectorBytes * track.frame + within, out, n))
                return false;
            at += n;
            out += n;
            count -= n;
        }
        return true;
    }

private:
    std::map<QByteArray, int> m_files;
    std::vector<int> m_fds; // by the track's index
};

// The first data track of a CHD: its sectors from its index 1 on, their user data after the sync and
// header (and the subheader of Mode 2) where the track keeps whole sectors.
class ChdSectors : public DiscImage::Sectors
{
public:
    ChdSectors(std::shared_ptr<const ChdFile> chd, int track) : m_chd(std::move(chd)), m_track(track)
    {
        const ChdTrack& t = m_chd->tracks()[size_t(track)];
        m_first = t.pregapStored ? t.pregap : 0;
        m_count = t.frames - m_first;
        m_frame = t.sectorBytes();
        switch (t.mode) {
        case ChdTrack::Mode::Mode1_2352:
            m_user = 16;
            break;
        case ChdTrack::Mode::Mode2_2352:
            m_user = 24;
            break;
        case ChdTrack::Mode::Mode2_2336:
        case ChdTrack::Mode::Mode2FormMix:
            m_user = 8;
            break;
        default:
            m_user = 0;
        }
    }
    // The track that holds a file system: the first that is neither audio nor Mode 2 Form 2; -1 if none.
    static int dataTrack(const ChdFile& chd)
    {
        const std::vector<ChdTrack>& tracks = chd.tracks();
        for (size_t i = 0; i < tracks.size(); ++i)
            if (!tracks[i].isAudio() && tracks[i].mode != ChdTrack::Mode::Mode2Form2)
                return int(i);
        return -1;
    }
    quint32 Count() const override { return m_count; }
    bool TakesHints() const override { return true; }
    void Hint(quint32 lsn, quint32 count) const override
    {
        if (lsn < m_count)
            m_chd->willRead(m_track, m_first + lsn, std::min(count, m_count - lsn));
    }
    bool Read(quint32 lsn, quint32 count, char* out) const override
    {
        if (qint64(lsn) + count > m_count)
            return false;
        if (m_frame == SectorBytes)
            return m_chd->readSectors(m_track, m_first + lsn, count, out);
        // Raw sectors pass through a buffer a run at a time, one buffer a thread, used again.
        constexpr quint32 Run = 64;
        thread_local std::unique_ptr<char[]> raw(new char[size_t(Run) * 2352]);
        for (quint32 done = 0; done < count;) {
            const quint32 n = std::min(Run, count - done);
            if (!m_chd->readSectors(m_track, m_first + lsn + done, n, raw.get()))
                return false;
            for (quint32 i = 0; i < n; ++i)
                std::memcpy(out + qint64(done + i) * SectorBytes,
                            raw.get() + size_t(i) * size_t(m_frame) + size_t(m_user), SectorBytes);
            done += n;
        }
        return true;
    }

private:
    std::shared_ptr<const ChdFile> m_chd;
    int m_track;
    quint32 m_first = 0;
    quint32 m_count = 0;
    int m_frame = 0;
    int m_user = 0;
};

// Samples of a track from at on, read a run of whole sectors at a time into a buffer of the thread's
// own: readRun(sector, n, frames) reads n sectors of samples from the track's sector on.
template <typename ReadRun> bool samplesByRuns(qint64 at, char* out, qint64 count, const ReadRun& readRun)
{
    constexpr quint32 Run = 64;
    thread_local std::unique_ptr<char[]> frames(new char[size_t(Run) * AudioSectorBytes]);
    while (count > 0) {
        const quint32 sector = quint32(at / AudioSectorBytes);
        const qint64 within = at % AudioSectorBytes;
        const quint32 n =
            quint32(std::min<qint64>(Run, (within + count + AudioSectorBytes - 1) / AudioSectorBytes));
        if (!readRun(sector, n, frames.get()))
            return false;
        const qint64 bytes = std::min<qint64>(count, qint64(n) * AudioSectorBytes - within);
        std::memcpy(out, frames.get() + within, size_t(bytes));
        at += bytes;
        out += bytes;
        count -= bytes;
    }
    return true;
}

// The audio tracks of a CHD, their frames from index 1 on, read through the image's cache a run at a
// time; the track table is in the image's order.
class ChdTracks : public DiscImage::Tracks
{
public:
    explicit ChdTracks(std::shared_ptr<const ChdFile> chd) : m_chd(std::move(chd)) {}
    bool Samples(const DiscImageTrack& track, size_t index, qint64 at, char* out, qint64 count) const override
    {
        if (index >= m_chd->tracks().size() || at < 0 || count < 0 ||
            at + count > qint64(track.sectors) * AudioSectorBytes)
            return false;
        return samplesByRuns(at, out, count, [&](quint32 sector, quint32 n, char* frames) {
            return m_chd->readSectors(int(index), track.index0 + sector, n, frames);
        });
    }

private:
    std::shared_ptr<const ChdFile> m_chd;
};

// A disc through one of libcdio's drivers: a drive's device, read by its table of contents and the
// drive's own reads of data and audio sectors (or, for the same calls on a file, libcdio's reader of a
// one-file cue sheet). A driver keeps one position and one buffer, so its calls take turns.
class CdioDisc
{
public:
    explicit CdioDisc(CdIo_t* cdio) : m_cdio(cdio) {}
    ~CdioDisc() { cdio_destroy(m_cdio); }
    CdioDisc(const CdioDisc&) = delete;
    CdioDisc& operator=(const CdioDisc&) = delete;
    // Reads count sectors from lsn on, a drive's transfer at a time: the 2048 bytes of user data of
    // data sectors, or the 2352 bytes of samples of audio ones.
    bool read(bool audio, lsn_t lsn, quint32 count, char* out) const
    {
        constexpr quint32 Transfer = 16;
        const std::lock_guard lock(m_lock);
        for (quint32 done = 0; done < count;) {
            const quint32 n = std::min(Transfer, count - done);
            char* to = out + qint64(done) * (audio ? AudioSectorBytes : SectorBytes);
            const driver_return_code_t result =
                audio ? cdio_read_audio_sectors(m_cdio, to, lsn + lsn_t(done), n)
                      : cdio_read_data_sectors(m_cdio, to, lsn + lsn_t(done), ISO_BLOCKSIZE, n);
            if (result != DRIVER_OP_SUCCESS)
                return false;
            done += n;
        }
        return true;
    }

private:
    CdIo_t* m_cdio;
    mutable std::mutex m_lock;
};

// The data track's sectors from its first on.
class CdioSectors : public DiscImage::Sectors
{
public:
    CdioSectors(std::shared_ptr<const CdioDisc> disc, lsn_t first, quint32 count)
        : m_disc(std::move(disc)), m_first(first), m_count(count)
    {
    }
    quint32 Count() const override { return m_count; }
    bool Read(quint32 lsn, quint32 count, char* out) const override
    {
        return qint64(lsn) + count <= m_count && m_disc->read(false, m_first + lsn_t(lsn), count, out);
    }

private:
    std::shared_ptr<const CdioDisc> m_disc;
    lsn_t m_first;
    quint32 m_count;
};

// The audio tracks' samples, from where each track's INDEX 01 lies on the disc.
class CdioTracks : public DiscImage::Tracks
{
public:
    CdioTracks(std::shared_ptr<const CdioDisc> disc, std::vector<lsn_t> starts)
        : m_disc(std::move(disc)), m_starts(std::move(starts))
    {
    }
    bool Samples(const DiscImageTrack& track, size_t index, qint64 at, char* out, qint64 count) const override
    {
        if (index >= m_starts.size() || at < 0 || count < 0 ||
            at + count > qint64(track.sectors) * AudioSectorBytes)
            return false;
        return samplesByRuns(at, out, count, [&](quint32 sector, quint32 n, char* frames) {
            return m_disc->read(true, m_starts[index] + lsn_t(sector), n, frames);
        });
    }

private:
    std::shared_ptr<const CdioDisc> m_disc;
    std::vector<lsn_t> m_starts; // by the track's index
};

bool isBlockDevice(const QByteArray& path)
{
    struct stat st {
    };
    return !path.contains('\0') && ::stat(path.constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

} // namespace

CueSheetReader::Status CueSheetReader::feed(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size() && m_status == Status::More;) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (m_pending.size() + (end - at) > MaxCueLineBytes)
            return m_status = Status::Bad;
        if (end == bytes.size()) {
            m_pending += bytes.sliced(at);
            break;
        }
        if (m_pending.isEmpty()) {
            m_status = line(bytes.sliced(at, end - at));
        } else {
            m_pending += bytes.sliced(at, end - at);
            m_status = line(m_pending);
            m_pending.clear();
        }
        at = end + 1;
    }
    return m_status;
}

CueSheetReader::Status CueSheetReader::finish()
{
    if (m_status == Status::More && !m_pending.isEmpty()) {
        m_status = line(m_pending);
        m_pending.clear();
    }
    if (m_status == Status::More && m_scope == Scope::AllTracks)
        m_status = endTrack() && !m_tracks.empty() ? Status::Found : Status::Bad;
    return m_status == Status::More ? Status::Bad : m_status;
}

namespace
{
QByteArrayView withoutBlanks(QByteArrayView text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

// The first word of a text and what follows it.
QByteArrayView firstWord(QByteArrayView text, QByteArrayView& rest)
{
    text = withoutBlanks(text);
    qsizetype end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t')
        ++end;
    rest = withoutBlanks(text.sliced(end));
    return text.first(end);
}

// A cue sheet's time, "mm:ss:ff", in sectors (75 a second); -1 when it is none.
qint64 sectorsOfTime(QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split(':');
    if (parts.size() != 3)
        return -1;
    qint64 value[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        value[i] = parts[i].size() <= 4 ? parts[i].toLongLong(&ok) : -1;
        if (!ok || value[i] < 0)
            return -1;
    }
    if (value[1] >= 60 || value[2] >= 75)
        return -1;
    return (value[0] * 60 + value[1]) * 75 + value[2];
}

// The track mode a cue sheet names and the bytes a sector of it takes; false for one it does not know.
bool cueMode(const QByteArray& mode, DiscImageTrack::Mode& out, int& frame)
{
    using M = DiscImageTrack::Mode;
    static const struct {
        const char* name;
        M mode;
        int frame;
    } modes[] = {{"MODE1/2048", M::Mode1_2048, 2048}, {"MODE2/2048", M::Mode1_2048, 2048},
                 {"MODE1/2352", M::Mode1_2352, 2352}, {"MODE2/2336", M::Mode2_2336, 2336},
                 {"MODE2/2352", M::Mode2_2352, 2352}, {"AUDIO", M::Audio, 2352}};
    for (const auto& m : modes)
        if (mode == m.name) {
            out = m.mode;
            frame = m.frame;
            return true;
        }
    return false;
}
} // namespace

CueSheetReader::Status CueSheetReader::line(QByteArrayView text)
{
    if (m_firstLine && text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    m_firstLine = false;
    QByteArrayView rest;
    const QByteArray keyword = firstWord(text, rest).toByteArray().toUpper();
    if (keyword == "FILE") {
        // A quoted name keeps its spaces; a bare one ends at the first.
        QByteArrayView name;
        QByteArrayView type;
        if (rest.startsWith('"')) {
            const qsizetype close = rest.indexOf('"', 1);
            if (close < 0)
                return Status::Bad;
            name = rest.sliced(1, close - 1);
            type = rest.sliced(close + 1);
        } else {
            name = firstWord(rest, type);
        }
        if (name.isEmpty())
            return Status::Bad;
        m_file = name.toByteArray();
        QByteArrayView afterType;
        m_fileBigEndian = firstWord(type, afterType).compare("MOTOROLA", Qt::CaseInsensitive) == 0;
        m_index0 = -1;
        m_inFile = 0;
        m_fileIndex1 = 0;
        m_fileOffset = 0;
        return Status::More;
    }
    if (keyword == "TRACK")
        return track(rest);
    if (m_scope == Scope::FirstTrack || !m_open)
        return Status::More;
    if (keyword == "INDEX")
        return index(rest);
    if (keyword == "PREGAP") {
        const qint64 pregap = sectorsOfTime(rest);
        if (pregap < 0)
            return Status::Bad;
        m_tracks.back().pregap = quint32(pregap);
    }
    return Status::More;
}

CueSheetReader::Status CueSheetReader::track(QByteArrayView rest)
{
    if (m_file.isEmpty())
        return Status::Bad;
    const QList<QByteArray> words = rest.toByteArray().simplified().split(' ');
    if (words.size() < 2 || words[1].isEmpty())
        return Status::Bad;
    const QByteArray mode = words[1].toUpper();
    if (m_first.isEmpty()) {
        m_first = m_file;
        m_mode = mode;
        if (m_scope == Scope::FirstTrack)
            return Status::Found;
    }
    if (!endTrack())
        return Status::Bad;
    // The sheet is read as far as a disc can have tracks.
    if (int(m_tracks.size()) >= MaxTracks)
        return Status::Found;
    DiscImageTrack t;
    bool ok = false;
    t.number = words[0].toInt(&ok);
    if (!ok || !cueMode(mode, t.mode, t.frame))
        return Status::Bad;
    t.file = m_file;
    t.bigEndian = m_fileBigEndian;
    m_tracks.push_back(std::move(t));
    m_open = true;
    m_index0 = m_index1 = -1;
    return Status::More;
}

CueSheetReader::Status CueSheetReader::index(QByteArrayView rest)
{
    QByteArrayView time;
    bool ok = false;
    const int number = firstWord(rest, time).toInt(&ok);
    const qint64 at = sectorsOfTime(time);
    if (!ok || at < 0)
        return Status::Bad;
    if (number == 0) {
        m_index0 = at;
        return Status::More;
    }
    if (number != 1 || m_index1 >= 0)
        return Status::More;
    return placeTrack(at) ? Status::More : Status::Bad;
}

bool CueSheetReader::placeTrack(qint64 index1)
{
    // Sectors of the file up to here are those of the tracks before this one in it, each of its own size.
    DiscImageTrack& t = m_tracks.back();
    if (index1 < m_fileIndex1 || m_index0 > index1 || (m_index0 >= 0 && m_index0 < m_fileIndex1))
        return false;
    const int before = m_inFile > 0 ? m_fileFrame : t.frame;
    t.file = m_file;
    t.offset = m_fileOffset + (index1 - m_fileIndex1) * before;
    t.index0 = m_index0 >= 0 ? quint32(index1 - m_index0) : 0;
    if (m_inFile > 0)
        m_tracks[m_tracks.size() - 2].end = t.offset;
    m_index1 = index1;
    m_fileIndex1 = index1;
    m_fileOffset = t.offset;
    m_fileFrame = t.frame;
    ++m_inFile;
    return true;
}

bool CueSheetReader::endTrack()
{
    if (m_scope == Scope::FirstTrack || !m_open)
        return true;
    m_open = false;
    // A track without INDEX 01 starts its file, when it is the file's first; elsewhere it has no place.
    return m_index1 >= 0 || (m_inFile == 0 && placeTrack(0));
}

EDiscImageError::EDiscImageError(const QString& image, const QString& reason)
    : EError(DiscImageText::CannotOpen(image, reason))
{
}

bool IsDiscImageName(const QByteArray& name)
{
    const QByteArray ext = extensionOf(name);
    return ext == ".iso" || ext == ".cue" || ext == ".bin" || ext == ".img" || ext == ".nrg" ||
           ext == ".ccd" || ext == ".mds" || ext == ".chd";
}

DiscImage::~DiscImage() = default;

quint32 DiscImage::sectorCount() const
{
    return m_sectors->Count();
}

std::unique_ptr<DiscImage> DiscImage::open(const QByteArray& imageFile)
{
    quietLibrary();
    const QString name = shown(imageFile);
    if (isBlockDevice(imageFile))
        return openThroughLibcdio(imageFile);
    if (!isReadableFile(imageFile))
        throw EDiscImageError(name, DiscImageText::ReasonUnreadable());

    std::unique_ptr<DiscImage> image(new DiscImage);
    image->m_file = imageFile;
    const QByteArray ext = extensionOf(imageFile);

    // A file of sectors of frame bytes, opened by libiso9660; raw sectors (2336 or 2352 bytes) have
    // their user data found by the library's own search for the volume descriptor.
    auto openSectors = [&](const QByteArray& file, int frame) {
        const qint64 sectors = std::min<qint64>(fileSize(file) / frame, 0xFFFFFFFF);
        if (sectors <= ISO_PVD_SECTOR)
            throw EDiscImageError(name, DiscImageText::ReasonNoVolume());
        iso9660_t* iso =
            frame == SectorBytes ? iso9660_open(file.constData()) : iso9660_open_fuzzy(file.constData(), 32);
        if (!iso)
            throw EDiscImageError(name, DiscImageText::ReasonNoVolume());
        using M = DiscImageTrack::Mode;
        image->m_tracks = {{1,
                            frame == SectorBytes ? M::Mode1_2048
                            : frame == 2336      ? M::Mode2_2336
                                                 : M::Mode1_2352,
                            file, 0, frame, 0, 0, -1, quint32(sectors)}};
        if (frame != SectorBytes) {
            image->m_sectors = std::make_unique<IsoSectors>(iso, quint32(sectors));
            return;
        }
        // Plain sectors, once the library has found their volume descriptors, are read straight from
        // the file: one positioned read a run, with no stream buffer in between.
        iso9660_close(iso);
        const int fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw EDiscImageError(name, DiscImageText::ReasonUnreadable());
        image->m_sectors = std::make_unique<TrackSectors>(fd, NeroTrack{0, sectors, SectorBytes}, 0);
    };
    auto frameOfFile = [](const QByteArray& file) {
        const qint64 size = fileSize(file);
        return size % 2048 != 0 && size % 2352 == 0 ? 2352 : 2048;
    };

    // The formats with a table of the disc's tracks: the first data track holds the file system.
    const auto openTable = [&](std::vector<DiscImageTrack> tracks, const auto& missingData) {
        const auto data =
            std::find_if(tracks.begin(), tracks.end(), [](const auto& t) { return !t.audio(); });
        if (data == tracks.end())
            throw EDiscImageError(name, DiscImageText::ReasonNoVolume());
        if (!isReadableFile(data->file))
            throw EDiscImageError(name, missingData(data->file));
        image->openTracks(name, std::move(tracks));
    };
    if (ext == ".cue") {
        CueTrack track;
        std::vector<DiscImageTrack> tracks;
        if (!readCueSheet(imageFile, track, &tracks))
            throw EDiscImageError(name, DiscImageText::ReasonCueSyntax());
        openTable(std::move(tracks),
                  [](const QByteArray& file) { return DiscImageText::ReasonCueData(shown(file)); });
    } else if (ext == ".ccd" || ext == ".mds") {
        const bool cloneCd = ext == ".ccd";
        QByteArray table;
        std::vector<DiscImageTrack> tracks;
        QString reason = cloneCd ? DiscImageText::ReasonCloneCd() : DiscImageText::ReasonAlcohol();
        if (!readSmallFile(imageFile, MaxTrackTableBytes, table) ||
            !(cloneCd ? ReadCloneCdTracks(table, imageFile, tracks, reason)
                      : ReadAlcoholTracks(table, imageFile, tracks, reason)))
            throw EDiscImageError(name, reason);
        // The data file beside it, by the extension in either case.
        for (DiscImageTrack& t : tracks) {
            const QByteArray upper = t.file.left(t.file.size() - 4) + t.file.right(4).toUpper();
            if (!isReadableFile(t.file) && isReadableFile(upper))
                t.file = upper;
        }
        openTable(std::move(tracks), [cloneCd](const QByteArray&) {
            return cloneCd ? DiscImageText::ReasonCloneCdData() : DiscImageText::ReasonAlcoholData();
        });
    } else if (ext == ".bin" || ext == ".img") {
        // The sheet beside it, when there is one, says how its sectors are laid out.
        const QByteArray stem = imageFile.left(imageFile.size() - 4);
        for (const char* e : {".cue", ".CUE", ".Cue"}) {
            CueTrack track;
            if (isReadableFile(stem + e) && readCueSheet(stem + e, track) && track.file == imageFile &&
                frameOf(track.mode) != 0) {
                openSectors(imageFile, frameOf(track.mode));
                break;
            }
        }
        if (!image->m_sectors)
            openSectors(imageFile, frameOfFile(imageFile));
    } else if (ext == ".nrg") {
        // The footer and track table are read here, not by libcdio's Nero reader, which stops the
        // whole program on a damaged table; the data track is then read as sectors at its offset.
        // Closed on every path until the track's sectors own it.
        struct Owned {
            int fd;
            ~Owned()
            {
                if (fd >= 0)
                    ::close(fd);
            }
        } file{::open(imageFile.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
        const int fd = file.fd;
        if (fd < 0)
            throw EDiscImageError(name, DiscImageText::ReasonUnreadable());
        NeroTrack track;
        std::vector<DiscImageTrack> audio;
        const bool found = readNeroTrack(fd, fileSize(imageFile), track, audio);
        const int user = found ? userDataOffset(fd, track.start, track.frame) : -1;
        if (!found || user < 0 || track.sectors <= ISO_PVD_SECTOR)
            throw EDiscImageError(name, DiscImageText::ReasonNero());
        image->m_sectors = std::make_unique<TrackSectors>(fd, track, user);
        file.fd = -1;
        auto samples = std::make_unique<FileTracks>();
        using M = DiscImageTrack::Mode;
        image->m_tracks.push_back({track.number,
                                   track.frame == SectorBytes ? M::Mode1_2048
                                   : track.frame == 2336      ? M::Mode2_2336
                                   : user == 24               ? M::Mode2_2352
                                                              : M::Mode1_2352,
                                   imageFile, track.start, track.frame, 0, 0,
                                   track.start + track.sectors * track.frame, quint32(track.sectors)});
        for (DiscImageTrack& a : audio) {
            a.file = imageFile;
            a.sectors = quint32(std::min<qint64>((a.end - a.offset) / AudioSectorBytes, 0xFFFFFFFF));
            image->m_tracks.push_back(a);
        }
        std::vector<DiscImageTrack>& tracks = image->m_tracks;
        std::stable_sort(tracks.begin(), tracks.end(),
                         [](const auto& a, const auto& b) { return a.number < b.number; });
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].audio())
                tracks[i].cut = !samples->add(i, imageFile);
        image->m_audio = std::move(samples);
    } else if (ext == ".chd") {
        QString reason;
        std::unique_ptr<ChdFile> chd = ChdFile::open(imageFile, reason);
        if (!chd)
            throw EDiscImageError(name, reason);
        const int track = ChdSectors::dataTrack(*chd);
        if (track < 0 || chd->tracks()[size_t(track)].frames <= ISO_PVD_SECTOR)
            throw EDiscImageError(name, DiscImageText::ReasonNoVolume());
        // The track table in the image's order, each audio track's samples read through the image.
        using M = DiscImageTrack::Mode;
        for (const ChdTrack& t : chd->tracks()) {
            DiscImageTrack d;
            d.number = t.number;
            d.mode = t.isAudio()                            ? M::Audio
                     : t.mode == ChdTrack::Mode::Mode1_2352 ? M::Mode1_2352
                     : t.mode == ChdTrack::Mode::Mode2_2352 ? M::Mode2_2352
                     : t.mode == ChdTrack::Mode::Mode2_2336 || t.mode == ChdTrack::Mode::Mode2FormMix
                         ? M::Mode2_2336
                         : M::Mode1_2048;
            d.file = imageFile;
            d.frame = t.sectorBytes();
            const quint32 first = t.pregapStored ? std::min(t.pregap, t.frames) : 0;
            d.index0 = first;
            d.pregap = t.pregapStored ? 0 : t.pregap;
            d.sectors = t.frames - first;
            image->m_tracks.push_back(d);
        }
        const std::shared_ptr<const ChdFile> shared(std::move(chd));
        image->m_sectors = std::make_unique<ChdSectors>(shared, track);
        image->m_audio = std::make_unique<ChdTracks>(shared);
    } else if (ext == ".iso") {
        openSectors(imageFile, SectorBytes);
    } else {
        throw EDiscImageError(name, DiscImageText::ReasonKind());
    }
    image->readFileSystem(name);
    return image;
}

std::unique_ptr<DiscImage> DiscImage::openThroughLibcdio(const QByteArray& source)
{
    quietLibrary();
    const QString name = shown(source);
    const bool device = isBlockDevice(source);
    if (!device && !isReadableFile(source))
        throw EDiscImageError(name, DiscImageText::ReasonUnreadable());
    CdIo_t* cdio = cdio_open(source.constData(), device ? DRIVER_DEVICE : DRIVER_BINCUE);
    if (!cdio)
        throw EDiscImageError(name, device ? DiscImageText::ReasonDrive() : DiscImageText::ReasonCueSyntax());
    const auto disc = std::make_shared<const CdioDisc>(cdio);
    // The table of contents: each track's mode and where its INDEX 01 lies; a track ends where the next
    // one's INDEX 01 does, the last at the lead-out.
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || first + count - 1 > 99)
        throw EDiscImageError(name, DiscImageText::ReasonDrive());
    std::unique_ptr<DiscImage> image(new DiscImage);
    image->m_file = source;
    std::vector<lsn_t> starts;
    int data = -1;
    for (track_t number = first; number < first + count; ++number) {
        const track_format_t format = cdio_get_track_format(cdio, number);
        const lsn_t start = cdio_get_track_lsn(cdio, number);
        const track_t after =
            number + 1 < first + count ? track_t(number + 1) : track_t(CDIO_CDROM_LEADOUT_TRACK);
        const lsn_t next = cdio_get_track_lsn(cdio, after);
        if (format == TRACK_FORMAT_ERROR || start == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN ||
            next < start)
            throw EDiscImageError(name, DiscImageText::ReasonDrive());
        DiscImageTrack t;
        t.number = number;
        const bool audio = format == TRACK_FORMAT_AUDIO;
        t.mode = audio                       ? DiscImageTrack::Mode::Audio
                 : format == TRACK_FORMAT_XA ? DiscImageTrack::Mode::Mode2_2352
                                             : DiscImageTrack::Mode::Mode1_2352;
        t.file = source;
        t.offset = qint64(start) * AudioSectorBytes;
        t.frame = AudioSectorBytes;
        t.sectors = quint32(next - start);
        if (!audio && data < 0)
            data = int(image->m_tracks.size());
        image->m_tracks.push_back(t);
        starts.push_back(start);
    }
    if (data < 0 || image->m_tracks[size_t(data)].sectors <= ISO_PVD_SECTOR)
        throw EDiscImageError(name, DiscImageText::ReasonNoVolume());
    image->m_sectors =
        std::make_unique<CdioSectors>(disc, starts[size_t(data)], image->m_tracks[size_t(data)].sectors);
    image->m_audio = std::make_unique<CdioTracks>(disc, std::move(starts));
    image->readFileSystem(name);
    return image;
}

void DiscImage::readFileSystem(const QString& name)
{
    // The volume descriptors: the primary one, and a Joliet supplementary one where there is one.
    std::vector<unsigned char> primary, joliet;
    std::vector<unsigned char> sector(SectorBytes);
    for (int i = 0; i < MaxVolumeDescriptors; ++i) {
        if (!m_sectors->Read(quint32(ISO_PVD_SECTOR + i), 1, reinterpret_cast<char*>(sector.data())))
            break;
        if (std::memcmp(sector.data() + 1, "CD001", 5) != 0)
            break;
        const unsigned char type = sector[0];
        if (type == ISO_VD_END)
            break;
        if (type == ISO_VD_PRIMARY && primary.empty())
            primary = sector;
        if (type == ISO_VD_SUPPLEMENTARY && joliet.empty() && sector[88] == 0x25 && sector[89] == 0x2F &&
            (sector[90] == 0x40 || sector[90] == 0x43 || sector[90] == 0x45))
            joliet = sector;
    }
    if (primary.empty())
        throw EDiscImageError(name, DiscImageText::ReasonNoVolume());

    // The root record sits at byte 156 of a volume descriptor.
    const quint32 rootLsn = le32(primary.data() + 156 + 2);
    const quint32 rootSize = le32(primary.data() + 156 + 10);
    // Rock Ridge marks itself with an SP entry in the root's own record ("."), the first record.
    bool rockRidge = false;
    if (rootLsn < sectorCount() && m_sectors->Read(rootLsn, 1, reinterpret_cast<char*>(sector.data()))) {
        const int length = sector[0];
        const int nameLength = sector[32];
        const int su = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
        rockRidge = length >= 34 && su + 7 <= length && sector[su] == 'S' && sector[su + 1] == 'P' &&
                    sector[su + 4] == 0xBE && sector[su + 5] == 0xEF;
    }
    const bool fromJoliet = !rockRidge && !joliet.empty();
    if (m_sectors->TakesHints())
        hintFolders(fromJoliet ? joliet : primary);
    const bool rootRead =
        fromJoliet ? readTree(le32(joliet.data() + 156 + 2), le32(joliet.data() + 156 + 10), true, false)
                   : readTree(rootLsn, rootSize, false, rockRidge);
    // An image whose root cannot be read is damaged, not a disc with nothing on it.
    if (!rootRead)
        throw EDiscImageError(name, DiscImageText::ReasonRoot());
    addAudioFolder();
}

void DiscImage::openTracks(const QString& name, std::vector<DiscImageTrack> tracks)
{
    // What each file holds of its tracks: a track past its file's end, or in a file that is missing, is
    // cut; one that ends in a sector's middle is cut too.
    for (DiscImageTrack& t : tracks) {
        qint64 size = isReadableFile(t.file) ? fileSize(t.file) : -1;
        // An audio track in a wave file starts at its samples.
        if (t.audio() && size >= 0) {
            const int fd = ::open(t.file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const qint64 samples = fd >= 0 ? waveSamplesOffset(fd) : -1;
            if (fd >= 0)
                ::close(fd);
            if (samples < 0) {
                size = -1;
            } else if (samples > 0) {
                t.offset += samples;
                t.end = t.end < 0 ? -1 : t.end + samples;
            }
        }
        const qint64 end = t.end < 0 ? size : std::min(t.end, size);
        t.cut = size < 0 || t.offset >= size || t.end > size ||
                (t.end < 0 && (size - t.offset) % t.frame != 0 && t.audio());
        t.sectors = quint32(std::clamp<qint64>((end - t.offset) / t.frame, 0, 0xFFFFFFFF));
    }
    const auto data = std::find_if(tracks.begin(), tracks.end(), [](const auto& t) { return !t.audio(); });
    const int fd = ::open(data->file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EDiscImageError(name, DiscImageText::ReasonUnreadable());
    const int user = userDataOffset(fd, data->offset, data->frame);
    if (user < 0 || data->sectors <= ISO_PVD_SECTOR) {
        ::close(fd);
        throw EDiscImageError(name, DiscImageText::ReasonNoVolume());
    }
    m_sectors = std::make_unique<TrackSectors>(fd, NeroTrack{data->offset, data->sectors, data->frame}, user);
    auto audio = std::make_unique<FileTracks>();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].audio() && !tracks[i].cut && !audio->add(i, tracks[i].file))
            tracks[i].cut = true;
    m_audio = std::move(audio);
    m_tracks = std::move(tracks);
}

void DiscImage::addAudioFolder()
{
    if (std::none_of(m_tracks.begin(), m_tracks.end(), [](const auto& t) { return t.audio(); }))
        return;
    // The file system's own "CDDA" keeps its name.
    QByteArray folderName = "CDDA";
    for (int n = 2; find(Root, folderName); ++n)
        folderName = "CDDA (" + QByteArray::number(n) + ')';
    const int index = int(m_folders.size());
    m_folders.emplace_back();
    m_folders.back().parent = Root;
    m_folders.back().name = folderName;
    Folder& folder = m_folders.back();
    constexpr quint32 MostSectors = (0xFFFFFFFFu - WaveHeaderBytes) / AudioSectorBytes;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        const DiscImageTrack& t = m_tracks[i];
        if (!t.audio() || t.number < 1 || t.number > 99)
            continue;
        const QByteArray fileName = "TRACK" + QByteArray::number(t.number).rightJustified(2, '0') + ".WAV";
        if (folder.byName.contains(fileName))
            continue;
        if (t.cut || t.sectors > MostSectors) {
            m_beyondEnd.emplace_back(index, fileName);
            continue;
        }
        if (t.sectors == 0)
            continue;
        folder.byName.insert(fileName, int(folder.entries.size()));
        folder.entries.push_back(
            {fileName, -1, 0, quint32(WaveHeaderBytes + qint64(t.sectors) * AudioSectorBytes), int(i)});
    }
    if (folder.entries.empty())
        return;
    Folder& root = m_folders[Root];
    root.byName.insert(folderName, int(root.entries.size()));
    root.entries.push_back({folderName, index, 0, 0});
    m_audioFolder = index;
}

qint64 DiscImage::readAudio(const DiscImageEntry& file, qint64 offset, char* out, qint64 count) const
{
    const DiscImageTrack& t = m_tracks.at(size_t(file.track));
    qint64 done = 0;
    if (offset < WaveHeaderBytes && count > 0) {
        const auto header = waveHeader(quint32(qint64(t.sectors) * AudioSectorBytes));
        done = std::min<qint64>(count, WaveHeaderBytes - offset);
        std::memcpy(out, header.data() + offset, size_t(done));
    }
    if (done >= count)
        return count;
    const qint64 at = offset + done - WaveHeaderBytes;
    if (!t.bigEndian) {
        if (!m_audio->Samples(t, size_t(file.track), at, out + done, count - done))
            throw EReadError();
        return count;
    }
    // Samples stored most significant byte first are turned round a whole sample at a time: the run
    // read starts and ends on a sample's first byte (a track's size is whole sectors, so even).
    const qint64 first = at & ~qint64(1);
    const qint64 end = (at + (count - done) + 1) & ~qint64(1);
    std::vector<char> pairs(size_t(end - first));
    if (!m_audio->Samples(t, size_t(file.track), first, pairs.data(), end - first))
        throw EReadError();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        std::swap(pairs[i], pairs[i + 1]);
    std::memcpy(out + done, pairs.data() + (at - first), size_t(count - done));
    return count;
}

QByteArray DiscImage::pathOf(int folder) const
{
    QList<const QByteArray*> names;
    for (int f = folder; f > Root; f = m_folders[size_t(f)].parent)
        names.prepend(&m_folders[size_t(f)].name);
    QByteArray path;
    for (const QByteArray* name : names)
        path += '/' + *name;
    return path;
}

QList<QByteArray> DiscImage::entriesBeyondEnd() const
{
    QList<QByteArray> paths;
    for (const auto& [folder, name] : m_beyondEnd)
        paths.append(pathOf(folder) + '/' + name);
    return paths;
}

void DiscImage::hintFolders(const std::vector<unsigned char>& descriptor) const
{
    // The little-endian path table: its size at byte 132, its first sector at byte 140. Each record
    // holds a name's length, the folder's first sector and its parent's number, in the order the
    // walk reads the folders. A folder's extent runs to the next one's when that one follows closely.
    const quint32 bytes = le32(descriptor.data() + 132);
    const quint32 lsn = le32(descriptor.data() + 140);
    const quint32 sectors = (bytes + 2047) / 2048;
    if (bytes == 0 || bytes > MaxPathTableBytes || quint64(lsn) + sectors > sectorCount())
        return;
    std::vector<unsigned char> table(size_t(sectors) * SectorBytes);
    if (!m_sectors->Read(lsn, sectors, reinterpret_cast<char*>(table.data())))
        return;
    constexpr quint64 CloseSectors = 64;
    const quint64 count = sectorCount();
    quint64 first = 0, end = 0;
    const auto hint = [&] {
        if (first < count)
            m_sectors->Hint(quint32(first), quint32(std::min(end, count) - first));
    };
    for (quint32 at = 0; at + 8 <= bytes;) {
        const int nameLength = table[at];
        if (nameLength == 0)
            break;
        const quint64 extent = le32(table.data() + at + 2);
        at += 8 + quint32(nameLength) + quint32(nameLength % 2);
        if (end > first && extent >= first && extent <= end + CloseSectors) {
            end = std::max(end, extent + 1);
            continue;
        }
        if (end > first)
            hint();
        first = extent;
        end = extent + 1;
    }
    if (end > first)
        hint();
}

bool DiscImage::readTree(quint32 rootLsn, quint32 rootSize, bool joliet, bool rockRidge)
{
    const quint64 count = sectorCount();
    auto fits = [count](quint32 lsn, quint32 size) {
        return quint64(lsn) + (quint64(size) + 2047) / 2048 <= count;
    };

    struct Pending {
        int folder;
        quint32 lsn;
        quint32 size;
    };
    std::vector<Pending> queue{{Root, rootLsn, rootSize}};
    std::unordered_set<quint32> seen{rootLsn};
    // Every sector of folder records is read for one folder only: folders whose extents overlap (a
    // damaged or hostile image) give each record once, not once per folder that covers it.
    std::unordered_set<quint32> recordSectors;
    m_folders.emplace_back();
    qint64 treeBytes = 0;
    size_t entries = 0;
    std::vector<unsigned char> data;

    bool rootRead = false;
    // Breadth first: each folder extent is read once, under the first (shallowest) record that names
    // it; a record naming a folder already met (its parent, itself, a sibling) is passed over, so no
    // walk of the tree can loop.
    for (size_t next = 0; next < queue.size(); ++next) {
        const Pending dir = queue[next];
        if (dir.size == 0 || dir.size > MaxFolderBytes || !fits(dir.lsn, dir.size) ||
            treeBytes + dir.size > MaxTreeBytes)
            continue;
        const quint32 sectors = (dir.size + 2047) / 2048;
        data.resize(size_t(sectors) * SectorBytes);
        if (!m_sectors->Read(dir.lsn, sectors, reinterpret_cast<char*>(data.data())))
            continue;
        treeBytes += dir.size;
        rootRead = rootRead || next == 0;

        for (quint32 block = 0; block < dir.size; block += SectorBytes) {
            if (!recordSectors.insert(dir.lsn + block / quint32(SectorBytes)).second)
                continue;
            const quint32 end = std::min<quint32>(block + SectorBytes, dir.size);
            quint32 at = block;
            // A record never crosses a sector; a zero length ends the sector's records.
            while (at + 34 <= end) {
                const unsigned char* r = data.data() + at;
                const int length = r[0];
                if (length < 34 || at + quint32(length) > end)
                    break;
                at += quint32(length);
                const int nameLength = r[32];
                if (33 + nameLength > length)
                    continue;
                if (nameLength == 1 && (r[33] == 0 || r[33] == 1))
                    continue;
                const unsigned char flags = r[25];
                // Associated files and the parts of a multi-extent file are not files of their own.
                if (flags & 0x84)
                    continue;
                QByteArray entryName;
                if (rockRidge)
                    entryName = rockRidgeName(r, length, nameLength, 0);
                if (entryName.isEmpty())
                    entryName =
                        joliet
                            ? jolietName(r + 33, nameLength)
                            : withoutVersion(QByteArray(reinterpret_cast<const char*>(r + 33), nameLength));
                if (!usableName(entryName) || m_folders[size_t(dir.folder)].byName.contains(entryName))
                    continue;
                if (entries >= MaxEntries)
                    return rootRead;
                DiscImageEntry entry{entryName, -1, le32(r + 2), le32(r + 10)};
                if (!fits(entry.lsn, entry.size)) {
                    if (m_beyondEnd.size() < MaxBeyondEnd)
                        m_beyondEnd.emplace_back(dir.folder, std::move(entryName));
                    continue;
                }
                if (flags & 0x02) {
                    if (!seen.insert(entry.lsn).second)
                        continue;
                    entry.folder = int(m_folders.size());
                    m_folders.emplace_back();
                    m_folders.back().parent = dir.folder;
                    m_folders.back().name = entry.name;
                    queue.push_back({entry.folder, entry.lsn, entry.size});
                }
                Folder& folder = m_folders[size_t(dir.folder)];
                folder.byName.insert(entry.name, int(folder.entries.size()));
                folder.entries.push_back(std::move(entry));
                ++entries;
            }
        }
    }
    return rootRead;
}

const DiscImageEntry* DiscImage::find(int folder, const QByteArray& name) const
{
    if (folder < 0 || folder >= folderCount())
        return nullptr;
    const Folder& f = m_folders[size_t(folder)];
    const auto it = f.byName.constFind(name);
    return it == f.byName.cend() ? nullptr : &f.entries[size_t(*it)];
}

bool DiscImage::lookup(QByteArrayView path, const DiscImageEntry*& entry, int& folder) const
{
    entry = nullptr;
    folder = Root;
    qsizetype from = 0;
    while (from < path.size()) {
        qsizetype slash = path.indexOf('/', from);
        if (slash < 0)
            slash = path.size();
        const QByteArrayView part = path.sliced(from, slash - from);
        from = slash + 1;
        if (part.isEmpty() || part == ".")
            continue;
        if (folder < 0)
            return false; // a path through a file
        entry = find(folder, part.toByteArray());
        if (!entry)
            return false;
        folder = entry->folder;
    }
    return true;
}

QByteArray DiscImage::read(const DiscImageEntry& file, qint64 maxBytes) const
{
    const qint64 size = std::min<qint64>(file.size, std::max<qint64>(maxBytes, 0));
    QByteArray data;
    try {
        data = QByteArray(qsizetype(size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    readAt(file, 0, data.data(), size);
    return data;
}

void DiscImage::willRead(const DiscImageEntry& file) const
{
    const quint32 count = m_sectors->Count();
    if (file.track < 0 && file.size > 0 && file.lsn < count)
        m_sectors->Hint(file.lsn,
                        quint32(std::min<quint64>(count - file.lsn, (quint64(file.size) + 2047) / 2048)));
}

bool DiscImage::plainExtent(const DiscImageEntry& file, int& fd, qint64& offset) const
{
    qint64 start = 0;
    if (file.track >= 0 || !m_sectors->Plain(fd, start) ||
        qint64(file.lsn) + (qint64(file.size) + SectorBytes - 1) / SectorBytes > qint64(m_sectors->Count()))
        return false;
    offset = start + qint64(file.lsn) * SectorBytes;
    return true;
}

qint64 DiscImage::readAt(const DiscImageEntry& file, qint64 offset, char* out, qint64 count) const
{
    offset = std::max<qint64>(offset, 0);
    count = std::clamp<qint64>(qint64(file.size) - offset, 0, std::max<qint64>(count, 0));
    if (file.track >= 0)
        return readAudio(file, offset, out, count);
    // Whole sectors go straight into the result; only a first or last partial sector passes through a
    // buffer.
    constexpr quint32 Run = 4096;
    std::vector<char> partial;
    qint64 done = 0;
    quint32 lsn = file.lsn + quint32(offset / SectorBytes);
    const qint64 skip = offset % SectorBytes;
    if (skip != 0 && count > 0) {
        partial.resize(SectorBytes);
        if (!m_sectors->Read(lsn, 1, partial.data()))
            throw EReadError();
        done = std::min<qint64>(count, SectorBytes - skip);
        std::memcpy(out, partial.data() + skip, size_t(done));
        ++lsn;
    }
    while (count - done >= SectorBytes) {
        const quint32 sectors = quint32(std::min<qint64>(Run, (count - done) / SectorBytes));
        if (!m_sectors->Read(lsn, sectors, out + done))
            throw EReadError();
        done += qint64(sectors) * SectorBytes;
        lsn += sectors;
    }
    if (done < count) {
        partial.resize(SectorBytes);
        if (!m_sectors->Read(lsn, 1, partial.data()))
            throw EReadError();
        std::memcpy(out + done, partial.data(), size_t(count - done));
    }
    return count;
}
