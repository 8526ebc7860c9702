#include "catalogue/KindFilter.h"

#include "platform/Drives.h"
#include "platform/Text.h"

#include <initializer_list>

namespace
{
bool oneOf(QByteArrayView extension, std::initializer_list<const char*> accepted)
{
    for (const char* a : accepted)
        if (extension == QByteArrayView(a))
            return true;
    return false;
}
} // namespace

bool KindFilterAccepts(int kind, QByteArrayView extension)
{
    switch (kind) {
    case KindBrowse:
        return oneOf(extension,
                     {".WAV", ".MID", ".wav", ".mid", ".QWV", ".QWM", ".bmp", ".BMP", ".QWC", ".QWD"});
    case KindQWV:
        return extension == ".QWV";
    case KindQWM:
        return extension == ".QWM";
    case KindQWC:
        return extension == ".QWC";
    case KindQWD:
        return extension == ".QWD";
    case KindQWVQWM:
        return oneOf(extension, {".QWV", ".QWM"});
    case KindQWCQWD:
        return oneOf(extension, {".QWC", ".QWD"});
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

bool KindFilterAcceptsOn(bool optical, int kind, QByteArrayView extension)
{
    return optical ? KindFilterAcceptsUpper(kind, extension) : KindFilterAccepts(kind, extension);
}

QString KindFilterEntry(int kind, const QString& folder, const QByteArray& name)
{
    const QString text = EntryTextFromBytes(name);
    if (kind == KindBrowse)
        return text;
    // Built at its final size: the list keeps every entry of a whole disc.
    const bool separator = !folder.endsWith(u'/');
    QString entry;
    entry.reserve(folder.size() + (separator ? 1 : 0) + text.size());
    entry.append(folder);
    if (separator)
        entry.append(u'/');
    entry.append(text);
    return entry;
}
