// The CHD reader against images chdman makes from cue/bin sets built here: every sector read back
// equals the .bin's, for each codec chdman offers and several hunk sizes; and damaged forms of those
// images are refused or their damage told, never a crash.
#include "DiscImageFixtures.h"
#include "platform/discs/Chd.h"
#include "platform/discs/ChdCodecs.h"
#include "platform/discs/DiscImage.h"

#include "platform/Messages.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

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

Disc makeDisc(const QString& dir, bool raw, qsizetype noiseBytes = 200000)
{
    Disc disc;
    QDir().mkpath(dir + QStringLiteral("/tree/PICS"));
    QByteArray noise(noiseBytes, '\0');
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
quint64 be(const QByteArray& b, qsizetype at, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

void put(QByteArray& b, qsizetype at, quint64 v, int bytes)
{
    b.replace(at, bytes, DiscFixture::Be(v, bytes));
}

// Header fields of a version 5 CHD.
enum Field {
    Version = 12,
    Codecs = 16,
    Logical = 32,
    MapOffset = 40,
    MetaOffset = 48,
    HunkBytes = 56,
    UnitBytes = 60,
    ParentSha = 104
};

// Writes bits from the most significant on.
struct BitWriter {
    QByteArray bytes;
    int used = 0;
    void write(quint64 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (used % 8 == 0)
                bytes += '\0';
            if (value >> i & 1)
                bytes[bytes.size() - 1] = char(quint8(bytes.back()) | 0x80 >> (used % 8));
            ++used;
        }
    }
};

struct MapHunk {
    int type;      // 0-3 a codec, 4 stored, 5 a copy of another hunk, 6 from a parent
    quint64 value; // the length of a coded hunk, the hunk a copy repeats
    quint16 crc = 0;
};

// A compressed map of hunks, written as the format describes it (every type a 4-bit code, so that
// the code is complete), with its header; crcFlip spoils the map's CRC.
QByteArray encodeMap(const std::vector<MapHunk>& hunks, quint32 hunkBytes, quint64 firstOffset,
                     quint16 crcFlip = 0)
{
    constexpr int LengthBits = 20, SelfBits = 24, ParentBits = 24;
    BitWriter w;
    for (int i = 0; i < 16; ++i)
        w.write(4, 4);
    for (const MapHunk& h : hunks)
        w.write(quint64(h.type), 4);
    QByteArray raw;
    quint64 offset = firstOffset;
    for (const MapHunk& h : hunks) {
        quint64 length = 0, at = offset;
        if (h.type <= 3) {
            w.write(h.value, LengthBits);
            w.write(h.crc, 16);
            length = h.value;
        } else if (h.type == 4) {
            w.write(h.crc, 16);
            length = hunkBytes;
        } else {
            w.write(h.value, h.type == 5 ? SelfBits : ParentBits);
            at = h.value;
        }
        if (h.type <= 4)
            offset += length;
        raw += char(h.type) + DiscFixture::Be(length, 3) + DiscFixture::Be(at, 6) +
               DiscFixture::Be(h.type <= 4 ? h.crc : 0, 2);
    }
    const quint16 crc =
        ChdCodecs::crc16(reinterpret_cast<const unsigned char*>(raw.constData()), size_t(raw.size()));
    return DiscFixture::Be(quint64(w.bytes.size()), 4) + DiscFixture::Be(firstOffset, 6) +
           DiscFixture::Be(quint16(crc ^ crcFlip), 2) + char(LengthBits) + char(SelfBits) + char(ParentBits) +
           '\0' + w.bytes;
}

// Peak resident memory of this process so far, in KiB.
qint64 peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
} // namespace

using Damage = std::function<void(QByteArray&)>;
Q_DECLARE_METATYPE(Damage)

class TestChd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWhatChdmanWrote_data();
    void readsWhatChdmanWrote();
    void opensAsDiscImage();
    void damagedImages_data();
    void damagedImages();
    void readsFromSeveralThreads();
    void parityMakesCodewords_data();
    void parityMakesCodewords();
    void toldReads_data();
    void toldReads();
    void pathTables_data();
    void pathTables();

private:
    // A disc of 24 MiB of noise in hunks of about 1 MiB, more than the cache holds; made once.
    QString largeHunkDisc(Disc* disc = nullptr);

    QTemporaryDir m_dir;
    Disc m_disc;
    Disc m_large;
    QByteArray m_chd;   // default codecs
    QByteArray m_plain; // no codecs: a map of plain offsets
};

