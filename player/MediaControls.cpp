#include "player/MediaControls.h"

#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Remembered.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <cmath>
#include <unistd.h>

namespace
{
const QString ServiceName = QStringLiteral("org.mpris.MediaPlayer2.qwplayer");
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The menu entry's name; the desktop file is named for it.
const QString DesktopEntry = QStringLiteral("org.qwplayer.QWPlayer");

// The sound has handed its last frame to the device by its length; the device plays it a period or
// two later, and the source says it has ended once it has.
constexpr int EndMarginMs = 100;

qint64 microseconds(double seconds)
{
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1e6)) : 0;
}
} // namespace

// org.mpris.MediaPlayer2: the player's name and its window.
class MediaPlayer2Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    explicit MediaPlayer2Adaptor(MediaControls* controls)
        : QDBusAbstractAdaptor(controls), m_controls(controls)
    {
    }
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const { return QStringLiteral("QW? Player"); }
    QString desktopEntry() const { return DesktopEntry; }
    // OpenUri refuses every address, so no scheme or type is offered.
    QStringList none() const { return {}; }

public slots:
    void Raise() { m_controls->raise(); }
    void Quit() { m_controls->quit(); }

private:
    MediaControls* m_controls;
};

// org.mpris.MediaPlayer2.Player: the transport, the sound that plays and the volume.
class PlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    // As Qt would describe the interface, but that the position changes without an announcement:
    // clients read it when they need it, and hear Seeked when it jumps.
    Q_CLASSINFO(
        "D-Bus Introspection",
        "  <interface name=\"org.mpris.MediaPlayer2.Player\">\n"
        "    <method name=\"Next\"/>\n"
        "    <method name=\"Previous\"/>\n"
        "    <method name=\"Pause\"/>\n"
        "    <method name=\"PlayPause\"/>\n"
        "    <method name=\"Stop\"/>\n"
        "    <method name=\"Play\"/>\n"
        "    <method name=\"Seek\"><arg name=\"Offset\" type=\"x\" direction=\"in\"/></method>\n"
        "    <method name=\"SetPosition\"><arg name=\"TrackId\" type=\"o\" direction=\"in\"/>"
        "<arg name=\"Position\" type=\"x\" direction=\"in\"/></method>\n"
        "    <method name=\"OpenUri\"><arg name=\"Uri\" type=\"s\" direction=\"in\"/></method>\n"
        "    <signal name=\"Seeked\"><arg name=\"Position\" type=\"x\"/></signal>\n"
        "    <property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>\n"
        "    <property name=\"Rate\" type=\"d\" access=\"readwrite\"/>\n"
        "    <property name=\"Metadata\" type=\"a{sv}\" access=\"read\">"
        "<annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"QVariantMap\"/></property>\n"
        "    <property name=\"Volume\" type=\"d\" access=\"readwrite\"/>\n"
        "    <property name=\"Position\" type=\"x\" access=\"read\">"
        "<annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/></property>\n"
        "    <property name=\"MinimumRate\" type=\"d\" access=\"read\"/>\n"
        "    <property name=\"MaximumRate\" type=\"d\" access=\"read\"/>\n"
        "    <property name=\"CanGoNext\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanPlay\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanPause\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanSeek\" type=\"b\" access=\"read\"/>\n"
        "    <property name=\"CanControl\" type=\"b\" access=\"read\">"
        "<annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"const\"/></property>\n"
        "  </interface>\n")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit PlayerAdaptor(MediaControls* controls) : QDBusAbstractAdaptor(controls), m_controls(controls) {}
    QString playbackStatus() const { return m_controls->playbackStatus(); }
    // Sounds play at their own speed only.
    double rate() const { return 1; }
    void setRate(double rate)
    {
        if (rate == 0)
            m_controls->pause();
    }
    QVariantMap metadata() const { return m_controls->metadata(); }
    double volume() const { return m_controls->volume(); }
    void setVolume(double volume) { m_controls->setVolume(volume); }
    qlonglong position() const { return m_controls->position(); }
    bool canGoNext() const { return m_controls->canGoNext(); }
    bool canGoPrevious() const { return m_controls->canGoPrevious(); }
    bool canPlay() const { return m_controls->canPlay(); }
    bool canSeek() const { return m_controls->canSeek(); }
    bool canControl() const { return true; }

