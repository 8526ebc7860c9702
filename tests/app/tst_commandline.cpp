// The command line, run as scripts run it: the built program, its exit status and its output on a pipe.
#include "DiscImageFixtures.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The peak memory of an export with nothing to do: the program's own, which the sanitizers enlarge.
long emptyExportPeakMiB()
{
    QTemporaryDir src, out;
    return runMeasured(QStringLiteral(QWPLAYER), {QStringLiteral("export"), src.path(), out.path()}, 60000)
        .peakMiB;
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run run(const QStringList& args, const QString& folder = QString())
{
    QProcess p;
    p.setProgram(QStringLiteral(QWPLAYER));
    p.setArguments(args);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // none is needed
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Writes pictures of the size into src and starts their export to out as PNG, by one job: a run that
// takes a while.
void startSlowExport(QProcess& p, const QString& src, const QString& out, int files, QSize size)
{
    const QByteArray picture = picture24(size.width(), size.height());
    for (int i = 0; i < files; ++i)
        writeFile(src + QStringLiteral("/p%1.QWC").arg(i, 3, 10, QLatin1Char('0')), picture);
    p.setProgram(QStringLiteral(QWPLAYER));
    p.setArguments({QStringLiteral("export"), src, out, QStringLiteral("--pictures"), QStringLiteral("png"),
                    QStringLiteral("--jobs"), QStringLiteral("1")});
    p.start();
}

// Runs the program with its stderr on a pseudo-terminal, as in a shell; what the terminal got.
Run runOnTerminal(const QStringList& args)
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    QProcess p;
    p.setProgram(QStringLiteral(QWPLAYER));
    p.setArguments(args);
    p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    p.start();
    ::close(slave);
    QByteArray terminal;
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, n);
    };
    for (int waited = 0; !p.waitForFinished(50) && waited < 120000; waited += 50)
        drain();
    drain();
    ::close(master);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(terminal)};
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_src;
    QTemporaryDir m_images; // disc images that cannot be read