void TestChd::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QByteArray out;
    QVERIFY2(chdman({QStringLiteral("help")}, &out) || out.contains("chdman"),
             "chdman (mame-tools) is needed");
    const QString dir = m_dir.filePath(QStringLiteral("damage"));
    m_disc = makeDisc(dir, false);
    for (const bool plain : {false, true}) {
        const QString chd = dir + (plain ? QStringLiteral("/plain.chd") : QStringLiteral("/disc.chd"));
        QStringList args{QStringLiteral("createcd"), QStringLiteral("-i"), m_disc.cue, QStringLiteral("-o"),
                         chd};
        if (plain)
            args << QStringLiteral("-c") << QStringLiteral("none");
        QVERIFY(chdman(args, &out));
        QFile f(chd);
        QVERIFY(f.open(QIODevice::ReadOnly));
        (plain ? m_plain : m_chd) = f.readAll();
    }
}

QString TestChd::largeHunkDisc(Disc* disc)
{
    const QString dir = m_dir.filePath(QStringLiteral("large"));
    const QString path = dir + QStringLiteral("/disc.chd");
    if (m_large.cue.isEmpty()) {
        m_large = makeDisc(dir, false, 24 << 20);
        if (!chdman({QStringLiteral("createcd"), QStringLiteral("-i"), m_large.cue, QStringLiteral("-o"),
                     path, QStringLiteral("-hs"), QString::number(2448 * 428)})) {
            m_large = Disc();
            return QString();
        }
    }
    if (disc)
        *disc = m_large;
    return path;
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

void TestChd::damagedImages_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<Damage>("damage");
    // The reason it is refused with; empty when it opens and its damage is told by the reads.
    QTest::addColumn<QString>("reason");
    const QString header = DiscImageText::ReasonChdHeader();
    const QString map = DiscImageText::ReasonChdMap();
    const QString metadata = DiscImageText::ReasonChdMetadata();
    const QString parent = DiscImageText::ReasonChdParent();
    auto field = [](int at, quint64 v, int bytes) {
        return Damage([=](QByteArray& b) { put(b, at, v, bytes); });
    };
    auto both = [](Damage a, Damage b) {
        return Damage([=](QByteArray& x) {
            a(x);
            b(x);
        });
    };
    auto cut = [](qsizetype size) { return Damage([=](QByteArray& b) { b.truncate(size); }); };
    // Replaces text of the metadata by text of the same length.
    auto text = [](const char* from, const char* to) {
        return Damage([=](QByteArray& b) {
            const qsizetype at = b.indexOf(from);
            if (at >= 0)
                b.replace(at, qsizetype(std::strlen(to)), to);
        });
    };
    // A map written here replaces chdman's: hunk 0 stored (with a CRC of 0, which its data fails),
    // hunk 1 as given, every other hunk a copy of hunk 0.
    auto newMap = [](MapHunk second, quint16 crcFlip = 0) {
        return Damage([=](QByteArray& b) {
            const quint32 hunkBytes = quint32(be(b, HunkBytes, 4));
            const quint64 hunks = (be(b, Logical, 8) + hunkBytes - 1) / hunkBytes;
            std::vector<MapHunk> list(hunks, MapHunk{5, 0});
            list[0] = MapHunk{4, 0};
            list[1] = second;
            put(b, MapOffset, quint64(b.size()), 8);
            b += encodeMap(list, hunkBytes, 200, crcFlip);
        });
    };

    QTest::newRow("not a CHD") << false << field(0, 'X', 1) << DiscImageText::ReasonChdNotChd();
    QTest::newRow("empty") << false << cut(0) << DiscImageText::ReasonChdNotChd();
    QTest::newRow("version 4") << false << field(Version, 4, 4) << DiscImageText::ReasonChdVersion();
    QTest::newRow("version 6") << false << field(Version, 6, 4) << DiscImageText::ReasonChdVersion();
    QTest::newRow("cut in the header") << false << cut(100) << header;
    QTest::newRow("header length wrong") << false << field(8, 200, 4) << header;
    QTest::newRow("needs a parent") << false << field(ParentSha + 7, 0x5A, 1) << parent;
    QTest::newRow("codec unknown") << false << field(Codecs + 4, 0x61626364, 4)
                                   << DiscImageText::ReasonChdCodec();
    QTest::newRow("codec after none")
        << false << both(field(Codecs + 8, 0, 4), field(Codecs + 12, 0x63647a6c, 4)) << header;
    QTest::newRow("hunk size 0") << false << field(HunkBytes, 0, 4) << header;
    QTest::newRow("hunk size no frames") << false << field(HunkBytes, 19583, 4) << header;
    QTest::newRow("hunk size absurd") << false << field(HunkBytes, 2448u * 800000u, 4) << header;
    QTest::newRow("unit size wrong") << false << field(UnitBytes, 2352, 4) << header;
    QTest::newRow("logical size absurd") << false << field(Logical, 0xFFFFFFFFFFFFull, 8) << header;
    QTest::newRow("logical size past the tracks") << false << field(Logical, 2448u * 4000u, 8) << metadata;
    QTest::newRow("logical size short of the tracks") << false << field(Logical, 2448u * 500u, 8) << metadata;
    QTest::newRow("map offset past the end") << false << field(MapOffset, 1u << 30, 8) << header;
    QTest::newRow("cut in the map") << false << Damage([](QByteArray& b) { b.chop(10); }) << map;
    QTest::newRow("cut in the hunks")
        << false << Damage([](QByteArray& b) { b.truncate(b.size() / 2); }) << header;
    QTest::newRow("map length past the end")
        << false << Damage([](QByteArray& b) { put(b, qsizetype(be(b, MapOffset, 8)), 1u << 30, 4); }) << map;
    QTest::newRow("map bits spoiled") << false << Damage([](QByteArray& b) {
        const qsizetype at = qsizetype(be(b, MapOffset, 8)) + 20;
        b[at] = char(b[at] ^ 0x24);
    }) << map;
    QTest::newRow("map CRC wrong") << false << Damage([](QByteArray& b) {
        const qsizetype at = qsizetype(be(b, MapOffset, 8)) + 10;
        b[at] = char(b[at] ^ 1);
    }) << map;
    QTest::newRow("written map, copies backward") << false << newMap({5, 0}) << QString();
    QTest::newRow("written map, CRC wrong") << false << newMap({5, 0}, 0x100) << map;
    QTest::newRow("written map, copy of itself") << false << newMap({5, 1}) << map;
    QTest::newRow("written map, copy forward") << false << newMap({5, 2}) << map;
    QTest::newRow("written map, copy past the hunks") << false << newMap({5, 100000}) << map;
    QTest::newRow("written map, from a parent") << false << newMap({6, 0}) << parent;
    QTest::newRow("written map, codec not named") << false << newMap({3, 100}) << map;
    QTest::newRow("written map, past the end") << false << newMap({0, 1000000}) << QString();
    QTest::newRow("hunk data spoiled") << false << Damage([](QByteArray& b) {
        for (qsizetype at = 400; at < 420; ++at)
            b[at] = char(b[at] ^ 0x5A);
    }) << QString();
    QTest::newRow("codecs swapped") << false << Damage([](QByteArray& b) {
        const QByteArray first = b.mid(Codecs, 4);
        b.replace(Codecs, 4, b.mid(Codecs + 4, 4));
        b.replace(Codecs + 4, 4, first);
    }) << QString();
    QTest::newRow("metadata past the end") << false << field(MetaOffset, 1u << 30, 8) << metadata;
    QTest::newRow("metadata loops") << false << Damage([](QByteArray& b) {
        const qsizetype at = qsizetype(be(b, MetaOffset, 8));
        put(b, at + 8, quint64(at), 8);
    }) << metadata;
    QTest::newRow("metadata length absurd")
        << false << Damage([](QByteArray& b) { put(b, qsizetype(be(b, MetaOffset, 8)) + 5, 0xFFFFFF, 3); })
        << metadata;
    QTest::newRow("no track metadata") << false << Damage([](QByteArray& b) {
        for (qsizetype at = b.indexOf("CHT2"); at >= 0; at = b.indexOf("CHT2", at))
            b.replace(at, 4, "XYZW");
    }) << DiscImageText::ReasonChdNotCd();
    QTest::newRow("track 0") << false << text("TRACK:1 ", "TRACK:0 ") << metadata;
    QTest::newRow("track numbers with a gap") << false << text("TRACK:2 ", "TRACK:5 ") << metadata;
    QTest::newRow("track type unknown") << false << text("TYPE:MODE1 ", "TYPE:MODEX ") << metadata;
    QTest::newRow("track frames past the hunks") << false << text("FRAMES:400 ", "FRAMES:999 ") << metadata;
    QTest::newRow("track frames absurd") << false << text("FRAMES:400 ", "FRAMES:9e9 ") << metadata;
    QTest::newRow("pregap past the track") << false << text("PREGAP:150 ", "PREGAP:950 ") << metadata;
    QTest::newRow("plain, cut in the hunks")
        << true << Damage([](QByteArray& b) { b.truncate(b.size() / 2); }) << QString();
    QTest::newRow("plain, hunk past the end")
        << true << Damage([](QByteArray& b) { put(b, qsizetype(be(b, MapOffset, 8)) + 8, 0x7FFFFF, 4); })
        << QString();
    QTest::newRow("plain, map in the header") << true << field(MapOffset, 0, 8) << header;
}

