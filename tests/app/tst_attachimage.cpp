// Attaching a disc image through the real window while the event loop goes on: quick, refused, deep
// and slow images dropped on the window, a second image attached while one is read, and TERM, INT or
// closing the window while an image is being read (in a child process).
#include "DiscImageFixtures.h"
#include "TestSupport.h"
#include "platform/discs/ImageDrives.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <condition_variable>
#include <csignal>
#include <mutex>

namespace
{
// Ticks of a short timer on the window's thread: how many came, and the longest time between two.
class LoopMeter
{
public:
    static constexpr int TickMs = 2;
    LoopMeter()
    {
        m_timer.setInterval(TickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_clock.start();
    }
    void stop()
    {
        m_timer.stop();
        tick(); // a stall that lasted to the end counts too
    }
    int ticks() const
    {
        const std::lock_guard lock(m_lock);
        return m_ticks;
    }
    qint64 longestStallMs() const { return m_longest; }
    // Waits, on another thread, until so many ticks have come; false when they did not within the limit.
    bool waitForTicks(int count, int limitMs)
    {
        std::unique_lock lock(m_lock);
        return m_ticked.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return m_ticks >= count; });
    }

private:
    void tick()
    {
        m_longest = std::max(m_longest, m_clock.restart());
        const std::lock_guard lock(m_lock);
        ++m_ticks;
        m_ticked.notify_all();
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_ticked;
    int m_ticks = 0;
};

void drop(QWidget* window, const QString& file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent event(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

const std::map<quint32, std::vector<DiscFixture::IsoRecord>>& oneFile()
{
    static const std::map<quint32, std::vector<DiscFixture::IsoRecord>> records{
        {20, {{"A.QWC", 18, 10, false}}}};
    return records;
}

// A sparse file of the given size that ends in these bytes.
bool writeSparse(const QString& path, qint64 size, const QByteArray& tail)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size - tail.size()) &&
           f.seek(size - tail.size()) && f.write(tail) == tail.size();
}

enum class Image { Quick, RootOfSizeZero, RootBeyondTheEnd, NeroOfZeros, Deep, Slow };
} // namespace

class TestAttachImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static void startRunner(QProcess& runner, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        runner.setProcessEnvironment(env);
        runner.start(QStringLiteral(ENDING_RUNNER), arguments);
    }

