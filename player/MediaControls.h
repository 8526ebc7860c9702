#pragma once
// The desktop's media controls: the player on the session bus as an MPRIS 2 media player, so that the
// media keys, the sound menu's player applet and playerctl drive the window. Each command does what
// the window's own control does (a left click on "＜", "■" or "＞", Esc's stop, the pause key, the
// volume keys), and each change of the player is announced as it happens. Nothing runs while nothing
// plays: the state is read when a client asks, and announced only when the player or the list says
// it changed. Without a session bus (a console) the window runs as before, and nothing is said.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <functional>

class QDBusObjectPath;
class TQWForm;

class MediaControls : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    // Made by the window after its controls; once the window has shown its first frame, takes the name
    // org.mpris.MediaPlayer2.qwplayer, or that name with ".instance<pid>" when another player holds it.
    explicit MediaControls(TQWForm* form);
    ~MediaControls() override;

    // The bus name this window took; empty when it is not on a bus.
    QString serviceName() const { return m_service; }

    // The root interface.
    void raise();
    void quit();

    // The player interface. Times are in microseconds.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 position() const;
    double volume() const;
    void setVolume(double volume);
    bool canPlay() const;
    bool canSeek() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qint64 offset);
    void setPosition(const QDBusObjectPath& track, qint64 position);
    void openUri(const QString& uri);

private:
    // Takes the name and starts announcing; without a session bus, nothing.
    void join();
    // Whether a sound plays, or the slide show runs, and whether either is paused (held).
    bool running() const;
    bool paused() const;
    // Runs a command from the event loop, after the bus has had its answer: a command that opens an
    // entry may show an error box, which must not hold the caller's request.
    void later(const std::function<void()>& command);
    // The properties a client is told of when they change, as they are now.
    QVariantMap announced() const;
    // Something may have changed: the change is looked at once the event at hand is done, so that a
    // sound closed and the next one started give one announcement.
    void changed();
    void announce();
    // The sound's end is looked at once, when it is due.
    void awaitTheEnd();

    TQWForm* m_form;
    QDBusConnection m_bus;
    QString m_service;
    QVariantMap m_announced;
    QTimer m_look;
    // The end of the sound that plays, which the player does not signal: one wake-up at its expected
    // end, armed while a sound plays.
    QTimer m_end;
    // Counts the sounds started, for each one's track id.
    quint64 m_track = 0;
};
