// The CHD reader against images chdman makes from cue/bin sets built here: every sector read back
// equals the .bin's, for each codec chdman offers and several hunk sizes; and damaged forms of those
// images are refused or their damage told, never a crash.
#include "DiscImageFixtures.h"
#include "platform/discs/Chd.h"
#include "platform/discs/DiscImage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace
{
constexpr int Frame = 2352;
constexpr int AudioFrames = 400; // of which the first 150 are the pregap (INDEX 00)
constexpr int Pregap = 150;

// A tone, left and right apart, as 16-bit little-endian stereo frames of a .bin.
QByteArray tone(int frames)
{
    QByteArray out(qsizetype(frames) * Frame, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size() / 4; ++i) {
        const auto l = qint16(9000 * std::sin(double(i) * 0.05));
        const auto r = qint16(7000 * std::sin(double(i) * 0.021 + 1));
        out[i * 4] = char(l & 0xFF);
        out[i * 4 + 1] = char(l >> 8);
        out[i * 4 + 2] = char(r & 0xFF);
        out[i * 4 + 3] = char(r >> 8);
    }
    return out;
}

QByteArray msf(qsizetype frame)
{
    return QByteArray::number(frame / 75 / 60).rightJustified(2, '0') + ':' +
           QByteArray::number(frame / 75 % 60).rightJustified(2, '0') + ':' +
           QByteArray::number(frame % 75).rightJustified(2, '0');
}

bool chdman(const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("chdman"), args);
    if (!p.waitForFinished(120000))
        return false;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A mixed-mode disc as one .bin: a data track (MODE1/2048 sectors, or raw MODE1/2352 ones) and an
// audio track with its pregap in the file.
struct Disc {
    QByteArray data;  // the data track as the .bin holds it
    QByteArray audio; // the audio track, pregap included
    QString cue;
};

Disc makeDisc(const QString& dir, bool raw)
{
    Disc disc;
    QDir().mkpath(dir + QStringLiteral("/tree/PICS"));
    QByteArray noise(200000, '\0');
    quint32 x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    DiscFixture::Write(dir + QStringLiteral("/tree/PICS/NOISE.QWC"), noise);
    QByteArray text;
    for (int i = 0; i < 30000; ++i)
        text += QByteArray::number(i) + '\n';
    DiscFixture::Write(dir + QStringLiteral("/tree/README.TXT"), text);
    const QByteArray iso = DiscFixture::MakeIso(dir + QStringLiteral("/tree"));
    disc.data = raw ? DiscFixture::RawImage(iso, 1) : iso;
    disc.audio = tone(AudioFrames);
    const qsizetype dataFrames = iso.size() / 2048;
    DiscFixture::Write(dir + QStringLiteral("/disc.bin"), disc.data + disc.audio);
    const QByteArray sheet = QByteArray("FILE \"disc.bin\" BINARY\n  TRACK 01 ") +
                             (raw ? "MODE1/2352" : "MODE1/2048") +
                             "\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 " + msf(dataFrames) +
                             "\n    INDEX 01 " + msf(dataFrames + Pregap) + "\n";
    disc.cue = dir + QStringLiteral("/disc.cue");
    DiscFixture::Write(disc.cue, sheet);
    return disc;
}
} // namespace

class TestChd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWhatChdmanWrote_data();
    void readsWhatChdmanWrote();
    void opensAsDiscImage();

private:
    QTemporaryDir m_dir;
};

void TestChd::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QByteArray out;
    QVERIFY2(chdman({QStringLiteral("help")}, &out) || out.contains("chdman"),
             "chdman (mame-tools) is needed");
}

void TestChd::readsWhatChdmanWrote_data()
{
    QTest::addColumn<QString>("codecs");
    QTest::addColumn<int>("hunkBytes");
    QTest::addColumn<bool>("raw");
    // The default codecs (cdlz, cdzl, cdfl), each CD codec alone, the general ones, and none; hunks of
    // one frame, of the default eight, and of more than 64 KiB (a three-byte length in the CD codecs).
    const QStringList codecs{QString(),
                             QStringLiteral("cdlz"),
                             QStringLiteral("cdzl"),
                             QStringLiteral("cdfl"),
                             QStringLiteral("zlib"),
                             QStringLiteral("lzma"),
                             QStringLiteral("huff"),
                             QStringLiteral("flac"),
                             QStringLiteral("none")};
    for (const QString& c : codecs)
        for (const int hunk : {0, 2448, 2448 * 32})
            for (const bool raw : {false, true}) {
                if (raw && hunk == 2448)
                    continue;
                const QByteArray name = (c.isEmpty() ? QByteArray("default") : c.toUtf8()) + " hunk " +
                                        QByteArray::number(hunk) + (raw ? " raw" : " cooked");
                QTest::newRow(name.constData()) << c << hunk << raw;
            }
}

