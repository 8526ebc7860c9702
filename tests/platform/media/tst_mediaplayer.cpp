// The media player on SDL's dummy driver, with real files: devices, the stopped mode at the end of a
// piece (and not before), and the errors of open.
#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/media/MediaPlayer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Plays to the end; returns the seconds from play until the mode first read stopped.
double secondsUntilStopped(TMediaPlayer& player, double limit)
{
    QElapsedTimer clock;
    // Play comes before the clock starts, so the time Play itself takes is not counted.
    player.Play();
    clock.start();
    // The loop also ends at the limit, when the piece may still be playing. The result alone does
    // not tell the two apart, so callers check Mode() afterwards or compare the seconds with a
    // bound below the limit. QTest::qWait keeps the event loop running between looks, and the 20
    // ms step bounds how finely the end is seen.
    while (player.Mode() != mpStopped && clock.elapsed() < limit * 1000)
        QTest::qWait(20);
    return clock.elapsed() / 1000.0;
}
long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB, hence the division. It is the highest resident size the
    // process has ever had and never falls, so the difference of two readings shows only growth
    // past the earlier peak; a case run after a hungry one could grow unnoticed.
    return usage.ru_maxrss / 1024;
}
QByteArray le(quint64 v, int bytes)
{
    QByteArray b;
    // Lowest byte first: le(8000, 4) is 0x1F40 and gives 40 1F 00 00. Bits above the requested
    // width are dropped.
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}
QByteArray be(quint32 v)
{
    QByteArray b;
    // Highest byte first and four bytes wide: be(24) gives 00 00 00 18.
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}
// An RF64 wave whose ds64 chunk claims sizes near 2^63.
QByteArray rf64WithHugeSizes()
{
    const QByteArray pcm(400, '\x10');
    // The 16 bytes of a plain PCM format: tag 1, one channel, 8000 frames a second, 16000 bytes a
    // second (8000 times 2), 2 bytes a frame, 16 bits a sample. The data that really follows is
    // 400 bytes, 200 frames or 25 ms.
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
    const quint64 huge = 0x7FFFFFFFFFFFFFF0ull; // past the end of the header, the sum exceeds 2^63 - 1
    // In RF64 a 32-bit size of 0xFFFFFFFF means that the real size stands in ds64. That chunk's 28
    // bytes are the file size, the data size and the frame count (half the bytes, at 2 bytes a
    // frame), 8 bytes each, and a table length of 0 in 4.
    return "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(huge, 8) + le(huge, 8) +
           le(huge / 2, 8) + le(0, 4) + "fmt " + le(16, 4) + fmt + "data" + le(0xFFFFFFFF, 4) + pcm;
}
// Sun audio: 16-bit linear at 8 kHz, which the decoder reads but the wave device does not take.
QByteArray sunAudio()
{
    // The header is the 4-byte tag and five 4-byte fields, 24 bytes, which is also the offset
    // given for the data. Then come the data size 800, encoding 3, the rate and one channel; 800
    // bytes are 400 frames, 0.05 s.
    return ".snd" + be(24) + be(800) + be(3) + be(8000) + be(1) + QByteArray(800, '\x20');
}
QByteArray aiff()
{
    const QByteArray comm = QByteArray::fromHex("0001000000640010400BFA00000000000000");
    const QByteArray ssnd = be(0) + be(0) + QByteArray(200, '\x01');
    // The chunk sizes are taken from the built parts, so changing a part keeps the container well
    // formed. Both sizes are even (18 and 208), so no pad byte is needed; a part of odd length
    // would need one.
    const QByteArray body = QByteArray("AIFF") + "COMM" + be(quint32(comm.size())) + comm + "SSND" +
                            be(quint32(ssnd.size())) + ssnd;
    // The FORM size counts the AIFF tag and both chunks, but not its own 8 bytes of tag and size.
    return "FORM" + be(quint32(body.size())) + body;
}
QString openError(TMediaPlayer& player)
{
    // Only EMCIDeviceError is turned into text, and an empty result stands for success. An
    // exception of another type leaves this function and fails the test, so a refusal has to come
    // as this type with a message.
    try {
        player.Open();
    } catch (const EMCIDeviceError& e) {
        return e.Message();
    }
    return QString();
}
// A made file written into `dir`; returns its path.
QString made(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    writeFile(path, bytes);
    return path;
}
} // namespace

