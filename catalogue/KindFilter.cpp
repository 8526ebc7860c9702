#include "catalogue/KindFilter.h"

#include "platform/Names.h"
#include "platform/discs/Drives.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// Every accepted extension is four bytes long; each is compared as one number.
constexpr quint32 four(const char (&e)[5])
{
    return quint32(uchar(e[0])) | quint32(uchar(e[1])) << 8 | quint32(uchar(e[2])) << 16 |
           quint32(uchar(e[3])) << 24;
}

bool oneOf(QByteArrayView extension, std::initializer_list<quint32> accepted)
{
    if (extension.size() != 4)
        return false;
    const auto* e = reinterpret_cast<const uchar*>(extension.data());
    const quint32 x = quint32(e[0]) | quint32(e[1]) << 8 | quint32(e[2]) << 16 | quint32(e[3]) << 24;
    return std::find(accepted.begin(), accepted.end(), x) != accepted.end();
}
} // namespace

bool KindFilterAccepts(int kind, QByteArrayView extension)
{
    switch (kind) {
    case KindBrowse:
        return oneOf(extension, {four(".WAV"), four(".MID"), four(".wav"), four(".mid"), four(".QWV"),
                                 four(".QWM"), four(".bmp"), four(".BMP"), four(".QWC"), four(".QWD")});
    case KindQWV:
        return oneOf(extension, {four(".QWV")});
    case KindQWM:
        return oneOf(extension, {four(".QWM")});
    case KindQWC:
        return oneOf(extension, {four(".QWC")});
    case KindQWD:
        return oneOf(extension, {four(".QWD")});
    case KindQWVQWM:
        return oneOf(extension, {four(".QWV"), four(".QWM")});
    case KindQWCQWD:
        return oneOf(extension, {four(".QWC"), four(".QWD")});
    default:
        return false;
    }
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
