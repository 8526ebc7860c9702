#include "app/CommandLine.h"

#include "app/Thumbnail.h"
#include "export/ExportCommand.h"
#include "platform/Console.h"
#include "platform/Messages.h"
#include "platform/Names.h"

#include <QCoreApplication>
#include <cstdio>

using namespace CommandLineText;

int RunCommandLine(int argc, char* argv[])
{
    if (argc < 2)
        return -1;
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << EntryTextFromBytes(QByteArray(argv[i]));
    const QString first = words.takeFirst();
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h")) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (first == QStringLiteral("--version")) {
        std::fputs(VersionText, stdout);
        return 0;
    }
    // The file manager's thumbnailer.
    if (first == QStringLiteral("thumbnail"))
        return RunThumbnail(argc - 2, argv + 2);
    if (first == QStringLiteral("export") || first == QStringLiteral("convert")) {
        // The conversions need no display: a core application is enough.
        QCoreApplication app(argc, argv);
        return first == QStringLiteral("export") ? RunExport(words) : RunConvert(words);
    }
    if (first == QStringLiteral("--"))
        return -1; // a path to open in the window follows
    if (first.startsWith(u'-'))
        return UsageError(BadArgumentText.arg(first));
    return -1; // a path of another kind is opened in the window
}