// Qt Test runs the slots in the order they are declared, and fills a function's table from its
// _data slot just before running its rows. The order matters here, because the memory check
// compares peaks of the whole process. Each test function makes its own player, while the made
// files of several functions share m_dir.
class TestMediaPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        // A failure in initTestCase keeps the test functions from running, so none of them has to
        // check the shared folder again.
        QVERIFY(m_dir.isValid());
    }

    // First, while the peak memory is still that of an idle player.
    void madeFilesOpenOrAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>(
            "node"); // "file" with the bytes, "fifo", "zero" (a link to /dev/zero), "sparse"
        QTest::addColumn<QByteArray>("bytes");
        // The device travels as an int and is cast back to TMPDeviceTypes in the test.
        QTest::addColumn<int>("device");
        // The text is looked for inside the message, not compared with the whole of it.
        QTest::addColumn<QString>("error"); // empty: opens and plays
        QTest::addColumn<int>("peakGrowthMiB");
        QTest::newRow("1 Hz wave") << "slow.QWV"
                                   << "file" << waveFile(1, 8192) << int(dtWaveAudio) << QString() << 64;
        QTest::newRow("768 kHz wave")
            << "fast.QWV"
            << "file" << waveFile(768000, 8192) << int(dtWaveAudio) << QString() << 64;
        QTest::newRow("RF64 claiming 2^63 bytes")
            << "huge.QWV"
            << "file" << rf64WithHugeSizes() << int(dtWaveAudio) << QString() << 64;
        QTest::newRow("Sun audio as .QWV") << "sun.QWV"
                                           << "file" << sunAudio() << int(dtWaveAudio) << "WAVE 形式" << 64;
        QTest::newRow("AIFF as .QWV") << "aiff.QWV"
                                      << "file" << aiff() << int(dtWaveAudio) << "WAVE 形式" << 64;
        QTest::newRow("FIFO as .QWV") << "fifo.QWV"
                                      << "fifo" << QByteArray() << int(dtWaveAudio) << "を開けません。" << 64;
        QTest::newRow("FIFO as .QWM") << "fifo.QWM"
                                      << "fifo" << QByteArray() << int(dtSequencer) << "を開けません。" << 64;
        QTest::newRow("/dev/zero as .QWV")
            << "zero.QWV"
            << "zero" << QByteArray() << int(dtWaveAudio) << "を開けません。" << 64;
        // The device is left to be chosen from the extension here, so the refusal of a node that
        // is no regular file is checked on that path too.
        QTest::newRow("/dev/zero as .mid")
            << "zero.mid"
            << "zero" << QByteArray() << int(dtAutoSelect) << "を開けません。" << 64;
        // This row and the next differ in the limit the message must name: 1024 MiB for a wave and
        // 16 MiB for MIDI. A file of 5 GiB is past both.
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
        // mkfifo and truncate take the path as bytes in the file system's encoding, not as a
        // QString.
        const QByteArray local = QFile::encodeName(path);
        // Nothing ever writes to the FIFO, so an ordinary blocking open for reading would hang
        // instead of failing. The node has to be recognised before it is opened that way.
        if (node == u"fifo")
            QVERIFY(::mkfifo(local.constData(), 0644) == 0);
        else if (node == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (node == u"sparse")
            QVERIFY(::truncate((writeFile(path, QByteArray()), local.constData()), qint64(5) << 30) == 0);
        else
            writeFile(path, bytes);
        // Read after the file has been made, so that memory used in making it is already part of
        // the baseline.
        const long before = peakMiB();
        TMediaPlayer player(nullptr);
        player.DeviceType = TMPDeviceTypes(device);
        player.FileName = path;
        QElapsedTimer clock;
        clock.start();
        const WorkDone beforeOpen = workDone();
        const QString got = openError(player);
        // A node that never ends (a FIFO, /dev/zero) or a vast sparse file is not read on and on.
        const WorkDone open = workDone() - beforeOpen;
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // The shift binds tighter than the comparison, so the bound is 16 MiB. It catches a file
        // read on and on even where the machine is quick enough to stay within the time limit.
        QVERIFY2(open.bytesRead < qint64(16) << 20, qPrintable(QString::number(open.bytesRead)));
        if (error.isEmpty()) {
            QVERIFY2(got.isEmpty(), qPrintable(got));
            player.Play();
            QCOMPARE(player.Error(), 0);
            // After 300 ms the 768 kHz wave (8192 frames, about 11 ms) and the RF64 one (25 ms)
            // are past their end, while the 1 Hz wave has hardly begun. Close is thus tried both
            // on a finished sound and in the middle of one.
            QTest::qWait(300);
            clock.restart();
            player.Close();
            // Closing does not wait for the sound to end (the 1 Hz wave's lasts over two hours).
            QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(player.Mode(), mpNotReady);
        } else {
            QVERIFY2(got.contains(error), qPrintable(got));
            // A refused open must leave nothing half open behind it.
            QVERIFY(!player.IsOpen());
        }
        qInfo("%s: %s, %lld bytes read, peak +%ld MiB", qPrintable(name),
              got.isEmpty() ? "played" : qPrintable(got), open.bytesRead, peakMiB() - before);
        // The claimed sizes must not turn into allocations: a buffer of the size the RF64 header
        // or the sparse file claims, once filled, would go far past the 64 MiB allowed.
        QVERIFY(peakMiB() - before <= peakGrowthMiB);
    }

    void aBurstOfNotesStopsAtOnce()
    {
        // A million note-ons at tick 0: one render of them takes seconds; stopping drops the rest.
        QTemporaryDir dir;
        const QString burst = dir.filePath(QStringLiteral("burst.QWM"));
        const QString after = dir.filePath(QStringLiteral("after.QWV"));
        writeFile(burst, midiBurst(1000000));
        // 4410 frames at 22050 Hz last 0.2 s, so the wait for this sound's end is short once the
        // burst has been dropped.
        writeFile(after, waveFile(22050, 4410));
        TMediaPlayer player(nullptr);
        player.DeviceType = dtSequencer;
        player.FileName = burst;
        player.Open();
        player.Play();
        QTest::qWait(700); // the audio thread is inside the burst
        QElapsedTimer clock;
        clock.start();
        const WorkDone before = workDone();
        // Mode is asked while the audio thread is busy and is timed by itself, so a call that
        // waited for the render would show up in the printed figures.
        QCOMPARE(player.Mode(), mpPlaying);
        const qint64 mode = clock.elapsed();
        player.Close();
        const qint64 close = clock.elapsed() - mode;
        // The next sound opens and plays to its end: the audio thread has let go of the burst.
        player.DeviceType = dtWaveAudio;
        player.FileName = after;
        // Restarted here so that the time of Open is measured without setting the device and file
        // name.
        clock.restart();
        player.Open();
        const qint64 open = clock.elapsed();
        // Rendering the rest of the burst, had the stop waited for it, would take seconds of the
        // processor's time from here; dropping it takes next to none.
        const WorkDone stopping = workDone() - before;
        const double took = secondsUntilStopped(player, 30);
        qInfo("mode %lld ms, close %lld ms, next open %lld ms, next sound ended after %.2f s, %.3f s of "
              "processor time to stop",
              mode, close, open, took, stopping.cpuSeconds);
        // The bound on elapsed time is loose, since a loaded machine stretches it. The strict
        // check is the one on processor time below, which waiting for a turn does not add to.
        QVERIFY(mode + close + open < 30000);
        // secondsUntilStopped also returns at its limit of 30 s; only this tells a sound that
        // ended from one that was given up on.
        QCOMPARE(player.Mode(), mpStopped);
        QVERIFY2(stopping.cpuSeconds < 0.5, qPrintable(QString::number(stopping.cpuSeconds)));
    }

    void endOfPieceIsNoticedOnTimeAndNotBefore_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("device");
        QTest::addColumn<double>("nominal");
        const Fixture::WaveFile s16 = Fixture::waveOf(1.2, 48000, 1);
        Fixture::WaveFile u8;
        u8.rate = 22050;
        u8.channels = 1;
        u8.bits = 8;
        u8.frames = Fixture::framesOf(1.0, u8.rate) + 1; // an odd data size and its pad byte
        Fixture::MidiPiece fine;
        // A note is 9600 of 19200 ticks, half a quarter note. With so fine a division, an error in
        // turning ticks into time shows up in the length.
        fine.division = 19200;
        fine.notes = 7;
        fine.noteTicks = 9600;
        Fixture::MidiPiece tempoMap;
        tempoMap.format = 1;
        tempoMap.division = 96;
        tempoMap.notes = 6;
        tempoMap.noteTicks = 96;
        // At 96 ticks to the quarter the tempo changes after every second quarter: 0.25 s each,
        // then 0.5 s, then 0.15 s. Six quarter notes end to end take 0.5 + 1.0 + 0.3 = 1.8 s;
        // keeping the first tempo throughout would give 1.5 s, outside the tolerances of the test.
        tempoMap.tempos = {{0, 250000}, {192, 500000}, {384, 150000}};
        QTest::newRow("wave s16 48 kHz")
            << made(m_dir, QStringLiteral("s16.wav"), Fixture::wave(s16)) << int(dtWaveAudio) << 1.2;
        QTest::newRow("wave with pad byte")
            << made(m_dir, QStringLiteral("u8.wav"), Fixture::wave(u8)) << int(dtAutoSelect) << 1.0;
        QTest::newRow("midi fmt0 19200 ppq") << made(m_dir, QStringLiteral("fine.mid"), Fixture::midi(fine))
                                             << int(dtSequencer) << Fixture::midiSeconds(fine);
        QTest::newRow("midi fmt1 tempo map, auto")
            << made(m_dir, QStringLiteral("tempo.mid"), Fixture::midi(tempoMap)) << int(dtAutoSelect)
            << Fixture::midiSeconds(tempoMap);
        // The real files of the wider sweep, when it is there.
        const struct {
            const char* row;
            const char* file;
            int device;
            double nominal;
        } real[] = {{"corpus: wave s16 48 kHz", "wav/alsa-Front_Center.wav", dtWaveAudio, 1.43},
                    {"corpus: wave with pad byte", "wav/pyglet-drums-u8-22050.wav", dtAutoSelect, 2.18},
                    {"corpus: midi fmt0 19200 ppq", "mid/ardour-click-fmt0.mid", dtSequencer, 1.75},
                    {"corpus: midi fmt1 auto", "mid/pd-cyclone-seq-fmt1.mid", dtAutoSelect, 7.43}};
        // A row is added only where corpusPath finds its file, so without the corpus the made
        // files above still cover the test.
        for (const auto& r : real)
            if (const QString path = corpusPath(QString::fromLatin1(r.file)); !path.isEmpty())
                QTest::newRow(r.row) << path << r.device << r.nominal;
    }
    void endOfPieceIsNoticedOnTimeAndNotBefore()
    {
        QFETCH(QString, file);
        QFETCH(int, device);
        QFETCH(double, nominal);
        TMediaPlayer player(nullptr);
        player.DeviceType = TMPDeviceTypes(device);
        player.FileName = file;
        player.Open();
        QCOMPARE(player.Mode(), mpStopped); // opened, not yet playing
        // The length has to be known as soon as the piece is open, before anything has been
        // played.
        const double length = player.Length();
        // The limit lies 2 s beyond the latest end accepted below, so a piece that never stops
        // fails the comparison instead of hanging the test.
        const double took = secondsUntilStopped(player, nominal + 3);
        // The lower bound catches a stop reported while the last of the sound is still to come.
        // The upper one leaves room for the 20 ms polling and for the device to run out.
        QVERIFY2(took >= nominal - 0.1 && took <= nominal + 1.0, qPrintable(QString::number(took)));
        // The length the now-playing line shows is the piece's, and the time played when the piece is
        // found stopped reaches it (on the sound's own clock, which a slow build does not stretch).
        QVERIFY2(std::abs(length - nominal) <= 0.05, qPrintable(QString::number(length)));
        // Position is read after the stop and before Close, so the stopped player must still hold
        // the time it has played.
        QVERIFY2(std::abs(player.Position() - length) <= 0.5, qPrintable(QString::number(player.Position())));
        player.Close();
        QCOMPARE(player.Mode(), mpNotReady);
    }

    void sampledLoopsPlayOnce()
    {
        Fixture::WaveFile looped;
        looped.frames = Fixture::framesOf(0.5);
        // The file itself asks for a repeat, so playing it once means that the player leaves the
        // request aside.
        looped.sampleLoop = true;
        TMediaPlayer player(nullptr);
        player.DeviceType = dtWaveAudio;
        player.FileName = made(m_dir, QStringLiteral("looped.wav"), Fixture::wave(looped));
        player.Open();
        // Played once, its end comes on the sound's own clock at its length, however slowly the
        // machine plays it; a loop would go on for ever.
        const double took = secondsUntilStopped(player, 30);
        // Tells a real end from the 30 s limit, at which a looping sound would still be playing.
        QCOMPARE(player.Mode(), mpStopped);
        qInfo("ended after %.2f s at %.3f s", took, player.Position());
        // One pass ends at 0.5 s; a second would bring the position to about 1.0 s.
        QVERIFY2(player.Position() <= 0.5 + 0.05, qPrintable(QString::number(player.Position())));
    }

    void devicesAndErrors()
    {
        const QString wave =
            made(m_dir, QStringLiteral("pluck.wav"), Fixture::wave(Fixture::waveOf(0.3, 11025)));
        const QString midi = made(m_dir, QStringLiteral("click.mid"), Fixture::midi({}));
        QTemporaryDir dir;
        // Copies the contents under a name chosen for the case, since the extension is what is
        // being varied. QFile::copy does not overwrite, so each name may be used only once in the
        // folder.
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
        // With a device named, the extension does not matter: MIDI data called wave-named.wav
        // opens on the sequencer. With dtAutoSelect the extension decides, in either letter case,
        // and .QWV is refused there although the same data opens as a wave. The last two rows are
        // a path that does not exist and a folder.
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
        // One player goes through all the cases without a Close between them, so Open also meets a
        // device that is still playing. The first refused case follows directly after one that
        // opened and played.
        for (const Case& c : cases) {
            player.DeviceType = c.device;
            player.FileName = c.file;
            const QString error = openError(player);
            if (c.error.isEmpty()) {
                QVERIFY2(error.isEmpty(), qPrintable(c.file + u' ' + error));
                QVERIFY(player.IsOpen());
                player.Play();
                // Mode is read right after Play, while even the short wave of 0.3 s still has
                // sound left.
                QCOMPARE(player.Mode(), mpPlaying);
            } else {
                QVERIFY2(error.contains(c.error), qPrintable(c.file + u' ' + error));
                QVERIFY(!player.IsOpen()); // an open device was closed first, and none is open now
            }
        }
        player.Close();
    }

    // Each file opens, plays and closes, or is refused with an error; `opens` -1: either is right.
    void filesOpenOrAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        // 1 must open, 0 must be refused, and -1 accepts either, as long as the player's state
        // agrees with the outcome.
        QTest::addColumn<int>("opens");
        auto wave = [](Fixture::Encoding encoding, int bits, int channels) {
            Fixture::WaveFile w;
            w.encoding = encoding;
            w.bits = bits;
            w.channels = channels;
            // The count is in frames, so the number of data bytes varies with the encoding, the
            // bits and the channels.
            w.frames = 2000;
            return Fixture::wave(w);
        };
        using E = Fixture::Encoding;
        // The damaged files are cut from good ones or given a wrong tag. 12 bytes keep just the
        // RIFF tag, size and WAVE tag, 30 end inside the format chunk, and 14 are a whole MIDI
        // header with no track after it. Where mid(4) is used, only the four-byte tag at the front
        // is changed.
        const struct {
            const char* name;
            QByteArray bytes;
            int opens;
        } cases[] = {
            {"u8.wav", wave(E::Pcm, 8, 1), 1},
            {"s16.wav", wave(E::Pcm, 16, 2), 1},
            {"s24.wav", wave(E::Pcm, 24, 2), 1},
            {"s32-three-channels.wav", wave(E::Pcm, 32, 3), 1},
            {"float32.wav", wave(E::Float, 32, 2), 1},
            {"float64.wav", wave(E::Float, 64, 1), 1},
            {"ms-adpcm.wav", wave(E::MsAdpcm, 4, 1), 1},
            {"ima-adpcm.wav", wave(E::ImaAdpcm, 4, 2), 1},
            {"no-samples.wav",
             [] {
                 Fixture::WaveFile w;
                 // A wave without a single frame is still well formed: it must open, and the test
                 // expects it to read as playing right after Play, like any other.
                 w.frames = 0;
                 return Fixture::wave(w);
             }(),
             1},
            {"empty.wav", QByteArray(), 0},
            {"riff-header-only.wav", wave(E::Pcm, 16, 2).left(12), 0},
            {"format-chunk-cut.wav", wave(E::Pcm, 16, 2).left(30), 0},
            {"not-riff.wav", QByteArray("RIFX") + wave(E::Pcm, 16, 2).mid(4), 0},
            {"fmt0.mid", Fixture::midi({}), 1},
            {"empty.mid", QByteArray(), 0},
            {"header-only.mid", Fixture::midi({}).left(14), 0},
            {"not-midi.mid", QByteArray("MThx") + Fixture::midi({}).mid(4), 0},
        };
        // The case name is also the file name, so its extension picks the device in the test.
        // u8.wav and s16.wav are names the end-of-piece test uses in the same folder too; its rows
        // have run by the time this table is filled.
        for (const auto& c : cases)
            QTest::newRow(c.name) << made(m_dir, QString::fromLatin1(c.name), c.bytes) << c.opens;
        Fixture::MidiPiece running;
        running.format = 1;
        // Under running status an event may leave out its status byte and take over the one
        // before, so the reader has to remember it from event to event.
        running.runningStatus = true;
        running.tempos = {{0, 400000}, {960, 600000}};
        QTest::newRow("fmt1-running-status.mid")
            << made(m_dir, QStringLiteral("running.mid"), Fixture::midi(running)) << 1;
        // The real files the repository holds, then the wider sweep's.
        QDirIterator own(testData(QStringLiteral("midi-jazzsoft")), {QStringLiteral("*.mid")}, QDir::Files);
        // Only the exceptions are listed. A file in the folder that is not named here is expected
        // to open, so adding a damaged one needs an entry.
        const std::map<QString, int> ownOutcome{{QStringLiteral("test-not-a-midi-file.mid"), 0},
                                                {QStringLiteral("test-corrupt-file-missing-byte.mid"), -1}};
        while (own.hasNext()) {
            own.next();
            const auto known = ownOutcome.find(own.fileName());
            QTest::newRow(qPrintable(QStringLiteral("data: ") + own.fileName()))
                << own.filePath() << (known == ownOutcome.end() ? 1 : known->second);
        }
        if (const QString root = corpusRoot(); !root.isEmpty()) {
            QDirIterator it(root, {QStringLiteral("*.wav"), QStringLiteral("*.mid")}, QDir::Files,
                            QDirIterator::Subdirectories);
            // Damaged files whose sound data is still there to be played, and files no reader takes.
            const QStringList readable{
                QStringLiteral("data_chunk_has_incomplete_chunk_size.wav"),
                QStringLiteral("data_chunk_truncated.wav"),
                QStringLiteral("float_format_chunk_extension_size_incomplete_with_padding_byte.wav"),
                QStringLiteral("smpl_chunk_loop_count_too_high.wav"),
                QStringLiteral("smpl_chunk_truncated.wav"),
                QStringLiteral("smpl_chunk_truncated_sampler_specific_data.wav")};
            const QStringList unreadable{QStringLiteral("test-empty-file.mid"),
                                         QStringLiteral("test-not-a-midi-file.mid")};
            while (it.hasNext()) {
                const QString file = it.next();
                // Either outcome is accepted unless the folder or the name says more.
                int opens = -1;
                // The slashes on both sides keep /invalid/ from being taken for /valid/. The first
                // match decides, so the list of unreadable names counts only outside these
                // folders.
                if (file.contains(u"/valid/") || file.contains(u"/mid/"))
                    opens = 1;
                else if (file.contains(u"/invalid/"))
                    opens = readable.contains(it.fileName()) ? -1 : 0;
                else if (unreadable.contains(it.fileName()))
                    opens = 0;
                // Cuts off the root and the slash after it, which leaves a row name that does not
                // depend on where the corpus lies.
                QTest::newRow(qPrintable(QStringLiteral("corpus: ") + file.mid(root.size() + 1)))
                    << file << opens;
            }
        }
    }
    void filesOpenOrAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(int, opens);
        TMediaPlayer player(nullptr);
        // The device is named outright, so this test leaves the choice by extension out. The
        // comparison minds letter case, and whatever does not end in .wav goes to the sequencer.
        player.DeviceType = file.endsWith(u".wav") ? dtWaveAudio : dtSequencer;
        player.FileName = file;
        const QString error = openError(player);
        // At -1 the outcome is not judged here, but the checks below still hold the player to
        // whichever one it was.
        if (opens >= 0)
            QVERIFY2(error.isEmpty() == bool(opens), qPrintable(error));
        if (error.isEmpty()) {
            QVERIFY(player.IsOpen());
            player.Play();
            QCOMPARE(player.Mode(), mpPlaying);
            player.Close();
            QCOMPARE(player.Mode(), mpNotReady);
        } else {
            QVERIFY(!player.IsOpen());
        }
    }

private:
    // The _data slots write here and their rows read the files later, so the folder has to outlive
    // them both. It is deleted with the test object.
    QTemporaryDir m_dir;
};

QW_TEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
