// The audio back end, loaded on the first sound so that starting the player does not pull in the sound
// libraries and their dependencies: one SDL audio device, wave data decoded by libsndfile, MIDI by one
// FluidSynth synthesizer whose soundfont is loaded once.
#include "platform/AudioBackend.h"

#include <SDL.h>
#include <fluidsynth.h>
#include <sndfile.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// A failure inside the back end; its text reaches the user.
struct BackendError {
    QString text;
};

constexpr int DeviceRate = 44100;
constexpr int DeviceChannels = 2;

std::atomic<quint64> audibleFrameCount{0};

// ---- the one audio device

class AudioDevice
{
public:
    static AudioDevice& instance()
    {
        static AudioDevice device;
        return device;
    }

    // Opens the device on first use; throws when no device can be had.
    void ensureOpen()
    {
        if (m_device != 0)
            return;
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw BackendError{QStringLiteral("オーディオデバイスを開けません（%1）。")
                                   .arg(QString::fromUtf8(SDL_GetError()))};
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
            throw BackendError{QStringLiteral("オーディオデバイスを開けません（%1）。")
                                   .arg(QString::fromUtf8(SDL_GetError()))};
        SDL_PauseAudioDevice(m_device, 0);
    }

    // Makes a source the one that plays (or none); returns once the audio thread no longer uses the old one.
    void setSource(std::shared_ptr<SoundSource> source)
    {
        std::shared_ptr<SoundSource> old;
        if (m_device != 0)
            SDL_LockAudioDevice(m_device);
        old = std::move(m_current);
        m_current = std::move(source);
        if (m_device != 0)
            SDL_UnlockAudioDevice(m_device);
        // The old source goes here, outside the lock.
    }

    // Runs work while the audio thread is held off.
    template <class F> void locked(F&& work)
    {
        if (m_device != 0)
            SDL_LockAudioDevice(m_device);
        work();
        if (m_device != 0)
            SDL_UnlockAudioDevice(m_device);
    }

    ~AudioDevice()
    {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
        m_current.reset();
    }

private:
    static void callback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<AudioDevice*>(userdata);
        std::fill(stream, stream + len, Uint8(0));
        if (!self->m_current)
            return;
        auto* out = reinterpret_cast<float*>(stream);
        const int frames = len / int(sizeof(float) * DeviceChannels);
        self->m_current->render(out, frames);
        for (int i = 0; i < frames * DeviceChannels; ++i)
            if (out[i] != 0.0f) {
                audibleFrameCount.fetch_add(quint64(frames), std::memory_order_relaxed);
                break;
            }
    }

    SDL_AudioDeviceID m_device = 0;
    std::shared_ptr<SoundSource> m_current;
};

// ---- wave data

sf_count_t vioLength(void* user);
sf_count_t vioSeek(sf_count_t offset, int whence, void* user);
sf_count_t vioRead(void* ptr, sf_count_t count, void* user);
sf_count_t vioWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t vioTell(void* user);

// The file's bytes, read whole at open so that playing never touches the disc.
struct MemoryFile {
    QByteArray data;
    sf_count_t position = 0;
};

sf_count_t vioLength(void* user)
{
    return static_cast<MemoryFile*>(user)->data.size();
}
sf_count_t vioSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->data.size() : 0;
    const sf_count_t to = base + offset;
    if (to < 0)
        return -1;
    f->position = to;
    return to;
}
sf_count_t vioRead(void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(f->data.size() - f->position, 0, count);
    if (n > 0)
        std::memcpy(ptr, f->data.constData() + f->position, size_t(n));
    f->position += n;
    return n;
}
sf_count_t vioTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

