#include "platform/media/module/Synth.h"

#include "platform/Messages.h"
#include "platform/media/module/SoundFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{
constexpr int DrumChannel = 9;
constexpr int BankSelectMsb = 0;
constexpr int BankSelectLsb = 32;
constexpr int MidiSysex = 0xF0;
constexpr int MidiControlChange = 0xB0;
constexpr int MidiNoteOn = 0x90;
constexpr int MidiChannelPressure = 0xD0;
constexpr int MidiPitchBend = 0xE0;

// Controllers whose meaning depends on what came before them, and the channel-mode messages: never
// held back.
bool inOrder(int control)
{
    switch (control) {
    case 6:   // data entry
    case 38:  // data entry LSB
    case 96:  // data increment
    case 97:  // data decrement
    case 98:  // NRPN LSB
    case 99:  // NRPN MSB
    case 100: // RPN LSB
    case 101: // RPN MSB
        return true;
    default:
        return control >= 120; // sounds off, reset controllers, local, notes off, modes
    }
}

// FluidSynth 2.3 gives no reader for a SysEx event's bytes; its event keeps them as below. The layout
// is checked once against an event the library itself fills, and reset messages are recognised only
// when it matches.
struct EventLayout {
    void* next;
    void* data;
    unsigned int dtime;
    unsigned int size;
    unsigned int dynamic;
    unsigned char type;
    unsigned char channel;
};

bool layoutMatches()
{
    static const bool matches = [] {
        fluid_midi_event_t* probe = new_fluid_midi_event();
        if (!probe)
            return false;
        static char bytes[] = {0x7E, 0x7F, 0x09, 0x01};
        fluid_midi_event_set_sysex(probe, bytes, int(sizeof bytes), 0);
        EventLayout seen{};
        std::memcpy(&seen, static_cast<const void*>(probe), sizeof seen);
        const bool same = seen.data == bytes && seen.size == sizeof bytes && seen.type == MidiSysex &&
                          fluid_midi_event_get_type(probe) == MidiSysex;
        delete_fluid_midi_event(probe);
        return same;
    }();
    return matches;
}

// The bytes of a SysEx event between F0 and F7; false when they cannot be read.
bool sysexBytes(fluid_midi_event_t* event, const unsigned char*& data, int& size)
{
    if (!layoutMatches())
        return false;
    EventLayout seen{};
    std::memcpy(&seen, static_cast<const void*>(event), sizeof seen);
    data = static_cast<const unsigned char*>(seen.data);
    size = int(seen.size);
    return data != nullptr;
}

// The reset a SysEx message asks for, if it is one: GM (or GM2) system on, GS reset, XG system on.
bool resetMode(const unsigned char* d, int n, MidiBanks::Mode& mode)
{
    if (n >= 4 && d[0] == 0x7E && d[2] == 0x09 && (d[3] == 0x01 || d[3] == 0x03)) {
        mode = MidiBanks::Mode::Gm;
        return true;
    }
    if (n >= 8 && d[0] == 0x41 && d[2] == 0x42 && d[3] == 0x12 && d[4] == 0x40 && d[5] == 0x00 &&
        d[6] == 0x7F) {
        mode = MidiBanks::Mode::Gs;
        return true;
    }
    if (n >= 7 && d[0] == 0x43 && (d[1] & 0xF0) == 0x10 && d[2] == 0x4C && d[3] == 0x00 && d[4] == 0x00 &&
        d[5] == 0x7E && d[6] == 0x00) {
        mode = MidiBanks::Mode::Xg;
        return true;
    }
    return false;
}
// FluidSynth hands a file that is no soundfont on to its DLS reader, which complains on stderr: only a
// regular file that begins as a soundfont does (RIFF, then "sfbk") is offered to it.
bool isSoundFontFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "sfbk";
}
} // namespace

QString SoundFontFor(const SynthSettings& settings)
{
    return settings.soundFont.isEmpty() ? FindSoundFont() : settings.soundFont;
}

std::unique_ptr<SynthParts> MakeSynth(const SynthSettings& chosen, int rate, bool threadSafe,
                                      SynthTexts texts, QString& error)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
    const bool player = texts == SynthTexts::Player;
    const QString font = SoundFontFor(chosen);
    if (font.isEmpty()) {
        error = player ? AudioText::NoSoundFont() : ConvertText::NoSoundFont();
        return nullptr;
    }
    auto parts = std::make_unique<SynthParts>();
    parts->chosen = chosen;
    parts->settings.reset(new_fluid_settings());
    if (!parts->settings) {
        error = player ? AudioText::NoMemory() : ConvertText::CannotCreate();
        return nullptr;
    }
    fluid_settings_t* s = parts->settings.get();
    fluid_settings_setnum(s, "synth.sample-rate", rate);
    fluid_settings_setnum(s, "synth.gain", 0.5);
    fluid_settings_setint(s, "synth.threadsafe-api", threadSafe ? 1 : 0);
    fluid_settings_setstr(s, "player.timing-source", "sample");
    fluid_settings_setint(s, "synth.reverb.active", chosen.reverb ? 1 : 0);
    fluid_settings_setint(s, "synth.chorus.active", chosen.chorus ? 1 : 0);
    parts->synth.reset(new_fluid_synth(s));
    if (!parts->synth || !isSoundFontFile(font) ||
        fluid_synth_sfload(parts->synth.get(), QFile::encodeName(font).constData(), 1) == FLUID_FAILED) {
        error = player ? AudioText::UnloadableSoundFont(font) : ConvertText::UnloadableSoundFont(font);
        return nullptr;
    }
    return parts;
}

