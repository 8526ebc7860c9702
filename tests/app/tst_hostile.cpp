// Hostile and damaged files through the real window: each is opened as the user opens it and, where
// it is a game file, saved with the save button. Each gives a picture, a sound or its error; the
// program runs on, nothing hangs, and memory stays bounded whatever a header claims.
#include "TestSupport.h"
#include "platform/Errors.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{
struct Outcome {
    int cases = 0;
    std::map<QString, int> opened; // outcome of opening -> count
    std::map<QString, int> saved;  // outcome of saving -> count
};

// Linux reports ru_maxrss in KiB, hence the division. The value is a high-water mark that never
// falls, so a difference of two calls shows only growth beyond the highest point reached so far,
// not what one step used.
long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The 54 header bytes of a 24-bit bitmap.
QByteArray bitmapHeader(qint32 width, qint32 height)
{
    // The fields not put below, such as the compression and the colour counts, stay zero.
    QByteArray h(54, '\0');
    // Writes v least significant byte first, as bitmap headers are stored: a width of 20000
    // (0x4E20) becomes 20 4E 00 00.
    auto put = [&h](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    h[0] = 'B';
    h[1] = 'M';
    // The pixels start at byte 54, right after the 14-byte file header and the 40-byte information
    // header whose size the next line records.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return h;
}

// Replaces the file name in a message by "…", so that the same error on different files counts as
// one outcome. A message without a name of a listed extension comes back as it was.
QString shortError(const QString& text)
{
    // The file's name varies; the kind of error is what the table counts.
    QString t = text;
    // The first group is lazy and the name is a run of non-blanks, so "サウンドファイル a.QWV を開けません。"
    // splits into the words before, "a.QWV", and the words after; group 3 is only the extension,
    // so the tail is group 4. A name with a blank in it would lose only its last part, which is
    // why the tests make names without blanks.
    static const QRegularExpression name(
        QStringLiteral("^(.*?)(\\S+\\.(QW[CDVM]|bmp|BMP|wav|WAV|mid|MID))(.*)$"));
    const QRegularExpressionMatch m = name.match(t);
    if (m.hasMatch())
        t = m.captured(1) + QStringLiteral("…") + m.captured(4);
    return t;
}
} // namespace

