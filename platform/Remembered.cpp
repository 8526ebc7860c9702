#include "platform/Remembered.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace
{
const QString VolumeKey = QStringLiteral("playback/volume");
const QString GalleryKey = QStringLiteral("gallery/geometry");
const QString SoundFontKey = QStringLiteral("synth/soundfont");
const QString ReverbKey = QStringLiteral("synth/reverb");
const QString ChorusKey = QStringLiteral("synth/chorus");

QString g_askedFont;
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

SynthSettings Synth()
{
    const QSettings store = Store();
    SynthSettings settings;
    settings.soundFont = store.value(SoundFontKey).toString();
    settings.reverb = store.value(ReverbKey, true).toBool();
    settings.chorus = store.value(ChorusKey, true).toBool();
    return settings;
}

void SetSoundFont(const QString& font)
{
    if (font.isEmpty())
        Store().remove(SoundFontKey);
    else
        Store().setValue(SoundFontKey, font);
}

void SetReverb(bool on)
{
    Store().setValue(ReverbKey, on);
}

void SetChorus(bool on)
{
    Store().setValue(ChorusKey, on);
}

void AskForSoundFont(const QString& font)
{
    g_askedFont = font;
}

QString AskedSoundFont()
{
    return g_askedFont;
}

SynthSettings ChosenSynth()
{
    SynthSettings settings = Synth();
    if (!g_askedFont.isEmpty())
        settings.soundFont = g_askedFont;
    return settings;
}
} // namespace Remembered
