#pragma once
// The interface between the media player and its audio back end, a module of its own (libqwaudio.so)
// that the player loads on the first sound.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

#include "platform/media/MediaPlayer.h"
#include "platform/media/SynthSettings.h"

// A sound the audio device pulls from. Only the audio thread renders it, and only it (or the thread
// that closes the device, once the audio thread has ended) holds what rendering needs.
class SoundSource
{
public:
    virtual ~SoundSource() = default;
    // Writes frames of interleaved stereo float samples; the rest of the buffer is left as silence.
    // Returns soon once the source is halted, whatever it was doing.
    virtual void render(float* out, int frames) = 0;
    // The device renders this source no more: frees what rendering held. It plays no more afterwards.
    virtual void release() {}
    virtual void start() = 0;
    // Never waits on the audio thread.
    virtual TMPModes mode() const = 0;
    // Seconds of the sound handed to the device since start, and its whole length (-1 when unknown).
    virtual double playedSeconds() const { return 0; }
    virtual double lengthSeconds() const { return -1; }
    // Moves the source to a time of the sound, from the window's thread; the next render starts
    // there, and the position reads that time at once. False when this source cannot seek.
    virtual bool seek(double /*seconds*/) { return false; }
    // Stops the source at once, from any thread.
    void halt() { m_halted.store(true); }
    bool halted() const { return m_halted.load(); }
    // A paused source renders silence and holds its position; its mode is paused while it would
    // otherwise play.
    void setPaused(bool paused) { m_paused.store(paused); }
    bool paused() const { return m_paused.load(); }

protected:
    // The mode of a source that would play now: paused while it is paused.
    TMPModes playingMode() const { return paused() ? mpPaused : mpPlaying; }

private:
    std::atomic<bool> m_halted{false};
    std::atomic<bool> m_paused{false};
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
    // Opens the one audio device unless it is open. It closes by itself once nothing has played for a
    // few seconds, and opens again on the next sound.
    virtual bool openDevice(QString& error) = 0;
    // Starts a source and makes it the one the device plays; false when no device can be had.
    virtual bool play(const std::shared_ptr<SoundSource>& source) = 0;
    // Halts whatever plays and returns at once; the audio thread lets go of it soon after.
    virtual void stop() = 0;
    // The gain the device applies to whatever it plays, 0 to 1, from the next period on.
    virtual void setVolume(double /*gain*/) {}
    // Pauses or resumes the source that plays, at once; a paused source keeps what it needs to go on,
    // even once the idle device has closed. False when resuming needs a device and none can be had.
    virtual bool pause(const std::shared_ptr<SoundSource>& source, bool paused)
    {
        source->setPaused(paused);
        return true;
    }
    // The soundfont and effects for MIDI: the effects from the next period on, the soundfont from the
    // next piece opened on (the one that plays keeps its own). Loads nothing.
    virtual void setSynthSettings(const SynthSettings& /*settings*/) {}
    // Loads the synthesizer for the settings now; false, with the reason naming the soundfont, when it
    // cannot be loaded. The synthesizer loaded before then stays, for the settings it was made for.
    virtual bool loadSynth(QString& /*error*/) { return true; }
};
