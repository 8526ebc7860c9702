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

namespace
{
struct Outcome {
    int cases = 0;
    std::map<QString, int> opened; // outcome of opening -> count
    std::map<QString, int> saved;  // outcome of saving -> count
};

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The 54 header bytes of a 24-bit bitmap.
QByteArray bitmapHeader(qint32 width, qint32 height)
{
    QByteArray h(54, '\0');
    auto put = [&h](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    h[0] = 'B';
    h[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return h;
}

QString shortError(const QString& text)
{
    // The file's name varies; the kind of error is what the table counts.
    QString t = text;
    static const QRegularExpression name(
        QStringLiteral("^(.*?)(\\S+\\.(QW[CDVM]|bmp|BMP|wav|WAV|mid|MID))(.*)$"));
    const QRegularExpressionMatch m = name.match(t);
    if (m.hasMatch())
        t = m.captured(1) + QStringLiteral("…") + m.captured(4);
    return t;
}
} // namespace

class TestHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        Application->Title = QStringLiteral("QW? Player ver0.21");
        QVERIFY(m_in.isValid() && m_out.isValid());
        m_start = QDir::currentPath();
        QDir::setCurrent(m_in.path());
    }
    void cleanupTestCase()
    {
        Application->DestroyMainForm();
        QDir::setCurrent(m_start);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        qInfo("peak resident size %ld MiB", usage.ru_maxrss / 1024);
        QVERIFY(usage.ru_maxrss / 1024 < 2600); // the one 1 GiB picture, its stream, and the program
    }

