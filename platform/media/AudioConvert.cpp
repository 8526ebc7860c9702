#include "platform/media/AudioConvert.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <dlfcn.h>

AudioConverter* LoadAudioConverter(QString& why)
{
    // The module sits beside the program in the build, and below lib/qwplayer when installed.
    static AudioConverter* loaded = []() -> AudioConverter* {
        const QString here = QCoreApplication::applicationDirPath();
        for (const QString& place :
             {here, here + QStringLiteral("/.."), here + QStringLiteral("/../lib/qwplayer")}) {
            const QByteArray path = QFile::encodeName(QDir(place).filePath(QStringLiteral("libqwaudio.so")));
            if (void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)) {
                using Factory = AudioConverter* (*)();
                if (auto factory = reinterpret_cast<Factory>(::dlsym(module, "qw_audio_converter")))
                    return factory();
            }
        }
        return nullptr;
    }();
    if (!loaded)
        why = AudioText::ConverterMissing();
    return loaded;
}
