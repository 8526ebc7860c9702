// The desktop's media controls, driven as the desktop drives them: the window on a private session bus
// (the test runs under dbus-run-session), playerctl and busctl as separate processes, and what the
// player announces watched from a connection of its own through the bus. The sound goes to SDL's disk
// driver, whose file the test reads.
#include "TestSupport.h"
#include "platform/Remembered.h"
#include "player/MediaControls.h"
#include "player/Transport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <thread>

namespace
{
// The player's usual bus name. playerctl leaves off the "org.mpris.MediaPlayer2." part, so it
// knows this one as "qwplayer". When the name is already owned, the window takes it with
// ".instance" and its process id added, as aSecondPlayerTakesANameOfItsOwn checks.
const QString Service = QStringLiteral("org.mpris.MediaPlayer2.qwplayer");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString Root = QStringLiteral("org.mpris.MediaPlayer2");
const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");

// What a program left behind. Both outputs are trimmed, so tests compare them without the closing
// newline, and both stay empty when the time ran out.
struct Ran {
    int exitCode = -1; // -1: it did not end within the time given
    QString out;
    QString err;
};

// Runs a program to its end while the window goes on answering the bus.
Ran run(const QString& program, const QStringList& arguments)
{
    // The window lives in this same thread. A blocking wait would leave the program's request over
    // the bus unanswered, so the wait is a nested event loop instead.
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started emits no finished(), so the error signal has to end the
    // loop as well, or the wait would last the full 20 seconds.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The loop is also the timer's context object: once run() returns and the loop is gone, a
    // timeout still pending is dropped and touches nothing.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    Ran ran;
    // Still running here means the timeout ended the loop. The program is killed and reaped before
    // the QProcess goes out of scope, and the untouched Ran reports -1 with no output.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return ran;
    }
    // A program that a signal ended has no exit code of its own, so it counts as -1 too.
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    ran.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return ran;
}

Ran playerctl(const QStringList& arguments)
{
    // The player is picked by name, so another one on the bus would not be asked instead. The
    // caller's arguments follow the choice of player.
    return run(QStringLiteral("playerctl"),
               QStringList{QStringLiteral("-p"), QStringLiteral("qwplayer")} + arguments);
}

// A property as busctl reads it: its value in busctl's JSON.
QJsonValue busProperty(const QString& interface, const QString& name)
{
    // busctl prints an object holding the type and the "data", and only the data is kept. If the
    // call fails there is nothing to parse and the result is an undefined value: it equals none of
    // the expected ones, but toInteger() turns it into 0 and toString() into an empty string.
    const Ran ran =
        run(QStringLiteral("busctl"), {QStringLiteral("--user"), QStringLiteral("--json=short"),
                                       QStringLiteral("get-property"), Service, Path, interface, name});
    return QJsonDocument::fromJson(ran.out.toUtf8()).object().value(QStringLiteral("data"));
}

// With arguments, the first is their D-Bus signature and the values follow as text: "ox" goes with
// an object path and a 64-bit integer. Without arguments the method is called bare.
Ran call(const QString& interface, const QString& method, const QStringList& arguments = {})
{
    return run(QStringLiteral("busctl"), QStringList{QStringLiteral("--user"), QStringLiteral("call"),
                                                     Service, Path, interface, method} +
                                             arguments);
}

// A fresh window, once it has taken its name on the bus, which it does after its first frame.
TQWForm* windowOnTheBus()
{
    TQWForm* f = freshWindow();
    const auto* controls = f->findChild<MediaControls*>();
    // QFAIL holds a plain return, which does not fit a function returning a pointer, so the
    // failure is recorded by calling qFail directly. That does not leave the function: the caller
    // still gets its window.
    if (!QTest::qWaitFor([controls] { return !controls->serviceName().isEmpty(); }, 10000))
        QTest::qFail("the window took no name on the bus", __FILE__, __LINE__);
    return f;
}

// Both the file tune.QWM and the length expected of it come from melody(16), so the note count has
// to be the same in both places.
Fixture::MidiPiece melody(int notes)
{
    Fixture::MidiPiece piece;
    piece.format = 1;
    piece.notes = notes;
    return piece;
}
} // namespace

