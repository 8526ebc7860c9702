#include "catalogue/KindFilter.h"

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
    case 0:
        return oneOf(extension,
                     {".WAV", ".MID", ".wav", ".mid", ".QWV", ".QWM", ".bmp", ".BMP", ".QWC", ".QWD"});
    case 1:
        return extension == ".QWV";
    case 2:
        return extension == ".QWM";
    case 3:
        return extension == ".QWC";
    case 4:
        return extension == ".QWD";
    case 5:
        return oneOf(extension, {".QWV", ".QWM"});
    case 6:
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
    for (size_t i = 0; i < sizeof upper; ++i) {
        const char c = extension[qsizetype(i)];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return KindFilterAccepts(kind, QByteArrayView(upper, sizeof upper));
}

QString KindFilterEntry(int kind, const QString& folder, const QByteArray& name)
{
    const QString text = EntryTextFromBytes(name);
    if (kind == 0)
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
