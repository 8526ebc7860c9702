#pragma once
// The now-playing line: at the bottom of the picture area, over the picture, it names the sound that
// plays with the time played and its length. It updates on a timer of its own that runs only while a
// sound plays; off, it shows nothing and its timer stays stopped. It is the seek bar too: the part
// played is shaded, and a left click or drag on it moves the sound to that time (no other control
// lies under it; the right button still opens the picture area's menu).
#include <QTimer>
#include <QWidget>

class QScrollArea;
class TMediaPlayer;

// "♪ NAME m:ss / m:ss"; without the length when it is not known (negative), hours when needed.
QString NowPlayingText(const QString& name, double played, double length);
// m:ss, or h:mm:ss from an hour on; whole seconds, rounded down.
QString PlayTimeText(double seconds);
// The time of a sound at x on a seek bar of the width, held to the bar; -1 when the length is unknown.
double SeekBarTime(int x, int width, double length);

class NowPlayingLine : public QWidget
{
    Q_OBJECT
public:
    NowPlayingLine(QScrollArea* box, TMediaPlayer* player);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QString text() const { return m_text; }
    // The update timer: running only while the line is on and a sound plays.
    const QTimer& updateTimer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    void end();
    void refresh();
    void place();
    void seekTo(int x);

    QWidget* m_viewport;
    TMediaPlayer* m_player;
    QTimer m_timer;
    QString m_name;
    QString m_text;
    // The part of the bar played, 0 to 1.
    double m_played = 0;
    bool m_on = false;
};
