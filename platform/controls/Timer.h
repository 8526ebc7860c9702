#pragma once
// A timer with the behaviour the program relies on: switching it on starts a fresh period, switching
// on a running timer changes nothing, a new interval restarts the wait, assigning the current interval
// again changes nothing, and interval 0 keeps an enabled timer silent.
#include <QObject>
#include <QTimer>

#include "platform/controls/Controls.h"

class TTimer : public QObject
{
    Q_OBJECT
public:
    explicit TTimer(QObject* parent);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    quint32 Interval() const { return m_interval; }
    void SetInterval(quint32 interval);
    // Whether ticks are really coming (enabled with a nonzero interval).
    bool Running() const { return m_timer.isActive(); }
    // Holds a running timer: no tick comes until it is let go, and then the first one comes after what
    // was left of its period when it was held. Switching it off or a new interval ends the hold.
    void Hold();
    void Release();
    bool Held() const { return m_held; }

    // The longest wait the system timer takes; longer intervals wait this long.
    static constexpr int LongestWait = 2147483647;

signals:
    void OnTimer(TObject* Sender);

private:
    void restart();
    QTimer m_timer;
    bool m_enabled = false;
    bool m_held = false;
    // What was left of the period when the timer was held; the tick after it restores the period.
    int m_left = 0;
    bool m_shortened = false;
    quint32 m_interval = 1000;
};
