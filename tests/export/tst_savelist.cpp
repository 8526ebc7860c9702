// Saving the whole list through the real window: the list's right-click menu and Ctrl+Shift+S, the
// folder dialog, the choices, the progress dialog that leaves the window working, and the summary.
#include "DiscImageFixtures.h"
#include "TestSupport.h"
#include "export/SaveListWindow.h"
#include "platform/discs/Drives.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <unistd.h>

namespace
{

// Answers the batch's own dialogs as a user does: picks the menu item, sets the choices and saves.
class BatchAnswerer : public QObject
{
public:
    // Polls from a timer because the windows to answer open later, some of them in an event loop
    // of their own. A QTimer keeps firing in whatever loop of this thread is running, so the
    // answer still comes while the test function itself is blocked.
    explicit BatchAnswerer(QMap<QString, int> choices = {}) : m_choices(std::move(choices))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &BatchAnswerer::look);
        m_timer.start();
    }
    // Texts gathered from the menus seen so far. They add up until a test clears them, so a test
    // that expects no menu must clear them first.
    QStringList menuItems;
    // Goes up at each tick that finds the choices dialog open. As the dialog is accepted right
    // after that tick, a count of 1 stands for one dialog shown.
    int choiceDialogs = 0;
    int choicesWidth = 0; // the choices dialog's width and title as it was shown
    QString choicesTitle;
    // When false, a menu is still read and closed, but its first action is not triggered.
    bool pickMenuItem = true;

private:
    // Handles at most one window a tick and then returns: closing or accepting a window can change
    // the set of top-level widgets, and the next tick asks for a new list 20 ms later.
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                for (QAction* a : menu->actions())
                    menuItems << a->text();
                // Queued, so that the action runs after the menu is closed and this slot has
                // returned. Triggered directly, a dialog it opens would run inside this timer's
                // own slot, and the timer could not fire again to answer that dialog.
                if (pickMenuItem && !menu->actions().isEmpty())
                    QMetaObject::invokeMethod(menu->actions().first(), &QAction::trigger,
                                              Qt::QueuedConnection);
                menu->close();
                return;
            }
            if (w->objectName() == QStringLiteral("SaveListChoices")) {
                ++choiceDialogs;
                choicesWidth = w->width();
                choicesTitle = w->windowTitle();
                // Groups are found by object name and buttons by their id in the group.
                // {"pictures", 1} checks button 1 of the group "pictures"; a group without an
                // entry keeps the choice the dialog came up with. The id must exist, since
                // button() gives null for an unknown one.
                for (QButtonGroup* g : w->findChildren<QButtonGroup*>())
                    if (m_choices.contains(g->objectName()))
                        g->button(m_choices[g->objectName()])->setChecked(true);
                // The cast is unchecked: it relies on the object name SaveListChoices being used
                // for a QDialog. The call is queued for the same reason as the menu's action.
                QMetaObject::invokeMethod(static_cast<QDialog*>(w), &QDialog::accept, Qt::QueuedConnection);
                return;
            }
        }
    }
    // Object name of a button group to the id of the button to check in it.
    QMap<QString, int> m_choices;
    QTimer m_timer;
};

// Sends the click to the viewport, because that is the widget which receives an item view's mouse
// events and whose coordinates visualRect() uses. The row must exist and be scrolled into view, or
// the point misses it.
void rightClick(TQWForm* f, int row)
{
    const QRect r = f->FileListBox->visualRect(f->FileListBox->model()->index(row, 0));
    QTest::mouseClick(f->FileListBox->viewport(), Qt::RightButton, {}, r.center());
}