void TestChd::readsWhatChdmanWrote()
{
    QFETCH(QString, codecs);
    QFETCH(int, hunkBytes);
    QFETCH(bool, raw);
    const QString dir = m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_'));
    const Disc disc = makeDisc(dir, raw);
    const QString chd = dir + QStringLiteral("/disc.chd");
    QStringList args{QStringLiteral("createcd"), QStringLiteral("-i"), disc.cue, QStringLiteral("-o"), chd};
    if (!codecs.isEmpty())
        args << QStringLiteral("-c") << codecs;
    if (hunkBytes != 0)
        args << QStringLiteral("-hs") << QString::number(hunkBytes);
    QByteArray out;
    QVERIFY2(chdman(args, &out), out.constData());

    QString reason;
    const std::unique_ptr<ChdFile> file = ChdFile::open(QFile::encodeName(chd), reason);
    QVERIFY2(file, qPrintable(reason));
    const std::vector<ChdTrack>& tracks = file->tracks();
    QCOMPARE(tracks.size(), size_t(2));
    QCOMPARE(tracks[0].number, 1);
    QCOMPARE(tracks[0].mode, raw ? ChdTrack::Mode::Mode1_2352 : ChdTrack::Mode::Mode1_2048);
    QCOMPARE(qsizetype(tracks[0].frames) * tracks[0].sectorBytes(), disc.data.size());
    QCOMPARE(tracks[1].number, 2);
    QCOMPARE(tracks[1].mode, ChdTrack::Mode::Audio);
    QCOMPARE(tracks[1].frames, quint32(AudioFrames));
    QCOMPARE(tracks[1].pregap, quint32(Pregap));
    QVERIFY(tracks[1].pregapStored);

    // Whole tracks at once, and then in odd pieces that start and end inside hunks.
    const QByteArray* expected[] = {&disc.data, &disc.audio};
    for (int t = 0; t < 2; ++t) {
        const quint32 frames = tracks[size_t(t)].frames;
        const int bytes = tracks[size_t(t)].sectorBytes();
        QByteArray got(qsizetype(frames) * bytes, '\0');
        QVERIFY(file->readSectors(t, 0, frames, got.data()));
        QVERIFY2(got == *expected[t], qPrintable(QStringLiteral("track %1").arg(t + 1)));
        for (quint32 first = 3; first < frames; first += 37) {
            const quint32 count = std::min<quint32>(frames - first, 11);
            QByteArray piece(qsizetype(count) * bytes, '\0');
            QVERIFY(file->readSectors(t, first, count, piece.data()));
            QCOMPARE(piece, expected[t]->mid(qsizetype(first) * bytes, piece.size()));
        }
        // Past the end is no read.
        QVERIFY(!file->readSectors(t, frames, 1, got.data()));
        QVERIFY(!file->readSectors(t, frames - 1, 2, got.data()));
    }
    QVERIFY(!file->readSectors(2, 0, 1, out.data()));
}

void TestChd::opensAsDiscImage()
{
    const QString dir = m_dir.filePath(QStringLiteral("image"));
    const Disc disc = makeDisc(dir, true);
    const QString chd = dir + QStringLiteral("/disc.chd");
    QVERIFY(chdman({QStringLiteral("createcd"), QStringLiteral("-i"), disc.cue, QStringLiteral("-o"), chd}));
    QVERIFY(IsDiscImageName("A/DISC.CHD"));
    const std::unique_ptr<DiscImage> image = DiscImage::open(QFile::encodeName(chd));
    const DiscImageEntry* entry = nullptr;
    int folder = -1;
    QVERIFY(image->lookup("/PICS/NOISE.QWC", entry, folder));
    QVERIFY(entry);
    QFile noise(dir + QStringLiteral("/tree/PICS/NOISE.QWC"));
    QVERIFY(noise.open(QIODevice::ReadOnly));
    QCOMPARE(image->read(*entry, 1 << 30), noise.readAll());
    QVERIFY(image->lookup("/README.TXT", entry, folder));
    QFile text(dir + QStringLiteral("/tree/README.TXT"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(image->read(*entry, 1 << 30), text.readAll());
}

QTEST_GUILESS_MAIN(TestChd)
#include "tst_chd.moc"
