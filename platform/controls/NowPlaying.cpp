#include "platform/controls/NowPlaying.h"

#include "platform/Names.h"
#include "platform/media/MediaPlayer.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_timer.setInterval(UpdateMs);
    connect(&m_timer, &QTimer::timeout, this, &NowPlayingLine::refresh);
    connect(player, &TMediaPlayer::Started, this, [this] {
        if (m_on)
            begin();
    });
    connect(player, &TMediaPlayer::Closed, this, &NowPlayingLine::end);
    m_viewport->installEventFilter(this);
}

void NowPlayingLine::setOn(bool on)
{
    m_on = on;
    if (on && m_player->IsOpen() && m_player->Mode() == mpPlaying)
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
    if (!m_player->IsOpen() || m_player->Mode() != mpPlaying) {
        end();
        return;
    }
    const QString text = NowPlayingText(m_name, m_player->Position(), m_player->Length());
    if (text != m_text) {
        m_text = text;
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

void NowPlayingLine::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 160));
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(2 * Padding, 0, -2 * Padding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
}
