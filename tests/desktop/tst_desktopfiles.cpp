// The desktop's view of the game's files: the shared-mime-info package and the launcher entry, built
// into a private data folder with the desktop's own tools and asked through GIO, as a file manager asks.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace
{
const QString sourceDir = QStringLiteral(QW_SOURCE_DIR);
const QString mimePackage = sourceDir + QStringLiteral("/data/mime/qwplayer.xml");
const QString desktopEntry = sourceDir + QStringLiteral("/data/org.qwplayer.QWPlayer.desktop");
const QString manualSource = sourceDir + QStringLiteral("/data/qwplayer.1");
const QString readme = sourceDir + QStringLiteral("/README.md");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct MimeType {
    QStringList parents, globs, comments, icons;
    QList<bool> caseSensitive;
    bool magic = false;
};

QMap<QString, MimeType> parsePackage(const QByteArray& xml)
{
    QMap<QString, MimeType> types;
    QXmlStreamReader r(xml);
    QString current;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.name() == u"mime-type")
            current = a.value(QStringLiteral("type")).toString();
        else if (r.name() == u"sub-class-of")
            types[current].parents << a.value(QStringLiteral("type")).toString();
        else if (r.name() == u"glob") {
            types[current].globs << a.value(QStringLiteral("pattern")).toString();
            types[current].caseSensitive << (a.value(QStringLiteral("case-sensitive")) == u"true");
        } else if (r.name() == u"comment")
            types[current].comments << a.value(QStringLiteral("xml:lang")).toString();
        else if (r.name() == u"generic-icon")
            types[current].icons << a.value(QStringLiteral("name")).toString();
        else if (r.name() == u"magic")
            types[current].magic = true;
    }
    if (r.hasError())
        qWarning() << r.errorString();
    return types;
}

// The disc images' types of shared-mime-info that the player opens: .iso, .cue, .img and .chd (a .bin
// has no type of its own, nor have an .nrg, a .ccd or an .mds).
const QStringList discImageTypes = {
    QStringLiteral("application/x-cd-image"), QStringLiteral("application/x-cue"),
    QStringLiteral("application/x-raw-disk-image"), QStringLiteral("application/x-mame-chd")};

// The types the launcher entry declares.
QStringList entryMimeTypes()
{
    const QByteArray entry = readAll(desktopEntry);
    const qsizetype at = entry.indexOf("\nMimeType=");
    if (at < 0)
        return {};
    const QString line = QString::fromUtf8(entry.mid(at + 10, entry.indexOf('\n', at + 1) - at - 10));
    return line.split(u';', Qt::SkipEmptyParts);
}

QByteArray packed(int width, int height)
{
    QByteArray file(32, '\0');
    file[16] = char(width);
    file[20] = char(height);
    return file + QByteArray(width * height * 3, '\x40');
}

QByteArray wave()
{
    QByteArray w(
        "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0", 44);
    return w;
}
} // namespace

class TestDesktopFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_data;
    QString m_gio;

    QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the private folder: the system's own database and the user's are left out, so the
        // answers come from the freedesktop types and ours alone.
        env.insert(QStringLiteral("XDG_DATA_DIRS"), m_data.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_data.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_data.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        // GIO offers an entry only when its program is on the path.
        env.insert(QStringLiteral("PATH"),
                   QFileInfo(QStringLiteral(QW_PLAYER)).path() + u':' + env.value(QStringLiteral("PATH")));
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            qWarning() << program << args << p.readAllStandardError();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        m_gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (update.isEmpty() || m_gio.isEmpty())
            QSKIP("update-mime-database or gio is not installed");
        QVERIFY(m_data.isValid());
        QDir root(m_data.path());
        QVERIFY(root.mkpath(QStringLiteral("mime/packages")) && root.mkpath(QStringLiteral("applications")));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                            m_data.filePath(QStringLiteral("mime/packages/freedesktop.org.xml"))));
        QVERIFY(QFile::copy(mimePackage, m_data.filePath(QStringLiteral("mime/packages/qwplayer.xml"))));
        QVERIFY(QFile::copy(desktopEntry,
                            m_data.filePath(QStringLiteral("applications/org.qwplayer.QWPlayer.desktop"))));
        QProcess p;
        p.start(update, {QStringLiteral("-V"), m_data.filePath(QStringLiteral("mime"))});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // The tool reports a malformed or unknown element on its error output but carries on.
        const QByteArray complaints = p.readAllStandardError();
        QVERIFY2(!complaints.contains("rror") && !complaints.contains("nknown"), complaints.constData());
        QVERIFY(QFile::exists(m_data.filePath(QStringLiteral("mime/image/x-qwc.xml"))));
        const QString desktopUpdate =
            QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
        if (!desktopUpdate.isEmpty())
            QCOMPARE(QProcess::execute(desktopUpdate, {m_data.filePath(QStringLiteral("applications"))}), 0);
    }

    void package_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("glob");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("icon");
        QTest::newRow("sound") << "audio/x-qwv"
                               << "*.QWV"
                               << "audio/x-wav"
                               << "audio-x-generic";
        QTest::newRow("music") << "audio/x-qwm"
                               << "*.QWM"
                               << "audio/midi"
                               << "audio-x-generic";
        QTest::newRow("QWC") << "image/x-qwc"
                             << "*.QWC"
                             << ""
                             << "image-x-generic";
        QTest::newRow("QWD") << "image/x-qwd"
                             << "*.QWD"
                             << ""
                             << "image-x-generic";
    }
    void package()
    {
        QFETCH(QString, type);
        QFETCH(QString, glob);
        QFETCH(QString, parent);
        QFETCH(QString, icon);
        const auto types = parsePackage(readAll(mimePackage));
        QCOMPARE(types.size(), 4);
        QVERIFY(types.contains(type));
        const MimeType& t = types[type];
        QCOMPARE(t.globs, QStringList{glob});
        QCOMPARE(t.caseSensitive, QList<bool>{true});
        QVERIFY2(!t.magic, "a magic rule would take over files that are not ours");
        QCOMPARE(t.parents, parent.isEmpty() ? QStringList() : QStringList{parent});
        QCOMPARE(t.icons, QStringList{icon});
        QCOMPARE(QSet<QString>(t.comments.begin(), t.comments.end()),
                 (QSet<QString>{QString(), QStringLiteral("ja")}));

        // The launcher entry offers the player for every type, and GIO knows it for it.
        QVERIFY(readAll(desktopEntry).contains("\nExec=qwplayer %f\n"));
        const QStringList declared = entryMimeTypes();
        QVERIFY(declared.contains(type));
        QCOMPARE(declared.size(), 4 + discImageTypes.size()); // the game's four and the disc images'
        QVERIFY2(run(m_gio, {QStringLiteral("mime"), type}).contains(u"org.qwplayer.QWPlayer.desktop"),
                 qPrintable(type));
    }

    // A disc image is offered to the player, as its default where nothing else takes the type: GIO's
    // default for the type, and xdg-mime's where it is installed. Which files have the types is in
    // the content types' table.
    void discImages_data()
    {
        QTest::addColumn<QString>("type");
        for (const QString& type : discImageTypes)
            QTest::newRow(qPrintable(type)) << type;
    }
    void discImages()
    {
        QFETCH(QString, type);
        QVERIFY(entryMimeTypes().contains(type));
        const QString handlers = run(m_gio, {QStringLiteral("mime"), type});
        QVERIFY2(handlers.section(u'\n', 0, 0).contains(u"org.qwplayer.QWPlayer.desktop"),
                 qPrintable(handlers));
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (!xdgMime.isEmpty())
            QCOMPARE(run(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type}).trimmed(),
                     QStringLiteral("org.qwplayer.QWPlayer.desktop"));
    }

    // The manual page knows what the program does: every key of the README's key table, every
    // subcommand, what the window opens, disc images, dropping and the whole-list save; and the
    // README no longer says that a disc image is not opened.
    void manualPage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("wanted"); // a text of the file's source
        QTest::addColumn<bool>("present");
        const QString text = QString::fromUtf8(readAll(readme));
        const qsizetype table = text.indexOf(QStringLiteral("\n| Key | What it does |\n"));
        QVERIFY(table >= 0);
        const QRegularExpression key(QStringLiteral("(?:(?:Ctrl|Shift|Alt)\\+)+(?:F\\d+|[A-Z][a-z]+|wheel|[A-"
                                                    "Z0-9=])|\\b(?:F\\d+|Esc|Enter|Space|Tab)\\b"));
        int keys = 0;
        for (const QString& line :
             text.mid(table + 1).section(QStringLiteral("\n\n"), 0, 0).split(u'\n').mid(2))
            for (const QRegularExpressionMatch& m : key.globalMatch(line.section(u'|', 1, 1))) {
                QTest::addRow("key %s", qPrintable(m.captured())) << manualSource << m.captured() << true;
                ++keys;
            }
        QVERIFY(keys >= 10);
        for (const char* wanted : {".B qwplayer export", ".B qwplayer convert", ".B qwplayer thumbnail",
                                   ".RI [ FILE | FOLDER | IMAGE ]", ".SH KEYS", ".SH DISC IMAGES",
                                   "dropping it", ".SH SAVING THE WHOLE LIST", "Ctrl+Shift+S"})
            QTest::newRow(wanted) << manualSource << QString::fromUtf8(wanted) << true;
        QTest::newRow("README: images are opened") << readme << "A disc image is not opened yet" << false;
    }
    void manualPage()
    {
        QFETCH(QString, file);
        QFETCH(QString, wanted);
        QFETCH(bool, present);
        const QString text = QString::fromUtf8(readAll(file)).simplified();
        QVERIFY2(text.contains(wanted) == present, qPrintable(wanted));
    }

    void contentType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("game sound") << "CHIME.QWV" << wave() << "audio/x-qwv";
        QTest::newRow("game music") << "TUNE.QWM" << QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14)
                                    << "audio/x-qwm";
        QTest::newRow("QWC") << "SUNSET.QWC" << packed(4, 2) << "image/x-qwc";
        QTest::newRow("QWD") << "RINGS.QWD" << packed(4, 2) << "image/x-qwd";
        // An ordinary wave without an extension keeps its type: no magic of ours takes it over.
        QTest::newRow("extensionless wave") << "recording" << wave() << "audio/x-wav";
        QTest::newRow("ordinary wave") << "take.wav" << wave() << "audio/x-wav";
        // Lower and mixed case are not the player's: it would not list them.
        QTest::newRow("lower-case sound") << "chime.qwv" << wave() << "audio/x-wav";
        QTest::newRow("lower-case picture") << "sunset.qwc" << packed(4, 2) << "application/octet-stream";
        QTest::newRow("mixed-case picture") << "Sunset.Qwc" << packed(4, 2) << "application/octet-stream";
        // The disc images the player opens, in any case of their names.
        QTest::newRow("ISO 9660 image")
            << "GAME.iso" << QByteArray(40 * 2048, '\0') << "application/x-cd-image";
        QTest::newRow("upper-case iso")
            << "game.ISO" << QByteArray(40 * 2048, '\0') << "application/x-cd-image";
        QTest::newRow("cue sheet") << "GAME.cue"
                                   << QByteArray("FILE \"GAME.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
                                                 "    INDEX 01 00:00:00\r\n")
                                   << "application/x-cue";
        QTest::newRow("raw image") << "GAME.img" << QByteArray(40 * 2352, '\0')
                                   << "application/x-raw-disk-image";
        QTest::newRow("compressed hunks")
            << "GAME.chd" << QByteArray("MComprHD").leftJustified(124, '\0') << "application/x-mame-chd";
    }
    void contentType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir files;
        const QString path = files.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const QString info = run(m_gio, {QStringLiteral("info"), QStringLiteral("-a"),
                                         QStringLiteral("standard::content-type"), path});
        QVERIFY2(info.contains(QStringLiteral("standard::content-type: ") + expected + u'\n'),
                 qPrintable(info));
    }
};

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
