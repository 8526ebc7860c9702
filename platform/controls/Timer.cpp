#include "platform/controls/Timer.h"

#include "platform/Application.h"

#include <algorithm>
#include <utility>

TTimer::TTimer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (std::exchange(m_shortened, false))
            m_timer.setInterval(int(std::min<quint32>(m_interval, quint32(LongestWait))));
        Application->Guard([this] { emit OnTimer(this); });
    });
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void TTimer::SetInterval(quint32 interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    restart();
}

void TTimer::Hold()
{
    if (m_held || !m_timer.isActive())
        return;
    m_left = std::max(0, m_timer.remainingTime());
    m_timer.stop();
    m_held = true;
}

void TTimer::Release()
{
    if (!std::exchange(m_held, false))
        return;
    m_shortened = true;
    m_timer.start(m_left);
}

void TTimer::restart()
{
    m_held = false;
    m_shortened = false;
    m_timer.stop();
    if (!m_enabled || m_interval == 0)
        return;
    m_timer.start(int(std::min<quint32>(m_interval, quint32(LongestWait))));
}
