#pragma once
// The hidden media player: open a sound file on a device, play it without waiting, ask whether it has
// stopped, close it. Output goes to one SDL audio device; wave data is decoded by libsndfile and MIDI
// is played by one FluidSynth synthesizer whose soundfont is loaded once. Those live in the audio back
// end, which is loaded on the first sound.
#include <QObject>
#include <QString>
#include <memory>

enum TMPDeviceTypes {
    dtAutoSelect,
    dtAVIVideo,
    dtCDAudio,
    dtDAT,
    dtDigitalVideo,
    dtMMMovie,
    dtOther,
    dtOverlay,
    dtScanner,
    dtSequencer,
    dtVCR,
    dtVideodisc,
    dtWaveAudio
};
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class SoundSource;

// The largest sound files the player reads, each whole, so that playing never touches a slow disc. Far
// above any real sound (a CD holds 650 MB); a larger file is refused before anything is read.
namespace SoundBounds
{
inline constexpr qint64 LargestWave = qint64(1) << 30; // 1 GiB: 100 minutes of CD-quality stereo
// 16 MiB: some 5 million MIDI events, which the synthesizer holds at about 20 times their file size.
inline constexpr qint64 LargestMidi = qint64(16) << 20;
} // namespace SoundBounds

class TMediaPlayer : public QObject
{
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* parent);
    ~TMediaPlayer() override;

    TMPDeviceTypes DeviceType = dtAutoSelect;
    QString FileName;

    // Closes an open device first, then opens FileName on the device DeviceType names (for
    // dtAutoSelect the one its extension picks). Finished when it returns; throws the media error
    // with a Japanese text saying why when the device cannot be opened, and then no device is open.
    void Open();
    // Starts playing and returns at once. A failure is recorded in Error, not raised.
    void Play();
    // Stopped once the sound has played to its end (and after open, before play); not ready while no
    // device is open.
    TMPModes Mode() const;
    // Stops and closes the open device at once, whatever plays, without waiting on the audio thread;
    // does nothing when none is open.
    void Close();
    bool IsOpen() const { return m_source != nullptr; }
    // Pauses the sound that plays (its mode is then paused, its position held) and resumes it. Either
    // does nothing unless the sound plays, or is paused; a resume that finds no device records the
    // failure in Error.
    void Pause();
    void Resume();
    bool Paused() const { return Mode() == mpPaused; }
    // Moves the sound that plays or is paused to a time, held to its length; a paused sound stays
    // paused. False when nothing plays or the sound cannot seek.
    bool Seek(double seconds);
    // The volume, 0 to 1, applied to the sound as a linear gain: to the one that plays at once, and to
    // every later one.
    double Volume() const { return m_volume; }
    void SetVolume(double volume);
    // 0, or the code of the last failed play.
    int Error() const { return m_error; }
    // Seconds played of the open sound (0 while none is open), and its length: from its frames, or for
    // MIDI from its tempo map and last tick; -1 when unknown.
    double Position() const;
    double Length() const { return m_source ? m_length : -1; }

signals:
    // A sound has started playing; the open device has been closed.
    void Started();
    void Closed();
    // The open sound was paused (true) or resumed.
    void PausedChanged(bool paused);
    // The open sound was moved to another time.
    void Seeked(double seconds);
    // The volume changed.
    void VolumeChanged(double volume);

private:
    std::shared_ptr<SoundSource> m_source;
    int m_error = 0;
    double m_length = -1;
    double m_volume = 1;
};
