#include "player/PictureDecode.h"

#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/controls/Picture.h"
#include "player/PackedPicture.h"

#include <algorithm>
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

// The direct path once the header is known to be good: the picture's memory is obtained, the colour
// table and the pixel rows are read into it by read(offset in the body, to, row bytes, rows, count),
// which puts up to count bytes into rows laid out bottom-up from to and returns how many it put. Returns 0
// with the picture in out, 1 when it failed after the old picture went, -1 when it failed before (the bitmap
// path may then be tried). A large picture lets the old one go before its body is read, so that the two are
// never held at once; a small one is read first, so that a read that fails leaves the old picture on show.
template <typename ReadBody>
int decodeDirect(const PackedPicture::Header& header, qint64 rowBytes, qint64 delivered, QImage& out,
                 const std::function<void()>& beforeDecode, const QImage& current, ReadBody read)
{
    using namespace PackedPicture;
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
            return released ? 1 : -1;
        picture =
            QImage(pixels, header.width, header.height, qsizetype(rowBytes), format, releasePixels, pixels);
        pool.lent = pixels;
        pool.lentSize = bytes;
        release();
    } else {
        picture = QImage(header.width, header.height, format);
        if (picture.isNull() || picture.bytesPerLine() != rowBytes)
            return released ? 1 : -1;
    }

    // What the file holds of the body, bottom-up in the file and top-down in the picture, and zeros
    // for what it does not: the rest of the row it ends in, and every row above.
    auto readOut = [&read, delivered](qint64 from, uchar* to, qint64 row, qint64 rows) {
        const qint64 have = std::clamp<qint64>(delivered - from, 0, row * rows);
        const qint64 put = have > 0 ? read(from, to, row, rows, have) : 0;
        if (put == row * rows)
            return;
        const qint64 full = put / row, within = put % row;
        uchar* partial = to + (rows - 1 - full) * row;
        std::memset(partial + within, 0, size_t(row - within));
        std::memset(to, 0, size_t(partial - to));
    };
    qint64 at = 0;
    if (indexed) {
        uchar table[ColourTableSize];
        readOut(0, table, ColourTableSize, 1);
        QList<QRgb> colours(256);
        for (int i = 0; i < 256; ++i)
            colours[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
        picture.setColorTable(colours);
        at = ColourTableSize;
    }
    readOut(at, picture.bits(), rowBytes, header.height);
    release();
    out = std::move(picture);
    return 0;
}
} // namespace

bool DecodePackedPicture(QByteArrayView file, QImage& out, const std::function<void()>& beforeDecode,
                         const QImage& current)
{
    using namespace PackedPicture;
    const auto viaBitmap = [&] {
        TMemoryStream image;
        if (PackedPictureToBitmapImage(file, image) != 0)
            return false;
        out = ReadBitmap(image.Memory());
        if (beforeDecode)
            beforeDecode();
        return true;
    };
    if (file.size() < HeaderSize)
        return viaBitmap();
    const Header header = ReadHeader(file);
    const qint64 body = BodyLength(header);
    if (body < 0 || body > LargestBody)
        return viaBitmap();
    const qint64 delivered = std::min<qint64>(body, file.size() - HeaderSize);
    // The converter's rule for a short file: the recorded length must not promise more than the body.
    if (!ShortBodyAccepted(header, body, delivered))
        return false;
    const qint64 rowBytes = directRowBytes(header, body, delivered);
    if (rowBytes == 0)
        return viaBitmap();
    const char* source = file.data() + HeaderSize;
    const int result = decodeDirect(header, rowBytes, delivered, out, beforeDecode, current,
                                    [source](qint64 from, uchar* to, qint64 row, qint64 rows, qint64 count) {
                                        for (qint64 done = 0, y = rows - 1; done < count; done += row, --y)
                                            std::memcpy(to + y * row, source + from + done,
                                                        size_t(std::min(row, count - done)));
                                        return count;
                                    });
    return result < 0 ? viaBitmap() : result == 0;
}

bool LoadPackedPicture(const QString& fileName, QImage& out, const std::function<void()>& beforeDecode,
                       const QImage& current)
{
    using namespace PackedPicture;
    const FileReader file(fileName);
    char head[HeaderSize];
    const qint64 got = file.readAt(0, head, HeaderSize);
    const Header header = got == HeaderSize ? ReadHeader(QByteArrayView(head, HeaderSize)) : Header{};
    const qint64 body = got == HeaderSize ? BodyLength(header) : -1;
    if (body > 0 && body <= LargestBody) {
        const qint64 delivered = std::min<qint64>(body, file.size() - HeaderSize);
        if (!ShortBodyAccepted(header, body, delivered))
            return false;
        if (const qint64 rowBytes = directRowBytes(header, body, delivered)) {
            const int result =
                decodeDirect(header, rowBytes, delivered, out, beforeDecode, current,
                             [&file](qint64 from, uchar* to, qint64 row, qint64 rows, qint64 count) {
                                 return file.readRowsBottomUp(HeaderSize + from, reinterpret_cast<char*>(to),
                                                              row, rows, count);
                             });
            if (result >= 0)
                return result == 0;
        }
    }
    // Any other picture goes the bitmap's way, from the bytes the converter would read: the header,
    // then at most the body it gives.
    const qint64 wanted =
        std::min(file.size(), HeaderSize + (body > 0 && body <= LargestBody ? body : qint64(0)));
    QByteArray bytes;
    try {
        bytes = QByteArray(qsizetype(wanted), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    bytes.resize(qsizetype(file.readAt(0, bytes.data(), wanted)));
    return DecodePackedPicture(QByteArrayView(bytes), out, beforeDecode, current);
}
