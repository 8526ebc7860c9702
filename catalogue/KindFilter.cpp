#include "catalogue/KindFilter.h"

#include "catalogue/MediaKinds.h"

#include "platform/Names.h"
#include "platform/discs/Drives.h"

#include <algorithm>

bool KindFilterAccepts(int kind, QByteArrayView extension)
{
    return MediaKindListed(kind, extension);
}

bool KindFilterAcceptsUpper(int kind, QByteArrayView extension)
{
    // Every accepted extension is four bytes long.
    char upper[4];
    if (extension.size() != qsizetype(sizeof upper))
        return false;
    for (size_t i = 0; i < sizeof upper; ++i)
        upper[i] = KindLetter(true, extension[qsizetype(i)]);
    return KindFilterAccepts(kind, QByteArrayView(upper, sizeof upper));
}

bool KindFilterAcceptsOn(bool upper, int kind, QByteArrayView extension)
{
    return upper ? KindFilterAcceptsUpper(kind, extension) : KindFilterAccepts(kind, extension);
}

bool KindFilterListsName(bool upper, int kind, QByteArrayView name)
{
    return KindFilterAcceptsOn(upper, kind, NameExtension(name));
}

QString KindFilterEntry(int kind, const QString& folder, const QByteArray& name)
{
    if (kind == KindBrowse)
        return EntryTextFromBytes(name);
    // An ASCII name goes straight into the entry; any other is decoded first.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
    const QString decoded = ascii ? QString() : EntryTextFromBytes(name);
    // Built at its final size: the list keeps every entry of a whole disc.
    const bool separator = !folder.endsWith(u'/');
    QString entry;
    entry.reserve(folder.size() + (separator ? 1 : 0) + (ascii ? name.size() : decoded.size()));
    entry.append(folder);
    if (separator)
        entry.append(u'/');
    if (ascii)
        entry.append(QLatin1StringView(name));
    else
        entry.append(decoded);
    return entry;
}
