#include "platform/media/MidiLength.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace
{
struct Reader {
    const unsigned char* at;
    const unsigned char* end;
    bool take(unsigned char& byte)
    {
        if (at >= end)
            return false;
        byte = *at++;
        return true;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    bool number(quint32& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned char b = 0;
            if (!take(b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool skip(quint32 count)
    {
        if (quint64(end - at) < count)
            return false;
        at += count;
        return true;
    }
};

// Walks one track; adds its tempo changes to the map, hands each channel message to `channel` (its tick,
// status and data bytes) and gives the track's last tick.
template <class OnChannel>
std::optional<quint64> walkTrack(Reader track, std::vector<std::pair<quint64, quint32>>& tempos,
                                 OnChannel&& channel)
{
    quint64 tick = 0;
    unsigned char status = 0;
    while (track.at < track.end) {
        quint32 delta = 0;
        if (!track.number(delta))
            return std::nullopt;
        tick += delta;
        unsigned char b = 0;
        if (!track.take(b))
            return std::nullopt;
        if (b == 0xFF) {
            unsigned char type = 0;
            quint32 length = 0;
            if (!track.take(type) || !track.number(length) || quint64(track.end - track.at) < length)
                return std::nullopt;
            if (type == 0x51 && length == 3)
                tempos.emplace_back(tick,
                                    (quint32(track.at[0]) << 16) | (quint32(track.at[1]) << 8) | track.at[2]);
            track.at += length;
            if (type == 0x2F)
                return tick;
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            quint32 length = 0;
            if (!track.number(length) || !track.skip(length))
                return std::nullopt;
            continue;
        }
        int dataBytes = 0;
        if (b & 0x80) {
            status = b;
        } else {
            // Running status: this byte is the first data byte.
            if (!status)
                return std::nullopt;
            --track.at;
        }
        const unsigned char kind = status & 0xF0;
        dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        const unsigned char* data = track.at;
        if (!track.skip(quint32(dataBytes)))
            return std::nullopt;
        channel(tick, status, data[0], dataBytes == 2 ? data[1] : 0);
    }
    // A track without its end-of-track event ends at its last event.
    return tick;
}
} // namespace

namespace
{
// The whole file walked: its tempo map in tick order, its last tick and its division; false for data
// that is not a complete Standard MIDI File.
struct Walked {
    std::vector<std::pair<quint64, quint32>> tempos; // (tick, microseconds a quarter note)
    quint64 lastTick = 0;
    quint16 division = 0;
};

template <class OnChannel> bool walkFile(const QByteArray& smf, Walked& walked, OnChannel&& channel)
{
    if (smf.size() < 14 || !smf.startsWith("MThd"))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(smf.constData());
    const quint32 headerLength = qFromBigEndian<quint32>(bytes + 4);
    walked.division = qFromBigEndian<quint16>(bytes + 12);
    if (headerLength < 6 || walked.division == 0 || quint64(headerLength) + 8 > quint64(smf.size()))
        return false;
    // A compact list of tempos, as a hostile file may hold millions.
    int tracks = 0;
    for (quint64 at = 8 + quint64(headerLength); at + 8 <= quint64(smf.size());) {
        const quint32 length = qFromBigEndian<quint32>(bytes + at + 4);
        const bool isTrack = std::equal(bytes + at, bytes + at + 4, "MTrk");
        if (at + 8 + length > quint64(smf.size())) {
            if (isTrack)
                return false;
            break;
        }
        if (isTrack) {
            const std::optional<quint64> end =
                walkTrack({bytes + at + 8, bytes + at + 8 + length}, walked.tempos, channel);
            if (!end)
                return false;
            walked.lastTick = std::max(walked.lastTick, *end);
            ++tracks;
        }
        at += 8 + quint64(length);
    }
    if (tracks == 0)
        return false;
    // In tick order; at the same tick the later track's change holds, as it is applied last.
    std::stable_sort(walked.tempos.begin(), walked.tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// SMPTE time: the high byte is minus the frames a second, the low byte the ticks a frame; 0 for a
// division that counts quarter notes, -1 for a broken one.
double smpteTicksPerSecond(quint16 division)
{
    if (!(division & 0x8000))
        return 0;
    const int frames = -qint8(division >> 8);
    const int perFrame = division & 0xFF;
    return frames <= 0 || perFrame == 0 ? -1 : double(frames) * perFrame;
}

// Seconds at a tick, through the tempo map (120 beats a minute until the first change).
double secondsAt(const Walked& walked, quint64 tick)
{
    double seconds = 0;
    quint64 from = 0;
    quint32 tempo = 500000;
    for (const auto& [at, value] : walked.tempos) {
        if (at >= tick)
            break;
        seconds += double(at - from) * tempo / (1e6 * walked.division);
        from = at;
        tempo = value;
    }
    return seconds + double(tick - from) * tempo / (1e6 * walked.division);
}

// The tick at a time: the last tick whose time is not after it.
quint64 tickAt(const Walked& walked, double seconds)
{
    double elapsed = 0;
    quint64 from = 0;
    quint32 tempo = 500000;
    for (const auto& [at, value] : walked.tempos) {
        const double next = elapsed + double(at - from) * tempo / (1e6 * walked.division);
        if (next > seconds)
            break;
        elapsed = next;
        from = at;
        tempo = value;
    }
    const double ticks = (seconds - elapsed) * 1e6 * walked.division / tempo;
    return from + quint64(std::max(0.0, std::floor(ticks + 1e-9)));
}
} // namespace

double MidiLengthSeconds(const QByteArray& smf)
{
    Walked walked;
    if (!walkFile(smf, walked, [](quint64, unsigned char, unsigned char, unsigned char) {}))
        return -1;
    if (const double rate = smpteTicksPerSecond(walked.division); rate != 0)
        return rate < 0 ? -1 : double(walked.lastTick) / rate;
    return secondsAt(walked, walked.lastTick);
}

MidiSeekPoint MidiSeekPointAt(const QByteArray& smf, double seconds)
{
    MidiSeekPoint point;
    // The notes that sound at the tick, found once the tick is known: a first walk reads the tempo map.
    Walked walked;
    if (!walkFile(smf, walked, [](quint64, unsigned char, unsigned char, unsigned char) {}))
        return point;
    const double rate = smpteTicksPerSecond(walked.division);
    if (rate < 0)
        return point;
    const quint64 tick = rate > 0 ? quint64(std::max(0.0, std::floor(seconds * rate)))
                                  : tickAt(walked, std::max(0.0, seconds));
    point.tick = std::min(tick, walked.lastTick);
    // For each channel and key, the velocities of the notes struck before the tick and not yet let go.
    std::vector<std::vector<int>> held(16 * 128);
    Walked again;
    walkFile(smf, again, [&](quint64 at, unsigned char status, unsigned char key, unsigned char velocity) {
        if (at >= point.tick)
            return;
        const unsigned char kind = status & 0xF0;
        std::vector<int>& stack = held[size_t(status & 0x0F) * 128 + (key & 0x7F)];
        if (kind == 0x90 && velocity > 0)
            stack.push_back(velocity);
        else if ((kind == 0x80 || kind == 0x90) && !stack.empty())
            stack.pop_back();
    });
    for (int i = 0; i < 16 * 128; ++i)
        for (int velocity : held[size_t(i)])
            point.held.push_back({i / 128, i % 128, velocity});
    return point;
}
