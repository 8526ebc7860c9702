#pragma once
// The playing time of a Standard MIDI File, read from its tempo map and its last tick: the synthesizer
// counts only ticks.
#include <QByteArray>
#include <vector>

// Seconds from the first tick to the last event of the longest track (its end-of-track event
// included), with the tempo changes of every track applied in tick order (120 beats a minute until
// the first one). -1 for data that is not a complete Standard MIDI File: no "MThd" header, no track,
// or a track whose events run past its chunk.
double MidiLengthSeconds(const QByteArray& smf);

// Where a seek to a time lands in a piece: the tick it starts playing from, and the notes struck before
// that tick and still held there, which a player strikes again so that they sound from the new place.
struct MidiSeekPoint {
    struct Note {
        int channel;
        int key;
        int velocity;
    };
    quint64 tick = 0;
    std::vector<Note> held;
};
// The tick at a time through the tempo map (held to the last tick), and the notes held there; tick 0
// and no notes for data that is not a complete Standard MIDI File.
MidiSeekPoint MidiSeekPointAt(const QByteArray& smf, double seconds);
