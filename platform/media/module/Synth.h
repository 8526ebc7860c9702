#pragma once
// What the player's synthesizer and the converter's share: making a synthesizer with the chosen
// soundfont and effects, and the way a piece's reset messages and bank selects reach it.
#include "platform/media/SynthSettings.h"

#include <QString>
#include <array>
#include <fluidsynth.h>
#include <memory>

struct SynthDelete {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct SettingsDelete {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
using SynthHandle = std::unique_ptr<fluid_synth_t, SynthDelete>;
using SettingsHandle = std::unique_ptr<fluid_settings_t, SettingsDelete>;

// A synthesizer and its settings, which it reads while it lives.
struct SynthParts {
    // The synthesizer goes before its settings.
    SettingsHandle settings;
    SynthHandle synth;
    SynthSettings chosen;
};

// The soundfont the settings name, or the system's when they name none; empty when there is none.
QString SoundFontFor(const SynthSettings& settings);

// A synthesizer at the rate with the soundfont loaded and the effects on or off; nothing, with the
// reason in error (naming the soundfont), when it cannot be made. The texts are the player's or the
// converter's.
enum class SynthTexts { Player, Converter };
std::unique_ptr<SynthParts> MakeSynth(const SynthSettings& settings, int rate, bool threadSafe,
                                      SynthTexts texts, QString& error);
// Turns the effects on or off on a synthesizer that plays.
void ApplyEffects(fluid_synth_t* synth, const SynthSettings& settings);

// Hands a piece's events to the synthesizer, choosing the banks itself: FluidSynth fixes its
// bank-select mode when the synthesizer is made (synth.midi-bank-select), keeps the GM mode that a GM
// reset sets for every later piece, and passes over GS and XG resets. A piece starts in the GS mode
// (FluidSynth's own default); a GM, GS or XG reset switches to that mode, and each bank select is
// read as that mode reads it.
class MidiBanks
{
public:
    enum class Mode { Gm, Gs, Xg };
    // Before a piece: the synthesizer reset and the GS mode.
    void reset(fluid_synth_t* synth);
    int handle(fluid_synth_t* synth, fluid_midi_event_t* event);
    Mode mode() const { return m_mode; }
    // While a seek catches up with the events before its tick, each channel's controllers that stand
    // alone (volume, pan, expression, the effects' sends, the pedal ...), its pitch bend and its
    // pressure are only noted, the last value of each reaching the synthesizer once it is there (or
    // before a note): a long piece holds hundreds of thousands of them. What depends on its order
    // (programs, bank selects, RPN and NRPN, resets) goes on at once.
    void beginCatchUp();
    void endCatchUp(fluid_synth_t* synth);

private:
    void resetTo(fluid_synth_t* synth, Mode mode);
    void selectBank(fluid_synth_t* synth, int channel);
    void flushHeld(fluid_synth_t* synth);
    Mode m_mode = Mode::Gs;
    std::array<int, 16> m_msb{};
    std::array<int, 16> m_lsb{};
    bool m_catchingUp = false;
    bool m_holding = false;
    // Per channel: the last value of each controller (-1: none held), the pitch bend and the pressure.
    std::array<std::array<short, 128>, 16> m_heldControls{};
    std::array<int, 16> m_heldBend{};
    std::array<int, 16> m_heldPressure{};
};
