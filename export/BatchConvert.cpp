#include "export/Batch.h"

#include "export/SaveEntry.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/Streams.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "platform/media/AudioConvert.h"
#include "player/PackedPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <utility>

namespace Batch
{
namespace
{
const QString ConversionFailedText = WindowText::ConversionFailed();
} // namespace

QByteArray Convert(const Item& item, const QByteArray& source, const Options& options, QString& keptAsWave)
{
    switch (item.job) {
    case Job::Picture: {
        TMemoryStream bitmap;
        if (PackedPictureToBitmapImage(source, bitmap) != 0)
            throw EError(ConversionFailedText);
        if (options.pictures == Pictures::Bmp)
            return bitmap.TakeMemory();
        QByteArray png;
        if (!PngFromBitmap(bitmap.Memory(), png))
            throw EError(ConversionFailedText);
        return png;
    }
    case Job::Wave: {
        if (options.waves == Waves::Wav)
            return source;
        QString why;
        AudioConverter* converter = Platform().converter(why);
        if (!converter)
            throw EError(why);
        QByteArray flac;
        switch (converter->waveToFlac(source, flac, why)) {
        case AudioConverter::Outcome::Converted:
            return flac;
        case AudioConverter::Outcome::KeptAsWave:
            keptAsWave = why;
            return source;
        case AudioConverter::Outcome::Failed:
            break;
        }
        throw EError(why);
    }
    case Job::Music: {
        if (!item.rendered)
            return source;
        QString why;
        AudioConverter* converter = Platform().converter(why);
        QByteArray audio;
        if (!converter || !converter->renderMidi(source, options.render == Render::Flac, audio, why))
            throw EError(why);
        return audio;
    }
    case Job::Copy:
    case Job::None: // never planned
        break;
    }
    return source;
}
} // namespace Batch
