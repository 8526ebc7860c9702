// The full-screen view brings a box that opens while it is shown above itself, and leaves the boxes of
// the rest of the program alone once it is hidden, however it was hidden.
#include "TestSupport.h"
#include "player/FullScreenView.h"

#include <QDialog>

namespace
{
// Counts the times a window was raised.
class RaiseCounter : public QObject
{
public:
    int raised = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++raised;
        return QObject::eventFilter(watched, event);
    }
};

enum class Then { StayShown, Leave, Hide, CloseWindow };
} // namespace

Q_DECLARE_METATYPE(Then)

class TestFullScreenView : public QObject
{
    Q_OBJECT

private slots:
    void boxesRaisedOnlyWhileShown_data()
    {
        QTest::addColumn<Then>("then");
        QTest::addColumn<bool>("raised");
        QTest::newRow("shown") << Then::StayShown << true;
        QTest::newRow("left with Esc's Leave") << Then::Leave << false;
        QTest::newRow("hidden") << Then::Hide << false;
        QTest::newRow("its window closed") << Then::CloseWindow << false;
    }
    void boxesRaisedOnlyWhileShown()
    {
        QFETCH(Then, then);
        QFETCH(bool, raised);
        QWidget owner;
        owner.show();
        auto* view = new FullScreenView(&owner);
        view->enter(owner.screen(), QImage(4, 3, QImage::Format_RGB32));
        QVERIFY(view->isVisible());
        switch (then) {
        case Then::StayShown:
            break;
        case Then::Leave:
            view->leave();
            break;
        case Then::Hide:
            view->hide();
            break;
        case Then::CloseWindow:
            view->close();
            break;
        }
        QDialog box; // no parent, as the program's message boxes
        RaiseCounter counter;
        box.installEventFilter(&counter);
        box.show();
        QCOMPARE(counter.raised > 0, raised);
        box.hide();
    }
};

QW_TEST_MAIN(TestFullScreenView)
#include "tst_fullscreenview.moc"
