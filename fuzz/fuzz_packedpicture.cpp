// libFuzzer target: the packed picture conversion over any bytes.
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "player/PackedPicture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    // Bodies past 1 MiB only write zeros for longer; they teach the fuzzer nothing.
    if (size >= size_t(PackedPicture::HeaderSize) &&
        PackedPicture::BodyLength(PackedPicture::ReadHeader(file)) > (qint64(1) << 20))
        return 0;
    TMemoryStream out;
    const int result = PackedPictureToBitmapImage(file, out);
    if (result != 0 && result != 1)
        std::abort();
    if (result == 0) {
        const qint64 body = PackedPicture::BodyLength(PackedPicture::ReadHeader(file));
        if (out.Size() != body + PackedPicture::BitmapHeaderSize)
            std::abort();
    } else if (out.Size() != 0 && out.Size() != PackedPicture::BitmapHeaderSize) {
        std::abort();
    }
    return 0;
}
