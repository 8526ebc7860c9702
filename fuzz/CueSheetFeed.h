#pragma once
// Feeds a cue sheet to a reader in pieces of a size, as the fuzz targets of the sheet reader do.
#include "platform/discs/DiscImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

inline CueSheetReader::Status FeedCueSheet(CueSheetReader& reader, QByteArrayView sheet, qsizetype piece)
{
    CueSheetReader::Status status = CueSheetReader::Status::More;
    for (qsizetype at = 0; at < sheet.size() && status == CueSheetReader::Status::More; at += piece)
        status = reader.feed(sheet.sliced(at, std::min(piece, sheet.size() - at)));
    return status == CueSheetReader::Status::More ? reader.finish() : status;
}

// Reads the sheet of a fuzz input (its first byte the size of the pieces, the rest the sheet) whole
// and in pieces into the two readers; a difference between the two ends the run. true when both found
// their tracks.
inline bool FeedBothWays(const uint8_t* data, size_t size, CueSheetReader& whole, CueSheetReader& pieces,
                         QByteArrayView& sheet)
{
    if (size < 1)
        return false;
    sheet = QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype piece = qsizetype(data[0]) + 1;
    const CueSheetReader::Status a = FeedCueSheet(whole, sheet, std::max<qsizetype>(1, sheet.size()));
    const CueSheetReader::Status b = FeedCueSheet(pieces, sheet, piece);
    if (a == CueSheetReader::Status::More || a != b)
        std::abort();
    return a == CueSheetReader::Status::Found;
}
