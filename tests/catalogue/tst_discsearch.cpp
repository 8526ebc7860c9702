// The disc search: finding the game disc among the optical drives of a mount table, and listing every
// file of one kind on it, on plain folders named in a handed-in table and on real ISO 9660 images.
#include "DiscImageFixtures.h"
#include "TestSupport.h"
#include "catalogue/Walk.h"
#include "platform/discs/Drives.h"
#include "platform/discs/Medium.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// The single byte matters to discEntriesOpenByTheirUpperCaseKind, which counts on an entry that
// has the right extension but no playable contents.
void touch(const QString& path)
{
    // Writing a file does not create the folders above it, so a path such as sub/deep/g.QWC needs
    // them made first.
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, "x");
}
// A game disc's folder with one upper-case and one lower-case extension of one kind.
QString caseDisc(const QTemporaryDir& work)
{
    // Only the path is returned. The folder lives as long as the caller's QTemporaryDir, which
    // must outlast every use of it.
    const QString folder = work.filePath(QStringLiteral("disc"));
    // Vex.ico makes the folder a game disc to the search. The other two tell the rules apart: with
    // extensions upper-cased both count as QWV, compared exactly only A.QWV does.
    for (const char* name : {"/Vex.ico", "/A.QWV", "/b.qwv"})
        touch(folder + QLatin1String(name));
    return folder;
}
} // namespace

