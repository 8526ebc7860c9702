#include "app/CommandLine.h"

#include "app/Thumbnail.h"
#include "export/ExportCommand.h"
#include "platform/Console.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "platform/Names.h"

#include <QCoreApplication>
#include <cstdio>

using namespace CommandLineText;

int RunCommandLine(int& argc, char* argv[])
{
    // "--lang en" may stand before anything else; the rest is read as without it.
    // Messages are read once Qt's application and the language's texts are there.
    auto inLanguage = [&argc, argv](const auto& work) {
        QCoreApplication app(argc, argv);
        const auto translators = InstallLanguage(ChosenLanguage());
        return work();
    };
    QString badLanguage;
    if (!TakeLanguageArgument(argc, argv, &badLanguage))
        return inLanguage([&] {
            return UsageError(badLanguage.isEmpty()
                                  ? MissingValueText.arg(QStringLiteral("--lang"))
                                  : BadValueText.arg(QStringLiteral("--lang"), badLanguage));
        });
    if (argc < 2)
        return -1;
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << EntryTextFromBytes(QByteArray(argv[i]));
    const QString first = words.takeFirst();
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h"))
        return inLanguage([] {
            std::fputs(HelpText.toString().toUtf8().constData(), stdout);
            return 0;
        });
    if (first == QStringLiteral("--version")) {
        std::fputs(VersionText, stdout);
        return 0;
    }
    // The file manager's thumbnailer.
    if (first == QStringLiteral("thumbnail"))
        return RunThumbnail(argc - 2, argv + 2);
    if (first == QStringLiteral("export") || first == QStringLiteral("convert")) {
        // The conversions need no display: a core application is enough.
        return inLanguage(
            [&] { return first == QStringLiteral("export") ? RunExport(words) : RunConvert(words); });
    }
    if (first == QStringLiteral("--"))
        return -1; // a path to open in the window follows
    if (first.startsWith(u'-'))
        return inLanguage([&] { return UsageError(BadArgumentText.arg(first)); });
    return -1; // a path of another kind is opened in the window
}