// The tests share one process, and so one memory peak, and one current folder, m_in, where the
// bare file names they use are created. Saves go to m_out, so a saved file never lands among the
// inputs. Each test asks for a fresh window, and a DialogAnswerer answers the boxes that come up
// and keeps their texts for checking.
class TestHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        Application->Title = QStringLiteral("QW? Player ver0.21");
        QVERIFY(m_in.isValid() && m_out.isValid() && m_here.entered());
    }
    void cleanupTestCase()
    {
        Application->DestroyMainForm();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        qInfo("peak resident size %ld MiB", usage.ru_maxrss / 1024);
        // This peak covers the whole run, every test included, so a new case that holds more
        // memory at once shows up here as well.
        QVERIFY(usage.ru_maxrss / 1024 < 2600); // the one 1 GiB picture, its stream, and the program
    }

    // First, while the peak memory is still that of an idle window.
    void filesThatAreNotWhatTheyClaim_data()
    {
        QTest::addColumn<QString>(
            "node"); // "fifo", "zero" (a link to /dev/zero), "sparse" (5 GiB of nothing), "sparse bitmap"
        QTest::addColumn<QString>("extension");
        // The text carries %1 where the message names the file; messages without a name are
        // compared as they stand.
        QTest::addColumn<QString>("opened"); // %1: the entry
        QTest::addColumn<QString>("saved");  // for a game file; empty: its 54-byte bitmap is written;
                                             // "copied": the whole file is saved as it is
        QTest::addColumn<int>("peakGrowthMiB");
        const QString notOpened = QStringLiteral("ﾌｧｲﾙ %1 は開けません");
        const QString soundNotOpened = QStringLiteral("サウンドファイル %1 を開けません。");
        // Neither node has an end to read to: a FIFO without a writer blocks a plain open for
        // reading, and /dev/zero never runs dry. The second letter of the extension picks out the
        // game files, the only ones the test then saves. Refusing to save uses the ﾌｧｲﾙ wording
        // even for sounds, while refusing to open them uses the サウンドファイル wording.
        for (const char* node : {"fifo", "zero"}) {
            for (const char* ext : {".QWC", ".QWD", ".bmp", ".BMP"})
                QTest::addRow("%s %s", node, ext)
                    << node << ext << notOpened << (ext[1] == 'Q' ? notOpened : QString()) << 64;
            for (const char* ext : {".QWV", ".QWM", ".wav", ".mid"})
                QTest::addRow("%s %s", node, ext)
                    << node << ext << soundNotOpened << (ext[1] == 'Q' ? notOpened : QString()) << 64;
        }
        // The sparse files are 5 GiB, or 5120 MiB, so they pass both this limit and the much
        // smaller MIDI one. The limit is part of the expected text, so changing it in the program
        // means changing it here.
        const QString waveTooLarge =
            QStringLiteral("サウンドファイル %1 は大きすぎて開けません（1024 MiB まで）。");
        const QString midiTooLarge =
            QStringLiteral("サウンドファイル %1 は大きすぎて開けません（16 MiB まで）。");
        // Too large to play, but the save button copies a sound of any size, its holes unread.
        QTest::newRow("sparse .QWV") << "sparse"
                                     << ".QWV" << waveTooLarge << "copied" << 64;
        QTest::newRow("sparse .QWM") << "sparse"
                                     << ".QWM" << midiTooLarge << "copied" << 64;
        QTest::newRow("sparse .wav") << "sparse"
                                     << ".wav" << waveTooLarge << QString() << 64;
        QTest::newRow("sparse .mid") << "sparse"
                                     << ".mid" << midiTooLarge << QString() << 64;
        // A header of zeros: a 0 x 0 picture, which the bitmap reader refuses; its 54 bytes are saved.
        QTest::newRow("sparse .QWC") << "sparse"
                                     << ".QWC" << ErrorText::InvalidBitmap() << QString() << 64;
        // Refused on its file header, not read up to the reader's limit.
        QTest::newRow("sparse .bmp") << "sparse"
                                     << ".bmp" << ErrorText::InvalidBitmap() << QString() << 64;
        // A bitmap header claiming 1.07 GB of pixels: read up to the reader's limit, and refused.
        QTest::newRow("sparse bitmap") << "sparse bitmap"
                                       << ".bmp" << ErrorText::InvalidBitmap() << QString() << 1024 + 256;
    }
    void filesThatAreNotWhatTheyClaim()
    {
        QFETCH(QString, node);
        QFETCH(QString, extension);
        QFETCH(QString, opened);
        QFETCH(QString, saved);
        QFETCH(int, peakGrowthMiB);
        // Blanks become hyphens, so "sparse bitmap" gives sparse-bitmap.bmp.
        const QString name = QString(node).replace(u' ', u'-') + extension;
        const QByteArray local = QFile::encodeName(name);
        // A failing QVERIFY or QCOMPARE returns from the function at once; the guard still removes
        // the node, so it cannot disturb the following rows.
        const auto removeNode = qScopeGuard([&name] { QFile::remove(name); });
        // For the sparse kinds the comma expression writes the short file first, and truncate then
        // stretches it to 5 GiB. The added part is a hole that reads as zeros and takes almost no
        // disk space.
        if (node == u"fifo")
            QVERIFY(::mkfifo(local.constData(), 0644) == 0);
        else if (node == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), name));
        else
            QVERIFY(
                ::truncate((writeFile(name, node == u"sparse" ? QByteArray() : bitmapHeader(20000, 17895)),
                            local.constData()),
                           qint64(5) << 30) == 0);
        // Taken once the node exists and before the window is made, so the window's own growth
        // counts towards the row's allowance too.
        const long before = peakMiB();
        TQWForm* f = freshWindow();
        // The entry is put in the list by hand and then chosen as number 0, so this relies on the
        // fresh window's list being empty.
        f->FileListBox->Items()->Add(name);
        f->FileListBox->SetItemIndex(0);
        const QString target = m_out.filePath(QStringLiteral("t"));
        DialogAnswerer answers([&](QFileDialog*) { return target; }, 5);
        QElapsedTimer clock;
        clock.start();
        WorkDone work = workDone();
        Application->Guard([f] { f->FileListBoxDblClick(f->FileListBox); });
        const qint64 openTook = clock.elapsed();
        // What is read is bounded as the memory is: a node that never ends is not read on and on.
        const qint64 openRead = (workDone() - work).bytesRead;
        // Exactly one box: no failure may pass in silence, and none may be reported twice.
        QCOMPARE(answers.boxes.size(), 1);
        // arg is called only when there is a place for the name, because QString warns about an
        // argument it cannot place.
        QCOMPARE(answers.boxes[0].text, opened.contains(u"%1") ? opened.arg(name) : opened);
        QVERIFY2(openTook < 30000, qPrintable(QString::number(openTook)));
        // The row's memory allowance serves as the limit on reading too: 64 gives 67,108,864
        // bytes, against the 5 GiB a sparse file claims.
        QVERIFY2(openRead <= qint64(peakGrowthMiB) << 20, qPrintable(QString::number(openRead)));
        qint64 saveTook = 0;
        if (extension.startsWith(u".QW")) {
            // The error from opening is dropped here, so that only messages from saving are looked
            // at below.
            answers.boxes.clear();
            // Timed from the answer to the save dialog: Qt's dialog itself may take seconds in a
            // folder that holds a FIFO.
            answers.whileOpen = [&clock, &work] {
                // Only the file dialog restarts the measurement; a message box must not, or the
                // work done before it would go uncounted. If no file dialog appears, the clock and
                // the count still run from the start of opening, which makes the limits below
                // stricter, not looser.
                if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    clock.restart();
                    work = workDone();
                }
            };
            QTest::mouseClick(f->SaveSB, Qt::LeftButton, {}, QPoint(12, 12));
            saveTook = clock.elapsed();
            const qint64 saveRead = (workDone() - work).bytesRead;
            // The hook refers to clock and work, which are destroyed before answers because they
            // were declared after it.
            answers.whileOpen = nullptr;
            QString message;
            for (const ShownBox& b : answers.boxes)
                if (b.kind == u"message")
                    message = b.text;
            // Only the sizes are compared, since comparing the contents would read 5 GiB twice.
            if (saved == u"copied") {
                QVERIFY2(message.isEmpty(), qPrintable(message));
                QCOMPARE(QFileInfo(target).size(), QFileInfo(name).size());
            } else if (saved.isEmpty()) {
                QVERIFY2(message.isEmpty(), qPrintable(message));
                QCOMPARE(QFileInfo(target).size(), 54);
            } else {
                QCOMPARE(message, saved.arg(name));
                // A refused save must not leave an empty or partial file behind.
                QVERIFY(!QFileInfo::exists(target));
            }
            QVERIFY2(saveTook < 30000, qPrintable(QString::number(saveTook)));
            QVERIFY2(saveRead <= qint64(peakGrowthMiB) << 20, qPrintable(QString::number(saveRead)));
            // Every row saves under the same name, so a file left here would make the existence
            // check of a later row fail.
            QFile::remove(target);
        }
        qInfo("%s: open %lld ms (%lld bytes read), save %lld ms, peak +%ld MiB", qPrintable(name), openTook,
              openRead, saveTook, peakMiB() - before);
        // Because the peak never falls, a row that raises it hides smaller growth in the rows
        // after it. That is why the sparse bitmap, with its allowance of 1280 MiB, is the last
        // row; a new row with a small allowance belongs before it.
        QVERIFY(peakMiB() - before <= peakGrowthMiB);
    }

    // Each row: files of one kind, and how many of them gave each outcome, opening and saving.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArrayList>("contents");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("outcome");
        // Reads every matching file directly in the given folders. An empty folder name is
        // skipped, and a row left with too few files then fails the count check in hostileFiles.
        auto filesIn = [](const QStringList& folders, const QString& pattern) {
            QStringList files;
            for (const QString& dir : folders) {
                if (dir.isEmpty())
                    continue;
                QDirIterator it(dir, {pattern}, QDir::Files);
                while (it.hasNext())
                    files << it.next();
            }
            // A directory iterator promises no order; sorting keeps the index in each made-up name
            // tied to the same file from run to run.
            files.sort();
            QByteArrayList contents;
            for (const QString& f : files)
                contents << readFile(f);
            return contents;
        };
        // These two messages carry no file name, so shortError leaves them alone; the two after
        // them are written with the "…" it puts in.
        const QString invalid = QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");
        const QString streamRead = QStringLiteral("ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
        const QString notWave = QStringLiteral("… は再生できる WAVE 形式のデータではありません。");
        const QString notMidi = QStringLiteral("… は MIDI ファイルではありません。");

        QTest::newRow("made bitmaps")
            << "bitmap" << madeBitmaps() << ".bmp"
            << QStringList{u"opened nothing shown: 1"_s, u"opened shown: 7"_s,
                           u"opened "_s + streamRead + u": 3"_s, u"opened "_s + invalid + u": 4"_s};
        QTest::newRow("repository bitmaps")
            << "bitmap" << filesIn({testData(u"bmpsuite/g"_s), testData(u"bmpsuite/b"_s)}, u"*.bmp"_s)
            << ".bmp"
            << QStringList{u"opened shown: 12"_s, u"opened "_s + streamRead + u": 1"_s,
                           u"opened "_s + invalid + u": 4"_s};
        QTest::newRow("made waves as .QWV")
            << "wave" << madeWaves() << ".QWV"
            << QStringList{u"opened played: 12"_s, u"opened "_s + notWave + u": 6"_s, u"saved written: 18"_s};
        QTest::newRow("made MIDI as .QWM")
            << "midi" << madeMidi() << ".QWM"
            << QStringList{u"opened played: 6"_s, u"opened "_s + notMidi + u": 6"_s, u"saved written: 12"_s};
        QTest::newRow("repository MIDI as .QWM")
            << "midi" << filesIn({testData(u"midi-jazzsoft"_s)}, u"*.mid"_s) << ".QWM"
            << QStringList{u"opened played: 7"_s, u"opened "_s + notMidi + u": 1"_s, u"saved written: 8"_s};
        // The 225 pictures split into 136 that show nothing, 12 and 77 that give an error. The
        // saving side has the same split: 136 failed conversions, and 89 files written, which
        // equals 12 + 77.
        QTest::newRow("packed pictures at the extremes")
            << "packed" << packedExtremes() << ".QWC"
            << QStringList{u"opened nothing shown: 136"_s, u"opened "_s + streamRead + u": 12"_s,
                           u"opened "_s + invalid + u": 77"_s, u"saved written: 89"_s,
                           u"saved 変換に失敗しました。: 136"_s};
        // The wider sweep of real files, when it is there.
        if (!corpusRoot().isEmpty()) {
            QTest::newRow("corpus bitmaps")
                << "bitmap"
                << filesIn({corpusPath(u"bmpsuite/g"_s), corpusPath(u"bmpsuite/b"_s), corpusPath(u"bmp"_s)},
                           u"*.bmp"_s)
                << ".bmp"
                << QStringList{u"opened shown: 46"_s, u"opened "_s + streamRead + u": 1"_s,
                               u"opened "_s + invalid + u": 6"_s};
            QTest::newRow("corpus waves as .QWV")
                << "wave"
                << filesIn({corpusPath(u"wav"_s), corpusPath(u"wav-wavefile-gem/valid"_s),
                            corpusPath(u"wav-wavefile-gem/invalid"_s)},
                           u"*.wav"_s)
                << ".QWV"
                << QStringList{u"opened played: 84"_s, u"opened "_s + notWave + u": 31"_s,
                               u"saved written: 115"_s};
            QTest::newRow("corpus MIDI as .QWM")
                << "midi" << filesIn({corpusPath(u"mid"_s), corpusPath(u"midi-jazzsoft/midi"_s)}, u"*"_s)
                << ".QWM"
                << QStringList{u"opened played: 74"_s, u"opened "_s + notMidi + u": 3"_s,
                               u"saved written: 77"_s};
        }
    }
    void hostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArrayList, contents);
        QFETCH(QString, extension);
        QFETCH(QStringList, outcome);
        const int count = int(contents.size());
        // The expected counts mean nothing if a folder was not found; the smallest row listed has
        // 8 files.
        QVERIFY(count > 5);

        Outcome seen;
        TQWForm* f = freshWindow();
        // Declared outside the loop because the answerer refers to it: each time a save dialog
        // opens, it names the file after the entry being handled, which must match target below.
        int index = 0;
        DialogAnswerer answers(
            [&](QFileDialog*) { return m_out.filePath(QStringLiteral("saved-%1").arg(index)); }, 2);
        if (extension == u".QWM") {
            // The synthesizer reads its soundfont on the first piece; that read is not the piece's.
            writeFile(QStringLiteral("warm.QWM"), Fixture::midi({}));
            Application->Guard([f] { openEntry(f, QStringLiteral("warm.QWM")); });
            f->MediaPlayer1->Close();
            QFile::remove(QStringLiteral("warm.QWM"));
        }
        for (index = 0; index < count; ++index) {
            // The index is padded to four digits, giving names such as midi-0007.QWM, which
            // shortError recognises by their extension.
            const QString name =
                QStringLiteral("%1-%2%3").arg(kind).arg(index, 4, 10, QChar(u'0')).arg(extension);
            writeFile(name, contents[index]);
            QElapsedTimer clock;
            clock.start();
            const WorkDone before = workDone();
            answers.boxes.clear();
            f->FileListBox->Items()->Clear();
            Application->Guard([f, name] { openEntry(f, name); });
            QString opened = answers.boxes.isEmpty() ? QString() : shortError(answers.boxes.last().text);
            // Without an error box the state of the window decides. An open player means a sound;
            // otherwise there must be a picture and the caption must name this very file, so that
            // something left from another entry does not count as shown.
            if (opened.isEmpty())
                opened = f->MediaPlayer1->IsOpen() ? QStringLiteral("played")
                         : f->Image1->Picture().isNull() || f->Caption() != name
                             ? QStringLiteral("nothing shown")
                             : QStringLiteral("shown");
            ++seen.opened[opened];
            // The player and the picture are emptied before the next entry, as a sound still open
            // would make any later silent file count as played.
            f->MediaPlayer1->Close();
            f->Image1->SetPicture(QImage());

            if (extension.startsWith(u".QW")) {
                answers.boxes.clear();
                QTest::mouseClick(f->SaveSB, Qt::LeftButton, {}, QPoint(12, 12));
                const QString target = m_out.filePath(QStringLiteral("saved-%1").arg(index));
                QString saved;
                for (const ShownBox& b : answers.boxes)
                    if (b.kind == u"message")
                        saved = shortError(b.text);
                // A message always counts as the outcome of saving, even if a file was written;
                // only without one does the target's existence decide.
                if (saved.isEmpty())
                    saved = QFileInfo::exists(target) ? QStringLiteral("written")
                                                      : QStringLiteral("nothing written");
                // Packed pictures are converted when saved, so their output differs from their
                // input; the sounds must come out unchanged.
                if (saved == u"written" && kind != u"packed")
                    QCOMPARE(readFile(target), contents[index]); // a byte copy
                ++seen.saved[saved];
                QFile::remove(target);
            }
            // Opening and saving read the file a few times at most.
            const qint64 read = (workDone() - before).bytesRead;
            QVERIFY2(clock.elapsed() < 30000, qPrintable(name));
            // The fixed 64 MiB covers what the program reads for itself, and the rest grows with
            // the file: a 1000-byte file may cost 67,108,864 + 4000 bytes for opening and saving
            // together.
            QVERIFY2(read < (qint64(64) << 20) + 4 * contents[index].size(),
                     qPrintable(name + u' ' + QString::number(read)));
            QFile::remove(name);
        }
        // The maps hand out their keys in QString order, with the opening outcomes first, so the
        // expected lists must be written in that order. An outcome nobody expected adds a line and
        // fails the comparison, as does a changed count.
        QStringList table;
        for (const auto& [what, n] : seen.opened)
            table << QStringLiteral("opened %1: %2").arg(what).arg(n);
        for (const auto& [what, n] : seen.saved)
            table << QStringLiteral("saved %1: %2").arg(what).arg(n);
        QCOMPARE(table, outcome);
    }

    // A row takes 20000 * 3 = 60,000 bytes, already a multiple of 4, so 17895 rows make
    // 1,073,700,000 bytes against the 1,073,741,824 of 1 GiB. One more row would pass that limit,
    // and the case would no longer reach the reader.
    void aPictureClaimingAGigabyte()
    {
        // 20000 x 17895 at 3 bytes: just under the 1 GiB the converter takes on; the body is short
        // and its recorded length allows it, so the image is made, and the reader refuses it as larger
        // than it takes on.
        writeFile(QStringLiteral("giga.QWC"), packedPicture(20000, 17895, 0, QByteArray(64, 'x'), 64));
        TQWForm* f = freshWindow();
        DialogAnswerer answers;
        Application->Guard([f] { openEntry(f, QStringLiteral("giga.QWC")); });
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"));
    }

    void emptyFilesFoldersAndVanishedFiles()
    {
        // A folder of its own, which lists only what this case makes.
        QTemporaryDir own;
        // Declared after own, so the former current folder is restored before the temporary one is
        // deleted.
        ScopedCurrentFolder here(own.path());
        QVERIFY(here.entered());
        for (const char* ext : {".QWC", ".QWD", ".QWV", ".QWM", ".bmp", ".wav", ".mid"})
            writeFile(QStringLiteral("empty") + QString::fromLatin1(ext), QByteArray());
        for (const char* ext : {".QWC", ".QWV", ".bmp"})
            QDir().mkpath(QStringLiteral("folder") + QString::fromLatin1(ext));
        TQWForm* f = freshWindow();
        f->DirectoryListBox1Change(f->DirectoryListBox1); // lists the current folder
        QStringList entries;
        for (int i = 0; i < f->FileListBox->Items()->Count(); ++i)
            entries << f->FileListBox->Items()->Strings(i);
        QVERIFY(entries.contains(QStringLiteral("folder.QWC"))); // listed like a file
        // Created after the list was filled and deleted again before it is opened, so its entry,
        // added by hand at the end, points to nothing.
        writeFile(QStringLiteral("vanishing.QWV"), "x");
        f->FileListBox->Items()->Add(QStringLiteral("vanishing.QWV"));
        QFile::remove(QStringLiteral("vanishing.QWV"));
        entries << QStringLiteral("vanishing.QWV");
        DialogAnswerer answers([&](QFileDialog*) { return m_out.filePath(QStringLiteral("x")); }, 2);
        QStringList table;
        // The 7 empty files, 3 folders and 1 vanished file make 11 entries, and each adds an open
        // line and a save line: 22 in all.
        for (int i = 0; i < f->FileListBox->Items()->Count(); ++i) {
            f->FileListBox->SetItemIndex(i);
            const QString entry = f->FileListBox->Items()->Strings(i);
            answers.boxes.clear();
            Application->Guard([f] { f->FileListBoxDblClick(f->FileListBox); });
            QVERIFY(answers.boxes.size() <= 1);
            table << QStringLiteral("open %1: %2")
                         .arg(entry, answers.boxes.isEmpty() ? QStringLiteral("no message")
                                                             : answers.boxes.last().text);
            // All entries save to the same name, so the previous result must go before its
            // existence can say anything about this save.
            QFile::remove(m_out.filePath(QStringLiteral("x")));
            answers.boxes.clear();
            QTest::mouseClick(f->SaveSB, Qt::LeftButton, {}, QPoint(12, 12));
            QString saved = QFileInfo::exists(m_out.filePath(QStringLiteral("x")))
                                ? QStringLiteral("written")
                                : QStringLiteral("nothing written");
            for (const ShownBox& b : answers.boxes)
                if (b.kind == u"message")
                    saved = b.text;
            table << QStringLiteral("save %1: %2").arg(entry, saved);
            if (saved == u"written" && entry.startsWith(u"empty")) // 0 bytes give 0 bytes
                QCOMPARE(QFileInfo(m_out.filePath(QStringLiteral("x"))).size(), 0);
        }
        // The order is that of the list itself, which ignores case: .QWC stands between .mid and
        // .wav. The plain .bmp, .mid and .wav entries save nothing and show no message. An empty
        // game sound is refused when opened yet still copied when saved.
        const QStringList expected{
            u"open empty.bmp: no message"_s, // an empty picture
            u"save empty.bmp: nothing written"_s,
            u"open empty.mid: empty.mid は MIDI ファイルではありません。"_s,
            u"save empty.mid: nothing written"_s,
            u"open empty.QWC: no message"_s,
            u"save empty.QWC: 変換に失敗しました。"_s,
            u"open empty.QWD: no message"_s,
            u"save empty.QWD: 変換に失敗しました。"_s,
            u"open empty.QWM: empty.QWM は MIDI ファイルではありません。"_s,
            u"save empty.QWM: written"_s,
            u"open empty.QWV: empty.QWV は再生できる WAVE 形式のデータではありません。"_s,
            u"save empty.QWV: written"_s,
            u"open empty.wav: empty.wav は再生できる WAVE 形式のデータではありません。"_s,
            u"save empty.wav: nothing written"_s,
            u"open folder.bmp: ﾌｧｲﾙ folder.bmp は開けません"_s,
            u"save folder.bmp: nothing written"_s,
            u"open folder.QWC: ﾌｧｲﾙ folder.QWC は開けません"_s,
            u"save folder.QWC: ﾌｧｲﾙ folder.QWC は開けません"_s,
            u"open folder.QWV: サウンドファイル folder.QWV を開けません。"_s,
            u"save folder.QWV: ﾌｧｲﾙ folder.QWV は開けません"_s,
            u"open vanishing.QWV: サウンドファイル vanishing.QWV を開けません。"_s,
            u"save vanishing.QWV: ﾌｧｲﾙ vanishing.QWV は開けません"_s,
        };
        QCOMPARE(table, expected);
    }