void ApplyEffects(fluid_synth_t* synth, const SynthSettings& settings)
{
    fluid_synth_reverb_on(synth, -1, settings.reverb ? 1 : 0);
    fluid_synth_chorus_on(synth, -1, settings.chorus ? 1 : 0);
}

void MidiBanks::reset(fluid_synth_t* synth)
{
    resetTo(synth, Mode::Gs);
}

void MidiBanks::beginCatchUp()
{
    m_catchingUp = true;
    for (auto& controls : m_heldControls)
        controls.fill(-1);
    m_heldBend.fill(-1);
    m_heldPressure.fill(-1);
    m_holding = false;
}

void MidiBanks::flushHeld(fluid_synth_t* synth)
{
    if (!m_holding)
        return;
    for (int c = 0; c < 16; ++c) {
        for (int control = 0; control < 128; ++control)
            if (const short value = m_heldControls[size_t(c)][size_t(control)]; value >= 0) {
                fluid_synth_cc(synth, c, control, value);
                m_heldControls[size_t(c)][size_t(control)] = -1;
            }
        if (m_heldBend[size_t(c)] >= 0)
            fluid_synth_pitch_bend(synth, c, std::exchange(m_heldBend[size_t(c)], -1));
        if (m_heldPressure[size_t(c)] >= 0)
            fluid_synth_channel_pressure(synth, c, std::exchange(m_heldPressure[size_t(c)], -1));
    }
    m_holding = false;
}

void MidiBanks::endCatchUp(fluid_synth_t* synth)
{
    flushHeld(synth);
    m_catchingUp = false;
}

void MidiBanks::resetTo(fluid_synth_t* synth, Mode mode)
{
    // What was held before the reset is undone by it.
    if (m_catchingUp)
        beginCatchUp();
    m_mode = mode;
    m_msb.fill(0);
    m_lsb.fill(0);
    fluid_synth_system_reset(synth);
}

void MidiBanks::selectBank(fluid_synth_t* synth, int channel)
{
    const int msb = m_msb[size_t(channel)], lsb = m_lsb[size_t(channel)];
    switch (m_mode) {
    case Mode::Gm:
        break; // a GM piece has one bank
    case Mode::Gs:
        if (channel != DrumChannel)
            fluid_synth_bank_select(synth, channel, msb);
        break;
    case Mode::Xg:
        // XG plays its drum kits from MSB 126 and 127 on any channel, its voices from the LSB.
        if (msb >= 126) {
            fluid_synth_set_channel_type(synth, channel, CHANNEL_TYPE_DRUM);
        } else {
            fluid_synth_set_channel_type(synth, channel, CHANNEL_TYPE_MELODIC);
            fluid_synth_bank_select(synth, channel, lsb);
        }
        break;
    }
}

int MidiBanks::handle(fluid_synth_t* synth, fluid_midi_event_t* event)
{
    const int type = fluid_midi_event_get_type(event);
    if (m_catchingUp) {
        const int channel = fluid_midi_event_get_channel(event);
        const bool onChannel = channel >= 0 && channel < 16;
        if (onChannel && type == MidiControlChange) {
            const int control = fluid_midi_event_get_control(event);
            if (control != BankSelectMsb && control != BankSelectLsb && !inOrder(control)) {
                m_heldControls[size_t(channel)][size_t(control & 0x7F)] =
                    short(fluid_midi_event_get_value(event));
                m_holding = true;
                return FLUID_OK;
            }
            if (control == 121) // reset all controllers: what was held goes first
                flushHeld(synth);
        } else if (onChannel && type == MidiPitchBend) {
            m_heldBend[size_t(channel)] = fluid_midi_event_get_pitch(event);
            m_holding = true;
            return FLUID_OK;
        } else if (onChannel && type == MidiChannelPressure) {
            m_heldPressure[size_t(channel)] = fluid_midi_event_get_program(event);
            m_holding = true;
            return FLUID_OK;
        } else if (type == MidiNoteOn) {
            flushHeld(synth);
        }
    }
    if (type == MidiControlChange) {
        const int channel = fluid_midi_event_get_channel(event);
        const int control = fluid_midi_event_get_control(event);
        if (channel >= 0 && channel < 16 && (control == BankSelectMsb || control == BankSelectLsb)) {
            (control == BankSelectMsb ? m_msb : m_lsb)[size_t(channel)] = fluid_midi_event_get_value(event);
            selectBank(synth, channel);
            return FLUID_OK;
        }
    } else if (type == MidiSysex) {
        const unsigned char* data = nullptr;
        int size = 0;
        Mode mode = m_mode;
        if (sysexBytes(event, data, size) && resetMode(data, size, mode)) {
            resetTo(synth, mode);
            return FLUID_OK;
        }
    }
    return fluid_synth_handle_midi_event(synth, event);
}
