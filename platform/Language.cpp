/*
 * Settles whether texts are shown in Japanese or English and loads the translators for that
 * choice. A language from the command line is held in g_asked, in memory, while the menu's choice
 * goes through QSettings under the key "language". TakeLanguageArgument has to run before
 * ChosenLanguage is read, and its result is what InstallLanguage is meant to receive.
 */
#include "platform/Language.h"

#include "platform/Remembered.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <cstring>
#include <optional>

namespace
{
std::optional<UiLanguage> g_asked;

// The match is exact and case-sensitive: "EN" or "en_US" gives nullopt, and the caller decides
// what that means.
std::optional<UiLanguage> languageOfCode(const QString& code)
{
    if (code == u"en")
        return UiLanguage::English;
    if (code == u"ja")
        return UiLanguage::Japanese;
    return std::nullopt;
}

} // namespace

bool TakeLanguageArgument(int& argc, char** argv, QString* badCode)
{
    if (argc < 2)
        return true;
    const char* first = argv[1];
    int taken = 0;
    QString code;
    if (std::strcmp(first, "--lang") == 0) {
        // "--lang" as the last argument has no code after it; a null QString reports that.
        if (argc < 3) {
            *badCode = QString();
            return false;
        }
        code = QString::fromUtf8(argv[2]);
        taken = 2;
    } else if (std::strncmp(first, "--lang=", 7) == 0) {
        code = QString::fromUtf8(first + 7);
        taken = 1;
    } else {
        return true;
    }
    const std::optional<UiLanguage> language = languageOfCode(code);
    if (!language) {
        *badCode = code;
        return false;
    }
    g_asked = *language;
    // For qwplayer --lang en export a b, argc is 6 and taken 2, so i runs from 1 to 4, argv[4]
    // receives the null and argc becomes 4.
    for (int i = 1; i + taken <= argc; ++i)
        argv[i] = argv[i + taken]; // argv[argc] is the null pointer, moved along
    argc -= taken;
    return true;
}

void AskForLanguage(UiLanguage language)
{
    g_asked = language;
}

void ForgetAskedLanguage()
{
    g_asked.reset();
}

UiLanguage RememberedLanguage()
{
    return languageOfCode(Remembered::Store().value(QStringLiteral("language")).toString())
        .value_or(UiLanguage::Japanese);
}

void RememberLanguage(UiLanguage language)
{
    QSettings s = Remembered::Store();
    s.setValue(QStringLiteral("language"),
               language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("ja"));
    s.sync();
}

UiLanguage ChosenLanguage()
{
    if (g_asked)
        return *g_asked;
    // An unknown code here falls through to the remembered choice instead of being refused.
    if (const std::optional<UiLanguage> fromEnvironment =
            languageOfCode(QString::fromLocal8Bit(qgetenv("QW_LANG"))))
        return *fromEnvironment;
    return RememberedLanguage();
}

std::vector<std::unique_ptr<QTranslator>> InstallLanguage(UiLanguage language)
{
    std::vector<std::unique_ptr<QTranslator>> installed;
    auto install = [&installed](const QString& name, const QString& folder) {
        auto translator = std::make_unique<QTranslator>();
        // A translator that fails to load is destroyed here, and its texts stay in their source
        // language.
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator.get()))
            installed.push_back(std::move(translator));
    };
    if (language == UiLanguage::English) {
        // Qt's own texts are English already.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        install(QStringLiteral("qwplayer_en"), QStringLiteral(":/i18n"));
    } else {
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        install(QStringLiteral("qt_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    return installed;
}
