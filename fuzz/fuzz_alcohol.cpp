// libFuzzer target: the Alcohol media descriptor reader. Every block it reads lies inside the descriptor
// (the sanitizers see any read outside it); what it accepts has tracks of the sector sizes discs have.
#include "platform/discs/DiscImage.h"

#include <QString>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that a read past its end is a read past the heap block.
    std::vector<char> bytes(data, data + size);
    std::vector<DiscImageTrack> tracks;
    QString reason;
    if (!ReadAlcoholTracks(QByteArrayView(bytes.data(), qsizetype(bytes.size())), "/disc/GAME.mds", tracks,
                           reason)) {
        if (reason.isEmpty())
            std::abort();
        return 0;
    }
    if (tracks.empty() || tracks.size() > 99 * 99)
        std::abort();
    for (const DiscImageTrack& t : tracks) {
        if (t.number < 1 || t.number > 99 || t.file.isEmpty() || t.offset < 0 ||
            (t.frame != 2048 && t.frame != 2336 && t.frame != 2352 && t.frame != 2448) ||
            (t.audio() && t.frame < AudioSectorBytes) || (t.end >= 0 && t.end < t.offset))
            std::abort();
    }
    return 0;
}
