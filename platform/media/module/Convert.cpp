// Conversions of the audio module: waves to FLAC, and MIDI pieces rendered to files through
// synthesizers of their own (the player's one synthesizer is never used here).
#include "platform/Messages.h"
#include "platform/media/AudioConvert.h"
#include "platform/media/module/Parts.h"
#include "platform/media/module/SoundFiles.h"
#include "platform/media/module/Synth.h"

#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <cstring>
#include <fluidsynth.h>
#include <memory>
#include <mutex>
#include <sndfile.h>
#include <vector>

namespace
{
constexpr int RenderRate = 44100;
constexpr int RenderBlock = 4096;
constexpr int ReleaseSeconds = 10;

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// A synthesizer for rendering: its soundfont is loaded once, and it is reused piece after piece while
// the settings it was made for hold.
using RenderSynth = SynthParts;

class Converter final : public AudioConverter
{
public:
    Outcome waveToFlac(const QByteArray& wave, QByteArray& flac, QString& why) override;
    bool renderMidi(const QByteArray& smf, bool flac, QByteArray& out, QString& why) override;
    void setMaxSynths(int count) override
    {
        std::lock_guard lock(m_mutex);
        m_max = std::max(1, count);
        m_free.notify_all();
    }
    void setSynthSettings(const SynthSettings& settings) override
    {
        std::lock_guard lock(m_mutex);
        if (settings == m_chosen)
            return;
        // The synthesizers made for the settings before are let go as they come back.
        m_chosen = settings;
        m_made -= int(m_idle.size());
        m_idle.clear();
        m_free.notify_all();
    }
    bool loadSynth(QString& why) override
    {
        std::unique_ptr<RenderSynth> synth = acquire(why);
        if (!synth)
            return false;
        release(std::move(synth));
        return true;
    }

private:
    std::unique_ptr<RenderSynth> acquire(QString& why);
    void release(std::unique_ptr<RenderSynth> synth);

    std::mutex m_mutex;
    std::condition_variable m_free;
    std::vector<std::unique_ptr<RenderSynth>> m_idle;
    SynthSettings m_chosen;
    int m_made = 0;
    int m_max = 1;
};

AudioConverter::Outcome Converter::waveToFlac(const QByteArray& wave, QByteArray& flac, QString& why)
{
    MemoryIo in(wave);
    SF_INFO info{};
    SndFile source(sf_open_virtual(in.io(), SFM_READ, &info, &in));
    if (!source) {
        why = ConvertText::NotWaveData();
        return Outcome::KeptAsWave;
    }
    int depth = SF_FORMAT_PCM_16;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        depth = SF_FORMAT_PCM_S8;
        break;
    case SF_FORMAT_PCM_24:
        depth = SF_FORMAT_PCM_24;
        break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        why = ConvertText::WideSamples();
        return Outcome::KeptAsWave;
    default: // 16-bit, and compressed waves (ADPCM, µ-law, A-law) as their decoded samples
        break;
    }
    if (info.channels > 8) {
        why = ConvertText::ManyChannels();
        return Outcome::KeptAsWave;
    }
    SF_INFO outInfo{};
    outInfo.samplerate = info.samplerate;
    outInfo.channels = info.channels;
    outInfo.format = SF_FORMAT_FLAC | depth;
    MemoryIo out;
    SndFile target(sf_format_check(&outInfo) ? sf_open_virtual(out.io(), SFM_WRITE, &outInfo, &out)
                                             : nullptr);
    if (!target) {
        why = ConvertText::FlacRate();
        return Outcome::KeptAsWave;
    }
    std::vector<int> frames(size_t(RenderBlock) * size_t(info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_int(source.get(), frames.data(), RenderBlock);
        if (got <= 0)
            break;
        if (sf_writef_int(target.get(), frames.data(), got) != got) {
            why = ConvertText::FlacFailed();
            return Outcome::Failed;
        }
    }
    target.reset();
    flac = out.take();
    return Outcome::Converted;
}

std::unique_ptr<RenderSynth> Converter::acquire(QString& why)
{
    std::unique_lock lock(m_mutex);
    m_free.wait(lock, [this] { return !m_idle.empty() || m_made < m_max; });
    if (!m_idle.empty()) {
        std::unique_ptr<RenderSynth> synth = std::move(m_idle.back());
        m_idle.pop_back();
        return synth;
    }
    ++m_made;
    const SynthSettings chosen = m_chosen;
    lock.unlock();
    std::unique_ptr<RenderSynth> synth = MakeSynth(chosen, RenderRate, false, SynthTexts::Converter, why);
    if (!synth) {
        std::lock_guard again(m_mutex);
        --m_made;
        m_free.notify_one();
    }
    return synth;
}

void Converter::release(std::unique_ptr<RenderSynth> synth)
{
    std::lock_guard lock(m_mutex);
    if (synth->chosen == m_chosen)
        m_idle.push_back(std::move(synth));
    else
        --m_made;
    m_free.notify_one();
}

bool Converter::renderMidi(const QByteArray& smf, bool flac, QByteArray& out, QString& why)
{
    std::unique_ptr<RenderSynth> synth = acquire(why);
    if (!synth)
        return false;
    fluid_synth_t* s = synth->synth.get();
    MidiBanks banks;
    banks.reset(s);
    std::pair<MidiBanks*, fluid_synth_t*> route{&banks, s};
    fluid_player_t* player = new_fluid_player(s);
    if (player)
        fluid_player_set_playback_callback(
            player,
            [](void* data, fluid_midi_event_t* event) {
                auto* self = static_cast<std::pair<MidiBanks*, fluid_synth_t*>*>(data);
                return self->first->handle(self->second, event);
            },
            &route);
    if (!player || fluid_player_add_mem(player, smf.constData(), size_t(smf.size())) != FLUID_OK ||
        fluid_player_play(player) != FLUID_OK) {
        if (player)
            delete_fluid_player(player);
        release(std::move(synth));
        why = ConvertText::NotMidiData();
        return false;
    }
    std::vector<qint16> samples;
    std::vector<qint16> block(size_t(RenderBlock) * 2);
    const auto renderBlock = [&] {
        fluid_synth_write_s16(s, RenderBlock, block.data(), 0, 2, block.data(), 1, 2);
        samples.insert(samples.end(), block.begin(), block.end());
    };
    // The piece ends at its last tick, not when the player has let the last voices fade.
    for (;;) {
        if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING)
            break;
        const int total = fluid_player_get_total_ticks(player);
        if (total > 0 && fluid_player_get_current_tick(player) >= total)
            break;
        renderBlock();
    }
    fluid_player_stop(player);
    delete_fluid_player(player);
    fluid_synth_all_notes_off(s, -1);
    for (int n = 0;
         n < ReleaseSeconds * RenderRate / RenderBlock && fluid_synth_get_active_voice_count(s) > 0; ++n)
        renderBlock();
    fluid_synth_system_reset(s);
    release(std::move(synth));

    SF_INFO info{};
    info.samplerate = RenderRate;
    info.channels = 2;
    info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    MemoryIo file;
    SndFile target(sf_open_virtual(file.io(), SFM_WRITE, &info, &file));
    const sf_count_t frames = sf_count_t(samples.size() / 2);
    if (!target || sf_writef_short(target.get(), samples.data(), frames) != frames) {
        why = ConvertText::CannotCreate();
        return false;
    }
    target.reset();
    out = file.take();
    return true;
}
} // namespace

std::unique_ptr<AudioConverter> MakeAudioConverter()
{
    return std::make_unique<Converter>();
}
