#include "platform/discs/Chd.h"

#include "platform/Messages.h"
#include "platform/discs/ChdCodecs.h"

#include <QList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using ChdCodecs::FrameBytes;

namespace
{
constexpr int HeaderBytes = 124;
// Bounds that no CD image comes near, whatever the header claims (a 99-minute disc has 445,500 frames).
constexpr quint64 MaxFrames = 1'000'000;
constexpr quint32 MaxHunkBytes = 1u << 20;
constexpr quint64 MaxMapBytes = 64u << 20;
constexpr int MaxMetadataEntries = 1024;
constexpr quint32 MaxMetadataBytes = 4096;
constexpr int MaxTracks = 99;
// Decoded hunks kept; how far ahead of the hunk being copied the hunks of a long read are decoded,
// and how far past a read's end (its file's next sectors, or the next file on the disc), in bytes: a
// read that goes on from where the last one ended is taken for a run, and the whole window is decoded
// past its end.
constexpr size_t CacheBytes = 16u << 20;
constexpr size_t WindowBytes = 2u << 20;
constexpr size_t AheadBytes = 160u << 10;
// Runs of hunks told of ahead of their reads and not yet asked for; more are passed over.
constexpr size_t MaxToldRuns = 4096;

quint32 be(const unsigned char* p, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

quint64 be64(const unsigned char* p)
{
    return quint64(be(p, 4)) << 32 | be(p + 4, 4);
}

constexpr quint32 tagOf(const char (&t)[5])
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8 |
           quint32(quint8(t[3]));
}

bool readAt(int fd, quint64 offset, void* out, size_t size)
{
    auto* to = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, to, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        offset += quint64(got);
        size -= size_t(got);
    }
    return true;
}

// How a hunk is stored: by one of the header's four codecs, as it is, as zeros, or not readable.
enum class Kind : quint8 { Codec0, Codec1, Codec2, Codec3, Stored, StoredUnchecked, Zeros, Damaged };

struct Hunk {
    quint64 offset = 0;
    quint32 length = 0;
    quint16 crc = 0;
    Kind kind = Kind::Damaged;
};

// The map's own types, as its Huffman code numbers them.
enum MapType {
    Type0 = 0,
    Type3 = 3,
    TypeNone = 4,
    TypeSelf = 5,
    TypeParent = 6,
    TypeRleSmall = 7,
    TypeRleLarge = 8,
    TypeSelf0 = 9,
    TypeSelf1 = 10,
    TypeParentSelf = 11,
    TypeParent0 = 12,
    TypeParent1 = 13,
};

bool modeOfType(const QByteArray& type, ChdTrack::Mode& mode)
{
    using M = ChdTrack::Mode;
    static const std::array<std::pair<const char*, M>, 8> types{{{"MODE1", M::Mode1_2048},
                                                                 {"MODE1_RAW", M::Mode1_2352},
                                                                 {"MODE2", M::Mode2_2336},
                                                                 {"MODE2_FORM1", M::Mode2Form1},
                                                                 {"MODE2_FORM2", M::Mode2Form2},
                                                                 {"MODE2_FORM_MIX", M::Mode2FormMix},
                                                                 {"MODE2_RAW", M::Mode2_2352},
                                                                 {"AUDIO", M::Audio}}};
    for (const auto& [name, m] : types)
        if (type == name) {
            mode = m;
            return true;
        }
    return false;
}

