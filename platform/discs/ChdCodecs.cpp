#include "platform/discs/ChdCodecs.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <lzma.h>
#include <memory>
#include <zlib.h>

namespace ChdCodecs
{
namespace
{
constexpr quint32 tagOf(const char (&t)[5])
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8 |
           quint32(quint8(t[3]));
}

// Four tables: the CRC of a byte, and of a byte followed by one, two and three zero bytes, so that
// four bytes are taken at a time.
std::array<std::array<quint16, 256>, 4> makeCrcTables()
{
    std::array<std::array<quint16, 256>, 4> t{};
    for (int i = 0; i < 256; ++i) {
        quint16 c = quint16(i << 8);
        for (int b = 0; b < 8; ++b)
            c = quint16(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
        t[0][size_t(i)] = c;
    }
    for (size_t k = 1; k < 4; ++k)
        for (size_t i = 0; i < 256; ++i)
            t[k][i] = quint16(t[k - 1][i] << 8 ^ t[0][t[k - 1][i] >> 8]);
    return t;
}

// ---- The general-purpose codecs, each decoding into exactly size bytes.

bool inflateRaw(const unsigned char* in, size_t inSize, unsigned char* out, size_t size)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(inSize);
    z.next_out = out;
    z.avail_out = uInt(size);
    const int status = inflate(&z, Z_FINISH);
    const bool ok =
        (status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR) && z.total_out == size;
    inflateEnd(&z);
    return ok;
}

// A raw LZMA stream without end mark, with the properties the writer's level implies (lc 3, lp 0,
// pb 2); the dictionary need be no larger than what is decoded.
bool unLzma(const unsigned char* in, size_t inSize, unsigned char* out, size_t size)
{
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, 8))
        return false;
    options.dict_size = std::max<quint32>(LZMA_DICT_SIZE_MIN, quint32(size));
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // One decoder a thread, set up again for each hunk: the library keeps its memory between them.
    struct Decoder {
        lzma_stream stream = LZMA_STREAM_INIT;
        ~Decoder() { lzma_end(&stream); }
    };
    thread_local Decoder decoder;
    lzma_stream& stream = decoder.stream;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
        return false;
    stream.next_in = in;
    stream.avail_in = inSize;
    stream.next_out = out;
    stream.avail_out = size;
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK && stream.avail_out > 0) {
        const size_t before = stream.avail_in + stream.avail_out;
        status = lzma_code(&stream, LZMA_RUN);
        if (stream.avail_in + stream.avail_out == before)
            break; // no progress: the input is spent
    }
    return (status == LZMA_OK || status == LZMA_STREAM_END) && size_t(stream.next_out - out) == size;
}

// FLAC frames without a stream header (two channels of 16-bit samples), decoded into interleaved
// samples of the byte order asked for; consumed says how many input bytes the frames took.
struct FlacJob {
    const unsigned char* in;
    size_t inSize;
    size_t at = 0;
    unsigned char* out;
    size_t samples; // stereo samples wanted
    size_t done = 0;
    bool bigEndian;
    bool failed = false;
};

FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                       void* data)
{
    auto* job = static_cast<FlacJob*>(data);
    const size_t n = std::min(*bytes, job->inSize - job->at);
    std::memcpy(buffer, job->in + job->at, n);
    job->at += n;
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                  : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus flacTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
{
    *offset = static_cast<FlacJob*>(data)->at;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* data)
{
    auto* job = static_cast<FlacJob*>(data);
    const unsigned block = frame->header.blocksize;
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
        job->done + block > job->samples) {
        job->failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    unsigned char* to = job->out + job->done * 4;
    for (unsigned i = 0; i < block; ++i)
        for (int c = 0; c < 2; ++c) {
            const auto s = quint16(buffer[c][i]);
            *to++ = job->bigEndian ? quint8(s >> 8) : quint8(s);
            *to++ = job->bigEndian ? quint8(s) : quint8(s >> 8);
        }
    job->done += block;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    static_cast<FlacJob*>(data)->failed = true;
}

bool unFlac(const unsigned char* in, size_t inSize, unsigned char* out, size_t size, bool bigEndian,
            size_t& consumed)
{
    if (size % 4 != 0)
        return false;
    const std::unique_ptr<FLAC__StreamDecoder, void (*)(FLAC__StreamDecoder*)> decoder(
        FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);
    if (!decoder)
        return false;
    FlacJob job{in, inSize, 0, out, size / 4, 0, bigEndian, false};
    if (FLAC__stream_decoder_init_stream(decoder.get(), flacRead, nullptr, flacTell, nullptr, nullptr,
                                         flacWrite, nullptr, flacError,
                                         &job) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    while (job.done < job.samples && !job.failed) {
        if (!FLAC__stream_decoder_process_single(decoder.get()))
            break;
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder.get());
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
            break;
    }
    FLAC__uint64 position = 0;
    if (job.failed || job.done != job.samples ||
        !FLAC__stream_decoder_get_decode_position(decoder.get(), &position) || position > inSize)
        return false;
    consumed = size_t(position);
    return true;
}

bool unHuffman(const unsigned char* in, size_t inSize, unsigned char* out, size_t size)
{
    BitReader bits(in, inSize);
    HuffmanDecoder code(256, 16);
    if (!code.importTreeHuffman(bits))
        return false;
    for (size_t i = 0; i < size; ++i) {
        const int symbol = code.decode(bits);
        if (symbol < 0)
            return false;
        out[i] = quint8(symbol);
    }
    return !bits.overran();
}

// ---- The CD codecs: the hunk's sectors and its subcode compressed apart, the sync and parity of
// Mode 1 sectors left out where they could be computed again.

// What a CD codec's hunk holds: a bitmap of the frames whose sync and parity were left out, the
// length of the compressed sectors, the sectors, then the subcode.
bool unCd(Codec base, const unsigned char* in, size_t inSize, unsigned char* out, size_t hunkBytes)
{
    if (hunkBytes % FrameBytes != 0)
        return false;
    const size_t frames = hunkBytes / FrameBytes;
    const size_t sectorBytes = frames * SectorBytes;
    const size_t subcodeBytes = frames * SubcodeBytes;
    thread_local std::vector<unsigned char> sectors, subcode;
    sectors.resize(sectorBytes);
    subcode.resize(subcodeBytes);
    size_t subcodeAt = 0;
    const unsigned char* bitmap = in;
    if (base == Codec::CdFlac) {
        // Audio: the samples in the byte order the hunk keeps them (most significant byte first).
        size_t consumed = 0;
        if (!unFlac(in, inSize, sectors.data(), sectorBytes, true, consumed))
            return false;
        subcodeAt = consumed;
        bitmap = nullptr;
    } else {
        const size_t bitmapBytes = (frames + 7) / 8;
        const size_t lengthBytes = hunkBytes < 65536 ? 2 : 3;
        const size_t header = bitmapBytes + lengthBytes;
        if (inSize < header)
            return false;
        const unsigned char* l = in + bitmapBytes;
        const size_t length =
            lengthBytes == 2 ? size_t(l[0]) << 8 | l[1] : size_t(l[0]) << 16 | size_t(l[1]) << 8 | l[2];
        if (length > inSize - header)
            return false;
        const bool ok = base == Codec::CdLzma ? unLzma(in + header, length, sectors.data(), sectorBytes)
                                              : inflateRaw(in + header, length, sectors.data(), sectorBytes);
        if (!ok)
            return false;
        subcodeAt = header + length;
    }
    if (!inflateRaw(in + subcodeAt, inSize - subcodeAt, subcode.data(), subcodeBytes))
        return false;
    for (size_t f = 0; f < frames; ++f) {
        unsigned char* frame = out + f * FrameBytes;
        std::memcpy(frame, sectors.data() + f * SectorBytes, SectorBytes);
        if (bitmap && (bitmap[f / 8] & (1u << (f % 8))))
            restoreMode1Sector(frame);
        std::memcpy(frame + SectorBytes, subcode.data() + f * SubcodeBytes, SubcodeBytes);
    }
    return true;
}

// The Reed-Solomon product code of ECMA-130 over GF(2^8), polynomial x^8 + x^4 + x^3 + x^2 + 1: x times
// 2 in the field is a shift, and the polynomial's low byte where the top bit was set.
constexpr quint8 timesTwo(quint8 x)
{
    return quint8(quint8(x << 1) ^ quint8((x >> 7) * 0x1D));
}
struct EccTables {
    std::array<quint8, 256> forward{}, backward{};
    EccTables()
    {
        for (int i = 0; i < 256; ++i) {
            forward[size_t(i)] = timesTwo(quint8(i));
            backward[size_t(i ^ forward[size_t(i)])] = quint8(i);
        }
    }
};

// The positions, from byte 12 of the sector on, that each step of each parity column reads; a
// column's steps depend one on the next, so every column takes its step together (minor by minor),
// which lets the steps of different columns overlap.
template <int MajorCount, int MinorCount> struct ParityPlan {
    std::array<std::array<quint16, MajorCount>, MinorCount> at{};
    bool sideBySide = true; // each step's bytes follow one another
    ParityPlan(int majorMult, int minorInc)
    {
        const int size = MajorCount * MinorCount;
        for (int major = 0; major < MajorCount; ++major) {
            int index = (major >> 1) * majorMult + (major & 1);
            for (int minor = 0; minor < MinorCount; ++minor) {
                at[size_t(minor)][size_t(major)] = quint16(index);
                index += minorInc;
                if (index >= size)
                    index -= size;
            }
        }
        for (int minor = 0; minor < MinorCount; ++minor)
            for (int major = 0; major < MajorCount; ++major)
                sideBySide = sideBySide && at[size_t(minor)][size_t(major)] == at[size_t(minor)][0] + major;
    }
};

// The bytes of each column's step are gathered first (for P they lie side by side), and then every
// column takes its step at once, which the compiler does many columns at a time.
template <int MajorCount, int MinorCount>
void parity(unsigned char* sector, const ParityPlan<MajorCount, MinorCount>& plan, unsigned char* dest)
{
    static const EccTables tables;
    const unsigned char* src = sector + 12;
    std::array<quint8, MajorCount> a{}, b{}, row{};
    for (int minor = 0; minor < MinorCount; ++minor) {
        const auto& at = plan.at[size_t(minor)];
        const unsigned char* step = src + at[0];
        if (!plan.sideBySide) {
            for (int major = 0; major < MajorCount; ++major)
                row[size_t(major)] = src[at[size_t(major)]];
            step = row.data();
        }
        for (int major = 0; major < MajorCount; ++major) {
            const quint8 t = step[major];
            b[size_t(major)] ^= t;
            a[size_t(major)] = timesTwo(quint8(a[size_t(major)] ^ t));
        }
    }
    for (int major = 0; major < MajorCount; ++major) {
        const quint8 p = tables.backward[tables.forward[a[size_t(major)]] ^ b[size_t(major)]];
        dest[major] = p;
        dest[major + MajorCount] = p ^ b[size_t(major)];
    }
}
} // namespace

