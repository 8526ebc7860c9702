// libFuzzer target: the CloneCD control file reader. What it accepts is a table of tracks in order, each
// where the one before it ends, within the bounds of a disc.
#include "platform/discs/DiscImage.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<DiscImageTrack> tracks;
    QString reason;
    if (!ReadCloneCdTracks(text, "/disc/GAME.ccd", tracks, reason)) {
        if (reason.isEmpty())
            std::abort();
        return 0;
    }
    if (tracks.empty() || tracks.size() > 99 || tracks.front().file != "/disc/GAME.img")
        std::abort();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const DiscImageTrack& t = tracks[i];
        if (t.frame != AudioSectorBytes || t.offset < 0 || (t.end >= 0 && t.end <= t.offset) ||
            (i > 0 && (t.number <= tracks[i - 1].number || t.offset <= tracks[i - 1].offset ||
                       tracks[i - 1].end > t.offset)))
            std::abort();
    }
    return 0;
}
