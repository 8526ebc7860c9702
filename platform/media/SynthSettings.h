#pragma once
// What the synthesizers play MIDI with, the player's and the converter's alike: the soundfont and the
// two effects. The user's choice; the program remembers it (platform/Remembered.h).
#include <QString>

struct SynthSettings {
    // Empty: the General MIDI soundfont the system's packages install.
    QString soundFont;
    bool reverb = true;
    bool chorus = true;
    bool operator==(const SynthSettings&) const = default;
};
