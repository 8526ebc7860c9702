#pragma once
// The now-playing line: at the bottom of the picture area, over the picture, it names the sound that
// plays with the time played and its length. It updates on a timer of its own that runs only while a
// sound plays; off, it shows nothing and its timer stays stopped.
#include <QTimer>
#include <QWidget>

class QScrollArea;
class TMediaPlayer;

// "♪ NAME m:ss / m:ss"; without the length when it is not known (negative), hours when needed.
QString NowPlayingText(const QString& name, double played, double length);
// m:ss, or h:mm:ss from an hour on; whole seconds, rounded down.
QString PlayTimeText(double seconds);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    void end();
    void refresh();
    void place();

    QWidget* m_viewport;
    TMediaPlayer* m_player;
    QTimer m_timer;
    QString m_name;
    QString m_text;
    bool m_on = false;
};
