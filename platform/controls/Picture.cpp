#include "platform/controls/Picture.h"

#include "platform/Errors.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <iterator>

namespace
{
constexpr int ReaderLimitMiB = 1024;
constexpr int FileHeaderSize = 14;
constexpr double ZoomSteps[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16};
constexpr double ZoomSlack = 1e-9;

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

double ZoomStep(double zoom, int direction)
{
    if (direction > 0) {
        for (double step : ZoomSteps)
            if (step > zoom + ZoomSlack)
                return step;
    } else if (direction < 0) {
        for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it)
            if (*it < zoom - ZoomSlack)
                return *it;
    }
    return zoom;
}

double FitZoom(QSize picture, QSize area)
{
    if (picture.isEmpty() || area.isEmpty())
        return 1;
    const double factor =
        std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    if (factor >= 1)
        return std::min(std::floor(factor + ZoomSlack), std::rbegin(ZoomSteps)[0]);
    return factor;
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
    const bool wasZoomed = m_zoom != 1;
    m_zoom = 1;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_smooth = false;
    if (m_picture.width() > 0 && m_picture.height() > 0)
        m_naturalSize = m_picture.size();
    else if (!wasZoomed)
        m_naturalSize = size(); // an empty picture keeps the view's size
    resize(m_naturalSize);
    if (wasZoomed)
        emit ZoomChanged(m_zoom);
    update();
    emit PictureChanged();
}

void TImage::SetZoom(double zoom, bool smooth)
{
    if (m_picture.isNull() || zoom <= 0)
        return;
    if (m_zoom == 1)
        m_naturalSize = size();
    m_zoom = zoom;
    m_smooth = smooth && zoom < 1;
    // Zoomed, the picture covers the whole view: nothing under it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent, zoom != 1 && !m_picture.hasAlphaChannel());
    resize(zoom == 1 ? m_naturalSize
                     : QSize(std::max(1, int(std::lround(m_picture.width() * zoom))),
                             std::max(1, int(std::lround(m_picture.height() * zoom)))));
    update();
    emit ZoomChanged(m_zoom);
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_zoom == 1) {
        const QRect area = event->rect() & m_picture.rect();
        painter.drawImage(area.topLeft(), m_picture, area);
        return;
    }
    // Only the source pixels under the exposed area are scaled.
    const QRect area = event->rect() & rect();
    const QRect source =
        QRectF(area.x() / m_zoom, area.y() / m_zoom, area.width() / m_zoom, area.height() / m_zoom)
            .toAlignedRect() &
        m_picture.rect();
    if (source.isEmpty())
        return;
    const QRectF target(source.x() * m_zoom, source.y() * m_zoom, source.width() * m_zoom,
                        source.height() * m_zoom);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    painter.drawImage(target, m_picture, source);
}
