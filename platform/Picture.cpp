#include "platform/Picture.h"

#include "platform/Errors.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QtEndian>

namespace
{
constexpr int ReaderLimitMiB = 1024;
constexpr int FileHeaderSize = 14;

quint32 u32(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}
quint16 u16(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}
} // namespace

QImage ReadBitmap(const QByteArray& data)
{
    if (data.isEmpty())
        return QImage();
    // The file header is read and checked first, then the size of the information header.
    if (data.size() < FileHeaderSize)
        throw EReadError();
    if (data.at(0) != 'B' || data.at(1) != 'M')
        throw EInvalidGraphic();
    if (data.size() < 18)
        throw EReadError();
    const quint32 infoSize = u32(data, 14);
    const bool core = infoSize == 12;
    if (!core && infoSize < 16)
        throw EInvalidGraphic();
    const qint64 headerEnd = 14 + (core ? 12 : std::min<quint32>(infoSize, 40));
    if (data.size() < headerEnd)
        throw EReadError();
    const quint16 planes = core ? u16(data, 22) : u16(data, 26);
    if (planes != 1)
        throw EInvalidGraphic();

    // An uncompressed pixel array must be there in full.
    if (!core && infoSize >= 40) {
        const qint64 width = qint32(u32(data, 18));
        const qint64 height = qint32(u32(data, 22));
        const quint16 bits = u16(data, 28);
        const quint32 compression = u32(data, 30);
        const quint32 offBits = u32(data, 10);
        if ((compression == 0 || compression == 3) && width > 0 && bits > 0 && bits <= 32 &&
            offBits >= headerEnd) {
            const qint64 rowBytes = ((width * bits + 31) / 32) * 4;
            const qint64 rows = height < 0 ? -height : height;
            const qint64 limit = qint64(ReaderLimitMiB) * 1024 * 1024;
            // A picture past the reader's limit is refused below, as invalid, before any allocation.
            if (rows > 0 && rowBytes <= limit / rows && qint64(offBits) + rowBytes * rows > data.size())
                throw EReadError();
        }
    }

    QImageReader::setAllocationLimit(ReaderLimitMiB);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw EInvalidGraphic();
    return image;
}

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TImage::LoadFromStream(TMemoryStream& stream)
{
    const QByteArray& all = stream.Memory();
    const qint64 from = stream.Position();
    SetPicture(ReadBitmap(from == 0 ? all : all.mid(from)));
    stream.SetPosition(stream.Size());
}

void TImage::LoadFromFile(const QString& fileName)
{
    // A file that does not begin as a bitmap is refused on its file header alone; no bitmap the reader
    // takes on is longer than its limit.
    TMemoryStream file;
    file.LoadFromFile(fileName, FileHeaderSize);
    if (file.Size() < FileHeaderSize || file.Memory().startsWith("BM"))
        file.LoadFromFile(fileName, qint64(ReaderLimitMiB) * 1024 * 1024);
    SetPicture(ReadBitmap(file.Memory()));
}

void TImage::SetPicture(QImage picture)
{
    // Painting converts anything but 32-bit pixels on every paint; convert once instead. Pixels of
    // three bytes stay: painting converts only the rows it draws, and a large picture keeps its size.
    if (!picture.isNull() && picture.format() != QImage::Format_RGB32 &&
        picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_BGR888)
        picture = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                            : picture.convertToFormat(QImage::Format_RGB32);
    m_picture = std::move(picture);
    if (m_picture.width() > 0 && m_picture.height() > 0)
        resize(m_picture.size());
    update();
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QRect area = event->rect() & m_picture.rect();
    painter.drawImage(area.topLeft(), m_picture, area);
}