void TestChd::damagedImages()
{
    QFETCH(bool, plain);
    QFETCH(Damage, damage);
    QFETCH(QString, reason);
    QByteArray bytes = plain ? m_plain : m_chd;
    damage(bytes);
    QVERIFY(bytes != (plain ? m_plain : m_chd));
    const QString path = m_dir.filePath(QStringLiteral("damaged.chd"));
    QVERIFY(DiscFixture::Write(path, bytes));
    const qint64 before = peakKib();

    QString why;
    const std::unique_ptr<ChdFile> file = ChdFile::open(QFile::encodeName(path), why);
    if (!reason.isEmpty()) {
        QVERIFY(!file);
        QCOMPARE(why, reason);
        return;
    }
    QVERIFY2(file, qPrintable(why));
    // It opens: the damage is told by a read that fails, and no read gives bytes that are not the disc's.
    const QByteArray* expected[] = {&m_disc.data, &m_disc.audio};
    bool allRead = true;
    const std::vector<ChdTrack>& tracks = file->tracks();
    QCOMPARE(tracks.size(), size_t(2));
    for (int t = 0; t < 2; ++t) {
        const int bytesPer = tracks[size_t(t)].sectorBytes();
        QByteArray sector(bytesPer, '\0');
        for (quint32 f = 0; f < tracks[size_t(t)].frames; ++f) {
            if (!file->readSectors(t, f, 1, sector.data())) {
                allRead = false;
                continue;
            }
            QCOMPARE(sector, expected[t]->mid(qsizetype(f) * bytesPer, bytesPer));
        }
    }
    QVERIFY(!allRead);
    // Bounded by the image's real structure: a few megabytes at the most.
    QVERIFY2(peakKib() - before < 64 * 1024, qPrintable(QString::number(peakKib() - before)));
}