    // First, while the peak memory is still that of an idle window.
    void filesThatAreNotWhatTheyClaim_data()
    {
        QTest::addColumn<QString>(
            "node"); // "fifo", "zero" (a link to /dev/zero), "sparse" (5 GiB of nothing), "sparse bitmap"
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("opened"); // %1: the entry
        QTest::addColumn<QString>("saved");  // for a game file; empty: its 54-byte bitmap is written
        QTest::addColumn<int>("peakGrowthMiB");
        const QString notOpened = QStringLiteral("ﾌｧｲﾙ %1 は開けません");
        const QString soundNotOpened = QStringLiteral("サウンドファイル %1 を開けません。");
        for (const char* node : {"fifo", "zero"}) {
            for (const char* ext : {".QWC", ".QWD", ".bmp", ".BMP"})
                QTest::addRow("%s %s", node, ext)
                    << node << ext << notOpened << (ext[1] == 'Q' ? notOpened : QString()) << 64;
            for (const char* ext : {".QWV", ".QWM", ".wav", ".mid"})
                QTest::addRow("%s %s", node, ext)
                    << node << ext << soundNotOpened << (ext[1] == 'Q' ? notOpened : QString()) << 64;
        }
        const QString waveTooLarge =
            QStringLiteral("サウンドファイル %1 は大きすぎて開けません（1024 MiB まで）。");
        const QString midiTooLarge =
            QStringLiteral("サウンドファイル %1 は大きすぎて開けません（16 MiB まで）。");
        const QString tooLarge = QStringLiteral("ﾌｧｲﾙ %1 は大きすぎて開けません");
        QTest::newRow("sparse .QWV") << "sparse"
                                     << ".QWV" << waveTooLarge << tooLarge << 64;
        QTest::newRow("sparse .QWM") << "sparse"
                                     << ".QWM" << midiTooLarge << tooLarge << 64;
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
        const QString name = QString(node).replace(u' ', u'-') + extension;
        const QByteArray local = QFile::encodeName(name);
        const auto removeNode = qScopeGuard([&name] { QFile::remove(name); });
        if (node == u"fifo")
            QVERIFY(::mkfifo(local.constData(), 0644) == 0);
        else if (node == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), name));
        else
            QVERIFY(
                ::truncate((writeFile(name, node == u"sparse" ? QByteArray() : bitmapHeader(20000, 17895)),
                            local.constData()),
                           qint64(5) << 30) == 0);
        const long before = peakMiB();
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(name);
        f->FileListBox->SetItemIndex(0);
        const QString target = m_out.filePath(QStringLiteral("t"));
        DialogAnswerer answers([&](QFileDialog*) { return target; }, 5);
        QElapsedTimer clock;
        clock.start();
        Application->Guard([f] { TQWFormProbe::PlaySelectedFile(f); });
        const qint64 openTook = clock.elapsed();
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, opened.contains(u"%1") ? opened.arg(name) : opened);
        QVERIFY2(openTook < (node.startsWith(u"sparse") ? 5000 : 1000),
                 qPrintable(QString::number(openTook)));
        qint64 saveTook = 0;
        if (extension.startsWith(u".QW")) {
            answers.boxes.clear();
            // Timed from the answer to the save dialog: Qt's dialog itself may take seconds in a
            // folder that holds a FIFO.
            answers.whileOpen = [&clock] {
                if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                    clock.restart();
            };
            QTest::mouseClick(f->SaveSB, Qt::LeftButton, {}, QPoint(12, 12));
            saveTook = clock.elapsed();
            answers.whileOpen = nullptr;
            QString message;
            for (const ShownBox& b : answers.boxes)
                if (b.kind == u"message")
                    message = b.text;
            if (saved.isEmpty()) {
                QVERIFY2(message.isEmpty(), qPrintable(message));
                QCOMPARE(QFileInfo(target).size(), 54);
            } else {
                QCOMPARE(message, saved.arg(name));
                QVERIFY(!QFileInfo::exists(target));
            }
            QVERIFY2(saveTook < (node.startsWith(u"sparse") ? 5000 : 1000),
                     qPrintable(QString::number(saveTook)));
            QFile::remove(target);
        }
        qInfo("%s: open %lld ms, save %lld ms, peak +%ld MiB", qPrintable(name), openTook, saveTook,
              peakMiB() - before);
        QVERIFY(peakMiB() - before <= peakGrowthMiB);
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("extension");
        auto corpusFiles = [](const QStringList& folders, const QString& pattern) {
            QStringList files;
            for (const QString& f : folders) {
                const QString dir = corpusPath(f);
                if (dir.isEmpty())
                    continue;
                QDirIterator it(dir, {pattern}, QDir::Files);
                while (it.hasNext())
                    files << it.next();
            }
            files.sort();
            return files;
        };
        QTest::newRow("bitmaps") << "bitmap"
                                 << corpusFiles({QStringLiteral("bmpsuite/g"), QStringLiteral("bmpsuite/b"),
                                                 QStringLiteral("bmp")},
                                                QStringLiteral("*.bmp"))
                                 << ".bmp";
        QTest::newRow("waves as .QWV")
            << "wave"
            << corpusFiles({QStringLiteral("wav"), QStringLiteral("wav-wavefile-gem/valid"),
                            QStringLiteral("wav-wavefile-gem/invalid")},
                           QStringLiteral("*.wav"))
            << ".QWV";
        QTest::newRow("MIDI as .QWM")
            << "midi"
            << corpusFiles({QStringLiteral("mid"), QStringLiteral("midi-jazzsoft/midi")}, QStringLiteral("*"))
            << ".QWM";
        QTest::newRow("packed pictures at the extremes") << "packed" << QStringList() << ".QWC";
    }
    void hostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, files);
        QFETCH(QString, extension);
        // The packed pictures: every header field at its extremes, bodies short, exact and long.
        QList<QByteArray> made;
        if (kind == u"packed") {
            const quint32 extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
            int n = 0;
            for (quint32 w : extremes)
                for (quint32 h : extremes)
                    for (quint32 palette : {0u, 1u, 0xFFFFFFFFu})
                        for (int body : {0, 1, 2}) {
                            const quint32 recorded = extremes[n++ % 5];
                            const qint64 pixels = qint64(qint32(w)) * qint32(h);
                            const qint64 exact = pixels < 0 || pixels > 4096
                                                     ? 4096
                                                     : pixels * (palette ? 1 : 3) + (palette ? 1024 : 0);
                            const qint64 length = body == 0   ? 7
                                                  : body == 1 ? std::clamp<qint64>(exact, 0, 4096)
                                                              : std::clamp<qint64>(exact, 0, 4096) + 100;
                            made << packedPicture(qint32(w), qint32(h), palette, QByteArray(length, '\x5a'),
                                                  recorded);
                        }
        } else if (files.isEmpty()) {
            QSKIP("the shared corpus is not there");
        }
        const int count = kind == u"packed" ? int(made.size()) : int(files.size());
        QVERIFY(count > 10);

        Outcome outcome;
        TQWForm* f = freshWindow();
        int index = 0;
        DialogAnswerer answers(
            [&](QFileDialog*) { return m_out.filePath(QStringLiteral("saved-%1").arg(index)); }, 2);
        for (index = 0; index < count; ++index) {
            const QString name =
                QStringLiteral("%1-%2%3").arg(kind).arg(index, 4, 10, QChar(u'0')).arg(extension);
            if (kind == u"packed")
                writeFile(name, made[index]);
            else
                QFile::copy(files[index], name);
            f->FileListBox->Items()->Clear();
            f->FileListBox->Items()->Add(name);
            f->FileListBox->SetItemIndex(0);

            QElapsedTimer clock;
            clock.start();
            answers.boxes.clear();
            Application->Guard([f] { TQWFormProbe::PlaySelectedFile(f); });
            QTest::qWait(1);
            QString opened = answers.boxes.isEmpty() ? QString() : shortError(answers.boxes.last().text);
            if (opened.isEmpty())
                opened = f->MediaPlayer1->IsOpen() ? QStringLiteral("played")
                         : f->Image1->Picture().isNull() || f->Caption() != name
                             ? QStringLiteral("nothing shown")
                             : QStringLiteral("shown");
            ++outcome.opened[opened];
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
                if (saved.isEmpty())
                    saved = QFileInfo::exists(target) ? QStringLiteral("written")
                                                      : QStringLiteral("nothing written");
                if (saved == u"written" && kind != u"packed")
                    QCOMPARE(readFile(target), readFile(name)); // a byte copy
                ++outcome.saved[saved];
                QFile::remove(target);
            }
            QVERIFY2(clock.elapsed() < 5000, qPrintable(name));
            QFile::remove(name);
        }
        qInfo("%s: %d files", qPrintable(kind), count);
        for (const auto& [what, n] : outcome.opened)
            qInfo("  opened: %-40s %d", qPrintable(what), n);
        for (const auto& [what, n] : outcome.saved)
            qInfo("  saved:  %-40s %d", qPrintable(what), n);
    }

    void aPictureClaimingAGigabyte()
    {
        // 20000 x 17895 at 3 bytes: just under the 1 GiB the converter takes on; the body is short
        // and its recorded length allows it, so the image is made, and the reader refuses it as larger
        // than it takes on.
        writeFile(QStringLiteral("giga.QWC"), packedPicture(20000, 17895, 0, QByteArray(64, 'x'), 64));
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(QStringLiteral("giga.QWC"));
        f->FileListBox->SetItemIndex(0);
        DialogAnswerer answers;
        Application->Guard([f] { TQWFormProbe::PlaySelectedFile(f); });
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"));
    }

    void emptyFilesFoldersAndVanishedFiles()
    {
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
        writeFile(QStringLiteral("vanishing.QWV"), "x");
        f->FileListBox->Items()->Add(QStringLiteral("vanishing.QWV"));
        QFile::remove(QStringLiteral("vanishing.QWV"));
        entries << QStringLiteral("vanishing.QWV");
        DialogAnswerer answers([&](QFileDialog*) { return m_out.filePath(QStringLiteral("x")); }, 2);
        for (int i = 0; i < f->FileListBox->Items()->Count(); ++i) {
            f->FileListBox->SetItemIndex(i);
            const QString entry = f->FileListBox->Items()->Strings(i);
            answers.boxes.clear();
            Application->Guard([f] { TQWFormProbe::PlaySelectedFile(f); });
            QTest::qWait(1);
            const QString got =
                answers.boxes.isEmpty() ? QStringLiteral("no message") : answers.boxes.last().text;
            qInfo("open %-16s %s", qPrintable(entry), qPrintable(got));
            if (entry == u"empty.bmp")
                QVERIFY(answers.boxes.isEmpty()); // an empty picture
            if (entry.startsWith(u"folder") || entry == u"vanishing.QWV" || entry == u"empty.QWV" ||
                entry == u"empty.QWM")
                QCOMPARE(answers.boxes.size(), 1);
            QFile::remove(m_out.filePath(QStringLiteral("x")));
            answers.boxes.clear();
            QTest::mouseClick(f->SaveSB, Qt::LeftButton, {}, QPoint(12, 12));
            QString saved = QFileInfo::exists(m_out.filePath(QStringLiteral("x")))
                                ? QStringLiteral("written")
                                : QStringLiteral("nothing written");
            for (const ShownBox& b : answers.boxes)
                if (b.kind == u"message")
                    saved = b.text;
            qInfo("save %-16s %s", qPrintable(entry), qPrintable(saved));
            if (entry == u"empty.QWV" || entry == u"empty.QWM") {
                QCOMPARE(saved, QStringLiteral("written")); // 0 bytes give 0 bytes
                QCOMPARE(QFileInfo(m_out.filePath(QStringLiteral("x"))).size(), 0);
            }
        }
    }

private:
    QTemporaryDir m_in;
    QTemporaryDir m_out;
    QString m_start;
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
