// The audio back end, loaded on the first sound so that starting the player does not pull in the sound
// libraries and their dependencies: one SDL audio device, wave data decoded by libsndfile, MIDI by one
// FluidSynth synthesizer whose soundfont is loaded once.
//
// Threads: the window's thread opens sources, starts and halts them, and never waits on the audio
// thread. The audio thread renders the current source and alone creates and frees what rendering needs
// (the MIDI players, whose timers the synthesizer runs while it renders). A keeper thread closes the
// device once nothing has played for a while; the next sound opens it again.
#include "platform/media/AudioBackend.h"
#include "platform/Messages.h"
#include "platform/media/MidiLength.h"
#include "platform/media/module/Parts.h"
#include "platform/media/module/SoundFiles.h"
#include "platform/media/module/Synth.h"

#include <SDL.h>
#include <fluidsynth.h>
#include <sndfile.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace
{
// A failure inside the back end; its text reaches the user.
struct BackendError {
    QString text;
};

namespace Text = AudioText;

constexpr int DeviceRate = 44100;
constexpr int DeviceChannels = 2;
// The device closes once nothing has played for this long: an open device keeps pulling silence (a
// paused one too), which holds a sound-server stream and keeps a core awake.
constexpr auto IdleTime = std::chrono::seconds(3);
// While a source plays, the keeper looks this often whether it has ended.
constexpr auto PlayingPoll = std::chrono::milliseconds(500);

// ---- owners of the C handles

struct SndfileClose {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
struct AudioStreamFree {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};
struct PlayerDelete {
    void operator()(fluid_player_t* player) const
    {
        fluid_player_stop(player);
        delete_fluid_player(player);
    }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileClose>;
using AudioStreamHandle = std::unique_ptr<SDL_AudioStream, AudioStreamFree>;
using PlayerHandle = std::unique_ptr<fluid_player_t, PlayerDelete>;

// ---- the one synthesizer

// The player's one synthesizer, made on the first piece with the chosen soundfont. Choosing another
// soundfont makes another synthesizer on the next piece; the piece that plays keeps the one it has.
class Synth
{
public:
    void choose(const SynthSettings& settings)
    {
        std::lock_guard lock(m_lock);
        m_chosen = settings;
        if (m_current && m_current->chosen.soundFont == settings.soundFont) {
            ApplyEffects(m_current->synth.get(), settings);
            m_current->chosen = settings;
        }
    }
    // The synthesizer for the chosen settings; throws, keeping the one made before, when its
    // soundfont cannot be loaded.
    std::shared_ptr<SynthParts> get()
    {
        std::lock_guard lock(m_lock);
        if (m_current && m_current->chosen.soundFont == m_chosen.soundFont)
            return m_current;
        QString error;
        std::unique_ptr<SynthParts> made = MakeSynth(m_chosen, DeviceRate, true, SynthTexts::Player, error);
        if (!made)
            throw BackendError{error};
        m_current = std::move(made);
        return m_current;
    }

private:
    std::mutex m_lock;
    SynthSettings m_chosen;
    std::shared_ptr<SynthParts> m_current;
};

// ---- the one audio device

class AudioDevice
{
public:
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the device unless it is open; throws when no device can be had. Waits only when the
    // keeper is closing the device at this very moment.
    void ensureOpen()
    {
        std::unique_lock lock(m_control);
        m_changed.wait(lock, [this] { return !m_closing; });
        if (m_device == 0)
            open();
        else
            SDL_PauseAudioDevice(m_device, 0); // a paused sound held it
        m_quietSince = std::chrono::steady_clock::now();
        m_changed.notify_all();
    }

    // Pauses or resumes a source. The device of the source that plays stops pulling at once; resuming
    // opens it again when it closed meanwhile. Throws when no device can be had.
    void pause(const std::shared_ptr<SoundSource>& source, bool paused)
    {
        std::unique_lock lock(m_control);
        m_changed.wait(lock, [this] { return !m_closing; });
        source->setPaused(paused);
        bool current = false;
        {
            std::lock_guard slot(m_slot);
            current = m_current == source;
        }
        if (current && !paused && m_device == 0)
            open();
        else if (current && m_device != 0)
            SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
        m_quietSince = std::chrono::steady_clock::now();
        m_changed.notify_all();
    }

    // Makes a source the one that plays (or none) and halts the one that played. Returns at once: the
    // audio thread lets go of the old source when it next asks for one.
    void setSource(std::shared_ptr<SoundSource> source)
    {
        std::shared_ptr<SoundSource> old;
        {
            std::lock_guard slot(m_slot);
            old = std::exchange(m_current, std::move(source));
        }
        if (old)
            old->halt();
        {
            std::lock_guard lock(m_control);
            m_quietSince = std::chrono::steady_clock::now();
        }
        m_changed.notify_all();
    }

    void setGain(float gain) { m_gain.store(gain); }

    ~AudioDevice()
    {
        {
            std::lock_guard lock(m_control);
            m_quit = true;
        }
        m_changed.notify_all();
        if (m_keeper.joinable())
            m_keeper.join();
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        if (m_active)
            m_active->release();
        m_active.reset();
        m_current.reset();
    }

private:
    // Under the control lock.
    void open()
    {
        if (!SDL_WasInit(SDL_INIT_AUDIO)) {
            // SDL would otherwise take over TERM and INT, which the program handles itself.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                throw BackendError{Text::NoDevice(QString::fromUtf8(SDL_GetError()))};
        }
        SDL_AudioSpec want{};
        want.freq = DeviceRate;
        want.format = AUDIO_F32SYS;
        want.channels = DeviceChannels;
        want.samples = 1024;
        want.callback = &AudioDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0)
            throw BackendError{Text::NoDevice(QString::fromUtf8(SDL_GetError()))};
        SDL_PauseAudioDevice(m_device, 0);
        if (!m_keeper.joinable())
            m_keeper = std::thread([this] { keep(); });
    }

    bool playing()
    {
        std::lock_guard slot(m_slot);
        return m_current && m_current->mode() == mpPlaying;
    }

    // The source that plays when it is paused: the device may close under it, but it goes on later.
    std::shared_ptr<SoundSource> pausedCurrent()
    {
        std::lock_guard slot(m_slot);
        return m_current && m_current->mode() == mpPaused ? m_current : nullptr;
    }

    // The keeper thread: closes the device once nothing has played for the idle time.
    void keep()
    {
        std::unique_lock lock(m_control);
        while (!m_quit) {
            if (m_device == 0) {
                m_changed.wait(lock);
                continue;
            }
            if (playing()) {
                m_quietSince = std::chrono::steady_clock::now();
                m_changed.wait_for(lock, PlayingPoll);
                continue;
            }
            const auto deadline = m_quietSince + IdleTime;
            if (std::chrono::steady_clock::now() < deadline) {
                m_changed.wait_until(lock, deadline);
                continue;
            }
            // Closing joins the audio thread, which takes a while: not under the lock.
            const SDL_AudioDeviceID device = std::exchange(m_device, 0);
            const std::shared_ptr<SoundSource> kept = pausedCurrent();
            m_closing = true;
            lock.unlock();
            SDL_CloseAudioDevice(device);
            if (m_active && m_active != kept)
                m_active->release();
            m_active.reset();
            lock.lock();
            m_closing = false;
            m_changed.notify_all();
        }
    }

    static void callback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<AudioDevice*>(userdata);
        std::fill(stream, stream + len, Uint8(0));
        std::shared_ptr<SoundSource> current;
        {
            std::lock_guard slot(self->m_slot);
            current = self->m_current;
        }
        if (current != self->m_active) {
            if (self->m_active)
                self->m_active->release();
            self->m_active = std::move(current);
        }
        if (!self->m_active || self->m_active->halted())
            return;
        auto* out = reinterpret_cast<float*>(stream);
        const int frames = len / int(sizeof(float) * DeviceChannels);
        self->m_active->render(out, frames);
        const float gain = self->m_gain.load();
        if (gain != 1.0f)
            std::transform(out, out + frames * DeviceChannels, out, [gain](float v) { return v * gain; });
    }

    // The gain the audio thread applies to what it renders.
    std::atomic<float> m_gain{1.0f};
    // The device, the keeper's state and the time since when nothing has played.
    std::mutex m_control;
    std::condition_variable m_changed;
    SDL_AudioDeviceID m_device = 0;
    bool m_closing = false;
    bool m_quit = false;
    std::chrono::steady_clock::time_point m_quietSince;
    std::thread m_keeper;
    // The source that plays; the audio thread holds this lock only to copy the pointer.
    std::mutex m_slot;
    std::shared_ptr<SoundSource> m_current;
    // The source the audio thread renders: the audio thread's alone while the device is open.
    std::shared_ptr<SoundSource> m_active;
};

// ---- wave data

class WaveSource final : public SoundSource
{
public:
    WaveSource(QByteArray bytes, const QString& fileName)
    {
        m_file = MemoryIo(std::move(bytes));
        SF_INFO info{};
        m_sndfile.reset(sf_open_virtual(m_file.io(), SFM_READ, &info, &m_file));
        if (!m_sndfile) {
            switch (sf_error(nullptr)) {
            case SF_ERR_SYSTEM:
                throw std::bad_alloc();
            case SF_ERR_MALFORMED_FILE:
                throw BackendError{Text::DamagedWave(fileName)};
            case SF_ERR_UNSUPPORTED_ENCODING:
                throw BackendError{Text::UnsupportedEncoding(fileName)};
            default:
                throw BackendError{Text::NotWave(fileName)};
            }
        }
        const int type = info.format & SF_FORMAT_TYPEMASK;
        if ((type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_RF64) ||
            info.channels < 1 || info.samplerate < 1)
            throw BackendError{Text::NotWave(fileName)};
        m_channels = info.channels;
        m_rate = info.samplerate;
        m_frames = info.frames;
        m_length = info.frames >= 0 ? double(info.frames) / info.samplerate : -1;
        // The converter holds back 1024 input frames before it gives anything, so that at the lowest
        // rates its output would come in pieces of tens of millions of frames (1 Hz: 45 million). Below
        // MinConverterRate each frame is first repeated, interpolated, to reach that rate.
        constexpr int MinConverterRate = 4000;
        m_factor = info.samplerate < MinConverterRate
                       ? (MinConverterRate + info.samplerate - 1) / info.samplerate
                       : 1;
        const qint64 converterRate = qint64(info.samplerate) * m_factor;
        m_stream.reset(SDL_NewAudioStream(AUDIO_F32SYS, DeviceChannels, int(converterRate), AUDIO_F32SYS,
                                          DeviceChannels, DeviceRate));
        if (!m_stream)
            throw BackendError{Text::UnplayableRate(fileName, info.samplerate)};
        // Each block converts to at most about MaxBlockOutput frames whatever the rates (one input frame
        // at the lowest rates), and holds at most MaxBlockSamples input samples.
        constexpr qint64 MaxBlockOutput = 8192;
        constexpr qint64 MaxBlockSamples = 65536;
        m_block = int(std::clamp<qint64>(MaxBlockOutput * converterRate / DeviceRate / m_factor, 1,
                                         std::max<qint64>(1, MaxBlockSamples / m_channels)));
    }

    void start() override { m_playing.store(true); }
    TMPModes mode() const override { return m_playing.load() ? playingMode() : mpStopped; }
    double playedSeconds() const override { return double(m_rendered.load()) / DeviceRate; }
    double lengthSeconds() const override { return m_length; }

    bool seek(double seconds) override
    {
        const qint64 frame =
            std::clamp<qint64>(qint64(std::llround(seconds * m_rate)), 0, std::max<qint64>(0, m_frames));
        m_rendered.store(quint64(std::llround(double(frame) * DeviceRate / m_rate)));
        m_seekTo.store(frame);
        return true;
    }

    void render(float* out, int frames) override
    {
        if (!m_playing.load() || paused())
            return;
        if (const qint64 to = m_seekTo.exchange(-1); to >= 0) {
            // Decoding starts again at that frame, the converter emptied of what came before.
            sf_seek(m_sndfile.get(), to, SEEK_SET);
            SDL_AudioStreamClear(m_stream.get());
            m_flushed = false;
            m_left = m_right = 0;
        }
        const int wanted = frames * DeviceChannels * int(sizeof(float));
        while (!m_flushed && !halted() && SDL_AudioStreamAvailable(m_stream.get()) < wanted)
            feed();
        const int got = SDL_AudioStreamGet(m_stream.get(), out, wanted);
        if (got > 0)
            m_rendered.fetch_add(quint64(got) / (DeviceChannels * sizeof(float)));
        if (m_flushed && (got < wanted || SDL_AudioStreamAvailable(m_stream.get()) == 0))
            m_playing.store(false);
    }

private:
    // Decodes one block into the converter; at the end of the data, flushes it.
    void feed()
    {
        m_decoded.resize(size_t(m_block) * size_t(m_channels));
        const sf_count_t n = sf_readf_float(m_sndfile.get(), m_decoded.data(), m_block);
        if (n <= 0) {
            SDL_AudioStreamFlush(m_stream.get());
            m_flushed = true;
            return;
        }
        m_stereo.resize(size_t(n) * size_t(m_factor) * DeviceChannels);
        float* to = m_stereo.data();
        for (sf_count_t i = 0; i < n; ++i) {
            const float* frame = m_decoded.data() + i * m_channels;
            float left = 0, right = 0;
            if (m_channels == 1) {
                left = right = frame[0];
            } else {
                // More than two channels fold down: even ones to the left, odd ones to the right.
                int nl = 0, nr = 0;
                for (int c = 0; c < m_channels; ++c)
                    (c % 2 == 0 ? (++nl, left) : (++nr, right)) += frame[c];
                left /= float(nl);
                right /= float(nr);
            }
            left = std::isfinite(left) ? left : 0.0f;
            right = std::isfinite(right) ? right : 0.0f;
            for (int k = 1; k <= m_factor; ++k) {
                const float t = float(k) / float(m_factor);
                *to++ = m_left + (left - m_left) * t;
                *to++ = m_right + (right - m_right) * t;
            }
            m_left = left;
            m_right = right;
        }
        SDL_AudioStreamPut(m_stream.get(), m_stereo.data(), int(m_stereo.size() * sizeof(float)));
    }

    // The bytes outlive the decoder that reads them.
    // The file's bytes, read whole at open so that playing never touches the disc.
    MemoryIo m_file;
    SndfileHandle m_sndfile;
    AudioStreamHandle m_stream;
    int m_channels = 0;
    int m_rate = 1;
    qint64 m_frames = 0;
    // A frame to go on from, asked for by the window's thread; -1 for none.
    std::atomic<qint64> m_seekTo{-1};
    int m_block = 1;
    int m_factor = 1;
    float m_left = 0, m_right = 0;
    bool m_flushed = false;
    double m_length = -1;
    std::atomic<quint64> m_rendered{0};
    std::atomic<bool> m_playing{false};
    std::vector<float> m_decoded;
    std::vector<float> m_stereo;
};

// ---- MIDI

// A piece on the one synthesizer. Its player is made on the audio thread when the piece first renders
// and freed there when the device lets go of it, because the synthesizer runs its players' timers
// while it renders. A seek makes a new player that FluidSynth moves to the tick (fluid_player_seek):
// on the way it hands on every event but the notes, so that programs, controllers, pitch bend and
// resets stand as they do at that tick; the notes held there are struck again once it is there.
class MidiSource final : public SoundSource
{
    // One block of the synthesizer.
    static constexpr int SilencedFrames = 64;

public:
    MidiSource(QByteArray smf, std::shared_ptr<SynthParts> synth)
        : m_smf(std::move(smf)), m_parts(std::move(synth)), m_synth(m_parts->synth.get())
    {
    }

    void start() override { m_started.store(true); }
    TMPModes mode() const override { return m_started.load() && !m_ended.load() ? playingMode() : mpStopped; }
    double playedSeconds() const override { return double(m_rendered.load()) / DeviceRate; }

    bool seek(double seconds) override
    {
        MidiSeekPoint point = MidiSeekPointAt(m_smf, seconds);
        {
            std::lock_guard lock(m_seekLock);
            m_seekTo = std::move(point);
        }
        m_rendered.store(quint64(std::llround(std::max(0.0, seconds) * DeviceRate)));
        m_ended.store(false);
        return true;
    }

    void render(float* out, int frames) override
    {
        if (!m_started.load() || m_released || paused())
            return;
        std::optional<MidiSeekPoint> seekTo;
        {
            std::lock_guard lock(m_seekLock);
            seekTo = std::exchange(m_seekTo, std::nullopt);
        }
        if ((seekTo || !m_player) && !startAt(seekTo ? std::move(*seekTo) : MidiSeekPoint{})) {
            m_ended.store(true);
            return;
        }
        fluid_synth_write_float(m_synth, frames, out, 0, 2, out, 1, 2);
        m_rendered.fetch_add(quint64(frames));
        // The piece ends at its last tick; the player itself reports the end only once the voices
        // have faded, seconds later. The total is known once the player has read the file.
        if (fluid_player_get_status(m_player.get()) != FLUID_PLAYER_PLAYING) {
            m_ended.store(true);
        } else {
            const int total = fluid_player_get_total_ticks(m_player.get());
            if (total > 0 && fluid_player_get_current_tick(m_player.get()) >= total)
                m_ended.store(true);
        }
    }

    void release() override
    {
        m_released = true;
        if (!m_player)
            return;
        m_player.reset();
        fluid_synth_all_sounds_off(m_synth, -1);
        fluid_synth_system_reset(m_synth);
    }

private:
    // A player at the point: every sound of the old one off first, so that none hangs.
    bool startAt(MidiSeekPoint point)
    {
        m_player.reset();
        fluid_synth_all_notes_off(m_synth, -1);
        fluid_synth_all_sounds_off(m_synth, -1);
        // The voices end only in the synthesizer's next block; a reset before that would let them
        // fade out instead, and leave the reverb ringing with them.
        std::array<float, 2 * SilencedFrames> scratch{};
        fluid_synth_write_float(m_synth, SilencedFrames, scratch.data(), 0, 2, scratch.data(), 1, 2);
        m_banks.reset(m_synth);
        PlayerHandle player(new_fluid_player(m_synth));
        if (!player)
            return false;
        fluid_player_set_playback_callback(player.get(), &MidiSource::event, this);
        fluid_player_set_tick_callback(player.get(), &MidiSource::tick, this);
        if (fluid_player_add_mem(player.get(), m_smf.constData(), size_t(m_smf.size())) != FLUID_OK)
            return false;
        m_restrike = std::move(point.held);
        if (point.tick > 0)
            m_banks.beginCatchUp();
        if (point.tick > 0 &&
            fluid_player_seek(player.get(), int(std::min<quint64>(point.tick, INT_MAX))) != FLUID_OK)
            return false;
        if (fluid_player_play(player.get()) != FLUID_OK)
            return false;
        m_player = std::move(player);
        return true;
    }

    // Every event of the piece passes here. Once the piece is halted the rest are dropped, so that a
    // burst of millions of notes at one tick ends within one render.
    static int event(void* data, fluid_midi_event_t* event)
    {
        auto* self = static_cast<MidiSource*>(data);
        if (self->halted())
            return FLUID_OK;
        return self->m_banks.handle(self->m_synth, event);
    }

    // After the player's first step, which takes it to the tick of a seek, the controllers noted on
    // the way reach the synthesizer and the held notes sound again.
    static int tick(void* data, int /*tick*/)
    {
        auto* self = static_cast<MidiSource*>(data);
        self->m_banks.endCatchUp(self->m_synth);
        if (!self->m_restrike.empty() && !self->halted())
            for (const MidiSeekPoint::Note& note : self->m_restrike)
                fluid_synth_noteon(self->m_synth, note.channel, note.key, note.velocity);
        self->m_restrike.clear();
        return FLUID_OK;
    }

    // The piece, read by a seek on the window's thread and copied by each new player.
    const QByteArray m_smf;
    std::shared_ptr<SynthParts> m_parts;
    fluid_synth_t* m_synth;
    // The audio thread's.
    PlayerHandle m_player;
    MidiBanks m_banks;
    std::vector<MidiSeekPoint::Note> m_restrike;
    bool m_released = false;
    std::mutex m_seekLock;
    std::optional<MidiSeekPoint> m_seekTo;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_ended{false};
    std::atomic<quint64> m_rendered{0};
};

class Backend final : public AudioBackend
{
public:
    std::shared_ptr<SoundSource> openWave(QByteArray bytes, const QString& fileName, QString& error) override
    {
        return guarded(error, [&] {
            return std::shared_ptr<SoundSource>(std::make_shared<WaveSource>(std::move(bytes), fileName));
        });
    }
    std::shared_ptr<SoundSource> openMidi(QByteArray smf, QString& error) override
    {
        return guarded(error, [&] {
            return std::shared_ptr<SoundSource>(std::make_shared<MidiSource>(std::move(smf), m_synth.get()));
        });
    }
    bool openDevice(QString& error) override
    {
        return guarded(error, [this] {
            m_device.ensureOpen();
            return true;
        });
    }
    bool play(const std::shared_ptr<SoundSource>& source) override
    {
        QString error;
        if (!openDevice(error))
            return false;
        source->start();
        m_device.setSource(source);
        return true;
    }
    void stop() override { m_device.setSource(nullptr); }
    void setVolume(double gain) override { m_device.setGain(float(std::clamp(gain, 0.0, 1.0))); }
    void setSynthSettings(const SynthSettings& settings) override { m_synth.choose(settings); }
    bool loadSynth(QString& error) override
    {
        return guarded(error, [this] { return m_synth.get() != nullptr; });
    }
    bool pause(const std::shared_ptr<SoundSource>& source, bool paused) override
    {
        QString error;
        return guarded(error, [&] {
            m_device.pause(source, paused);
            return true;
        });
    }

private:
    template <class F> static auto guarded(QString& error, F&& work) -> decltype(work())
    {
        try {
            return work();
        } catch (const BackendError& e) {
            error = e.text;
        } catch (const std::bad_alloc&) {
            error = Text::NoMemory();
        } catch (const std::exception&) {
            error = ErrorText::UnknownError();
        }
        return {};
    }

    // The synthesizer outlives the device, whose last source may hold a player on it.
    Synth m_synth;
    AudioDevice m_device;
};
} // namespace

std::unique_ptr<AudioBackend> MakeAudioBackend()
{
    return std::make_unique<Backend>();
}
