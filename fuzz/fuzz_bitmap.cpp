// libFuzzer target: the bitmap reader as the picture view uses it.
#include "platform/Errors.h"
#include "platform/controls/Picture.h"

#include <QGuiApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const QImage image = ReadBitmap(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (size > 0 && image.isNull())
            std::abort();
    } catch (const EError&) {
        // The reader's own errors are the expected answer to bad data.
    }
    return 0;
}
