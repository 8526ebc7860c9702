#include "platform/controls/SpeedButton.h"

#include "platform/Application.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

class SpeedButtonAccessible : public QAccessibleWidget
{
public:
    explicit SpeedButtonAccessible(TSpeedButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->Caption();
        return QAccessibleWidget::text(t);
    }

    // The latch is the pressed and checked state of a push button: Qt's bridge announces a button
    // whose role says checkable as a check box with only a toggle, and the latch is no check box.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        if (button()->Latching()) {
            s.checkable = true;
            s.checked = button()->Down();
            s.pressed = button()->Down();
        }
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction() || !widget()->isEnabled())
            return;
        // Queued, so that a handler that opens a dialog does not run inside the caller's request.
        QPointer<TSpeedButton> target = button();
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (target)
                    target->Click();
            },
            Qt::QueuedConnection);
    }

private:
    TSpeedButton* button() const { return static_cast<TSpeedButton*>(widget()); }
};

namespace
{
QAccessibleInterface* speedButtonInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("TSpeedButton") && object && object->isWidgetType())
        return new SpeedButtonAccessible(static_cast<TSpeedButton*>(object));
    return nullptr;
}
} // namespace

TSpeedButton::TSpeedButton(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(speedButtonInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TSpeedButton::SetDown(bool down)
{
    if (m_down == down)
        return;
    m_down = down;
    update();
    if (m_latching) {
        QAccessible::State changed;
        changed.checked = true;
        changed.pressed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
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
    raiseMouseUp(MouseButtonFromQt(event->button()), event->modifiers(), at,
                 m_latching && afterLeftPress && over);
}

void TSpeedButton::Click()
{
    raiseMouseUp(mbLeft, Qt::NoModifier, rect().center(), m_latching);
}

void TSpeedButton::raiseMouseUp(TMouseButton button, TShiftState shift, QPoint at, bool toggle)
{
    Application->Guard([&] {
        emit OnMouseUp(this, button, shift, at.x(), at.y());
        if (toggle)
            SetDown(!m_down);
    });
}
