// The disc image reader: every container and name form, refused images, damage passed over.
#include "DiscImageFixtures.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/discs/DiscImage.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Builds disc images in a temporary folder, opens them through DiscImage and compares folder
// listings, file bytes and refusal messages with what went into them; the cue sheet reader and the
// image name check are tested directly as well. initTestCase must come first, because it makes the
// source tree, the expected contents in m_files and the plain image m_plain that the other tests
// wrap, cut or patch. write() turns a file system image into a named container and open() hands
// the result to the reader. Most tests are a pair: a _data slot lists the rows and the slot of the
// same name runs once for each row. The files share one folder, so a later row with the same stem
// overwrites what an earlier one left there.
QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromUtf8(n);
    return out;
}

// The names are sorted, so the order in which the image lists its entries is not tested. The sort
// goes by character code, with capitals before small letters, and expected lists must be written
// that way: "Vex.ico" comes before "readme".
QStringList namesOf(const DiscImage& image, int folder)
{
    QStringList names;
    for (const DiscImageEntry& e : image.entries(folder))
        names << QString::fromUtf8(e.name);
    names.sort();
    return names;
}

// The generator is seeded, so the same size and seed give the same bytes on each run and a failure
// can be repeated. Callers use different seeds for different files, which makes bytes taken from
// the wrong file show up as a mismatch.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The bytes are read as unsigned because a plain char above 0x7F would be sign-extended and spoil
// the higher bits. The bytes 14 00 00 00 give 20. The caller must make sure that four bytes exist
// at the offset.
quint32 le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Sets both halves of an ISO 9660 both-endian 32-bit field.
void set733(QByteArray& b, qsizetype at, quint32 v)
{
    // The first pass writes the lowest byte at both outer ends and the following passes work
    // inwards, so the little-endian half comes first and the big-endian half after it. 0x12345678
    // becomes 78 56 34 12 12 34 56 78.
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char(v >> (8 * i));
        b[at + 7 - i] = char(v >> (8 * i));
    }
}

// The offset of the directory record whose name starts with prefix in the directory at lsn.
qsizetype recordOf(const QByteArray& iso, quint32 lsn, const QByteArray& prefix)
{
    // Just the first sector of the directory is searched, which is enough for the small folders
    // made here.
    const qsizetype start = qsizetype(lsn) * 2048;
    // A length byte of zero marks the end of the records in a sector. Stopping there also keeps
    // the loop from standing still, since the step to the next record is that same length.
    for (qsizetype at = start; at < start + 2048 && iso.at(at) != 0;) {
        const int length = static_cast<unsigned char>(iso.at(at));
        // In a directory record byte 32 holds the length of the name and the name starts at byte
        // 33. Matching a prefix lets callers leave out the extension and any version suffix, as in
        // "PIC" for PIC.QWC.
        if (iso.mid(at + 33, static_cast<unsigned char>(iso.at(at + 32))).startsWith(prefix))
            return at;
        at += length;
    }
    // No real offset is negative, so -1 can stand for a name that was not found.
    return -1;
}

// The primary volume descriptor is in sector 16, and the record of the root folder lies 156 bytes
// into it, at offset 32924. As in any directory record, the extent's first sector is at +2 and its
// size in bytes at +10.
constexpr qsizetype RootRecord = 16 * 2048 + 156;

// One value for each way of spoiling an image. They pass through the test table as int and are
// cast back for the switch in passesOverDamage, which does the patching.
enum Damage {
    FolderAtParent,
    FolderAtItself,
    FileExtentPastEnd,
    FileSizePastEnd,
    FolderSizeHuge,
    NameWithControlByte,
    NameWithSlash,
    RecordShorterThanHeader,
    NameLongerThanRecord,
    RootPastEnd,
    RockRidgeNameLongerThanRecord,
    RecordPastItsSector,
};
// Read calls this process has made, and bytes it has read, as the system counts them.
struct ReadCount {
    // -1 means that the system gave no count, so a caller can tell a missing /proc/self/io from a
    // process that has read nothing.
    qint64 calls = -1;
    qint64 bytes = -1;
};
// Takes a snapshot of the counters Linux keeps for this process. Two snapshots subtracted give the
// reads made between them, including the few that the second snapshot needs for itself, so limits
// set on the difference must leave some room.
ReadCount readsSoFar()
{
    ReadCount count;
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& line : io.readAll().split('\n')) {
            // Both labels are six characters long with their colon, hence mid(6) in either branch.
            // The rest of the line is a blank and a decimal number.
            if (line.startsWith("syscr:"))
                count.calls = line.mid(6).trimmed().toLongLong();
            else if (line.startsWith("rchar:"))
                count.bytes = line.mid(6).trimmed().toLongLong();
        }
    return count;
}
} // namespace

// Qt Test runs the private slots of one object of this class, so the members are set once and then
// shared by the tests. m_dir deletes the folder with everything written into it when the object
// goes away.
class TestDiscImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder tree that MakeIso packs. It stays unchanged after initTestCase, so images made
    // from it with different options hold the same files.
    QString m_src;
    QMap<QByteArray, QByteArray> m_files; // path inside the image, as Joliet and Rock Ridge name it
    // The image made without Joliet or Rock Ridge, so its names are in the upper-case ISO 9660
    // form: README and DATA/LONG_NAM.QWD. Tests that patch it work on a copy.
    QByteArray m_plain;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the image in the form a container names and returns the file to open.
    QString write(const QByteArray& iso, const QString& container, const QString& stem)
    {
        using namespace DiscFixture;
        // The simplest form: the file system's 2048-byte sectors are the file, with no sheet or
        // table around them.
        if (container == u"iso") {
            Write(path(stem + QStringLiteral(".iso")), iso);
            return path(stem + QStringLiteral(".iso"));
        }
        // The data file is called .img here, so the sheet has to be followed by the name it gives
        // and not by a guess at a .bin of the same stem.
        if (container == u"cue2048") {
            Write(path(stem + QStringLiteral(".img")), iso);
            Write(path(stem + QStringLiteral(".cue")), CueSheet(stem + QStringLiteral(".img"), "MODE1/2048"));
            return path(stem + QStringLiteral(".cue"));
        }
        // A .cue of the same stem may remain from an earlier row, because the rows of
        // readsEveryForm share one stem. It is removed so that the reader has to find the raw
        // sector layout from the .bin alone.
        if (container == u"lonebin") {
            Write(path(stem + QStringLiteral(".bin")), RawImage(iso, 2));
            QFile::remove(path(stem + QStringLiteral(".cue")));
            return path(stem + QStringLiteral(".bin"));
        }
        if (container.startsWith(u"nrg")) {
            // "nrg-new-2048", "nrg-old-2352", "nrg-etnf-2048" …: the footer form and the track's sectors.
            const bool newForm = !container.contains(u"old");
            // The parts of the name are tested one by one and may be combined. "nrg-old-etnf-2352"
            // gives the old footer, raw MODE1 sectors and mode 5, while "nrg-new-mode2-2352" gives
            // the new footer, raw MODE2 sectors and mode 6.
            const bool raw = container.endsWith(u"2352");
            const QByteArray track = raw ? RawImage(iso, container.contains(u"mode2") ? 2 : 1) : iso;
            const int mode = raw ? (container.contains(u"mode2") ? 6 : 5) : 0;
            QByteArray nrg = NrgImage(track, raw ? 2352 : 2048, mode, newForm);
            // This form describes the track with another kind of chunk than NrgImage writes, so
            // the image is put together again by hand: filler, track, chunk list, footer.
            if (container.contains(u"etnf")) {
                nrg = QByteArray(NeroLead, '\x55') + track;
                // Taken before the chunks are appended, because the footer must point at the first
                // of them, directly behind the track.
                const qsizetype list = nrg.size();
                nrg += NeroEtn(newForm, NeroLead, quint64(track.size()), mode) +
                       NeroChunk("END!", QByteArray()) + NeroFooter(quint64(list), newForm);
            }
            Write(path(stem + QStringLiteral(".nrg")), nrg);
            return path(stem + QStringLiteral(".nrg"));
        }
        if (container == u"cue-tracks") {
            // The data track first, then audio in the same file: the first track holds the file system,
            // and ends where the audio begins.
            const int audio = 20;
            Write(path(stem + QStringLiteral(".bin")), RawImage(iso, 1) + noise(audio * 2352, 11));
            // A sheet gives times in minutes, seconds and frames, with 75 frames to the second and
            // one sector to a frame. The audio starts after the last data sector: for 400 data
            // sectors that is 400 / 75 = 5 seconds and 25 frames left over, written 00:05:25.
            const int at = int(iso.size() / 2048);
            Write(path(stem + QStringLiteral(".cue")),
                  CueSheet(stem + QStringLiteral(".bin"), "MODE1/2352") +
                      QStringLiteral("  TRACK 02 AUDIO\n    INDEX 01 %1:%2:%3\n")
                          .arg(at / 75 / 60, 2, 10, QLatin1Char('0'))
                          .arg(at / 75 % 60, 2, 10, QLatin1Char('0'))
                          .arg(at % 75, 2, 10, QLatin1Char('0'))
                          .toLatin1());
            return path(stem + QStringLiteral(".cue"));
        }
        if (container == u"cue-files") {
            // Each track in a file of its own: the first file, of the first track, is the one read.
            Write(path(stem + QStringLiteral(".bin")), RawImage(iso, 2));
            // The other two files hold noise with no file system in it. If the reader took one of
            // them for the first track, the image would fail to open or show the wrong tree.
            Write(path(stem + QStringLiteral("-2.bin")), noise(20 * 2352, 12));
            Write(path(stem + QStringLiteral("-3.bin")), noise(40 * 2048, 13));
            // CueSheet numbers its track 01, so the second and third pieces are renumbered before
            // they are joined into one sheet.
            Write(
                path(stem + QStringLiteral(".cue")),
                CueSheet(stem + QStringLiteral(".bin"), "MODE2/2352") +
                    CueSheet(stem + QStringLiteral("-2.bin"), "AUDIO").replace("TRACK 01", "TRACK 02") +
                    CueSheet(stem + QStringLiteral("-3.bin"), "MODE1/2048").replace("TRACK 01", "TRACK 03"));
            return path(stem + QStringLiteral(".cue"));
        }
        // What is left is "raw1", "raw2" and "bin". A name matched by no branch ends up here too
        // and is written as raw MODE1 with a sheet, so a misspelt container in a row does not fail
        // by itself.
        const int mode = container == u"raw2" ? 2 : 1;
        Write(path(stem + QStringLiteral(".bin")), RawImage(iso, mode));
        Write(path(stem + QStringLiteral(".cue")),
              CueSheet(stem + QStringLiteral(".bin"), mode == 2 ? "MODE2/2352" : "MODE1/2352"));
        // "bin" writes the same pair of files as "raw1" but returns the .bin, so the reader is
        // given the data file while its sheet lies beside it.
        return path(container == u"bin" ? stem + QStringLiteral(".bin") : stem + QStringLiteral(".cue"));
    }

    // The reader takes the file name as bytes in the system's encoding. A refused image shows as
    // an EDiscImageError thrown from here, not as a null pointer.
    std::unique_ptr<DiscImage> open(const QString& file) { return DiscImage::open(QFile::encodeName(file)); }