private slots:
    void initTestCase()
    {
        QDir(m_src.path()).mkpath(QStringLiteral("BGM"));
        QDir(m_src.path()).mkpath(QStringLiteral("CG/SUB"));
        writeFile(m_src.filePath(QStringLiteral("BGM/song.QWM")),
                  "MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\4\0\xFF\x2F\0");
        writeFile(m_src.filePath(QStringLiteral("voice.QWV")), "RIFF the wave");
        writeFile(m_src.filePath(QStringLiteral("CG/SUB/pic.QWD")), picture24(8, 4));
        writeFile(m_src.filePath(QStringLiteral("notes.txt")), "not a game file");
        writeFile(m_images.filePath(QStringLiteral("junk.iso")), QByteArray(64 * 2048, 'x'));
        writeFile(m_images.filePath(QStringLiteral("noroot.iso")),
                  DiscFixture::HandMadeIso(24, 500, 2048, {}));
        // A cut image: one file whole, one whose data lay past the cut.
        QByteArray cut = DiscFixture::HandMadeIso(
            22, 20, 2048, {{20, {{"WHOLE.QWV", 21, 4, false}, {"CUT.QWV", 400, 5000, false}}}});
        cut.replace(21 * 2048, 4, "RIFF");
        writeFile(m_images.filePath(QStringLiteral("cut.iso")), cut);
        writeFile(m_images.filePath(QStringLiteral("lost.cue")),
                  DiscFixture::CueSheet(QStringLiteral("lost.bin"), "MODE1/2352"));
    }

    void exitStatusAndMessages_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        const QString s = m_src.path();
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("使い方")
                              << QString();
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("ver0.21")
                                 << QString();
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")} << 2 << QString()
                                        << QStringLiteral("引数が正しくありません");
        QTest::newRow("export without dest")
            << QStringList{QStringLiteral("export"), s} << 2 << QString() << QStringLiteral("二つが要ります");
        QTest::newRow("export, bad value") << QStringList{QStringLiteral("export"), s, QStringLiteral("o"),
                                                          QStringLiteral("--pictures"), QStringLiteral("gif")}
                                           << 2 << QString() << QStringLiteral("gif");
        QTest::newRow("export, bad kind") << QStringList{QStringLiteral("export"), s, QStringLiteral("o"),
                                                         QStringLiteral("--kinds=QWV,XYZ")}
                                          << 2 << QString() << QStringLiteral("XYZ");
        QTest::newRow("export, no jobs") << QStringList{QStringLiteral("export"), s, QStringLiteral("o"),
                                                        QStringLiteral("--jobs"), QStringLiteral("0")}
                                         << 2 << QString() << QStringLiteral("--jobs");
        QTest::newRow("export, missing value")
            << QStringList{QStringLiteral("export"), s, QStringLiteral("o"), QStringLiteral("--waves")} << 2
            << QString() << QStringLiteral("値がありません");
        QTest::newRow("export, empty source")
            << QStringList{QStringLiteral("export"), QString(), QStringLiteral("o")} << 2 << QString()
            << QStringLiteral("空にできません");
        QTest::newRow("export, empty dest") << QStringList{QStringLiteral("export"), s, QString()} << 2
                                            << QString() << QStringLiteral("空にできません");
        QTest::newRow("export, empty dest after the options end")
            << QStringList{QStringLiteral("export"), QStringLiteral("--"), s, QString()} << 2 << QString()
            << QStringLiteral("空にできません");
        QTest::newRow("export, unreadable source")
            << QStringList{QStringLiteral("export"), s + QStringLiteral("/none"), QStringLiteral("o")} << 2
            << QString() << QStringLiteral("を読めません");
        QTest::newRow("export, dest cannot be made")
            << QStringList{QStringLiteral("export"), s, s + QStringLiteral("/notes.txt/o")} << 2 << QString()
            << QStringLiteral("作成できません");
        QTest::newRow("export, image that is no disc")
            << QStringList{QStringLiteral("export"), m_images.filePath(QStringLiteral("junk.iso")),
                           QStringLiteral("o")}
            << 2 << QString() << QStringLiteral("junk.iso を開けません。");
        QTest::newRow("export, image whose root is past its end")
            << QStringList{QStringLiteral("export"), m_images.filePath(QStringLiteral("noroot.iso")),
                           QStringLiteral("o")}
            << 2 << QString() << QStringLiteral("noroot.iso を開けません。ルートフォルダが読めません");
        QTest::newRow("export, image cut short")
            << QStringList{QStringLiteral("export"), m_images.filePath(QStringLiteral("cut.iso")),
                           QStringLiteral("o")}
            << 1 << QString() << QStringLiteral("cut.iso/CUT.QWV: データがイメージの終わりより先にあります");
        QTest::newRow("export, cue sheet without its data")
            << QStringList{QStringLiteral("export"), m_images.filePath(QStringLiteral("lost.cue")),
                           QStringLiteral("o")}
            << 2 << QString() << QStringLiteral("lost.bin がないか、読み込めません。");
        QTest::newRow("convert, wrong pair")
            << QStringList{QStringLiteral("convert"), s + QStringLiteral("/voice.QWV"),
                           QStringLiteral("x.png")}
            << 2 << QString() << QStringLiteral("変換はできません");
        QTest::newRow("convert, missing input")
            << QStringList{QStringLiteral("convert"), s + QStringLiteral("/gone.QWV"),
                           QStringLiteral("x.wav")}
            << 2 << QString() << QStringLiteral("開けません");
        QTest::newRow("convert, one word") << QStringList{QStringLiteral("convert"), QStringLiteral("a.QWV")}
                                           << 2 << QString() << QStringLiteral("二つが要ります");
        QTest::newRow("export, unknown option last")
            << QStringList{QStringLiteral("export"), s, QStringLiteral("o"), QStringLiteral("--frobnicate")}
            << 2 << QString() << QStringLiteral("知らないオプションです: --frobnicate");
        QTest::newRow("export, unknown option with =")
            << QStringList{QStringLiteral("export"), s, QStringLiteral("o"), QStringLiteral("--frob=1")} << 2
            << QString() << QStringLiteral("知らないオプションです: --frob=1");
        QTest::newRow("export, source missing, and why")
            << QStringList{QStringLiteral("export"), QStringLiteral("nosuch.iso"), QStringLiteral("o")} << 2
            << QString() << QStringLiteral("元 nosuch.iso を読めません: ファイルまたはフォルダがありません");
        QTest::newRow("export, source a plain file, and why")
            << QStringList{QStringLiteral("export"), s + QStringLiteral("/notes.txt"), QStringLiteral("o")}
            << 2 << QString() << QStringLiteral("を読めません: フォルダではありません");
        QTest::newRow("export, dest an existing file, and why")
            << QStringList{QStringLiteral("export"), s, s + QStringLiteral("/notes.txt")} << 2 << QString()
            << QStringLiteral("notes.txt を作成できません: 同じ名前のファイルがあります");
        QTest::newRow("export, dest below a file, and why")
            << QStringList{QStringLiteral("export"), s, s + QStringLiteral("/notes.txt/o")} << 2 << QString()
            << QStringLiteral("を作成できません: フォルダではありません");
        QTest::newRow("Qt's options before a command")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                           QStringLiteral("--style=fusion"), QStringLiteral("--version")}
            << 0 << QStringLiteral("ver0.21") << QString();
        QTest::newRow("Qt's option without its value is no Qt option")
            << QStringList{QStringLiteral("-session")} << 2 << QString()
            << QStringLiteral("引数が正しくありません: -session");
        QTest::newRow("an option after -- is no Qt option")
            << QStringList{QStringLiteral("export"), QStringLiteral("--"), QStringLiteral("-style"),
                           QStringLiteral("fusion"), QStringLiteral("-reverse")}
            << 2 << QString() << QStringLiteral("二つが要ります");
    }
    void exitStatusAndMessages()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        QTemporaryDir work;
        const Run r = run(args, work.path());
        QVERIFY2(r.status == status, qPrintable(QString::number(r.status) + u' ' + r.err));
        QVERIFY2(r.out.contains(stdoutHas), qPrintable(r.out));
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
        if (status == 2)
            QCOMPARE(tree(work.path()), QStringList()); // nothing written
    }

    // The help names every command, how files and disc images are opened, and the kinds of image.
    void helpSaysWhatTheProgramDoes_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : {"qwplayer export 元 保存先", "qwplayer convert 入力 出力",
                                 "qwplayer thumbnail -s", "qwplayer ファイル|フォルダ|ディスクイメージ",
                                 ".iso", ".cue", ".bin", ".img", ".nrg", "-session", "--kinds", "--existing"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void helpSaysWhatTheProgramDoes()
    {
        QFETCH(QString, text);
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(text), qPrintable(r.out));
    }

    // Without a display the window cannot start: it says so in the program's words and ends with 1.
    void theWindowWithoutADisplaySaysSo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("a path") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("Qt's style") << QStringList{QStringLiteral("-style"), QStringLiteral("fusion")};
    }
    void theWindowWithoutADisplaySaysSo()
    {
        QFETCH(QStringList, args);
        QTemporaryDir work;
        const Run r = run(args, work.path());
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("ウィンドウを開けません: ディスプレイに接続できません")),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("platform plugin")), qPrintable(r.err)); // none of Qt's words
    }

    // Qt's own options go to Qt and the window opens (-widgetcount makes Qt report at its end). The run
    // is ended by TERM once the window's handler for it is in place.
    void qtsOptionsOpenTheWindow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("-style fusion") << QStringList{QStringLiteral("-style"), QStringLiteral("fusion")};
        QTest::newRow("--style=windows") << QStringList{QStringLiteral("--style=windows")};
        QTest::newRow("-session") << QStringList{QStringLiteral("-session"), QStringLiteral("1234_5678")};
        QTest::newRow("-reverse, -qwindowtitle")
            << QStringList{QStringLiteral("-reverse"), QStringLiteral("-qwindowtitle"), QStringLiteral("t")};
        QTest::newRow("a folder, then -session")
            << QStringList{QStringLiteral("."), QStringLiteral("-session"), QStringLiteral("1234_5678")};
    }
    void qtsOptionsOpenTheWindow()
    {
        QFETCH(QStringList, args);
        QTemporaryDir work;
        QProcess p;
        p.setProgram(QStringLiteral(QWPLAYER));
        p.setArguments(QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                   QStringLiteral("-widgetcount")} +
                       args);
        p.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // only the option names the platform
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true")); // Qt's report
        p.setProcessEnvironment(env);
        p.start();
        QVERIFY(p.waitForStarted());
        const qint64 pid = p.processId();
        const qint64 term = qint64(1) << (SIGTERM - 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            p.state() != QProcess::Running || (statusNumber(pid, pid, "SigCgt:") & term) != 0, 60000);
        QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
        // TERM while a handler runs ends the program at once; this case is about the idle window.
        QVERIFY2(waitUntilIdle(pid), p.readAllStandardError().constData());
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Ended by TERM while idle: the window closes in order (Qt tells its widgets), and says so.
        QCOMPARE(p.exitCode(), 128 + SIGTERM);
        QVERIFY2(err.contains(QStringLiteral("Widgets left")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("引数が正しくありません")), qPrintable(err));
    }

    // On a terminal the bar is redrawn in place; its last state counts every file of the run, those
    // skipped and those failed too, and no state counts more than there are.
    void theTerminalBarCountsEveryFile_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("twice"); // the second run skips or replaces what the first wrote
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("failed"); // the damaged picture
        QTest::newRow("saved, one failed") << QStringList() << false << 7 << 1;
        QTest::newRow("skipped") << QStringList() << true << 7 << 1;
        QTest::newRow("replaced, one job")
            << QStringList{QStringLiteral("--existing"), QStringLiteral("replace"), QStringLiteral("--jobs"),
                           QStringLiteral("1")}
            << true << 7 << 1;
        QTest::newRow("one kind") << QStringList{QStringLiteral("--kinds"), QStringLiteral("QWV")} << false
                                  << 6 << 0;
    }
    void theTerminalBarCountsEveryFile()
    {
        QFETCH(QStringList, extra);
        QFETCH(bool, twice);
        QFETCH(int, total);
        QFETCH(int, failed);
        QTemporaryDir src, out;
        for (int i = 0; i < 6; ++i)
            writeFile(src.filePath(QStringLiteral("v%1.QWV").arg(i)), "RIFF the wave");
        writeFile(src.filePath(QStringLiteral("bad.QWC")), packedPicture(8, 8, 0, QByteArray(5, 'x'), 9999));
        const QStringList args = QStringList{QStringLiteral("export"), src.path(), out.path()} + extra;
        if (twice)
            QCOMPARE(run(args).status, failed > 0 ? 1 : 0);
        const Run r = runOnTerminal(args);
        QCOMPARE(r.status, failed > 0 ? 1 : 0);
        const QString all = QString::number(total);
        QStringList states;
        for (const QString& part : r.err.split(u'\r'))
            if (part.startsWith(u'['))
                states << part.section(u'\n', 0, 0);
        QVERIFY2(!states.isEmpty(), qPrintable(r.err));
        for (const QString& state : states) {
            const QString count = state.section(u' ', 1, 1);
            QCOMPARE(count.section(u'/', 1), all);
            QVERIFY2(count.section(u'/', 0, 0).toInt() <= total, qPrintable(state));
        }
        QVERIFY2(states.last().startsWith(QStringLiteral("[") + QString(24, u'#') + QStringLiteral("] ") +
                                          all + u'/' + all + QStringLiteral(" ファイル")),
                 qPrintable(states.last()));
        QVERIFY2(r.err.contains(QStringLiteral("失敗 ") + QString::number(failed)), qPrintable(r.err));
    }

    // While files are being converted, the program's main thread sleeps until the batch tells it of a
    // file finished or of the end: it wakes a few times a file, not on a clock. Two large pictures
    // written as PNG by one job take the run long enough for a clock to tick many times.
    void theProgressWaitsOnFilesNotOnAClock()
    {
        QTemporaryDir src, out;
        const int files = 2;
        QProcess p;
        startSlowExport(p, src.path(), out.path(), files, QSize(4096, 4096));
        QVERIFY(p.waitForStarted());
        const qint64 pid = p.processId();
        qint64 wakes = 0;
        while (!p.waitForFinished(10))
            wakes = std::max(wakes, statusNumber(pid, pid, "voluntary_ctxt_switches:"));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(tree(out.path()).size(), files);
        qInfo("main thread woke %lld times", wakes);
        QVERIFY2(wakes <= 4 * files + 8, qPrintable(QString::number(wakes)));
    }

    void exportOnAPipeWritesTheTreeAndALinePerFile()
    {
        QTemporaryDir out;
        const Run r = run({QStringLiteral("export"), m_src.path(), out.path()});
        QCOMPARE(r.status, 0);
        QCOMPARE(tree(out.path()),
                 QStringList({QStringLiteral("BGM/song.mid"), QStringLiteral("CG/SUB/pic.bmp"),
                              QStringLiteral("voice.wav")}));
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.filter(QStringLiteral("保存: ")).size(), 3);
        QVERIFY(!r.err.contains(u'\r')); // no progress bar on a pipe
        QCOMPARE(readFile(out.filePath(QStringLiteral("voice.wav"))), QByteArray("RIFF the wave"));

        // Again with the kinds chosen: only those, and the existing files skipped.
        QTemporaryDir only;
        const Run k = run({QStringLiteral("export"), m_src.path(), only.path(), QStringLiteral("--kinds"),
                           QStringLiteral("QWV,QWM")});
        QCOMPARE(k.status, 0);
        QCOMPARE(tree(only.path()),
                 QStringList({QStringLiteral("BGM/song.mid"), QStringLiteral("voice.wav")}));
        const Run again =
            run({QStringLiteral("export"), m_src.path(), only.path(), QStringLiteral("--kinds=QWV")});
        QCOMPARE(again.status, 0);
        QVERIFY2(again.err.contains(QStringLiteral("スキップ")), qPrintable(again.err));
    }

    // A disc image is exported as the disc it holds: the same tree and bytes as from its folder.
    void exportOfADiscImageIsTheExportOfItsFolder_data()
    {
        QTest::addColumn<QStringList>("isoOptions");
        QTest::addColumn<int>("rawMode"); // 0: the ISO file itself; 1, 2: raw sectors with a cue sheet
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("iso, Rock Ridge")
            << QStringList{QStringLiteral("-R")} << 0 << QStringLiteral(".iso") << QStringList();
        QTest::newRow("img, Joliet, two kinds as PNG")
            << QStringList{QStringLiteral("-J")} << 0 << QStringLiteral(".img")
            << QStringList{QStringLiteral("--pictures"), QStringLiteral("png"), QStringLiteral("--kinds"),
                           QStringLiteral("QWD,QWM")};
        QTest::newRow("cue and bin, MODE1/2352")
            << QStringList{QStringLiteral("-R")} << 1 << QStringLiteral(".cue") << QStringList();
        QTest::newRow("cue and bin, MODE2/2352")
            << QStringList{QStringLiteral("-J")} << 2 << QStringLiteral(".cue") << QStringList();
    }
    void exportOfADiscImageIsTheExportOfItsFolder()
    {
        QFETCH(QStringList, isoOptions);
        QFETCH(int, rawMode);
        QFETCH(QString, suffix);
        QFETCH(QStringList, extra);
        if (QStandardPaths::findExecutable(QStringLiteral("genisoimage")).isEmpty())
            QSKIP("genisoimage is not installed");
        const QByteArray iso = DiscFixture::MakeIso(m_src.path(), isoOptions);
        QVERIFY(!iso.isEmpty());
        QTemporaryDir work;
        const QString image = work.filePath(QStringLiteral("disc") + suffix);
        if (rawMode == 0) {
            QVERIFY(DiscFixture::Write(image, iso));
        } else {
            QVERIFY(DiscFixture::Write(work.filePath(QStringLiteral("disc.bin")),
                                       DiscFixture::RawImage(iso, rawMode)));
            QVERIFY(
                DiscFixture::Write(image, DiscFixture::CueSheet(QStringLiteral("disc.bin"),
                                                                rawMode == 1 ? "MODE1/2352" : "MODE2/2352")));
        }
        const QString fromImage = work.filePath(QStringLiteral("from image"));
        const QString fromFolder = work.filePath(QStringLiteral("from folder"));
        const Run a = run(QStringList{QStringLiteral("export"), image, fromImage} + extra);
        QVERIFY2(a.status == 0, qPrintable(a.err));
        const Run b = run(QStringList{QStringLiteral("export"), m_src.path(), fromFolder} + extra);
        QCOMPARE(b.status, 0);
        const QStringList files = tree(fromFolder);
        QVERIFY(!files.isEmpty());
        QCOMPARE(tree(fromImage), files);
        for (const QString& f : files)
            QVERIFY2(readFile(fromImage + u'/' + f) == readFile(fromFolder + u'/' + f), qPrintable(f));
        QCOMPARE(a.err.split(u'\n').filter(QStringLiteral("保存: ")).size(), files.size());
    }

    // A mixed-mode disc (data, then two tones as audio tracks) in each form that holds audio: the same
    // tree from each, the tracks in CDDA with the tones' samples exactly.
    void mixedModeDiscsExportToOneTree_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("waves");
        for (const char* form :
             {"redump", "one file", "CHD", "CloneCD", "Alcohol", "Alcohol with subchannel data"})
            QTest::newRow(form) << QString::fromLatin1(form) << QStringLiteral("wav");
        QTest::newRow("redump, FLAC") << QStringLiteral("redump") << QStringLiteral("flac");
        QTest::newRow("CloneCD, FLAC") << QStringLiteral("CloneCD") << QStringLiteral("flac");
        QTest::newRow("CHD, FLAC") << QStringLiteral("CHD") << QStringLiteral("flac");
    }
    void mixedModeDiscsExportToOneTree()
    {
        QFETCH(QString, form);
        QFETCH(QString, waves);
        if (QStandardPaths::findExecutable(QStringLiteral("genisoimage")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            QSKIP("genisoimage and sox are needed (tools/setup.sh installs them)");
        const auto tone = [](const char* seconds, const char* hertz) {
            QProcess sox;
            sox.start(QStringLiteral("sox"),
                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                       QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("2"),
                       QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-L"),
                       QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-"),
                       QStringLiteral("synth"), QString::fromLatin1(seconds), QStringLiteral("sine"),
                       QString::fromLatin1(hertz)});
            sox.waitForFinished(30000);
            return sox.readAllStandardOutput();
        };
        const QByteArray a = tone("1", "440"), b = tone("2", "660");
        QCOMPARE(a.size(), 75 * 2352);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src + QStringLiteral("/CG")));
        writeFile(src + QStringLiteral("/CG/pic.QWD"), picture24(8, 4));
        writeFile(src + QStringLiteral("/song.QWM"), "MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\4\0\xFF\x2F\0");
        const QByteArray iso = DiscFixture::MakeIso(src, {QStringLiteral("-J")});
        QVERIFY(!iso.isEmpty());
        const QString image = DiscFixture::WriteMixedDisc(form, work.path(), QStringLiteral("GAME"),
                                                          DiscFixture::RawImage(iso, 1), a, b);
        QVERIFY2(!image.isEmpty(), "chdman is needed (tools/setup.sh installs mame-tools)");
        const QString fromImage = work.filePath(QStringLiteral("from image"));
        const QString fromFolder = work.filePath(QStringLiteral("from folder"));
        const QStringList options{QStringLiteral("--waves"), waves};
        const Run r = run(QStringList{QStringLiteral("export"), image, fromImage} + options);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(run(QStringList{QStringLiteral("export"), src, fromFolder} + options).status, 0);
        const QString two = QStringLiteral("CDDA/TRACK02.") + waves,
                      three = QStringLiteral("CDDA/TRACK03.") + waves;
        QStringList expected = tree(fromFolder) << two << three;
        expected.sort();
        QCOMPARE(tree(fromImage), expected);
        if (waves == u"wav") {
            QVERIFY(readFile(fromImage + u'/' + two) == DiscFixture::CdWave(a));
            QVERIFY(readFile(fromImage + u'/' + three) == DiscFixture::CdWave(b));
            return;
        }
        // FLAC is lossless: decoded, the samples are the tones'.
        for (const auto& [name, samples] : {std::pair{two, a}, std::pair{three, b}}) {
            QProcess sox;
            sox.start(QStringLiteral("sox"),
                      {fromImage + u'/' + name, QStringLiteral("-t"), QStringLiteral("raw"),
                       QStringLiteral("-L"), QStringLiteral("-")});
            sox.waitForFinished(30000);
            QVERIFY2(sox.readAllStandardOutput() == samples, qPrintable(name));
        }
    }

    // An image of 6000 folders, each inside the last and named by 200 bytes, with one file at the
    // bottom: the export walks it all, in memory linear in the depth, and says that the folders past the
    // system's longest path could not be made.
    void aDeepImageExportsInBoundedMemory()
    {
        QByteArray iso = DiscFixture::DeepIso(6000);
        QTemporaryDir work;
        const QString image = work.filePath(QStringLiteral("deep.iso"));
        QVERIFY(DiscFixture::Write(image, iso));
        iso.clear();
        const QString out = work.filePath(QStringLiteral("out"));
        // The address checker's store of freed blocks would count as the program's own: kept small.
        const QByteArray checker = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", checker + (checker.isEmpty() ? "" : ":") + "quarantine_size_mb=8");
        const long own = emptyExportPeakMiB();
        QByteArray errors;
        const MeasuredRun run =
            runMeasured(QStringLiteral(QWPLAYER), {QStringLiteral("export"), image, out}, 120000, &errors);
        qputenv("ASAN_OPTIONS", checker);
        const Run r{run.exitCode, QString(), QString::fromUtf8(errors)};
        QCOMPARE(r.status, 1);
        // One failure, named by the first folder that could not be made.
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.last().endsWith(QStringLiteral("失敗 1")), qPrintable(lines.last()));
        QVERIFY(lines.first().startsWith(QStringLiteral("失敗: ")));
        QVERIFY(lines.first().contains(QStringLiteral("DD0/DDDD")));
        qInfo("peak resident size of the export: %ld MiB, of an empty one %ld MiB", run.peakMiB, own);
        QVERIFY(run.peakMiB - own < 256);
    }

    // A subfolder of a folder source that cannot be listed is counted and named, and the run exits 1;
    // the rest is exported. (The superuser reads any folder: the run then drops that power.)
    void anUnreadableSubfolderIsNamed()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src + QStringLiteral("/locked")));
        QVERIFY(QDir().mkpath(src + QStringLiteral("/open")));
        QVERIFY(DiscFixture::Write(src + QStringLiteral("/open/A.QWM"), "MThd"));
        QVERIFY(DiscFixture::Write(src + QStringLiteral("/locked/B.QWM"), "MThd"));
        QStringList args{QStringLiteral(QWPLAYER), QStringLiteral("export"), src,
                         work.filePath(QStringLiteral("out"))};
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("run as the superuser without setpriv to drop its reading of any folder");
            args.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
            args.prepend(setpriv);
        }
        QVERIFY(::chmod(QFile::encodeName(src + QStringLiteral("/locked")).constData(), 0) == 0);
        QProcess p;
        p.setProgram(args.takeFirst());
        p.setArguments(args);
        p.start();
        const bool finished = p.waitForFinished(120000);
        ::chmod(QFile::encodeName(src + QStringLiteral("/locked")).constData(), 0755);
        QVERIFY(finished);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(tree(work.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("open/A.mid")});
        QVERIFY2(err.contains(QStringLiteral("失敗: ") + src + QStringLiteral("/locked: ")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("、失敗 1")), qPrintable(err));
    }

    // Links in a folder source, as the window's list takes them: a link to a file is an entry exported
    // under its own name, a link to a folder is not gone into, a link to nothing is a named failure.
    void linksInTheSourceAreTakenAsTheListTakesThem_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target"); // relative to the source, or to the folder beside it
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("a link to a file")
            << QStringLiteral("L.QWM") << QStringLiteral("../beside/TUNE.QWM") << 0
            << QStringList{QStringLiteral("L.mid"), QStringLiteral("real.mid")};
        QTest::newRow("a link to a folder") << QStringLiteral("L") << QStringLiteral("../beside") << 0
                                            << QStringList{QStringLiteral("real.mid")};
        QTest::newRow("a link to nothing") << QStringLiteral("L.QWM") << QStringLiteral("../beside/none.QWM")
                                           << 1 << QStringList{QStringLiteral("real.mid")};
    }
    void linksInTheSourceAreTakenAsTheListTakesThem()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QStringList, written);
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src));
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("beside"))));
        QVERIFY(DiscFixture::Write(work.filePath(QStringLiteral("beside/TUNE.QWM")), "MThd beside"));
        QVERIFY(DiscFixture::Write(src + QStringLiteral("/real.QWM"), "MThd real"));
        QVERIFY(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(src + u'/' + link).constData()) == 0);
        const QString out = work.filePath(QStringLiteral("out"));
        const Run r = run({QStringLiteral("export"), src, out});
        QVERIFY2(r.status == status, qPrintable(r.err));
        QCOMPARE(tree(out), written);
        if (written.contains(QStringLiteral("L.mid")))
            QCOMPARE(readFile(out + QStringLiteral("/L.mid")), QByteArray("MThd beside"));
        if (status != 0)
            QVERIFY2(r.err.contains(QStringLiteral("失敗: ") + src + QStringLiteral("/L.QWM")),
                     qPrintable(r.err));
    }

    void aFailedFileGivesOneAndIsNamed()
    {
        QTemporaryDir src, out;
        writeFile(src.filePath(QStringLiteral("good.QWV")), "RIFF");
        writeFile(src.filePath(QStringLiteral("bad.QWC")), packedPicture(8, 8, 0, QByteArray(5, 'x'), 9999));
        const Run r = run({QStringLiteral("export"), src.path(), out.path()});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("bad.QWC")) &&
                     r.err.contains(QStringLiteral("変換に失敗しました")),
                 qPrintable(r.err));
        QCOMPARE(tree(out.path()), QStringList({QStringLiteral("good.wav")}));
    }

    void convertWritesOneFile()
    {
        QTemporaryDir out;
        const Run r = run({QStringLiteral("convert"), m_src.filePath(QStringLiteral("CG/SUB/pic.QWD")),
                           out.filePath(QStringLiteral("pic.png"))});
        QCOMPARE(r.status, 0);
        const QImage image(out.filePath(QStringLiteral("pic.png")));
        QCOMPARE(image.size(), QSize(8, 4));
        const Run copy =
            run({QStringLiteral("convert"), QStringLiteral("--"), m_src.filePath(QStringLiteral("voice.QWV")),
                 out.filePath(QStringLiteral("v.wav"))});
        QCOMPARE(copy.status, 0);
        QCOMPARE(readFile(out.filePath(QStringLiteral("v.wav"))), QByteArray("RIFF the wave"));
    }

    // --soundfont FILE, for convert and export alike, wherever it stands before "--": a render with
    // another soundfont than the system's differs from the default one; one that cannot be loaded is
    // named on stderr, ends the run with 2 and writes nothing.
    void theSoundFontOfARender_data()
    {
        QTest::addColumn<QStringList>("words"); // after "convert"; IN, OUT and FONT stand for files
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("differs");
        QTest::addColumn<QString>("said"); // on stderr
        const QString font = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
        const QString in = QStringLiteral("IN"), out = QStringLiteral("OUT"),
                      option = QStringLiteral("--soundfont");
        QTest::newRow("the system's") << QStringList{in, out} << 0 << false << QString();
        QTest::newRow("TimGM6mb") << QStringList{option, font, in, out} << 0 << true << QString();
        QTest::newRow("TimGM6mb, in one word, last")
            << QStringList{in, out, option + u'=' + font} << 0 << true << QString();
        QTest::newRow("a missing file") << QStringList{option, QStringLiteral("FONT"), in, out} << 2 << false
                                        << QStringLiteral("サウンドフォント FONT を読み込めません");
        QTest::newRow("no file named") << QStringList{in, out, option} << 2 << false
                                       << QStringLiteral("オプション --soundfont に値がありません");
    }
    void theSoundFontOfARender()
    {
        QFETCH(QStringList, words);
        QFETCH(int, status);
        QFETCH(bool, differs);
        QFETCH(QString, said);
        QTemporaryDir out;
        Fixture::MidiPiece piece;
        piece.notes = 8;
        const QString in = out.filePath(QStringLiteral("TUNE.QWM"));
        writeFile(in, Fixture::midi(piece));
        const QString wav = out.filePath(QStringLiteral("t.wav"));
        const QString missing = out.filePath(QStringLiteral("none.sf2"));
        QStringList options; // the words without the files, for export
        for (QString& w : words) {
            if (w == QStringLiteral("IN") || w == QStringLiteral("OUT")) {
                w = w == QStringLiteral("IN") ? in : wav;
                continue;
            }
            w.replace(QStringLiteral("FONT"), missing);
            options << w;
        }
        said.replace(QStringLiteral("FONT"), missing);
        const QString defaultWav = out.filePath(QStringLiteral("default.wav"));
        QCOMPARE(run({QStringLiteral("convert"), in, defaultWav}).status, 0);
        const Run r = run(QStringList{QStringLiteral("convert")} + words);
        QVERIFY2(r.status == status, qPrintable(r.err));
        if (status != 0) {
            QVERIFY2(r.err.contains(said), qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(wav));
            return;
        }
        const QString timGM =
            QFileInfo(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")).canonicalFilePath();
        if (differs &&
            QFileInfo(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")).canonicalFilePath() == timGM)
            QSKIP("the system's soundfont is TimGM6mb itself (fluid-soundfont-gm is not installed)");
        QCOMPARE(readFile(wav) != readFile(defaultWav), differs);
        // export takes it too, after the source and destination (once: the program has a minute).
        if (!words.last().startsWith(QStringLiteral("--soundfont=")))
            return;
        const Run e =
            run(QStringList{QStringLiteral("export"), m_src.path(), out.filePath(QStringLiteral("x")),
                            QStringLiteral("--render"), QStringLiteral("wav")} +
                options);
        QVERIFY2(e.status == 0, qPrintable(e.err));
    }

    // TERM or INT in the middle of an export, over new files or replacing old ones: the files in
    // flight are finished, no temporary file is left, every target holds its old or its new bytes,
    // and the status tells the signal as a shell does.
    void aSignalStopsTheExportLeavingEveryTargetWhole_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("status");
        for (const char* existing : {"skip", "replace"}) {
            QTest::addRow("INT, %s", existing) << int(SIGINT) << QString::fromLatin1(existing) << 130;
            QTest::addRow("TERM, %s", existing) << int(SIGTERM) << QString::fromLatin1(existing) << 143;
        }
    }
    void aSignalStopsTheExportLeavingEveryTargetWhole()
    {
        QFETCH(int, signal);
        QFETCH(QString, existing);
        QFETCH(int, status);
        QTemporaryDir src, out;
        const int count = 300;
        const auto name = [](int i) { return QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0')); };
        const QByteArray wave = "RIFF" + QByteArray(1 << 20, 'n');
        for (int i = 0; i < count; ++i) {
            writeFile(src.filePath(name(i) + QStringLiteral(".QWV")), wave);
            if (existing == u"replace")
                writeFile(out.filePath(name(i) + QStringLiteral(".wav")), "old");
        }
        QProcess p;
        p.setProgram(QStringLiteral(QWPLAYER));
        p.setArguments({QStringLiteral("export"), src.path(), out.path(), QStringLiteral("--existing"),
                        existing, QStringLiteral("--jobs"), QStringLiteral("2")});
        p.start();
        QVERIFY(p.waitForStarted());
        // Some files are written first: their lines, one per file, are on the error output.
        QByteArray lines;
        QTRY_VERIFY_WITH_TIMEOUT((lines += p.readAllStandardError()).count('\n') >= 3, 30000);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        const QStringList left =
            QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        int replaced = 0;
        for (const QString& n : left) {
            QVERIFY2(n.endsWith(QStringLiteral(".wav")), qPrintable(n)); // no temporary file
            const QByteArray bytes = readFile(out.filePath(n));
            QVERIFY2(bytes == wave || (existing == u"replace" && bytes == "old"), qPrintable(n));
            replaced += bytes == wave ? 1 : 0;
        }
        QVERIFY(replaced > 0 && replaced < count); // stopped in the middle
        if (existing == u"replace")
            QCOMPARE(left.size(), count);
    }

    // Files copied unchanged are streamed: two waves of 600 MiB (sparse, so they cost no disk to make)
    // copy whole, at once, in a program whose peak memory stays far below their size.
    void largeFilesCopyInBoundedMemory()
    {
        QTemporaryDir src, out;
        const qint64 size = qint64(600) << 20;
        const QStringList names{QStringLiteral("big1.QWV"), QStringLiteral("big2.QWV")};
        for (const QString& n : names) {
            QFile f(src.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write("RIFF " + n.toLatin1()), qint64(5 + n.size()));
            QVERIFY(f.resize(size - 4));
            QVERIFY(f.seek(size - 4));
            QCOMPARE(f.write("tail"), qint64(4));
        }
        // Beside the program's own memory (more under the sanitizers), measured on an empty export.
        const long own = emptyExportPeakMiB();
        const MeasuredRun run = runMeasured(
            QStringLiteral(QWPLAYER),
            {QStringLiteral("export"), src.path(), out.path(), QStringLiteral("--jobs"), QStringLiteral("2")},
            120000);
        QCOMPARE(run.exitCode, 0);
        qInfo("peak resident size of the export: %ld MiB, of an empty one %ld MiB", run.peakMiB, own);
        QVERIFY(run.peakMiB - own < 256);
        QCOMPARE(tree(out.path()), QStringList({QStringLiteral("big1.wav"), QStringLiteral("big2.wav")}));
        for (const QString& n : {QStringLiteral("big1"), QStringLiteral("big2")}) {
            QFile f(out.filePath(n + QStringLiteral(".wav")));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.size(), size);
            QCOMPARE(f.read(13), "RIFF " + n.toLatin1() + ".QWV");
            QVERIFY(f.seek(size - 4));
            QCOMPARE(f.read(4), QByteArray("tail"));
        }
    }

    // However many jobs are asked for, the bytes held at once stay bounded: 200 jobs on 200 waves of
    // 8 MiB (each small enough to be read whole) hold a few dozen of them at most.
    void manyJobsHoldBoundedBytes()
    {
        QTemporaryDir src, out;
        const qint64 size = qint64(8) << 20;
        const int count = 200;
        for (int i = 0; i < count; ++i) {
            QFile f(src.filePath(QStringLiteral("w%1.QWV").arg(i, 3, 10, QLatin1Char('0'))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write("RIFF"), qint64(4));
            QVERIFY(f.resize(size));
        }
        const long own = emptyExportPeakMiB();
        const MeasuredRun run = runMeasured(QStringLiteral(QWPLAYER),
                                            {QStringLiteral("export"), src.path(), out.path(),
                                             QStringLiteral("--jobs"), QString::number(count)},
                                            120000);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(tree(out.path()).size(), count);
        qInfo("peak resident size of the export: %ld MiB, of an empty one %ld MiB", run.peakMiB, own);
        QVERIFY(run.peakMiB - own < 400);
    }

    void ctrlCStopsWith130AndLeavesOnlyCompleteFiles()
    {
        QTemporaryDir src, out;
        QProcess p;
        startSlowExport(p, src.path(), out.path(), 400, QSize(640, 480));
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(tree(out.path()).size() >= 3, 30000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 130);
        const QStringList left = tree(out.path());
        QVERIFY(left.size() < 400);
        const QImage expected = QImage::fromData(readFile(out.filePath(left.first())), "PNG");
        for (const QString& n : left) {
            QVERIFY2(n.endsWith(QStringLiteral(".png")), qPrintable(n)); // no temporary file left
            QCOMPARE(QImage(out.filePath(n)).size(), QSize(640, 480));
        }
        QVERIFY(!expected.isNull());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
