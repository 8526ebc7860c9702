#pragma once
// The user's own choices of the new features, kept between runs in ~/.config/qwplayer/: the language and
// the volume. Nothing the window sets at start is kept: that is set afresh each time.
#include <QSettings>

namespace Remembered
{
// Where the choices are kept, for every part that remembers one (the volume here, the language).
QSettings Store();

// The playback volume, 0 to 1 (a linear gain); 1 until one is chosen.
double Volume();
void SetVolume(double volume);
} // namespace Remembered