private slots:
    void initTestCase()
    {
        initApplication();
        QVERIFY(m_dir.isValid());
    }
    void cleanup() { testPlatform().beforeImageReads({}); }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void attachingKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<Image>("image");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // a part of the box's text; empty when it is attached
        QTest::newRow("quick") << Image::Quick << QStringLiteral("quick.iso") << QString();
        QTest::newRow("root of size 0")
            << Image::RootOfSizeZero << QStringLiteral("empty-root.iso") << DiscImageText::ReasonRoot();
        QTest::newRow("root beyond the end")
            << Image::RootBeyondTheEnd << QStringLiteral("far-root.iso") << DiscImageText::ReasonRoot();
        QTest::newRow("2 GiB .nrg of zeros") << Image::NeroOfZeros << QStringLiteral("zeros.nrg")
                                             << QStringLiteral("(.nrg) のトラック表が読めません");
        QTest::newRow("8 MB of 3000 nested folders")
            << Image::Deep << QStringLiteral("deep.iso") << QString();
        QTest::newRow("slow") << Image::Slow << QStringLiteral("slow.iso") << QString();
    }
    void attachingKeepsTheWindowAnswering()
    {
        QFETCH(Image, image);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        const QString at = path(file);
        switch (image) {
        case Image::Quick:
        case Image::Slow:
            QVERIFY(DiscFixture::Write(at, DiscFixture::HandMadeIso(24, 20, 2048, oneFile())));
            break;
        case Image::RootOfSizeZero:
            QVERIFY(DiscFixture::Write(at, DiscFixture::HandMadeIso(24, 20, 0, oneFile())));
            break;
        case Image::RootBeyondTheEnd:
            QVERIFY(DiscFixture::Write(at, DiscFixture::HandMadeIso(24, 120, 2048, oneFile())));
            break;
        case Image::NeroOfZeros:
            QVERIFY(writeSparse(at, qint64(2) << 30, DiscFixture::NeroFooter(0, true)));
            break;
        case Image::Deep:
            QVERIFY(DiscFixture::Write(at, DiscFixture::DeepIso(3000)));
            break;
        }
        TQWForm* f = freshWindow();
        const int drives = f->DriveComboBox1->count();
        const int shown = f->DriveComboBox1->currentIndex();
        const size_t attached = ImageDriveRoots().size();
        // The slow image is read only once the window's timer has ticked this often meanwhile.
        constexpr int HeldForTicks = 100;
        std::unique_ptr<LoopMeter> meter = std::make_unique<LoopMeter>();
        LoopMeter* const counting = meter.get();
        bool held = false;
        if (image == Image::Slow)
            testPlatform().beforeImageReads(
                [counting, &held](const QByteArray&) { held = counting->waitForTicks(HeldForTicks, 30000); });
        DialogAnswerer answers;
        drop(f, at);
        meter->stop();
        testPlatform().beforeImageReads({});
        qInfo("%s: longest stall of the window's event loop %lld ms, %d ticks of %d ms meanwhile",
              qPrintable(file), meter->longestStallMs(), meter->ticks(), LoopMeter::TickMs);
        // Generous: the window's thread only waits, whatever the image.
        QVERIFY2(meter->longestStallMs() < 2000, qPrintable(QString::number(meter->longestStallMs())));
        if (image == Image::Slow) {
            QVERIFY(held);
            QVERIFY(meter->ticks() >= HeldForTicks);
        }

        if (!reason.isEmpty()) {
            QCOMPARE(answers.boxes.size(), 1);
            QCOMPARE(answers.boxes[0].kind, QStringLiteral("message"));
            QCOMPARE(answers.boxes[0].title, Application->Title);
            QVERIFY2(answers.boxes[0].text.contains(file), qPrintable(answers.boxes[0].text));
            QVERIFY2(answers.boxes[0].text.contains(reason), qPrintable(answers.boxes[0].text));
            QCOMPARE(f->DriveComboBox1->count(), drives);
            QCOMPARE(f->DriveComboBox1->currentIndex(), shown);
            QCOMPARE(ImageDriveRoots().size(), attached);
            QVERIFY(!IsImagePath(CurrentFolder()));
        } else {
            QCOMPARE(answers.boxes.size(), 0);
            QCOMPARE(ImageDriveRoots().size(), attached + 1);
            QCOMPARE(f->DriveComboBox1->count(), drives + 1);
            QCOMPARE(f->DriveComboBox1->currentText(), file);
            QCOMPARE(f->DriveComboBox1->currentIndex(), f->DriveComboBox1->OpenImageIndex() - 1);
            QCOMPARE(f->DirectoryListBox1->item(0)->text(), file);
            if (image == Image::Deep) {
                QCOMPARE(f->DirectoryListBox1->count(), 2);
                QCOMPARE(f->DirectoryListBox1->item(1)->text(),
                         QStringLiteral("0").rightJustified(200, u'D'));
                QCOMPARE(entries(f), QStringList());
            } else {
                QCOMPARE(entries(f), QStringList{QStringLiteral("A.QWC")});
            }
        }
        if (image == Image::NeroOfZeros)
            QFile::remove(at);
        EnterFolder(QFile::encodeName(QDir::currentPath()));
    }

    // A quick image dropped while a slow one is read is attached and entered at once; the slow one then
    // comes as a drive too, and the window stays on the one asked for last. The disc search meanwhile
    // does not see the slow one.
    void aSecondImageWhileOneIsRead()
    {
        const QString slow = path(QStringLiteral("first.iso"));
        const QString quick = path(QStringLiteral("second.iso"));
        QVERIFY(DiscFixture::Write(slow, DiscFixture::HandMadeIso(24, 20, 2048, oneFile())));
        QVERIFY(DiscFixture::Write(quick, DiscFixture::HandMadeIso(24, 20, 2048, oneFile())));
        TQWForm* f = freshWindow();
        const size_t attached = ImageDriveRoots().size();
        std::mutex lock;
        std::condition_variable released;
        bool go = false;
        testPlatform().beforeImageReads([&](const QByteArray& file) {
            if (!file.endsWith("first.iso"))
                return;
            std::unique_lock wait(lock);
            released.wait_for(wait, std::chrono::seconds(30), [&] { return go; });
        });
        size_t seenWhileSlow = 0;
        QTimer::singleShot(50, f, [&] {
            drop(f, quick);
            seenWhileSlow = DiscSearchDrives().size();
            QCOMPARE(f->DriveComboBox1->currentText(), QStringLiteral("second.iso"));
            const std::lock_guard open(lock);
            go = true;
            released.notify_all();
        });
        DialogAnswerer answers;
        drop(f, slow);
        QCOMPARE(answers.boxes.size(), 0);
        QCOMPARE(ImageDriveRoots().size(), attached + 2);
        QCOMPARE(seenWhileSlow, DiscSearchDrives().size() - 1);
        QVERIFY(f->DriveComboBox1->findText(QStringLiteral("first.iso")) >= 0);
        QCOMPARE(f->DriveComboBox1->currentText(), QStringLiteral("second.iso"));
        QCOMPARE(entries(f), QStringList{QStringLiteral("A.QWC")});
        EnterFolder(QFile::encodeName(QDir::currentPath()));
    }

    // While an image is being read, TERM and INT end the program at once, as the shell tells of a
    // signal; closing the window ends it as it always does.
    void endingWhileAnImageIsRead_data()
    {
        QTest::addColumn<int>("signal"); // 0: the window is closed
        QTest::addColumn<int>("status");
        QTest::newRow("TERM") << int(SIGTERM) << 143;
        QTest::newRow("INT") << int(SIGINT) << 130;
        QTest::newRow("window closed") << 0 << 0;
    }
    void endingWhileAnImageIsRead()
    {
        QFETCH(int, signal);
        QFETCH(int, status);
        const QString image = path(QStringLiteral("held.iso"));
        QVERIFY(DiscFixture::Write(image, DiscFixture::HandMadeIso(24, 20, 2048, oneFile())));
        QProcess runner;
        startRunner(runner, {QStringLiteral("attach"), image,
                             signal == 0 ? QStringLiteral("close") : QStringLiteral("signal")});
        QVERIFY(runner.waitForReadyRead(30000));
        QCOMPARE(runner.readLine().trimmed(), QByteArray("reading"));
        if (signal != 0)
            ::kill(pid_t(runner.processId()), signal);
        const bool ended = runner.state() == QProcess::NotRunning || runner.waitForFinished(30000);
        if (!ended)
            runner.kill();
        QVERIFY(ended);
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), status);
    }

    // TERM while the window saves a file: the file is finished first, whole under its name, and no
    // temporary file is left beside it.
    void aFileBeingSavedIsFinishedFirst()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("saved.bin"));
        QProcess runner;
        startRunner(runner, {QStringLiteral("save"), file});
        QVERIFY(runner.waitForReadyRead(30000));
        QCOMPARE(runner.readLine().trimmed(), QByteArray("writing"));
        ::kill(pid_t(runner.processId()), SIGTERM);
        // Not before the signal has been heard: the rest of the file is asked for only then.
        const qint64 term = qint64(1) << (SIGTERM - 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            runner.state() != QProcess::Running ||
                (statusNumber(runner.processId(), runner.processId(), "ShdPnd:") & term) == 0,
            30000);
        runner.write("go\n");
        runner.closeWriteChannel();
        const bool ended = runner.state() == QProcess::NotRunning || runner.waitForFinished(30000);
        if (!ended)
            runner.kill();
        QVERIFY(ended);
        QCOMPARE(runner.exitCode(), 143);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("saved.bin")});
        QCOMPARE(QFileInfo(file).size(), qint64(4) << 20);
    }
};

QW_TEST_MAIN(TestAttachImage)
#include "tst_attachimage.moc"