public slots:
    void Next() { m_controls->next(); }
    void Previous() { m_controls->previous(); }
    void Pause() { m_controls->pause(); }
    void PlayPause() { m_controls->playPause(); }
    void Stop() { m_controls->stop(); }
    void Play() { m_controls->play(); }
    void Seek(qlonglong Offset) { m_controls->seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
    {
        m_controls->setPosition(TrackId, Position);
    }
    void OpenUri(const QString& Uri) { m_controls->openUri(Uri); }

signals:
    void Seeked(qlonglong Position);

private:
    MediaControls* m_controls;
};

MediaControls::MediaControls(TQWForm* form) : QObject(form), m_form(form), m_bus(QString())
{
    // Reaching the bus takes a millisecond or two, which the window's first picture need not wait for.
    AfterFirstFrame(form, this, [this] { join(); });
}

void MediaControls::join()
{
    m_bus = QDBusConnection::sessionBus();
    if (!m_bus.isConnected())
        return;
    TQWForm* form = m_form;
    new MediaPlayer2Adaptor(this);
    auto* player = new PlayerAdaptor(this);
    if (!m_bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        return;
    // A second player (another window) takes a name of its own.
    for (const QString& name :
         {ServiceName, ServiceName + QStringLiteral(".instance") + QString::number(::getpid())})
        if (m_bus.registerService(name)) {
            m_service = name;
            break;
        }
    if (m_service.isEmpty()) {
        m_bus.unregisterObject(ObjectPath);
        return;
    }

    m_look.setSingleShot(true);
    m_look.setInterval(0);
    connect(&m_look, &QTimer::timeout, this, &MediaControls::announce);
    m_end.setSingleShot(true);
    connect(&m_end, &QTimer::timeout, this, &MediaControls::announce);

    TMediaPlayer* sound = form->MediaPlayer1;
    connect(sound, &TMediaPlayer::Started, this, [this] {
        ++m_track;
        changed();
    });
    connect(sound, &TMediaPlayer::Closed, this, &MediaControls::changed);
    connect(sound, &TMediaPlayer::PausedChanged, this, &MediaControls::changed);
    connect(sound, &TMediaPlayer::VolumeChanged, this, &MediaControls::changed);
    connect(sound, &TMediaPlayer::Seeked, this, [this, player](double seconds) {
        emit player->Seeked(microseconds(seconds));
        changed(); // the sound's end moved
    });
    // What "＜" and "＞" would do follows the list and its selection.
    TListItems* items = form->FileListBox->Items();
    connect(items, &QAbstractItemModel::rowsInserted, this, &MediaControls::changed);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &MediaControls::changed);
    connect(items, &QAbstractItemModel::modelReset, this, &MediaControls::changed);
    connect(form->FileListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MediaControls::changed);
    // A sound may have started before the window joined (one named on the command line).
    if (form->MediaPlayer1->IsOpen())
        ++m_track;
    m_announced = announced();
    awaitTheEnd();
}

MediaControls::~MediaControls()
{
    // The next window of this process (a test's) takes the name again.
    if (!m_service.isEmpty()) {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(ObjectPath);
    }
}

void MediaControls::raise()
{
    m_form->setWindowState(m_form->windowState() & ~Qt::WindowMinimized);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

void MediaControls::quit()
{
    later([this] { m_form->close(); });
}

QString MediaControls::playbackStatus() const
{
    switch (m_form->MediaPlayer1->Mode()) {
    case mpPlaying:
        return QStringLiteral("Playing");
    case mpPaused:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Stopped");
    }
}

QVariantMap MediaControls::metadata() const
{
    const TMediaPlayer* sound = m_form->MediaPlayer1;
    if (!sound->IsOpen())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                      "/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    QVariantMap data{
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/qwplayer/track/%1").arg(m_track)))},
        {QStringLiteral("xesam:title"), DisplayTextOf(sound->FileName)}};
    if (sound->Length() >= 0)
        data.insert(QStringLiteral("mpris:length"), microseconds(sound->Length()));
    return data;
}

qint64 MediaControls::position() const
{
    return microseconds(m_form->MediaPlayer1->Position());
}

double MediaControls::volume() const
{
    return m_form->MediaPlayer1->Volume();
}

void MediaControls::setVolume(double volume)
{
    // As the volume keys set it, and remembered as they remember it.
    Application->Guard([this, volume] {
        m_form->MediaPlayer1->SetVolume(volume);
        Remembered::SetVolume(m_form->MediaPlayer1->Volume());
    });
}