// One line of CD track metadata: "TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:100 PREGAP:0 ...".
bool parseTrack(QByteArray text, ChdTrack& track)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    bool haveNumber = false, haveType = false, haveFrames = false;
    for (const QByteArray& word : text.simplified().split(' ')) {
        const qsizetype colon = word.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = word.left(colon);
        const QByteArray value = word.mid(colon + 1);
        bool ok = true;
        auto number = [&] {
            const qulonglong n = value.toULongLong(&ok);
            ok = ok && n <= MaxFrames;
            return quint32(n);
        };
        if (key == "TRACK") {
            track.number = int(number());
            haveNumber = ok;
        } else if (key == "TYPE") {
            ok = haveType = modeOfType(value, track.mode);
        } else if (key == "SUBTYPE") {
            track.subcode = value != "NONE";
        } else if (key == "FRAMES") {
            track.frames = number();
            haveFrames = ok;
        } else if (key == "PREGAP") {
            track.pregap = number();
        } else if (key == "PGTYPE") {
            // A pregap of type "V..." is held among the track's frames.
            track.pregapStored = value.startsWith('V');
        } else if (key == "POSTGAP") {
            track.postgap = number();
        }
        if (!ok)
            return false;
    }
    if (!track.pregapStored)
        track.pregap = std::min(track.pregap, quint32(MaxFrames));
    return haveNumber && haveType && haveFrames && track.number >= 1 && track.number <= MaxTracks &&
           track.frames > 0 && (!track.pregapStored || track.pregap <= track.frames);
}
} // namespace

int ChdTrack::sectorBytes(Mode mode)
{
    switch (mode) {
    case Mode::Mode1_2048:
    case Mode::Mode2Form1:
        return 2048;
    case Mode::Mode2Form2:
        return 2324;
    case Mode::Mode2_2336:
    case Mode::Mode2FormMix:
        return 2336;
    case Mode::Mode1_2352:
    case Mode::Mode2_2352:
    case Mode::Audio:
        return 2352;
    }
    return 2352;
}

class ChdFile::Impl
{
public:
    ~Impl();
    bool readHeader(QString& reason);
    bool readMetadata(QString& reason);
    bool readMap(QString& reason);
    bool readCompressedMap(QString& reason);
    bool readSectors(int trackIndex, quint32 first, quint32 count, char* out);
    void willRead(int trackIndex, quint32 first, quint32 count);

    int m_fd = -1;
    quint64 m_fileSize = 0;
    quint64 m_logicalBytes = 0;
    quint64 m_mapOffset = 0;
    quint64 m_metaOffset = 0;
    quint32 m_hunkBytes = 0;
    quint32 m_hunkCount = 0;
    quint32 m_framesPerHunk = 0;
    int m_codecCount = 0;
    std::array<ChdCodecs::Codec, 4> m_codecs{};
    std::vector<Hunk> m_map;
    std::vector<ChdTrack> m_tracks;

private:
    // A slot's state changes without the cache's lock: a worker or a reader claims a queued hunk,
    // decodes it and publishes it; a reader that finds it being decoded waits a little, then decodes
    // it too.
    enum State : int { Queued, Decoding, Ready, Failed };
    struct Slot {
        quint32 hunk = 0;
        std::atomic<int> state{Queued};
        quint64 used = 0;  // with the cache's lock
        int readers = 0;   // with the cache's lock: readers that hold it, and it is not evicted while they do
        bool told = false; // with the cache's lock: asked for by willRead, and not yet read or evicted
        quint64 toldAt = 0; // with the cache's lock: the hunks read before it was asked for so
        std::vector<unsigned char> data;
        bool claim()
        {
            int queued = Queued;
            return state.compare_exchange_strong(queued, Decoding);
        }
    };
    bool decode(quint32 hunk, std::vector<unsigned char>& out) const;
    void fill(Slot& slot) const;
    // Makes slots for the hunks from first to last that are not in the cache (with the cache's lock
    // held), and adds them to wanted.
    void request(quint32 first, quint32 last, std::vector<std::shared_ptr<Slot>>& wanted);
    // Hands the slots to the workers (without the cache's lock).
    void enqueue(std::vector<std::shared_ptr<Slot>>& wanted);
    void evict();
    // Asks for the hunks told of ahead of their reads, as far as the bound on them lets (with the
    // cache's lock held), adding them to wanted.
    void askTold(std::vector<std::shared_ptr<Slot>>& wanted);
    // A slot told of is read or evicted (with the cache's lock held).
    void untell(Slot& slot);
    size_t capacity() const { return std::max<size_t>(CacheBytes / m_hunkBytes, 2 * window() + 4); }
    quint32 window() const { return quint32(std::max<size_t>(WindowBytes / m_hunkBytes, 4)); }
    quint32 ahead() const { return quint32(std::max<size_t>(AheadBytes / m_hunkBytes, 2)); }
    size_t toldBound() const { return capacity() / 2; }
    // How long a reader waits for a worker that is decoding the hunk it wants: twice as long as a hunk
    // takes, and at least a tenth of a millisecond.
    std::chrono::microseconds patience() const
    {
        return std::chrono::microseconds(std::max<qint64>(2 * m_decodeMicroseconds.load(), 100));
    }

