#pragma once
// The listener's own choices, kept between runs in the user's settings (~/.config/qwplayer/). Only
// these are kept: what the window sets at start is set afresh each time.
namespace Remembered
{
// The playback volume, 0 to 1 (a linear gain); 1 until one is chosen.
double Volume();
void SetVolume(double volume);
} // namespace Remembered
