// Saving a whole list: the plan, each conversion, and the run on worker threads.
#include "TestSupport.h"
#include "export/Batch.h"
#include "export/SaveEntry.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Streams.h"
#include "player/PackedPicture.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <vector>

namespace
{
// Builds a packed picture with 256 four-byte palette entries followed by one index byte per pixel,
// the rows running on without padding. The pattern depends only on the size, so a test can call
// this again with the same size to get the same bytes instead of keeping a copy.
QByteArray palette8(int width, int height)
{
    QByteArray body;
    for (int i = 0; i < 256; ++i) {
        // The first three bytes of an entry follow different rules, so exchanged colour channels
        // would show up. Entry 1 is 1, 254, 7, 0, and the third byte wraps at 256, so entry 37
        // gets 259 - 256 = 3.
        body += char(i);
        body += char(255 - i);
        body += char(i * 7);
        body += '\0';
    }
    // 13 shares no factor with 256, so 256 pixels in a row use every index once. The 96 pixels of
    // a 16 by 6 picture therefore have 96 different indices, and a shifted or swapped pixel
    // changes the result.
    for (int p = 0; p < width * height; ++p)
        body += char((p * 13) % 256);
    return packedPicture(width, height, 1, body);
}

// The counterpart of palette8 without a palette: three bytes per pixel, again without row padding,
// so widths such as 5 give rows of 15 bytes and exercise the padding a BMP needs.
QByteArray rgb24(int width, int height)
{
    QByteArray body;
    // The pattern repeats after 251 bytes, which is no multiple of 3, so a pixel's three bytes
    // differ from each other and from its neighbour's. The first pixel is 0, 31, 62 and the next
    // one 93, 124, 155.
    for (int p = 0; p < width * height * 3; ++p)
        body += char((p * 31) % 251);
    return packedPicture(width, height, 0, body);
}

// Gives the reference the batch results are compared with: the bitmap made by
// PackedPictureToBitmapImage directly, without Batch. A conversion that reports anything but 0
// yields an empty array.
QByteArray bitmapOf(const QByteArray& packed)
{
    TMemoryStream out;
    if (PackedPictureToBitmapImage(packed, out) != 0)
        return {};
    return out.TakeMemory();
}

// A wave file of a few hundred frames of a ramp, in the given libsndfile format.
QByteArray waveFile(const QString& path, int format, int channels, int rate)
{
    // Zeroed first because libsndfile also reads fields that are not set here.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // libsndfile refuses combinations of format, channels and rate it cannot write. The empty
    // result then lets the caller's check stop the test before anything is converted.
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return {};
    // A frame holds one sample for each channel, interleaved, so 500 stereo frames are 1000 ints.
    std::vector<int> frames(size_t(500 * channels));
    // The multiplication scatters the samples instead of raising them evenly. The mask keeps 32
    // bits, the cast makes the upper half negative, and only then comes the halving, so values
    // stay within half of full scale in both signs. For i = 1 the masked value is 0x9E377900,
    // which is -1640531712 as an int and -820265856 after halving.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int((i * 2654435761u) & 0xFFFFFF00u) / 2;
    sf_writef_int(f, frames.data(), 500);
    // The file has to be closed before it is read back, since libsndfile brings the sizes in the
    // header up to date and flushes its data on closing.
    sf_close(f);
    return readFile(path);
}

// Decodes a sound file to interleaved 32-bit samples and leaves its rate, channels and frame count
// in info. libsndfile scales integer formats to the full int range, so a WAV and a FLAC of the
// same sound can be compared value by value. A file that does not open gives an empty vector.
std::vector<int> samplesOf(const QString& path, SF_INFO& info)
{
    // libsndfile wants the format field to be 0 when it opens a file for reading and detects the
    // type from the content. Callers may therefore pass an uninitialised SF_INFO.
    info = {};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<int> all(size_t(info.frames * info.channels));
    sf_readf_int(f, all.data(), info.frames);
    sf_close(f);
    return all;
}

// A Standard MIDI File: one note of the given length in beats at 120 beats a minute.
QByteArray midiPiece(int beats)
{
    // 480 ticks make a beat, which has to agree with the division 0x01E0 in the header below. No
    // tempo event is written, so the MIDI default of 120 beats a minute applies and 4 beats, 1920
    // ticks, last 2 seconds.
    const int ticks = 480 * beats;
    QByteArray track;
    // The length is given explicitly because the literal starts with a zero byte and would
    // otherwise be taken as empty.
    track += QByteArray("\x00\x90\x3C\x64", 4); // note on, middle C
    // The delay before the note off is a variable-length number, seven bits to a byte with the top
    // bit set on all bytes but the last. 1920 ticks become 0x80 0x8F 0x00. Three bytes hold up to
    // 2097151 ticks, so beats may go up to 4369.
    track += char(0x80 | ((ticks >> 14) & 0x7F));
    track += char(0x80 | ((ticks >> 7) & 0x7F));
    track += char(ticks & 0x7F);
    track += QByteArray("\x80\x3C\x40", 3);     // note off
    track += QByteArray("\x00\xFF\x2F\x00", 4); // end of track
    // The header chunk: a body of 6 bytes, format 0, one track, and 0x01E0 = 480 ticks to a beat.
    // Its zero bytes again call for an explicit length.
    QByteArray smf("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    smf += "MTrk";
    // Taken only once the track is complete, since the chunk must state its exact size, most
    // significant byte first. The track is 4 + 3 + 3 + 4 = 14 bytes, so the field reads 00 00 00
    // 0E.
    const quint32 n = quint32(track.size());
    for (int shift : {24, 16, 8, 0})
        smf += char((n >> shift) & 0xFF);
    return smf + track;
}

// Plans a list of names relative to the source folder. The empty third argument selects the
// folder-browsing form, where targets get bare names; tests that need subfolders call MakePlan
// with a root instead.
Batch::Plan planOf(const QTemporaryDir& src, const QStringList& names, const QString& dest,
                   const Batch::Options& o)
{
    return Batch::MakePlan(names, src.path(), QString(), dest, o);
}

// Every entry below a folder as it is on the disk, links not followed: "name = bytes" for a file,
// "name -> where" for a link, "name/" for a folder; sorted.
QStringList entriesAsTheyAre(const QString& root)
{
    QStringList found;
    // QDir::System is needed because Qt counts a link whose target is missing as a system entry
    // and would leave it out. Without the FollowSymlinks flag the iterator does not descend into
    // linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        const QFileInfo info(path);
        // The link test has to come first: isDir looks through a link, so a link to a folder would
        // otherwise be recorded as a real folder.
        if (info.isSymLink())
            found << name + QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isDir())
            found << name + u'/';
        else
            found << name + QStringLiteral(" = ") + QString::fromLatin1(readFile(path));
    }
    // QDirIterator promises no order, so the list is sorted to be comparable with an expected one.
    found.sort();
    return found;
}
} // namespace