    std::mutex m_lock; // the cache
    std::unordered_map<quint32, std::shared_ptr<Slot>> m_cache;
    quint64 m_clock = 0;
    quint32 m_frontier = 0;  // the furthest hunk read in the region being read
    quint32 m_askedUpTo = 0; // the last hunk asked for ahead of it
    // Runs of hunks (first, last) told of and not yet asked for, in the order told; and the slots
    // told of that are not yet read or evicted.
    std::deque<std::pair<quint32, quint32>> m_told;
    size_t m_toldInCache = 0;
    quint64 m_hunksRead = 0;
    mutable std::atomic<qint64> m_decodeMicroseconds{100};
    // The threads that decode hunks ahead of the reads, one set for every image of the process:
    // started when the first image asks for hunks and kept, so that the next image opened starts
    // none. An image that goes takes its hunks still queued out of the queue, and waits for those
    // in hand.
    struct Pool {
        std::mutex lock;
        std::condition_variable work; // a hunk is queued
        std::condition_variable done; // a hunk in hand is done
        // A queued slot may have been claimed by a reader, or dropped from its cache, since.
        std::deque<std::pair<Impl*, std::shared_ptr<Slot>>> queue;
        std::vector<std::thread> threads;
    };
    // Never destroyed: its threads wait on it to the process's end.
    static Pool& pool()
    {
        static Pool* const p = new Pool;
        return *p;
    }
    static void work();
    int m_inHand = 0; // with the pool's lock: this image's hunks that a worker is decoding
};

