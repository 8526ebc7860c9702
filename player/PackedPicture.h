#pragma once
// The packed picture format of ".QWC" and ".QWD" files: a 32-byte header and a body that already holds
// a bitmap's colour table (if any) and pixel array. Conversion puts the 54 bytes of a bitmap's file and
// information headers in front of the body; no pixel is touched.
#include <QByteArrayView>
#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <cstdint>

class TMemoryStream;

namespace PackedPicture
{
inline constexpr int HeaderSize = 32;
inline constexpr int BitmapHeaderSize = 54;
inline constexpr int ColourTableSize = 1024;
// The largest body a conversion takes on, as on the 32-bit system the format was made for.
inline constexpr qint64 LargestBody = qint64(1) << 30;

struct Header {
    quint32 recordedLength; // offset 4: the whole file's length, header included
    qint32 width;           // offset 16
    qint32 height;          // offset 20
    quint32 paletteFlag;    // offset 28: nonzero for 8 bits per pixel with a colour table
};

inline Header ReadHeader(QByteArrayView file)
{
    const char* p = file.data();
    return {qFromLittleEndian<quint32>(p + 4), qFromLittleEndian<qint32>(p + 16),
            qFromLittleEndian<qint32>(p + 20), qFromLittleEndian<quint32>(p + 28)};
}
// The body length the header implies: width x height (a 32-bit value) plus the colour table, or
// width x height x 3; -1 when that is negative or outside 32 bits.
inline qint64 BodyLength(const Header& header)
{
    // The product must be a 32-bit value; the colour table is added before the sign is looked at, so
    // a small negative product with a palette still gives a body.
    const qint64 pixels = qint64(header.width) * qint64(header.height);
    if (pixels < qint64(INT32_MIN) || pixels > qint64(INT32_MAX))
        return -1;
    const qint64 body = header.paletteFlag != 0 ? pixels + ColourTableSize : pixels * 3;
    return body < 0 || body > qint64(INT32_MAX) ? -1 : body;
}
// Whether a file that delivers less than the body is still converted: only while the length its
// header records does not promise more than the body.
inline bool ShortBodyAccepted(const Header& header, qint64 body, qint64 delivered)
{
    return delivered == body || qint64(quint32(header.recordedLength - quint32(HeaderSize))) <= body;
}
} // namespace PackedPicture

// Writes the bitmap file image of a packed picture's bytes into out from its position on. Returns 0
// when the image was written, 1 when the conversion failed (out may then hold the 54 header bytes).
// A growth failure of out raises its out-of-memory error.
int PackedPictureToBitmapImage(QByteArrayView file, TMemoryStream& out);
// The same for the file an entry text names: its header is read, then at most the body it gives,
// straight into out behind the bitmap's headers. Throws what opening or reading the file throws.
int PackedPictureFileToBitmapImage(const QString& fileName, TMemoryStream& out);