// Readers on several threads at once, each in its own order (runs forward, runs backward, single
// sectors here and there), all get the disc's bytes: the cache and the workers ahead of them are
// shared. The disc is of hunks of about 1 MiB, more of them than the cache keeps, so that hunks are
// dropped and decoded again while others are read.
void TestChd::readsFromSeveralThreads()
{
    Disc disc;
    const QString path = largeHunkDisc(&disc);
    QVERIFY(!path.isEmpty());
    QString why;
    const std::unique_ptr<ChdFile> file = ChdFile::open(QFile::encodeName(path), why);
    QVERIFY2(file, qPrintable(why));
    const QByteArray* expected[] = {&disc.data, &disc.audio};
    std::atomic<int> wrong{0}, reads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            quint32 x = quint32(t) * 2654435761u + 1;
            for (int i = 0; i < 400; ++i) {
                x = x * 1103515245u + 12345u;
                const int track = int(x >> 31);
                const ChdTrack& info = file->tracks()[size_t(track)];
                const quint32 count = t % 2 == 0 ? 1 + (x >> 8) % 40 : 1;
                const quint32 first = t % 3 == 0 ? (info.frames - count) - quint32(i) % (info.frames - count)
                                                 : (x >> 4) % (info.frames - count + 1);
                QByteArray got(qsizetype(count) * info.sectorBytes(), Qt::Uninitialized);
                ++reads;
                if (!file->readSectors(track, first, count, got.data()) ||
                    got != expected[track]->mid(qsizetype(first) * info.sectorBytes(), got.size()))
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(reads.load(), 6 * 400);
    QCOMPARE(wrong.load(), 0);
}

// The parity a CD codec's sectors get back makes every P column (24 bytes and its two) and every Q
// diagonal (43 and its two) a codeword of the Reed-Solomon code over GF(2^8) whose generator has the
// roots 1 and 2: the bytes add up to zero, and so do they weighted by the powers of 2, the last byte's
// by 2^0. Checked here with the field's arithmetic alone, apart from the reader's tables.
void TestChd::parityMakesCodewords_data()
{
    QTest::addColumn<QByteArray>("sector");
    QByteArray zeros(2352, '\0');
    QByteArray ones(2352, '\xFF');
    QByteArray noise(2352, '\0');
    quint32 x = 99;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    QByteArray single = zeros;
    single[2075] = char(0x80); // the last byte P covers, with the top bit that the field's reduction uses
    QTest::newRow("zeros") << zeros;
    QTest::newRow("all ones") << ones;
    QTest::newRow("noise") << noise;
    QTest::newRow("one byte") << single;
}

void TestChd::parityMakesCodewords()
{
    QFETCH(QByteArray, sector);
    auto* s = reinterpret_cast<unsigned char*>(sector.data());
    ChdCodecs::writeParity(s);
    auto twice = [](quint8 v) { return quint8((v << 1) ^ ((v & 0x80) ? 0x1D : 0)); };
    // The word-wise layout: byte 12 on is 16-bit words, a column of a byte plane every other byte.
    auto check = [&](int columns, int length, int parityAt, auto position) {
        for (int c = 0; c < columns; ++c) {
            quint8 sum = 0, weighted = 0;
            for (int i = 0; i < length + 2; ++i) {
                const quint8 v =
                    i < length ? s[12 + position(c, i)] : s[parityAt + c + (i - length) * columns];
                sum ^= v;
                weighted = quint8(twice(weighted) ^ v);
            }
            if (sum != 0 || weighted != 0)
                return false;
        }
        return true;
    };
    QVERIFY2(check(86, 24, 2076, [](int c, int i) { return c + 86 * i; }), "P");
    QVERIFY2(check(52, 43, 2248, [](int c, int i) { return ((c >> 1) * 86 + (c & 1) + 88 * i) % 2236; }),
             "Q");
}

// Reads told of ahead (willRead) give what the same reads of the image untold give, byte for byte and
// failure for failure: runs told past a track's end or beyond it, more than the cache holds (hunks of
// about 1 MiB), and a damaged hunk, whose damage only the read tells.
void TestChd::toldReads_data()
{
    QTest::addColumn<bool>("largeHunks");
    QTest::addColumn<bool>("spoiled");
    // Where the told run starts, from the track's start (or its end, when negative), and its length;
    // 0 for the whole track.
    QTest::addColumn<int>("first");
    QTest::addColumn<quint32>("count");
    QTest::newRow("whole tracks") << false << false << 0 << 0u;
    QTest::newRow("over the end") << false << false << -5 << 1000u;
    QTest::newRow("beyond the end") << false << false << 10000000 << 5u;
    QTest::newRow("count absurd") << false << false << 3 << 0xFFFFFFFFu;
    QTest::newRow("damaged hunk") << false << true << 0 << 0u;
    QTest::newRow("more than the cache") << true << false << 0 << 0u;
}

void TestChd::toldReads()
{
    QFETCH(bool, largeHunks);
    QFETCH(bool, spoiled);
    QFETCH(int, first);
    QFETCH(quint32, count);
    QString path = m_dir.filePath(QStringLiteral("told.chd"));
    if (largeHunks) {
        path = largeHunkDisc();
        QVERIFY(!path.isEmpty());
    } else {
        QByteArray bytes = m_chd;
        if (spoiled)
            for (qsizetype at = 400; at < 420; ++at)
                bytes[at] = char(bytes[at] ^ 0x5A);
        QVERIFY(DiscFixture::Write(path, bytes));
    }
    QString why;
    const std::unique_ptr<ChdFile> told = ChdFile::open(QFile::encodeName(path), why);
    QVERIFY2(told, qPrintable(why));
    const std::unique_ptr<ChdFile> untold = ChdFile::open(QFile::encodeName(path), why);
    QVERIFY2(untold, qPrintable(why));
    const std::vector<ChdTrack>& tracks = told->tracks();
    for (int t = 0; t < int(tracks.size()); ++t) {
        const quint32 frames = tracks[size_t(t)].frames;
        const quint32 from = first < 0 ? frames - quint32(-first) : quint32(first);
        told->willRead(t, from, count == 0 ? frames : count);
    }
    int failed = 0;
    // Forward in runs of 7, then backward a frame at a time: told hunks are taken, passed over and
    // taken again.
    for (int t = 0; t < int(tracks.size()); ++t) {
        const quint32 frames = tracks[size_t(t)].frames;
        const int bytesPer = tracks[size_t(t)].sectorBytes();
        auto compare = [&](quint32 at, quint32 n) {
            QByteArray a(qsizetype(n) * bytesPer, '\0'), b(qsizetype(n) * bytesPer, '\1');
            const bool readTold = told->readSectors(t, at, n, a.data());
            const bool readUntold = untold->readSectors(t, at, n, b.data());
            failed += readUntold ? 0 : 1;
            return readTold == readUntold && (!readTold || a == b);
        };
        for (quint32 at = 0; at < frames; at += 7)
            QVERIFY2(compare(at, std::min<quint32>(7, frames - at)), qPrintable(QString::number(at)));
        for (quint32 at = frames; at-- > 0;)
            QVERIFY2(compare(at, 1), qPrintable(QString::number(at)));
    }
    // The damaged image's damage is told, and only there.
    QCOMPARE(failed > 0, spoiled);
}

// A disc's folders are told of from its path table before they are read: a path table that is
// wrong (past the disc's end, of an absurd size, naming sectors past the end) changes nothing of
// what the disc lists.
void TestChd::pathTables_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<quint32>("value");
    // The little-endian path table's size is at byte 132 of the primary volume descriptor, its first
    // sector at byte 140.
    QTest::newRow("as made") << 0 << 0u;
    QTest::newRow("table past the end") << 140 << 0x7FFFFFF0u;
    QTest::newRow("table size absurd") << 132 << 0xFFFFFFFFu;
    QTest::newRow("table size 0") << 132 << 0u;
    QTest::newRow("table at sector 0") << 140 << 0u;
    QTest::newRow("table at the descriptor") << 140 << 16u;
}