ChdFile::Impl::~Impl()
{
    {
        Pool& p = pool();
        std::unique_lock lock(p.lock);
        std::erase_if(p.queue, [this](const auto& queued) { return queued.first == this; });
        p.done.wait(lock, [this] { return m_inHand == 0; });
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ChdFile::Impl::readHeader(QString& reason)
{
    unsigned char h[HeaderBytes];
    if (m_fileSize < 16 || !readAt(m_fd, 0, h, 16) || std::memcmp(h, "MComprHD", 8) != 0) {
        reason = DiscImageText::ReasonChdNotChd();
        return false;
    }
    if (be(h + 12, 4) != 5) {
        reason = DiscImageText::ReasonChdVersion();
        return false;
    }
    reason = DiscImageText::ReasonChdHeader();
    if (be(h + 8, 4) != HeaderBytes || m_fileSize < HeaderBytes || !readAt(m_fd, 0, h, HeaderBytes))
        return false;
    if (std::any_of(h + 104, h + 124, [](unsigned char b) { return b != 0; })) {
        reason = DiscImageText::ReasonChdParent();
        return false;
    }
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        const quint32 tag = be(h + 16 + 4 * i, 4);
        if (tag == 0) {
            ended = true;
            continue;
        }
        if (ended)
            return false;
        if (!ChdCodecs::codecOfTag(tag, m_codecs[size_t(i)])) {
            reason = DiscImageText::ReasonChdCodec();
            return false;
        }
        m_codecCount = i + 1;
    }
    m_logicalBytes = be64(h + 32);
    m_mapOffset = be64(h + 40);
    m_metaOffset = be64(h + 48);
    m_hunkBytes = be(h + 56, 4);
    const quint32 unitBytes = be(h + 60, 4);
    // A CD's hunks hold whole frames of sector and subcode.
    if (unitBytes != FrameBytes || m_hunkBytes == 0 || m_hunkBytes % FrameBytes != 0 ||
        m_hunkBytes > MaxHunkBytes || m_logicalBytes == 0 || m_logicalBytes > MaxFrames * FrameBytes)
        return false;
    m_hunkCount = quint32((m_logicalBytes + m_hunkBytes - 1) / m_hunkBytes);
    m_framesPerHunk = m_hunkBytes / FrameBytes;
    if (m_mapOffset < HeaderBytes || m_mapOffset >= m_fileSize)
        return false;
    reason.clear();
    return true;
}

bool ChdFile::Impl::readMetadata(QString& reason)
{
    reason = DiscImageText::ReasonChdMetadata();
    std::unordered_set<quint64> seen;
    std::vector<ChdTrack> found;
    bool otherCd = false;
    for (quint64 at = m_metaOffset; at != 0;) {
        if (int(seen.size()) >= MaxMetadataEntries || !seen.insert(at).second || at > m_fileSize ||
            m_fileSize - at < 16)
            return false;
        unsigned char e[16];
        if (!readAt(m_fd, at, e, 16))
            return false;
        const quint32 tag = be(e, 4);
        const quint32 length = be(e + 5, 3);
        if (tag == tagOf("CHT2") || tag == tagOf("CHTR")) {
            if (length > MaxMetadataBytes || m_fileSize - at - 16 < length || int(found.size()) >= MaxTracks)
                return false;
            QByteArray text(qsizetype(length), Qt::Uninitialized);
            if (!readAt(m_fd, at + 16, text.data(), length))
                return false;
            ChdTrack track;
            if (!parseTrack(text, track))
                return false;
            found.push_back(track);
        } else if (tag == tagOf("CHCD") || tag == tagOf("CHGD") || tag == tagOf("CHGT")) {
            otherCd = true;
        }
        at = be64(e + 8);
    }
    if (found.empty()) {
        reason = otherCd ? DiscImageText::ReasonChdVersion() : DiscImageText::ReasonChdNotCd();
        return false;
    }
    // The tracks are numbered from 1 on without a gap; each starts on a frame that is a multiple of 4.
    std::sort(found.begin(), found.end(),
              [](const ChdTrack& a, const ChdTrack& b) { return a.number < b.number; });
    const quint64 logicalFrames = m_logicalBytes / FrameBytes;
    quint64 frame = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].number != int(i) + 1)
            return false;
        found[i].chdFrame = quint32(frame);
        frame += found[i].frames;
        if (frame > logicalFrames)
            return false;
        frame = (frame + 3) & ~quint64(3);
    }
    // The hunks hold the tracks and no more than one hunk besides: a header that claims more is wrong.
    if (m_logicalBytes > frame * FrameBytes + m_hunkBytes)
        return false;
    m_tracks = std::move(found);
    reason.clear();
    return true;
}

bool ChdFile::Impl::readMap(QString& reason)
{
    if (m_codecCount > 0)
        return readCompressedMap(reason);
    // Without codecs the map is one 32-bit entry a hunk: where it lies, in hunks; 0 for zeros.
    reason = DiscImageText::ReasonChdMap();
    const quint64 bytes = quint64(m_hunkCount) * 4;
    if (bytes > m_fileSize - m_mapOffset)
        return false;
    std::vector<unsigned char> raw(bytes);
    if (!readAt(m_fd, m_mapOffset, raw.data(), raw.size()))
        return false;
    m_map.resize(m_hunkCount);
    for (quint32 i = 0; i < m_hunkCount; ++i) {
        Hunk& h = m_map[i];
        h.offset = quint64(be(raw.data() + 4 * size_t(i), 4)) * m_hunkBytes;
        h.length = m_hunkBytes;
        h.kind = h.offset == 0                          ? Kind::Zeros
                 : h.offset + m_hunkBytes <= m_fileSize ? Kind::StoredUnchecked
                                                        : Kind::Damaged;
    }
    reason.clear();
    return true;
}

