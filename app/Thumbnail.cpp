#include "app/Thumbnail.h"

#include "export/SaveEntry.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Streams.h"
#include "platform/controls/Picture.h"
#include "player/PackedPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace
{
using namespace ThumbnailText;

// The file manager runs the thumbnailer on every file it shows; a picture beyond this many pixels
// (a 4096 x 4096 or 16384 x 1024 picture is the largest) could keep it busy for longer than a second.
constexpr qint64 LargestPixels = qint64(4096) * 4096;
constexpr int LargestSize = 4096;
// The most a picture within that limit can need: the header, the colour table and 3 bytes a pixel.
constexpr qint64 LargestFile = PackedPicture::HeaderSize + PackedPicture::ColourTableSize + LargestPixels * 3;

// Only a regular file of a size a thumbnail can come from is read: a pipe or a device named like a
// picture would never end, and a vast file would take long to read for nothing.
bool worthReading(const QString& input)
{
    struct stat info {
    };
    return ::stat(BytesFromEntryText(input).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size <= LargestFile;
}

bool withinThumbnailLimits(const QByteArray& file)
{
    if (file.size() < PackedPicture::HeaderSize)
        return false;
    const PackedPicture::Header header = PackedPicture::ReadHeader(file);
    const qint64 width = header.width < 0 ? -qint64(header.width) : header.width;
    const qint64 height = header.height < 0 ? -qint64(header.height) : header.height;
    return width > 0 && height > 0 && width <= LargestPixels / height;
}
} // namespace

bool MakeThumbnail(const QString& input, const QString& output, int size)
{
    try {
        if (!worthReading(input))
            return false;
        TMemoryStream file;
        file.LoadFromFile(input);
        if (!withinThumbnailLimits(file.Memory()))
            return false;
        TMemoryStream bitmap;
        if (PackedPictureToBitmapImage(file.Memory(), bitmap) != 0)
            return false;
        file.Clear();
        QImage picture = ReadBitmap(bitmap.TakeMemory());
        if (picture.isNull())
            return false;
        const QSize box(size, size);
        if (picture.width() > size || picture.height() > size) {
            // A fast reduction to twice the size first keeps a large picture's smoothing cheap.
            if (picture.width() > 4 * size || picture.height() > 4 * size)
                picture = picture.scaled(box * 2, Qt::KeepAspectRatio, Qt::FastTransformation);
            picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            return false;
        SaveBytesToFile(png, output);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int RunThumbnail(int argc, char** argv)
{
    int size = 0;
    QStringList paths;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(a, "-s") == 0 && i + 1 < argc) {
            bool ok = false;
            size = QByteArray(argv[++i]).toInt(&ok);
            if (!ok)
                size = 0;
        } else if (options && a[0] == '-' && a[1] != '\0') {
            size = 0;
            break;
        } else {
            paths << EntryTextFromBytes(QByteArray(a));
        }
    }
    if (size <= 0 || size > LargestSize || paths.size() != 2) {
        int none = 0;
        QCoreApplication app(none, argv);
        const auto translators = InstallLanguage(ChosenLanguage());
        std::fputs(UsageText.toString().toUtf8().constData(), stderr);
        return 2;
    }
    return MakeThumbnail(paths[0], paths[1], size) ? 0 : 1;
}
