// The synthesizer's menu items: the soundfont MIDI plays with and its two effects, each remembered
// for the next run. A soundfont is loaded when it is chosen, so that one that cannot be loaded is told
// at once, while the one before stays.
#include "app/Unit1.h"

#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Remembered.h"
#include "platform/controls/Dialogs.h"
#include "platform/media/AudioBackend.h"

#include <QTimer>

namespace
{
// Where the system's packages install their soundfonts: the dialog opens there at first.
const QString SoundFontFolder = QStringLiteral("/usr/share/sounds/sf2");
} // namespace

QList<QAction*> TQWForm::buildSynthActions()
{
    const SynthSettings chosen = Remembered::ChosenSynth();
    Platform().setSynthSettings(chosen);
    SoundFontAction = new QAction(ViewText::ChooseSoundFont, this);
    DefaultSoundFontAction = new QAction(ViewText::DefaultSoundFont, this);
    ReverbAction = new QAction(ViewText::Reverb, this);
    ReverbAction->setCheckable(true);
    ReverbAction->setChecked(chosen.reverb);
    ChorusAction = new QAction(ViewText::Chorus, this);
    ChorusAction->setCheckable(true);
    ChorusAction->setChecked(chosen.chorus);
    auto wire = [this](QAction* action, void (TQWForm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Application->Guard([=, this] { (this->*handler)(); }); });
    };
    wire(SoundFontAction, &TQWForm::SoundFontActionExecute);
    wire(DefaultSoundFontAction, &TQWForm::DefaultSoundFontActionExecute);
    wire(ReverbAction, &TQWForm::ReverbActionExecute);
    wire(ChorusAction, &TQWForm::ChorusActionExecute);
    // A soundfont named on the command line is tried once the window shows; the remembered one stays
    // when it cannot be loaded.
    if (!Remembered::AskedSoundFont().isEmpty())
        QTimer::singleShot(0, this, [this] {
            Application->Guard([this] {
                const QString asked = Remembered::AskedSoundFont();
                SynthSettings remembered = Platform().synthSettings();
                remembered.soundFont = Remembered::Synth().soundFont;
                Platform().setSynthSettings(remembered);
                UseSoundFont(asked);
            });
        });
    return {SoundFontAction, DefaultSoundFontAction, ReverbAction, ChorusAction};
}

bool TQWForm::UseSoundFont(const QString& Font)
{
    const SynthSettings before = Platform().synthSettings();
    SynthSettings wanted = before;
    wanted.soundFont = Font;
    Platform().setSynthSettings(wanted);
    QString error;
    bool loaded = false;
    try {
        loaded = Platform().audio().loadSynth(error);
    } catch (...) {
        Platform().setSynthSettings(before);
        throw;
    }
    if (loaded)
        return true;
    Platform().setSynthSettings(before);
    Platform().audio(); // the back end goes back to the settings before
    ShowMessage(error);
    return false;
}

void TQWForm::SoundFontActionExecute()
{
    const QString now = Platform().synthSettings().soundFont;
    const QString font = ChooseFileToOpen(ViewText::SoundFontTitle, ViewText::SoundFontFilter,
                                          now.isEmpty() ? SoundFontFolder : now);
    if (!font.isEmpty() && UseSoundFont(font))
        Remembered::SetSoundFont(font);
}

void TQWForm::DefaultSoundFontActionExecute()
{
    if (UseSoundFont(QString()))
        Remembered::SetSoundFont(QString());
}

void TQWForm::UseEffects()
{
    SynthSettings wanted = Platform().synthSettings();
    wanted.reverb = ReverbAction->isChecked();
    wanted.chorus = ChorusAction->isChecked();
    Platform().setSynthSettings(wanted);
    // The sound that plays hears it at once; otherwise the next one takes it, and the module is not
    // loaded for it.
    if (MediaPlayer1->IsOpen())
        Platform().audio();
}

void TQWForm::ReverbActionExecute()
{
    UseEffects();
    Remembered::SetReverb(ReverbAction->isChecked());
}

void TQWForm::ChorusActionExecute()
{
    UseEffects();
    Remembered::SetChorus(ChorusAction->isChecked());
}
