#include "player/FullScreenView.h"

#include "platform/controls/Picture.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

FullScreenView::FullScreenView(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

FullScreenView::~FullScreenView()
{
    qApp->removeEventFilter(this);
}

void FullScreenView::enter(QScreen* screen, const QImage& picture)
{
    if (screen)
        setGeometry(screen->geometry());
    m_picture = picture;
    showFullScreen();
    if (screen)
        setGeometry(screen->geometry());
    fit();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void FullScreenView::leave()
{
    if (!isVisible())
        return;
    hide();
    emit left();
}

void FullScreenView::setPicture(const QImage& picture)
{
    m_picture = picture;
    fit();
}

void FullScreenView::setZoom(double zoom, bool smooth)
{
    if (zoom <= 0)
        return;
    m_zoom = zoom;
    m_smooth = smooth && zoom < 1;
    update();
}

void FullScreenView::zoomIn()
{
    setZoom(ZoomStep(m_zoom, 1));
}

void FullScreenView::zoomOut()
{
    setZoom(ZoomStep(m_zoom, -1));
}

void FullScreenView::fit()
{
    const double zoom = FitZoom(m_picture.size(), size());
    setZoom(zoom, zoom < 1);
}

QRectF FullScreenView::pictureRect() const
{
    const QSizeF shown(m_picture.width() * m_zoom, m_picture.height() * m_zoom);
    // Whole pixels, so that each source pixel is a block of the same size.
    return QRectF(
        QPointF(std::floor((width() - shown.width()) / 2), std::floor((height() - shown.height()) / 2)),
        shown);
}

void FullScreenView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    if (m_picture.isNull())
        return;
    const QRectF shown = pictureRect();
    // Only the source pixels under the exposed part are scaled.
    const QRectF exposed = QRectF(event->rect()) & shown;
    if (exposed.isEmpty())
        return;
    const QRect source = QRectF((exposed.x() - shown.x()) / m_zoom, (exposed.y() - shown.y()) / m_zoom,
                                exposed.width() / m_zoom, exposed.height() / m_zoom)
                             .toAlignedRect() &
                         m_picture.rect();
    const QRectF target(shown.x() + source.x() * m_zoom, shown.y() + source.y() * m_zoom,
                        source.width() * m_zoom, source.height() * m_zoom);
    painter.setClipRect(event->rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    painter.drawImage(target, m_picture, source);
}

void FullScreenView::keyPressEvent(QKeyEvent* event)
{
    // Nothing here takes text, so plain keys zoom as well as the window's Ctrl combinations.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F11:
        leave();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_0:
        setZoom(1);
        return;
    case Qt::Key_F:
        fit();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void FullScreenView::wheelEvent(QWheelEvent* event)
{
    m_wheelAngle += event->angleDelta().y();
    const int steps = m_wheelAngle / 120;
    m_wheelAngle -= steps * 120;
    for (int i = 0; i < std::abs(steps); ++i)
        steps > 0 ? zoomIn() : zoomOut();
    event->accept();
}

// The view watches the boxes that open only while it is shown, however it is hidden.
void FullScreenView::showEvent(QShowEvent* event)
{
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void FullScreenView::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool FullScreenView::eventFilter(QObject* watched, QEvent* event)
{
    // A box that opens now (an error of a slide, a message) must be seen: above this view.
    if (event->type() == QEvent::Show && watched != this) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow()) {
            dialog->raise();
            dialog->activateWindow();
        }
    }
    return QWidget::eventFilter(watched, event);
}
