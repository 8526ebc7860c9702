// Helper for tst_testsupport: a test program whose one test opens a message box that no answerer
// watches, and whose other test opens one that an answerer does.
#include "TestSupport.h"
#include "platform/controls/Dialogs.h"

class UnexpectedBox : public QObject
{
    Q_OBJECT
private slots:
    void aBoxThatNoAnswererWatches()
    {
        ShowMessage(QStringLiteral("unexpected"));
        qInfo("the box was closed");
    }
    void aBoxThatAnAnswererWatches()
    {
        DialogAnswerer answers;
        ShowMessage(QStringLiteral("expected"));
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, QStringLiteral("expected"));
    }
};

QW_TEST_MAIN(UnexpectedBox)
#include "unexpected_box.moc"