quint16 crc16(const unsigned char* data, size_t size, quint16 crc)
{
    static const std::array<std::array<quint16, 256>, 4> t = makeCrcTables();
    size_t i = 0;
    for (; i + 4 <= size; i += 4)
        crc = quint16(t[3][(crc >> 8 ^ data[i]) & 0xFF] ^ t[2][(crc ^ data[i + 1]) & 0xFF] ^
                      t[1][data[i + 2]] ^ t[0][data[i + 3]]);
    for (; i < size; ++i)
        crc = quint16(crc << 8 ^ t[0][(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

quint32 BitReader::peek(int bits)
{
    // Five bytes hold any 32 bits from any bit of the first.
    const size_t byte = m_bit / 8;
    quint64 window = 0;
    for (size_t k = 0; k < 5; ++k)
        window = window << 8 | (byte + k < m_size ? m_data[byte + k] : 0u);
    if (bits <= 0)
        return 0;
    const int shift = 40 - int(m_bit % 8) - bits;
    return quint32((window >> shift) & ((quint64(1) << bits) - 1));
}

void BitReader::skip(int bits)
{
    m_bit += size_t(bits);
    if (m_bit > m_size * 8)
        m_overran = true;
}

quint32 BitReader::read(int bits)
{
    const quint32 value = peek(bits);
    skip(bits);
    return value;
}

HuffmanDecoder::HuffmanDecoder(int symbols, int maxBits)
    : lengths(size_t(symbols), 0), m_symbols(symbols), m_maxBits(maxBits)
{
}

bool HuffmanDecoder::importTreeRle(BitReader& bits)
{
    const int fieldBits = m_maxBits >= 16 ? 5 : m_maxBits >= 8 ? 4 : 3;
    int symbol = 0;
    while (symbol < m_symbols) {
        int length = int(bits.read(fieldBits));
        if (length != 1) {
            lengths[size_t(symbol++)] = quint8(length);
            continue;
        }
        length = int(bits.read(fieldBits));
        if (length == 1) {
            lengths[size_t(symbol++)] = 1;
            continue;
        }
        // A run: the length, then how many times less three.
        const int count = int(bits.read(fieldBits)) + 3;
        if (symbol + count > m_symbols)
            return false;
        for (int i = 0; i < count; ++i)
            lengths[size_t(symbol++)] = quint8(length);
    }
    return !bits.overran() && assignCodes();
}

bool HuffmanDecoder::importTreeHuffman(BitReader& bits)
{
    // A small code of the lengths (0 for a run of the last length, else the length plus one).
    HuffmanDecoder small(24, 6);
    small.lengths[0] = quint8(bits.read(3));
    const int start = int(bits.read(3)) + 1;
    int count = 0;
    for (int i = 1; i < 24; ++i) {
        if (i < start || count == 7) {
            small.lengths[size_t(i)] = 0;
        } else {
            count = int(bits.read(3));
            small.lengths[size_t(i)] = quint8(count == 7 ? 0 : count);
        }
    }
    if (!small.assignCodes())
        return false;
    int runBits = 0;
    for (int t = m_symbols - 9; t != 0; t >>= 1)
        ++runBits;
    int last = 0;
    int symbol = 0;
    while (symbol < m_symbols) {
        const int value = small.decode(bits);
        if (value < 0 || bits.overran())
            return false;
        if (value != 0) {
            lengths[size_t(symbol++)] = quint8(last = value - 1);
            continue;
        }
        int run = int(bits.read(3)) + 2;
        if (run == 7 + 2)
            run += int(bits.read(runBits));
        for (; run != 0 && symbol < m_symbols; --run)
            lengths[size_t(symbol++)] = quint8(last);
    }
    return !bits.overran() && assignCodes();
}

bool HuffmanDecoder::assignCodes()
{
    // Canonical codes, the longest ones first from 0.
    std::array<quint32, 33> start{};
    for (const quint8 l : lengths) {
        if (l > m_maxBits)
            return false;
        ++start[l];
    }
    start[0] = 0;
    quint32 current = 0;
    for (int length = 32; length > 0; --length) {
        const quint32 next = (current + start[size_t(length)]) >> 1;
        if (length != 1 && next * 2 != current + start[size_t(length)])
            return false;
        start[size_t(length)] = current;
        current = next;
    }
    m_lookup.assign(size_t(1) << m_maxBits, 0);
    for (int s = 0; s < m_symbols; ++s) {
        const int l = lengths[size_t(s)];
        if (l == 0)
            continue;
        const quint32 code = start[size_t(l)]++;
        const int shift = m_maxBits - l;
        const size_t first = size_t(code) << shift;
        const size_t last = first + (size_t(1) << shift);
        if (last > m_lookup.size())
            return false;
        for (size_t i = first; i < last; ++i) {
            if (m_lookup[i] != 0)
                return false;
            m_lookup[i] = quint16(s << 5 | l);
        }
    }
    return true;
}

int HuffmanDecoder::decode(BitReader& bits) const
{
    if (m_lookup.empty())
        return -1;
    const quint16 entry = m_lookup[bits.peek(m_maxBits)];
    if (entry == 0)
        return -1;
    bits.skip(entry & 0x1F);
    return entry >> 5;
}

bool codecOfTag(quint32 tag, Codec& codec)
{
    static constexpr std::array<std::pair<quint32, Codec>, 7> codecs{{{tagOf("zlib"), Codec::Zlib},
                                                                      {tagOf("lzma"), Codec::Lzma},
                                                                      {tagOf("huff"), Codec::Huffman},
                                                                      {tagOf("flac"), Codec::Flac},
                                                                      {tagOf("cdzl"), Codec::CdZlib},
                                                                      {tagOf("cdlz"), Codec::CdLzma},
                                                                      {tagOf("cdfl"), Codec::CdFlac}}};
    for (const auto& [t, c] : codecs)
        if (t == tag) {
            codec = c;
            return true;
        }
    return false;
}

bool decompress(Codec codec, const unsigned char* in, size_t inSize, unsigned char* out, size_t hunkBytes)
{
    switch (codec) {
    case Codec::Zlib:
        return inflateRaw(in, inSize, out, hunkBytes);
    case Codec::Lzma:
        return unLzma(in, inSize, out, hunkBytes);
    case Codec::Huffman:
        return unHuffman(in, inSize, out, hunkBytes);
    case Codec::Flac: {
        // Its first byte says the byte order of the samples: 'L'ittle or 'B'ig end first.
        size_t consumed = 0;
        return inSize > 0 && (in[0] == 'L' || in[0] == 'B') &&
               unFlac(in + 1, inSize - 1, out, hunkBytes, in[0] == 'B', consumed);
    }
    case Codec::CdZlib:
    case Codec::CdLzma:
    case Codec::CdFlac:
        return unCd(codec, in, inSize, out, hunkBytes);
    }
    return false;
}

void writeParity(unsigned char* sector)
{
    static const ParityPlan<86, 24> p(2, 86);
    static const ParityPlan<52, 43> q(86, 88);
    parity(sector, p, sector + 0x81C);
    parity(sector, q, sector + 0x8C8);
}

void restoreMode1Sector(unsigned char* sector)
{
    sector[0] = 0;
    std::memset(sector + 1, 0xFF, 10);
    sector[11] = 0;
    writeParity(sector);
}
} // namespace ChdCodecs
