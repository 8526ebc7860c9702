#include "platform/controls/SpeedButton.h"

#include "platform/Application.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

TSpeedButton::TSpeedButton(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TSpeedButton::SetDown(bool down)
{
    if (m_down == down)
        return;
    m_down = down;
    update();
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = m_caption;
    option.state |=
        (m_down || (m_leftPressed && m_pointerInside)) ? QStyle::State_Sunken : QStyle::State_Raised;
    if (m_down)
        option.state |= QStyle::State_On;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    QRect textRect = rect();
    if (option.state & QStyle::State_Sunken)
        textRect.translate(1, 1);
    painter.drawText(textRect, Qt::AlignCenter, m_caption);
}

void TSpeedButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_pointerInside = true;
        update();
    }
    event->accept();
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_pointerInside) {
        m_pointerInside = inside;
        update();
    }
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool over = rect().contains(at);
    const bool leftRelease = event->button() == Qt::LeftButton;
    const bool afterLeftPress = leftRelease && m_leftPressed;
    if (leftRelease) {
        m_leftPressed = false;
        update();
    }
    event->accept();
    if (!over && !afterLeftPress)
        return;
    const bool toggle = m_latching && afterLeftPress && over;
    const TMouseButton button = MouseButtonFromQt(event->button());
    const TShiftState shift = event->modifiers();
    Application->Guard([&] {
        emit OnMouseUp(this, button, shift, at.x(), at.y());
        if (toggle)
            SetDown(!m_down);
    });
}
