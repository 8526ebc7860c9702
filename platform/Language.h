#pragma once
// The language of the program's texts. Japanese, whatever the locale's variables (LANG, LC_ALL,
// LANGUAGE) say; English only when asked for: "--lang en" on the command line, QW_LANG=en in the
// environment, or the window's menu item, remembered for the next start. Asked in that order: the
// command line over the environment over the remembered choice.
#include <QString>
#include <QTranslator>
#include <memory>
#include <vector>

enum class UiLanguage { Japanese, English };

// Takes "--lang CODE" or "--lang=CODE" from the front of the arguments, where it may stand before
// a command or a file, and asks for that language. False, with the arguments untouched, for a code
// that is neither "en" nor "ja" (the code is then in badCode).
bool TakeLanguageArgument(int& argc, char** argv, QString* badCode);

// The language the program shows: asked for on the command line, else by QW_LANG, else the
// remembered choice, else Japanese.
UiLanguage ChosenLanguage();
// The choice of the command line; tests set it too.
void AskForLanguage(UiLanguage language);
// Forgets the command line's choice: QW_LANG and the remembered choice decide again.
void ForgetAskedLanguage();

// The menu item's choice, kept in the user's settings (~/.config/qwplayer/qwplayer.conf).
UiLanguage RememberedLanguage();
void RememberLanguage(UiLanguage language);

// Installs, into the Qt application that exists, the texts of the chosen language: the program's
// English catalogue and no Qt translation for English; Qt's own Japanese texts for Japanese. Sets the
// default locale to match. The translators stay installed while the returned objects live.
std::vector<std::unique_ptr<QTranslator>> InstallLanguage(UiLanguage language);
