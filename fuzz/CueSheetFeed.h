#pragma once
// Feeds a cue sheet to a reader in pieces of a size, as the fuzz targets of the sheet reader do.
#include "platform/discs/DiscImage.h"

#include <algorithm>

inline CueSheetReader::Status FeedCueSheet(CueSheetReader& reader, QByteArrayView sheet, qsizetype piece)
{
    CueSheetReader::Status status = CueSheetReader::Status::More;
    for (qsizetype at = 0; at < sheet.size() && status == CueSheetReader::Status::More; at += piece)
        status = reader.feed(sheet.sliced(at, std::min(piece, sheet.size() - at)));
    return status == CueSheetReader::Status::More ? reader.finish() : status;
}