bool ChdFile::Impl::readCompressedMap(QString& reason)
{
    reason = DiscImageText::ReasonChdMap();
    unsigned char h[16];
    if (m_fileSize - m_mapOffset < 16 || !readAt(m_fd, m_mapOffset, h, 16))
        return false;
    const quint64 mapBytes = be(h, 4);
    const quint64 firstOffset = quint64(be(h + 4, 2)) << 32 | be(h + 6, 4);
    const quint16 mapCrc = quint16(be(h + 10, 2));
    const int lengthBits = h[12], selfBits = h[13], parentBits = h[14];
    if (mapBytes > MaxMapBytes || mapBytes > m_fileSize - m_mapOffset - 16 || lengthBits > 32 ||
        selfBits > 32 || parentBits > 48)
        return false;
    std::vector<unsigned char> data(mapBytes);
    if (!readAt(m_fd, m_mapOffset + 16, data.data(), data.size()))
        return false;

    ChdCodecs::BitReader bits(data.data(), data.size());
    ChdCodecs::HuffmanDecoder code(16, 8);
    if (!code.importTreeRle(bits))
        return false;
    // First every hunk's type, runs of one type coded as a count.
    std::vector<quint8> types(m_hunkCount);
    int last = 0;
    quint32 repeat = 0;
    for (quint32 i = 0; i < m_hunkCount; ++i) {
        if (repeat > 0) {
            types[i] = quint8(last);
            --repeat;
            continue;
        }
        const int value = code.decode(bits);
        if (value < 0 || bits.overran())
            return false;
        if (value == TypeRleSmall) {
            types[i] = quint8(last);
            repeat = 2 + quint32(code.decode(bits));
        } else if (value == TypeRleLarge) {
            types[i] = quint8(last);
            repeat = 2 + 16 + (quint32(code.decode(bits)) << 4);
            repeat += quint32(code.decode(bits));
        } else {
            types[i] = quint8(last = value);
        }
    }
    // Then each hunk's place: its length and CRC, or the hunk it repeats. The map's CRC covers each
    // entry as type, 24-bit length, 48-bit offset and CRC.
    m_map.resize(m_hunkCount);
    quint64 offset = firstOffset;
    quint64 lastSelf = 0;
    quint16 crc = 0xFFFF;
    for (quint32 i = 0; i < m_hunkCount; ++i) {
        Hunk& e = m_map[i];
        int type = types[i];
        quint64 at = offset;
        quint32 length = 0;
        quint16 hunkCrc = 0;
        switch (type) {
        case TypeNone:
            length = m_hunkBytes;
            [[fallthrough]];
        case Type0:
        case 1:
        case 2:
        case Type3:
            if (type != TypeNone) {
                if (type >= m_codecCount)
                    return false;
                length = bits.read(lengthBits);
            }
            offset += length;
            hunkCrc = quint16(bits.read(16));
            e = Hunk{at, length, hunkCrc, type == TypeNone ? Kind::Stored : Kind(type)};
            if (at + length > m_fileSize || length > 2 * quint64(m_hunkBytes) + 1024)
                e.kind = Kind::Damaged;
            break;
        case TypeSelf:
            lastSelf = at = bits.read(selfBits);
            break;
        case TypeSelf1:
            ++lastSelf;
            [[fallthrough]];
        case TypeSelf0:
            type = TypeSelf;
            at = lastSelf;
            break;
        case TypeParent:
        case TypeParentSelf:
        case TypeParent0:
        case TypeParent1:
            reason = DiscImageText::ReasonChdParent();
            return false;
        default:
            return false;
        }
        if (type == TypeSelf) {
            // A hunk repeats one before it, never itself or one after: no chain can loop.
            if (at >= i)
                return false;
            e = m_map[size_t(at)];
        }
        if (bits.overran())
            return false;
        unsigned char raw[12] = {quint8(type),     quint8(length >> 16), quint8(length >> 8),
                                 quint8(length),   quint8(at >> 40),     quint8(at >> 32),
                                 quint8(at >> 24), quint8(at >> 16),     quint8(at >> 8),
                                 quint8(at),       quint8(hunkCrc >> 8), quint8(hunkCrc)};
        crc = ChdCodecs::crc16(raw, sizeof raw, crc);
    }
    if (crc != mapCrc)
        return false;
    reason.clear();
    return true;
}