private slots:
    // Qt Test calls this once before the other slots and runs none of them if it fails, so they
    // may rely on m_files and m_plain being filled.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_src = m_dir.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(m_src + QStringLiteral("/DATA/DEEP")));
        // The sizes are chosen for their sector edges: 300000 bytes are 146 full sectors and 992
        // bytes more, 5000 are two sectors and 904 bytes, 2048 is exactly one sector, and X.QWC is
        // empty.
        m_files = {{"Vex.ico", "marker"},
                   {"PIC.QWC", noise(5000, 1)},
                   {"readme", "text"},
                   {"DATA/SND.QWV", noise(300000, 2)},
                   {"DATA/Long name.QWD", noise(2048, 3)},
                   {"DATA/DEEP/X.QWC", QByteArray()}};
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            QVERIFY(DiscFixture::Write(m_src + u'/' + QString::fromUtf8(it.key()), it.value()));
        m_plain = DiscFixture::MakeIso(m_src);
        // An empty result means that the tool that makes the images did not deliver one. Stopping
        // here gives that as the single reason, instead of a failure in each test that follows.
        QVERIFY2(!m_plain.isEmpty(), "genisoimage is needed (tools/setup.sh installs it)");
    }

    void readsEveryForm_data()
    {
        // The options go to MakeIso, the container to write(), and the last two columns are the
        // sorted listings expected for the root and for DATA.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("root");
        QTest::addColumn<QStringList>("data");
        // Without an extension the image has short upper-case names: "readme" shows as README, and
        // "Long name.QWD" is cut to eight characters with the blank replaced, giving LONG_NAM.QWD.
        // With Joliet or Rock Ridge the names come back as they were on disk.
        const QStringList isoRoot = names({"DATA", "PIC.QWC", "README", "VEX.ICO"});
        const QStringList isoData = names({"DEEP", "LONG_NAM.QWD", "SND.QWV"});
        const QStringList longRoot = names({"DATA", "PIC.QWC", "Vex.ico", "readme"});
        const QStringList longData = names({"DEEP", "Long name.QWD", "SND.QWV"});
        QTest::newRow("ISO 9660 names, .iso") << QStringList() << QStringLiteral("iso") << isoRoot << isoData;
        QTest::newRow("Joliet, .iso") << names({"-J"}) << QStringLiteral("iso") << longRoot << longData;
        QTest::newRow("Rock Ridge, .iso") << names({"-R"}) << QStringLiteral("iso") << longRoot << longData;
        QTest::newRow("Rock Ridge and Joliet, .iso")
            << names({"-R", "-J"}) << QStringLiteral("iso") << longRoot << longData;
        QTest::newRow("MODE1/2048 cue") << names({"-J"}) << QStringLiteral("cue2048") << longRoot << longData;
        QTest::newRow("MODE1/2352 cue") << names({"-J"}) << QStringLiteral("raw1") << longRoot << longData;
        QTest::newRow("MODE2/2352 cue") << names({"-R"}) << QStringLiteral("raw2") << longRoot << longData;
        QTest::newRow("MODE2/2352, ISO names")
            << QStringList() << QStringLiteral("raw2") << isoRoot << isoData;
        // Their audio tracks are wave files in a folder of their own.
        const QStringList withAudio = QStringList{QStringLiteral("CDDA")} + longRoot;
        // CDDA is put in front of the other names because it also sorts before DATA, which keeps
        // the expected list in the order namesOf returns.
        QTest::newRow("cue of a data track and an audio track")
            << names({"-J"}) << QStringLiteral("cue-tracks") << withAudio << longData;
        QTest::newRow("cue of a file for each track")
            << names({"-R"}) << QStringLiteral("cue-files") << withAudio << longData;
        QTest::newRow(".bin beside its .cue")
            << names({"-J"}) << QStringLiteral("bin") << longRoot << longData;
        QTest::newRow("raw .bin without a cue")
            << names({"-J"}) << QStringLiteral("lonebin") << longRoot << longData;
        QTest::newRow(".nrg, NER5 footer, MODE1/2048")
            << names({"-J"}) << QStringLiteral("nrg-new-2048") << longRoot << longData;
        QTest::newRow(".nrg, NERO footer, MODE1/2048")
            << names({"-R"}) << QStringLiteral("nrg-old-2048") << longRoot << longData;
        QTest::newRow(".nrg, NER5 footer, raw MODE1/2352")
            << names({"-J"}) << QStringLiteral("nrg-new-2352") << longRoot << longData;
        QTest::newRow(".nrg, NERO footer, raw MODE1/2352")
            << QStringList() << QStringLiteral("nrg-old-2352") << isoRoot << isoData;
        QTest::newRow(".nrg, raw MODE2/2352")
            << names({"-R"}) << QStringLiteral("nrg-new-mode2-2352") << longRoot << longData;
        QTest::newRow(".nrg, ETN2 track")
            << names({"-J"}) << QStringLiteral("nrg-etnf-2048") << longRoot << longData;
        QTest::newRow(".nrg, ETNF track, raw")
            << names({"-J"}) << QStringLiteral("nrg-old-etnf-2352") << longRoot << longData;
    }

    void readsEveryForm()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, container);
        QFETCH(QStringList, root);
        QFETCH(QStringList, data);
        const QByteArray iso = DiscFixture::MakeIso(m_src, options);
        QVERIFY(!iso.isEmpty());
        const std::unique_ptr<DiscImage> image = open(write(iso, container, QStringLiteral("form")));
        // Counted in file system sectors of 2048 bytes whatever the container stores. Raw sectors
        // are larger in the file, and the 20 audio sectors behind the data in "cue-tracks" must
        // not be added.
        QCOMPARE(image->sectorCount(), quint32(iso.size() / 2048));
        QCOMPARE(namesOf(*image, DiscImage::Root), root);
        const DiscImageEntry* dataFolder = image->find(DiscImage::Root, "DATA");
        // An entry that is a folder carries the number to pass to entries() and find(); a file
        // carries -1 there.
        QVERIFY(dataFolder && dataFolder->folder > 0);
        QCOMPARE(namesOf(*image, dataFolder->folder), data);

        // Every file reads back byte for byte, by the name the image shows.
        const bool isoNames = root.contains(QStringLiteral("README"));
        // Going by m_files and not by the listing makes sure that a file missing from the image
        // fails the test. It also covers the empty X.QWC two folders down.
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            QByteArray inside = it.key();
            // Upper case is enough to turn most of the paths into their ISO form. The long name is
            // the exception, since toUpper() would give "DATA/LONG NAME.QWD", which the image does
            // not have.
            if (isoNames)
                inside = inside == "DATA/Long name.QWD" ? QByteArray("DATA/LONG_NAM.QWD") : inside.toUpper();
            const DiscImageEntry* entry = nullptr;
            int folder = 0;
            QVERIFY2(image->lookup("/" + inside, entry, folder), inside.constData());
            QVERIFY(entry && folder == -1);
            // The limit of 1 << 30 bytes is far above the largest file here, so the whole file is
            // asked for, and the comparison also catches bytes read beyond its end.
            QCOMPARE(image->read(*entry, 1 << 30), it.value());
        }
    }

    void readsAtMostWhatIsAsked()
    {
        const std::unique_ptr<DiscImage> image =
            open(write(m_plain, QStringLiteral("raw1"), QStringLiteral("part")));
        const DiscImageEntry* entry = nullptr;
        int folder = 0;
        // A path may lack the leading slash and may have a doubled one inside.
        QVERIFY(image->lookup("DATA//SND.QWV", entry, folder));
        // 4097 bytes are two sectors and one byte, so the last sector is needed for a single byte
        // and the rest of it must not be delivered.
        QCOMPARE(image->read(*entry, 4097), m_files["DATA/SND.QWV"].left(4097));
        QCOMPARE(image->read(*entry, 0), QByteArray());
        // A path that goes on below a file is not found, and neither is a name that does not
        // exist. Both are answered with false and not with an exception.
        QVERIFY(!image->lookup("/PIC.QWC/X", entry, folder));
        QVERIFY(!image->lookup("/NOPE", entry, folder));
        QVERIFY(image->lookup("/", entry, folder));
        // The root has no directory entry of its own, so a successful lookup of "/" leaves the
        // entry null and gives just the folder number.
        QVERIFY(!entry);
        QCOMPARE(folder, int(DiscImage::Root));
    }

    // Positioned reads of a file's extent (showing reads a picture's rows this way): any offset, across
    // sector boundaries, cut at the file's end; the same from 2048-byte and raw sectors.
    void readsAtAnyOffset_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("count");
        for (const char* container : {"iso", "raw1", "raw2"}) {
            const QString c = QString::fromLatin1(container);
            // Adds one row for the current container, with the container in the row's name so that
            // a failure tells which sector layout it belongs to.
            auto row = [&](const char* name, qint64 offset, qint64 count) {
                QTest::addRow("%s: %s", container, name) << c << offset << count;
            };
            row("the first sector less one byte", 0, 2047);
            // Byte 2047 is the last of the first sector, so this takes one byte from there and two
            // from the second sector.
            row("one byte before a sector's end, three bytes", 2047, 3);
            row("inside one sector", 100, 200);
            // The count is 6149, so the read covers bytes 1000 to 7148. The fourth sector starts
            // at 6144, which makes this a part of a sector, two whole ones and a part again.
            row("from inside one sector into the fourth", 1000, 3 * 2048 + 5);
            row("whole sectors from a sector's start", 4096, 8192);
            // Bytes 333 to 299332 start inside the first sector and end inside the last, which
            // begins at 299008. Start and end are both partial, with 145 whole sectors between
            // them.
            row("a long run from an odd offset", 333, 299000);
            row("up to the end", 299990, 10);
            // 100 bytes are asked for where 10 are left: the read delivers the 10 and reports that
            // number. In the two rows below it delivers 0, which is not an error.
            row("past the end", 299990, 100);
            row("at the end", 300000, 10);
            row("beyond the end", 400000, 10);
            row("nothing", 5000, 0);
        }
    }
    void readsAtAnyOffset()
    {
        QFETCH(QString, container);
        QFETCH(qint64, offset);
        QFETCH(qint64, count);
        const std::unique_ptr<DiscImage> image = open(write(m_plain, container, QStringLiteral("at")));
        const DiscImageEntry* entry = nullptr;
        int folder = 0;
        QVERIFY(image->lookup("/DATA/SND.QWV", entry, folder));
        // mid() cuts at the end of the array and gives an empty one for an offset beyond it, which
        // is just what readAt should deliver. Its size is therefore the expected return value.
        const QByteArray expected = m_files["DATA/SND.QWV"].mid(offset, count);
        // A guard byte after the part asked for shows that nothing is written past what is delivered.
        QByteArray got(qsizetype(count) + 1, '\xA5');
        QCOMPARE(image->readAt(*entry, offset, got.data(), count), qint64(expected.size()));
        QCOMPARE(got.left(expected.size()), expected);
        // For a short read this looks at the first byte after the delivered part, which is still
        // inside the buffer. With 10 of 100 bytes delivered it is byte 10 of the 101.
        QCOMPARE(got.at(expected.size()), '\xA5');
    }

    // A batch's reader and the window read the same image at once: each gets its own file's bytes.
    void threadsReadOneImageAtOnce_data()
    {
        QTest::addColumn<QString>("container");
        for (const char* container : {"iso", "raw1", "raw2"})
            QTest::newRow(container) << QString::fromLatin1(container);
    }
    void threadsReadOneImageAtOnce()
    {
        QFETCH(QString, container);
        const std::unique_ptr<DiscImage> image = open(write(m_plain, container, QStringLiteral("threads")));
        const DiscImageEntry* sound = nullptr;
        const DiscImageEntry* picture = nullptr;
        int folder = 0;
        QVERIFY(image->lookup("/DATA/SND.QWV", sound, folder));
        QVERIFY(image->lookup("/PIC.QWC", picture, folder));
        // Both threads count their mismatches here and the check waits until they have finished. A
        // QCOMPARE in the lambda would just leave the lambda, and it would run on a thread that is
        // not the test's own.
        std::atomic<int> wrong{0};
        auto reader = [&](const DiscImageEntry* entry, const QByteArray& expected) {
            QByteArray got(777, '\0');
            for (int round = 0; round < 2000; ++round) {
                // Taking the remainder by size minus 777 keeps each read inside the file, so
                // anything less than a full read is wrong. For the 5000-byte picture the offsets
                // stay below 4223, and round 4 gives 4948 % 4223 = 725.
                const qint64 at = (round * 1237) % (expected.size() - got.size());
                if (image->readAt(*entry, at, got.data(), got.size()) != got.size() ||
                    got != expected.mid(at, got.size()))
                    ++wrong;
            }
        };
        // The thread gets its own copy of the expected bytes, but the entry and the image are
        // shared, so it has to be joined before the image is released. This thread reads the
        // larger file in the meantime.
        std::thread other(reader, picture, m_files["PIC.QWC"]);
        reader(sound, m_files["DATA/SND.QWV"]);
        other.join();
        QCOMPARE(wrong.load(), 0);
    }

    // A data file cut short after the image was attached: the file's read fails, nothing past the end.
    void dataThatVanishedFailsTheRead()
    {
        // Raw sectors are used so that the place to cut can be worked out from the entry's sector
        // number times 2352.
        const QString cue = write(m_plain, QStringLiteral("raw1"), QStringLiteral("cut"));
        const std::unique_ptr<DiscImage> image = open(cue);
        const DiscImageEntry* entry = nullptr;
        int folder = 0;
        QVERIFY(image->lookup("/DATA/SND.QWV", entry, folder));
        // Leaves 100 bytes of the first sector of SND.QWV, so not even one sector of the file is
        // whole. The folders were read when the image was opened, which is why the entry is still
        // known.
        QVERIFY(::truncate(QFile::encodeName(path(QStringLiteral("cut.bin"))).constData(),
                           qint64(entry->lsn) * 2352 + 100) == 0);
        // A file that ends is a short read, but data missing below it is an error: the caller gets
        // an EReadError and not a shorter result that looks complete.
        QVERIFY_THROWS_EXCEPTION(EReadError, image->read(*entry, 1 << 30));
    }

    // Sheets as other tools write them: each opens its data track.
    void readsCueSheetsOfEveryForm_data()
    {
        QTest::addColumn<QByteArray>("sheet"); // %1 stands for the data file's name
        // The placeholder is replaced in the test itself by a plain byte replacement. The other
        // line-end forms are derived from this sheet, so they differ from it in nothing else.
        const QByteArray lf = "FILE \"%1\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";
        QByteArray crlf = lf, cr = lf;
        crlf.replace("\n", "\r\n");
        cr.replace("\n", "\r");
        QTest::newRow("LF") << lf;
        QTest::newRow("CRLF") << crlf;
        QTest::newRow("CR") << cr;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + crlf;
        // Also leaves out the quotes and the INDEX line. A first track without an index is
        // accepted, while a later one without it is refused in refusesBadImages.
        QTest::newRow("no line end at the end") << QByteArray("FILE %1 BINARY\nTRACK 01 MODE1/2048");
        QTest::newRow("tabs, lower case") << QByteArray("\tfile \"%1\" binary\n\ttrack 01 mode1/2048\n");
        // Many sheets of one FILE a track, the data track first: read no further than it.
        QByteArray many = lf;
        // With the first FILE line this makes 20000. The files named here are not created, so a
        // reader that tried to open them would fail, and the track numbers run far beyond the 99 a
        // disc can have.
        for (int i = 2; i <= 20000; ++i)
            many += "FILE \"track" + QByteArray::number(i) + ".bin\" BINARY\n  TRACK " +
                    QByteArray::number(i) + " AUDIO\n    INDEX 01 00:00:00\n";
        QTest::newRow("20000 FILE lines") << many;
        // The track lies in the last file named before it.
        QTest::newRow("FILE lines before the track")
            << QByteArray("REM one\nFILE \"other.bin\" BINARY\nFILE \"%1\" BINARY\nTRACK 01 MODE1/2048\n");
    }
    void readsCueSheetsOfEveryForm()
    {
        QFETCH(QByteArray, sheet);
        // Called for the data file. The sheet it writes along with that is replaced by the row's
        // own two lines further down.
        write(m_plain, QStringLiteral("cue2048"), QStringLiteral("forms"));
        sheet.replace("%1", "forms.img");
        QVERIFY(DiscFixture::Write(path(QStringLiteral("forms.cue")), sheet));
        const std::unique_ptr<DiscImage> image = open(path(QStringLiteral("forms.cue")));
        QCOMPARE(image->sectorCount(), quint32(m_plain.size() / 2048));
        QVERIFY(image->find(DiscImage::Root, "DATA"));
    }

    // A sheet fed in pieces of any size says what it says whole.
    void readsACueSheetInAnyPieces_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("mode");
        using S = CueSheetReader::Status;
        // The two blanks inside the quotes must be kept as they are, while the mode is written in
        // small letters and reported in capitals.
        QTest::newRow("CRLF, quoted name with spaces")
            << QByteArray("\xEF\xBB\xBF"
                          "FILE \"a  b.bin\" BINARY\r\n TRACK 01 mode2/2352\r\n")
            << int(S::Found) << QByteArray("a  b.bin") << QByteArray("MODE2/2352");
        // The length is given because the literal would otherwise end at its NUL. All 42 bytes
        // reach the reader, and the NUL has to come back as part of the seven-byte name.
        QTest::newRow("NUL in the name")
            << QByteArray("FILE \"a\0b.bin\" BINARY\rTRACK 01 MODE1/2352\r", 42) << int(S::Found)
            << QByteArray("a\0b.bin", 7) << QByteArray("MODE1/2352");
        // The answer depends on the order of the lines: a track belongs to a file named before it,
        // so the FILE line that follows does not help.
        QTest::newRow("track before any file") << QByteArray("TRACK 01 MODE1/2352\nFILE a.bin BINARY\n")
                                               << int(S::Bad) << QByteArray() << QByteArray();
        QTest::newRow("unclosed quote") << QByteArray("FILE \"a.bin BINARY\nTRACK 01 MODE1/2352\n")
                                        << int(S::Bad) << QByteArray() << QByteArray();
        // Nothing in this sheet is wrong line by line. That the track is missing can be known only
        // once the input has ended, which the reader learns from finish().
        QTest::newRow("no track") << QByteArray("FILE a.bin BINARY\n") << int(S::Bad) << QByteArray()
                                  << QByteArray();
        // A line is held back until it is complete, so its length has to be limited. The sheet
        // would have a track after the long line, but it is refused all the same.
        QTest::newRow("a line too long") << "FILE " + QByteArray(100000, 'a') + "\nTRACK 01 MODE1/2048\n"
                                         << int(S::Bad) << QByteArray() << QByteArray();
    }
    void readsACueSheetInAnyPieces()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(int, status);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, mode);
        // Pieces of one byte split whatever can be split: the byte order mark, a CR from its LF, a
        // keyword, a quoted name. The last size is the whole sheet at once, and each size must
        // lead to the same answer.
        for (qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), sheet.size()}) {
            CueSheetReader reader;
            CueSheetReader::Status got = CueSheetReader::Status::More;
            // Feeding stops as soon as the reader has made up its mind, and the last piece is cut
            // to what is left of the sheet.
            for (qsizetype at = 0; at < sheet.size() && got == CueSheetReader::Status::More; at += piece)
                got = reader.feed(QByteArrayView(sheet).sliced(at, std::min(piece, sheet.size() - at)));
            // finish() is for a reader that still wants more at the end of the input; after Found
            // or Bad it is not called.
            if (got == CueSheetReader::Status::More)
                got = reader.finish();
            QCOMPARE(int(got), status);
            if (got == CueSheetReader::Status::Found) {
                QCOMPARE(reader.dataFile(), file);
                QCOMPARE(reader.mode(), mode);
            }
        }
    }

    // A Nero image whose chunk list is the size of the file is refused at once, whatever its size:
    // the reads made are counted, not the time they take.
    void refusesNeroChunkListsOfAnySizeAtOnce_data()
    {
        QTest::addColumn<QByteArray>("footer");
        QTest::addColumn<QByteArray>("list"); // where the footer points; the rest is zeros
        QTest::addColumn<qint64>("listAt");
        QTest::addColumn<qint64>("size"); // the whole file, sparse
        using namespace DiscFixture;
        // The footer points at offset 0, into zeros. Read as chunks, each 8 zero bytes are an
        // empty chunk with a blank name, so a reader without a limit would step through 2^31 / 8 =
        // 268435456 of them.
        QTest::newRow("2 GiB of zeros, NER5 footer")
            << NeroFooter(0, true) << QByteArray() << qint64(0) << (qint64(2) << 30);
        QTest::newRow("2 GiB of zeros, NERO footer")
            << NeroFooter(0, false) << QByteArray() << qint64(0) << (qint64(2) << 30);
        // Empty chunks by the thousand before a track and the end mark: more than any image has.
        QByteArray many;
        for (int i = 0; i < 5000; ++i)
            many += NeroChunk("SINF", QByteArray());
        // A usable track entry and the end mark follow the 5000 chunks, which take up 40000 bytes.
        // The list is well formed, so it is the number of chunks that has to get it refused.
        many += NeroDao(true, 64 * 2048, 128 * 2048, 2048, 0) + NeroChunk("END!", QByteArray());
        QTest::newRow("5000 empty chunks")
            << NeroFooter(200 * 2048, true) << many << qint64(200 * 2048) << qint64(256 * 2048);
    }
    void refusesNeroChunkListsOfAnySizeAtOnce()
    {
        QFETCH(QByteArray, footer);
        QFETCH(QByteArray, list);
        QFETCH(qint64, listAt);
        QFETCH(qint64, size);
        const QString image = path(QStringLiteral("zeros.nrg"));
        {
            // The inner block closes the file before the image is opened, so that the bytes still
            // held in the write buffer are on disk by then.
            QFile f(image);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(f.seek(listAt));
            QCOMPARE(f.write(list), list.size());
            // The file is stretched without writing the gap, which then reads as zeros and takes
            // up hardly any disk space. The footer goes behind it, as the reader looks for it in
            // the last bytes of the file.
            QVERIFY(f.resize(size - footer.size()));
            QVERIFY(f.seek(size - footer.size()));
            QCOMPARE(f.write(footer), footer.size());
        }
        const ReadCount before = readsSoFar();
        // Without the counters the differences below would be 0 and the limits would hold for any
        // reader, so the test fails here instead.
        QVERIFY(before.calls >= 0);
        try {
            open(image);
            QFAIL("the image was attached");
        } catch (const EDiscImageError& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("(.nrg) のトラック表が読めません")),
                     qPrintable(e.Message()));
        }
        const ReadCount after = readsSoFar();
        // Fewer than 32 read calls and less than 8 MiB, for a file of up to 2 GiB. The limits hold
        // on a slow machine too, where a time limit might not.
        QVERIFY2(after.calls - before.calls < 32, qPrintable(QString::number(after.calls - before.calls)));
        QVERIFY2(after.bytes - before.bytes < (8 << 20),
                 qPrintable(QString::number(after.bytes - before.bytes)));
        QFile::remove(image);
    }

    // Trees no tool writes, on images made record by record: a root that cannot be read refuses the
    // image; folders whose extents overlap give each record once.
    void readsHandMadeTreesByTheirStructure_data()
    {
        using DiscFixture::IsoRecord;
        QTest::addColumn<QByteArray>("iso");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("entries"); // in all folders together
        QTest::addColumn<int>("files");   // distinct file names
        QTest::addColumn<QList<QByteArray>>("beyondEnd");
        const quint32 base = 20;
        // The map gives for each directory sector the records to put there: name, first sector,
        // size in bytes, and whether it is a folder. HandMadeIso takes the sector count, the
        // root's sector and the root's size before it.
        const std::map<quint32, std::vector<IsoRecord>> one{{base, {{"A.QWC", 18, 10, false}}}};
        QTest::newRow("plain") << DiscFixture::HandMadeIso(base + 4, base, 2048, one) << false << 1 << 1
                               << QList<QByteArray>();
        QTest::newRow("root past the end") << DiscFixture::HandMadeIso(base + 4, base + 100, 2048, one)
                                           << true << 0 << 0 << QList<QByteArray>();
        // The root starts inside the image at sector 20, but its ten sectors would run to sector
        // 30 of an image of 24.
        QTest::newRow("root reaching past the end")
            << DiscFixture::HandMadeIso(base + 4, base, 10 * 2048, one) << true << 0 << 0
            << QList<QByteArray>();
        QTest::newRow("root of size 0")
            << DiscFixture::HandMadeIso(base + 4, base, 0, one) << true << 0 << 0 << QList<QByteArray>();
        // Sector j holds the file Fj and the folder D, whose extent runs from sector j + 1 to the end:
        // every folder covers the sectors of all below it.
        const quint32 n = 300;
        std::map<quint32, std::vector<IsoRecord>> overlapping;
        // Each folder contains the records of those after it, so a walk that reads every folder
        // afresh doubles its work with each level and would not end for 300 of them.
        for (quint32 j = 0; j < n; ++j) {
            std::vector<IsoRecord>& list = overlapping[base + j];
            if (j + 1 < n)
                list.push_back({"D", base + j + 1, (n - j - 1) * 2048, true});
            list.push_back({"F" + QByteArray::number(j), 18, 10, false});
        }
        // Of the 299 records named D a single one is expected to show, which with the 300 files
        // makes 301 entries.
        QTest::newRow("folders overlapping by all but a sector")
            << DiscFixture::HandMadeIso(base + n, base, n * 2048, overlapping) << false << int(n + 1)
            << int(n) << QList<QByteArray>();
        // A cut image: a file and a folder whose data lay past the cut, one in a folder of its own.
        const std::map<quint32, std::vector<IsoRecord>> cut{
            {base, {{"A.QWC", 18, 10, false}, {"SUB", base + 1, 2048, true}, {"GONE", 400, 2048, true}}},
            {base + 1, {{"CUT.QWV", base + 1, 10 * 2048, false}, {"B.QWV", 18, 1, false}}}};
        // The image has 22 sectors. GONE at sector 400 lies outside it, and CUT.QWV starts at 21
        // but runs to 31. A.QWC, SUB and B.QWV are left, and the lost ones are reported by path,
        // those of the root first.
        QTest::newRow("cut short") << DiscFixture::HandMadeIso(base + 2, base, 2048, cut) << false << 3 << 2
                                   << QList<QByteArray>{"/GONE", "/SUB/CUT.QWV"};
    }
    void readsHandMadeTreesByTheirStructure()
    {
        QFETCH(QByteArray, iso);
        QFETCH(bool, refused);
        QFETCH(int, entries);
        QFETCH(int, files);
        QFETCH(QList<QByteArray>, beyondEnd);
        const QString file = write(iso, QStringLiteral("iso"), QStringLiteral("handmade"));
        if (refused) {
            try {
                open(file);
                QFAIL("the image was attached");
            } catch (const EDiscImageError& e) {
                QVERIFY2(e.Message().contains(DiscImageText::ReasonRoot()), qPrintable(e.Message()));
            }
            return;
        }
        const std::unique_ptr<DiscImage> image = open(file);
        int all = 0;
        QSet<QByteArray> names;
        // Folder numbers run from 0 without gaps, so this reaches each entry of the image without
        // following the tree.
        for (int f = 0; f < image->folderCount(); ++f)
            for (const DiscImageEntry& e : image->entries(f)) {
                ++all;
                // The set drops repeated names while the counter above does not. A file listed
                // twice would raise the one number and not the other, and the two checks together
                // show it.
                if (e.folder < 0)
                    names.insert(e.name);
            }
        QCOMPARE(all, entries);
        QCOMPARE(int(names.size()), files);
        QCOMPARE(image->entriesBeyondEnd(), beyondEnd);
    }

    void refusesBadImages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cue");    // a cue sheet written beside, "" for none
        QTest::addColumn<QString>("reason"); // a part of the message
        const QString noVolume = QStringLiteral("ボリューム記述子が読めません");
        const QString cueSyntax = QStringLiteral("キューシートを解釈できません");
        const QString nero = QStringLiteral("(.nrg) のトラック表が読めません");
        QTest::newRow("noise") << QStringLiteral("noise.iso") << noise(300, 4) << QStringLiteral("")
                               << noVolume;
        QTest::newRow("empty") << QStringLiteral("empty.iso") << QByteArray() << QStringLiteral("")
                               << noVolume;
        // Leaves 300 bytes of sector 16, so the first volume descriptor begins but is not whole.
        QTest::newRow("cut before the descriptors")
            << QStringLiteral("cut.iso") << m_plain.left(16 * 2048 + 300) << QStringLiteral("") << noVolume;
        // 18 sectors keep the first descriptor at sector 16 and the one behind it. Byte 1 of the
        // descriptor is the C of its CD001 mark, so a single letter decides this row.
        QByteArray wrongId = m_plain.left(18 * 2048);
        wrongId[16 * 2048 + 1] = 'X';
        QTest::newRow("no CD001") << QStringLiteral("wrongid.iso") << wrongId << QStringLiteral("")
                                  << noVolume;
        QTest::newRow("noise .nrg") << QStringLiteral("noise.nrg") << noise(400, 5) << QStringLiteral("")
                                    << nero;
        // A track table whose length is not whole sectors: libcdio's reader would abort the program.
        QByteArray nrg = m_plain.left(17 * 2048);
        const qsizetype table = nrg.size();
        nrg += QByteArray("ETNF\0\0\0\x14", 8) + QByteArray(20, '\0') + QByteArray("END!\0\0\0\0", 8);
        // Behind the 8 bytes of the chunk's name and length come the track's offset and then its
        // length, 4 bytes each with the highest first. Payload byte 7 is thus the lowest byte of
        // the length.
        nrg[table + 8 + 7] = 1; // length 1
        // The old footer is the word NERO and a 32-bit offset with the highest byte first. The
        // table starts at 17 * 2048 = 34816, which is 0x8800, so the last four bytes are 00 00 88
        // 00.
        nrg += QByteArray("NERO") + char(table >> 24) + char(table >> 16) + char(table >> 8) + char(table);
        QTest::newRow("nrg that would stop libcdio")
            << QStringLiteral("abort.nrg") << nrg << QStringLiteral("") << nero;
        // Damaged Nero images around a good track: each is refused, none is read past its end.
        using namespace DiscFixture;
        const QByteArray track = m_plain.left(40 * 2048);
        // The end of the track is also the place where the chunk list starts, since nothing lies
        // between them.
        const quint64 end = NeroLead + quint64(track.size());
        const QByteArray lead = QByteArray(NeroLead, '\x55') + track;
        const QByteArray endMark = NeroChunk("END!", QByteArray());
        const QByteArray dao = NeroDao(true, NeroLead, end, 2048, 0);
        // Puts a chunk list behind the good track, with a footer that points at it correctly. What
        // is wrong in a row is then in the chunks alone.
        auto nero5 = [&](const QByteArray& chunks) {
            return lead + chunks + NeroFooter(quint64(lead.size()), true);
        };
        QByteArray farFooter = nero5(dao + endMark);
        // The last 8 bytes of the new footer are its 64-bit offset, here set to 100 bytes behind
        // the end of the file.
        farFooter.replace(farFooter.size() - 8, 8, Be(quint64(farFooter.size()) + 100, 8));
        QTest::newRow("nrg footer past the end")
            << QStringLiteral("far.nrg") << farFooter << QStringLiteral("") << nero;
        QByteArray oldFar =
            lead + NeroDao(false, NeroLead, end, 2048, 0) + endMark + NeroFooter(0xFFFFFFF0u, false);
        QTest::newRow("nrg old footer past the end")
            << QStringLiteral("oldfar.nrg") << oldFar << QStringLiteral("") << nero;
        QByteArray longChunk = dao;
        // Bytes 4 to 7 of a chunk are its length. The value is just below 2 GiB, so it remains
        // positive in a signed 32-bit number and has to be compared with the file's size.
        longChunk.replace(4, 4, Be(0x7FFFFFF0u, 4));
        QTest::newRow("nrg chunk length past the end")
            << QStringLiteral("long.nrg") << nero5(longChunk + endMark) << QStringLiteral("") << nero;
        QTest::newRow("nrg without END!")
            << QStringLiteral("noend.nrg") << nero5(dao) << QStringLiteral("") << nero;
        QByteArray back = NeroChunk("SINF", Be(1, 4));
        back.replace(4, 4, Be(0xFFFFFFF8u, 4)); // read as signed: back onto itself
        QTest::newRow("nrg chunk list that loops")
            << QStringLiteral("loop.nrg") << nero5(back + dao + endMark) << QStringLiteral("") << nero;
        // With no chunks at all, the list offset is the offset of the footer, and the footer's own
        // bytes would be taken for a chunk.
        QTest::newRow("nrg footer pointing at itself")
            << QStringLiteral("self.nrg") << lead + NeroFooter(quint64(lead.size()), true)
            << QStringLiteral("") << nero;
        QTest::newRow("nrg track past the end")
            << QStringLiteral("past.nrg")
            << nero5(NeroDao(true, NeroLead, end + 100 * 2048, 2048, 0) + endMark) << QStringLiteral("")
            << nero;
        QTest::newRow("nrg zero-length track")
            << QStringLiteral("zero.nrg") << nero5(NeroDao(true, NeroLead, NeroLead, 2048, 0) + endMark)
            << QStringLiteral("") << nero;
        // A table without a data track counts as unreadable here. The cue and ccd rows of audio
        // alone below expect the message about the missing volume instead.
        QTest::newRow("nrg audio track only")
            << QStringLiteral("audio.nrg") << nero5(NeroDao(true, NeroLead, end, 2352, 7) + endMark)
            << QStringLiteral("") << nero;
        // The opposite case: the table is in order and the track it points at holds no file
        // system, so the message must speak of the volume and not of the table.
        QTest::newRow("nrg track of noise")
            << QStringLiteral("noisetrack.nrg")
            << QByteArray(NeroLead, '\x55') + noise(40 * 2048, 10) + NeroDao(false, NeroLead, end, 2048, 0) +
                   endMark + NeroFooter(end, false)
            << QStringLiteral("") << noVolume;
        QTest::newRow("noise .img") << QStringLiteral("noise.img") << noise(200, 6) << QStringLiteral("")
                                    << noVolume;
        QTest::newRow("cue naming a missing .bin")
            << QStringLiteral("missing.cue")
            << QByteArray("FILE \"gone.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
            << QStringLiteral("") << QStringLiteral("gone.bin がないか");
        // The folder exists, because refusesBadImages makes it. It is refused for not being a
        // file, with the same message as a name that is missing.
        QTest::newRow("cue naming a folder")
            << QStringLiteral("folder.cue")
            << QByteArray("FILE \"DATA\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
            << QStringLiteral("") << QStringLiteral("DATA がないか");
        // zero.bin does exist, so a name cut off at its NUL would open that file and give another
        // reason. The message shows the NUL as \x00, and the length 47 keeps the literal from
        // ending there.
        QTest::newRow("cue naming a file with a NUL")
            << QStringLiteral("nul.cue")
            << QByteArray("FILE \"zero.bin\0x\" BINARY\n  TRACK 01 MODE1/2352\n", 47) << QStringLiteral("")
            << QStringLiteral("zero.bin\\x00x がないか");
        QTest::newRow("cue of prose")
            << QStringLiteral("prose.cue") << QByteArray("hello world\nthis is no sheet\n")
            << QStringLiteral("") << cueSyntax;
        QTest::newRow("cue with a bad track mode")
            << QStringLiteral("mode.cue")
            << QByteArray("FILE \"zero.bin\" BINARY\n  TRACK 01 MODE9/1234\n    INDEX 01 00:00:00\n")
            << QStringLiteral("") << cueSyntax;
        QTest::newRow("cue over noise")
            << QStringLiteral("over.cue")
            << QByteArray("FILE \"zero.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
            << QStringLiteral("") << noVolume;
        // Track tables that are no tables, or point outside what they are.
        using DiscFixture::FixtureTrack;
        // One data track of 40 sectors from sector 0 and one audio track of 30 sectors from sector
        // 40, described as mode, start and length.
        const std::vector<FixtureTrack> mixed{{1, 0, 40}, {0, 40, 30}};
        QByteArray ccd = DiscFixture::CloneCdSheet(mixed);
        const QString cloneCd = QStringLiteral("(.ccd) のトラック表が読めません");
        const QString alcohol = QStringLiteral("(.mds) のトラック表が読めません");
        QTest::newRow("ccd without its [CloneCD]")
            << QStringLiteral("nohead.ccd") << QByteArray(ccd).replace("[CloneCD]", "[Other]")
            << QStringLiteral("") << cloneCd;
        QTest::newRow("ccd of an unknown mode")
            << QStringLiteral("mode.ccd") << QByteArray(ccd).replace("MODE=1", "MODE=7") << QStringLiteral("")
            << cloneCd;
        // Track 2 now starts at sector 0, where track 1 starts as well, which would leave track 1
        // without any sectors.
        QTest::newRow("ccd whose tracks go back")
            << QStringLiteral("back.ccd") << QByteArray(ccd).replace("INDEX 1=40", "INDEX 1=0")
            << QStringLiteral("") << cloneCd;
        QTest::newRow("ccd of no tracks")
            << QStringLiteral("none.ccd") << QByteArray("[CloneCD]\nVersion=3\n") << QStringLiteral("")
            << cloneCd;
        QTest::newRow("ccd of noise")
            << QStringLiteral("noise.ccd") << noise(3000, 31) << QStringLiteral("") << cloneCd;
        QTest::newRow("ccd without its .img")
            << QStringLiteral("lonely.ccd") << ccd << QStringLiteral("") << QStringLiteral("(.img) がないか");
        QTest::newRow("ccd of audio alone")
            << QStringLiteral("audio.ccd") << DiscFixture::CloneCdSheet({{0, 0, 40}}) << QStringLiteral("")
            << noVolume;
        const QByteArray mds = DiscFixture::AlcoholDescriptor(mixed, 2352);
        QTest::newRow("mds of noise")
            << QStringLiteral("noise.mds") << noise(3000, 32) << QStringLiteral("") << alcohol;
        // 60 bytes end before offset 0x50, where the descriptor keeps the position of its session
        // block.
        QTest::newRow("mds cut in its header")
            << QStringLiteral("short.mds") << mds.left(60) << QStringLiteral("") << alcohol;
        QByteArray v2 = mds;
        v2[16] = 2;
        QTest::newRow("mds of version 2") << QStringLiteral("v2.mds") << v2 << QStringLiteral("") << alcohol;
        QByteArray farSession = mds;
        farSession.replace(0x50, 4, DiscFixture::Le(0x7FFFFFF0u, 4));
        QTest::newRow("mds session past its end")
            << QStringLiteral("far.mds") << farSession << QStringLiteral("") << alcohol;
        // 88 bytes of header, 24 of the session block and three track blocks of 80 are kept, then
        // 40 bytes more, so the cut goes through the middle of the fourth block.
        QTest::newRow("mds cut in its track blocks")
            << QStringLiteral("cut.mds") << mds.left(88 + 24 + 3 * 80 + 40) << QStringLiteral("") << alcohol;
        QByteArray badSize = mds;
        // The same sum without the 40 leads to the fourth track block, whose sector size is the
        // two bytes at 0x10, lowest byte first.
        badSize.replace(88 + 24 + 3 * 80 + 0x10, 2, DiscFixture::Le(1234, 2));
        QTest::newRow("mds of a sector size no disc has")
            << QStringLiteral("size.mds") << badSize << QStringLiteral("") << alcohol;
        QTest::newRow("mds without its .mdf")
            << QStringLiteral("lonely.mds") << mds << QStringLiteral("") << QStringLiteral("(.mdf) がないか");
        // Track 1 starts at one second, which is frame 75, and track 2 at frame 10.
        QTest::newRow("cue whose index goes back")
            << QStringLiteral("back.cue")
            << QByteArray("FILE \"zero.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:01:00\n"
                          " TRACK 02 AUDIO\n  INDEX 01 00:00:10\n")
            << QStringLiteral("") << cueSyntax;
        QTest::newRow("cue of a track without index after another")
            << QStringLiteral("noindex.cue")
            << QByteArray("FILE \"zero.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
                          " TRACK 02 AUDIO\n")
            << QStringLiteral("") << cueSyntax;
        QTest::newRow("cue of a bad time")
            << QStringLiteral("time.cue")
            << QByteArray("FILE \"zero.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
                          " TRACK 02 AUDIO\n  INDEX 01 00:61:00\n")
            << QStringLiteral("") << cueSyntax;
        QTest::newRow("cue of audio alone")
            << QStringLiteral("audio.cue")
            << QByteArray("FILE \"zero.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n")
            << QStringLiteral("") << noVolume;
        QTest::newRow("bin without a cue")
            << QStringLiteral("lonely.bin") << noise(2352, 7) << QStringLiteral("") << noVolume;
        QTest::newRow("other extension")
            << QStringLiteral("disc.txt") << noise(100, 8) << QStringLiteral("") << QStringLiteral("形式");
        QTest::newRow("missing image")
            << QStringLiteral("") << QByteArray() << QStringLiteral("") << QStringLiteral("ファイルがないか");
        // "fifo" is no sheet but a mark for the test to make a named pipe. Opening a pipe to read
        // can wait for a writer forever, so the reader has to see what it is before it waits on
        // it.
        QTest::newRow("pipe") << QStringLiteral("pipe.iso") << QByteArray() << QStringLiteral("fifo")
                              << QStringLiteral("ファイルがないか");
    }

    void refusesBadImages()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cue);
        QFETCH(QString, reason);
        // Several sheets in the rows name zero.bin. It exists but has just 300 bytes of noise, so
        // such a row gets past the check for the data file and meets the next one.
        QVERIFY(DiscFixture::Write(path(QStringLiteral("zero.bin")), noise(300, 9)));
        QDir(m_dir.path()).mkpath(QStringLiteral("DATA"));
        // The row without a file name asks for nowhere.iso, which is not created.
        const QString image = path(file.isEmpty() ? QStringLiteral("nowhere.iso") : file);
        if (cue == u"fifo") {
            // mkfifo fails if the name is taken, so whatever is there goes first.
            QFile::remove(image);
            QVERIFY(::mkfifo(QFile::encodeName(image).constData(), 0600) == 0);
        } else if (!file.isEmpty()) {
            QVERIFY(DiscFixture::Write(image, bytes));
        }
        try {
            open(image);
            QFAIL("the image was attached");
        } catch (const EDiscImageError& e) {
            // Whatever the reason, the message has to begin with the same words and name the image
            // that was opened, without its folder.
            QVERIFY2(e.Message().contains(QFileInfo(image).fileName()), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
            QVERIFY(e.Message().startsWith(u"ディスクイメージ "));
        }
    }

    void passesOverDamage_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QStringList>("root");
        QTest::addColumn<QStringList>("data"); // empty: no DATA folder
        const QStringList data = names({"DEEP", "LONG_NAM.QWD", "SND.QWV"});
        // DATA points back at the root, and following it would go round in circles. The folder is
        // left out and the files beside it stay.
        QTest::newRow("folder pointing at its parent")
            << int(FolderAtParent) << names({"PIC.QWC", "README", "VEX.ICO"}) << QStringList();
        // Here the loop is one level further down: DEEP points at DATA, so DEEP goes and DATA
        // keeps its files.
        QTest::newRow("folder pointing at itself")
            << int(FolderAtItself) << names({"DATA", "PIC.QWC", "README", "VEX.ICO"})
            << names({"LONG_NAM.QWD", "SND.QWV"});
        QTest::newRow("file extent past the end")
            << int(FileExtentPastEnd) << names({"DATA", "README", "VEX.ICO"}) << data;
        QTest::newRow("file size past the end")
            << int(FileSizePastEnd) << names({"DATA", "PIC.QWC", "README", "VEX.ICO"})
            << names({"DEEP", "LONG_NAM.QWD"});
        QTest::newRow("folder of 4 GB")
            << int(FolderSizeHuge) << names({"PIC.QWC", "README", "VEX.ICO"}) << QStringList();
        QTest::newRow("name with a control byte")
            << int(NameWithControlByte) << names({"DATA", "PIC.QWC", "VEX.ICO"}) << data;
        QTest::newRow("name with a slash")
            << int(NameWithSlash) << names({"DATA", "PIC.QWC", "README"}) << data;
        // A wrong record length also loses the way to the next record, so what follows PIC.QWC in
        // the sector is gone too. In the row below the record length is right and PIC.QWC alone is
        // dropped.
        QTest::newRow("record shorter than its header")
            << int(RecordShorterThanHeader) << names({"DATA"}) << data;
        QTest::newRow("name longer than its record")
            << int(NameLongerThanRecord) << names({"DATA", "README", "VEX.ICO"}) << data;
        // Only the Rock Ridge name of this one file is spoilt, so it falls back to its ISO name
        // README while the others keep their long names.
        QTest::newRow("Rock Ridge name longer than its record")
            << int(RockRidgeNameLongerThanRecord) << names({"DATA", "PIC.QWC", "README", "Vex.ico"})
            << names({"DEEP", "Long name.QWD", "SND.QWV"});
        QTest::newRow("record longer than what is left of its sector")
            << int(RecordPastItsSector) << names({"DATA", "PIC.QWC", "README"}) << data;
    }

    void passesOverDamage()
    {
        QFETCH(int, damage);
        QFETCH(QStringList, root);
        QFETCH(QStringList, data);
        QByteArray iso = damage == RockRidgeNameLongerThanRecord
                             ? DiscFixture::MakeIso(m_src, {QStringLiteral("-R")})
                             : m_plain;
        const quint32 rootLsn = le32(iso, RootRecord + 2);
        const qsizetype dataRecord = recordOf(iso, rootLsn, "DATA");
        QVERIFY(dataRecord > 0);
        const quint32 dataLsn = le32(iso, dataRecord + 2);
        // Five sectors past the last one, so an extent set to this starts outside the image
        // whatever its size.
        const quint32 pastEnd = quint32(iso.size() / 2048) + 5;
        switch (Damage(damage)) {
        case FolderAtParent:
            set733(iso, dataRecord + 2, rootLsn);
            break;
        case FolderAtItself:
            // The DEEP record lies in the sector of DATA, so it is looked up there and not in the
            // root.
            set733(iso, recordOf(iso, dataLsn, "DEEP") + 2, dataLsn);
            break;
        case FileExtentPastEnd:
            set733(iso, recordOf(iso, rootLsn, "PIC") + 2, pastEnd);
            break;
        case FileSizePastEnd:
            set733(iso, recordOf(iso, dataLsn, "SND") + 10, 0xFFFFFFF0u);
            break;
        case FolderSizeHuge:
            // The size is 4 GiB less one sector, a whole number of sectors, so it has to be
            // refused for its extent and not for an odd length.
            set733(iso, dataRecord + 10, 0xFFFFF800u);
            break;
        case NameWithControlByte:
            // The name starts at 33, so this is its second letter: README becomes R, a control
            // byte, ADME.
            iso[recordOf(iso, rootLsn, "README") + 34] = '\x01';
            break;
        case NameWithSlash:
            iso[recordOf(iso, rootLsn, "VEX") + 34] = '/';
            break;
        case RecordShorterThanHeader:
            // The fixed part of a record is 33 bytes, so a length of 20 ends in the middle of it.
            iso[recordOf(iso, rootLsn, "PIC")] = char(20);
            break;
        case NameLongerThanRecord:
            iso[recordOf(iso, rootLsn, "PIC") + 32] = char(200);
            break;
        case RootPastEnd:
            set733(iso, RootRecord + 2, pastEnd);
            break;
        case RecordPastItsSector: {
            // The last record moved to the end of the sector, behind records of no name that fill
            // the gap; its name is whole, but its length runs 10 bytes into the next sector.
            const qsizetype sectorEnd = qsizetype(rootLsn + 1) * 2048;
            const qsizetype vex = recordOf(iso, rootLsn, "VEX");
            QVERIFY(vex > 0);
            QByteArray record = iso.mid(vex, static_cast<unsigned char>(iso.at(vex)));
            // The record will start 50 bytes before the end of the sector but claims 60. Just the
            // length is wrong; the name still lies within the sector.
            record[0] = char(60);
            const qsizetype last = sectorEnd - 50;
            iso.replace(vex, sectorEnd - vex, QByteArray(sectorEnd - vex, '\0'));
            for (qsizetype at = vex; at < last;) {
                const qsizetype left = last - at;
                // A filler needs at least 34 bytes, 33 for the header and one for the name, and
                // its length must fit in a byte. When more than 255 are left, at least 34 are kept
                // for the next one: with 260 left the first takes 226 and the second 34.
                const qsizetype n = left <= 255 ? left : std::min<qsizetype>(255, left - 34);
                iso[at] = char(n);
                iso[at + 32] = char(1); // a name of one zero byte, as the folder's own record has
                at += n;
            }
            // Padding or cutting to exactly 50 bytes keeps the image at its old size, so the
            // sectors behind this one stay where they were.
            iso.replace(last, 50, record.leftJustified(50, '\0', true));
            break;
        }
        case RockRidgeNameLongerThanRecord: {
            const qsizetype record = recordOf(iso, rootLsn, "README");
            // NM is the Rock Ridge entry that holds the long name, and the byte after its two
            // letters but one is its length field at +2. The check makes sure that the NM found
            // belongs to this record and not to a later one.
            const qsizetype nm = iso.indexOf("NM", record + 33);
            QVERIFY(nm > record && nm < record + static_cast<unsigned char>(iso.at(record)));
            iso[nm + 2] = char(250);
            break;
        }
        }
        const std::unique_ptr<DiscImage> image =
            open(write(iso, QStringLiteral("iso"), QStringLiteral("damaged")));
        QCOMPARE(namesOf(*image, DiscImage::Root), root);
        const DiscImageEntry* dataFolder = image->find(DiscImage::Root, "DATA");
        // An empty expected list means that DATA itself must be gone, which is different from a
        // DATA folder with nothing in it.
        QCOMPARE(dataFolder != nullptr, !data.isEmpty());
        if (dataFolder)
            QCOMPARE(namesOf(*image, dataFolder->folder), data);
        // Whatever is listed reads without error and within the image.
        for (int f = 0; f < image->folderCount(); ++f)
            for (const DiscImageEntry& e : image->entries(f))
                if (e.folder < 0)
                    QCOMPARE(image->read(e, 1 << 30).size(), qsizetype(e.size));
    }

