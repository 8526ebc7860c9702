#pragma once
// The user's own choices of the new features, kept between runs in ~/.config/qwplayer/: the language,
// the volume, the soundfont and the synthesizer's effects, and the thumbnail gallery's size and place.
// Nothing the window sets at start is kept: that is set afresh each time.
#include "platform/media/SynthSettings.h"

#include <QSettings>

namespace Remembered
{
// Where the choices are kept, for every part that remembers one (the volume here, the language).
QSettings Store();

// The playback volume, 0 to 1 (a linear gain); 1 until one is chosen.
double Volume();
void SetVolume(double volume);

// The thumbnail gallery's size and place (QWidget::saveGeometry); empty until it has been closed once.
QByteArray GalleryGeometry();
void SetGalleryGeometry(const QByteArray& geometry);
// The soundfont (empty: the system's) and the effects, as last chosen; each remembered by itself.
SynthSettings Synth();
void SetSoundFont(const QString& font);
void SetReverb(bool on);
void SetChorus(bool on);
// The soundfont named on the command line (--soundfont) for this run alone; empty for none.
void AskForSoundFont(const QString& font);
QString AskedSoundFont();
// What this run plays with: the remembered settings, with the soundfont asked for in place of the
// remembered one.
SynthSettings ChosenSynth();
} // namespace Remembered