class WaveSource final : public SoundSource
{
public:
    WaveSource(QByteArray bytes, const QString& fileName)
    {
        m_file.data = std::move(bytes);
        static SF_VIRTUAL_IO io{vioLength, vioSeek, vioRead, vioWrite, vioTell};
        SF_INFO info{};
        m_sndfile = sf_open_virtual(&io, SFM_READ, &info, &m_file);
        const int type = info.format & SF_FORMAT_TYPEMASK;
        if (!m_sndfile || (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_RF64) ||
            info.channels < 1 || info.samplerate < 1)
            throw BackendError{
                QStringLiteral("%1 は再生できる WAVE 形式のデータではありません。").arg(fileName)};
        m_channels = info.channels;
        m_length = double(info.frames) / info.samplerate;
        m_stream = SDL_NewAudioStream(AUDIO_F32SYS, DeviceChannels, info.samplerate, AUDIO_F32SYS,
                                      DeviceChannels, DeviceRate);
        if (!m_stream)
            throw BackendError{QStringLiteral("%1 のサンプリング周波数 %2 Hz は再生できません。")
                                   .arg(fileName)
                                   .arg(info.samplerate)};
    }
    ~WaveSource() override
    {
        if (m_stream)
            SDL_FreeAudioStream(m_stream);
        if (m_sndfile)
            sf_close(m_sndfile);
    }

    void start() override { m_playing.store(true); }
    TMPModes mode() const override { return m_playing.load() ? mpPlaying : mpStopped; }
    double playedSeconds() const override { return double(m_rendered.load()) / DeviceRate; }
    double lengthSeconds() const override { return m_length; }

    void render(float* out, int frames) override
    {
        if (!m_playing.load())
            return;
        const int wanted = frames * DeviceChannels * int(sizeof(float));
        while (!m_flushed && SDL_AudioStreamAvailable(m_stream) < wanted)
            feed();
        const int got = SDL_AudioStreamGet(m_stream, out, wanted);
        if (got > 0)
            m_rendered.fetch_add(quint64(got) / (DeviceChannels * sizeof(float)));
        if (m_flushed && (got < wanted || SDL_AudioStreamAvailable(m_stream) == 0))
            m_playing.store(false);
    }

private:
    // Decodes one block into the converter; at the end of the data, flushes it.
    void feed()
    {
        constexpr int Block = 2048;
        m_decoded.resize(size_t(Block) * size_t(m_channels));
        const sf_count_t n = sf_readf_float(m_sndfile, m_decoded.data(), Block);
        if (n <= 0) {
            SDL_AudioStreamFlush(m_stream);
            m_flushed = true;
            return;
        }
        m_stereo.resize(size_t(n) * DeviceChannels);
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
            m_stereo[size_t(i) * 2] = std::isfinite(left) ? left : 0.0f;
            m_stereo[size_t(i) * 2 + 1] = std::isfinite(right) ? right : 0.0f;
        }
        SDL_AudioStreamPut(m_stream, m_stereo.data(), int(m_stereo.size() * sizeof(float)));
    }

    MemoryFile m_file;
    SNDFILE* m_sndfile = nullptr;
    SDL_AudioStream* m_stream = nullptr;
    int m_channels = 0;
    bool m_flushed = false;
    double m_length = -1;
    std::atomic<quint64> m_rendered{0};
    std::atomic<bool> m_playing{false};
    std::vector<float> m_decoded;
    std::vector<float> m_stereo;
};

QString findSoundFont()
{
    const char* const preferred[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                     "/usr/share/sounds/sf3/default-GM.sf3"};
    for (const char* p : preferred) {
        const QFileInfo info(QString::fromUtf8(p));
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    const char* const folders[] = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts",
                                   "/usr/local/share/soundfonts"};
    for (const char* f : folders) {
        const QDir dir(QString::fromUtf8(f));
        const QFileInfoList found = dir.entryInfoList({QStringLiteral("*.sf2"), QStringLiteral("*.sf3")},
                                                      QDir::Files | QDir::Readable, QDir::Name);
        if (!found.isEmpty())
            return found.first().absoluteFilePath();
    }
    return {};
}

