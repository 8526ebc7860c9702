// The media player on SDL's dummy driver, with real files: devices, the stopped mode at the end of a
// piece (and not before), and the errors of open.
#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/MediaPlayer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Plays to the end; returns the seconds from play until the mode first read stopped.
double secondsUntilStopped(TMediaPlayer& player, double limit)
{
    // The player must already be open. The wait runs the event loop, so timers and queued calls
    // still work, and the result is coarse by about 20 ms. If the piece never stops, the result is
    // a little over the limit, so callers pass a limit above the bound they check.
    QElapsedTimer clock;
    player.Play();
    clock.start();
    while (player.Mode() != mpStopped && clock.elapsed() < limit * 1000)
        QTest::qWait(20);
    return clock.elapsed() / 1000.0;
}
long peakMiB()
{
    // On Linux ru_maxrss is in KiB, hence the division. It is a high-water mark that never falls,
    // so the difference of two readings shows only growth beyond the highest use so far.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
QByteArray le(quint64 v, int bytes)
{
    // Appends the lowest byte first, as RIFF files store numbers: le(8000, 4) gives 40 1F 00 00.
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}
QByteArray be(quint32 v)
{
    // The same with the highest byte first, as Sun audio and AIFF store numbers: be(24) gives 00
    // 00 00 18.
    QByteArray b;
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}
// An RF64 wave whose ds64 chunk claims sizes near 2^63.
QByteArray rf64WithHugeSizes()
{
    const QByteArray pcm(400, '\x10');
    // PCM, one channel, 8000 Hz, 16000 bytes a second, 2 bytes a frame, 16 bits. The 400 data
    // bytes are therefore 200 frames, or 25 ms of sound.
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
    const quint64 huge = 0x7FFFFFFFFFFFFFF0ull; // past the end of the header, the sum exceeds 2^63 - 1
    // In RF64 a 32-bit size of 0xFFFFFFFF means that the true size stands in the ds64 chunk. That
    // chunk has 28 bytes: file size, data size and frame count at 8 bytes each, then a 4-byte
    // table length of 0.
    return "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(huge, 8) + le(huge, 8) +
           le(huge / 2, 8) + le(0, 4) + "fmt " + le(16, 4) + fmt + "data" + le(0xFFFFFFFF, 4) + pcm;
}
// Sun audio: 16-bit linear at 8 kHz, which the decoder reads but the wave device does not take.
QByteArray sunAudio()
{
    // The six 4-byte fields make up the 24-byte header, and the first number, 24, is the offset at
    // which the 800 data bytes start.
    return ".snd" + be(24) + be(800) + be(3) + be(8000) + be(1) + QByteArray(800, '\x20');
}
QByteArray aiff()
{
    const QByteArray comm = QByteArray::fromHex("0001000000640010400BFA00000000000000");
    // Two zero 32-bit fields, offset and block size, come before the samples, so this chunk counts
    // 208 bytes.
    const QByteArray ssnd = be(0) + be(0) + QByteArray(200, '\x01');
    const QByteArray body = QByteArray("AIFF") + "COMM" + be(quint32(comm.size())) + comm + "SSND" +
                            be(quint32(ssnd.size())) + ssnd;
    // The FORM size counts all that follows it: 4 for the type, 8 + 18 for COMM and 8 + 208 for
    // SSND, 246 in all.
    return "FORM" + be(quint32(body.size())) + body;
}
// Returns the message of a refused open, or a null string when the open worked. Only
// EMCIDeviceError is caught, so an open that fails with another type fails the test.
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

// Qt Test runs the slots in the order they are declared, after initTestCase. The memory test
// depends on this: a later place would let earlier tests raise the peak and hide its growth.
class TestMediaPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }

    // First, while the peak memory is still that of an idle player.
    void madeFilesOpenOrAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>(
            "node"); // "file" with the bytes, "fifo", "zero" (a link to /dev/zero), "sparse"
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("error"); // empty: opens and plays
        // The most the process peak may rise while the row runs, player included.
        QTest::addColumn<int>("peakGrowthMiB");
        QTest::newRow("1 Hz wave") << "slow.QWV"
                                   << "file" << waveFile(1, 8192) << int(dtWaveAudio) << QString() << 64;
        QTest::newRow("768 kHz wave")
            << "fast.QWV"
            << "file" << waveFile(768000, 8192) << int(dtWaveAudio) << QString() << 64;
        // Must open and play although only 400 data bytes exist: the claimed size may neither
        // overflow a sum nor decide how much memory is taken.
        QTest::newRow("RF64 claiming 2^63 bytes")
            << "huge.QWV"
            << "file" << rf64WithHugeSizes() << int(dtWaveAudio) << QString() << 64;
        // The error column holds a fragment that the message must contain, not the whole message.
        QTest::newRow("Sun audio as .QWV") << "sun.QWV"
                                           << "file" << sunAudio() << int(dtWaveAudio) << "WAVE 形式" << 64;
        QTest::newRow("AIFF as .QWV") << "aiff.QWV"
                                      << "file" << aiff() << int(dtWaveAudio) << "WAVE 形式" << 64;
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here. A player that simply opened the path would hang instead of refusing it.
        QTest::newRow("FIFO as .QWV") << "fifo.QWV"
                                      << "fifo" << QByteArray() << int(dtWaveAudio) << "を開けません。" << 64;
        QTest::newRow("FIFO as .QWM") << "fifo.QWM"
                                      << "fifo" << QByteArray() << int(dtSequencer) << "を開けません。" << 64;
        // Reading /dev/zero never reaches an end, so a loader that reads until end of file would
        // fill memory. The link gives the device a name with a sound file's extension.
        QTest::newRow("/dev/zero as .QWV")
            << "zero.QWV"
            << "zero" << QByteArray() << int(dtWaveAudio) << "を開けません。" << 64;
        QTest::newRow("/dev/zero as .mid")
            << "zero.mid"
            << "zero" << QByteArray() << int(dtAutoSelect) << "を開けません。" << 64;
        // The 5 GiB are 5120 MiB, above both the 1024 MiB limit for waves and the 16 MiB limit for
        // MIDI, and each message must name its own limit.
        QTest::newRow("5 GiB sparse .QWV")
            << "sparse.QWV"
            << "sparse" << QByteArray() << int(dtWaveAudio) << "大きすぎて開けません（1024 MiB まで）" << 64;
        QTest::newRow("5 GiB sparse .QWM")
            << "sparse.QWM"
            << "sparse" << QByteArray() << int(dtSequencer) << "大きすぎて開けません（16 MiB まで）" << 64;
    }
    void madeFilesOpenOrAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, node);
        QFETCH(QByteArray, bytes);
        QFETCH(int, device);
        QFETCH(QString, error);
        QFETCH(int, peakGrowthMiB);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray local = QFile::encodeName(path);
        // The POSIX calls take the file name in its local encoding, while QFile::link takes the
        // QString. In the sparse branch the comma operator creates the empty file first, because
        // truncate needs an existing one; it then stretches the file to 5 << 30 bytes without
        // filling the disk.
        if (node == u"fifo")
            QVERIFY(::mkfifo(local.constData(), 0644) == 0);
        else if (node == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (node == u"sparse")
            QVERIFY(::truncate((writeFile(path, QByteArray()), local.constData()), qint64(5) << 30) == 0);
        else
            writeFile(path, bytes);
        // Read before the player exists, so whatever its constructor and Open allocate counts as
        // growth.
        const long before = peakMiB();
        TMediaPlayer player(nullptr);
        player.DeviceType = TMPDeviceTypes(device);
        player.FileName = path;
        QElapsedTimer clock;
        clock.start();
        const QString got = openError(player);
        // Holds for files that open and for those that are refused: either answer must come within
        // a second.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        if (error.isEmpty()) {
            QVERIFY2(got.isEmpty(), qPrintable(got));
            player.Play();
            QCOMPARE(player.Error(), 0);
            // Gives the audio thread time to work on the file, so that Close has to stop a sound
            // under way and not one that has barely begun.
            QTest::qWait(300);
            clock.restart();
            player.Close();
            // Close may not wait for the piece to end or for a long render to finish.
            QVERIFY2(clock.elapsed() < 50, qPrintable(QString::number(clock.elapsed())));
        } else {
            QVERIFY2(got.contains(error), qPrintable(got));
            QVERIFY(!player.IsOpen());
        }
        qInfo("%s: %s, peak +%ld MiB", qPrintable(name), got.isEmpty() ? "played" : qPrintable(got),
              peakMiB() - before);
        QVERIFY(peakMiB() - before <= peakGrowthMiB);
    }

    void aBurstOfNotesStopsAtOnce()
    {
        // A million note-ons at tick 0: one render of them takes seconds; stopping drops the rest.
        QTemporaryDir dir;
        const QString burst = dir.filePath(QStringLiteral("burst.QWM"));
        const QString after = dir.filePath(QStringLiteral("after.QWV"));
        writeFile(burst, midiBurst(1000000));
        writeFile(after, waveFile(22050, 4410));
        TMediaPlayer player(nullptr);
        player.DeviceType = dtSequencer;
        player.FileName = burst;
        player.Open();
        player.Play();
        QTest::qWait(700); // the audio thread is inside the burst
        QElapsedTimer clock;
        clock.start();
        // Mode is asked first, while the audio thread is busy: a call that waited for the render
        // to finish would go over the 50 ms allowed below.
        QCOMPARE(player.Mode(), mpPlaying);
        const qint64 mode = clock.elapsed();
        player.Close();
        // The clock runs on from the Mode call, so that share is taken off: 60 ms in all with 10
        // ms for Mode leaves 50 ms for Close.
        const qint64 close = clock.elapsed() - mode;
        // The next sound opens and plays to its end: the audio thread has let go of the burst.
        player.DeviceType = dtWaveAudio;
        player.FileName = after;
        clock.restart();
        player.Open();
        const qint64 open = clock.elapsed();
        // The limit of 5 s lies well above the 2 s allowed below, so a sound that never ends shows
        // up as a failure and not as a hang.
        const double took = secondsUntilStopped(player, 5);
        qInfo("mode %lld ms, close %lld ms, next open %lld ms, next sound ended after %.2f s", mode, close,
              open, took);
        // Checked only after the log line, so that all four times are printed even when one of
        // them is too long.
        QVERIFY(mode < 50);
        QVERIFY(close < 50);
        QVERIFY(open < 200);
        QVERIFY(took < 2.0);
    }

    void endOfPieceIsNoticedOnTimeAndNotBefore_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("device");
        // The length of the piece in seconds.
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
        // For a nominal 1.43 s the mode must turn to stopped between 1.33 s and 2.43 s. The low
        // bound catches a piece cut off early, the high one an end noticed late; the wait itself
        // gives up only at 4.43 s.
        QVERIFY2(took >= nominal - 0.1 && took <= nominal + 1.0, qPrintable(QString::number(took)));
        // The length the now-playing line shows is the piece's, and the time played when the piece is
        // found stopped reaches it (on the sound's own clock, which a slow build does not stretch).
        QVERIFY2(std::abs(length - nominal) <= 0.05, qPrintable(QString::number(length)));
        // The position must still be readable once the piece has stopped, so this comes before
        // Close.
        QVERIFY2(std::abs(player.Position() - length) <= 0.5, qPrintable(QString::number(player.Position())));
        player.Close();
        // A closed player reports not ready, which differs from stopped, the mode of an open but
        // silent one.
        QCOMPARE(player.Mode(), mpNotReady);
    }

    // A smpl chunk can carry loop points for samplers. If the player followed them the piece might
    // never end, and the wait would return after about 5 s, over the bound of 3.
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
        // Puts the same content under another name, since the extension and the bytes are varied
        // independently here. The copies live as long as the temporary folder.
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
        // With a device named, the content decides and the extension does not matter: MIDI data
        // called wave-named.wav opens on the sequencer. With dtAutoSelect the extension chooses
        // the device, so .QWV and a name without one are refused although the wave data is good.
        // The last two rows are a missing file and a folder.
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
        // One player goes through all cases without a Close in between, so the order matters:
        // b.QWM is opened while a.QWV is still playing, and the first refused file meets a device
        // left open by the case before it.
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
            // Names that do not end in .wav go to the sequencer.
            player.DeviceType = file.endsWith(u".wav") ? dtWaveAudio : dtSequencer;
            player.FileName = file;
            const QString error = openError(player);
            if (error.isEmpty()) {
                ++opened;
                player.Play();
                // Closing a few milliseconds after Play exercises a stop during start-up, file
                // after file on the same player.
                QTest::qWait(5);
                player.Close();
            } else {
                ++refused;
                // Files under valid or mid must open; elsewhere a refusal is only counted. The
                // leading slash matters, as a folder named invalid does not contain "/valid/" and
                // so is not held to this.
                QVERIFY2(!file.contains(u"/valid/") && !file.contains(u"/mid/"),
                         qPrintable(file + u' ' + error));
            }
        }
        qInfo("opened %d, refused %d", opened, refused);
        // Both counts are needed: a player that refused everything outside those folders, or one
        // that accepted everything, would otherwise pass.
        QVERIFY(opened > 100);
        QVERIFY(refused > 10);
    }
};

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
