// The batch's PNG encoder: Qt's image reader and writer, which need the GUI library. The command
// line's program has none of its own and reaches this one through the window's module.
#include "export/Batch.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace Batch
{
bool PngFromBitmap(const QByteArray& bitmap, QByteArray& png)
{
    QImage image;
    if (!image.loadFromData(bitmap, "BMP"))
        return false;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image);
}
} // namespace Batch
