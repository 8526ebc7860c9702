#include "player/PictureDecode.h"

#include "platform/Picture.h"
#include "platform/Streams.h"
#include "player/PackedPicture.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The pixels of a large picture. A buffer above glibc's mapping threshold comes fresh from the
// system and is faulted in page by page; when the picture on show is replaced by one of no larger
// size, its buffer is handed straight to the new one instead.
struct PixelBuffers {
    uchar* lent = nullptr; // the last buffer a picture was made on
    size_t lentSize = 0;
    bool keepOnRelease = false; // the lent buffer is about to be reused
    uchar* spare = nullptr;
    size_t spareSize = 0;
} pixelBuffers;

void releasePixels(void* info)
{
    auto* pixels = static_cast<uchar*>(info);
    PixelBuffers& p = pixelBuffers;
    if (pixels == p.lent && p.keepOnRelease) {
        p.spare = pixels;
        p.spareSize = p.lentSize;
        p.keepOnRelease = false;
    } else {
        std::free(pixels);
    }
    if (pixels == p.lent)
        p.lent = nullptr;
}

// Only large pictures take this way; smaller buffers the allocator reuses by itself.
constexpr size_t PooledFrom = size_t(32) << 20;

// The bitmap reader's allocation limit, with room to spare: a picture near it goes the reader's way,
// which decides as it always has.
constexpr qint64 DirectLimit = qint64(1000) * 1024 * 1024;

// The picture's rows in the bitmap's layout: bottom-up, each padded to four bytes. 0 when the
// direct path does not take the picture.
qint64 directRowBytes(const PackedPicture::Header& header, qint64 body, qint64 delivered)
{
    if (header.width <= 0 || header.height <= 0)
        return 0;
    const bool indexed = header.paletteFlag != 0;
    const qint64 rowBytes = ((qint64(header.width) * (indexed ? 8 : 24) + 31) / 32) * 4;
    const qint64 pixelBytes = body - (indexed ? PackedPicture::ColourTableSize : 0);
    // A body shorter than its padded rows is one the reader refuses; a short file the converter
    // fills with zeros.
    if (rowBytes * header.height > pixelBytes || delivered < 0)
        return 0;
    // The reader makes 32-bit pixels of 24-bit ones; its limit counts those.
    const qint64 readerBytes = indexed ? rowBytes * header.height : qint64(header.width) * 4 * header.height;
    return readerBytes > DirectLimit ? 0 : rowBytes;
}
} // namespace

int DecodePackedPicture(QByteArrayView file, QImage& out, const std::function<void()>& beforeDecode,
                        const QImage& current)
{
    using namespace PackedPicture;
    const auto viaBitmap = [&] {
        TMemoryStream image;
        if (PackedPictureToBitmapImage(file, image) != 0)
            return 1;
        out = ReadBitmap(image.Memory());
        if (beforeDecode)
            beforeDecode();
        return 0;
    };
    if (file.size() < HeaderSize)
        return viaBitmap();
    const Header header = ReadHeader(file);
    const qint64 body = BodyLength(header);
    if (body < 0 || body > LargestBody)
        return viaBitmap();
    const qint64 delivered = std::min<qint64>(body, file.size() - HeaderSize);
    // The converter's rule for a short file: the recorded length must not promise more than the body.
    if (delivered != body && qint64(quint32(header.recordedLength - quint32(HeaderSize))) > body)
        return 1;
    const qint64 rowBytes = directRowBytes(header, body, delivered);
    if (rowBytes == 0)
        return viaBitmap();

    const bool indexed = header.paletteFlag != 0;
    const QImage::Format format = indexed ? QImage::Format_Indexed8 : QImage::Format_BGR888;
    const size_t bytes = size_t(rowBytes) * size_t(header.height);
    QImage picture;
    PixelBuffers& pool = pixelBuffers;
    bool released = false;
    auto release = [&] {
        if (beforeDecode && !released)
            beforeDecode();
        released = true;
    };
    if (bytes >= PooledFrom && current.isDetached() && pool.lent && current.constBits() == pool.lent &&
        pool.lentSize >= bytes && pool.lentSize - bytes < bytes / 2) {
        // The picture on show lends its memory: letting it go returns the buffer for the new one.
        pool.keepOnRelease = true;
        release();
        pool.keepOnRelease = false;
    }
    if (pool.spare) {
        uchar* pixels = pool.spare;
        pool.spare = nullptr;
        pool.lent = pixels;
        pool.lentSize = pool.spareSize;
        picture =
            QImage(pixels, header.width, header.height, qsizetype(rowBytes), format, releasePixels, pixels);
    } else if (bytes >= PooledFrom) {
        auto* pixels = static_cast<uchar*>(std::malloc(bytes));
        if (!pixels)
            return released ? 1 : viaBitmap();
        picture =
            QImage(pixels, header.width, header.height, qsizetype(rowBytes), format, releasePixels, pixels);
        pool.lent = pixels;
        pool.lentSize = bytes;
        release();
    } else {
        picture = QImage(header.width, header.height, format);
        if (picture.isNull() || picture.bytesPerLine() != rowBytes) {
            if (released)
                return 1;
            return viaBitmap();
        }
        release();
    }

    // What the file holds of the body, and zeros for what it does not.
    const char* source = file.data() + HeaderSize;
    auto copyOut = [source, delivered](qint64 from, qint64 count, uchar* to) {
        const qint64 have = std::clamp<qint64>(delivered - from, 0, count);
        if (have > 0)
            std::memcpy(to, source + from, size_t(have));
        if (have < count)
            std::memset(to + have, 0, size_t(count - have));
    };
    qint64 at = 0;
    if (indexed) {
        uchar table[ColourTableSize];
        copyOut(0, ColourTableSize, table);
        QList<QRgb> colours(256);
        for (int i = 0; i < 256; ++i)
            colours[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
        picture.setColorTable(colours);
        at = ColourTableSize;
    }
    // Bottom-up in the file, top-down in the picture.
    for (int y = header.height - 1; y >= 0; --y, at += rowBytes)
        copyOut(at, rowBytes, picture.scanLine(y));
    out = std::move(picture);
    return 0;
}

void LoadPackedFile(TMemoryStream& stream, const QString& fileName)
{
    stream.LoadFromFile(fileName, PackedPicture::HeaderSize);
    if (stream.Size() == PackedPicture::HeaderSize) {
        const qint64 body = PackedPicture::BodyLength(PackedPicture::ReadHeader(stream.Memory()));
        if (body > 0 && body <= PackedPicture::LargestBody)
            stream.LoadFromFile(fileName, PackedPicture::HeaderSize + body);
    }
}

TMemoryStream& PackedFileBuffer()
{
    static TMemoryStream buffer;
    return buffer;
}
