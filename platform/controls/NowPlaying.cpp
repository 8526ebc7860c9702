#include "platform/controls/NowPlaying.h"

#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/media/MediaPlayer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace
{
constexpr int UpdateMs = 250;
constexpr int Padding = 3;
} // namespace

QString PlayTimeText(double seconds)
{
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : 0;
    const qint64 h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

double SeekBarTime(int x, int width, double length)
{
    if (length < 0 || width <= 0)
        return -1;
    return std::clamp(double(x) / width, 0.0, 1.0) * length;
}

QString NowPlayingText(const QString& name, double played, double length)
{
    if (length < 0)
        return QStringLiteral("♪ %1 %2").arg(name, PlayTimeText(played));
    return QStringLiteral("♪ %1 %2 / %3")
        .arg(name, PlayTimeText(std::min(played, length)), PlayTimeText(length));
}

NowPlayingLine::NowPlayingLine(QScrollArea* box, TMediaPlayer* player)
    : QWidget(box), m_viewport(box->viewport()), m_player(player)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    hide();
    m_timer.setInterval(UpdateMs);
    connect(&m_timer, &QTimer::timeout, this, &NowPlayingLine::refresh);
    connect(player, &TMediaPlayer::Started, this, [this] {
        if (m_on)
            begin();
    });
    connect(player, &TMediaPlayer::Closed, this, &NowPlayingLine::end);
    connect(player, &TMediaPlayer::Seeked, this, [this] {
        if (m_on && isVisible())
            refresh();
    });
    // Paused, the line holds still with its timer stopped; resumed, it runs again.
    connect(player, &TMediaPlayer::PausedChanged, this, [this](bool paused) {
        if (m_on && !paused)
            begin();
        else if (m_on && isVisible())
            refresh();
    });
    m_viewport->installEventFilter(this);
}

void NowPlayingLine::setOn(bool on)
{
    m_on = on;
    if (on && m_player->IsOpen() && (m_player->Mode() == mpPlaying || m_player->Mode() == mpPaused))
        begin();
    else if (!on)
        end();
}

void NowPlayingLine::begin()
{
    m_name = DisplayTextOf(ExtractFileName(m_player->FileName));
    m_timer.start();
    place();
    raise();
    show();
    refresh();
}

void NowPlayingLine::end()
{
    m_timer.stop();
    hide();
}

void NowPlayingLine::refresh()
{
    const TMPModes mode = m_player->IsOpen() ? m_player->Mode() : mpNotReady;
    if (mode != mpPlaying && mode != mpPaused) {
        end();
        return;
    }
    const double length = m_player->Length();
    QString text = NowPlayingText(m_name, m_player->Position(), length);
    if (mode == mpPaused) {
        m_timer.stop();
        text += ViewText::PausedMark;
    }
    setToolTip(mode == mpPaused ? ViewText::SeekBarPausedTip : ViewText::SeekBarTip);
    const double played = length > 0 ? std::clamp(m_player->Position() / length, 0.0, 1.0) : 0;
    if (text != m_text || std::abs(played - m_played) * width() >= 1) {
        m_text = text;
        m_played = played;
        update();
    }
}

void NowPlayingLine::place()
{
    // Over the picture only: the viewport's bottom edge, never the scroll bars or the frame.
    const QRect view = m_viewport->geometry();
    const int h = fontMetrics().height() + 2 * Padding;
    setGeometry(view.left(), view.bottom() + 1 - h, view.width(), h);
}

bool NowPlayingLine::eventFilter(QObject* watched, QEvent* event)
{
    // Only the pointer is compared: the viewport may be on its way out with the scroll box.
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

void NowPlayingLine::seekTo(int x)
{
    const double to = SeekBarTime(x, width(), m_player->Length());
    if (to >= 0)
        m_player->Seek(to);
}

void NowPlayingLine::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    seekTo(int(event->position().x()));
}

void NowPlayingLine::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        seekTo(int(event->position().x()));
}

void NowPlayingLine::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 160));
    painter.fillRect(QRectF(0, 0, m_played * width(), height()), QColor(255, 255, 255, 60));
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(2 * Padding, 0, -2 * Padding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
}
