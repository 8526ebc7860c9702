// The file manager's thumbnailer, run as a separate process the way a file manager runs it: with an
// empty environment (no display, no home, no runtime folder), and under bubblewrap as GNOME runs it.
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QString player = QStringLiteral(QW_PLAYER);
const QString thumbnailer = QStringLiteral(QW_THUMBNAILER);

// The two ways of making a thumbnail, each with the arguments that come before the size: the player's
// subcommand and the program of its own the thumbnailer entry names.
struct Command {
    QString program;
    QStringList first;
};
const QList<Command> commands{{player, {QStringLiteral("thumbnail")}}, {thumbnailer, {}}};

// A 24-bit picture of one colour (blue, green, red bytes as a bitmap stores them).
QByteArray plain24(qint32 width, qint32 height, QRgb colour, quint32 recorded = 0)
{
    QByteArray body;
    body.reserve(width * height * 3);
    for (qint64 i = 0; i < qint64(width) * height; ++i)
        body.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
    return packedPicture(width, height, 0, body, recorded);
}

// An 8-bit picture whose every pixel is colour index 1 of a table holding the given colour there.
QByteArray plain8(qint32 width, qint32 height, QRgb colour)
{
    QByteArray table(1024, '\0');
    table[4] = char(qBlue(colour));
    table[5] = char(qGreen(colour));
    table[6] = char(qRed(colour));
    return packedPicture(width, height, 1, table + QByteArray(width * height, '\x01'));
}

struct Run {
    int exitCode = -1;
    qint64 ms = 0;
    QByteArray errors;
};

Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment()); // nothing at all: no DISPLAY, HOME, XDG_*
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    Run r;
    r.ms = clock.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = p.readAllStandardError();
    return r;
}
} // namespace

