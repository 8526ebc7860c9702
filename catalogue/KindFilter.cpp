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

QString KindFilterEntry(int kind, const QString& folder, const QByteArray& name)
{
    if (kind == 0)
        return EntryTextFromBytes(name);
    return folder.endsWith(u'/') ? folder + EntryTextFromBytes(name)
                                 : folder + u'/' + EntryTextFromBytes(name);
}