// Tests the export from single conversions up to whole runs. A slot ending in _data fills a table,
// and the slot with the same name without the ending runs once per row, fetching the columns by
// name. The tests work in temporary folders of their own. What they share is the process-wide test
// platform, whose mount table eachMediumIsReadOnce changes and puts back.
class TestBatch : public QObject
{
    Q_OBJECT
private slots:
    void picturesConvertToTheBitmapsPixels_data()
    {
        // A column's name and type must match the QFETCH in the test below, since Qt looks the
        // value up by name at run time.
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<bool>("png");
        QTest::newRow("8-bit as BMP") << palette8(16, 6) << false;
        QTest::newRow("8-bit as PNG") << palette8(16, 6) << true;
        QTest::newRow("24-bit as BMP") << rgb24(12, 5) << false;
        QTest::newRow("24-bit as PNG") << rgb24(12, 5) << true;
    }
    void picturesConvertToTheBitmapsPixels()
    {
        QFETCH(QByteArray, packed);
        QFETCH(bool, png);
        Batch::Options o;
        o.pictures = png ? Batch::Pictures::Png : Batch::Pictures::Bmp;
        Batch::Item item;
        item.job = Batch::Job::Picture;
        QString kept;
        const QByteArray out = Batch::Convert(item, packed, o, kept);
        // The direct conversion of the same packed bytes serves as the reference for both formats:
        // byte for byte for BMP, pixel for pixel for PNG.
        const QByteArray bmp = bitmapOf(packed);
        if (!png) {
            QCOMPARE(out, bmp); // exactly what the single export writes
            return;
        }
        QVERIFY(out.startsWith("\x89PNG"));
        const QImage fromBmp = QImage::fromData(bmp, "BMP");
        const QImage fromPng = QImage::fromData(out, "PNG");
        QVERIFY(!fromPng.isNull());
        QCOMPARE(fromPng.size(), fromBmp.size());
        // An 8-bit picture has to stay palettised in the PNG. The pixels are compared through
        // pixel(), which resolves each index to its colour, so the two palettes need not have the
        // same order, only lead to the same colours.
        if (fromBmp.format() == QImage::Format_Indexed8) {
            QCOMPARE(fromPng.format(), QImage::Format_Indexed8);
            for (int y = 0; y < fromBmp.height(); ++y)
                for (int x = 0; x < fromBmp.width(); ++x)
                    QCOMPARE(fromPng.pixel(x, y), fromBmp.pixel(x, y));
        } else {
            // A 24-bit picture must not gain an alpha channel. Both images are then brought to
            // RGB32, because QImage also compares the pixel format and the two readers may choose
            // different ones.
            QVERIFY(!fromPng.hasAlphaChannel());
            QCOMPARE(fromPng.convertToFormat(QImage::Format_RGB32),
                     fromBmp.convertToFormat(QImage::Format_RGB32));
        }
    }

    void aPictureThatDoesNotConvertIsAnError()
    {
        Batch::Item item;
        item.job = Batch::Job::Picture;
        QString kept;
        // Ten bytes of 'x' are no packed picture. Convert has to throw rather than return empty
        // bytes, which would otherwise be saved as an empty file.
        QVERIFY_THROWS_EXCEPTION(EError, Batch::Convert(item, QByteArray(10, 'x'), Batch::Options(), kept));
    }

