#include "catalogue/MediaKinds.h"

#include "platform/discs/Drives.h"

#include <array>

namespace
{
constexpr unsigned char filters(std::initializer_list<int> listed)
{
    unsigned char bits = 0;
    for (int f : listed)
        bits |= static_cast<unsigned char>(1u << f);
    return bits;
}

// clang-format off
constexpr std::array<MediaKind, 10> kinds{{
    // extension  filters                 opener                  save                 letters  batch              name
    {".QWV", filters({0, 1, 5}), Opener::WaveAudio,     ExportKind::Wave,   "wav",   BatchJob::Wave,    "QWV"},
    {".QWM", filters({0, 2, 5}), Opener::Sequencer,     ExportKind::Midi,   "mid",   BatchJob::Music,   "QWM"},
    {".QWC", filters({0, 3, 6}), Opener::PackedPicture, ExportKind::Bitmap, "bmp",   BatchJob::Picture, "QWC"},
    {".QWD", filters({0, 4, 6}), Opener::PackedPicture, ExportKind::Bitmap, "bmp",   BatchJob::Picture, "QWD"},
    {".bmp", filters({0}),       Opener::Bitmap,        ExportKind::None,   nullptr, BatchJob::Copy,    nullptr},
    {".BMP", filters({0}),       Opener::Bitmap,        ExportKind::None,   nullptr, BatchJob::Copy,    nullptr},
    {".wav", filters({0}),       Opener::MediaSystem,   ExportKind::None,   nullptr, BatchJob::Copy,    nullptr},
    {".WAV", filters({0}),       Opener::MediaSystem,   ExportKind::None,   nullptr, BatchJob::Copy,    nullptr},
    {".mid", filters({0}),       Opener::MediaSystem,   ExportKind::None,   nullptr, BatchJob::Copy,    nullptr},
    {".MID", filters({0}),       Opener::MediaSystem,   ExportKind::None,   nullptr, BatchJob::Copy,    nullptr},
}};
// clang-format on

// Every extension of the table is four bytes long; each is compared as one number.
constexpr quint32 four(const char* e)
{
    return quint32(uchar(e[0])) | quint32(uchar(e[1])) << 8 | quint32(uchar(e[2])) << 16 |
           quint32(uchar(e[3])) << 24;
}
constexpr std::array<quint32, kinds.size()> codes = [] {
    std::array<quint32, kinds.size()> c{};
    for (size_t i = 0; i < kinds.size(); ++i)
        c[i] = four(kinds[i].extension);
    return c;
}();
// For each kind filter, the codes of the extensions it lists, and how many there are.
struct FilterCodes {
    std::array<quint32, kinds.size()> codes{};
    size_t count = 0;
};
constexpr int FilterCount = 7;
constexpr std::array<FilterCodes, FilterCount> filterCodes = [] {
    std::array<FilterCodes, FilterCount> all{};
    for (int f = 0; f < FilterCount; ++f)
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].filters >> f & 1)
                all[size_t(f)].codes[all[size_t(f)].count++] = codes[i];
    return all;
}();
static_assert([] {
    for (const MediaKind& k : kinds)
        if (k.extension[4] != 0 || k.extension[3] == 0)
            return false;
    return true;
}());

constexpr const char* searchItems[] = {"QWV", "QWM", "QWC", "QWD", "QWV&QWM", "QWC&QWD"};
} // namespace

std::span<const MediaKind> MediaKinds()
{
    return kinds;
}

const MediaKind* MediaKindOf(QByteArrayView extension)
{
    if (extension.size() != 4)
        return nullptr;
    const quint32 x = four(extension.data());
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == x)
            return &kinds[i];
    return nullptr;
}

const MediaKind* MediaKindOn(bool upper, QByteArrayView extension)
{
    // Every kind's extension is four ASCII bytes; other bytes decode to text no kind has.
    if (extension.size() != 4)
        return nullptr;
    char bytes[4];
    for (int i = 0; i < 4; ++i) {
        if (uchar(extension[i]) >= 0x80)
            return nullptr;
        bytes[i] = KindLetter(upper, extension[i]);
    }
    return MediaKindOf(QByteArrayView(bytes, 4));
}

bool MediaKindListed(int filter, QByteArrayView extension)
{
    if (filter < 0 || filter >= FilterCount || extension.size() != 4)
        return false;
    const quint32 x = four(extension.data());
    const FilterCodes& f = filterCodes[size_t(filter)];
    for (size_t i = 0; i < f.count; ++i)
        if (f.codes[i] == x)
            return true;
    return false;
}

const MediaKind* MediaKindOf(QStringView extension)
{
    if (extension.size() != 4)
        return nullptr;
    char bytes[4];
    for (int i = 0; i < 4; ++i) {
        if (extension[i].unicode() >= 0x80)
            return nullptr;
        bytes[i] = char(extension[i].unicode());
    }
    return MediaKindOf(QByteArrayView(bytes, 4));
}

const MediaKind* MediaKindNamed(QStringView name)
{
    for (const MediaKind& k : kinds)
        if (k.name && name.compare(QLatin1StringView(k.name), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QStringList GameKindNames()
{
    QStringList names;
    for (const MediaKind& k : kinds)
        if (k.name)
            names << QLatin1StringView(k.name);
    return names;
}

QStringList SearchItemTexts()
{
    QStringList texts;
    for (const char* t : searchItems)
        texts << QLatin1StringView(t);
    return texts;
}
