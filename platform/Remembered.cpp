#include "platform/Remembered.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace
{
QSettings settings()
{
    return QSettings(QStringLiteral("qwplayer"), QStringLiteral("qwplayer"));
}
const QString VolumeKey = QStringLiteral("playback/volume");
} // namespace

namespace Remembered
{
double Volume()
{
    bool ok = false;
    const double volume = settings().value(VolumeKey, 1.0).toDouble(&ok);
    return ok && std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
}

void SetVolume(double volume)
{
    settings().setValue(VolumeKey, std::clamp(volume, 0.0, 1.0));
}
} // namespace Remembered
