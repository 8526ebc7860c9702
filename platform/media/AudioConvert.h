#pragma once
// Conversions of sounds to files, done by the audio module (libqwaudio.so) so that the sound libraries
// are loaded only when a conversion needs them; the platform context hands out the module's converter.
// Every function is safe to call from many threads.
#include <QByteArray>
#include <QString>

#include "platform/media/SynthSettings.h"

class AudioConverter
{
public:
    enum class Outcome { Converted, KeptAsWave, Failed };
    virtual ~AudioConverter() = default;
    // A wave file's bytes as FLAC. KeptAsWave (with the reason in why) when FLAC cannot hold the
    // samples (32-bit or float, more than 8 channels, a rate FLAC refuses) or the data is no wave
    // the converter can decode: the caller then keeps the wave as it is.
    virtual Outcome waveToFlac(const QByteArray& wave, QByteArray& flac, QString& why) = 0;
    // A Standard MIDI File rendered through the soundfont to a 16-bit stereo WAV or FLAC file. At the
    // piece's last tick every note is released; rendering goes on until no voice sounds, at most 10 s.
    // Uses synthesizers of its own, at most maxSynths of them at once (one per rendering thread).
    virtual bool renderMidi(const QByteArray& smf, bool flac, QByteArray& out, QString& why) = 0;
    virtual void setMaxSynths(int count) = 0;
    // The soundfont and effects of the renderings that start from now on; loads nothing.
    virtual void setSynthSettings(const SynthSettings& settings) = 0;
    // Loads a synthesizer for the settings now, kept for the next rendering; false, with the reason
    // naming the soundfont, when it cannot be loaded.
    virtual bool loadSynth(QString& why) = 0;
};
