// libFuzzer target: the cue sheet reader over every track. The first byte is the size of the pieces
// the rest is fed in; the sheet must give the same tracks in any pieces as whole, at most a disc's
// worth, each ending no earlier than it starts.
#include "CueSheetFeed.h"

#include <QByteArray>
#include <cstdlib>

namespace
{

bool same(const DiscImageTrack& a, const DiscImageTrack& b)
{
    return a.number == b.number && a.mode == b.mode && a.file == b.file && a.offset == b.offset &&
           a.frame == b.frame && a.index0 == b.index0 && a.pregap == b.pregap && a.end == b.end;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Scope = CueSheetReader::Scope;
    CueSheetReader whole(Scope::AllTracks), pieces(Scope::AllTracks);
    QByteArrayView sheet;
    if (!FeedBothWays(data, size, whole, pieces, sheet))
        return 0;
    const std::vector<DiscImageTrack>& tracks = whole.tracks();
    if (tracks.empty() || tracks.size() > size_t(CueSheetReader::MaxTracks) ||
        tracks.size() != pieces.tracks().size())
        std::abort();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const DiscImageTrack& t = tracks[i];
        if (!same(t, pieces.tracks()[i]) || t.offset < 0 || t.file.isEmpty() || !sheet.contains(t.file) ||
            (t.end >= 0 && t.end < t.offset))
            std::abort();
    }
    return 0;
}
