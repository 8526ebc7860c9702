#pragma once
// A speed button: never takes the focus, and raises OnMouseUp with the mouse button, the shift state
// and the pointer position. A plain one raises it for the release of any mouse button over it, and for
// a left release anywhere after a left press on it. A latching one does the same, and only after its
// handler has returned does it toggle Down (from its value at that moment), and only for a left
// release over it after a left press on it; a handler that throws ends the click before the toggle.
// Assistive technology sees it as a push button with the accessible name the window gives it; its
// press action is a left click, run from the event loop as Qt's own buttons run theirs. A latching
// one shows Down as its pressed and checked state, and stays a push button.
#include <QWidget>

#include "platform/controls/Controls.h"

class TSpeedButton : public QWidget
{
    Q_OBJECT
public:
    TSpeedButton(const QString& caption, QWidget* parent);

    QString Caption() const { return m_caption; }
    bool Down() const { return m_down; }
    // Sets the latch from code; raises nothing.
    void SetDown(bool down);
    // GroupIndex 1 and AllowAllUp: the button latches, each click toggling it.
    void SetLatching(bool latching) { m_latching = latching; }
    bool Latching() const { return m_latching; }
    QSize sizeHint() const override { return {25, 25}; }
    // What a left click over the button does: OnMouseUp with the left button at its centre, through
    // the application's guard, and the latch's toggle.
    void Click();

signals:
    void OnMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void raiseMouseUp(TMouseButton button, TShiftState shift, QPoint at, bool toggle);

    QString m_caption;
    bool m_down = false;
    bool m_latching = false;
    bool m_leftPressed = false;
    bool m_pointerInside = false;
};