// Runs the search through the real window. initTestCase builds one folder tree and a mount table
// text naming it, kept in m_disc and m_table for the tests that need no tree of their own. A test
// hands a table to testPlatform(), takes a fresh window and fires the activated signal of CharCB,
// then compares the entries, the selection and the message boxes with what that table should give.
class TestDiscSearch : public QObject
{
    Q_OBJECT
private slots:
    // Builds the decoys and the disc once for the whole class. The table puts the fixed disk, d1
    // and d2 ahead of d3, so a search that checks only the drive type or only the marker's name
    // stops too early. d4 would also do, and its other.QWV turning up in a result would show that
    // the search went on past the first match.
    void initTestCase()
    {
        initApplication();
        QVERIFY(m_dir.isValid());
        const QString d = m_dir.path();
        QDir().mkpath(d + QStringLiteral("/d1"));
        touch(d + QStringLiteral("/d1/x.QWV"));           // optical, no marker
        QDir().mkpath(d + QStringLiteral("/d2/Vex.ico")); // the marker is a folder
        touch(d + QStringLiteral("/d2/y.QWV"));
        touch(d + QStringLiteral("/fixed/Vex.ico")); // not optical
        touch(d + QStringLiteral("/fixed/z.QWV"));
        const QString disc = d + QStringLiteral("/d3");
        // Upper case here and mixed case on d4: the marker has to be found whichever way its name
        // is written.
        touch(disc + QStringLiteral("/VEX.ICO"));
        // Besides the four kinds, the names hold cases to be left out: e.wav is playable but of no
        // searched kind, j.QWV sits in a hidden folder, and k.QWV.txt has its kind before the last
        // dot only.
        for (const char* f : {"a.QWV", "b.QWM", "c.QWC", "d.QWD", "e.wav", "i.qwv", "sub/f.QWV",
                              "sub/deep/g.QWC", "Sub2/h.QWD", ".hidden/j.QWV", "k.QWV.txt"})
            touch(disc + u'/' + QString::fromLatin1(f));
        // Followed, this link would list f.QWV and g.QWC a second time under /link, and the next
        // one would lead from sub back to the root without end.
        QFile::link(disc + QStringLiteral("/sub"), disc + QStringLiteral("/link"));
        QFile::link(disc, disc + QStringLiteral("/sub/loop"));
        touch(d + QStringLiteral("/d4/Vex.ico")); // a second disc, later in the table
        touch(d + QStringLiteral("/d4/other.QWV"));
        // arg() replaces every %1 at once, so the one path serves all five lines. The fields are
        // device, mount point, type, options and two numbers.
        m_table = QFile::encodeName(QStringLiteral("/dev/sda1 %1/fixed ext4 rw 0 0\n"
                                                   "/dev/sr0 %1/d1 iso9660 ro 0 0\n"
                                                   "/dev/sr1 %1/d2 udf ro 0 0\n"
                                                   "fuseiso %1/d3 fuse.fuseiso rw 0 0\n"
                                                   "/dev/sr2 %1/d4 iso9660 ro 0 0\n")
                                        .arg(d));
        m_disc = disc;
    }
    // Qt Test runs this after each test function and each data row, also after a failed one, so a
    // handed-in table does not reach the next test.
    void cleanup() { testPlatform().useSystemMountTable(); }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    // The item is the index in CharCB: 0 to 3 are the single kinds, 4 and 5 the pairs. Expected
    // names are relative to the disc and in text order without regard to case, which puts
    // sub/deep/g.QWC before Sub2/h.QWD.
    void eachItemListsItsKind_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("expected");
        // i.qwv belongs here because lower-case extensions on this mount count as upper case.
        QTest::newRow("QWV") << 0 << textList({"a.QWV", "i.qwv", "sub/f.QWV"});
        QTest::newRow("QWM") << 1 << textList({"b.QWM"});
        QTest::newRow("QWC") << 2 << textList({"c.QWC", "sub/deep/g.QWC"});
        QTest::newRow("QWD") << 3 << textList({"d.QWD", "Sub2/h.QWD"});
        QTest::newRow("QWV&QWM") << 4 << textList({"a.QWV", "b.QWM", "i.qwv", "sub/f.QWV"});
        QTest::newRow("QWC&QWD") << 5 << textList({"c.QWC", "d.QWD", "sub/deep/g.QWC", "Sub2/h.QWD"});
    }
    void eachItemListsItsKind()
    {
        QFETCH(int, item);
        QFETCH(QStringList, expected);
        testPlatform().setMountTable(m_table);
        TQWForm* f = freshWindow();
        const QString cwd = QDir::currentPath();
        // An entry left from browsing. It is missing from the expected list, so the search has to
        // clear the list before it fills it.
        f->FileListBox->Items()->Add(QStringLiteral("browsed.QWV"));
        // The counter runs on across tests and rows, so only the difference over this one search
        // says anything.
        const int reads = testPlatform().mountTableReads();
        emit f->CharCB->activated(item);
        // The drives and every folder of the walk are told from one reading of the mount table.
        QCOMPARE(testPlatform().mountTableReads() - reads, 1);
        QStringList want;
        for (const QString& e : expected)
            want << m_disc + u'/' + e;
        QCOMPARE(entries(f), want);
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
        // The first entry is selected but not opened: the caption is still the program's own.
        QCOMPARE(f->Caption(), QStringLiteral("QW? Player ver0.21"));
        QCOMPARE(QDir::currentPath(), cwd); // the search leaves the current folder alone
    }

    void walkOrderRootFirstThenPreOrder()
    {
        // CollectFolders returns the folders below the root without the root itself, so it is put
        // in front here. That is why the count is 4 now and 3 in the last check.
        QStringList folders{m_disc};
        for (const QByteArray& folder : CollectFolders(QFile::encodeName(m_disc)))
            folders << QFile::decodeName(folder);
        QCOMPARE(folders.size(), 4); // root, sub, sub/deep, Sub2; no hidden folder, no links
        // indexOf gives -1 for a missing folder, and 0 is the root, so the check rules out both.
        // The order of sub and Sub2 is left open: sub may stand at 1 or at 2, but sub/deep has to
        // follow it directly.
        const int sub = int(folders.indexOf(m_disc + QStringLiteral("/sub")));
        QVERIFY(sub > 0);
        QCOMPARE(folders.at(sub + 1), m_disc + QStringLiteral("/sub/deep"));
        QVERIFY(folders.contains(m_disc + QStringLiteral("/Sub2")));
        // A root given with its separator reads alike.
        QCOMPARE(CollectFolders(QFile::encodeName(m_disc) + '/').size(), size_t(3));
    }

    void noDiscWarnsAndKeepsTheList()
    {
        // d1 is an optical drive with a playable file but without the marker, so it must not be
        // taken for the game disc.
        testPlatform().setMountTable(
            QFile::encodeName(QStringLiteral("/dev/sr0 %1/d1 iso9660 ro 0 0\n").arg(m_dir.path())));
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(QStringLiteral("a.QWV"));
        f->FileListBox->Items()->Add(QStringLiteral("b.QWV"));
        // The second entry is selected because a list that was refilled would come back with index
        // 0.
        f->FileListBox->SetItemIndex(1);
        DialogAnswerer answers;
        // The box leaves the window usable; what runs meanwhile sees a disc inserted meanwhile.
        std::vector<QByteArray> seenWhileOpen;
        // Runs while the warning is open. It swaps the table and asks for the drives again, which
        // shows that the answer comes from the table as it is then and not from what the search
        // read before.
        answers.whileOpen = [&] {
            testPlatform().setMountTable("/dev/sr0 /media/inserted iso9660 ro 0 0\n");
            seenWhileOpen = MountedOpticalDrives();
        };
        emit f->CharCB->activated(2);
        // Cleared before the second warning below. Otherwise the callback would run again there
        // and replace the table that has no optical drive.
        answers.whileOpen = {};
        QCOMPARE(seenWhileOpen, std::vector<QByteArray>{QByteArray("/media/inserted")});
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, QStringLiteral("｢まってるquiet wave｣CD-ROMを入れて下さい。"));
        QCOMPARE(answers.boxes[0].title, QStringLiteral("QW* player"));
        QCOMPARE(answers.boxes[0].icon, QMessageBox::Warning);
        QVERIFY(!answers.boxes[0].modal); // no owner: the window stays usable
        QCOMPARE(entries(f), QStringList({QStringLiteral("a.QWV"), QStringLiteral("b.QWV")}));
        QCOMPARE(f->FileListBox->ItemIndex(), 1);

        // No optical drive at all.
        testPlatform().setMountTable("proc /proc proc rw 0 0\n");
        emit f->CharCB->activated(0);
        // The boxes add up over the test, so this second one belongs to the search without a
        // drive.
        QCOMPARE(answers.boxes.size(), 2);
    }

    void typedTextStartsNoSearch()
    {
        // The table holds a findable disc on purpose: a search started by typing would replace
        // kept.QWV, and one that failed would leave a box. Both are checked.
        testPlatform().setMountTable(m_table);
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(QStringLiteral("kept.QWV"));
        DialogAnswerer answers;
        f->CharCB->setFocus();
        QTest::keyClicks(f->CharCB->lineEdit(), QStringLiteral("QWV"));
        QCoreApplication::processEvents(); // anything the typing posted has run
        QCOMPARE(entries(f), QStringList({QStringLiteral("kept.QWV")}));
        QVERIFY(answers.boxes.isEmpty());
    }

    // Each step through the open list is a pick, and each pick a search; a letter only highlights.
    void keysInTheOpenListSearchAtEachStep_data()
    {
        // The searches column counts picks. The keys start with nothing picked, so the first Down
        // lands on item 0.
        QTest::addColumn<bool>("disc");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("searches");
        QTest::addColumn<QStringList>("expected");
        const int down = Qt::Key_Down;
        QTest::newRow("Down: QWV") << true << QList<int>{down} << 1
                                   << textList({"a.QWV", "i.qwv", "sub/f.QWV"});
        // The steps pick items 0, 1 and 2. Each search replaces the list of the one before, so
        // only the files of item 2 remain.
        QTest::newRow("Down three times: QWC")
            << true << QList<int>{down, down, down} << 3 << textList({"c.QWC", "sub/deep/g.QWC"});
        // End picks the last item, 5, and Up goes back to 4, the QWV and QWM pair.
        QTest::newRow("End then Up: QWV&QWM") << true << QList<int>{int(Qt::Key_End), int(Qt::Key_Up)} << 2
                                              << textList({"a.QWV", "b.QWM", "i.qwv", "sub/f.QWV"});
        QTest::newRow("a letter: no search") << true << QList<int>{int(Qt::Key_Q)} << 0 << QStringList();
        QTest::newRow("no disc: a warning at each step")
            << false << QList<int>{down, down} << 2 << QStringList();
    }
    void keysInTheOpenListSearchAtEachStep()
    {
        QFETCH(bool, disc);
        QFETCH(QList<int>, keys);
        QFETCH(int, searches);
        QFETCH(QStringList, expected);
        testPlatform().setMountTable(disc ? m_table : QByteArray("proc /proc proc rw 0 0\n"));
        TQWForm* f = freshWindow();
        f->activateWindow();
        // Keyboard focus, and with it the open list, needs an active window, so the test waits for
        // that before it opens the list.
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->FileListBox->Items()->Add(QStringLiteral("browsed.QWV"));
        DialogAnswerer answers;
        f->CharCB->setFocus();
        f->CharCB->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        // The keys go to the widget that has the focus inside the popup, as a user's would, and
        // not to the combo box behind it.
        QWidget* list = QApplication::activePopupWidget()->focusWidget();
        QVERIFY(list != nullptr);
        const int reads = testPlatform().mountTableReads();
        for (int key : keys)
            QTest::keyClick(list, Qt::Key(key));
        // One search reads the mount table once, as eachItemListsItsKind checks, so the number of
        // readings is the number of searches.
        QCOMPARE(testPlatform().mountTableReads() - reads, searches);
        QStringList want;
        for (const QString& e : expected)
            want << m_disc + u'/' + e;
        // The browsed entry survives in two cases: no search was started, or the searches found no
        // disc.
        QCOMPARE(entries(f), searches && disc ? want : QStringList({QStringLiteral("browsed.QWV")}));
        QCOMPARE(answers.boxes.size(), disc ? 0 : searches);
        if (disc)
            QVERIFY(QApplication::activePopupWidget() != nullptr); // still open
        f->CharCB->hidePopup();
    }

    void discEntriesOpenByTheirUpperCaseKind()
    {
        testPlatform().setMountTable(m_table);
        TQWForm* f = freshWindow();
        emit f->CharCB->activated(0);
        // The QWV list is a.QWV, i.qwv, sub/f.QWV, so index 1 is the lower-case name.
        f->FileListBox->SetItemIndex(1); // i.qwv
        DialogAnswerer answers;
        Application->Guard([f] { f->FileListBoxDblClick(f->FileListBox); });
        // The device type shows which kind was chosen even though the opening itself fails: .qwv
        // on this disc is treated as .QWV, a wave sound.
        QCOMPARE(f->MediaPlayer1->DeviceType, dtWaveAudio);
        QCOMPARE(answers.boxes.size(), 1); // its one byte is no wave data
        QCOMPARE(EntryKindExtension(m_disc + QStringLiteral("/i.qwv")), QStringLiteral(".QWV"));
        // No such file was made under /fixed. The answer depends on the mount the path lies on,
        // and on the ext4 one the extension stays as written.
        QCOMPARE(EntryKindExtension(m_dir.path() + QStringLiteral("/fixed/i.qwv")), QStringLiteral(".qwv"));
    }

    void aTreeDeeperThanThePathLimitEnds()
    {
        QTemporaryDir work;
        const QByteArray root = QFile::encodeName(work.path()) + "/deep";
        QVERIFY(::mkdir(root.constData(), 0755) == 0);
        touch(work.path() + QStringLiteral("/deep/top.QWV"));
        touch(work.path() + QStringLiteral("/deep/Vex.ico"));
        // 300 levels of 40-byte names: far past PATH_MAX, made one level at a time.
        int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
        // With its separator a level takes 41 bytes, so 300 levels make about 12,300 bytes against
        // a limit of 4096. mkdirat and openat take one name relative to the open folder and so
        // never pass a path that long.
        const QByteArray level(40, 'n');
        for (int depth = 0; depth < 300; ++depth) {
            QVERIFY(::mkdirat(fd, level.constData(), 0755) == 0);
            const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
            // The first file lies six levels down, some 250 bytes below the root, and can be
            // reached by path. The second lies 251 levels down, over 10,000 bytes, and cannot.
            if (depth == 5 || depth == 250)
                ::close(::openat(next, "x.QWV", O_CREAT | O_WRONLY, 0644));
            ::close(fd);
            // The parent is closed before moving on, so only one folder stays open however deep
            // the tree gets.
            fd = next;
        }
        ::close(fd);
        testPlatform().setMountTable("/dev/nonexistent " + root + " iso9660 ro 0 0\n");
        TQWForm* f = freshWindow();
        DialogAnswerer answers;
        QElapsedTimer clock;
        clock.start();
        emit f->CharCB->activated(0);
        // The limit is generous: it is there to catch a walk that does not end, not to measure
        // speed.
        QVERIFY(clock.elapsed() < 60000);
        QVERIFY(answers.boxes.isEmpty());
        const QStringList got = entries(f);
        QVERIFY(got.contains(EntryTextFromBytes(root) + QStringLiteral("/top.QWV")));
        QCOMPARE(got.size(), 2); // the shallow one is found; the one past the limit cannot be reached
        // The full paths are too long for a removal that goes by path, so rm clears the tree while
        // the temporary folder still exists.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(root)});
    }

    void foldersThatGoAwayDuringTheWalk()
    {
        QTemporaryDir work;
        const QString root = work.filePath(QStringLiteral("disc"));
        for (const char* f : {"a.QWV", "one/b.QWV", "two/c.QWV", "two/deeper/d.QWV"})
            touch(root + u'/' + QString::fromLatin1(f));
        touch(root + QStringLiteral("/Vex.ico"));
        testPlatform().setMountTable("/dev/nonexistent " + QFile::encodeName(root) + " iso9660 ro 0 0\n");
        TQWForm* f = freshWindow();
        // The disc changes during the search: whichever of the two folders is read first takes the
        // other away after the root has named it.
        QString gone;
        SourceWalk walk(
            [&](const QByteArray& folder) {
                const QString name = QFile::decodeName(folder);
                // The empty check lets this happen once, and the root is passed over because it
                // has to name both folders before one is taken away.
                if (gone.isEmpty() && name != root) {
                    gone = name.endsWith(QStringLiteral("/one")) ? root + QStringLiteral("/two")
                                                                 : root + QStringLiteral("/one");
                    // A failed QVERIFY here returns from the callback only. The test function goes
                    // on, but the test is already marked as failed.
                    QVERIFY(QDir(gone).removeRecursively());
                }
            },
            {});
        walk.run(QFile::encodeName(root));
        QCOMPARE(walk.unreadable(), std::vector<QByteArray>{QFile::encodeName(gone)});
        // Only folders that could be read are counted. With one gone these are the root, two and
        // two/deeper, so 3; with two gone they are the root and one, so 2.
        QCOMPARE(walk.counts().folders, gone.endsWith(QStringLiteral("/one")) ? 3 : 2);
        // The window lists what is left.
        emit f->CharCB->activated(4);
        // Item 4 takes QWV and QWM, so every file that is left belongs in the list, and the
        // vanished folder adds nothing.
        QStringList want{root + QStringLiteral("/a.QWV")};
        if (gone.endsWith(QStringLiteral("/one")))
            want << root + QStringLiteral("/two/c.QWV") << root + QStringLiteral("/two/deeper/d.QWV");
        else
            want << root + QStringLiteral("/one/b.QWV");
        QCOMPARE(entries(f), want);
        // The whole disc gone: the walk ends at once with nothing, and says which folder it was.
        QVERIFY(QDir(root).removeRecursively());
        // The root is reported through the second argument although the returned list leaves it
        // out even when it can be read.
        std::vector<QByteArray> unreadable;
        QVERIFY(CollectFolders(QFile::encodeName(root), &unreadable).empty());
        QCOMPARE(unreadable, std::vector<QByteArray>{QFile::encodeName(root)});
    }

    // Lower-case extensions count as upper case only where the file system changed the names' case:
    // plain ISO 9660 names, which Linux shows in lower case. The device of each mount is a real image.
    void theUpperCaseRuleFollowsTheNamesForm_data()
    {
        // The upper column is true where the names that are read are plain ISO 9660 ones shown in
        // lower case. The rows vary what the image carries, what the mount options let through and
        // the type of the file system.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("isoOptions"); // empty: the device cannot be read
        QTest::addColumn<QString>("mountOptions");
        QTest::addColumn<bool>("upper");
        const QStringList plain{QStringLiteral("-l")};
        const QStringList joliet{QStringLiteral("-J")};
        const QStringList rock{QStringLiteral("-R")};
        const QStringList both{QStringLiteral("-J"), QStringLiteral("-R")};
        QTest::newRow("ISO 9660 names") << "iso9660" << plain << "ro,nojoliet,map=n" << true;
        QTest::newRow("Joliet names") << "iso9660" << joliet << "ro,norock,map=n" << false;
        QTest::newRow("Rock Ridge names") << "iso9660" << rock << "ro,nojoliet,map=n" << false;
        QTest::newRow("both, Rock Ridge read") << "iso9660" << both << "ro,nojoliet" << false;
        // The image has Joliet names but the option turns them off, so the plain ones are read.
        // The options also lack map=n here, and the rule still holds: lower-casing counts as the
        // default.
        QTest::newRow("Joliet, mounted nojoliet") << "iso9660" << joliet << "ro,nojoliet" << true;
        QTest::newRow("Rock Ridge, mounted norock") << "iso9660" << rock << "ro,norock" << true;
        // With map=o the names stay as recorded on the disc, so a lower-case letter is really
        // lower case.
        QTest::newRow("ISO 9660, names not mapped") << "iso9660" << plain << "ro,map=o" << false;
        // Without the image the form of the names cannot be told, and the mount is then taken to
        // show plain names.
        QTest::newRow("device not readable") << "iso9660" << QStringList() << "ro" << true;
        // The device is the same plain image as in the first row, which shows that the type alone
        // rules the upper-casing out.
        QTest::newRow("UDF") << "udf" << plain << "ro" << false;
        QTest::newRow("a fixed disk") << "ext4" << plain << "rw" << false;
    }
    void theUpperCaseRuleFollowsTheNamesForm()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, isoOptions);
        QFETCH(QString, mountOptions);
        QFETCH(bool, upper);
        if (QStandardPaths::findExecutable(QStringLiteral("genisoimage")).isEmpty())
            QSKIP("genisoimage is not installed");
        QTemporaryDir work;
        const QString folder = caseDisc(work);
        // Nothing is made at this path. It stays the device in the row without image options,
        // which makes that device unreadable.
        QString device = work.filePath(QStringLiteral("none"));
        if (!isoOptions.isEmpty()) {
            device = work.filePath(QStringLiteral("disc.iso"));
            const QByteArray iso = DiscFixture::MakeIso(folder, isoOptions);
            QVERIFY(!iso.isEmpty());
            QVERIFY(DiscFixture::Write(device, iso));
        }
        // The image is not mounted. The table only claims that the folder is its mount point, so
        // the names listed come from the folder and the case rule from the image and the options.
        const MountEntry mount{QFile::encodeName(device), QFile::encodeName(folder), type.toLatin1(),
                               mountOptions.toLatin1()};
        QCOMPARE(MountChangesNameCase(mount), upper);
        // The window lists the folder by the same rule.
        testPlatform().setMountTable(mount.device + ' ' + mount.mountPoint + ' ' + mount.type + ' ' +
                                     mount.options + " 0 0\n");
        TQWForm* f = freshWindow();
        f->DirectoryListBox1->SetDirectory(folder);
        // A.QWV is listed under either rule and b.qwv only with upper-casing. Vex.ico is no
        // playable kind.
        QStringList want{QStringLiteral("A.QWV")};
        if (upper)
            want << QStringLiteral("b.qwv");
        QCOMPARE(entries(f), want);
        QCOMPARE(EntryKindExtension(folder + QStringLiteral("/b.qwv")),
                 upper ? QStringLiteral(".QWV") : QStringLiteral(".qwv"));
    }

    void namesOnAnAttachedImageAreComparedExactly()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("genisoimage")).isEmpty())
            QSKIP("genisoimage is not installed");
        QTemporaryDir work;
        const QString folder = caseDisc(work);
        const QString image = work.filePath(QStringLiteral("disc.iso"));
        QVERIFY(DiscFixture::Write(image, DiscFixture::MakeIso(folder, {QStringLiteral("-J")})));
        // No optical drive is in the table, so the search can find its disc only in the image
        // attached below.
        testPlatform().setMountTable("proc /proc proc rw 0 0\n");
        TQWForm* f = freshWindow();
        f->DriveComboBox1->AttachImageFile(QFile::encodeName(image));
        emit f->CharCB->activated(0);
        // Joliet keeps the case of the names, so b.qwv does not count as QWV and A.QWV is the only
        // entry.
        QCOMPARE(f->FileListBox->Items()->Count(), 1);
        QVERIFY(f->FileListBox->Items()->Strings(0).endsWith(QStringLiteral("/A.QWV")));
    }

    // Where an entry lives: its medium, the medium's root and its path below the root.
    void placeOfAnEntry_data()
    {
        QTest::addColumn<QString>("entry"); // "@" stands for the attached image's root
        QTest::addColumn<int>("medium");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("below");
        QTest::newRow("on a mounted disc")
            << "/media/cd/CG/SUB/RINGS.QWC" << int(Medium::MountedDisc) << "/media/cd"
            << "CG/SUB/RINGS.QWC";
        QTest::newRow("a mounted disc's root") << "/media/cd/A.QWV" << int(Medium::MountedDisc) << "/media/cd"
                                               << "A.QWV";
        // The mount point /media/cd is the beginning of this text but not a folder above the
        // entry. Comparing without the separator would put the entry on the disc.
        QTest::newRow("beside the disc's mount point")
            << "/media/cdrom/A.QWV" << int(Medium::Folder) << "/media/cdrom"
            << "A.QWV";
        // Off a disc the root is the entry's own folder, so the part below it is the bare file
        // name.
        QTest::newRow("in a folder") << "/home/u/CG/A.QWC" << int(Medium::Folder) << "/home/u/CG"
                                     << "A.QWC";
        QTest::newRow("on an attached image") << "@/CG/SUB/RINGS.QWC" << int(Medium::DiscImage) << "@"
                                              << "CG/SUB/RINGS.QWC";
        QTest::newRow("an attached image's root") << "@/A.QWV" << int(Medium::DiscImage) << "@"
                                                  << "A.QWV";
    }
    void placeOfAnEntry()
    {
        QFETCH(QString, entry);
        QFETCH(int, medium);
        QFETCH(QString, root);
        QFETCH(QString, below);
        // The length is given because the root starts and ends with a zero byte: read as a plain C
        // string it would be empty. The 15 characters of the path and the two zero bytes make 17.
        const QByteArray image = QByteArray("\0/discs/GAME.iso\0", 17);
        const auto expand = [&image](const QString& text) {
            QByteArray bytes = QFile::encodeName(text);
            if (bytes.startsWith('@'))
                bytes = image + bytes.mid(1);
            return bytes;
        };
        // The ext4 mount at / lies above every path here, yet an entry under /media/cd has to be
        // placed on the disc.
        testPlatform().setMountTable("/dev/sr0 /media/cd iso9660 ro 0 0\n/dev/sda1 / ext4 rw 0 0\n");
        const EntryPlace place = PlaceOfEntry(expand(entry));
        QCOMPARE(int(place.medium), medium);
        QCOMPARE(place.root, expand(root));
        QCOMPARE(place.below, QFile::encodeName(below));
    }

    void realDiscImages_data()
    {
        QTest::addColumn<bool>("joliet");
        QTest::newRow("ISO 9660 names") << false;
        QTest::newRow("Joliet names") << true;
    }
    void realDiscImages()
    {
        QFETCH(bool, joliet);
        if (QStandardPaths::findExecutable(QStringLiteral("genisoimage")).isEmpty())
            QSKIP("genisoimage is not installed");
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        for (const char* f : {"Vex.ico", "SE/A.QWV", "SE/B.QWM", "CG/C.QWC", "CG/EV/D.QWD", "ROOT.QWC"})
            touch(src + u'/' + QString::fromLatin1(f));
        const QString image = work.filePath(QStringLiteral("disc.iso"));
        QStringList args{QStringLiteral("-quiet"), QStringLiteral("-o"), image};
        if (joliet)
            args << QStringLiteral("-J");
        QCOMPARE(QProcess::execute(QStringLiteral("genisoimage"), args << src), 0);
        const QString point = work.filePath(QStringLiteral("cdrom"));
        // Declared after the temporary folder and so destroyed before it, while the mount point
        // still exists.
        ImageMount mount(image, point);
        if (!mount.mounted())
            QSKIP("a disc image cannot be mounted here (no fuseiso or no /dev/fuse)");
        const QByteArray line = mount.tableLine();
        QVERIFY(!line.isEmpty());
        testPlatform().setMountTable(line);
        TQWForm* f = freshWindow();
        emit f->CharCB->activated(5);
        const QStringList got = entries(f);
        QCOMPARE(got.size(), 3);
        QVERIFY(got[0].startsWith(point + u'/'));
        QStringList names;
        // Cuts off the mount point and its separator. The two rows may show the names in different
        // case, so both are compared in upper case.
        for (const QString& e : got)
            names << e.mid(point.size() + 1).toUpper();
        // ROOT.QWC comes last although it lies in the root: the entries are in the order of their
        // whole paths, not of the walk.
        QCOMPARE(names, QStringList({QStringLiteral("CG/C.QWC"), QStringLiteral("CG/EV/D.QWD"),
                                     QStringLiteral("ROOT.QWC")}));
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
    }

private:
    // Holds the shared folders, which m_table and m_disc name by path, so it has to last as long
    // as the test object.
    QTemporaryDir m_dir;
    QByteArray m_table;
    QString m_disc;
};

QW_TEST_MAIN(TestDiscSearch)
#include "tst_discsearch.moc"
