#include "app/CommandLine.h"

#include "app/Thumbnail.h"
#include "export/ExportCommand.h"
#include "platform/Console.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/Remembered.h"
#include "platform/media/AudioConvert.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>

using namespace CommandLineText;

namespace
{
// The options QApplication and QGuiApplication take from any program's command line, and those of the
// X11 platform; Qt reads each with one dash or two. -qmljsdebugger is taken in its "=" form only.
constexpr const char* QtOptionsWithValue[] = {
    "style",
    "stylesheet",
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "display",
    "geometry",
    "name",
    "title",
    "visual",
    "ncols",
    "im",
    "inputstyle",
};
constexpr const char* QtFlags[] = {"reverse", "widgetcount", "nograb",     "dograb",
                                   "sync",    "cmap",        "testability"};
constexpr const char* QtOptionsWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

// The option's name without its dashes; nullptr when the word is no option.
const char* optionName(const char* word)
{
    if (word[0] != '-' || word[1] == 0)
        return nullptr;
    return word[1] == '-' ? word + 2 : word + 1;
}

bool isOneOf(const char* name, const auto& names)
{
    for (const char* n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

// Takes "--soundfont FILE" (or "--soundfont=FILE") out of the words wherever it stands before "--",
// and asks for that soundfont for this run; false when the option has no file after it.
bool takeSoundFont(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return true;
        int taken = 0;
        const char* font = nullptr;
        if (std::strcmp(argv[i], "--soundfont") == 0) {
            if (i + 1 >= argc)
                return false;
            font = argv[i + 1];
            taken = 2;
        } else if (std::strncmp(argv[i], "--soundfont=", 12) == 0) {
            font = argv[i] + 12;
            taken = 1;
        } else {
            continue;
        }
        if (*font == 0)
            return false;
        Remembered::AskForSoundFont(QFile::decodeName(font));
        for (int j = i; j + taken <= argc; ++j)
            argv[j] = argv[j + taken]; // argv[argc] is the null pointer, moved along
        argc -= taken;
        --i;
    }
    return true;
}

// The synthesizers of export and convert play with the remembered settings, and with the soundfont
// asked for; one that cannot be loaded ends the run before anything is done.
int useChosenSoundFont()
{
    Platform().setSynthSettings(Remembered::ChosenSynth());
    if (Remembered::AskedSoundFont().isEmpty())
        return ExitOk;
    QString why;
    AudioConverter* converter = Platform().converter(why);
    if (converter && converter->loadSynth(why))
        return ExitOk;
    PrintError(why);
    return ExitBadArguments;
}

bool startsWithOneOf(const char* name, const auto& prefixes)
{
    for (const char* p : prefixes)
        if (std::strncmp(name, p, std::strlen(p)) == 0)
            return true;
    return false;
}
} // namespace

CommandLineWords SplitQtOptions(int argc, char* argv[])
{
    CommandLineWords words;
    if (argc < 1)
        return words;
    words.qt.push_back(argv[0]);
    words.ours.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* name = optionsEnded ? nullptr : optionName(argv[i]);
        if (name == nullptr) {
            words.ours.push_back(argv[i]);
            continue;
        }
        if (std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
            words.ours.push_back(argv[i]);
            continue;
        }
        // An option that wants a value and has none is not Qt's: Qt leaves it too.
        const bool withValue = isOneOf(name, QtOptionsWithValue) && i + 1 < argc;
        if (withValue || isOneOf(name, QtFlags) || startsWithOneOf(name, QtOptionsWithEquals)) {
            words.namesStyle =
                words.namesStyle || std::strcmp(name, "style") == 0 || std::strncmp(name, "style=", 6) == 0;
            words.qt.push_back(argv[i]);
            if (withValue)
                words.qt.push_back(argv[++i]);
            continue;
        }
        words.ours.push_back(argv[i]);
    }
    return words;
}

int InLanguage(int& argc, char* argv[], const std::function<int()>& work)
{
    QCoreApplication app(argc, argv);
    const auto translators = InstallLanguage(ChosenLanguage());
    return work();
}

int RunCommandLine(int& argc, char* argv[])
{
    // "--lang en" may stand before anything else; the rest is read as without it.
    // Messages are read once Qt's application and the language's texts are there.
    auto inLanguage = [&argc, argv](const std::function<int()>& work) {
        return InLanguage(argc, argv, work);
    };
    QString badLanguage;
    if (!TakeLanguageArgument(argc, argv, &badLanguage))
        return inLanguage([&] {
            return UsageError(badLanguage.isEmpty() ? MissingValueText(QStringLiteral("--lang"))
                                                    : BadValueText(QStringLiteral("--lang"), badLanguage));
        });
    if (!takeSoundFont(argc, argv))
        return inLanguage([] { return UsageError(MissingValueText(QStringLiteral("--soundfont"))); });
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
        return inLanguage([&] {
            if (const int status = useChosenSoundFont(); status != ExitOk)
                return status;
            return first == QStringLiteral("export") ? RunExport(words) : RunConvert(words);
        });
    }
    if (first == QStringLiteral("--"))
        return -1; // a path to open in the window follows
    if (first.startsWith(u'-'))
        return inLanguage([&] { return UsageError(BadArgumentText(first)); });
    return -1; // a path of another kind is opened in the window
}
