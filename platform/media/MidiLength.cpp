#include "platform/media/MidiLength.h"

#include <QtEndian>
#include <algorithm>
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

// Walks one track; adds its tempo changes to the map and gives its last tick.
std::optional<quint64> walkTrack(Reader track, std::vector<std::pair<quint64, quint32>>& tempos)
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
        if (!track.skip(quint32(dataBytes)))
            return std::nullopt;
    }
    // A track without its end-of-track event ends at its last event.
    return tick;
}
} // namespace

double MidiLengthSeconds(const QByteArray& smf)
{
    if (smf.size() < 14 || !smf.startsWith("MThd"))
        return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(smf.constData());
    const quint32 headerLength = qFromBigEndian<quint32>(bytes + 4);
    const quint16 division = qFromBigEndian<quint16>(bytes + 12);
    if (headerLength < 6 || division == 0 || quint64(headerLength) + 8 > quint64(smf.size()))
        return -1;

    // (tick, microseconds a quarter note), from every track; a compact list, as a hostile file may hold
    // millions.
    std::vector<std::pair<quint64, quint32>> tempos;
    quint64 lastTick = 0;
    int tracks = 0;
    for (quint64 at = 8 + quint64(headerLength); at + 8 <= quint64(smf.size());) {
        const quint32 length = qFromBigEndian<quint32>(bytes + at + 4);
        const bool isTrack = std::equal(bytes + at, bytes + at + 4, "MTrk");
        if (at + 8 + length > quint64(smf.size())) {
            if (isTrack)
                return -1;
            break;
        }
        if (isTrack) {
            const std::optional<quint64> end = walkTrack({bytes + at + 8, bytes + at + 8 + length}, tempos);
            if (!end)
                return -1;
            lastTick = std::max(lastTick, *end);
            ++tracks;
        }
        at += 8 + quint64(length);
    }
    if (tracks == 0)
        return -1;

    // SMPTE time: the high byte is minus the frames a second, the low byte the ticks a frame.
    if (division & 0x8000) {
        const int frames = -qint8(division >> 8);
        const int perFrame = division & 0xFF;
        if (frames <= 0 || perFrame == 0)
            return -1;
        return double(lastTick) / (double(frames) * perFrame);
    }
    // In tick order; at the same tick the later track's change holds, as it is applied last.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    double seconds = 0;
    quint64 tick = 0;
    quint32 tempo = 500000; // microseconds a quarter note
    for (const auto& [at, value] : tempos) {
        if (at >= lastTick)
            break;
        seconds += double(at - tick) * tempo / (1e6 * division);
        tick = at;
        tempo = value;
    }
    seconds += double(lastTick - tick) * tempo / (1e6 * division);
    return seconds;
}
