#include "player/PackedPicture.h"

#include "platform/Streams.h"

#include <QtEndian>
#include <cstring>

namespace
{
void put16(char* at, quint16 v)
{
    qToLittleEndian(v, at);
}
void put32(char* at, quint32 v)
{
    qToLittleEndian(v, at);
}
} // namespace

namespace
{
// The conversion, whatever holds the body: header is the file's first bytes, available how many bytes
// follow them, and readBody(to, count) puts up to count of those at to, returning how many it put.
template <typename ReadBody>
int toBitmapImage(QByteArrayView header32, qint64 available, TMemoryStream& out, ReadBody readBody)
{
    using namespace PackedPicture;
    if (header32.size() < HeaderSize)
        return 1;
    const Header header = ReadHeader(header32);
    const qint64 body = BodyLength(header);
    if (body < 0)
        return 1;
    const bool indexed = header.paletteFlag != 0;

    char bitmapHeader[BitmapHeaderSize] = {};
    bitmapHeader[0] = 'B';
    bitmapHeader[1] = 'M';
    put32(bitmapHeader + 2, quint32(body + BitmapHeaderSize));
    put32(bitmapHeader + 10, indexed ? BitmapHeaderSize + ColourTableSize : BitmapHeaderSize);
    put32(bitmapHeader + 14, 40);
    put32(bitmapHeader + 18, quint32(header.width));
    put32(bitmapHeader + 22, quint32(header.height));
    put16(bitmapHeader + 26, 1);
    put16(bitmapHeader + 28, indexed ? 8 : 24);
    put32(bitmapHeader + 34, quint32(indexed ? body - ColourTableSize : body));
    // A short file's recorded length must not promise more than the body.
    const qint64 delivered = std::clamp<qint64>(available, 0, body);
    const bool converts = body <= LargestBody && ShortBodyAccepted(header, body, delivered);
    // One allocation for the whole image.
    if (converts)
        out.Reserve(out.Position() + BitmapHeaderSize + body);
    if (out.Write(bitmapHeader, BitmapHeaderSize) != BitmapHeaderSize || !converts)
        return 1;
    // The body goes straight into the output behind the header; what a short body did not supply is
    // zeros.
    char* to = out.WriteSpace(body);
    const qint64 put = delivered > 0 ? readBody(to, delivered) : 0;
    std::memset(to + put, 0, size_t(body - put));
    return 0;
}
} // namespace

int PackedPictureToBitmapImage(QByteArrayView file, TMemoryStream& out)
{
    return toBitmapImage(file, file.size() - PackedPicture::HeaderSize, out, [file](char* to, qint64 count) {
        std::memcpy(to, file.data() + PackedPicture::HeaderSize, size_t(count));
        return count;
    });
}

int PackedPictureFileToBitmapImage(const QString& fileName, TMemoryStream& out)
{
    // The header first, then at most the body it gives, read straight into the output: the conversion
    // uses no more of the file.
    const FileReader file(fileName);
    char header[PackedPicture::HeaderSize];
    const qint64 got = file.readAt(0, header, PackedPicture::HeaderSize);
    return toBitmapImage(
        QByteArrayView(header, got), file.size() - PackedPicture::HeaderSize, out,
        [&file](char* to, qint64 count) { return file.readAt(PackedPicture::HeaderSize, to, count); });
}