// One synthesizer for the program's life; the soundfont is loaded once.
class Synth
{
public:
    static Synth& instance()
    {
        static Synth synth;
        return synth;
    }
    fluid_synth_t* get()
    {
        std::call_once(m_once, [this] { create(); });
        if (!m_synth)
            throw BackendError{m_failure};
        return m_synth;
    }
    ~Synth()
    {
        if (m_synth)
            delete_fluid_synth(m_synth);
        if (m_settings)
            delete_fluid_settings(m_settings);
    }

private:
    void create()
    {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        const QString font = findSoundFont();
        if (font.isEmpty()) {
            m_failure = QStringLiteral("MIDI の音色ファイル（サウンドフォント）が見つかりません。");
            return;
        }
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", DeviceRate);
        fluid_settings_setnum(m_settings, "synth.gain", 0.5);
        fluid_settings_setstr(m_settings, "player.timing-source", "sample");
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth || fluid_synth_sfload(m_synth, font.toLocal8Bit().constData(), 1) == FLUID_FAILED) {
            if (m_synth)
                delete_fluid_synth(m_synth);
            m_synth = nullptr;
            m_failure = QStringLiteral("サウンドフォント %1 を読み込めません。").arg(font);
        }
    }
    std::once_flag m_once;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    QString m_failure;
};

class MidiSource final : public SoundSource
{
public:
    MidiSource(QByteArray smf, fluid_synth_t* synth) : m_smf(std::move(smf)), m_synth(synth)
    {
        m_player = new_fluid_player(m_synth);
        if (!m_player || fluid_player_add_mem(m_player, m_smf.constData(), size_t(m_smf.size())) != FLUID_OK)
            throw BackendError{QStringLiteral("原因不明のｴﾗｰ")};
    }
    ~MidiSource() override
    {
        if (m_player) {
            fluid_player_stop(m_player);
            delete_fluid_player(m_player);
        }
        fluid_synth_all_sounds_off(m_synth, -1);
        fluid_synth_system_reset(m_synth);
    }

    void start() override
    {
        if (fluid_player_play(m_player) == FLUID_OK)
            m_started.store(true);
    }
    TMPModes mode() const override
    {
        if (!m_started.load())
            return mpStopped;
        if (fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING)
            return mpStopped;
        // The piece ends at its last tick; the player itself reports the end only once the voices
        // have faded, seconds later. The total is known once the player has read the file.
        const int total = fluid_player_get_total_ticks(m_player);
        return total > 0 && fluid_player_get_current_tick(m_player) >= total ? mpStopped : mpPlaying;
    }
    void render(float* out, int frames) override
    {
        fluid_synth_write_float(m_synth, frames, out, 0, 2, out, 1, 2);
        if (m_started.load())
            m_rendered.fetch_add(quint64(frames));
    }
    double playedSeconds() const override { return double(m_rendered.load()) / DeviceRate; }

private:
    QByteArray m_smf;
    fluid_synth_t* m_synth;
    fluid_player_t* m_player = nullptr;
    std::atomic<bool> m_started{false};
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
            fluid_synth_t* synth = Synth::instance().get();
            return std::shared_ptr<SoundSource>(std::make_shared<MidiSource>(std::move(smf), synth));
        });
    }
    bool openDevice(QString& error) override
    {
        return guarded(error, [] {
            AudioDevice::instance().ensureOpen();
            return true;
        });
    }
    void play(const std::shared_ptr<SoundSource>& source) override
    {
        AudioDevice& device = AudioDevice::instance();
        device.locked([&source] { source->start(); });
        device.setSource(source);
    }
    void stop() override { AudioDevice::instance().setSource(nullptr); }
    quint64 audibleFrames() const override { return audibleFrameCount.load(); }

private:
    template <class F> static auto guarded(QString& error, F&& work) -> decltype(work())
    {
        try {
            return work();
        } catch (const BackendError& e) {
            error = e.text;
        } catch (const std::exception&) {
            error = QStringLiteral("原因不明のｴﾗｰ");
        }
        return {};
    }
};
} // namespace

extern "C" Q_DECL_EXPORT AudioBackend* qw_audio_backend()
{
    static Backend backend;
    return &backend;
}