bool ChdFile::Impl::decode(quint32 hunk, std::vector<unsigned char>& out) const
{
    out.resize(m_hunkBytes);
    const Hunk& e = m_map[hunk];
    switch (e.kind) {
    case Kind::Zeros:
        std::fill(out.begin(), out.end(), 0);
        return true;
    case Kind::Damaged:
        return false;
    case Kind::StoredUnchecked:
        return readAt(m_fd, e.offset, out.data(), m_hunkBytes);
    case Kind::Stored:
        return readAt(m_fd, e.offset, out.data(), m_hunkBytes) &&
               ChdCodecs::crc16(out.data(), out.size()) == e.crc;
    case Kind::Codec0:
    case Kind::Codec1:
    case Kind::Codec2:
    case Kind::Codec3: {
        thread_local std::vector<unsigned char> packed;
        packed.resize(e.length);
        return readAt(m_fd, e.offset, packed.data(), packed.size()) &&
               ChdCodecs::decompress(m_codecs[size_t(e.kind)], packed.data(), packed.size(), out.data(),
                                     out.size()) &&
               ChdCodecs::crc16(out.data(), out.size()) == e.crc;
    }
    }
    return false;
}

void ChdFile::Impl::fill(Slot& slot) const
{
    const auto began = std::chrono::steady_clock::now();
    const bool ok = decode(slot.hunk, slot.data);
    // A running mean of the time a hunk takes, an eighth of each new one.
    const qint64 took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began)
            .count();
    const qint64 mean = m_decodeMicroseconds.load(std::memory_order_relaxed);
    m_decodeMicroseconds.store(mean + (took - mean) / 8, std::memory_order_relaxed);
    slot.state.store(ok ? Ready : Failed, std::memory_order_release);
}

void ChdFile::Impl::evict()
{
    if (m_cache.size() < capacity())
        return;
    // The least recently used quarter goes at once, so that the scan is not made for every hunk.
    // Hunks told of and not yet read stay (they are at most half the cache): they were asked for
    // before the reads since, and would otherwise seem the least recently used. Once twice a
    // cache's worth of hunks has been read since, they are taken for told in vain (a path table that
    // names what no walk reads).
    std::vector<std::pair<quint64, quint32>> idle;
    for (const auto& [hunk, slot] : m_cache) {
        const int state = slot->state.load(std::memory_order_acquire);
        const bool awaited = slot->told && m_hunksRead - slot->toldAt < 2 * capacity();
        if ((state == Ready || state == Failed) && slot->readers == 0 && !awaited)
            idle.emplace_back(slot->used, hunk);
    }
    const size_t drop = std::min(idle.size(), capacity() / 4 + 1);
    std::nth_element(idle.begin(), idle.begin() + ptrdiff_t(drop), idle.end());
    for (size_t i = 0; i < drop; ++i) {
        const auto it = m_cache.find(idle[i].second);
        untell(*it->second);
        m_cache.erase(it);
    }
}

void ChdFile::Impl::untell(Slot& slot)
{
    if (slot.told) {
        slot.told = false;
        --m_toldInCache;
    }
}

void ChdFile::Impl::askTold(std::vector<std::shared_ptr<Slot>>& wanted)
{
    while (!m_told.empty() && m_toldInCache < toldBound()) {
        auto& [first, last] = m_told.front();
        const quint32 h = first;
        if (first == last)
            m_told.pop_front();
        else
            ++first;
        if (m_cache.count(h))
            continue;
        const size_t before = wanted.size();
        request(h, h, wanted);
        for (size_t i = before; i < wanted.size(); ++i) {
            wanted[i]->told = true;
            wanted[i]->toldAt = m_hunksRead;
            ++m_toldInCache;
        }
    }
}

void ChdFile::Impl::willRead(int trackIndex, quint32 first, quint32 count)
{
    if (trackIndex < 0 || size_t(trackIndex) >= m_tracks.size())
        return;
    const ChdTrack& track = m_tracks[size_t(trackIndex)];
    if (first >= track.frames || count == 0)
        return;
    count = std::min(count, track.frames - first);
    const quint64 start = quint64(track.chdFrame) + first;
    const quint32 firstHunk = quint32(start / m_framesPerHunk);
    const quint32 lastHunk =
        quint32(std::min<quint64>((start + count - 1) / m_framesPerHunk, m_hunkCount - 1));
    if (firstHunk > lastHunk)
        return;
    std::vector<std::shared_ptr<Slot>> wanted;
    {
        const std::lock_guard lock(m_lock);
        // A run that goes on from the last one told of (the next file of a folder) joins it.
        if (!m_told.empty() && firstHunk >= m_told.back().first && firstHunk <= m_told.back().second + 1)
            m_told.back().second = std::max(m_told.back().second, lastHunk);
        else if (m_told.size() < MaxToldRuns)
            m_told.emplace_back(firstHunk, lastHunk);
        askTold(wanted);
    }
    enqueue(wanted);
}