class TestThumbnail : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void thumbnail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QSize>("pictureSize"); // of the PNG, when one is written
        QTest::addColumn<QRgb>("colour");       // of a pixel in its upper half

        const QRgb sky = qRgb(40, 90, 200);
        QTest::newRow("640x480 to 256")
            << "A.QWC" << plain24(640, 480, sky) << 256 << 0 << QSize(256, 192) << sky;
        QTest::newRow("640x480 to 128")
            << "A.QWC" << plain24(640, 480, sky) << 128 << 0 << QSize(128, 96) << sky;
        QTest::newRow("tall picture")
            << "T.QWD" << plain24(100, 400, sky) << 128 << 0 << QSize(32, 128) << sky;
        QTest::newRow("8-bit with its colour table") << "P.QWD" << plain8(300, 150, qRgb(250, 120, 10)) << 100
                                                     << 0 << QSize(100, 50) << qRgb(250, 120, 10);
        // A picture far wider than high keeps at least one row, whatever the size.
        QTest::newRow("narrow picture keeps a row")
            << "R.QWC" << plain24(8, 1, sky) << 4 << 0 << QSize(4, 1) << sky;
        QTest::newRow("narrow picture, through twice the size")
            << "R.QWC" << plain24(1000, 3, sky) << 100 << 0 << QSize(100, 1) << sky;
        QTest::newRow("smaller than the size keeps its size")
            << "S.QWC" << plain24(40, 20, sky) << 128 << 0 << QSize(40, 20) << sky;
        QTest::newRow("the largest size")
            << "S.QWC" << plain24(40, 20, sky) << 4096 << 0 << QSize(40, 20) << sky;
        // A short body with an acceptable recorded length converts; the missing rows (the top ones, as
        // rows run bottom-up) are black.
        QByteArray shortBody = plain24(64, 64, sky);
        shortBody.chop(64 * 3 * 32);
        QTest::newRow("short body, acceptable length")
            << "H.QWC" << packedPicture(64, 64, 0, shortBody.mid(32), 32) << 64 << 0 << QSize(64, 64)
            << qRgb(0, 0, 0);
        // Damaged pictures: no thumbnail and no file.
        QTest::newRow("short body, length too large")
            << "L.QWC" << packedPicture(64, 64, 0, shortBody.mid(32), 32 + 64 * 64 * 3 + 1) << 64 << 1
            << QSize() << QRgb();
        QTest::newRow("short body, length below the header")
            << "B.QWC" << packedPicture(64, 64, 0, shortBody.mid(32), 31) << 64 << 1 << QSize() << QRgb();
        QTest::newRow("header cut short")
            << "C.QWC" << QByteArray(20, '\x7f') << 64 << 1 << QSize() << QRgb();
        QTest::newRow("empty file") << "E.QWC" << QByteArray() << 64 << 1 << QSize() << QRgb();
        QTest::newRow("zero width") << "Z.QWC" << plain24(0, 10, sky) << 64 << 1 << QSize() << QRgb();
        QTest::newRow("negative width")
            << "N.QWC" << packedPicture(-5, 10, 0, QByteArray(150, 'x')) << 64 << 1 << QSize() << QRgb();
        // Hostile headers claiming vast pictures in a few bytes end quickly.
        QTest::newRow("vast picture in 32 bytes")
            << "V.QWC" << packedPicture(0x7fffffff, 0x7fffffff, 0, QByteArray(), 32) << 64 << 1 << QSize()
            << QRgb();
        QTest::newRow("just too large")
            << "J.QWC" << packedPicture(4097, 4096, 0, QByteArray(), 32) << 64 << 1 << QSize() << QRgb();
        // Rows padded to four bytes, so that only the count of pixels refuses it.
        QTest::newRow("just too many pixels, padded rows")
            << "K.QWC" << packedPicture(4100, 4096, 0, QByteArray(), 32) << 64 << 1 << QSize() << QRgb();
        QTest::newRow("largest accepted, body missing")
            << "M.QWC" << packedPicture(4096, 4096, 0, QByteArray(), 32) << 256 << 0 << QSize(256, 256)
            << qRgb(0, 0, 0);
        // The rows carry no padding, so only a width whose rows fill whole four-byte words is a bitmap.
        QTest::newRow("width not a multiple of four")
            << "F.QWC" << plain24(10, 8, sky) << 64 << 1 << QSize() << QRgb();
        QTest::newRow("8-bit, rows top-down")
            << "U.QWD" << packedPicture(8, -4, 1, QByteArray(1024 + 32, '\x01')) << 64 << 1 << QSize()
            << QRgb();
        // Each pixel of the thumbnail is the mean of the ones it stands for, not one of them.
        QByteArray checks;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                checks.append(QByteArray(3, (x + y) % 2 ? '\xff' : '\0'));
        QTest::newRow("checkerboard to half its size")
            << "G.QWC" << packedPicture(64, 64, 0, checks) << 32 << 0 << QSize(32, 32) << qRgb(128, 128, 128);
        QTest::newRow("wrap to a small body")
            << "W.QWC" << packedPicture(65536, 65537, 0, QByteArray(196608, '\0')) << 64 << 1 << QSize()
            << QRgb();
    }
    void thumbnail()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(int, size);
        QFETCH(int, exitCode);
        QFETCH(QSize, pictureSize);
        QFETCH(QRgb, colour);
        const QString input = m_dir.filePath(name);
        const QString output = m_dir.filePath(QStringLiteral("out.png"));
        writeFile(input, file);
        for (const Command& command : commands) {
            QFile::remove(output);
            const Run r =
                run(command.program,
                    command.first + QStringList{QStringLiteral("-s"), QString::number(size), input, output});
            QVERIFY2(r.exitCode == exitCode, qPrintable(command.program));
            // A header claiming a vast picture makes none: the thumbnailer's memory stays that of the
            // largest picture it takes, 4096 x 4096.
            QVERIFY2(r.ms < 30000, qPrintable(QString::number(r.ms)));
            QVERIFY2(childPeakMiB() < 512, qPrintable(QString::number(childPeakMiB())));
            QVERIFY2(r.errors.isEmpty(), r.errors.constData());
            if (exitCode != 0) {
                QVERIFY(!QFile::exists(output));
                continue;
            }
            const QImage png(output, "PNG");
            QVERIFY2(png.size() == pictureSize, qPrintable(command.program));
            QVERIFY2((png.pixel(png.width() / 2, png.height() / 4) & 0xFFFFFF) == (colour & 0xFFFFFF),
                     qPrintable(command.program));
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("args"); // separated by spaces
        QTest::addColumn<int>("exitCode");
        QTest::newRow("missing input") << "-s 64 NONE.QWC out.png" << 1;
        QTest::newRow("folder as input") << "-s 64 . out.png" << 1;
        QTest::newRow("pipe as input") << "-s 64 PIPE.QWC out.png" << 1;
        QTest::newRow("device as input") << "-s 64 /dev/zero out.png" << 1;
        QTest::newRow("vast sparse file") << "-s 64 VAST.QWC out.png" << 1;
        QTest::newRow("no size") << "A.QWC out.png" << 2;
        QTest::newRow("size not a number") << "-s big A.QWC out.png" << 2;
        QTest::newRow("size zero") << "-s 0 A.QWC out.png" << 2;
        QTest::newRow("size beyond the largest") << "-s 4097 A.QWC out.png" << 2;
        QTest::newRow("no output") << "-s 64 A.QWC" << 2;
        QTest::newRow("unknown option") << "-x -s 64 A.QWC out.png" << 2;
    }
    void refusals()
    {
        QFETCH(QString, args);
        QFETCH(int, exitCode);
        writeFile(m_dir.filePath(QStringLiteral("A.QWC")), plain24(8, 8, qRgb(1, 2, 3)));
        // A pipe with no writer would block a plain open for ever; a sparse file of 1 GiB reads slowly.
        if (!QFile::exists(m_dir.filePath(QStringLiteral("PIPE.QWC"))))
            QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("PIPE.QWC"))).constData(),
                             0600) == 0);
        {
            QFile sparse(m_dir.filePath(QStringLiteral("VAST.QWC")));
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            sparse.write(plain24(8, 8, qRgb(1, 2, 3)));
            QVERIFY(sparse.resize(qint64(1) << 30));
        }
        for (const Command& command : commands) {
            QFile::remove(m_dir.filePath(QStringLiteral("out.png")));
            QProcess p;
            p.setProcessEnvironment(QProcessEnvironment());
            p.setWorkingDirectory(m_dir.path());
            p.start(command.program, command.first + args.split(u' '));
            QElapsedTimer clock;
            clock.start();
            QVERIFY(p.waitForFinished(30000));
            // Nothing is read from a node that never ends or a vast file: the memory stays small.
            QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(childPeakMiB() < 512, qPrintable(QString::number(childPeakMiB())));
            QVERIFY2(p.exitCode() == exitCode, qPrintable(command.program));
            QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("out.png"))));
            if (exitCode == 2)
                QVERIFY(p.readAllStandardError().contains("thumbnail -s SIZE INPUT OUTPUT"));
        }
    }

    // As GNOME's thumbnail factory runs it: a read-only system, nothing shared, the file and the output
    // in a private /tmp, no environment.
    void underBubblewrap_data()
    {
        QTest::addColumn<int>("command"); // in commands
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("exitCode");
        for (int c = 0; c < commands.size(); ++c) {
            const QString name = QFileInfo(commands[c].program).fileName();
            QTest::addRow("%s: picture", qPrintable(name)) << c << plain24(640, 480, qRgb(10, 200, 30)) << 0;
            QTest::addRow("%s: damaged", qPrintable(name))
                << c << packedPicture(64, 64, 0, QByteArray(10, 'x'), 99999) << 1;
        }
    }
    void underBubblewrap()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, file);
        QFETCH(int, exitCode);
        const QString bwrap = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
        if (bwrap.isEmpty())
            QSKIP("bubblewrap is not installed");
        QTemporaryDir box;
        writeFile(box.filePath(QStringLiteral("in.QWC")), file);
        QStringList args{QStringLiteral("--ro-bind"), QStringLiteral("/usr"), QStringLiteral("/usr")};
        for (const char* link : {"lib", "lib64", "bin", "sbin"})
            if (QFileInfo(QStringLiteral("/") + QLatin1StringView(link)).isSymLink())
                args << QStringLiteral("--symlink") << QStringLiteral("usr/") + QLatin1StringView(link)
                     << QStringLiteral("/") + QLatin1StringView(link);
        args << QStringLiteral("--ro-bind") << QStringLiteral("/etc/ld.so.cache")
             << QStringLiteral("/etc/ld.so.cache") << QStringLiteral("--proc") << QStringLiteral("/proc")
             << QStringLiteral("--dev") << QStringLiteral("/dev") << QStringLiteral("--chdir")
             << QStringLiteral("/") << QStringLiteral("--setenv") << QStringLiteral("GIO_USE_VFS")
             << QStringLiteral("local") << QStringLiteral("--unshare-all")
             << QStringLiteral("--die-with-parent") << QStringLiteral("--ro-bind")
             << commands[command].program << QStringLiteral("/app/qwplayer") << QStringLiteral("--bind")
             << box.path() << QStringLiteral("/tmp") << QStringLiteral("/app/qwplayer")
             << commands[command].first << QStringLiteral("-s") << QStringLiteral("128")
             << QStringLiteral("/tmp/in.QWC") << QStringLiteral("/tmp/out.png");
        Run r = run(bwrap, args);
        if (r.errors.startsWith("bwrap:")) {
            // A chroot may create no user namespace; as root the others are enough to take away the
            // home, the network and a writable /usr.
            const qsizetype at = args.indexOf(QStringLiteral("--unshare-all"));
            args.replace(at, QStringLiteral("--unshare-ipc"));
            for (const char* space : {"--unshare-pid", "--unshare-net", "--unshare-uts"})
                args.insert(at + 1, QLatin1StringView(space));
            r = run(bwrap, args);
        }
        if (r.errors.startsWith("bwrap:") && ::geteuid() == 0) {
            // In a chroot whose root is not a mount point bubblewrap can make none of its mounts; as
            // root, the same tree bound onto a folder in a private mount namespace is one.
            const QStringList system{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                     QStringLiteral("/sbin"), QStringLiteral("/bin")};
            const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"), system);
            const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"), system);
            const QString chroot = QStandardPaths::findExecutable(QStringLiteral("chroot"), system);
            const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"), system);
            QTemporaryDir root;
            if (!unshare.isEmpty() && !mount.isEmpty() && !chroot.isEmpty() && !shell.isEmpty() &&
                root.isValid()) {
                const QString script = QStringLiteral("%1 --rbind / \"$0\" && %1 --make-rprivate \"$0\" && "
                                                      "exec %2 \"$0\" \"$@\"")
                                           .arg(mount, chroot);
                r = run(unshare, QStringList{QStringLiteral("-m"), QStringLiteral("--propagation"),
                                             QStringLiteral("unchanged"), shell, QStringLiteral("-c"), script,
                                             root.path(), bwrap} +
                                     args);
            }
        }
        if (r.errors.startsWith("bwrap:"))
            QSKIP(r.errors.constData()); // no namespaces here (a container without them)
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(!r.errors.contains("qt."), r.errors.constData());
        const QImage png(box.filePath(QStringLiteral("out.png")), "PNG");
        QCOMPARE(png.size(), exitCode == 0 ? QSize(128, 96) : QSize(0, 0));
        QCOMPARE(QFile::exists(box.filePath(QStringLiteral("out.png"))), exitCode == 0);
    }
};

QTEST_GUILESS_MAIN(TestThumbnail)
#include "tst_thumbnail.moc"
