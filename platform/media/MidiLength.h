#pragma once
// The playing time of a Standard MIDI File, read from its tempo map and its last tick: the synthesizer
// counts only ticks.
#include <QByteArray>

// Seconds from the first tick to the last event of the longest track (its end-of-track event
// included), with the tempo changes of every track applied in tick order (120 beats a minute until
// the first one). -1 for data that is not a complete Standard MIDI File: no "MThd" header, no track,
// or a track whose events run past its chunk.
double MidiLengthSeconds(const QByteArray& smf);
