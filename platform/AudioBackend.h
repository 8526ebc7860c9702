#pragma once
// The interface between the media player and its audio back end, a module of its own (libqwaudio.so)
// that the player loads on the first sound.
#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/MediaPlayer.h"

// A sound the audio device pulls from. render() runs on the audio thread, under the device lock.
class SoundSource
{
public:
    virtual ~SoundSource() = default;
    // Writes frames of interleaved stereo float samples; the rest of the buffer is left as silence.
    virtual void render(float* out, int frames) = 0;
    virtual void start() = 0;
    virtual TMPModes mode() const = 0;
    // Seconds of the sound handed to the device since start, and its whole length (-1 when unknown).
    virtual double playedSeconds() const { return 0; }
    virtual double lengthSeconds() const { return -1; }
};

class AudioBackend
{
public:
    virtual ~AudioBackend() = default;
    // Each gives no source, and the reason in error, when the data cannot be played. The name is the
    // file's as messages show it.
    virtual std::shared_ptr<SoundSource> openWave(QByteArray bytes, const QString& fileName,
                                                  QString& error) = 0;
    virtual std::shared_ptr<SoundSource> openMidi(QByteArray smf, QString& error) = 0;
    // Opens the one audio device on first use.
    virtual bool openDevice(QString& error) = 0;
    // Starts a source and makes it the one the device plays.
    virtual void play(const std::shared_ptr<SoundSource>& source) = 0;
    // Stops whatever plays; returns once the audio thread no longer uses it.
    virtual void stop() = 0;
    virtual quint64 audibleFrames() const = 0;
};

// The module's one entry point.
extern "C" AudioBackend* qw_audio_backend();
