// libFuzzer target: a whole disc image through the reader, as attaching it and browsing it use it.
// The first byte picks the container: a plain .iso, a raw .bin with its .cue sheet (MODE1/2352 or
// MODE2/2352), or a Nero .nrg (its footer and track table read by the reader itself); the rest is the
// image.
#include "platform/Errors.h"
#include "platform/discs/DiscImage.h"

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

namespace
{
QByteArray folder;

void write(const QByteArray& path, const char* data, size_t size)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(data, qint64(size)) != qint64(size))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/fuzz_discimage.XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    folder = QByteArray(pattern) + '/';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto* body = reinterpret_cast<const char*>(data + 1);
    const size_t bodySize = size - 1;
    QByteArray image;
    switch (data[0] % 4) {
    case 0:
        image = folder + "disc.iso";
        write(image, body, bodySize);
        break;
    case 1:
    case 2: {
        image = folder + "disc.cue";
        write(folder + "disc.bin", body, bodySize);
        const QByteArray sheet = QByteArray("FILE \"disc.bin\" BINARY\n  TRACK 01 ") +
                                 (data[0] % 4 == 1 ? "MODE1/2352" : "MODE2/2352") +
                                 "\n    INDEX 01 00:00:00\n";
        write(image, sheet.constData(), size_t(sheet.size()));
        break;
    }
    default:
        image = folder + "disc.nrg";
        write(image, body, bodySize);
        break;
    }
    try {
        const std::unique_ptr<DiscImage> disc = DiscImage::open(image);
        // Every folder listed, every file read (bounded), as a disc search and opening would.
        for (int f = 0; f < disc->folderCount(); ++f)
            for (const DiscImageEntry& e : disc->entries(f)) {
                if (e.folder >= disc->folderCount())
                    std::abort();
                if (e.folder < 0) {
                    try {
                        const QByteArray bytes = disc->read(e, 1 << 20);
                        if (bytes.size() != std::min<qint64>(e.size, 1 << 20))
                            std::abort();
                    } catch (const EReadError&) {
                    }
                }
            }
    } catch (const EDiscImageError&) {
        // Refused: the expected answer to most inputs.
    }
    return 0;
}
