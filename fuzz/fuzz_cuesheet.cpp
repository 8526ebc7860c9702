// libFuzzer target: the cue sheet reader. The first byte is the size of the pieces the rest is fed
// in; the sheet must say the same in any pieces as whole, and what it finds must be in the sheet.
#include "CueSheetFeed.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView sheet(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype piece = qsizetype(data[0]) + 1;
    CueSheetReader whole, pieces;
    const CueSheetReader::Status a = FeedCueSheet(whole, sheet, std::max<qsizetype>(1, sheet.size()));
    const CueSheetReader::Status b = FeedCueSheet(pieces, sheet, piece);
    if (a == CueSheetReader::Status::More || a != b)
        std::abort();
    if (a != CueSheetReader::Status::Found)
        return 0;
    if (whole.dataFile() != pieces.dataFile() || whole.mode() != pieces.mode())
        std::abort();
    if (whole.dataFile().isEmpty() || whole.mode().isEmpty() || !sheet.contains(whole.dataFile()))
        std::abort();
    return 0;
}
