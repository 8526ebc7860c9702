#pragma once
// The kind filter of a folder listing: which extensions are accepted, and in which form an accepted
// file is entered. 0 is folder browsing; 1 to 6 are the six kinds of the disc search.
#include <QByteArrayView>
#include <QString>

// Whether the filter accepts the extension (compared byte for byte, so letter case must match).
bool KindFilterAccepts(int kind, QByteArrayView extension);

// The same for a name on a disc without long names, whose extension is tested in upper case (ASCII);
// no allocation.
bool KindFilterAcceptsUpper(int kind, QByteArrayView extension);

// The entry for an accepted file: the bare name for filter 0, otherwise folder, "/", name.
QString KindFilterEntry(int kind, const QString& folder, const QByteArray& name);
