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
#include <QImage>
#include <QImageWriter>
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
using namespace ExportText;

// The part of a name's last component from its last "." on; empty when there is none.
qsizetype extensionStart(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > path.lastIndexOf(u'/') ? dot : path.size();
}

QString withExtensionLetters(const QString& readable, const char* letters)
{
    return readable.left(std::max<qsizetype>(0, readable.size() - 3)) + QLatin1String(letters);
}
} // namespace

QString NumberedName(const QString& path, int n)
{
    const qsizetype at = extensionStart(path);
    return path.left(at) + QStringLiteral(" (%1)").arg(n) + path.mid(at);
}

bool FoldsCase(const QString& folder)
{
    QString existing = QDir(folder).absolutePath();
    while (!QFileInfo(existing).isDir() && existing.size() > 1)
        existing = QFileInfo(existing).absolutePath();
    QTemporaryFile probe(existing + QStringLiteral("/.qwcase-XXXXXX"));
    if (!probe.open())
        return false;
    const QFileInfo info(probe.fileName());
    const QString upper = info.absolutePath() + u'/' + info.fileName().toUpper();
    return upper != probe.fileName() && QFileInfo::exists(upper);
}

QString WaveTargetOf(const QString& target)
{
    return target.left(extensionStart(target)) + QStringLiteral(".wav");
}

Plan MakePlan(const QStringList& entries, const QString& folder, const QString& root,
              const QString& destination, const Options& options)
{
    // The kind of every entry asks which drive it lies on: one reading of the mount table serves all.
    const TMountSnapshot drivesNow;
    Plan plan;
    plan.destination = destination;
    const bool fold = FoldsCase(destination);
    QSet<QString> taken;
    const auto add = [&](const QString& source, const QString& target, Job job, bool rendered,
                         const struct stat& st) {
        QString name = target;
        const auto key = [fold](const QString& t) { return fold ? t.toCaseFolded() : t; };
        for (int n = 2; taken.contains(key(name)); ++n)
            name = NumberedName(target, n);
        taken.insert(key(name));
        if (name != target)
            plan.numbered.append(DisplayTextOf(source) + QStringLiteral(" → ") + name);
        plan.items.push_back({source, name, job, rendered, qint64(st.st_size), quint64(st.st_dev)});
    };
    QString rootSlash = root;
    if (!rootSlash.isEmpty() && !rootSlash.endsWith(u'/'))
        rootSlash += u'/';
    for (const QString& entry : entries) {
        const QString full = entry.startsWith(u'/') || IsImagePath(BytesFromEntryText(entry))
                                 ? entry
                                 : (folder.endsWith(u'/') ? folder : folder + u'/') + entry;
        const QString extension = EntryKindExtension(full);
        const QString below = !rootSlash.isEmpty() && full.startsWith(rootSlash) ? full.mid(rootSlash.size())
                                                                                 : ExtractFileName(full);
        const QString readable = DisplayTextOf(below);
        struct stat st {
        };
        const QByteArray fullBytes = BytesFromEntryText(full);
        ImageLocation onImage;
        if (IsImagePath(fullBytes)) {
            if (LocateOnImage(fullBytes, onImage) && onImage.entry)
                st.st_size = off_t(onImage.entry->size);
        } else if (::stat(fullBytes.constData(), &st) != 0) {
            st = {};
        }
        const MediaKind* kind = MediaKindOf(QStringView(extension));
        switch (kind ? kind->batch : Job::None) {
        case Job::Picture:
            add(full, withExtensionLetters(readable, PictureLetters[int(options.pictures)]), Job::Picture,
                false, st);
            break;
        case Job::Wave:
            add(full, withExtensionLetters(readable, WaveLetters[int(options.waves)]), Job::Wave, false, st);
            break;
        case Job::Music:
            add(full, withExtensionLetters(readable, MusicLetters), Job::Music, false, st);
            if (options.render != Render::None)
                add(full, withExtensionLetters(readable, RenderLetters[int(options.render)]), Job::Music,
                    true, st);
            break;
        case Job::Copy:
            add(full, readable, Job::Copy, false, st);
            break;
        case Job::None:
            break;
        }
    }
    // Each medium is read in the order of its paths, which keeps a disc's head moving one way.
    std::stable_sort(plan.items.begin(), plan.items.end(), [](const Item& a, const Item& b) {
        return a.medium != b.medium ? a.medium < b.medium : a.source < b.source;
    });
    return plan;
}
} // namespace Batch
