#pragma once
// The kind filter of a folder listing: which extensions are accepted, and in which form an accepted
// file is entered. 0 is folder browsing; 1 to 6 are the six kinds of the disc search.
#include <QByteArrayView>
#include <QString>

// The kinds, by the integer the listing functions take.
enum FileKind : int {
    KindBrowse = 0, // folder browsing: waves, MIDI, bitmaps and the four packed kinds
    KindQWV = 1,
    KindQWM = 2,
    KindQWC = 3,
    KindQWD = 4,
    KindQWVQWM = 5,
    KindQWCQWD = 6,
};

// The kind a disc search item picks: the six items are the kinds 1 to 6 in order.
constexpr int KindOfSearchItem(int itemIndex)
{
    return itemIndex + KindQWV;
}

// Whether the filter accepts the extension (compared byte for byte, so letter case must match).
bool KindFilterAccepts(int kind, QByteArrayView extension);

// The same for a name on a disc without long names, whose extension is tested in upper case (ASCII);
// no allocation.
bool KindFilterAcceptsUpper(int kind, QByteArrayView extension);

// The filter for a name in a folder whose names are shown in lower case or not (KindLetter's rule).
bool KindFilterAcceptsOn(bool upper, int kind, QByteArrayView extension);

// Whether a listing with the filter enters a name (by its extension) of such a folder.
bool KindFilterListsName(bool upper, int kind, QByteArrayView name);

// The entry for an accepted file: the bare name for filter 0, otherwise folder, "/", name.
QString KindFilterEntry(int kind, const QString& folder, const QByteArray& name);
