// libFuzzer target: a whole CHD through its reader, as attaching it and reading its tracks use it:
// the header, the map, the track metadata, then every sector of every track (a bounded number),
// decoded by whatever codecs the header names, with runs of them told of ahead.
#include "platform/discs/Chd.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
QByteArray image;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/fuzz_chd.XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    image = QByteArray(pattern) + "/disc.chd";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile f(QString::fromLocal8Bit(image));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    QString reason;
    const std::unique_ptr<ChdFile> chd = ChdFile::open(image, reason);
    if (!chd) {
        if (reason.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    constexpr quint32 MaxSectors = 1024;
    std::vector<char> sector(2352);
    quint32 read = 0;
    for (size_t t = 0; t < chd->tracks().size() && read < MaxSectors; ++t) {
        const ChdTrack& track = chd->tracks()[t];
        if (track.sectorBytes() > 2352)
            std::abort();
        // Told of ahead, as a folder walk or a batch tells: a run from the start, and one over the end.
        chd->willRead(int(t), 0, std::min(track.frames, MaxSectors));
        chd->willRead(int(t), track.frames - 1, 0xFFFFFFFFu);
        for (quint32 s = 0; s < track.frames && read < MaxSectors; ++s, ++read)
            chd->readSectors(int(t), s, 1, sector.data());
        // Past the end is never a read.
        if (chd->readSectors(int(t), track.frames, 1, sector.data()))
            std::abort();
    }
    return 0;
}