private:
    // A mixed-mode disc: the data track, then two audio tracks. Written as each form writes it.
    struct MixedDisc {
        QByteArray data; // raw MODE1 sectors
        QByteArray track2, track3;
        int dataSectors() const { return int(data.size() / 2352); }
    };
    MixedDisc mixedDisc(int dataMode = 1) const
    {
        // The two audio tracks differ in length and in seed, so tracks that are swapped or shifted
        // do not compare equal. They are 30 and 45 sectors long, 75 together.
        return {DiscFixture::RawImage(m_plain, dataMode), noise(30 * 2352, 21), noise(45 * 2352, 22)};
    }
    QString writeMixed(const QString& form, const MixedDisc& d, const QString& stem) const
    {
        return DiscFixture::WriteMixedDisc(form, m_dir.path(), stem, d.data, d.track2, d.track3);
    }
    static QByteArray wave(const QByteArray& samples) { return DiscFixture::CdWave(samples); }

private slots:
    // Every form of the disc gives the same tree: the data track's files, and CDDA with each audio
    // track's samples behind a wave header, exactly.
    void readsTheAudioTracksOfEveryForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("asDrive");
        for (const char* form :
             {"redump", "redump, MOTOROLA audio", "one file", "one file, MODE2 data", "wave files", "Nero",
              "CHD", "CloneCD", "Alcohol", "Alcohol with subchannel data"})
            QTest::newRow(form) << QString::fromLatin1(form) << false;
        // A drive's disc is read by its table of contents and the drive's reads of data and audio
        // sectors: the same calls, made on libcdio's own reader of the one-file sheet.
        QTest::newRow("one file, through a drive's calls") << QStringLiteral("one file") << true;
        QTest::newRow("one file, MODE2 data, through a drive's calls")
            << QStringLiteral("one file, MODE2 data") << true;
    }
    void readsTheAudioTracksOfEveryForm()
    {
        QFETCH(QString, form);
        QFETCH(bool, asDrive);
        // The drive rows use the same form names, so the data track's mode follows from the name
        // for them too.
        const MixedDisc d = mixedDisc(form.contains(u"MODE2") ? 2 : 1);
        const QString file = writeMixed(form, d, QStringLiteral("mixed"));
        // An empty name means that a tool needed for the form is missing, here the one that makes
        // the CHD file.
        QVERIFY2(!file.isEmpty(), "chdman is needed (tools/setup.sh installs mame-tools)");
        const std::unique_ptr<DiscImage> image =
            asDrive ? DiscImage::openThroughLibcdio(QFile::encodeName(file)) : open(file);
        // The data track alone is counted; the 75 audio sectors behind it are not part of the file
        // system.
        QCOMPARE(image->sectorCount(), quint32(m_plain.size() / 2048));
        QCOMPARE(namesOf(*image, DiscImage::Root), names({"CDDA", "DATA", "PIC.QWC", "README", "VEX.ICO"}));
        QCOMPARE(int(image->tracks().size()), 3);
        QVERIFY(!image->tracks()[0].audio() && image->tracks()[1].audio() && image->tracks()[2].audio());
        QVERIFY(image->entriesBeyondEnd().isEmpty());
        const DiscImageEntry* pic = image->find(DiscImage::Root, "PIC.QWC");
        QVERIFY(pic);
        QCOMPARE(image->read(*pic, 1 << 30), m_files["PIC.QWC"]);
        const DiscImageEntry* cdda = image->find(DiscImage::Root, "CDDA");
        QVERIFY(cdda && cdda->folder == image->audioFolder());
        // The numbers are those of the tracks on the disc, so with a data track first the audio
        // begins at 02.
        QCOMPARE(namesOf(*image, cdda->folder), names({"TRACK02.WAV", "TRACK03.WAV"}));
        for (const auto& [name, samples] :
             {std::pair{"TRACK02.WAV", d.track2}, std::pair{"TRACK03.WAV", d.track3}}) {
            const DiscImageEntry* track = image->find(cdda->folder, name);
            QVERIFY(track);
            const QByteArray expected = wave(samples);
            QCOMPARE(qint64(track->size), qint64(expected.size()));
            QVERIFY(image->read(*track, 1 << 30) == expected);
            // Across the header's end and sectors' ends, from within a sample, and cut at the file's end.
            for (const auto& [at, count] : {std::pair{40, 5000}, std::pair{2400, 2352}, std::pair{2401, 777},
                                            std::pair{7000, 1 << 20}}) {
                QByteArray got(count, '\0');
                const qint64 n = image->readAt(*track, at, got.data(), count);
                // The read may deliver fewer bytes than asked for, and mid() cuts at the same
                // place. A count that is too small or too large therefore fails the comparison as
                // well. The last pair asks for 1 MiB, more than either file holds.
                QCOMPARE(got.left(n), expected.mid(at, count));
            }
            int fd = -1;
            qint64 offset = 0;
            // Audio entries are not offered as a plain stretch of a file with a descriptor and an
            // offset, so a caller has to go through read() or readAt() for them.
            QVERIFY(!image->plainExtent(*track, fd, offset));
        }
    }

    // A disc read through a drive's calls is refused when its table of contents gives no track with a
    // file system, or cannot be read at all. (libcdio's reader takes the sheet's name with ".bin" for
    // its data.)
    void refusesDiscsADriveCannotRead_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("bin");
        QTest::addColumn<QString>("reason");
        QTest::newRow("audio tracks only")
            << QByteArray("FILE \"drive.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 "
                          "AUDIO\n    INDEX 01 00:00:10\n")
            << noise(20 * 2352, 32) << QStringLiteral("ボリューム記述子が読めません");
        // Ten sectors end before sector 16, where the first volume descriptor would be. The next
        // row has 40 sectors, so the place exists but holds zeros.
        QTest::newRow("a data track too short for a volume")
            << QByteArray("FILE \"drive.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
            << QByteArray(10 * 2352, '\0') << QStringLiteral("ボリューム記述子が読めません");
        QTest::newRow("a data track with no volume")
            << QByteArray("FILE \"drive.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
            << QByteArray(40 * 2352, '\0') << QStringLiteral("ボリューム記述子が読めません");
        QTest::newRow("no sheet") << noise(700, 31) << noise(20 * 2352, 33)
                                  << QStringLiteral("キューシートを解釈できません");
        QTest::newRow("no data file") << QByteArray("FILE \"drive.bin\" BINARY\n  TRACK 01 MODE1/2352\n")
                                      << QByteArray() << QStringLiteral("キューシートを解釈できません");
    }
    void refusesDiscsADriveCannotRead()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, bin);
        QFETCH(QString, reason);
        // The row before may have left its drive.bin, and the row with no data file would then
        // find one.
        QFile::remove(path(QStringLiteral("drive.bin")));
        if (!bin.isEmpty())
            QVERIFY(DiscFixture::Write(path(QStringLiteral("drive.bin")), bin));
        const QString cue = path(QStringLiteral("drive.cue"));
        QVERIFY(DiscFixture::Write(cue, sheet));
        try {
            DiscImage::openThroughLibcdio(QFile::encodeName(cue));
            QFAIL("the disc was read");
        } catch (const EDiscImageError& e) {
            QVERIFY2(e.Message().contains(u"drive.cue") && e.Message().contains(reason),
                     qPrintable(e.Message()));
        }
    }

    // A file system with a CDDA folder of its own keeps it; the audio tracks are in "CDDA (2)".
    void givesTheAudioFolderAFreeName()
    {
        QTemporaryDir tree;
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("CDDA")));
        QVERIFY(DiscFixture::Write(tree.filePath(QStringLiteral("CDDA/OWN.WAV")), "own"));
        const QByteArray iso = DiscFixture::MakeIso(tree.path());
        MixedDisc d = mixedDisc();
        // Only the data track is exchanged, so the audio tracks are the same as in the other mixed
        // discs.
        d.data = DiscFixture::RawImage(iso, 1);
        const std::unique_ptr<DiscImage> image =
            open(writeMixed(QStringLiteral("CloneCD"), d, QStringLiteral("own")));
        QCOMPARE(namesOf(*image, DiscImage::Root), names({"CDDA", "CDDA (2)"}));
        QCOMPARE(namesOf(*image, image->find(DiscImage::Root, "CDDA")->folder), names({"OWN.WAV"}));
        QCOMPARE(namesOf(*image, image->find(DiscImage::Root, "CDDA (2)")->folder),
                 names({"TRACK02.WAV", "TRACK03.WAV"}));
        // A disc of data alone has no audio folder.
        const std::unique_ptr<DiscImage> plain =
            open(write(m_plain, QStringLiteral("raw1"), QStringLiteral("plain")));
        QCOMPARE(plain->audioFolder(), -1);
        QVERIFY(!plain->find(DiscImage::Root, "CDDA"));
    }

    // Tracks their files do not hold whole are left out of CDDA and named; the rest reads.
    void namesTheTracksItsFilesCut_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("damage"); // a file cut to a size, or removed
        QTest::addColumn<qint64>("size");    // bytes left, counted from the data track's end; -1 removes
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QList<QByteArray>>("named");
        // The reported paths are those the tracks would have had in the audio folder, even where
        // no such folder is made because no track is left.
        const QList<QByteArray> three{"/CDDA/TRACK03.WAV"};
        const QList<QByteArray> both{"/CDDA/TRACK02.WAV", "/CDDA/TRACK03.WAV"};
        // A sheet does not say where its file's last track ends: cut at a sector's end, it is shorter.
        QTest::newRow("one .bin cut at a sector's end in its last track")
            << QStringLiteral("one file") << QStringLiteral("mixed.bin") << qint64(40 * 2352)
            << names({"TRACK02.WAV", "TRACK03.WAV"}) << QList<QByteArray>();
        // Ten sectors are left behind the data. Track 2 has 30, so it is not whole, and track 3
        // has nothing at all.
        QTest::newRow("one .bin cut in track 2") << QStringLiteral("one file") << QStringLiteral("mixed.bin")
                                                 << qint64(10 * 2352) << QStringList() << both;
        // Track 3 ends 75 sectors behind the data, and 7 bytes are missing from its last sector.
        // That is enough to drop the whole track, not just the sector.
        QTest::newRow("one .bin cut in a sector of track 3")
            << QStringLiteral("one file") << QStringLiteral("mixed.bin") << qint64(75 * 2352 - 7)
            << names({"TRACK02.WAV"}) << three;
        QTest::newRow("redump set without track 3")
            << QStringLiteral("redump") << QStringLiteral("mixed (Track 3).bin") << qint64(-1)
            << names({"TRACK02.WAV"}) << three;
        // Track 3 keeps 20 of its 45 sectors and the cut is at a sector's end, as in the first
        // row. This form still names the track as cut and does not list it shorter.
        QTest::newRow("CloneCD .img cut in track 3")
            << QStringLiteral("CloneCD") << QStringLiteral("mixed.img") << qint64(50 * 2352)
            << names({"TRACK02.WAV"}) << three;
        QTest::newRow("Alcohol .mdf cut in track 3")
            << QStringLiteral("Alcohol") << QStringLiteral("mixed.mdf") << qint64(31 * 2352)
            << names({"TRACK02.WAV"}) << three;
    }
    void namesTheTracksItsFilesCut()
    {
        QFETCH(QString, form);
        QFETCH(QString, damage);
        QFETCH(qint64, size);
        QFETCH(QStringList, listed);
        QFETCH(QList<QByteArray>, named);
        const MixedDisc d = mixedDisc();
        const QString file = writeMixed(form, d, QStringLiteral("mixed"));
        const QString cut = path(damage);
        // The table counts from the end of the data track, so its length is added to get the size
        // of the file. A negative size stands for a file that is missing altogether.
        if (size < 0)
            QVERIFY(QFile::remove(cut));
        else
            QVERIFY(QFile::resize(cut, qint64(d.data.size()) + size));
        const std::unique_ptr<DiscImage> image = open(file);
        QCOMPARE(image->entriesBeyondEnd(), named);
        const DiscImageEntry* cdda = image->find(DiscImage::Root, "CDDA");
        // The CDDA folder appears when at least one audio track is whole; an empty one is not
        // shown.
        QCOMPARE(cdda != nullptr, !listed.isEmpty());
        if (cdda)
            QCOMPARE(namesOf(*image, cdda->folder), listed);
        QVERIFY(image->find(DiscImage::Root, "PIC.QWC"));
    }

    void knowsImageNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("image");
        for (const char* n :
             {"a.iso", "A.ISO", "x/b.cue", "c.Bin", "d.img", "e.NRG", "f.ccd", "g.MDS", "h.chd"})
            QTest::newRow(n) << QByteArray(n) << true;
        // Near misses: a longer extension, a name without its dot, an extension on a folder
        // instead of the last part. The .mdf and .sub files belong to images but are not opened as
        // images themselves.
        for (const char* n : {"a.isox", "iso", "f.toc", "g.QWC", "h.iso/x", "cue", "i.mdf", "j.sub"})
            QTest::newRow(n) << QByteArray(n) << false;
    }

    void knowsImageNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, image);
        QCOMPARE(IsDiscImageName(name), image);
    }
};

// Runs the tests without a graphical application, so no display is needed. The moc output is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDiscImage)
#include "tst_discimage.moc"