// Waits for the summary and gives its text (empty when none came); the answerer closes it.
QString waitForSummary(DialogAnswerer& answers, SaveListWindow* ui)
{
    QDeadlineTimer deadline(15000);
    // Both conditions are needed. Before the batch starts isRunning() is false too, and by then
    // the folder dialog may already be in the boxes; so the last box must also be a message.
    // qWait() runs the event loop, which lets the answerers' timers and the batch go on.
    while (!deadline.hasExpired() && (ui->isRunning() || answers.boxes.isEmpty() ||
                                      answers.boxes.last().kind != QStringLiteral("message")))
        QTest::qWait(20);
    // After a timeout the caller's check shows no more than a text, so the windows still open are
    // logged here: they tell which dialog was left unanswered.
    if (deadline.hasExpired())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                qWarning() << "still open:" << w->metaObject()->className() << w->objectName()
                           << w->windowTitle();
    return answers.boxes.isEmpty() ? QString() : answers.boxes.last().text;
}

// Saves the whole list of f into dest with the choices as they come, and gives the summary's text.
QString saveTheListInto(TQWForm* f, const QString& dest)
{
    QDir().mkpath(dest);
    // Both answerers must exist before the click and stay alive until the summary has come, since
    // the dialogs open while waitForSummary() runs the event loop.
    DialogAnswerer answers([&](QFileDialog*) { return dest; });
    BatchAnswerer batch;
    rightClick(f, 0);
    return waitForSummary(answers, f->findChild<SaveListWindow*>(QStringLiteral("SaveListUi")));
}
} // namespace