    void wavesToFlac_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        // False marks a wave that must come back unchanged, with a reason in the kept string.
        QTest::addColumn<bool>("flac");
        QTest::newRow("16-bit stereo") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 2 << 22050 << true;
        QTest::newRow("24-bit mono") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 1 << 44100 << true;
        QTest::newRow("8-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 11025 << true;
        // FLAC stores integer samples, so compressed waves are decoded first. Lossless here means
        // equal to the decoded samples, not to the compressed bytes.
        QTest::newRow("mu-law decoded") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 1 << 8000 << true;
        QTest::newRow("IMA ADPCM decoded") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 1 << 22050 << true;
        // FLAC has no floating-point samples, so converting this wave would lose precision.
        QTest::newRow("float stays WAV") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 2 << 44100 << false;
        // libsndfile writes FLAC with at most 24 bits, so 32-bit samples would be cut short.
        QTest::newRow("32-bit stays WAV") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 2 << 44100 << false;
        // A FLAC stream holds at most 8 channels.
        QTest::newRow("10 channels stay WAV") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 10 << 44100 << false;
    }
    void wavesToFlac()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(bool, flac);
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("in.wav"));
        // The wave is needed twice: its bytes go into Convert, and the file that stays at this
        // path is decoded later for the comparison.
        const QByteArray wave = waveFile(wav, format, channels, rate);
        QVERIFY(!wave.isEmpty());
        Batch::Options o;
        o.waves = Batch::Waves::Flac;
        Batch::Item item;
        item.job = Batch::Job::Wave;
        QString kept;
        const QByteArray out = Batch::Convert(item, wave, o, kept);
        // A wave that FLAC cannot hold is no error: the bytes pass through unchanged and the kept
        // string, which the caller supplies, is filled in. For a converted wave it stays empty, as
        // the check after this branch requires.
        if (!flac) {
            QVERIFY(!kept.isEmpty());
            QCOMPARE(out, wave);
            return;
        }
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
        QVERIFY(out.startsWith("fLaC"));
        const QString back = dir.filePath(QStringLiteral("out.flac"));
        // samplesOf reads from a path, so the converted bytes go through a file in the temporary
        // folder.
        writeFile(back, out);
        SF_INFO a, b;
        const std::vector<int> original = samplesOf(wav, a);
        const std::vector<int> decoded = samplesOf(back, b);
        // The layout is compared before the samples, since equal interleaved values could still
        // belong to another number of channels or another rate.
        QCOMPARE(b.channels, a.channels);
        QCOMPARE(b.samplerate, a.samplerate);
        QCOMPARE(b.frames, a.frames);
        QVERIFY(original == decoded);
        // Wave copies are byte for byte.
        QCOMPARE(Batch::Convert(item, wave, Batch::Options(), kept), wave);
    }

    // An RF64 header claiming sizes near 2^63: the seeks it asks for must not wrap. It converts to the
    // samples it really holds, or is refused; never more.
    void aWaveClaimingHugeSizesConvertsWhatItHolds()
    {
        // Writes the low n bytes of v, least significant first, as RIFF fields need them: le(8000,
        // 4) gives 40 1F 00 00. n may be at most 8, as a larger shift is undefined for a 64-bit
        // value.
        const auto le = [](quint64 v, int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b += char((v >> (8 * i)) & 0xFF);
            return b;
        };
        // The 16-byte format block: PCM, mono, 8000 frames a second, 16000 bytes a second, 2 bytes
        // a frame, 16 bits a sample. The figures agree with each other, so that only the sizes are
        // out of the ordinary.
        const QByteArray fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
        // This is 2^63 - 16, so adding just 16 to it already passes the largest signed 64-bit
        // value.
        const quint64 huge = 0x7FFFFFFFFFFFFFF0ull;
        // In RF64 a 32-bit size of 0xFFFFFFFF refers to the ds64 block, which holds the RIFF size,
        // the data size, the frame count and an empty table: 8 + 8 + 8 + 4 = 28 bytes. The frame
        // count is half the data size because a frame takes 2 bytes. Only 400 bytes of samples
        // really follow.
        const QByteArray wave = "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(huge, 8) +
                                le(huge, 8) + le(huge / 2, 8) + le(0, 4) + "fmt " + le(16, 4) + fmt + "data" +
                                le(0xFFFFFFFF, 4) + QByteArray(400, '\x10');
        Batch::Options o;
        o.waves = Batch::Waves::Flac;
        Batch::Item item;
        item.job = Batch::Job::Wave;
        QString kept;
        QByteArray out;
        // Three outcomes are accepted: an EError, the wave handed back unchanged, or a FLAC file
        // that is decoded below. An exception of another type would fail the test.
        try {
            out = Batch::Convert(item, wave, o, kept);
        } catch (const EError&) {
            return; // refused: nothing to check beyond having come back
        }
        if (!out.startsWith("fLaC")) {
            QCOMPARE(out, wave); // kept as it is
            return;
        }
        QTemporaryDir dir;
        const QString back = dir.filePath(QStringLiteral("out.flac"));
        writeFile(back, out);
        SF_INFO info;
        const std::vector<int> decoded = samplesOf(back, info);
        // 400 bytes at 2 bytes a frame are 200 frames, so a higher count would mean samples that
        // were not in the input.
        QVERIFY(info.frames <= 200);
    }

    void musicIsCopiedAndRendered_data()
    {
        QTest::addColumn<bool>("flac");
        QTest::newRow("WAV") << false;
        QTest::newRow("FLAC") << true;
    }
    void musicIsCopiedAndRendered()
    {
        QFETCH(bool, flac);
        // Rendering needs a soundfont, which is a matter of the machine's setup, so the test is
        // skipped rather than failed when the system folder has none.
        if (!QFile::exists(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")) &&
            QDir(QStringLiteral("/usr/share/sounds/sf2")).entryList({QStringLiteral("*.sf2")}).isEmpty())
            QSKIP("no soundfont installed");
        const QByteArray smf = midiPiece(4); // 2 s at 120 beats a minute
        Batch::Item item;
        item.job = Batch::Job::Music;
        QString kept;
        // With rendered left unset, a Music item is copied as the Standard MIDI File it is.
        QCOMPARE(Batch::Convert(item, smf, Batch::Options(), kept), smf);
        // The same item now asks for sound. The flag belongs to the item, while the choice between
        // WAV and FLAC comes from the options.
        item.rendered = true;
        Batch::Options o;
        o.render = flac ? Batch::Render::Flac : Batch::Render::Wav;
        const QByteArray audio = Batch::Convert(item, smf, o, kept);
        QVERIFY(audio.startsWith(flac ? "fLaC" : "RIFF"));
        QTemporaryDir dir;
        // The name needs no extension, as libsndfile recognises both formats by their content.
        const QString path = dir.filePath(QStringLiteral("piece"));
        writeFile(path, audio);
        SF_INFO info;
        const std::vector<int> samples = samplesOf(path, info);
        const double seconds = double(info.frames) / info.samplerate;
        // The note lasts 2 seconds, so less than 1.95 means the piece was cut off. Up to 10
        // seconds more are allowed for the sound dying away.
        QVERIFY2(seconds >= 1.95 && seconds <= 2.0 + 10.0, qPrintable(QString::number(seconds)));
        int peak = 0;
        // The division brings 32-bit samples down to the 16-bit range before std::abs, which also
        // avoids its undefined case: the smallest int becomes -32768, whose absolute value fits.
        for (int s : samples)
            peak = std::max(peak, std::abs(s / 65536));
        // A header and a duration can be right while nothing sounds, so a peak above 1000 out of
        // 32768 is required as well.
        QVERIFY2(peak > 1000, "the rendered piece is silent");
    }

    // The two forms of list differ in what they hold: a disc search lists full paths and passes
    // the disc's folder as root, while folder browsing lists names within one folder and passes an
    // empty root.
    void targetsKeepTheDiscsFoldersOrBareNames_data()
    {
        QTest::addColumn<bool>("discSearch");
        QTest::newRow("disc search keeps the folders") << true;
        QTest::newRow("folder browsing gives bare names") << false;
    }
    void targetsKeepTheDiscsFoldersOrBareNames()
    {
        QFETCH(bool, discSearch);
        QTemporaryDir disc, out;
        QDir(disc.path()).mkpath(QStringLiteral("BGM/SUB"));
        QDir(disc.path()).mkpath(QStringLiteral("VOICE"));
        writeFile(disc.filePath(QStringLiteral("BGM/SUB/A.QWM")), midiPiece(1));
        writeFile(disc.filePath(QStringLiteral("VOICE/B.QWV")), "RIFFwave");
        const QByteArray sjis("\x83\x65\x83\x58\x83\x67", 6); // テスト in Shift-JIS
        {
            // The file is created with the raw bytes through open(), because Shift-JIS bytes are
            // not valid UTF-8 and a QString path could not be relied on to produce them.
            const int fd =
                ::open(BytesFromEntryText(disc.path()) + "/VOICE/" + sjis + ".QWV", O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "RIFFsjis", 8), 8);
            ::close(fd);
        }
        writeFile(disc.filePath(QStringLiteral("C.QWC")), palette8(4, 2));
        writeFile(disc.filePath(QStringLiteral("plain.bmp")), "BMplain");
        QStringList list;
        // The Shift-JIS entry is put together as bytes and turned into entry text by
        // EntryTextFromBytes, the counterpart of the BytesFromEntryText used above to create the
        // file. The target below shows that its name is decoded to readable text.
        if (discSearch)
            list << disc.filePath(QStringLiteral("BGM/SUB/A.QWM"))
                 << disc.filePath(QStringLiteral("VOICE/B.QWV"))
                 << EntryTextFromBytes(BytesFromEntryText(disc.path()) + "/VOICE/" + sjis + ".QWV")
                 << disc.filePath(QStringLiteral("C.QWC")) << disc.filePath(QStringLiteral("plain.bmp"));
        else
            list << QStringLiteral("C.QWC") << QStringLiteral("plain.bmp") << QStringLiteral("readme.txt");
        const Batch::Plan plan = Batch::MakePlan(list, disc.path(), discSearch ? disc.path() : QString(),
                                                 out.path(), Batch::Options());
        // The run finishes before the sources are touched again; unlinking the file any earlier
        // would make it a failed item.
        const Batch::Result r = Batch::RunPlan(plan, Batch::Options());
        ::unlink(BytesFromEntryText(disc.path()) + "/VOICE/" + sjis + ".QWV"); // a name QDir cannot remove
        // The checks start only after the unlink, since a failing QCOMPARE returns at once and
        // would leave behind a file that keeps the temporary folder from being removed.
        QCOMPARE(r.failed.size(), 0);
        // Packed kinds change their extension, while plain.bmp keeps its name. readme.txt was
        // never created and still causes no failure, because an entry of no kind that can be saved
        // does not enter the plan. Capitals come before lower case in the comparison, hence
        // plain.bmp last.
        const QStringList expected =
            discSearch ? QStringList{QStringLiteral("BGM/SUB/A.mid"), QStringLiteral("C.bmp"),
                                     QStringLiteral("VOICE/B.wav"), QStringLiteral("VOICE/テスト.wav"),
                                     QStringLiteral("plain.bmp")}
                       : QStringList{QStringLiteral("C.bmp"), QStringLiteral("plain.bmp")};
        QCOMPARE(tree(out.path()), expected);
        QCOMPARE(r.saved, expected.size());
        QCOMPARE(readFile(out.filePath(QStringLiteral("C.bmp"))), bitmapOf(palette8(4, 2)));
        QCOMPARE(readFile(out.filePath(QStringLiteral("plain.bmp"))), QByteArray("BMplain"));
    }

    void writingWithOrWithoutAFlushKeepsTheSameRules_data()
    {
        // The enum travels as an int, which Qt's test tables can hold without registering a type,
        // and is cast back where it is used.
        QTest::addColumn<int>("sync");
        QTest::addColumn<QString>("setUp");
        for (const char* setUp : {"new", "existing 0600", "link"}) {
            QTest::addRow("each file, %s", setUp) << int(SaveSync::EachFile) << QString::fromLatin1(setUp);
            QTest::addRow("new files later, %s", setUp)
                << int(SaveSync::NewFilesLater) << QString::fromLatin1(setUp);
        }
    }
    void writingWithOrWithoutAFlushKeepsTheSameRules()
    {
        QFETCH(int, sync);
        QFETCH(QString, setUp);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("t.wav"));
        const QString real = dir.filePath(QStringLiteral("real.wav"));
        if (setUp == QStringLiteral("existing 0600")) {
            writeFile(target, "old");
            // 0600 differs from the mode a new file gets under a usual umask, so a rewrite that
            // created a fresh file with default rights would be noticed.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        } else if (setUp == QStringLiteral("link")) {
            writeFile(real, "old");
            QVERIFY(QFile::link(real, target));
        }
        SaveBytesToFile("new bytes", target, SaveSync(sync));
        QCOMPARE(readFile(target), QByteArray("new bytes"));
        struct stat st {
        };
        // lstat looks at the name itself. stat would follow the link and could not tell a link
        // that was kept from one replaced by a regular file.
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &st), 0);
        if (setUp == QStringLiteral("link")) {
            QVERIFY(S_ISLNK(st.st_mode)); // written through, the link stays
            QCOMPARE(readFile(real), QByteArray("new bytes"));
        } else if (setUp == QStringLiteral("existing 0600")) {
            QCOMPARE(int(st.st_mode & 0777), 0600);
        } else {
            // The umask can only be read by setting it, so it is put back at once. A mask of 022
            // gives 0666 & ~022 = 0644, the mode an ordinary new file has.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            QCOMPARE(int(st.st_mode & 0777), int(0666 & ~mask));
        }
        // With the link there are two entries, t.wav and real.wav, otherwise just the target.
        // Hidden and system entries are counted so that a leftover with a leading dot is seen too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 setUp == QStringLiteral("link") ? 2 : 1); // no temporary file left
    }

    // Either way, a new file appears whole under a free name and takes no name that is in use.
    void aNewFileTakesOnlyAFreeName_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("inTheWay");
        // Each obstacle is tried with both ways of creating the file, which gives ten rows. The
        // two ways must behave alike from outside.
        for (const char* inTheWay : {"nothing", "a file", "a link", "a dangling link", "a folder"}) {
            QTest::addRow("no name first, %s", inTheWay)
                << int(NewFileWay::Best) << QString::fromLatin1(inTheWay);
            QTest::addRow("temporary name, %s", inTheWay)
                << int(NewFileWay::TemporaryName) << QString::fromLatin1(inTheWay);
        }
    }
    void aNewFileTakesOnlyAFreeName()
    {
        QFETCH(int, way);
        QFETCH(QString, inTheWay);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("t.bmp"));
        const QString other = dir.filePath(QStringLiteral("other.bmp"));
        const QByteArray targetBytes = QFile::encodeName(target);
        if (inTheWay == QStringLiteral("a file")) {
            writeFile(target, "old");
        } else if (inTheWay == QStringLiteral("a link")) {
            writeFile(other, "old");
            QVERIFY(QFile::link(other, target));
        } else if (inTheWay == QStringLiteral("a dangling link")) {
            // The link's target is not created. A check that follows links would call this name
            // free, although an entry is there.
            QVERIFY(QFile::link(other, target));
        } else if (inTheWay == QStringLiteral("a folder")) {
            QVERIFY(QDir().mkdir(target));
        }
        // Taken before the attempt and compared after a refusal, so that any entry added or
        // removed shows. The filter includes System for the dangling link.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray bytes(300000, 'n');
        const bool saved = SaveBytesToNewFile(bytes, target, NewFileWay(way));
        // A name in use is an expected outcome, reported by returning false and not by an
        // exception, so a caller can go on to another name or skip the file.
        QCOMPARE(saved, inTheWay == QStringLiteral("nothing"));
        const QStringList after =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        struct stat st {
        };
        // The target exists in every row by now: it is either the new file or whatever stood in
        // the way.
        QCOMPARE(::lstat(targetBytes.constData(), &st), 0);
        if (saved) {
            QCOMPARE(after, QStringList({QStringLiteral("t.bmp")})); // no temporary file left
            QCOMPARE(readFile(target), bytes);
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // The mask 07777 also covers the setuid, setgid and sticky bits, so the new file must
            // have none of them.
            QCOMPARE(int(st.st_mode & 07777), int(0666 & ~mask));
        } else {
            QCOMPARE(after, before);
            if (inTheWay == QStringLiteral("a file") || inTheWay == QStringLiteral("a link"))
                QCOMPARE(readFile(target), QByteArray("old"));
            // Both link rows have "link" in their name, so one comparison covers all obstacles:
            // what was a link still is, and nothing else has become one.
            QCOMPARE(S_ISLNK(st.st_mode), inTheWay.contains(QStringLiteral("link")));
            // For the dangling link this shows that nothing was created through it: the file it
            // points to must still be missing. For the working link its content must still be
            // "old".
            QVERIFY(!QFileInfo::exists(other) || readFile(other) == QByteArray("old"));
        }
    }

    void aNewFileInAFolderThatIsNotThereIsACreateError()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("gone/t.bmp"));
        // Unlike a name in use, a missing folder throws. Both ways must do so, and the check after
        // the loop shows that neither creates the folder or leaves anything behind.
        for (NewFileWay way : {NewFileWay::Best, NewFileWay::TemporaryName})
            QVERIFY_THROWS_EXCEPTION(EFCreateError, SaveBytesToNewFile("bytes", target, way));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void collidingNamesAreNumbered()
    {
        QTemporaryDir src, out;
        writeFile(src.filePath(QStringLiteral("X.QWC")), palette8(4, 2));
        writeFile(src.filePath(QStringLiteral("X.QWD")), rgb24(4, 2));
        writeFile(src.filePath(QStringLiteral("X.bmp")), "BMplain");
        writeFile(src.filePath(QStringLiteral("S.QWV")), "RIFFa");
        writeFile(src.filePath(QStringLiteral("S.wav")), "RIFFb");
        // Three sources lead to X.bmp and two to S.wav. One of each group gets the bare name, so 2
        // + 1 = 3 targets are numbered.
        const Batch::Plan plan =
            planOf(src,
                   {QStringLiteral("X.QWC"), QStringLiteral("X.QWD"), QStringLiteral("X.bmp"),
                    QStringLiteral("S.QWV"), QStringLiteral("S.wav")},
                   out.path(), Batch::Options());
        // The numbers are settled while planning, before anything is written. The run then reports
        // the same count as renamed.
        QCOMPARE(plan.numbered.size(), 3);
        const Batch::Result r = Batch::RunPlan(plan, Batch::Options());
        QCOMPARE(r.saved, 5);
        QCOMPARE(r.renamed.size(), 3);
        QCOMPARE(tree(out.path()), QStringList({QStringLiteral("S (2).wav"), QStringLiteral("S.wav"),
                                                QStringLiteral("X (2).bmp"), QStringLiteral("X (3).bmp"),
                                                QStringLiteral("X.bmp")}));
        // Each kept its own content: three different files.
        QSet<QByteArray> contents;
        // The names alone would not show two sources swapped or written twice, so the contents go
        // into a set, where equal ones would fall together.
        for (const QString& n :
             {QStringLiteral("X.bmp"), QStringLiteral("X (2).bmp"), QStringLiteral("X (3).bmp")})
            contents.insert(readFile(out.filePath(n)));
        QCOMPARE(contents.size(), 3);
        QVERIFY(!Batch::FoldsCase(out.path())); // the test's folder tells letter case apart
    }

    // Files that meet at one name are numbered by the source folder's own names, sorted, whatever
    // the list holds of them and in whatever order: a second run with more kinds finds the first
    // run's files under the same names and skips them, and saves the rest beside them.
    void numbersFollowTheFoldersNames_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second"); // empty: one run only
        const QString c = QStringLiteral("A.QWC"), d = QStringLiteral("A.QWD"), b = QStringLiteral("A.bmp");
        QTest::newRow("all") << QStringList{c, d, b} << QStringList();
        QTest::newRow("all, the list in another order") << QStringList{b, d, c} << QStringList();
        QTest::newRow("pictures of one kind only") << QStringList{d} << QStringList();
        QTest::newRow("one kind, then all") << QStringList{c} << QStringList{d, c, b};
        QTest::newRow("the other kind, then all") << QStringList{d} << QStringList{c, d};
        QTest::newRow("the plain bitmap, then the pictures") << QStringList{b} << QStringList{c, d};
    }
    void numbersFollowTheFoldersNames()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QTemporaryDir src, out;
        const QMap<QString, QByteArray> sources{{QStringLiteral("A.QWC"), palette8(4, 2)},
                                                {QStringLiteral("A.QWD"), rgb24(4, 2)},
                                                {QStringLiteral("A.bmp"), QByteArray("BMplain")}};
        // The targets are the same for every row. Sorted, the sources are A.QWC, A.QWD, A.bmp, as
        // capitals come before lower case, so they take the bare name, (2) and (3). A.QWD gets "A
        // (2).bmp" even when it is the only entry in the list.
        const QMap<QString, QString> targets{{QStringLiteral("A.QWC"), QStringLiteral("A.bmp")},
                                             {QStringLiteral("A.QWD"), QStringLiteral("A (2).bmp")},
                                             {QStringLiteral("A.bmp"), QStringLiteral("A (3).bmp")}};
        // All three sources are written in each row, including those the list leaves out, because
        // the numbering looks at the folder and not at the list.
        for (auto it = sources.cbegin(); it != sources.cend(); ++it)
            writeFile(src.filePath(it.key()), it.value());
        // Collects the sources saved so far over both runs, from which the expected skips and, at
        // the end, the expected files are worked out.
        QSet<QString> saved;
        for (const QStringList& run : {first, second}) {
            if (run.isEmpty())
                continue;
            QStringList entries;
            for (const QString& n : run)
                entries << src.filePath(n);
            Batch::Options o;
            // A fresh plan is made for each run, as a second press of the save button would do;
            // the destination folder is what carries over. The default options skip targets that
            // exist.
            const Batch::Result r =
                Batch::RunPlan(Batch::MakePlan(entries, src.path(), src.path(), out.path(), o), o);
            QCOMPARE(r.failed.size(), 0);
            // Counts the entries an earlier run has saved. In "one kind, then all" the second run
            // lists three entries of which A.QWC is done, so 1 is skipped and 2 are saved.
            int again = 0;
            for (const QString& n : run)
                again += saved.contains(n) ? 1 : 0;
            QCOMPARE(r.skipped, again);
            QCOMPARE(r.saved, int(run.size()) - again);
            for (const QString& n : run)
                saved.insert(n);
        }
        QStringList expected;
        for (const QString& n : saved)
            expected << targets[n];
        expected.sort();
        QCOMPARE(tree(out.path()), expected);
        for (const QString& n : saved) {
            const QByteArray bytes = sources[n];
            // The plain bitmap is copied as it is, while the packed pictures are compared with
            // their direct conversion. This ties each number to its own source.
            QCOMPARE(readFile(out.filePath(targets[n])),
                     n.endsWith(QStringLiteral(".bmp")) ? bytes : bitmapOf(bytes));
        }
    }

    void existingTargets_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<QStringList>("before"); // files there already, each holding "old"
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("newAt"); // where the new bytes are, if anywhere
        const QString s = QStringLiteral("s.wav"), s2 = QStringLiteral("s (2).wav"),
                      s3 = QStringLiteral("s (3).wav");
        QTest::newRow("skip") << int(Batch::Existing::Skip) << QStringList{s} << QStringList{s} << QString();
        QTest::newRow("replace") << int(Batch::Existing::Replace) << QStringList{s} << QStringList{s} << s;
        QTest::newRow("keep both") << int(Batch::Existing::Rename) << QStringList{s} << QStringList{s2, s}
                                   << s2;
        QTest::newRow("keep both, the next number taken too")
            << int(Batch::Existing::Rename) << QStringList{s, s2} << QStringList{s2, s3, s} << s3;
        // A trailing slash marks a folder to be made instead of a file. The folder takes the name
        // just as a file would, and the expected list is empty because it holds files only.
        QTest::newRow("skip a folder of the name")
            << int(Batch::Existing::Skip) << QStringList{s + u'/'} << QStringList{} << QString();
    }
    void existingTargets()
    {
        QFETCH(int, policy);
        QFETCH(QStringList, before);
        QFETCH(QStringList, files);
        QFETCH(QString, newAt);
        QTemporaryDir src, out, links;
        writeFile(src.filePath(QStringLiteral("s.QWV")), "RIFFnew");
        // The trailing slash decides between making a folder and writing a file. The cast to void
        // gives both branches of the expression the same type.
        for (const QString& name : before)
            name.endsWith(u'/') ? void(QDir().mkpath(out.filePath(name)))
                                : writeFile(out.filePath(name), "old");
        // A second name of each file there (a hard link outside the destination) sees whether the
        // file itself is written into: a file replaced is replaced whole, by a rename, so that a write
        // stopped part-way can never leave it half old and half new.
        QStringList others;
        for (const QString& name : before)
            if (!name.endsWith(u'/')) {
                others << links.filePath(QString::number(others.size()));
                QCOMPARE(::link(QFile::encodeName(out.filePath(name)).constData(),
                                QFile::encodeName(others.last()).constData()),
                         0);
            }
        Batch::Options o;
        o.existing = Batch::Existing(policy);
        // A Runner is used directly instead of RunPlan, because the progress is read from it after
        // the run.
        Batch::Runner runner(planOf(src, {QStringLiteral("s.QWV")}, out.path(), o), o);
        runner.start();
        const Batch::Result r = runner.takeResult();
        // A file skipped is one done, as one saved is.
        const Batch::Progress p = runner.snapshot();
        QCOMPARE(p.done, 1);
        QCOMPARE(p.bytesDone, p.bytesTotal);
        // "RIFFnew" is 7 bytes long. A skipped file counts with its full size too, otherwise the
        // progress would stop short of its end.
        QCOMPARE(p.bytesTotal, qint64(7));
        // The hard link still leads to the original file after a replacing rename, so it must read
        // "old" under every policy. Writing into the existing file would change what is seen here.
        for (const QString& other : others)
            QCOMPARE(readFile(other), QByteArray("old"));
        QCOMPARE(r.saved, newAt.isEmpty() ? 0 : 1);
        QCOMPARE(r.skipped, newAt.isEmpty() ? 1 : 0);
        QCOMPARE(r.renamed.size(), Batch::Existing(policy) == Batch::Existing::Rename ? 1 : 0);
        QCOMPARE(tree(out.path()), files);
        for (const QString& name : files)
            QCOMPARE(readFile(out.filePath(name)), name == newAt ? QByteArray("RIFFnew") : QByteArray("old"));
    }

    // A link in the destination is an entry like any other, and nothing outside the destination is
    // written through one: a file link at a target's name is skipped, replaced itself or numbered
    // around; a folder link is not entered.
    void linksInTheDestinationAreNotFollowed_data()
    {
        QTest::addColumn<QString>("link"); // "file", "dangling" (both at s.wav) or "folder" (at sub)
        QTest::addColumn<int>("policy");
        QTest::addColumn<QStringList>("dest"); // the destination afterwards; %1 the outside folder
        QTest::addColumn<int>("failed");
        // %1 stands for the outside folder, a temporary path that is known only once the test
        // itself runs.
        const QString fileLink = QStringLiteral("s.wav -> %1/victim.txt");
        const QString danglingLink = QStringLiteral("s.wav -> %1/none.txt");
        const QString sNew = QStringLiteral("s.wav = RIFFs"), tNew = QStringLiteral("sub/t.wav = RIFFt");
        const QStringList sub{QStringLiteral("sub/"), tNew};
        const struct {
            const char* name;
            Batch::Existing policy;
        } rules[] = {{"skip", Batch::Existing::Skip},
                     {"replace", Batch::Existing::Replace},
                     {"keep both", Batch::Existing::Rename}};
        for (const auto& rule : rules) {
            for (const char* link : {"file", "dangling"}) {
                const QString at = QString::fromLatin1(link) == u"file" ? fileLink : danglingLink;
                QStringList dest = sub;
                // Skipping leaves the link alone, replacing puts a regular file where the link
                // was, and keeping both saves as "s (2).wav" beside the link. In all three cases
                // sub/t.wav is saved normally.
                if (rule.policy == Batch::Existing::Skip)
                    dest << at;
                else if (rule.policy == Batch::Existing::Replace)
                    dest << sNew;
                else
                    dest << QStringLiteral("s (2).wav = RIFFs") << at;
                // Brought into the order entriesAsTheyAre uses. Filling in %1 later does not
                // disturb it, as the lines already differ in the entry names before the arrow.
                dest.sort();
                QTest::addRow("%s link, %s", link, rule.name)
                    << QString::fromLatin1(link) << int(rule.policy) << dest << 0;
            }
            // With sub being a link, s.wav is saved and the file meant for sub fails, whatever the
            // policy. The link itself stays.
            QStringList dest{sNew, QStringLiteral("sub -> %1/elsewhere")};
            dest.sort();
            QTest::addRow("folder link, %s", rule.name)
                << QStringLiteral("folder") << int(rule.policy) << dest << 1;
        }
    }
    void linksInTheDestinationAreNotFollowed()
    {
        QFETCH(QString, link);
        QFETCH(int, policy);
        QFETCH(QStringList, dest);
        QFETCH(int, failed);
        QTemporaryDir src, out, outside;
        QVERIFY(QDir(src.path()).mkdir(QStringLiteral("sub")));
        writeFile(src.filePath(QStringLiteral("s.QWV")), "RIFFs");
        writeFile(src.filePath(QStringLiteral("sub/t.QWV")), "RIFFt");
        writeFile(outside.filePath(QStringLiteral("victim.txt")), "victim");
        QVERIFY(QDir(outside.path()).mkdir(QStringLiteral("elsewhere")));
        if (link == u"file")
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("victim.txt")),
                                out.filePath(QStringLiteral("s.wav"))));
        else if (link == u"dangling")
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("none.txt")),
                                out.filePath(QStringLiteral("s.wav"))));
        else
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("elsewhere")),
                                out.filePath(QStringLiteral("sub"))));
        // Holds names, link targets and contents of everything outside, so that a file changed,
        // created or removed there through a link is found afterwards.
        const QStringList outsideBefore = entriesAsTheyAre(outside.path());
        Batch::Options o;
        o.existing = Batch::Existing(policy);
        const Batch::Plan plan = Batch::MakePlan(
            {src.filePath(QStringLiteral("s.QWV")), src.filePath(QStringLiteral("sub/t.QWV"))}, src.path(),
            src.path(), out.path(), o);
        const Batch::Result r = Batch::RunPlan(plan, o);
        QCOMPARE(entriesAsTheyAre(outside.path()), outsideBefore);
        QStringList expected;
        // Only lines with a placeholder go through arg(), which warns when there is none to fill.
        for (const QString& line : dest)
            expected << (line.contains(u'%') ? line.arg(outside.path()) : line);
        QCOMPARE(entriesAsTheyAre(out.path()), expected);
        QCOMPARE(r.failed.size(), failed);
        if (failed > 0) {
            // The one failure has to be the file below the linked folder, with the reason naming
            // that folder.
            QVERIFY2(r.failed.first().file.endsWith(QStringLiteral("t.QWV")),
                     qPrintable(r.failed.first().file));
            QCOMPARE(r.failed.first().reason, BatchText::FolderIsLink(out.filePath(QStringLiteral("sub"))));
        }
    }

    void aFailingFileInTheMiddleIsReportedAndTheBatchGoesOn()
    {
        QTemporaryDir src, out;
        writeFile(src.filePath(QStringLiteral("a.QWV")), "RIFFa");
        writeFile(src.filePath(QStringLiteral("b.QWC")), packedPicture(8, 8, 0, QByteArray(5, 'x'), 9999));
        // c.QWV is listed below but never written, so a conversion that fails is followed by a
        // file that cannot be read, and d.QWM shows that the run goes on after both.
        writeFile(src.filePath(QStringLiteral("d.QWM")), midiPiece(1));
        const Batch::Plan plan = planOf(src,
                                        {QStringLiteral("a.QWV"), QStringLiteral("b.QWC"),
                                         QStringLiteral("c.QWV"), QStringLiteral("d.QWM")},
                                        out.path(), Batch::Options());
        const Batch::Result r = Batch::RunPlan(plan, Batch::Options());
        QCOMPARE(r.saved, 2);
        QCOMPARE(r.failed.size(), 2);
        QStringList why;
        // Failures may arrive in the order the workers finish, so they are turned into
        // "name=reason" lines and sorted before the comparison.
        for (const Batch::Failure& f : r.failed)
            why << ExtractFileName(f.file) + u'=' + f.reason;
        why.sort();
        QCOMPARE(why, QStringList({QStringLiteral("b.QWC=変換に失敗しました。"),
                                   QStringLiteral("c.QWV=") +
                                       ErrorText::FileOpen(src.filePath(QStringLiteral("c.QWV")))}));
        QCOMPARE(tree(out.path()), QStringList({QStringLiteral("a.wav"), QStringLiteral("d.mid")}));
    }

    void aFullDiskStopsWithOneMessageAndNoPartialFile()
    {
        QTemporaryDir src, out;
        const QString point = out.filePath(QStringLiteral("small"));
        // Declared after the temporary folder and therefore destroyed before it, while the mount
        // point inside that folder still exists.
        const SmallDisk disk(point, QStringLiteral("256k"));
        if (!disk.mounted())
            QSKIP("a small file system cannot be mounted here");
        QStringList names;
        QByteArray content(60000, 'w');
        // Twelve files of 60000 bytes are 720000 bytes, far beyond the 262144 of the disk: four
        // make 240000, and a fifth cannot fit. The disk is sure to fill during the run.
        for (int i = 0; i < 12; ++i) {
            names << QStringLiteral("w%1.QWV").arg(i, 2, 10, QLatin1Char('0'));
            // The first byte tells the files apart, A to L. The comparison further down leaves it
            // out, as it does not track which of the files were saved.
            content[0] = char('A' + i);
            writeFile(src.filePath(names.last()), content);
        }
        Batch::Options o;
        o.jobs = 2;
        const Batch::Result r = Batch::RunPlan(planOf(src, names, point, o), o);
        const QStringList left = tree(point);
        QList<QByteArray> contents;
        for (const QString& n : left)
            contents << readFile(point + u'/' + n);
        QVERIFY(r.diskFull);
        QVERIFY(r.saved >= 1 && r.saved < 12);
        // Each remaining file must be one the result counts as saved, so a file given up half-way
        // has to be removed again.
        QCOMPARE(left.size(), r.saved); // no temporary or partial file
        for (int i = 0; i < left.size(); ++i) {
            QCOMPARE(contents[i].size(), 60000);
            QCOMPARE(contents[i].mid(1), content.mid(1));
        }
        // At least one failure must carry the message about the full disk. The others are not
        // pinned down, since two workers may meet the end of the disk differently.
        int full = 0;
        for (const Batch::Failure& f : r.failed)
            full += f.reason == QStringLiteral("保存先のディスクがいっぱいです");
        QVERIFY(full >= 1);
    }

    // Saving the list again onto a full disk skips what is there already: nothing is reported failed.
    void aFullDiskStillSkipsWhatIsThere()
    {
        QTemporaryDir src, out;
        const QString point = out.filePath(QStringLiteral("small"));
        const SmallDisk disk(point, QStringLiteral("64k"));
        if (!disk.mounted())
            QSKIP("a small file system cannot be mounted here");
        writeFile(src.filePath(QStringLiteral("w.QWV")), QByteArray(40000, 'w'));
        writeFile(point + QStringLiteral("/w.wav"), "old");
        // The filler and the 3 bytes of "old" leave under 9600 of the 65536 bytes, while the
        // source needs 40000. Any attempt to write it before looking at the target would fail.
        writeFile(point + QStringLiteral("/filler"), QByteArray(56000, 'f'));
        Batch::Options o;
        const Batch::Result r = Batch::RunPlan(planOf(src, {QStringLiteral("w.QWV")}, point, o), o);
        const QByteArray kept = readFile(point + QStringLiteral("/w.wav"));
        const QStringList left = tree(point);
        // The file counts as skipped and the disk is not reported full, so the existing target has
        // to be noticed without running into the lack of space.
        QCOMPARE(r.skipped, 1);
        QVERIFY(r.failed.isEmpty());
        QVERIFY(!r.diskFull);
        QCOMPARE(kept, QByteArray("old"));
        QCOMPARE(left, QStringList({QStringLiteral("filler"), QStringLiteral("w.wav")}));
    }

    // A disc in an optical drive is read by a reader of its own that hands the files on; other media
    // are read by the workers themselves. Both save every kind, report a file that cannot be read and
    // go on, and count each file once.
    void eachMediumIsReadOnce_data()
    {
        // The medium and the number of workers vary independently. A job count of 0 leaves the
        // number of workers to the run.
        QTest::addColumn<bool>("optical");
        QTest::addColumn<int>("jobs");
        QTest::newRow("folder, one worker") << false << 1;
        QTest::newRow("folder, many workers") << false << 0;
        QTest::newRow("disc, one worker") << true << 1;
        QTest::newRow("disc, many workers") << true << 0;
    }
    void eachMediumIsReadOnce()
    {
        QFETCH(bool, optical);
        QFETCH(int, jobs);
        QTemporaryDir src, out;
        QStringList names;
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            const QString stem = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            // The index modulo 4 picks the kind, ten files of each. Widths, texts or note lengths
            // vary with the index too, so that results mixed up between files are mostly visible.
            if (i % 4 == 0) {
                names << stem + QStringLiteral(".QWC");
                writeFile(src.filePath(names.last()), palette8(8 + i, 3));
                expected << stem + QStringLiteral(".bmp");
            } else if (i % 4 == 1) {
                names << stem + QStringLiteral(".QWD");
                writeFile(src.filePath(names.last()), rgb24(5 + i, 4));
                expected << stem + QStringLiteral(".bmp");
            } else if (i % 4 == 2) {
                names << stem + QStringLiteral(".QWV");
                writeFile(src.filePath(names.last()), "RIFF" + stem.toLatin1());
                expected << stem + QStringLiteral(".wav");
            } else {
                names << stem + QStringLiteral(".QWM");
                writeFile(src.filePath(names.last()), midiPiece(1 + i % 3));
                expected << stem + QStringLiteral(".mid");
            }
        }
        names.insert(17, QStringLiteral("gone.QWV")); // listed, but not there when it is read
        // Presents the source folder as a mounted ISO 9660 disc in /dev/sr0, without any real
        // drive. It has to be in place before the plan is made and the run started. An empty table
        // makes the folder an ordinary one.
        testPlatform().setMountTable(
            optical ? QFile::encodeName(QStringLiteral("/dev/sr0 %1 iso9660 ro 0 0\n").arg(src.path()))
                    : QByteArray());
        Batch::Options o;
        o.jobs = jobs;
        Batch::Runner runner(planOf(src, names, out.path(), o), o);
        runner.start();
        const Batch::Result r = runner.takeResult();
        // Put back before the checks: a failing QCOMPARE returns at once, and the tests that
        // follow would otherwise still see the disc.
        testPlatform().setMountTable(QByteArray());
        QCOMPARE(r.saved, 40);
        QCOMPARE(r.failed.size(), 1);
        // The progress counts failed files as done too: 40 saved and 1 missing make 41.
        QCOMPARE(runner.snapshot().done, 41);
        QCOMPARE(tree(out.path()), expected);
        for (int i = 0; i < 40; ++i) {
            // The missing entry was inserted at position 17, so from there on a source's name is
            // one place further along than its target: expected[17] belongs to names[18].
            const QByteArray source = readFile(src.filePath(names[i < 17 ? i : i + 1]));
            const QByteArray saved = readFile(out.filePath(expected[i]));
            QCOMPARE(saved, expected[i].endsWith(QStringLiteral(".bmp")) ? bitmapOf(source) : source);
        }
    }

    // The watcher is told once of each file and once of the end, the end only once the run is over;
    // a run of nothing ends at once.
    void theRunTellsOfEachFileAndOfItsEnd_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("jobs");
        QTest::newRow("nothing") << 0 << 0;
        QTest::newRow("four, one failing") << 4 << 0;
        QTest::newRow("four, more jobs than files") << 4 << 8;
        QTest::newRow("four, one job") << 4 << 1;
    }
    void theRunTellsOfEachFileAndOfItsEnd()
    {
        QFETCH(int, files);
        QFETCH(int, jobs);
        QTemporaryDir src, out;
        QStringList names;
        for (int i = 0; i < files; ++i) {
            names << QStringLiteral("v%1.QWV").arg(i);
            // v1.QWV is listed but not written, so a run of four has one failure, which must be
            // announced like any other file.
            if (i != 1)
                writeFile(src.filePath(names.last()), "RIFFv");
        }
        Batch::Options o;
        o.jobs = jobs;
        Batch::Runner runner(planOf(src, names, out.path(), o), o);
        // Atomic because the callback can run on several worker threads at once.
        std::atomic<int> calls{0};
        std::atomic<int> endings{0};
        // Set before start(), as a run can end quickly, and an empty one ends within start()
        // itself. Anything announced earlier would be missed.
        runner.onChange([&] {
            ++calls;
            if (runner.isFinished())
                ++endings;
        });
        runner.start();
        // With nothing to do, the run is over when start() returns, after the single call that
        // tells of the end.
        if (files == 0) {
            QVERIFY(runner.isFinished());
            QCOMPARE(calls.load(), 1);
        }
        const Batch::Result r = runner.takeResult();
        // One call for each file and a separate one for the end: four files give 5 calls, none
        // give 1. Exactly one of them may find the run finished, so the last file's own call must
        // come before that state is set.
        QCOMPARE(calls.load(), files + 1);
        QCOMPARE(endings.load(), 1);
        QCOMPARE(r.saved + int(r.failed.size()), files);
        QCOMPARE(runner.snapshot().done, files);
    }

    void cancelInTheMiddleLeavesOnlyCompleteFiles()
    {
        QTemporaryDir src, out;
        QStringList names;
        const QByteArray picture = rgb24(320, 240);
        // 300 pictures of 320 by 240, each to be packed as PNG by just two workers, keep the run
        // busy long enough for the cancel to arrive in the middle.
        for (int i = 0; i < 300; ++i) {
            names << QStringLiteral("p%1.QWD").arg(i, 3, 10, QLatin1Char('0'));
            writeFile(src.filePath(names.last()), picture);
        }
        Batch::Options o;
        o.pictures = Batch::Pictures::Png;
        o.jobs = 2;
        Batch::Runner runner(planOf(src, names, out.path(), o), o);
        runner.start();
        // Waits until some files are done, so that the cancel meets a run that has saved
        // something. The 20 seconds are only a limit for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(runner.snapshot().done >= 5, 20000);
        runner.cancel();
        // Taking the result comes before looking at the folder, so that files still being finished
        // when the cancel came are counted and complete.
        const Batch::Result r = runner.takeResult();
        QVERIFY(r.cancelled);
        QVERIFY(r.saved < 300);
        const QStringList left = tree(out.path());
        QCOMPARE(left.size(), r.saved);
        // All sources are the same picture, so one decoded reference serves for every file left.
        const QImage expected =
            QImage::fromData(bitmapOf(picture), "BMP").convertToFormat(QImage::Format_RGB32);
        for (const QString& n : left) {
            QVERIFY2(n.endsWith(QStringLiteral(".png")), qPrintable(n));
            // Decoding each file and comparing all its pixels shows that it is whole; a name and a
            // count would not reveal a truncated PNG.
            QCOMPARE(QImage(out.filePath(n)).convertToFormat(QImage::Format_RGB32), expected);
        }
        const Batch::Progress p = runner.snapshot();
        // The totals still describe the whole plan after a cancel and do not shrink to what was
        // done. The size is widened to 64 bits before the multiplication.
        QCOMPARE(p.total, 300);
        QVERIFY(p.bytesTotal == qint64(picture.size()) * 300);
    }
};

// The moc output is included after this line because the class with Q_OBJECT is declared in a
// source file and not in a header; without it the class's meta-object code would be missing at
// link time.
QW_TEST_MAIN(TestBatch)
#include "tst_batch.moc"
