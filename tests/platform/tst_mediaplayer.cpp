// The media player on SDL's dummy driver, with real files: devices, the stopped mode at the end of a
// piece (and not before), and the errors of open.
#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/MediaPlayer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace
{
// Plays to the end; returns the seconds from play until the mode first read stopped.
double secondsUntilStopped(TMediaPlayer& player, double limit)
{
    QElapsedTimer clock;
    player.Play();
    clock.start();
    while (player.Mode() != mpStopped && clock.elapsed() < limit * 1000)
        QTest::qWait(20);
    return clock.elapsed() / 1000.0;
}
QString openError(TMediaPlayer& player)
{
    try {
        player.Open();
    } catch (const EMCIDeviceError& e) {
        return e.Message();
    }
    return QString();
}
} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }

    void endOfPieceIsNoticedOnTimeAndNotBefore_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("device");
        QTest::addColumn<double>("nominal");
        QTest::newRow("wave s16 48 kHz") << "wav/alsa-Front_Center.wav" << int(dtWaveAudio) << 1.43;
        QTest::newRow("wave with pad byte") << "wav/pyglet-drums-u8-22050.wav" << int(dtAutoSelect) << 2.18;
        QTest::newRow("midi fmt0 19200 ppq") << "mid/ardour-click-fmt0.mid" << int(dtSequencer) << 1.75;
        QTest::newRow("midi fmt1 auto") << "mid/pd-cyclone-seq-fmt1.mid" << int(dtAutoSelect) << 7.43;
    }
    void endOfPieceIsNoticedOnTimeAndNotBefore()
    {
        QFETCH(QString, file);
        QFETCH(int, device);
        QFETCH(double, nominal);
        const QString path = corpusPath(file);
        if (path.isEmpty())
            QSKIP("the shared corpus is not there");
        TMediaPlayer player(nullptr);
        player.DeviceType = TMPDeviceTypes(device);
        player.FileName = path;
        player.Open();
        QCOMPARE(player.Mode(), mpStopped); // opened, not yet playing
        const double length = player.Length();
        const double took = secondsUntilStopped(player, nominal + 3);
        QVERIFY2(took >= nominal - 0.1 && took <= nominal + 1.0, qPrintable(QString::number(took)));
        // The length the now-playing line shows is the piece's, and the time played when the piece is
        // found stopped reaches it (on the sound's own clock, which a slow build does not stretch).
        QVERIFY2(std::abs(length - nominal) <= 0.05, qPrintable(QString::number(length)));
        QVERIFY2(std::abs(player.Position() - length) <= 0.5, qPrintable(QString::number(player.Position())));
        player.Close();
        QCOMPARE(player.Mode(), mpNotReady);
    }

    void sampledLoopsPlayOnce()
    {
        REQUIRE_CORPUS(path, "wav-wavefile-gem/valid/with_smpl_chunk_before_data_chunk.wav");
        TMediaPlayer player(nullptr);
        player.DeviceType = dtWaveAudio;
        player.FileName = path;
        player.Open();
        QVERIFY(secondsUntilStopped(player, 5) < 3);
    }

    void devicesAndErrors()
    {
        REQUIRE_CORPUS(wave, "wav/pluck-pcm16.wav");
        REQUIRE_CORPUS(midi, "mid/ardour-click-fmt0.mid");
        QTemporaryDir dir;
        auto copy = [&dir](const QString& from, const char* name) {
            const QString to = dir.filePath(QString::fromLatin1(name));
            QFile::copy(from, to);
            return to;
        };
        struct Case {
            QString file;
            TMPDeviceTypes device;
            QString error; // empty: opens
        };
        const QList<Case> cases{
            {copy(wave, "a.QWV"), dtWaveAudio, {}},
            {copy(midi, "b.QWM"), dtSequencer, {}},
            {copy(wave, "c.WAV"), dtAutoSelect, {}},
            {copy(midi, "d.MID"), dtAutoSelect, {}},
            {copy(midi, "e.rmi"), dtAutoSelect, {}},
            {copy(midi, "wave-named.wav"), dtSequencer, {}},
            {copy(midi, "midi-as-wave.QWV"), dtWaveAudio, QStringLiteral("WAVE 形式")},
            {copy(wave, "wave-as-midi.QWM"), dtSequencer, QStringLiteral("MIDI ファイルではありません")},
            {copy(wave, "f.QWV"), dtAutoSelect, QStringLiteral("拡張子 .qwv")},
            {copy(wave, "noext"), dtAutoSelect, QStringLiteral("拡張子のない")},
            {dir.filePath(QStringLiteral("missing.QWV")), dtWaveAudio, QStringLiteral("開けません")},
            {dir.path(), dtWaveAudio, QStringLiteral("開けません")},
        };
        TMediaPlayer player(nullptr);
        player.Close(); // nothing open: nothing happens
        QCOMPARE(player.Mode(), mpNotReady);
        for (const Case& c : cases) {
            player.DeviceType = c.device;
            player.FileName = c.file;
            const QString error = openError(player);
            if (c.error.isEmpty()) {
                QVERIFY2(error.isEmpty(), qPrintable(c.file + u' ' + error));
                QVERIFY(player.IsOpen());
                player.Play();
                QCOMPARE(player.Mode(), mpPlaying);
            } else {
                QVERIFY2(error.contains(c.error), qPrintable(c.file + u' ' + error));
                QVERIFY(!player.IsOpen()); // an open device was closed first, and none is open now
            }
        }
        player.Close();
    }

    void everyCorpusFileOpensOrIsRefused()
    {
        const QString root = corpusPath(QStringLiteral(""));
        if (root.isEmpty())
            QSKIP("the shared corpus is not there");
        int opened = 0, refused = 0;
        const QStringList invalidThatOpen;
        QDirIterator it(root, {QStringLiteral("*.wav"), QStringLiteral("*.mid")}, QDir::Files,
                        QDirIterator::Subdirectories);
        TMediaPlayer player(nullptr);
        while (it.hasNext()) {
            const QString file = it.next();
            player.DeviceType = file.endsWith(u".wav") ? dtWaveAudio : dtSequencer;
            player.FileName = file;
            const QString error = openError(player);
            if (error.isEmpty()) {
                ++opened;
                player.Play();
                QTest::qWait(5);
                player.Close();
            } else {
                ++refused;
                QVERIFY2(!file.contains(u"/valid/") && !file.contains(u"/mid/"),
                         qPrintable(file + u' ' + error));
            }
        }
        qInfo("opened %d, refused %d", opened, refused);
        QVERIFY(opened > 100);
        QVERIFY(refused > 10);
    }
};

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