void ChdFile::Impl::request(quint32 first, quint32 last, std::vector<std::shared_ptr<Slot>>& wanted)
{
    for (quint32 h = first; h <= last && h < m_hunkCount; ++h) {
        if (m_cache.count(h))
            continue;
        evict();
        auto slot = std::make_shared<Slot>();
        slot->hunk = h;
        slot->used = ++m_clock;
        m_cache.emplace(h, slot);
        wanted.push_back(std::move(slot));
    }
}

void ChdFile::Impl::enqueue(std::vector<std::shared_ptr<Slot>>& wanted)
{
    if (wanted.empty())
        return;
    Pool& p = pool();
    {
        const std::lock_guard lock(p.lock);
        if (p.threads.empty()) {
            const unsigned cores = std::thread::hardware_concurrency();
            const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 12u);
            for (unsigned i = 0; i < count; ++i)
                p.threads.emplace_back(work);
        }
        for (auto& slot : wanted)
            p.queue.emplace_back(this, std::move(slot));
    }
    // A few workers are woken, and each worker that takes a hunk while more wait wakes the next:
    // waking a thread costs the waker more than copying a hunk, and the reader must not wait.
    for (size_t i = 0; i < std::min<size_t>(wanted.size(), 3); ++i)
        p.work.notify_one();
    wanted.clear();
}

void ChdFile::Impl::work()
{
    Pool& p = pool();
    std::unique_lock lock(p.lock);
    for (;;) {
        p.work.wait(lock, [&p] { return !p.queue.empty(); });
        auto [image, slot] = std::move(p.queue.front());
        p.queue.pop_front();
        if (!p.queue.empty())
            p.work.notify_one();
        ++image->m_inHand;
        lock.unlock();
        if (slot->claim())
            image->fill(*slot);
        slot.reset();
        lock.lock();
        if (--image->m_inHand == 0)
            p.done.notify_all();
    }
}