private:
    // Bitmaps good and damaged.
    static QByteArrayList madeBitmaps()
    {
        QByteArrayList made;
        // A width of 33 leaves rows that need padding to a multiple of 4 bytes at every depth but
        // 32: 1 bit gives 5 bytes padded to 8, and 24 bits give 99 padded to 100.
        for (int bits : {1, 4, 8, 24, 32}) {
            Fixture::BitmapFile wanted;
            wanted.width = 33;
            wanted.bits = bits;
            made << Fixture::bitmap(wanted);
        }
        Fixture::BitmapFile os2;
        os2.bits = 8;
        // The 12-byte header is the old OS/2 form, and the 124 below is the longest Windows one,
        // so both ends of the header sizes are tried.
        os2.headerSize = 12;
        made << Fixture::bitmap(os2);
        Fixture::BitmapFile v5;
        v5.headerSize = 124;
        v5.topDown = true;
        made << Fixture::bitmap(v5);
        const QByteArray good = Fixture::bitmap({});
        // Overwrites bytes in a copy and keeps the length, so only the named field is wrong.
        // Values holding zero bytes need their length given, or the QByteArray would end at the
        // first zero.
        auto changed = [&good](int at, const QByteArray& bytes) {
            return QByteArray(good).replace(at, bytes.size(), bytes);
        };
        made << QByteArray()                                                // an empty picture
             << good.left(10)                                               // shorter than the file header
             << good.left(30)                                               // the information header cut
             << good.left(good.size() - 1)                                  // the last pixel cut
             << changed(0, "XX")                                            // not BM
             << changed(26, QByteArray("\x02\0", 2))                        // two planes
             << changed(28, QByteArray("\x07\0", 2))                        // 7 bits a pixel
             << changed(18, QByteArray("\xc0\xc6\x2d\0\x80\x84\x1e\0", 8)); // 3000000 x 2000000
        return made;
    }
    // Waves of each encoding, and the same cut at each place a reader looks.
    static QByteArrayList madeWaves()
    {
        QByteArrayList made;
        using E = Fixture::Encoding;
        const struct {
            E encoding;
            int bits;
        } kinds[] = {{E::Pcm, 8},    {E::Pcm, 16},   {E::Pcm, 24},    {E::Pcm, 32},
                     {E::Float, 32}, {E::Float, 64}, {E::MsAdpcm, 4}, {E::ImaAdpcm, 4}};
        for (const auto& k : kinds) {
            Fixture::WaveFile wanted;
            wanted.encoding = k.encoding;
            wanted.bits = k.bits;
            wanted.frames = 500;
            made << Fixture::wave(wanted);
        }
        Fixture::WaveFile odd;
        odd.channels = 1;
        odd.bits = 8;
        // 501 frames of one 8-bit channel are 501 bytes, an odd size, which RIFF follows with a
        // padding byte.
        odd.frames = 501;
        odd.listBeforeData = true;
        odd.extensible = true;
        made << Fixture::wave(odd);
        // This is the 16-bit PCM wave. The cuts fall after "RIFF", after "WAVE", after the head of
        // the format chunk, after its body, after "data", after the data size, and finally in the
        // middle of the first sample.
        const QByteArray whole = made[1];
        for (int cut : {0, 4, 12, 20, 36, 40, 44, 45})
            made << whole.left(cut);
        QByteArray huge = whole;
        huge.replace(40, 4, QByteArray("\xff\xff\xff\x7f", 4)); // a data chunk claiming 2 GiB
        made << huge;
        return made;
    }
    // Pieces of each form, and the same cut and damaged.
    static QByteArrayList madeMidi()
    {
        QByteArrayList made;
        Fixture::MidiPiece zero;
        Fixture::MidiPiece one;
        one.format = 1;
        one.tempos = {{0, 300000}, {480, 700000}};
        Fixture::MidiPiece running;
        running.runningStatus = true;
        running.division = 19200;
        made << Fixture::midi(zero) << Fixture::midi(one) << Fixture::midi(running);
        // The cuts leave nothing, only the "MThd" mark, a header one byte short, a header without
        // its track, the track's mark, its length with no events, and a track broken off early.
        const QByteArray whole = Fixture::midi(zero);
        for (int cut : {0, 4, 13, 14, 18, 22, 30})
            made << whole.left(cut);
        QByteArray longTrack = whole;
        // MIDI stores lengths with the most significant byte first, unlike the wave above, where
        // the 7f comes last.
        longTrack.replace(18, 4, QByteArray("\x7f\xff\xff\xff", 4)); // a track claiming 2 GiB
        made << longTrack;
        QByteArray noTracks = whole.left(14);
        // Byte 11 is the low byte of the track count, so this header announces no tracks, while
        // the cut at 14 above announces one that is not there.
        noTracks[11] = 0;
        made << noTracks;
        return made;
    }
    // Every header field at its extremes, bodies short, exact and long.
    static QByteArrayList packedExtremes()
    {
        QByteArrayList made;
        const quint32 extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        int n = 0;
        for (quint32 w : extremes)
            for (quint32 h : extremes)
                for (quint32 palette : {0u, 1u, 0xFFFFFFFFu})
                    for (int body : {0, 1, 2}) {
                        // The recorded length moves one step with each picture instead of having a
                        // loop of its own, which keeps the number at 5 * 5 * 3 * 3 = 225 rather
                        // than 1125.
                        const quint32 recorded = extremes[n++ % 5];
                        // Going through qint32 makes 0x80000000 and 0xFFFFFFFF negative, as the
                        // header fields are signed. The product is taken in 64 bits, where even
                        // the largest, 2 to the power 62, fits.
                        const qint64 pixels = qint64(qint32(w)) * qint32(h);
                        // Impossible or huge sizes get a 4096-byte body instead of a real one. Of
                        // these extremes only 0 or 1 pixel remains otherwise: one pixel needs 3
                        // bytes, or 1 + 1024 = 1025 with a palette.
                        const qint64 exact = pixels < 0 || pixels > 4096
                                                 ? 4096
                                                 : pixels * (palette ? 1 : 3) + (palette ? 1024 : 0);
                        // For that palette case the three bodies are 7, 1025 and 1125 bytes.
                        // Without a palette one pixel needs just 3, so there the 7 bytes are more
                        // than enough.
                        const qint64 length = body == 0   ? 7
                                              : body == 1 ? std::clamp<qint64>(exact, 0, 4096)
                                                          : std::clamp<qint64>(exact, 0, 4096) + 100;
                        made << packedPicture(qint32(w), qint32(h), palette, QByteArray(length, '\x5a'),
                                              recorded);
                    }
        return made;
    }

    QTemporaryDir m_in;
    QTemporaryDir m_out;
    // Must stay after m_in: it needs that folder's path when constructed, and being destroyed
    // first it leaves the folder before the folder is deleted.
    ScopedCurrentFolder m_here{m_in.path()};
};

QW_TEST_MAIN(TestHostile)
#include "tst_hostile.moc"
