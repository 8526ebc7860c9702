// The window as assistive technology reads it, through Qt's own accessibility interfaces: every
// control's role, name and actions, the speed buttons pressed through their press action, the picture
// area's name and the message boxes' role.
#include "TestSupport.h"
#include "platform/controls/Dialogs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTemporaryDir>

namespace
{
QAccessibleInterface* accessible(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w);
}

TSpeedButton* speedButton(TQWForm* f, const QString& name)
{
    return qobject_cast<TSpeedButton*>(controlsByName(f).value(name));
}

// What a press leaves behind, as the user and the tests can see it.
struct Outcome {
    QString caption;
    int selected;
    bool latched;
    bool soundOpen;
    bool soundTimer;
    bool slideTimer;
    bool operator==(const Outcome&) const = default;
};
Outcome outcome(TQWForm* f)
{
    return {f->Caption(),         f->FileListBox->ItemIndex(), f->PlaySB->Down(), f->MediaPlayer1->IsOpen(),
            f->Timer1->Enabled(), f->IdleTimer->Enabled()};
}
char* toString(const Outcome& o)
{
    return qstrdup(QStringLiteral("%1 sel=%2 latched=%3 open=%4 t1=%5 idle=%6")
                       .arg(o.caption)
                       .arg(o.selected)
                       .arg(o.latched)
                       .arg(o.soundOpen)
                       .arg(o.soundTimer)
                       .arg(o.slideTimer)
                       .toUtf8()
                       .constData());
}
} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        testPlatform().useFakeAudio();
        QVERIFY(m_dir.isValid() && m_here.entered());
        Fixture::WaveFile blip;
        blip.frames = 5;
        writeFile(QStringLiteral("s1.QWV"), Fixture::wave(blip));
        for (const char* n : {"p1.QWC", "p2.QWC"})
            writeFile(QString::fromLatin1(n), packedPicture(8, 4, 0, QByteArray(96, '\x20')));
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void controls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("SaveSB") << "SaveSB" << int(QAccessible::Button) << "保存";
        QTest::newRow("BackSB") << "BackSB" << int(QAccessible::Button) << "前へ";
        QTest::newRow("PlaySB") << "PlaySB" << int(QAccessible::Button) << "再生・停止";
        QTest::newRow("NextSB") << "NextSB" << int(QAccessible::Button) << "次へ";
        QTest::newRow("DriveComboBox1") << "DriveComboBox1" << int(QAccessible::ComboBox) << "ドライブ";
        QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << int(QAccessible::List) << "フォルダ一覧";
        QTest::newRow("CharCB") << "CharCB" << int(QAccessible::ComboBox) << "ディスク検索";
        QTest::newRow("FileListBox") << "FileListBox" << int(QAccessible::List) << "ファイル一覧";
        QTest::newRow("RepeatCheckBox") << "RepeatCheckBox" << int(QAccessible::CheckBox) << "オートリピート";
        QTest::newRow("RadioGroup1") << "RadioGroup1" << int(QAccessible::Grouping) << "再生終了時";
        QTest::newRow("TimerEdit") << "TimerEdit" << int(QAccessible::EditableText) << "間隔(ms)";
        QTest::newRow("ScrollBox1") << "ScrollBox1" << -1 << "画像なし";
    }
    void controls()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        TQWForm* f = freshWindow();
        QWidget* w = controlsByName(f).value(control);
        QVERIFY(w);
        QAccessibleInterface* iface = accessible(w);
        QVERIFY(iface && iface->isValid());
        if (role >= 0)
            QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);

        if (auto* button = qobject_cast<TSpeedButton*>(w)) {
            // A push button with one action, the press; never a check box, never focusable.
            QAccessibleActionInterface* actions = iface->actionInterface();
            QVERIFY(actions);
            QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
            QVERIFY(!iface->state().focusable);
            QCOMPARE(bool(iface->state().checkable), button->Latching());
            QVERIFY(!iface->text(QAccessible::Description).isEmpty()); // what it does, and its key
        }
    }

    // The combo boxes keep Qt's own interface behind their names: the text as the value, and the list
    // of items as a child.
    void comboBoxes()
    {
        TQWForm* f = freshWindow();
        QAccessibleInterface* search = accessible(f->CharCB);
        QCOMPARE(search->text(QAccessible::Value), QStringLiteral("ＱＷ？ サーチ"));
        QVERIFY(search->childCount() >= 1);
        QAccessibleInterface* drives = accessible(f->DriveComboBox1);
        QCOMPARE(drives->text(QAccessible::Value), f->DriveComboBox1->currentText());
        QVERIFY(drives->actionInterface());
        QCOMPARE(drives->child(0)->parent()->object(), static_cast<QObject*>(f->DriveComboBox1));
    }

    // The label "間隔(ms)" is the interval box's buddy, and assistive technology sees it as the box's
    // label.
    void intervalLabel()
    {
        TQWForm* f = freshWindow();
        QCOMPARE(f->Label1->buddy(), static_cast<QWidget*>(f->TimerEdit));
        const auto labels = accessible(f->TimerEdit)->relations(QAccessible::Label);
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [f](const auto& r) { return r.first->object() == f->Label1; }));
    }

    // A press through the accessible action does exactly what a left click on the button does: the
    // same row is run once with the mouse and once with the action, each in a window of its own.
    void pressIsClick_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("entry"); // selected before; empty for none
        QTest::addColumn<bool>("latched");  // PlaySB before
        QTest::addColumn<QString>("caption");
        QTest::newRow("next from the first") << "NextSB"
                                             << "p1.QWC" << false << "p2.QWC";
        QTest::newRow("next with none selected") << "NextSB"
                                                 << "" << false << "p1.QWC";
        QTest::newRow("next at the end") << "NextSB"
                                         << "s1.QWV" << false << "QW? Player ver0.21";
        QTest::newRow("back") << "BackSB"
                              << "p2.QWC" << false << "p1.QWC";
        QTest::newRow("play a picture") << "PlaySB"
                                        << "p1.QWC" << false << "p1.QWC";
        QTest::newRow("play a sound") << "PlaySB"
                                      << "s1.QWV" << false << "s1.QWV";
        QTest::newRow("play with none selected") << "PlaySB"
                                                 << "" << false << "QW? Player ver0.21";
        QTest::newRow("stop") << "PlaySB"
                              << "s1.QWV" << true << "QW? Player ver0.21";
    }
    void pressIsClick()
    {
        QFETCH(QString, button);
        QFETCH(QString, entry);
        QFETCH(bool, latched);
        QFETCH(QString, caption);
        auto prepare = [&] {
            TQWForm* f = freshWindow();
            for (const char* n : {"p1.QWC", "p2.QWC", "s1.QWV"})
                f->FileListBox->Items()->Add(QString::fromLatin1(n));
            f->FileListBox->SetItemIndex(entry.isEmpty() ? -1 : indexOf(f, entry));
            f->PlaySB->SetDown(latched);
            return f;
        };

        TQWForm* clicked = prepare();
        QTest::mouseClick(speedButton(clicked, button), Qt::LeftButton, {}, QPoint(12, 12));
        const Outcome byMouse = outcome(clicked);
        QCOMPARE(byMouse.caption, caption);

        TQWForm* pressed = prepare();
        TSpeedButton* target = speedButton(pressed, button);
        accessible(target)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::sendPostedEvents(target, QEvent::MetaCall);
        QCOMPARE(outcome(pressed), byMouse);
        // The latch is the button's pressed and checked state.
        QCOMPARE(bool(accessible(pressed->PlaySB)->state().pressed), pressed->PlaySB->Down());
        QCOMPARE(bool(accessible(pressed->PlaySB)->state().checked), pressed->PlaySB->Down());
        QCOMPARE(accessible(pressed->PlaySB)->role(), QAccessible::Button);
    }

    // Pressing ■ through its action twice latches and releases it, and the second press stops the
    // sound the first one started.
    void playPressedTwice()
    {
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(QStringLiteral("s1.QWV"));
        f->FileListBox->SetItemIndex(0);
        QAccessibleInterface* play = accessible(f->PlaySB);
        play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::sendPostedEvents(f->PlaySB, QEvent::MetaCall);
        QVERIFY(f->PlaySB->Down() && f->MediaPlayer1->IsOpen());
        QVERIFY(play->state().pressed);
        play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::sendPostedEvents(f->PlaySB, QEvent::MetaCall);
        QVERIFY(!f->PlaySB->Down() && !f->MediaPlayer1->IsOpen());
        QVERIFY(!play->state().pressed);
    }

    // The picture area names the entry shown and the picture's size, and says so when it shows none.
    void pictureAreaName()
    {
        TQWForm* f = freshWindow();
        QCOMPARE(accessible(f->ScrollBox1)->text(QAccessible::Name), QStringLiteral("画像なし"));
        openEntry(f, QStringLiteral("p1.QWC"));
        QCOMPARE(accessible(f->ScrollBox1)->text(QAccessible::Name),
                 QStringLiteral("画像 p1.QWC、8×4 ピクセル"));
        // A sound opened after it leaves the picture, and its name, in place.
        openEntry(f, QStringLiteral("s1.QWV"));
        QCOMPARE(accessible(f->ScrollBox1)->text(QAccessible::Name),
                 QStringLiteral("画像 p1.QWC、8×4 ピクセル"));
    }

    // The program's message boxes are read as alerts, with their text.
    void messageBoxIsAlert()
    {
        freshWindow();
        DialogAnswerer answers;
        QAccessible::Role role = QAccessible::NoRole;
        QString text;
        answers.whileOpen = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    role = accessible(box)->role();
                    text = accessible(box)->text(QAccessible::Value) +
                           accessible(box)->text(QAccessible::Name) +
                           accessible(box)->text(QAccessible::Description);
                }
        };
        ShowMessage(QStringLiteral("半角の数字を入力して下さい｡"));
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(role, QAccessible::AlertMessage);
        QVERIFY2(text.contains(QStringLiteral("半角の数字を入力して下さい｡")), qPrintable(text));
    }

private:
    QTemporaryDir m_dir;
    ScopedCurrentFolder m_here{m_dir.path()};
};

QW_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
