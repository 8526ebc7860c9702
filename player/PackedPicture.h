#pragma once
// The packed picture format of ".QWC" and ".QWD" files: a 32-byte header and a body that already holds
// a bitmap's colour table (if any) and pixel array. Conversion puts the 54 bytes of a bitmap's file and
// information headers in front of the body; no pixel is touched.
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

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

Header ReadHeader(QByteArrayView file);
// The body length the header implies: width x height (a 32-bit value) plus the colour table, or
// width x height x 3; -1 when that is negative or outside 32 bits.
qint64 BodyLength(const Header& header);
} // namespace PackedPicture

// Writes the bitmap file image of a packed picture's bytes into out from its position on. Returns 0
// when the image was written, 1 when the conversion failed (out may then hold the 54 header bytes).
// A growth failure of out raises its out-of-memory error.
int PackedPictureToBitmapImage(QByteArrayView file, TMemoryStream& out);
// The same for the file an entry text names: its header is read, then at most the body it gives,
// straight into out behind the bitmap's headers. Throws what opening or reading the file throws.
int PackedPictureFileToBitmapImage(const QString& fileName, TMemoryStream& out);