void TestChd::pathTables()
{
    QFETCH(int, at);
    QFETCH(quint32, value);
    const QString dir = m_dir.filePath(QStringLiteral("pathtable"));
    QDir().mkpath(dir + QStringLiteral("/tree"));
    for (int i = 0; i < 40; ++i) {
        const QString folder = dir + QStringLiteral("/tree/D%1/E%2").arg(i).arg(i % 3);
        QDir().mkpath(folder);
        DiscFixture::Write(folder + QStringLiteral("/F%1.TXT").arg(i), QByteArray::number(i));
    }
    QByteArray iso = DiscFixture::MakeIso(dir + QStringLiteral("/tree"));
    for (int i = 0; at != 0 && i < 4; ++i)
        iso[16 * 2048 + at + i] = char(value >> (8 * i));
    DiscFixture::Write(dir + QStringLiteral("/disc.iso"), iso);
    const QString cue = dir + QStringLiteral("/disc.cue");
    DiscFixture::Write(cue, DiscFixture::CueSheet(QStringLiteral("disc.iso"), "MODE1/2048"));
    const QString chd = dir + QStringLiteral("/disc.chd");
    QFile::remove(chd);
    QVERIFY(chdman({QStringLiteral("createcd"), QStringLiteral("-i"), cue, QStringLiteral("-o"), chd}));
    auto listing = [](const DiscImage& image) {
        QStringList names;
        for (int f = 0; f < image.folderCount(); ++f)
            for (const DiscImageEntry& e : image.entries(f))
                names << QString::number(f) + u'/' + QString::fromUtf8(e.name) + u' ' +
                             QString::number(e.lsn);
        return names;
    };
    const QStringList fromChd = listing(*DiscImage::open(QFile::encodeName(chd)));
    QCOMPARE(fromChd, listing(*DiscImage::open(QFile::encodeName(cue))));
    QVERIFY(fromChd.size() >= 120);
}

QTEST_GUILESS_MAIN(TestChd)
#include "tst_chd.moc"
