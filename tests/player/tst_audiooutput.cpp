// What reaches the audio device when the window opens a game sound and a game piece: SDL's disk
// driver writes the device's output to a file, which must not be silence.
#include "TestSupport.h"

#include <QTemporaryDir>
#include <cmath>

namespace
{
double rms(const QByteArray& raw)
{
    const auto* samples = reinterpret_cast<const float*>(raw.constData());
    const qsizetype n = raw.size() / qsizetype(sizeof(float));
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}
} // namespace

class TestAudioOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_out = m_dir.filePath(QStringLiteral("device.raw"));
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_out));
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

private:
    QTemporaryDir m_dir;
    QString m_out;
    ScopedCurrentFolder m_here{m_dir.path()};
};

QTEST_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
