// libFuzzer target: the cue sheet reader. The first byte is the size of the pieces the rest is fed
// in; the sheet must say the same in any pieces as whole, and what it finds must be in the sheet.
#include "CueSheetFeed.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CueSheetReader whole, pieces;
    QByteArrayView sheet;
    if (!FeedBothWays(data, size, whole, pieces, sheet))
        return 0;
    if (whole.dataFile() != pieces.dataFile() || whole.mode() != pieces.mode())
        std::abort();
    if (whole.dataFile().isEmpty() || whole.mode().isEmpty() || !sheet.contains(whole.dataFile()))
        std::abort();
    return 0;
}