bool ChdFile::Impl::readSectors(int trackIndex, quint32 first, quint32 count, char* out)
{
    if (trackIndex < 0 || size_t(trackIndex) >= m_tracks.size())
        return false;
    const ChdTrack& track = m_tracks[size_t(trackIndex)];
    if (quint64(first) + count > track.frames)
        return false;
    if (count == 0)
        return true;
    const int bytes = track.sectorBytes();
    const quint64 start = quint64(track.chdFrame) + first;
    const quint64 end = start + count;
    const quint32 firstHunk = quint32(start / m_framesPerHunk);
    const quint32 lastHunk = quint32((end - 1) / m_framesPerHunk);
    if (lastHunk >= m_hunkCount)
        return false;
    std::vector<std::shared_ptr<Slot>> wanted;
    std::unique_lock lock(m_lock);
    // A read within reach of the cache from the furthest one of the reads before it (behind it or
    // after it, as the folders of a disc are read, here and there in one part of it; just after it,
    // as its files are) goes on with them: every hunk up to a window past the furthest one is
    // decoded. A read further off starts a region of its own.
    const bool run = quint64(firstHunk) <= quint64(m_frontier) + capacity() / 2 &&
                     quint64(firstHunk) + capacity() - window() >= m_frontier;
    if (!run) {
        m_frontier = firstHunk;
        m_askedUpTo = firstHunk;
    }
    for (quint32 h = firstHunk; h <= lastHunk; ++h) {
        // This hunk is decoded here unless a worker has begun it; the hunks up to a window past it
        // are asked for, so that the workers decode them while this thread copies, and a run that
        // goes on finds its next hunks ready.
        auto it = m_cache.find(h);
        if (it == m_cache.end()) {
            evict();
            auto made = std::make_shared<Slot>();
            made->hunk = h;
            it = m_cache.emplace(h, std::move(made)).first;
        }
        const std::shared_ptr<Slot> slot = it->second;
        ++slot->readers;
        slot->used = ++m_clock;
        ++m_hunksRead;
        if (slot->told) {
            // What was told of is taken: the next of it may be decoded, an eighth of the bound at a
            // time, so that the workers are not woken for every hunk.
            untell(*slot);
            if (m_toldInCache + toldBound() / 8 <= toldBound())
                askTold(wanted);
        }
        // Within a run the hunks asked for already are not looked up again.
        m_frontier = std::max(m_frontier, h);
        const quint32 askTo =
            quint32(run ? quint64(m_frontier) + window()
                        : std::min<quint64>(quint64(h) + window(), quint64(lastHunk) + ahead()));
        // The window is topped up when half of it is used, a batch at a time.
        const quint32 askFrom = std::max(h, m_askedUpTo) + 1;
        if (askFrom <= askTo && (!run || askFrom <= h + window() / 2)) {
            request(askFrom, askTo, wanted);
            m_askedUpTo = askTo;
        }
        lock.unlock();
        enqueue(wanted);
        if (slot->claim())
            fill(*slot);
        if (slot->state.load(std::memory_order_acquire) == Decoding) {
            // Decoding on a worker (rarely, the workers being ahead): waited for on this core, as
            // long as a hunk takes to decode. A thread put to sleep on a busy machine may wait for a
            // core far longer than that.
            const auto until = std::chrono::steady_clock::now() + patience();
            while (slot->state.load(std::memory_order_acquire) == Decoding &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield(); // the worker may be waiting for this very core
        }
        const int state = slot->state.load(std::memory_order_acquire);
        bool ok = state == Ready;
        const unsigned char* data = slot->data.data();
        if (state == Decoding) {
            // The worker takes longer (the system gave its core to something else): the hunk is
            // decoded here too, into this thread's own buffer, and the worker's copy lands in the
            // cache when it is done.
            thread_local std::vector<unsigned char> own;
            ok = decode(h, own);
            data = own.data();
        }
        if (ok) {
            // Copied without the lock: the slot is held, and its data no longer changes.
            const quint64 from = std::max<quint64>(start, quint64(h) * m_framesPerHunk);
            const quint64 to = std::min<quint64>(end, quint64(h + 1) * m_framesPerHunk);
            for (quint64 f = from; f < to; ++f) {
                const unsigned char* frame = data + (f - quint64(h) * m_framesPerHunk) * FrameBytes;
                char* dest = out + (f - start) * quint64(bytes);
                if (track.isAudio()) {
                    // The image keeps samples most significant byte first; a .bin keeps them the other
                    // way.
                    for (int i = 0; i < bytes; i += 2) {
                        dest[i] = char(frame[i + 1]);
                        dest[i + 1] = char(frame[i]);
                    }
                } else {
                    std::memcpy(dest, frame, size_t(bytes));
                }
            }
        }
        lock.lock();
        --slot->readers;
        if (!ok)
            return false;
    }
    return true;
}

ChdFile::ChdFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

ChdFile::~ChdFile() = default;

std::unique_ptr<ChdFile> ChdFile::open(const QByteArray& path, QString& reason)
{
    auto impl = std::make_unique<Impl>();
    reason = DiscImageText::ReasonUnreadable();
    if (path.contains('\0'))
        return nullptr;
    impl->m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {
    };
    if (impl->m_fd < 0 || ::fstat(impl->m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    impl->m_fileSize = quint64(st.st_size);
    if (!impl->readHeader(reason) || !impl->readMetadata(reason) || !impl->readMap(reason))
        return nullptr;
    return std::unique_ptr<ChdFile>(new ChdFile(std::move(impl)));
}

const std::vector<ChdTrack>& ChdFile::tracks() const
{
    return m_impl->m_tracks;
}

bool ChdFile::readSectors(int trackIndex, quint32 first, quint32 count, char* out) const
{
    return m_impl->readSectors(trackIndex, first, count, out);
}

void ChdFile::willRead(int trackIndex, quint32 first, quint32 count) const
{
    m_impl->willRead(trackIndex, first, count);
}
