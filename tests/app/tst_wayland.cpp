// The window on a Wayland compositor (a private headless weston), driven in-process: nothing injects
// input into a headless compositor, so the events go straight to the widgets as Qt Test sends them.
// The same checks run on X11 (Xvfb), so that both platforms are held to the same places.
#include "TestSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        // The same program runs on X11 as well, for the comparison; it is told which platform to expect.
        const QString expected = qEnvironmentVariable("QW_EXPECT_PLATFORM", QStringLiteral("wayland"));
        QCOMPARE(QGuiApplication::platformName(), expected);
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void mapsWithItsTitle()
    {
        TQWForm* f = freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->windowHandle()->title(), QStringLiteral("QW? Player ver0.21"));
        QCOMPARE(QSize(f->ClientWidth(), f->ClientHeight()), QSize(805, 434));
    }

    // The same places as on X11 and offscreen: the layout is the program's, not the compositor's.
    void controlsInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("DriveComboBox1") << "DriveComboBox1" << QRect(8, 8, 145, 18);
        QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << QRect(8, 26, 145, 121);
        QTest::newRow("CharCB") << "CharCB" << QRect(8, 148, 145, 20);
        QTest::newRow("FileListBox") << "FileListBox" << QRect(8, 168, 145, 129);
        QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(8, 318, 145, 57);
        QTest::newRow("TimerEdit") << "TimerEdit" << QRect(64, 378, 81, 20);
        QTest::newRow("SaveSB") << "SaveSB" << QRect(8, 400, 25, 25);
        QTest::newRow("PlaySB") << "PlaySB" << QRect(80, 400, 25, 25);
        QTest::newRow("NextSB") << "NextSB" << QRect(112, 400, 25, 25);
        QTest::newRow("ScrollBox1") << "ScrollBox1" << QRect(161, 0, 644, 434);
    }
    void controlsInPlace()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        TQWForm* f = freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QHash<QString, QWidget*> controls{{QStringLiteral("DriveComboBox1"), f->DriveComboBox1},
                                                {QStringLiteral("DirectoryListBox1"), f->DirectoryListBox1},
                                                {QStringLiteral("CharCB"), f->CharCB},
                                                {QStringLiteral("FileListBox"), f->FileListBox},
                                                {QStringLiteral("RadioGroup1"), f->RadioGroup1},
                                                {QStringLiteral("TimerEdit"), f->TimerEdit},
                                                {QStringLiteral("SaveSB"), f->SaveSB},
                                                {QStringLiteral("PlaySB"), f->PlaySB},
                                                {QStringLiteral("NextSB"), f->NextSB},
                                                {QStringLiteral("ScrollBox1"), f->ScrollBox1}};
        QCOMPARE(controls.value(name)->geometry(), geometry);
    }

    void entryListOpensAPicture()
    {
        QTemporaryDir dir;
        QByteArray body;
        for (int i = 0; i < 700 * 200; ++i)
            body.append("\x20\x80\xe0", 3);
        writeFile(dir.filePath(QStringLiteral("SKY.QWC")), packedPicture(700, 200, 0, body));
        writeFile(dir.filePath(QStringLiteral("A.QWV")), QByteArray("x"));
        const QString start = QDir::currentPath();
        TQWForm* f = freshWindow();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->DirectoryListBox1->SetDirectory(dir.path());
        QCOMPARE(entries(f), (QStringList{QStringLiteral("A.QWV"), QStringLiteral("SKY.QWC")}));

        // A double click on the picture's line, as the user gives it.
        QWidget* lines = f->FileListBox->viewport();
        const QPoint at = f->FileListBox->visualRect(f->FileListBox->model()->index(1, 0)).center();
        QTest::mouseClick(lines, Qt::LeftButton, {}, at);
        QTest::mouseDClick(lines, Qt::LeftButton, {}, at);
        QCOMPARE(f->Caption(), QStringLiteral("SKY.QWC"));
        QCOMPARE(f->windowHandle()->title(), QStringLiteral("SKY.QWC"));
        QCOMPARE(f->Image1->Picture().size(), QSize(700, 200));
        QCOMPARE(f->Image1->Picture().pixel(10, 10) & 0xFFFFFF, 0xe08020u);
        // The window takes the picture's width, as on X11.
        QTRY_COMPARE(f->ScrollBox1->Width(), 704);
        QCOMPARE(f->ClientWidth(), 161 + 704);
        QDir::setCurrent(start);
    }
};

QW_TEST_MAIN(TestWayland)
#include "tst_wayland.moc"
