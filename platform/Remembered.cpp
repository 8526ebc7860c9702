#include "platform/Remembered.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace
{
const QString VolumeKey = QStringLiteral("playback/volume");
const QString GalleryKey = QStringLiteral("gallery/geometry");
} // namespace

namespace Remembered
{
QSettings Store()
{
    return QSettings(QStringLiteral("qwplayer"), QStringLiteral("qwplayer"));
}

double Volume()
{
    bool ok = false;
    const double volume = Store().value(VolumeKey, 1.0).toDouble(&ok);
    return ok && std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
}

void SetVolume(double volume)
{
    Store().setValue(VolumeKey, std::clamp(volume, 0.0, 1.0));
}

QByteArray GalleryGeometry()
{
    return Store().value(GalleryKey).toByteArray();
}

void SetGalleryGeometry(const QByteArray& geometry)
{
    Store().setValue(GalleryKey, geometry);
}
} // namespace Remembered
