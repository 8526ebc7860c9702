// A file or folder named on the command line: the window enters its folder, lists it, and opens the
// file as a double-click would; what it cannot open gets a warning and the window stays where it started.
#include "TestSupport.h"
#include "app/OpenArgument.h"

#include <QTemporaryDir>

namespace
{
// Builds a complete WAV file in memory: a 44-byte header and 800 bytes of 16-bit mono samples,
// which is 400 samples or 50 ms at 8000 Hz. It gives B.QWV something the media player can really
// open.
QByteArray shortWave()
{
    QByteArray samples(800, '\0');
    // Only the high byte of each little-endian sample is set. i / 2 is the sample's number:
    // samples 0 to 19 become 0x3000 (12288) and 20 to 39 become 0xD000 (-12288), a square wave of
    // 8000 / 40 = 200 Hz.
    for (int i = 0; i < samples.size(); i += 2)
        samples[i + 1] = char((i / 2) % 40 < 20 ? 0x30 : 0xD0);
    QByteArray w("RIFF", 4);
    // RIFF numbers are little-endian, so the lowest byte goes first whatever the host's order: 16
    // becomes 10 00 00 00.
    auto put32 = [&w](quint32 v) {
        for (int i = 0; i < 4; ++i)
            w.append(char((v >> (8 * i)) & 0xFF));
    };
    // The RIFF length leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk's header make 36, so 836 here.
    put32(36 + quint32(samples.size()));
    w.append("WAVEfmt ", 8);
    put32(16);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    w.append("\x01\0\x01\0", 4); // PCM, mono
    put32(8000);
    // Bytes per second: 8000 samples of 2 bytes.
    put32(16000);
    w.append("\x02\0\x10\0", 4); // block 2, 16 bits
    w.append("data", 4);
    put32(quint32(samples.size()));
    return w + samples;
}
} // namespace

// The files are written once and shared by the rows of open(), which only read them. Each row
// starts from a new window and the start folder, so no row depends on the one before.
class TestOpenArgument : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_start;
    QString m_pics;
    QString m_home;

