// The window as it starts: every control at its place with its settings and defaults.
#include "TestSupport.h"

#include <QPointer>
#include <QTemporaryDir>

// Each test takes its own window from freshWindow(), which also destroys the one before, so
// changes made in one test don't reach the next. Expected places and texts are written out as
// literals: a deliberate change to the window has to be made here too.
class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    // The window's global names the window while it lives and nothing after: a second window made in
    // its place is the one named, and destroying it clears the name.
    void theWindowsNameGoesWithTheWindow()
    {
        TQWForm* first = freshWindow();
        QCOMPARE(QWForm, first);
        // A QPointer turns null when its object is destroyed, so the old window can be checked
        // without touching freed memory.
        QPointer<TQWForm> watch(first);
        TQWForm* second = freshWindow();
        // The first window must be gone by the time freshWindow() returns, not merely due for
        // deletion later.
        QVERIFY(watch.isNull());
        QCOMPARE(QWForm, second);
        QCOMPARE(Application->MainForm(), static_cast<QWidget*>(second));
        // The tests after this one therefore start with no window at all, and freshWindow() has to
        // cope with that as well as with replacing one.
        Application->DestroyMainForm();
        QCOMPARE(QWForm, nullptr);
        QCOMPARE(Application->MainForm(), nullptr);
    }

    // Places are relative to each control's parent, which is why both Panel1 and Image1 can stand
    // at 0, 0. The panel's 161 and the scroll box's 644 add up to the client width of 805.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 161, 434);
        QTest::newRow("DriveComboBox1") << "DriveComboBox1" << QRect(8, 8, 145, 18);
        QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << QRect(8, 26, 145, 121);
        QTest::newRow("CharCB") << "CharCB" << QRect(8, 148, 145, 20);
        QTest::newRow("FileListBox") << "FileListBox" << QRect(8, 168, 145, 129);
        QTest::newRow("RepeatCheckBox") << "RepeatCheckBox" << QRect(24, 298, 97, 17);
        QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(8, 318, 145, 57);
        QTest::newRow("Label1") << "Label1" << QRect(8, 384, 47, 12);
        QTest::newRow("TimerEdit") << "TimerEdit" << QRect(64, 378, 81, 20);
        QTest::newRow("SaveSB") << "SaveSB" << QRect(8, 400, 25, 25);
        QTest::newRow("BackSB") << "BackSB" << QRect(48, 400, 25, 25);
        QTest::newRow("PlaySB") << "PlaySB" << QRect(80, 400, 25, 25);
        QTest::newRow("NextSB") << "NextSB" << QRect(112, 400, 25, 25);
        QTest::newRow("ScrollBox1") << "ScrollBox1" << QRect(161, 0, 644, 434);
        QTest::newRow("Image1") << "Image1" << QRect(0, 0, 640, 430);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        TQWForm* f = freshWindow();
        const QHash<QString, QWidget*> controls = controlsByName(f);
        // value() gives a null pointer for an unknown name, so each name in layout_data() must be
        // a key of controlsByName().
        QCOMPARE(controls.value(name)->geometry(), geometry);
    }

    void settingsAndDefaults()
    {
        TQWForm* f = freshWindow();
        QCOMPARE(f->Caption(), QStringLiteral("QW? Player ver0.21"));
        QCOMPARE(Application->Title, QStringLiteral("QW? Player ver0.21"));
        QCOMPARE(QSize(f->ClientWidth(), f->ClientHeight()), QSize(805, 434));
        QCOMPARE(f->font().family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(f->font().pixelSize(), 12);
        // The buttons have a larger font than the window's 12 pixels. With NoFocus a click on one
        // leaves the focus where it was, and tabOrder() leaves them out of its list.
        for (TSpeedButton* b : {f->SaveSB, f->BackSB, f->PlaySB, f->NextSB}) {
            QCOMPARE(b->font().pixelSize(), 16);
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(f->SaveSB->Caption(), QStringLiteral("●"));
        QCOMPARE(f->SaveSB->palette().color(QPalette::ButtonText), QColor(Qt::red));
        QCOMPARE(f->BackSB->Caption(), QStringLiteral("＜"));
        QCOMPARE(f->PlaySB->Caption(), QStringLiteral("■"));
        QCOMPARE(f->NextSB->Caption(), QStringLiteral("＞"));
        // PlaySB stays down when pressed and starts up; SaveSB does not latch.
        QVERIFY(f->PlaySB->Latching() && !f->PlaySB->Down());
        QVERIFY(!f->SaveSB->Latching());

        QCOMPARE(f->RadioGroup1->title(), QStringLiteral("再生終了時"));
        // Counted from 0, so the third choice is the default.
        QCOMPARE(f->RadioGroup1->ItemIndex(), 2);
        QCOMPARE(f->RepeatCheckBox->text(), QStringLiteral("オートリピート"));
        QCOMPARE(f->RepeatCheckBox->State(), cbUnchecked);
        QCOMPARE(f->Label1->text(), QStringLiteral("間隔(ms)"));
        QCOMPARE(f->TimerEdit->Text(), QStringLiteral("1000"));
        // The text is shown while no item is selected (-1), so it is a prompt and not a choice.
        QCOMPARE(f->CharCB->Text(), QStringLiteral("ＱＷ？ サーチ"));
        QCOMPARE(f->CharCB->ItemIndex(), -1);
        QCOMPARE(f->CharCB->count(), 6);
        QCOMPARE(f->CharCB->itemText(4), QStringLiteral("QWV&QWM"));
        QCOMPARE(f->CharCB->itemText(5), QStringLiteral("QWC&QWD"));
        QCOMPARE(f->FileListBox->Items()->Count(), 0);
        QCOMPARE(f->FileListBox->ItemIndex(), -1);
        // Both timers have an interval but are stopped; the 1000 in TimerEdit agrees with Timer1's
        // 1000 ms.
        QVERIFY(!f->Timer1->Enabled() && !f->IdleTimer->Enabled());
        // The u suffix matters: QCOMPARE wants the same type on both sides, and the interval is
        // unsigned.
        QCOMPARE(f->Timer1->Interval(), 1000u);
        QCOMPARE(f->IdleTimer->Interval(), 1000u);
        QVERIFY(!f->MediaPlayer1->IsOpen());
        QCOMPARE(f->MediaPlayer1->DeviceType, dtAutoSelect);
        // At the start size Image1, 640 x 430, fits inside ScrollBox1, 644 x 434, so neither bar
        // is needed.
        QVERIFY(!f->ScrollBox1->HorzScrollBar()->Visible() && !f->ScrollBox1->VertScrollBar()->Visible());
        QVERIFY(f->Image1->Picture().isNull());
    }

    void tabOrder()
    {
        TQWForm* f = freshWindow();
        // This is not the order from top to bottom: RadioGroup1 comes before CharCB although it
        // stands lower in the window.
        QList<QWidget*> order{f->DriveComboBox1, f->DirectoryListBox1, f->RadioGroup1, f->CharCB,
                              f->FileListBox,    f->RepeatCheckBox,    f->TimerEdit};
        // Checks the six neighbouring pairs of the seven controls; the step from the last back to
        // the first is not checked.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget* next = order[i]->nextInFocusChain();
            // Skips widgets that are not in the list and take no focus. The focus chain is a ring,
            // so the walk ends at order[i] at the latest.
            while (next && !order.contains(next) && next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            // Inner widgets (the combo's edit field, the radio buttons) may come between.
            QVERIFY(next == order[i + 1] || order[i]->isAncestorOf(next) ||
                    order[i + 1]->isAncestorOf(next) || next->parentWidget() == order[i] ||
                    next->parentWidget() == order[i + 1]);
        }
    }

    void startFolderIsShownButNotListed()
    {
        QTemporaryDir dir;
        // With a file in the folder, a count of 0 means that the folder was not listed, not that
        // it was empty.
        writeFile(dir.filePath(QStringLiteral("a.QWV")), "x");
        // Has to come before freshWindow(), which takes the working folder. Being declared after
        // dir, it is also destroyed before the temporary folder is removed.
        ScopedCurrentFolder here(dir.path());
        TQWForm* f = freshWindow();
        QCOMPARE(f->DirectoryListBox1->Directory(), QDir(dir.path()).canonicalPath());
        QCOMPARE(f->FileListBox->Items()->Count(), 0);
        QCOMPARE(f->FileListBox->ItemIndex(), -1);
    }

    void resizingKeepsThePanelAndFillsTheRest()
    {
        TQWForm* f = freshWindow();
        // The panel keeps its width of 161 and the scroll box takes the rest, 1000 - 161 = 839;
        // both follow the height.
        f->resize(1000, 600);
        QCOMPARE(f->Panel1->geometry(), QRect(0, 0, 161, 600));
        QCOMPARE(f->ScrollBox1->geometry(), QRect(161, 0, 839, 600));
        // From 1000 to 900, which leaves 900 - 161 = 739 for the scroll box.
        f->SetWidth(f->Width() - 100);
        QCOMPARE(f->ScrollBox1->Width(), 739); // at once, before any resize event
    }

    void captionChangesLeaveTheTitle()
    {
        TQWForm* f = freshWindow();
        // The caption belongs to the window and Title to the application: opening a file changes
        // the first only.
        f->SetCaption(QStringLiteral("x.QWV"));
        QCOMPARE(f->windowTitle(), QStringLiteral("x.QWV"));
        QCOMPARE(Application->Title, QStringLiteral("QW? Player ver0.21"));
        // Qt can append the application's display name to window titles, so setting it to this
        // text could show it behind the caption.
        QVERIFY(QApplication::applicationDisplayName() != QStringLiteral("QW? Player ver0.21"));
    }
};

QW_TEST_MAIN(TestWindow)
#include "tst_window.moc"
