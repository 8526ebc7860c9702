#pragma once
// The pieces a CHD file is decoded with: the CRC-16 of its map and hunks, the bit reader and the
// canonical Huffman code of its compressed map, and the codecs that turn a hunk's bytes back into
// its frames. Pure functions over buffers; every length is checked before it is used.
#include <QtGlobal>
#include <cstddef>
#include <vector>

namespace ChdCodecs
{
// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF), as the map and each hunk carry it.
quint16 crc16(const unsigned char* data, size_t size, quint16 crc = 0xFFFF);

// Reads bits from the most significant bit of the first byte on. Past the end it gives zeros and
// remembers that it overran.
class BitReader
{
public:
    BitReader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    quint32 read(int bits);
    quint32 peek(int bits);
    void skip(int bits);
    bool overran() const { return m_overran; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_bit = 0;
    bool m_overran = false;
};

// A canonical Huffman code of up to 256 symbols, codes up to maxBits long, read from the stream.
class HuffmanDecoder
{
public:
    HuffmanDecoder(int symbols, int maxBits);
    // The code lengths, run-length coded: false when they do not make a complete code.
    bool importTreeRle(BitReader& bits);
    // The code lengths themselves coded by a small Huffman code (the hunk codec's form).
    bool importTreeHuffman(BitReader& bits);
    int decode(BitReader& bits) const;
    // Takes lengths already set: false when they do not make a complete code.
    bool assignCodes();
    std::vector<quint8> lengths;

private:
    int m_symbols;
    int m_maxBits;
    std::vector<quint16> m_lookup; // symbol << 5 | length, indexed by the next maxBits bits
};

// The codecs a CD CHD's header may name, by their four-character tags.
enum class Codec { Zlib, Lzma, Huffman, Flac, CdZlib, CdLzma, CdFlac };
// false for a tag this reader has no codec for.
bool codecOfTag(quint32 tag, Codec& codec);

constexpr int FrameBytes = 2448; // a CD frame in a CHD: the sector's 2352 bytes, then 96 of subcode
constexpr int SectorBytes = 2352;
constexpr int SubcodeBytes = 96;

// Decodes one hunk of hunkBytes bytes from in; false when the data does not decode to exactly that.
bool decompress(Codec codec, const unsigned char* in, size_t inSize, unsigned char* out, size_t hunkBytes);

// Writes the P and Q parity (ECMA-130's Reed-Solomon product code) of a 2352-byte sector from the
// bytes after its sync on, at bytes 2076 and 2248.
void writeParity(unsigned char* sector);
// Fills in the sync pattern and the P and Q parity of a Mode 1 sector, as a CD codec leaves them out.
void restoreMode1Sector(unsigned char* sector);
} // namespace ChdCodecs