private slots:
    void initTestCase()
    {
        initApplication();
        // Must be read before open() changes the working folder, since cleanupTestCase() goes back
        // to it.
        m_home = QDir::currentPath();
        QDir root(m_root.path());
        QVERIFY(root.mkpath(QStringLiteral("start")) && root.mkpath(QStringLiteral("pics")));
        // The folders have to exist first, as canonicalPath() is empty for a missing path. The
        // canonical form is needed because open() compares it with QDir::currentPath(), which has
        // symbolic links resolved.
        m_start = QDir(m_root.filePath(QStringLiteral("start"))).canonicalPath();
        m_pics = QDir(m_root.filePath(QStringLiteral("pics"))).canonicalPath();
        // 4 x 2 pixels of 3 bytes each make the 24 bytes of the body.
        const QByteArray picture = packedPicture(4, 2, 0, QByteArray(24, '\x50'));
        writeFile(m_start + QStringLiteral("/OTHER.QWC"), picture);
        writeFile(m_pics + QStringLiteral("/SUNSET.QWC"), picture);
        // Needs a case-sensitive file system, or it would overwrite SUNSET.QWC. The expected lists
        // below leave it out, along with note.txt and GAME.ISO.
        writeFile(m_pics + QStringLiteral("/sunset.qwc"), picture);
        writeFile(m_pics + QStringLiteral("/B.QWV"), shortWave());
        writeFile(m_pics + QStringLiteral("/note.txt"), "text");
        writeFile(m_pics + QStringLiteral("/GAME.ISO"), QByteArray(2048, '\0'));
    }
    void cleanupTestCase()
    {
        // open() leaves the working folder inside m_root, which is deleted with this object, so
        // the process steps out first.
        QDir::setCurrent(m_home);
        Application->DestroyMainForm();
    }

    void open_data()
    {
        QTest::addColumn<QString>("argument");    // "@" stands for the start folder, "%" for the other
        QTest::addColumn<QString>("folder");      // where the folder list ends
        QTest::addColumn<QStringList>("entries"); // the entry list afterwards
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("picture");    // the 4 x 2 picture is shown
        QTest::addColumn<bool>("playing");    // a sound is open on the media player
        QTest::addColumn<QString>("warning"); // a part of the warning's text; empty for none

        const QString title = QStringLiteral("QW? Player ver0.21");
        // In the order the list shows them, which the selected column depends on: B.QWV is 0 and
        // SUNSET.QWC is 1.
        const QStringList pics{QStringLiteral("B.QWV"), QStringLiteral("SUNSET.QWC")};
        const QStringList start{QStringLiteral("OTHER.QWC")};
        QTest::newRow("picture in another folder") << "%/SUNSET.QWC"
                                                   << "%" << pics << 1 << "SUNSET.QWC" << true << false << "";
        QTest::newRow("picture in the start folder")
            << "@/OTHER.QWC"
            << "@" << start << 0 << "OTHER.QWC" << true << false << "";
        // No mark is replaced here, so the name is found only because open() makes the start
        // folder the working folder.
        QTest::newRow("bare name in the start folder")
            << "OTHER.QWC"
            << "@" << start << 0 << "OTHER.QWC" << true << false << "";
        QTest::newRow("path through dot-dot") << "@/../pics/SUNSET.QWC"
                                              << "%" << pics << 1 << "SUNSET.QWC" << true << false << "";
        QTest::newRow("game sound") << "%/B.QWV"
                                    << "%" << pics << 0 << "B.QWV" << false << true << "";
        // A folder is entered and listed with its first entry selected, but nothing is opened: the
        // caption stays the title.
        QTest::newRow("folder") << "%"
                                << "%" << pics << 0 << title << false << false << "";
        QTest::newRow("the start folder itself") << "@"
                                                 << "@" << start << 0 << title << false << false << "";
        QTest::newRow("the start folder as a dot") << "."
                                                   << "@" << start << 0 << title << false << false << "";
        // On a refusal the entry list stays empty with index -1, as in a new window. That tells it
        // apart from naming the start folder, which lists OTHER.QWC and selects it.
        QTest::newRow("missing file")
            << "%/NONE.QWC"
            << "@" << QStringList() << -1 << title << false << false << "見つかりません";
        // An empty argument counts as a missing file, not as the current folder, which "." names.
        QTest::newRow("empty argument")
            << ""
            << "@" << QStringList() << -1 << title << false << false << "見つかりません";
        QTest::newRow("other kind") << "%/note.txt"
                                    << "@" << QStringList() << -1 << title << false << false
                                    << "開ける種類のファイルではありません";
        // The file exists, so the warning is about its kind and not a missing file: the ending is
        // matched with its case.
        QTest::newRow("lower-case game name")
            << "%/sunset.qwc"
            << "@" << QStringList() << -1 << title << false << false << "開ける種類のファイルではありません";
        QTest::newRow("unreadable disc image")
            << "%/GAME.ISO"
            << "@" << QStringList() << -1 << title << false << false << "ディスクイメージ";
    }
    void open()
    {
        QFETCH(QString, argument);
        QFETCH(QString, folder);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        QFETCH(QString, caption);
        QFETCH(bool, picture);
        QFETCH(bool, playing);
        QFETCH(QString, warning);
        // Replaces a mark only at the start of the text and returns other text, the empty one
        // included, unchanged. The expected folder goes through it as well as the argument.
        auto place = [this](QString text) {
            if (text.startsWith(u'@'))
                text.replace(0, 1, m_start);
            else if (text.startsWith(u'%'))
                text.replace(0, 1, m_pics);
            return text;
        };

        // An earlier row may have ended in the other folder. This has to come before
        // freshWindow(), because a new window takes the working folder as its own.
        QVERIFY(QDir::setCurrent(m_start));
        TQWForm* f = freshWindow();
        // With the list empty beforehand, entries found later can only come from OpenArgument().
        QVERIFY(f->FileListBox->Items()->Count() == 0);
        // Has to exist before the call, as the warning comes up while OpenArgument() is still
        // running.
        DialogAnswerer answerer;
        Application->Guard([&] { OpenArgument(f, BytesFromEntryText(place(argument))); });

        QCOMPARE(f->DirectoryListBox1->Directory(), place(folder));
        QCOMPARE(QDir::currentPath(), place(folder));
        // The :: is needed: the fetched variable of the same name hides the helper function.
        QCOMPARE(::entries(f), entries);
        QCOMPARE(f->FileListBox->ItemIndex(), selected);
        QCOMPARE(f->Caption(), caption);
        // A null image has the size 0 x 0, so this also checks that no picture was left behind.
        QCOMPARE(f->Image1->Picture().size(), picture ? QSize(4, 2) : QSize(0, 0));
        QCOMPARE(f->MediaPlayer1->IsOpen(), playing);
        if (warning.isEmpty()) {
            QCOMPARE(answerer.boxes.size(), 0);
        } else {
            // QCOMPARE leaves the function on a mismatch, so boxes[0] is read only when there is
            // exactly one box.
            QCOMPARE(answerer.boxes.size(), 1);
            QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
            QCOMPARE(answerer.boxes[0].title, QStringLiteral("QW? Player ver0.21"));
            QVERIFY2(answerer.boxes[0].text.contains(warning), qPrintable(answerer.boxes[0].text));
        }
        // The game sound row leaves its sound open, so it is closed before the next row makes its
        // window.
        f->MediaPlayer1->Close();
    }
};

QW_TEST_MAIN(TestOpenArgument)
#include "tst_openargument.moc"
