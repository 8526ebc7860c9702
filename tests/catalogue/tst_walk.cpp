// The one walk of a source: which entries it hands on and which folders it enters, what it does with a
// folder it cannot read, what a deep tree costs it, and that the window and the export see the same
// files through it.
#include "TestSupport.h"
#include "catalogue/Walk.h"
#include "export/ExportCommand.h"

#include <QSet>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    writeFile(path, "RIFF data");
}
} // namespace

class TestWalk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        QVERIFY(m_dir.isValid());
        const QString r = m_dir.path();
        for (const char* f : {"top.QWV", ".secret.QWV", "plain/in.QWV", "plain/deeper/low.QWC",
                              ".hidden/in.QWV", "Named.QWC/inside.QWD"})
            touch(r + u'/' + QString::fromLatin1(f));
        QVERIFY(QFile::link(r + QStringLiteral("/plain"), r + QStringLiteral("/link")));
        QVERIFY(QFile::link(r, r + QStringLiteral("/plain/loop")));
        SourceWalk walk([&](const QByteArray& folder) { m_read << QFile::decodeName(folder); },
                        [&](const QByteArray& folder, const DirEntry& entry, bool) {
                            m_handed << QFile::decodeName(JoinPath(folder, entry.name));
                        });
        walk.run(QFile::encodeName(r));
        m_unreadable = walk.unreadable();
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void whatIsHandedOnAndWhatIsEntered_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("handed");
        QTest::addColumn<bool>("entered");
        QTest::newRow("a file") << "top.QWV" << true << false;
        QTest::newRow("a hidden file") << ".secret.QWV" << true << false;
        QTest::newRow("a plain folder") << "plain" << true << true;
        QTest::newRow("in a plain folder") << "plain/in.QWV" << true << false;
        QTest::newRow("two levels down") << "plain/deeper/low.QWC" << true << false;
        QTest::newRow("a hidden folder") << ".hidden" << true << false;
        QTest::newRow("in a hidden folder") << ".hidden/in.QWV" << false << false;
        QTest::newRow("a link to a folder") << "link" << true << false;
        QTest::newRow("through a link") << "link/in.QWV" << false << false;
        QTest::newRow("a link back to the root") << "plain/loop" << true << false;
        QTest::newRow("through a loop") << "plain/loop/top.QWV" << false << false;
        QTest::newRow("a folder named like a kind") << "Named.QWC" << true << true;
        QTest::newRow("in it") << "Named.QWC/inside.QWD" << true << false;
    }
    void whatIsHandedOnAndWhatIsEntered()
    {
        QFETCH(QString, path);
        QFETCH(bool, handed);
        QFETCH(bool, entered);
        const QString full = m_dir.path() + u'/' + path;
        QCOMPARE(m_handed.contains(full), handed);
        QCOMPARE(m_read.contains(full), entered);
        QVERIFY(m_unreadable.empty());
    }

    void eachFolderIsReadOnceInPreOrder()
    {
        const QString r = m_dir.path();
        QCOMPARE(m_read.first(), r);
        QCOMPARE(QSet<QString>(m_read.begin(), m_read.end()).size(), m_read.size());
        QCOMPARE(m_read.size(), 4); // the root, plain, plain/deeper, Named.QWC
        const qsizetype plain = m_read.indexOf(r + QStringLiteral("/plain"));
        QCOMPARE(m_read.value(plain + 1), r + QStringLiteral("/plain/deeper"));
    }

    void aFolderThatCannotBeReadIsReported_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("read");
        QTest::newRow("no such folder") << QStringLiteral("missing") << 0;
        QTest::newRow("a file for a root") << QStringLiteral("file.QWV") << 0;
    }
    void aFolderThatCannotBeReadIsReported()
    {
        QFETCH(QString, root);
        QFETCH(int, read);
        QTemporaryDir work;
        touch(work.filePath(QStringLiteral("file.QWV")));
        const QByteArray path = QFile::encodeName(work.filePath(root));
        int handed = 0;
        SourceWalk walk({}, [&](const QByteArray&, const DirEntry&, bool) { ++handed; });
        walk.run(path);
        QCOMPARE(walk.unreadable(), std::vector<QByteArray>{path});
        QCOMPARE(walk.counts().folders, read);
        QCOMPARE(handed, 0);
    }

    // A chain of folders 90 deep, each named by 40 bytes: the walk holds the names of one path, not a
    // path for every level.
    void aDeepTreeCostsInProportionToItsPath()
    {
        QTemporaryDir work;
        const QByteArray root = QFile::encodeName(work.path()) + "/deep";
        QVERIFY(::mkdir(root.constData(), 0755) == 0);
        const QByteArray level(40, 'n');
        const int depth = 90;
        int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth; ++i) {
            QVERIFY(::mkdirat(fd, level.constData(), 0755) == 0);
            const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        ::close(::openat(fd, "bottom.QWV", O_CREAT | O_WRONLY, 0644));
        ::close(fd);
        QByteArray deepest;
        SourceWalk walk({}, [&](const QByteArray& folder, const DirEntry& entry, bool) {
            if (entry.name == "bottom.QWV")
                deepest = JoinPath(folder, entry.name);
        });
        walk.run(root);
        QVERIFY(walk.unreadable().empty());
        QCOMPARE(walk.counts().folders, depth + 1);
        QCOMPARE(deepest.size(),
                 root.size() + depth * (level.size() + 1) + qsizetype(sizeof "/bottom.QWV") - 1);
        // The names of the path and the path itself; every folder's path kept would be 45 times that.
        QVERIFY2(walk.counts().peakBytesHeld <= 2 * deepest.size(),
                 qPrintable(QString::number(walk.counts().peakBytesHeld)));
        // Each folder's path is its parent's and one name: made afresh from the root at every level,
        // the paths would cost the square of the depth in bytes copied.
        QVERIFY2(walk.counts().pathBytesMade <= deepest.size(),
                 qPrintable(QString::number(walk.counts().pathBytesMade)));
    }

    // The window lists a hidden file, and the export writes it.
    void aHiddenFileIsListedAndExportedAlike()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        touch(src + QStringLiteral("/.secret.QWV"));
        touch(src + QStringLiteral("/SE/.also.QWV"));
        touch(src + QStringLiteral("/SE/open.QWV"));
        touch(src + QStringLiteral("/Vex.ico"));
        TQWForm* f = freshWindow();
        f->DirectoryListBox1->SetDirectory(src);
        QCOMPARE(entries(f), QStringList{QStringLiteral(".secret.QWV")});
        testPlatform().setMountTable("/dev/nonexistent " + QFile::encodeName(src) + " udf ro 0 0\n");
        emit f->CharCB->activated(0);
        testPlatform().useSystemMountTable();
        QCOMPARE(entries(f),
                 QStringList({src + QStringLiteral("/.secret.QWV"), src + QStringLiteral("/SE/.also.QWV"),
                              src + QStringLiteral("/SE/open.QWV")}));
        const QString out = work.filePath(QStringLiteral("out"));
        QCOMPARE(RunExport({src, out}), 0);
        QCOMPARE(tree(out), QStringList({QStringLiteral(".secret.wav"), QStringLiteral("SE/.also.wav"),
                                         QStringLiteral("SE/open.wav")}));
    }

private:
    QTemporaryDir m_dir;
    QStringList m_read;
    QStringList m_handed;
    std::vector<QByteArray> m_unreadable;
};

QW_TEST_MAIN(TestWalk)
#include "tst_walk.moc"
