#pragma once
// The audio module's one object (libqwaudio.so): the player's back end and the converter, which share
// the module's sound libraries. The module's factory makes a new one on each call; the platform context
// makes one, on the first sound or conversion, and deletes it before the program ends, which closes the
// device and frees the synthesizers. The module holds no state of its own outside this object.
#include "platform/media/AudioBackend.h"
#include "platform/media/AudioConvert.h"

class SoundModule
{
public:
    virtual ~SoundModule() = default;
    // What plays the window's sounds: one device, one synthesizer.
    virtual AudioBackend& backend() = 0;
    // What converts sounds to files, from any thread, on synthesizers of its own.
    virtual AudioConverter& converter() = 0;
};

// The module's one entry point; the caller owns what it returns.
extern "C" SoundModule* qw_sound_module();