bool MediaControls::canPlay() const
{
    return m_form->MediaPlayer1->IsOpen() || m_form->FileListBox->ItemIndex() >= 0;
}

bool MediaControls::canSeek() const
{
    const TMPModes mode = m_form->MediaPlayer1->Mode();
    return mode == mpPlaying || mode == mpPaused;
}

bool MediaControls::canGoNext() const
{
    // As "＞" does: nothing at the last entry, the first one with nothing selected.
    return m_form->FileListBox->ItemIndex() != m_form->FileListBox->Items()->Count() - 1;
}

bool MediaControls::canGoPrevious() const
{
    return m_form->FileListBox->ItemIndex() > 0;
}

bool MediaControls::running() const
{
    return m_form->MediaPlayer1->Mode() == mpPlaying || m_form->IdleTimer->Running();
}

bool MediaControls::paused() const
{
    return m_form->MediaPlayer1->Paused() || m_form->IdleTimer->Held();
}

void MediaControls::play()
{
    later([this] {
        if (paused())
            m_form->PauseAction->trigger();
        else if (!running())
            m_form->PlaySB->Click();
    });
}

void MediaControls::pause()
{
    later([this] {
        if (running() && !paused())
            m_form->PauseAction->trigger();
    });
}

void MediaControls::playPause()
{
    later([this] {
        if (running() || paused())
            m_form->PauseAction->trigger();
        else
            m_form->PlaySB->Click();
    });
}

void MediaControls::stop()
{
    later([this] { m_form->StopAction->trigger(); });
}

void MediaControls::next()
{
    later([this] { m_form->NextSB->Click(); });
}

void MediaControls::previous()
{
    later([this] { m_form->BackSB->Click(); });
}

void MediaControls::seek(qint64 offset)
{
    Application->Guard([this, offset] {
        TMediaPlayer* sound = m_form->MediaPlayer1;
        sound->Seek(sound->Position() + double(offset) / 1e6);
    });
}

void MediaControls::setPosition(const QDBusObjectPath& track, qint64 position)
{
    // Only for the sound that plays now, and only within it.
    const QVariantMap now = metadata();
    if (now.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>() != track || position < 0 ||
        position > now.value(QStringLiteral("mpris:length"), position).toLongLong())
        return;
    Application->Guard([this, position] { m_form->MediaPlayer1->Seek(double(position) / 1e6); });
}

void MediaControls::openUri(const QString& /*uri*/)
{
    sendErrorReply(QDBusError::NotSupported, MediaControlsText::OpensNoUri());
}

void MediaControls::later(const std::function<void()>& command)
{
    QMetaObject::invokeMethod(
        this, [command] { Application->Guard(command); }, Qt::QueuedConnection);
}

QVariantMap MediaControls::announced() const
{
    return {{QStringLiteral("PlaybackStatus"), playbackStatus()},
            {QStringLiteral("Metadata"), metadata()},
            {QStringLiteral("Volume"), volume()},
            {QStringLiteral("CanPlay"), canPlay()},
            {QStringLiteral("CanPause"), canPlay()},
            {QStringLiteral("CanSeek"), canSeek()},
            {QStringLiteral("CanGoNext"), canGoNext()},
            {QStringLiteral("CanGoPrevious"), canGoPrevious()}};
}

void MediaControls::changed()
{
    if (!m_look.isActive())
        m_look.start();
}

void MediaControls::announce()
{
    const QVariantMap now = announced();
    QVariantMap news;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_announced.value(it.key()) != it.value())
            news.insert(it.key(), it.value());
    m_announced = now;
    if (!news.isEmpty()) {
        QDBusMessage signal =
            QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        signal << PlayerInterface << news << QStringList();
        m_bus.send(signal);
    }
    awaitTheEnd();
}

void MediaControls::awaitTheEnd()
{
    const TMediaPlayer* sound = m_form->MediaPlayer1;
    if (sound->Mode() == mpPlaying && sound->Length() >= 0) {
        // Past its length a sound whose device lags is looked at again a second later, not at once.
        const double left = std::min(sound->Length() - sound->Position(), 86400.0);
        m_end.start(left > 0.05 ? int(std::ceil(left * 1000)) + EndMarginMs : 1000);
    } else {
        m_end.stop();
    }
}

#include "MediaControls.moc"
