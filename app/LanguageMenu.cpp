#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "platform/controls/Dialogs.h"

// The menu item for the language, on the right-click menu of the column of controls (the panel, and
// the captions, boxes and buttons on it that have no menu of their own): checked while the program is
// English. The choice is kept for the next start; the window's texts stay as they are until then.
// The synthesizer's items follow it, as on the picture area's menu.
void TQWForm::buildLanguageAction()
{
    LanguageAction = new QAction(WindowText::EnglishMenuItem(), this);
    LanguageAction->setCheckable(true);
    LanguageAction->setChecked(ChosenLanguage() == UiLanguage::English);
    connect(LanguageAction, &QAction::triggered, this, [](bool english) {
        Application->Guard([english] {
            RememberLanguage(english ? UiLanguage::English : UiLanguage::Japanese);
            ShowMessage(english ? WindowText::EnglishFromNextStart() : WindowText::JapaneseFromNextStart());
        });
    });
    Panel1->setContextMenuPolicy(Qt::ActionsContextMenu);
    Panel1->addAction(LanguageAction);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    Panel1->addActions({separator, SoundFontAction, DefaultSoundFontAction, ReverbAction, ChorusAction});
}