// The tests share the process's current directory, the platform's mount table and the five files
// in m_src. initTestCase() sets up the directory and the files, window() opens a form that lists
// them, and a test that changes the directory or the table has to put it back for those after it.
class TestSaveList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        Application->Title = QStringLiteral("QW? Player ver0.21");
        // Remembered before the directory changes, for cleanupTestCase() to return to.
        m_start = QDir::currentPath();
        // Must come before the writes below, whose bare names land in the current directory.
        QDir::setCurrent(m_src.path());
        writeFile(QStringLiteral("a.QWV"), "RIFF wave a");
        writeFile(QStringLiteral("b.QWM"), "MThd music b");
        // c.QWC and c.QWD share a base name and are both saved as pictures, so their targets
        // collide: one becomes c.bmp and the other c (2).bmp. This is the one numbered file the
        // summary must count.
        writeFile(QStringLiteral("c.QWC"), picture24(8, 4));
        writeFile(QStringLiteral("c.QWD"), picture24(4, 4));
        writeFile(QStringLiteral("plain.wav"), "RIFF plain");
    }
    // Leaves m_src before its destructor deletes the folder. The mount table is reset here as well
    // because a failed check or a skip returns from a disc test before that test's own reset.
    void cleanupTestCase()
    {
        Application->DestroyMainForm();
        QDir::setCurrent(m_start);
        testPlatform().useSystemMountTable();
    }

    // Qt Test runs private slots that return void and take no arguments, so this one, which
    // returns the form, is a helper and not a test.
    TQWForm* window()
    {
        TQWForm* f = freshWindow();
        // The folder shown at start, listed as entering it lists it.
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        f->activateWindow();
        // Warns and goes on: QVERIFY expands to a plain return, which does not compile in a
        // function that returns a value. The warning explains a later failure of a key press that
        // needs the active window.
        if (!QTest::qWaitForWindowActive(f))
            qWarning("the window did not become active");
        return f;
    }
    SaveListWindow* uiOf(TQWForm* f) { return f->findChild<SaveListWindow*>(QStringLiteral("SaveListUi")); }

    void aRightClickOffersTheMenuAndChangesNothing()
    {
        TQWForm* f = window();
        // The selection and the caption are markers. The right click goes to row 0, so if it
        // selected like a left click, index 2 would change; the caption and the click counter
        // would show other side effects.
        f->FileListBox->SetItemIndex(2);
        f->SetCaption(QStringLiteral("caption before"));
        int clicks = 0;
        connect(f->FileListBox, &TListBox::OnClick, f, [&] { ++clicks; });
        BatchAnswerer answers;
        answers.pickMenuItem = false;
        QCOMPARE(f->FileListBox->ItemIndex(), 2);
        rightClick(f, 0);
        // QTRY_VERIFY keeps the event loop running, which the answerer needs to see the menu.
        QTRY_VERIFY(!answers.menuItems.isEmpty());
        QCOMPARE(answers.menuItems, QStringList({QStringLiteral("一覧のファイルをすべて保存…")}));
        QCOMPARE(f->FileListBox->ItemIndex(), 2);
        QCOMPARE(f->Caption(), QStringLiteral("caption before"));
        QCOMPARE(clicks, 0);
        // The save button's right release still does nothing: no dialog, no menu.
        DialogAnswerer boxes;
        // Drops the texts of the list's menu, so that anything found below comes from the save
        // button.
        answers.menuItems.clear();
        QTest::mouseClick(f->SaveSB, Qt::RightButton, {}, QPoint(12, 12));
        // 100 ms gives the answerer, which looks every 20 ms, about five chances to find a menu
        // that should not be there.
        QTest::qWait(100);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(answers.menuItems.isEmpty());
    }

    void theMenuSavesEveryEntry_data()
    {
        QTest::addColumn<bool>("shortcut");
        // Id of the button to check in the group "pictures": 0 goes with the .bmp names below, 1
        // with the .png names.
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("titlePixels"); // the desktop's title font, in pixels; 0: the default
        // The order counts, as the lists are compared element by element: "c (2).bmp" stands
        // before "c.bmp" because a space sorts before a dot.
        QTest::newRow("menu, as BMP")
            << false << 0
            << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.mid"), QStringLiteral("c (2).bmp"),
                           QStringLiteral("c.bmp"), QStringLiteral("plain.wav")}
            << 0;
        QTest::newRow("Ctrl+Shift+S, as PNG")
            << true << 1
            << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.mid"), QStringLiteral("c (2).png"),
                           QStringLiteral("c.png"), QStringLiteral("plain.wav")}
            << 20;
    }
    void theMenuSavesEveryEntry()
    {
        QFETCH(bool, shortcut);
        QFETCH(int, pictures);
        QFETCH(QStringList, files);
        QFETCH(int, titlePixels);
        const QFont titleBefore = QApplication::font("QTitleBar");
        // The title font belongs to the whole application. The guard restores it even when a
        // failed check leaves the function early, so a 20-pixel title does not reach the next
        // test.
        const auto restoreTitle = qScopeGuard([&] { QApplication::setFont(titleBefore, "QTitleBar"); });
        if (titlePixels > 0) {
            QFont large = titleBefore;
            large.setPixelSize(titlePixels);
            QApplication::setFont(large, "QTitleBar");
        }
        TQWForm* f = window();
        QTemporaryDir out;
        const QString dest = out.filePath(QStringLiteral("saved"));
        QDir().mkpath(dest);
        DialogAnswerer answers([&](QFileDialog*) { return dest; });
        BatchAnswerer batch({{QStringLiteral("pictures"), pictures}});
        // Kept to show at the end that saving does not move the selection, though the right click
        // below goes to row 3.
        const int selected = f->FileListBox->ItemIndex();
        if (shortcut)
            QTest::keyClick(f->FileListBox, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        else
            rightClick(f, 3);
        const QString summary = waitForSummary(answers, uiOf(f));
        QVERIFY(!answers.boxes.isEmpty());
        // The folder dialog has to come first. If a message came instead, its text is printed as
        // the reason.
        QVERIFY2(answers.boxes.first().kind == QStringLiteral("file"),
                 qPrintable(answers.boxes.first().text));
        QCOMPARE(answers.boxes.first().title, QStringLiteral("保存先のフォルダを選んでください"));
        QCOMPARE(batch.choiceDialogs, 1);
        // The choices show their whole title, in the title bar's font made bold as many desktops draw
        // it, with room beside it for the title bar's buttons.
        QFont bold = QApplication::font("QTitleBar");
        bold.setBold(true);
        const QFontMetrics titleFont(bold);
        QCOMPARE(batch.choicesTitle, QStringLiteral("一覧のファイルをすべて保存"));
        // The room asked for beside the text is three times the font's height: a title 260 pixels
        // wide in a font 24 pixels high needs 260 + 72 = 332 pixels.
        QVERIFY2(batch.choicesWidth >=
                     titleFont.horizontalAdvance(batch.choicesTitle) + 3 * titleFont.height(),
                 qPrintable(QStringLiteral("%1 for %2")
                                .arg(batch.choicesWidth)
                                .arg(titleFont.horizontalAdvance(batch.choicesTitle))));
        // The numbered file is among the five saved, not added to them: a, b, c, c (2) and plain
        // make 5, with 1 numbered.
        QVERIFY2(summary.startsWith(QStringLiteral("保存 5、スキップ 0、番号付き 1、失敗 0")),
                 qPrintable(summary));
        QCOMPARE(tree(dest, Qt::CaseInsensitive), files);
        QCOMPARE(readFile(dest + QStringLiteral("/a.wav")), QByteArray("RIFF wave a"));
        QCOMPARE(f->FileListBox->ItemIndex(), selected);
        QCOMPARE(QDir::currentPath(), m_src.path()); // bare names still resolve as before
    }

    void theWindowAnswersWhileTheBatchRunsAndAskingAgainRaisesTheProgress()
    {
        // Enough work that the batch still runs when it is cancelled, on any machine: 600 full-HD
        // pictures, one file under 600 names.
        QTemporaryDir src, out;
        // Pads the number to three digits, p000.QWD to p599.QWD, and returns the name as encoded
        // bytes because link() takes a C string.
        const auto name = [&src](int i) {
            return QFile::encodeName(src.filePath(QStringLiteral("p%1.QWD").arg(i, 3, 10, QLatin1Char('0'))));
        };
        writeFile(QFile::decodeName(name(0)), picture24(1920, 1080));
        // Hard links give 600 names to data stored once. One 24-bit picture has 1920 x 1080 x 3 =
        // 6,220,800 bytes of pixels, so real copies would take about 3.7 GB.
        for (int i = 1; i < 600; ++i)
            QVERIFY(::link(name(0).constData(), name(i).constData()) == 0);
        TQWForm* f = freshWindow();
        f->DirectoryListBox1->SetDirectory(src.path());
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QCOMPARE(f->FileListBox->Items()->Count(), 600);
        int folderDialogs = 0;
        DialogAnswerer answers([&](QFileDialog*) {
            ++folderDialogs;
            return out.path();
        });
        BatchAnswerer batch({{QStringLiteral("pictures"), 1}});
        QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        SaveListWindow* ui = uiOf(f);
        // The batch starts after the folder and the choices have been answered, which happens in
        // the event loop this macro runs.
        QTRY_VERIFY(ui->isRunning());
        // A QPointer turns null if the dialog is deleted when the batch ends. The check before the
        // cancel click depends on this; a plain pointer would dangle.
        QPointer<QDialog> progress = f->findChild<QDialog*>(QStringLiteral("SaveListProgress"));
        QVERIFY(progress && progress->isVisible());
        QVERIFY(!progress->isModal());
        // The window goes on: a timer ticks and the list takes a click while the work runs.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        // However busy the machine, the ticks come while the batch still runs.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 30000);
        QVERIFY(ui->isRunning());
        f->FileListBox->SetItemIndex(5);
        QCOMPARE(f->FileListBox->ItemIndex(), 5);
        // Asking again brings the running batch's dialog forward, nothing else.
        QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // Both counters must still be 1: a second request that started over would ask for the
        // folder again.
        QCOMPARE(folderDialogs, 1);
        QCOMPARE(batch.choiceDialogs, 1);
        // Cancel: only complete files stay.
        QVERIFY2(progress, "the batch ended before it could be cancelled");
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton, {}, QPoint(5, 5));
        const QString summary = waitForSummary(answers, ui);
        QVERIFY2(summary.contains(QStringLiteral("中止しました。")), qPrintable(summary));
        const QStringList left = tree(out.path(), Qt::CaseInsensitive);
        // Back to the shared files before src is deleted, so that later tests do not depend on the
        // folder this one ended in.
        QDir::setCurrent(m_src.path());
        // Fewer than 600 files shows that the cancel took effect before the work was done.
        QVERIFY(left.size() < 600);
        // A file QImage cannot load gives a null image of size 0 x 0, so a file broken off at its
        // start fails here. An empty folder passes too.
        for (const QString& n : left)
            QCOMPARE(QImage(out.filePath(n)).size(), QSize(1920, 1080));
    }

    void aDiscSearchKeepsTheDiscsFolders_data()
    {
        // Both rows expect the same list and the same files; what differs is whether the disc
        // comes from the mount table or from an image attached in the window.
        QTest::addColumn<bool>("attached");
        QTest::newRow("mounted disc") << false;
        QTest::newRow("attached image") << true;
    }
    void aDiscSearchKeepsTheDiscsFolders()
    {
        QFETCH(bool, attached);
        if (QStandardPaths::findExecutable(QStringLiteral("genisoimage")).isEmpty())
            QSKIP("genisoimage is not installed");
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        // A.QWV exists in both SE and SE/SUB. Saved into one flat folder the two would collide, so
        // the unnumbered result expected below depends on the folders being kept.
        for (const char* name :
             {"Vex.ico", "SE/A.QWV", "BGM/B.QWM", "CG/C.QWC", "SE/SUB/D.QWV", "SE/SUB/A.QWV"}) {
            QDir().mkpath(QFileInfo(src + u'/' + QString::fromLatin1(name)).path());
            writeFile(src + u'/' + QString::fromLatin1(name), QByteArray("data of ") + name);
        }
        const QString image = work.filePath(QStringLiteral("disc.iso"));
        QCOMPARE(
            QProcess::execute(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-J"),
                                                              QStringLiteral("-o"), image, src}),
            0);
        const QString point = work.filePath(QStringLiteral("cdrom"));
        // Declared after work, so it is destroyed before it: the mount goes before the folder that
        // holds its mount point is deleted.
        std::optional<ImageMount> mount;
        TQWForm* f = nullptr;
        if (attached) {
            // A table without any disc, so that the attached image is the one disc to find. In
            // both branches the table is set before window() makes the form.
            testPlatform().setMountTable("proc /proc proc rw 0 0\n");
            f = window();
            f->DriveComboBox1->AttachImageFile(QFile::encodeName(image));
        } else {
            mount.emplace(image, point);
            if (!mount->mounted())
                QSKIP("a disc image cannot be mounted here (no fuseiso or no /dev/fuse)");
            const QByteArray line = mount->tableLine();
            QVERIFY(!line.isEmpty());
            testPlatform().setMountTable(line);
            f = window();
        }
        // Emits the signal a user's choice of entry 4 would send. Four of the six files match: two
        // A.QWV, D.QWV and B.QWM; the icon and C.QWC drop out.
        emit f->CharCB->activated(4); // QWV&QWM
        QCOMPARE(f->FileListBox->Items()->Count(), 4);
        const QString dest = work.filePath(QStringLiteral("out"));
        const QString summary = saveTheListInto(f, dest);
        QVERIFY2(summary.startsWith(QStringLiteral("保存 4、スキップ 0、番号付き 0、")), qPrintable(summary));
        QCOMPARE(tree(dest, Qt::CaseInsensitive),
                 QStringList({QStringLiteral("BGM/B.mid"), QStringLiteral("SE/A.wav"),
                              QStringLiteral("SE/SUB/A.wav"), QStringLiteral("SE/SUB/D.wav")}));
        QCOMPARE(readFile(dest + QStringLiteral("/SE/SUB/D.wav")), QByteArray("data of SE/SUB/D.QWV"));
        // Tells the two A files apart: the content names its source folder, so a copy of
        // SE/SUB/A.QWV under this name would fail.
        QCOMPARE(readFile(dest + QStringLiteral("/SE/A.wav")), QByteArray("data of SE/A.QWV"));
        testPlatform().useSystemMountTable();
    }

    // A cut image's search lists what it holds; the save then counts and names, among its failures,
    // the folder whose data lies past the image's end, as the command line does.
    void theSummaryNamesWhatTheSearchCouldNotRead()
    {
        // Images stay attached for the program's life, and the search reads the first disc it knows:
        // the case runs alone, in a child of this program, so that no other test's disc comes first.
        if (qEnvironmentVariableIsEmpty("QW_SAVELIST_ALONE")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Marks the child, which then skips this branch and runs the case itself. Without the
            // mark it would start a child of its own, and so on.
            env.insert(QStringLiteral("QW_SAVELIST_ALONE"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("theSummaryNamesWhatTheSearchCouldNotRead")});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            // Exit code 0 is not enough, since a skipped test ends with it too. The PASS line
            // proves that the case ran to its end.
            QVERIFY2(output.contains("PASS   : TestSaveList::theSummaryNamesWhatTheSearchCouldNotRead()"),
                     output.constData());
            return;
        }
        QTemporaryDir work;
        const QString image = work.filePath(QStringLiteral("cut.iso"));
        // Directory records by the sector they are written to. The names \0 and \1 are ISO 9660's
        // entries for the directory itself and its parent, both sector 20 for a root. The two
        // files share the 11 bytes at sector 21. LOST points to sector 40, byte 40 x 2048 = 81920,
        // past the end of the image.
        const std::map<quint32, std::vector<DiscFixture::IsoRecord>> records{
            {20,
             {{QByteArray(1, '\0'), 20, 2048, true},
              {QByteArray(1, '\1'), 20, 2048, true},
              {"A.QWV;1", 21, 11, false},
              {"VEX.ICO;1", 21, 11, false}, // what tells the game's disc
              {"LOST", 40, 2048, true}}}};
        QByteArray iso = DiscFixture::HandMadeIso(22, 20, 2048, records);
        // Puts the files' content at sector 21, byte 21 x 2048 = 43008. The text is exactly 11
        // bytes long, so it replaces as much as it removes and no sector moves.
        iso.replace(21 * 2048, 11, "RIFF wave a");
        QVERIFY(DiscFixture::Write(image, iso));
        testPlatform().setMountTable("proc /proc proc rw 0 0\n");
        TQWForm* f = window();
        f->DriveComboBox1->AttachImageFile(QFile::encodeName(image));
        emit f->CharCB->activated(4); // QWV&QWM
        QCOMPARE(f->FileListBox->Items()->Count(), 1);
        const QString dest = work.filePath(QStringLiteral("out"));
        const QString summary = saveTheListInto(f, dest);
        // Reset before the checks, because a failing one returns at once.
        testPlatform().useSystemMountTable();
        // The one failure is the folder LOST, although the list itself held a single entry and
        // that entry was saved.
        QVERIFY2(summary.startsWith(QStringLiteral("保存 1、スキップ 0、番号付き 0、失敗 1")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("/LOST: ")), qPrintable(summary));
        QCOMPARE(tree(dest, Qt::CaseInsensitive), QStringList{QStringLiteral("A.wav")});
    }

private:
    // Deleted with the test object, which is after cleanupTestCase() has left it.
    QTemporaryDir m_src;
    QString m_start;
};

QW_TEST_MAIN(TestSaveList)
#include "tst_savelist.moc"
