// The program's icon: read from the pictures built into the program at each size it carries, and
// given to the application only once the window has painted its first frame.
#include "app/WindowIcon.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

class tst_WindowIcon : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void setAfterTheFirstFrame();
};

void tst_WindowIcon::sizes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("48") << 48;
    QTest::newRow("256") << 256;
}

void tst_WindowIcon::sizes()
{
    QFETCH(int, size);
    const QIcon icon = WindowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // The pictures themselves, not an empty square: some pixel is not transparent.
    bool drawn = false;
    for (int y = 0; y < size && !drawn; ++y)
        for (int x = 0; x < size && !drawn; ++x)
            drawn = qAlpha(image.pixel(x, y)) != 0;
    QVERIFY(drawn);
}

void tst_WindowIcon::setAfterTheFirstFrame()
{
    QApplication::setWindowIcon(QIcon());
    QWidget window;
    window.resize(200, 100);
    SetWindowIconAfterFirstFrame(&window);
    QCoreApplication::processEvents();
    QVERIFY(QApplication::windowIcon().isNull());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(QApplication::windowIcon().availableSizes().size(), 2);
    QCOMPARE(window.windowIcon().availableSizes(), QApplication::windowIcon().availableSizes());
}

QTEST_MAIN(tst_WindowIcon)
#include "tst_windowicon.moc"
