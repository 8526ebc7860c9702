// What reaches the audio device when the window opens a game sound and a game piece: SDL's disk
// driver writes the device's output to a file, which must not be silence.
#include "TestSupport.h"
#include "platform/Platform.h"
#include "platform/media/AudioConvert.h"
#include "player/Transport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace
{
// A 44.1 kHz mono 16-bit wave whose frame n holds n % 30000 + 1: each stretch of output names the
// frames it came from.
constexpr int RampPeriod = 30000;
float rampSample(qint64 frame)
{
    return float(frame % RampPeriod + 1) / 32768.0f;
}
QByteArray rampWave(qint64 frames)
{
    QByteArray data;
    for (qint64 n = 0; n < frames; ++n) {
        const auto v = quint16(n % RampPeriod + 1);
        data.append(char(v & 0xFF)).append(char(v >> 8));
    }
    QByteArray header("RIFF");
    auto le = [&header](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char((v >> (8 * i)) & 0xFF));
    };
    le(quint32(36 + data.size()), 4);
    header.append("WAVEfmt ");
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(44100, 4);
    le(88200, 4);
    le(2, 2);
    le(16, 2);
    header.append("data");
    le(quint32(data.size()), 4);
    return header + data;
}
// Where the stereo output holds frame `frame` of the ramp followed by the next one; -1 when nowhere.
qsizetype rampAt(const QByteArray& raw, qint64 frame)
{
    const auto* f = reinterpret_cast<const float*>(raw.constData());
    const qsizetype n = raw.size() / qsizetype(sizeof(float));
    const float a = rampSample(frame), b = rampSample(frame + 1);
    for (qsizetype i = 0; i + 3 < n; i += 2)
        if (f[i] == a && f[i + 1] == a && f[i + 2] == b && f[i + 3] == b)
            return i / 2;
    return -1;
}
using Fixture::midiEvent;
constexpr int TicksPerSecond = Fixture::MidiTicksPerSecond;
constexpr int Second = TicksPerSecond;
// An organ (steady while held) on channel 1 with key 60 from `on` to `off` seconds.
QList<std::pair<int, QByteArray>> organ(double on, double off)
{
    return {{0, midiEvent("C013")},
            {int(on * TicksPerSecond), midiEvent("903C64")},
            {int(off * TicksPerSecond), midiEvent("803C00")}};
}
// The RMS of a 16-bit stereo WAV's samples from `from` to `to` seconds, as floats.
double wavRms(const QByteArray& wav, double from, double to)
{
    const qsizetype data = wav.indexOf("data") + 8;
    QByteArray floats;
    const auto* s = reinterpret_cast<const qint16*>(wav.constData() + data);
    const qsizetype n = (wav.size() - data) / 2;
    for (qsizetype i = qsizetype(from * 44100) * 2; i < std::min(n, qsizetype(to * 44100) * 2); ++i) {
        const float v = float(s[i]) / 32768.0f;
        floats.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return rms(floats);
}
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

class TestAudioOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_out = diskDriverOutput(m_dir);
        initApplication();
        QVERIFY(m_here.entered());
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void gameFilesAreHeard_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("entry");
        Fixture::MidiPiece melody;
        melody.format = 1;
        melody.notes = 16;
        QTest::newRow("wave as .QWV") << Fixture::wave(Fixture::waveOf(1.43, 48000, 1)) << "voice.QWV";
        QTest::newRow("MIDI as .QWM") << Fixture::midi(melody) << "melody.QWM";
    }
    void gameFilesAreHeard()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, entry);
        writeFile(entry, bytes);
        TQWForm* f = freshWindow();
        const qint64 before = QFileInfo(m_out).size();
        openEntry(f, entry);
        QTest::qWait(1200);
        f->MediaPlayer1->Close();
        QTest::qWait(100);
        QFile raw(m_out);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        raw.seek(before);
        const QByteArray played = raw.readAll();
        QVERIFY2(played.size() > 44100 * 8 / 2, qPrintable(QString::number(played.size())));
        const double level = rms(played);
        qInfo("%s: %lld bytes, RMS %.4f", qPrintable(entry), qint64(played.size()), level);
        QVERIFY(level > 0.005);
    }

    void theDeviceLetsGoWhenIdleAndOpensAgain()
    {
        writeFile(QStringLiteral("short.QWV"), waveFile(22050, 6615)); // 0.3 s
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(QStringLiteral("short.QWV"));
        f->FileListBox->SetItemIndex(0);
        f->FileListBoxDblClick(f->FileListBox);
        QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Mode() == mpStopped, 3000);
        // The device closes a few seconds after the sound; then nothing runs.
        QTest::qWait(4500);
        const qint64 size = QFileInfo(m_out).size();
        const double cpu = cpuSeconds();
        // Sleeping, so that only the program's own threads count, not the test's event polling.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double used = cpuSeconds() - cpu;
        const qint64 grown = QFileInfo(m_out).size() - size;
        qInfo("idle: %.1f ms of CPU in 5 s, the device's file grew %lld bytes", used * 1000, grown);
        QCOMPARE(grown, 0);
        QVERIFY(used < 0.05); // under 1% of one core
        // The next sound opens the device again and is heard.
        QElapsedTimer clock;
        clock.start();
        f->FileListBoxDblClick(f->FileListBox);
        const qint64 reopened = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Mode() == mpStopped, 3000);
        f->MediaPlayer1->Close();
        QTest::qWait(100);
        const QByteArray played = readFile(m_out); // the disk driver started the file afresh
        qInfo("reopened and started in %lld ms; %lld bytes, RMS %.4f", reopened, qint64(played.size()),
              rms(played));
        QVERIFY(reopened <
                500); // about 1 ms in a release build; the sanitizer build on a loaded machine took 105
        QVERIFY(rms(played) > 0.005);
    }

    void aPausedSoundIsSilentHoldsItsPlaceAndGoesOn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("pauseMs"); // past 3 s the idle device closes under the paused sound
        Fixture::MidiPiece melody;
        melody.format = 1;
        melody.notes = 16;
        const QByteArray tone = Fixture::wave(Fixture::waveOf(8, 44100, 1));
        QTest::newRow("wave, short pause") << tone << "pause.QWV" << 800;
        QTest::newRow("MIDI, short pause") << Fixture::midi(melody) << "pause.QWM" << 800;
        QTest::newRow("wave, the device closes meanwhile") << tone << "idle.QWV" << 4500;
        QTest::newRow("MIDI, the device closes meanwhile") << Fixture::midi(melody) << "idle.QWM" << 4500;
    }
    void aPausedSoundIsSilentHoldsItsPlaceAndGoesOn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, entry);
        QFETCH(int, pauseMs);
        writeFile(entry, bytes);
        TQWForm* f = freshWindow();
        f->RadioGroup1->SetItemIndex(EndPlayNext);
        openEntry(f, entry);
        const int index = f->FileListBox->ItemIndex();
        QTest::qWait(700);
        QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
        f->PauseActionExecute();
        QCOMPARE(f->MediaPlayer1->Mode(), mpPaused);
        const double held = f->MediaPlayer1->Position();
        // What the device had taken before the pause drains within a period or two.
        QTest::qWait(150);
        const qint64 pausedAt = QFileInfo(m_out).size();
        QTest::qWait(pauseMs);
        const QByteArray paused = outputFrom(m_out, pausedAt);
        qInfo("paused at %.3f s: %lld bytes while paused, %lld of them not zero", held, qint64(paused.size()),
              qint64(paused.size() - paused.count('\0')));
        QCOMPARE(paused.count('\0'), paused.size());
        QCOMPARE(f->MediaPlayer1->Position(), held);
        // The playlist waits for the paused sound.
        QCOMPARE(f->MediaPlayer1->Mode(), mpPaused);
        QVERIFY(f->Timer1->Running());
        QCOMPARE(f->FileListBox->ItemIndex(), index);

        const qint64 resumedAt = QFileInfo(m_out).size();
        f->PauseActionExecute();
        QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
        QTest::qWait(700);
        const double later = f->MediaPlayer1->Position();
        const QByteArray resumed = outputFrom(m_out, resumedAt);
        f->StopActionExecute();
        qInfo("resumed: at %.3f s after 0.7 s, RMS %.4f", later, rms(resumed));
        QVERIFY(rms(resumed) > 0.005);
        QVERIFY2(later > held + 0.2 && later < held + 2.0, qPrintable(QString::number(later)));
    }

    void aSeekLandsOnItsFrame_data()
    {
        QTest::addColumn<bool>("whilePaused");
        QTest::addColumn<double>("to");
        QTest::newRow("paused, forward") << true << 2.5;
        QTest::newRow("paused, back") << true << 0.25;
        QTest::newRow("paused, an odd frame") << true << 3.0000453;
        QTest::newRow("playing, forward") << false << 3.5;
    }
    void aSeekLandsOnItsFrame()
    {
        QFETCH(bool, whilePaused);
        QFETCH(double, to);
        writeFile(QStringLiteral("ramp.QWV"), rampWave(44100 * 5));
        TQWForm* f = freshWindow();
        openEntry(f, QStringLiteral("ramp.QWV"));
        QTest::qWait(600);
        if (whilePaused) {
            f->PauseActionExecute();
            QTest::qWait(150);
        }
        const qint64 from = QFileInfo(m_out).size();
        QVERIFY(f->MediaPlayer1->Seek(to));
        QVERIFY(std::abs(f->MediaPlayer1->Position() - to) < 0.001);
        QCOMPARE(f->MediaPlayer1->Mode(), whilePaused ? mpPaused : mpPlaying);
        if (whilePaused)
            f->PauseActionExecute();
        QTest::qWait(400);
        const QByteArray out = outputFrom(m_out, from);
        f->StopActionExecute();
        const qint64 frame = std::llround(to * 44100);
        const qsizetype at = rampAt(out, frame);
        qInfo("frame %lld found %lld frames into the output after the seek", frame, qint64(at));
        QVERIFY(at >= 0);
        if (whilePaused) {
            // Nothing but silence comes before it.
            const QByteArray before = out.left(at * 8);
            QCOMPARE(before.count('\0'), before.size());
        }
    }

    // A seek in a piece: what the device gets from the new place on sounds as the piece sounds there,
    // rendered from its start by the converter: held notes struck again, controllers as of that tick,
    // and nothing left hanging from before.
    void aMidiSeekSoundsAsThePieceDoesThere_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<double>("first"); // a seek before the one measured; negative for none
        QTest::addColumn<double>("to");
        auto piece = [](QList<std::pair<int, QByteArray>> events) {
            return Fixture::midiOf(std::move(events));
        };
        QTest::newRow("a held note sounds from the new place") << piece(organ(0, 9)) << -1.0 << 5.0;
        QTest::newRow("past its note-off a note sounds no more")
            << piece(organ(0, 2) +
                     QList<std::pair<int, QByteArray>>{{9 * TicksPerSecond, midiEvent("903E64")}})
            << -1.0 << 5.5;
        // The channel's volume falls from full to a fifth at 3 s.
        const QByteArray quieter =
            piece(organ(0, 9) + QList<std::pair<int, QByteArray>>{{0, midiEvent("B0077F")},
                                                                  {3 * TicksPerSecond, midiEvent("B00719")}});
        QTest::newRow("forward past a controller") << quieter << -1.0 << 5.0;
        QTest::newRow("back before a controller") << quieter << 6.0 << 1.0;
        // A GS reset at 2 s undoes the quieter volume of 1 s; the organ is struck again after it.
        const QByteArray reset = Fixture::midiOf({{0, midiEvent("C013")},
                                                  {Second, midiEvent("B00719")},
                                                  {2 * Second, midiEvent("F00A411042124000 7F0041F7")},
                                                  {2 * Second + 1, midiEvent("C013")},
                                                  {2 * Second + 1, midiEvent("903C64")},
                                                  {9 * Second, midiEvent("803C00")}});
        QTest::newRow("a reset on the way undoes the controllers before it") << reset << -1.0 << 5.0;
    }
    void aMidiSeekSoundsAsThePieceDoesThere()
    {
        QFETCH(QByteArray, piece);
        QFETCH(double, first);
        QFETCH(double, to);
        QString why;
        AudioConverter* converter = Platform().converter(why);
        QVERIFY2(converter, qPrintable(why));
        QByteArray rendered;
        QVERIFY2(converter->renderMidi(piece, false, rendered, why), qPrintable(why));
        const double expected = wavRms(rendered, to + 0.15, to + 0.65);

        writeFile(QStringLiteral("seek.QWM"), piece);
        TQWForm* f = freshWindow();
        openEntry(f, QStringLiteral("seek.QWM"));
        QTest::qWait(500);
        if (first >= 0) {
            QVERIFY(f->MediaPlayer1->Seek(first));
            QTest::qWait(400);
        }
        const qint64 from = QFileInfo(m_out).size();
        QVERIFY(f->MediaPlayer1->Seek(to));
        QVERIFY(std::abs(f->MediaPlayer1->Position() - to) < 0.001);
        QTest::qWait(800);
        const QByteArray out = outputFrom(m_out, from);
        f->StopActionExecute();
        // 0.15 s on, what the device held from before the seek has long gone.
        const QByteArray window = out.mid(qsizetype(0.15 * 44100) * 8, qsizetype(0.5 * 44100) * 8);
        const double heard = rms(window);
        qInfo("after a seek to %.2f s: RMS %.5f heard, %.5f in the piece there", to, heard, expected);
        QCOMPARE(window.size(), qsizetype(0.5 * 44100) * 8);
        // Silence: 30 dB under the note, where a hanging note or its reverb would be well over.
        if (expected < 1e-3)
            QVERIFY2(heard < 1e-3, qPrintable(QString::number(heard)));
        else
            QVERIFY2(heard > expected / 1.5 && heard < expected * 1.5,
                     qPrintable(QString::number(heard / expected)));
    }

    void theVolumeScalesWhatTheDeviceGets_data()
    {
        QTest::addColumn<double>("volume");
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("a half") << 0.5;
        QTest::newRow("none") << 0.0;
    }
    void theVolumeScalesWhatTheDeviceGets()
    {
        QFETCH(double, volume);
        writeFile(QStringLiteral("steady.QWV"), Fixture::wave(Fixture::waveOf(6, 44100, 1)));
        TQWForm* f = freshWindow();
        QCOMPARE(f->MediaPlayer1->Volume(), 1.0);
        openEntry(f, QStringLiteral("steady.QWV"));
        QTest::qWait(300);
        const qint64 fullFrom = QFileInfo(m_out).size();
        QTest::qWait(500);
        const QByteArray full = outputFrom(m_out, fullFrom);
        f->MediaPlayer1->SetVolume(volume); // while the sound plays
        QTest::qWait(150);
        const qint64 scaledFrom = QFileInfo(m_out).size();
        QTest::qWait(500);
        const QByteArray scaled = outputFrom(m_out, scaledFrom);
        f->StopActionExecute();
        qInfo("RMS %.5f at full volume, %.5f at %.2f", rms(full), rms(scaled), volume);
        QVERIFY(rms(full) > 0.05);
        QVERIFY2(std::abs(rms(scaled) - volume * rms(full)) <= 0.01 * rms(full),
                 qPrintable(QString::number(rms(scaled) / rms(full))));

        // A step up from there is remembered: a new window starts with it, and so does its first sound.
        f->VolumeUpActionExecute();
        const double chosen = std::round(volume * 10 + 1) / 10;
        QCOMPARE(f->MediaPlayer1->Volume(), chosen);
        TQWForm* g = freshWindow();
        QCOMPARE(g->MediaPlayer1->Volume(), chosen);
        openEntry(g, QStringLiteral("steady.QWV"));
        QTest::qWait(300);
        const qint64 nextFrom = QFileInfo(m_out).size();
        QTest::qWait(500);
        const QByteArray next = outputFrom(m_out, nextFrom);
        g->StopActionExecute();
        QVERIFY2(std::abs(rms(next) - chosen * rms(full)) <= 0.01 * rms(full),
                 qPrintable(QString::number(rms(next) / rms(full))));
        for (int i = 0; i < 10; ++i)
            g->VolumeUpActionExecute();
        QCOMPARE(g->MediaPlayer1->Volume(), 1.0); // and back to full for what follows
    }

    void aSignalEndsAPlayerThatHasPlayed_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("TERM") << int(SIGTERM);
        QTest::newRow("INT") << int(SIGINT);
    }
    void aSignalEndsAPlayerThatHasPlayed()
    {
        QFETCH(int, signal);
        writeFile(QStringLiteral("long.QWV"), waveFile(22050, 22050 * 10));
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        player.setProcessEnvironment(env);
        player.start(QStringLiteral(PLAYER_RUNNER), {QStringLiteral("long.QWV")});
        QVERIFY(player.waitForReadyRead(10000)); // "playing"
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(player.processId()), signal);
        QVERIFY(player.waitForFinished(1000));
        qInfo("ended %lld ms after the signal", clock.elapsed());
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), 0);
    }

    void aModuleThatCannotBeLoadedSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("module"); // empty: none beside the program
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << "サウンド再生モジュール（libqwaudio.so）が見つかりません";
        QTest::newRow("not a library")
            << QByteArray("not a library") << "サウンド再生モジュール（libqwaudio.so）を読み込めません：";
    }
    void aModuleThatCannotBeLoadedSaysWhy()
    {
        QFETCH(QByteArray, module);
        QFETCH(QString, message);
        // A copy of the program in a folder of its own, with no module, or a broken one, beside it.
        QTemporaryDir place;
        const QString program = place.filePath(QStringLiteral("bin/player"));
        QDir().mkpath(place.filePath(QStringLiteral("bin")));
        QVERIFY(QFile::copy(QStringLiteral(PLAYER_RUNNER), program));
        if (!module.isEmpty())
            writeFile(place.filePath(QStringLiteral("bin/libqwaudio.so")), module);
        writeFile(QStringLiteral("chime.QWV"), waveFile(22050, 2205));
        QProcess player;
        player.start(program, {QStringLiteral("chime.QWV")});
        QVERIFY(player.waitForFinished(10000));
        const QString said = QString::fromUtf8(player.readAllStandardOutput()).trimmed();
        qInfo("%s", qPrintable(said));
        QCOMPARE(player.exitCode(), 3);
        QVERIFY2(said.startsWith(message), qPrintable(said));
        if (!module.isEmpty())
            QVERIFY(said.size() > message.size() + 5); // the loader's own reason follows
    }

private:
    QTemporaryDir m_dir;
    QString m_out;
    ScopedCurrentFolder m_here{m_dir.path()};
};

QW_TEST_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
