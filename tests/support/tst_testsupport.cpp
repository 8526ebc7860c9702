// The tests' shared main, as a test program sees it: a box that no answerer watches fails the test at
// once instead of holding the program until the test runner's limit.
#include <QProcess>
#include <QTest>

class TestTestSupport : public QObject
{
    Q_OBJECT
private slots:
    void anUnexpectedBoxFailsItsTestAndTheProgramGoesOn()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(UNEXPECTED_BOX), {});
        // A limit only for a hang: the box is closed as soon as it opens.
        QVERIFY(p.waitForFinished(60000));
        const QByteArray out = p.readAll();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1); // one test failed
        QVERIFY2(out.contains("FAIL!  : UnexpectedBox::aBoxThatNoAnswererWatches() a box opened that no "
                              "answerer watches: QMessageBox"),
                 out.constData());
        QVERIFY2(out.contains("unexpected"), out.constData());
        QVERIFY2(out.contains("the box was closed"), out.constData());
        QVERIFY2(out.contains("PASS   : UnexpectedBox::aBoxThatAnAnswererWatches()"), out.constData());
        QVERIFY2(out.contains("Totals: 3 passed, 1 failed"), out.constData());
    }
};

QTEST_GUILESS_MAIN(TestTestSupport)
#include "tst_testsupport.moc"
