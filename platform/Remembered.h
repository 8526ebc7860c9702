#pragma once
// The user's own choices of the new features, kept between runs in ~/.config/qwplayer/: the language, the
// volume and the thumbnail gallery's size and place. Nothing the window sets at start is kept: that is set
// afresh each time.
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
} // namespace Remembered