// What the player announces, as any client on the bus hears it.
class Announcements : public QObject
{
    Q_OBJECT
public:
    Announcements()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher")))
    {
        // The empty service name accepts any sender. The watcher therefore goes on hearing windows
        // that come and go, under the plain name or an instance name, and only the object path and
        // the interface narrow it down.
        m_bus.connect(QString(), Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        // The slot is found by its text signature, and D-Bus matches the signal's 64-bit integer
        // to qlonglong. Another parameter type would leave the signal undelivered.
        m_bus.connect(QString(), Path, Player, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
    }
    ~Announcements() override { QDBusConnection::disconnectFromBus(QStringLiteral("watcher")); }
    QDBusConnection& bus() { return m_bus; }
    void clear()
    {
        changes.clear();
        seeks.clear();
    }
    // The values a property was announced with, in their order.
    QVariantList values(const QString& name) const
    {
        // A change that does not mention the property adds nothing, so the list's size is the
        // number of times it was announced since the last clear().
        QVariantList found;
        for (const QVariantMap& change : changes)
            if (change.contains(name))
                found << change.value(name);
        return found;
    }
    QString lastTitle() const
    {
        const QVariantList all = values(QStringLiteral("Metadata"));
        // Before any announcement the title is empty rather than an error, so QTRY_COMPARE can go
        // on asking until one arrives.
        if (all.isEmpty())
            return {};
        QVariantMap data;
        // A map nested inside a variant arrives still marshalled, as a QDBusArgument, and has to
        // be streamed out before its keys can be read.
        all.last().value<QDBusArgument>() >> data;
        return data.value(QStringLiteral("xesam:title")).toString();
    }
    // One map for each PropertiesChanged signal of the Player interface, oldest first. Several
    // properties announced together share a map.
    QList<QVariantMap> changes;
    // The positions from the Seeked signals, in microseconds and in order of arrival.
    QList<qlonglong> seeks;

private slots:
    // Changes of other interfaces on the same path are dropped. The third argument, the names
    // announced without a value, is not kept.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == Player)
            changes << changed;
    }
    void seeked(qlonglong position) { seeks << position; }

private:
    QDBusConnection m_bus;
};

// Qt Test runs the slots in the order they are declared, and they share one folder, one sound
// output file and one watcher. A test that changes something lasting, such as the volume or the
// owner of the bus name, puts it back before it ends.
class TestMpris : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here skips all the tests, so none of them runs without a session bus to talk
        // to.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs under dbus-run-session");
        QVERIFY(m_dir.isValid());
        m_out = diskDriverOutput(m_dir);
        initApplication();
        QVERIFY(m_here.entered());
        // The lengths matter: 8 seconds leave room for the jumps to 5 and 7 seconds and for one
        // past the end, while 2.5 seconds are short enough to wait out.
        writeFile(QStringLiteral("tone.QWV"), Fixture::wave(Fixture::waveOf(8, 44100, 1)));
        writeFile(QStringLiteral("short.QWV"), Fixture::wave(Fixture::waveOf(2.5, 22050, 1)));
        writeFile(QStringLiteral("tune.QWM"), Fixture::midi(melody(16)));
        m_announced = std::make_unique<Announcements>();
    }
    void cleanupTestCase()
    {
        // The window goes first, while the watcher's connection still exists. The watcher is then
        // released here rather than with the test object, so its connection closes while the
        // application is still running.
        Application->DestroyMainForm();
        m_announced.reset();
    }
    // This runs before each test and each data row, so a count such as one seek starts from zero.
    // Loops inside a test must clear for themselves.
    void init() { m_announced->clear(); }

    void theRootInterfaceNamesThePlayer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("Identity") << "Identity" << QJsonValue(QStringLiteral("QW? Player"));
        QTest::newRow("DesktopEntry")
            << "DesktopEntry" << QJsonValue(QStringLiteral("org.qwplayer.QWPlayer"));
        QTest::newRow("CanQuit") << "CanQuit" << QJsonValue(true);
        QTest::newRow("CanRaise") << "CanRaise" << QJsonValue(true);
        QTest::newRow("HasTrackList") << "HasTrackList" << QJsonValue(false);
        // No schemes and no types are offered, which agrees with OpenUri being refused in
        // openUriIsRefused.
        QTest::newRow("SupportedUriSchemes") << "SupportedUriSchemes" << QJsonValue(QJsonArray());
        QTest::newRow("SupportedMimeTypes") << "SupportedMimeTypes" << QJsonValue(QJsonArray());
    }
    void theRootInterfaceNamesThePlayer()
    {
        QFETCH(QString, name);
        QFETCH(QJsonValue, expected);
        windowOnTheBus();
        QCOMPARE(busProperty(Root, name), expected);
    }

    void theDesktopFileNamedIsThePlayers()
    {
        // No window is made here, so the answer comes from one already on the bus. The file name
        // is built from that answer, so renaming the desktop file or the property alone makes the
        // test fail.
        const QByteArray desktop = readFile(QStringLiteral(QW_SOURCE_DIR "/data/") +
                                            busProperty(Root, QStringLiteral("DesktopEntry")).toString() +
                                            QStringLiteral(".desktop"));
        QVERIFY(desktop.contains("Exec=qwplayer"));
    }

    void nothingOpenIsStoppedWithNoTrack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("PlaybackStatus") << "PlaybackStatus" << QJsonValue(QStringLiteral("Stopped"));
        QTest::newRow("Position") << "Position" << QJsonValue(0);
        QTest::newRow("Rate") << "Rate" << QJsonValue(1.0);
        // The lowest and the highest rate are both 1, so a client is told that the speed cannot be
        // changed.
        QTest::newRow("MinimumRate") << "MinimumRate" << QJsonValue(1.0);
        QTest::newRow("MaximumRate") << "MaximumRate" << QJsonValue(1.0);
        QTest::newRow("Volume") << "Volume" << QJsonValue(1.0);
        QTest::newRow("CanControl") << "CanControl" << QJsonValue(true);
        QTest::newRow("CanPlay, nothing selected") << "CanPlay" << QJsonValue(false);
        QTest::newRow("CanPause, nothing selected") << "CanPause" << QJsonValue(false);
        QTest::newRow("CanSeek") << "CanSeek" << QJsonValue(false);
        QTest::newRow("CanGoNext, empty list") << "CanGoNext" << QJsonValue(false);
        QTest::newRow("CanGoPrevious") << "CanGoPrevious" << QJsonValue(false);
    }
    void nothingOpenIsStoppedWithNoTrack()
    {
        QFETCH(QString, name);
        QFETCH(QJsonValue, expected);
        windowOnTheBus();
        QCOMPARE(busProperty(Player, name), expected);
        // In busctl's JSON each entry of this map is itself an object with a type and "data",
        // hence the second lookup of "data" below.
        const QJsonObject none = busProperty(Player, QStringLiteral("Metadata")).toObject();
        // The track id is the only key: no title and no length are given while nothing is open.
        QCOMPARE(none.keys(), QStringList{QStringLiteral("mpris:trackid")});
        QCOMPARE(
            none.value(QStringLiteral("mpris:trackid")).toObject().value(QStringLiteral("data")).toString(),
            QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    }

    void thePositionIsDescribedAsReadNotAnnounced()
    {
        windowOnTheBus();
        const Ran ran = run(QStringLiteral("busctl"),
                            {QStringLiteral("--user"), QStringLiteral("introspect"), Service, Path, Player});
        QCOMPARE(ran.exitCode, 0);
        QHash<QString, QString> flags;
        // introspect prints one line per member, with the kind in the second column and a dot
        // before the name. Signals and methods are left out by the check of that column.
        for (const QString& line : ran.out.split(u'\n')) {
            const QStringList words = line.simplified().split(u' ');
            if (words.size() >= 2 && words[1] == u"property")
                flags.insert(words[0], line);
        }
        // These are the twelve properties in the rows of nothingOpenIsStoppedWithNoTrack and
        // Metadata. A property added to or taken from the interface changes this number.
        QCOMPARE(flags.size(), 13);
        // Without the flag a client knows that it must read the position whenever it needs it, as
        // no signal will bring it.
        QVERIFY2(!flags.value(QStringLiteral(".Position")).contains(u"emits-change"),
                 qPrintable(flags.value(QStringLiteral(".Position"))));
        QVERIFY(flags.value(QStringLiteral(".PlaybackStatus")).contains(u"emits-change"));
        QVERIFY(flags.value(QStringLiteral(".Volume")).contains(u"writable"));
    }

    void theSoundIsNamedWithItsLength_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qlonglong>("length");
        QTest::newRow("wave") << "short.QWV" << qlonglong(2500000);
        // The length is worked out from the piece itself and rounded to whole microseconds, the
        // unit of mpris:length. The wave's 2.5 seconds become 2500000 in the same way.
        QTest::newRow("MIDI") << "tune.QWM"
                              << qlonglong(std::llround(Fixture::midiSeconds(melody(16)) * 1e6));
    }
    void theSoundIsNamedWithItsLength()
    {
        QFETCH(QString, entry);
        QFETCH(qlonglong, length);
        TQWForm* f = windowOnTheBus();
        f->FileListBox->Items()->Add(QStringLiteral("another.QWV"));
        openEntry(f, entry);
        // One call fetches all four fields, split at the bars below: title, length, track id and
        // status.
        const Ran meta =
            playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                       QStringLiteral("{{xesam:title}}|{{mpris:length}}|{{mpris:trackid}}|{{status}}")});
        QCOMPARE(meta.exitCode, 0);
        const QStringList fields = meta.out.split(u'|');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], entry);
        QCOMPARE(fields[1].toLongLong(), length);
        // An object path of the player's own (playerctl quotes it).
        const QString track = QString(fields[2]).remove(u'\'');
        // QDBusObjectPath empties a path that is not well formed, so the comparison also checks
        // the syntax. The second condition rules out the NoTrack path used when nothing is open.
        QVERIFY2(QDBusObjectPath(track).path() == track && !track.startsWith(QStringLiteral("/org/mpris")),
                 qPrintable(track));
        QCOMPARE(fields[3], QStringLiteral("Playing"));
        // The start was announced, with the sound's name.
        QTRY_COMPARE(m_announced->lastTitle(), entry);
        QVERIFY(m_announced->values(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("Playing")));
        QCOMPARE(busProperty(Player, QStringLiteral("CanSeek")), QJsonValue(true));
        // The position is read when asked for, and moves on once the device has taken the first sound
        // (a busy machine may not have started it yet).
        qint64 first = 0;
        // The assignment sits inside the condition because the macro evaluates it again at each
        // try. Each try runs busctl anew, and first keeps the latest reading.
        QTRY_VERIFY((first = busProperty(Player, QStringLiteral("Position")).toInteger()) > 0);
        QTest::qWait(300);
        const qint64 second = busProperty(Player, QStringLiteral("Position")).toInteger();
        QVERIFY2(first > 0 && second > first, qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
        f->StopActionExecute();
    }

    void pauseSilencesTheSoundAndHoldsItsPlace_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("wave") << "tone.QWV";
        QTest::newRow("MIDI") << "tune.QWM";
    }
    void pauseSilencesTheSoundAndHoldsItsPlace()
    {
        QFETCH(QString, entry);
        TQWForm* f = windowOnTheBus();
        // With this choice the end of a sound moves the list on. A pause mistaken for an end would
        // therefore show in the check of the selected entry at the bottom.
        f->RadioGroup1->SetItemIndex(EndPlayNext);
        openEntry(f, entry);
        QTest::qWait(600);
        QCOMPARE(playerctl({QStringLiteral("pause")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Mode(), mpPaused);
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
        QTRY_VERIFY(m_announced->values(QStringLiteral("PlaybackStatus")).contains(QStringLiteral("Paused")));
        const qint64 held = busProperty(Player, QStringLiteral("Position")).toInteger();
        QTest::qWait(150); // what the device had taken drains
        // The size of the output file serves as a mark in time: what outputFrom() returns from
        // this offset is what the device was given after this moment.
        const qint64 pausedAt = QFileInfo(m_out).size();
        QTest::qWait(600);
        const QByteArray paused = outputFrom(m_out, pausedAt);
        // The paused device is expected to go on writing. This also keeps the next check honest,
        // since an empty stretch would have zero zeros in zero bytes and pass.
        QVERIFY(paused.size() > 0);
        // Every byte must be zero, so even very faint sound leaking through the pause fails the
        // test.
        QCOMPARE(paused.count('\0'), paused.size());
        // The position must be exactly the one read earlier, not merely close to it: nothing may
        // advance while paused.
        QCOMPARE(busProperty(Player, QStringLiteral("Position")).toInteger(), held);
        // Play resumes it from there; the second play changes nothing.
        QCOMPARE(playerctl({QStringLiteral("play")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Mode(), mpPlaying);
        // The mark is set between the two play commands, so the sound measured below was written
        // across the second one and shows that it did not interrupt the playing.
        const qint64 resumedAt = QFileInfo(m_out).size();
        QCOMPARE(playerctl({QStringLiteral("play")}).exitCode, 0);
        QTest::qWait(500);
        QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
        QVERIFY(rms(outputFrom(m_out, resumedAt)) > 0.005);
        const qint64 later = busProperty(Player, QStringLiteral("Position")).toInteger();
        // Positions are in microseconds, so this asks for more than 0.2 seconds of progress after
        // a wait of 0.5. The slack allows for a slow start of the device.
        QVERIFY2(later > held + 200000, qPrintable(QStringLiteral("%1 %2").arg(held).arg(later)));
        QVERIFY(m_announced->values(QStringLiteral("PlaybackStatus")).endsWith(QStringLiteral("Playing")));
        // PlayPause pauses and resumes the same way.
        QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Mode(), mpPaused);
        QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Mode(), mpPlaying);
        QCOMPARE(f->FileListBox->ItemIndex(), indexOf(f, entry));
        f->StopActionExecute();
    }

    void aPositionMovesTheSoundAndItEndsWhenItShould()
    {
        TQWForm* f = windowOnTheBus();
        openEntry(f, QStringLiteral("tone.QWV"));
        QTest::qWait(300);
        // playerctl counts in seconds and the bus in microseconds, so 5 must come back as 5000000.
        // It is an absolute place, so the announcement can be compared exactly.
        QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("5")}).exitCode, 0);
        QTRY_COMPARE(m_announced->seeks.size(), 1);
        QCOMPARE(m_announced->seeks[0], qlonglong(5000000));
        // The sound plays on while the test looks, so the player's own position, in seconds, only
        // has to lie within a tenth of 5.
        QVERIFY(std::abs(f->MediaPlayer1->Position() - 5) < 0.1);
        // Relative, back and on: Seek.
        QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("2-")}).exitCode, 0);
        QTRY_COMPARE(m_announced->seeks.size(), 2);
        // The step is taken from wherever the sound has got to, a little past 5 seconds, so the
        // result is 5 - 2 = 3 seconds plus that little. Hence a margin of 100000 microseconds
        // instead of equality.
        QVERIFY2(std::abs(m_announced->seeks[1] - 3000000) < 100000,
                 qPrintable(QString::number(m_announced->seeks[1])));
        // SetPosition names the track: another one's, or a place past the end, is passed over.
        const QString track = busProperty(Player, QStringLiteral("Metadata"))
                                  .toObject()
                                  .value(QStringLiteral("mpris:trackid"))
                                  .toObject()
                                  .value(QStringLiteral("data"))
                                  .toString();
        // Both calls to be passed over still succeed: the wrong track and the place past the end,
        // 9 seconds in a sound of 8, give exit code 0 and no error.
        QCOMPARE(
            call(Player, QStringLiteral("SetPosition"),
                 {QStringLiteral("ox"), QStringLiteral("/org/qwplayer/other"), QStringLiteral("1000000")})
                .exitCode,
            0);
        QCOMPARE(call(Player, QStringLiteral("SetPosition"),
                      {QStringLiteral("ox"), track, QStringLiteral("9000000")})
                     .exitCode,
                 0);
        QCOMPARE(call(Player, QStringLiteral("SetPosition"),
                      {QStringLiteral("ox"), track, QStringLiteral("7000000")})
                     .exitCode,
                 0);
        // This shows that the first two calls did nothing: had either moved the sound, its seek
        // would have come third, with 1000000 or a place near the end instead of 7000000.
        QTRY_COMPARE(m_announced->seeks.size(), 3);
        QCOMPARE(m_announced->seeks[2], qlonglong(7000000));
        // A second of the sound is left: it ends then, and the end is announced, with no poll.
        f->Timer1->SetEnabled(false);
        QTRY_COMPARE_WITH_TIMEOUT(f->MediaPlayer1->Mode(), mpStopped, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_announced->values(QStringLiteral("PlaybackStatus")).endsWith(QStringLiteral("Stopped")), 3000);
        f->StopActionExecute();
    }

    void aSoundStartedBeforeTheWindowJoinedIsKnownToTheEnd()
    {
        // As one named on the command line: opened before the first frame, when the window joins.
        TQWForm* f = freshWindow();
        openEntry(f, QStringLiteral("short.QWV"));
        f->Timer1->SetEnabled(false);
        const auto* controls = f->findChild<MediaControls*>();
        // Nothing has run the event loop since the window was made, so the sound is certain to
        // have been opened before the window joined the bus.
        QVERIFY(controls->serviceName().isEmpty());
        QTRY_VERIFY(!controls->serviceName().isEmpty());
        // No start could be announced before the window had joined, so title and status must be
        // right when a client asks for the first time.
        const Ran meta = playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                                    QStringLiteral("{{xesam:title}}|{{status}}")});
        QCOMPARE(meta.out, QStringLiteral("short.QWV|Playing"));
        QTRY_COMPARE_WITH_TIMEOUT(f->MediaPlayer1->Mode(), mpStopped, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_announced->values(QStringLiteral("PlaybackStatus")).endsWith(QStringLiteral("Stopped")), 3000);
        f->StopActionExecute();
    }

    void theVolumeQuartersTheAmplitudeAndIsRemembered()
    {
        TQWForm* f = windowOnTheBus();
        openEntry(f, QStringLiteral("tone.QWV"));
        QTest::qWait(300);
        // The same half second of tone is measured twice, at full volume and at a quarter, each
        // time from a mark taken just before the wait.
        const qint64 fullFrom = QFileInfo(m_out).size();
        QTest::qWait(500);
        const QByteArray full = outputFrom(m_out, fullFrom);
        QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.25")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Volume(), 0.25);
        // What the device had already taken at full volume has to drain first, or it would raise
        // the second measurement.
        QTest::qWait(150);
        const qint64 quarterFrom = QFileInfo(m_out).size();
        QTest::qWait(500);
        const QByteArray quarter = outputFrom(m_out, quarterFrom);
        qInfo("RMS %.5f at full volume, %.5f at 0.25", rms(full), rms(quarter));
        // Without this floor two silent recordings would satisfy the ratio check below.
        QVERIFY(rms(full) > 0.05);
        // The volume acts on the amplitude linearly, and the margin is a hundredth of the full
        // level. With a full RMS of 0.2, for example, the quarter must be 0.05, give or take
        // 0.002.
        QVERIFY2(std::abs(rms(quarter) - 0.25 * rms(full)) <= 0.01 * rms(full),
                 qPrintable(QString::number(rms(quarter) / rms(full))));
        QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.25);
        QCOMPARE(Remembered::Volume(), 0.25);
        // The whole list is compared, so the change must have been announced once and no more.
        QTRY_COMPARE(m_announced->values(QStringLiteral("Volume")), QVariantList{0.25});
        // The volume keys' changes are announced too.
        f->VolumeUpActionExecute();
        QTRY_COMPARE(m_announced->values(QStringLiteral("Volume")).size(), 2);
        QCOMPARE(m_announced->values(QStringLiteral("Volume")).last().toDouble(), f->MediaPlayer1->Volume());
        QVERIFY(f->MediaPlayer1->Volume() > 0.25);
        f->StopActionExecute();
        // The volume is remembered beyond this window, so it goes back to 1 here. Otherwise the
        // raised quarter would still be the remembered value when the later tests play.
        QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("1")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Volume(), 1.0);
    }

    void nextAndPreviousMoveTheListAsTheButtons_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("to");
        // Indexes run from 0 to 2 over three entries, and -1 means nothing selected. Rows where
        // both numbers are equal are those in which the command must do nothing; next from -1
        // selects entry 0.
        QTest::newRow("next") << 1 << "next" << 2;
        QTest::newRow("next at the last entry") << 2 << "next" << 2;
        QTest::newRow("next with nothing selected") << -1 << "next" << 0;
        QTest::newRow("previous") << 1 << "previous" << 0;
        QTest::newRow("previous at the first entry") << 0 << "previous" << 0;
        QTest::newRow("previous with nothing selected") << -1 << "previous" << -1;
    }
    void nextAndPreviousMoveTheListAsTheButtons()
    {
        QFETCH(int, from);
        QFETCH(QString, command);
        QFETCH(int, to);
        const QStringList sounds{QStringLiteral("a.QWV"), QStringLiteral("b.QWV"), QStringLiteral("c.QWV")};
        for (const QString& s : sounds)
            writeFile(s, Fixture::wave(Fixture::waveOf(3, 22050, 1)));
        // What the button does, and then what the command does from the same start.
        int byButton = -2;
        bool openedByButton = false;
        // The button goes first, because the pass with the command compares itself with the index
        // and the open state that the button left.
        for (bool button : {true, false}) {
            TQWForm* f = windowOnTheBus();
            for (const QString& s : sounds)
                f->FileListBox->Items()->Add(s);
            f->FileListBox->SetItemIndex(from);
            // The bus must offer the move exactly when it would change the selection. At the last
            // entry, from 2 to 2, CanGoNext is false.
            QCOMPARE(busProperty(Player, command == u"next" ? QStringLiteral("CanGoNext")
                                                            : QStringLiteral("CanGoPrevious")),
                     QJsonValue(from != to));
            // Both passes belong to one data row, so init() does not clear between them. Without
            // this the title announced by the button could be taken for the command's.
            m_announced->clear();
            if (button) {
                TSpeedButton* b = command == u"next" ? f->NextSB : f->BackSB;
                QTest::mouseClick(b, Qt::LeftButton);
                byButton = f->FileListBox->ItemIndex();
                openedByButton = f->MediaPlayer1->IsOpen();
                // Stopping closes the player, so the index and the open state are recorded before
                // it.
                f->StopActionExecute();
                continue;
            }
            // The exit code is not judged, as some rows ask for a move the player says it cannot
            // make. The list shows what happened.
            playerctl({command});
            // A move that should happen can be polled for. One that should not leaves nothing to
            // wait for, so the other branch allows 300 ms for a wrong move to show.
            if (to != from)
                QTRY_COMPARE(f->FileListBox->ItemIndex(), to);
            else
                QTest::qWait(300);
            QCOMPARE(f->FileListBox->ItemIndex(), byButton);
            QCOMPARE(f->MediaPlayer1->IsOpen(), openedByButton);
            if (to != from) {
                QCOMPARE(f->Caption(), sounds[to]);
                QTRY_COMPARE(m_announced->lastTitle(), sounds[to]);
            }
            f->StopActionExecute();
        }
        // Agreeing with each other is not enough: button and command must also both reach the
        // row's entry.
        QCOMPARE(byButton, to);
    }

    void playWithNothingOpenIsAClickOnPlay()
    {
        TQWForm* f = windowOnTheBus();
        f->FileListBox->Items()->Add(QStringLiteral("tone.QWV"));
        f->FileListBox->SetItemIndex(0);
        // Selecting an entry is enough to make CanPlay true; it is false while nothing is
        // selected, even though nothing is open in either case.
        QTRY_COMPARE(busProperty(Player, QStringLiteral("CanPlay")), QJsonValue(true));
        QCOMPARE(playerctl({QStringLiteral("play")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Mode(), mpPlaying);
        QVERIFY(f->PlaySB->Down()); // latched, as the click leaves it
        QVERIFY(f->Timer1->Enabled());
        // Stop is Esc's stop: the player closed, both timers off, the button released.
        QCOMPARE(playerctl({QStringLiteral("stop")}).exitCode, 0);
        QTRY_VERIFY(!f->MediaPlayer1->IsOpen());
        QVERIFY(!f->Timer1->Enabled());
        QVERIFY(!f->PlaySB->Down());
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        QTRY_VERIFY(
            m_announced->values(QStringLiteral("PlaybackStatus")).endsWith(QStringLiteral("Stopped")));
        // PlayPause with nothing open is the same click.
        QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
        QTRY_COMPARE(f->MediaPlayer1->Mode(), mpPlaying);
        QVERIFY(f->PlaySB->Down());
        f->StopActionExecute();
    }

    void pauseHoldsTheSlideShow()
    {
        writeFile(QStringLiteral("p.QWC"), Fixture::packedPicture8(8, 8));
        writeFile(QStringLiteral("q.QWC"), Fixture::packedPicture8(8, 8));
        TQWForm* f = windowOnTheBus();
        f->RadioGroup1->SetItemIndex(EndPlayNext);
        f->TimerEdit->SetText(QStringLiteral("400"));
        f->FileListBox->Items()->Add(QStringLiteral("p.QWC"));
        f->FileListBox->Items()->Add(QStringLiteral("q.QWC"));
        openEntry(f, QStringLiteral("p.QWC"));
        QVERIFY(f->IdleTimer->Running());
        QCOMPARE(playerctl({QStringLiteral("pause")}).exitCode, 0);
        QTRY_VERIFY(f->IdleTimer->Held());
        // Taking the 400 set above as milliseconds, this wait covers two intervals, so a show that
        // was not held would have left the first picture by now.
        QTest::qWait(800);
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
        QCOMPARE(playerctl({QStringLiteral("play")}).exitCode, 0);
        QTRY_COMPARE(f->FileListBox->ItemIndex(), 1);
    }

    void raiseShowsTheWindowAndQuitClosesIt()
    {
        TQWForm* f = windowOnTheBus();
        f->showMinimized();
        QTRY_VERIFY(f->isMinimized());
        QCOMPARE(call(Root, QStringLiteral("Raise")).exitCode, 0);
        QTRY_VERIFY(!f->isMinimized());
        QVERIFY(f->isVisible());
        QCOMPARE(call(Root, QStringLiteral("Quit")).exitCode, 0);
        // The window is still read after Quit, so the test counts on closing to hide the form and
        // not to delete it.
        QTRY_VERIFY(!f->isVisible());
    }

    void openUriIsRefused()
    {
        TQWForm* f = windowOnTheBus();
        // The address names a sound that exists and that the other tests play, so the refusal
        // cannot come from a missing file.
        const Ran ran = call(Player, QStringLiteral("OpenUri"),
                             {QStringLiteral("s"),
                              QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("tone.QWV"))).toString()});
        QVERIFY(ran.exitCode != 0);
        // busctl prints the error reply on its error output. The text tells the user that this
        // player cannot open something by its address.
        QVERIFY2(ran.err.contains(QStringLiteral("このプレイヤーはアドレスを指定して開くことができません。")),
                 qPrintable(ran.err));
        QVERIFY(!f->MediaPlayer1->IsOpen());
    }

    void aSecondPlayerTakesANameOfItsOwn()
    {
        Application->DestroyMainForm();
        QVERIFY(!m_announced->bus().interface()->isServiceRegistered(Service));
        // The watcher stands in for a first player by holding the plain name. The window had to be
        // destroyed beforehand, as the name would otherwise still be its own.
        QVERIFY(m_announced->bus().registerService(Service));
        TQWForm* f = windowOnTheBus();
        const QString taken = f->findChild<MediaControls*>()->serviceName();
        // For process 1234 the name ends in "qwplayer.instance1234". The process id keeps several
        // players on one bus apart.
        QCOMPARE(taken,
                 Service + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()));
        QVERIFY(m_announced->bus().interface()->isServiceRegistered(taken));
        QVERIFY(playerctl({QStringLiteral("-l")}).exitCode == 0);
        openEntry(f, QStringLiteral("short.QWV"));
        // playerctl finds the instance under the player's name.
        const Ran meta =
            run(QStringLiteral("playerctl"),
                {QStringLiteral("-p"),
                 QStringLiteral("qwplayer.instance") + QString::number(QCoreApplication::applicationPid()),
                 QStringLiteral("metadata"), QStringLiteral("xesam:title")});
        QCOMPARE(meta.out, QStringLiteral("short.QWV"));
        f->StopActionExecute();
        // The plain name is given up again, so that windows in later tests can take it.
        QVERIFY(m_announced->bus().unregisterService(Service));
        Application->DestroyMainForm();
        QVERIFY(!m_announced->bus().interface()->isServiceRegistered(taken));
    }

    void nothingRunsWhileNothingPlays()
    {
        TQWForm* f = windowOnTheBus();
        openEntry(f, QStringLiteral("short.QWV"));
        QTRY_COMPARE_WITH_TIMEOUT(f->MediaPlayer1->Mode(), mpStopped, 5000);
        f->StopActionExecute();
        QTest::qWait(4000); // the idle device closes
        const WorkDone before = workDone();
        // Sleeping, so that only the program's own threads count, not the test's event polling.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Whatever was queued during the sleep is handled before the second measurement, so its
        // cost is counted too.
        QCoreApplication::processEvents();
        const WorkDone idle = workDone() - before;
        qInfo("idle with the media controls on the bus: %.1f ms of CPU in 3 s", idle.cpuSeconds * 1000);
        // 0.03 seconds of CPU in 3 seconds of waiting is one hundredth of a core.
        QVERIFY(idle.cpuSeconds < 0.03); // under 1% of one core
    }

    void withoutABusThePlayerPlaysSilently()
    {
        Application->DestroyMainForm(); // this process's window leaves the bus
        const QString out = m_dir.filePath(QStringLiteral("console.raw"));
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The address points to a socket that does not exist, so connecting fails. With the
        // variable merely left out, a client may look for a bus elsewhere.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("nowhere")));
        // The player gets an output file of its own, so the sound found below cannot have come
        // from this process.
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), out);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        player.setProcessEnvironment(env);
        player.start(QStringLiteral(QW_PLAYER), {m_dir.filePath(QStringLiteral("tone.QWV"))});
        QVERIFY(player.waitForStarted(10000));
        // The file is read again at each try until it holds audible sound, which shows that the
        // player got past the failed connection and plays.
        QTRY_VERIFY_WITH_TIMEOUT(rms(readFile(out)) > 0.005, 15000);
        QCOMPARE(player.state(), QProcess::Running);
        // This looks at the test's own bus. It works only because this process's window was
        // destroyed at the start; its name would match as well.
        QVERIFY(!m_announced->bus().interface()->registeredServiceNames().value().join(u' ').contains(
            u"qwplayer"));
        ::kill(pid_t(player.processId()), SIGTERM);
        QVERIFY(player.waitForFinished(10000));
        // SIGTERM is 15, so the code is 143. The player has to catch the signal and exit by itself
        // with that number.
        QCOMPARE(player.exitCode(), 128 + SIGTERM); // as the shell tells a program TERM ended
        const QString said = QString::fromUtf8(player.readAllStandardError());
        qInfo("stderr: %s", qPrintable(QString(said).replace(u'\n', u'|')));
        QVERIFY2(!said.contains(u"dbus", Qt::CaseInsensitive) &&
                     !said.contains(u"d-bus", Qt::CaseInsensitive),
                 qPrintable(said));
    }

private:
    // The folder must be declared before m_here, which is built from its path. Members are
    // destroyed in reverse, so the current folder is left before the directory is removed.
    QTemporaryDir m_dir;
    // The path of the file that this process's sound goes to. Tests read it from an offset, so it
    // may go on growing from one test to the next.
    QString m_out;
    ScopedCurrentFolder m_here{m_dir.path()};
    // Made at the end of initTestCase and released in cleanupTestCase, so it outlives the windows
    // of all the tests between.
    std::unique_ptr<Announcements> m_announced;
};

QW_TEST_MAIN(TestMpris)
#include "tst_mpris.moc"
