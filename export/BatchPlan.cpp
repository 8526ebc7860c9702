#include "export/Batch.h"

#include "export/SaveEntry.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/Streams.h"
#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "platform/media/AudioConvert.h"
#include "player/PackedPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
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

// One file that an entry gives.
struct Target {
    QString name; // readable, below the destination
    Job job;
    bool rendered;
};

// The files an entry of a kind extension gives, named after its readable path below the destination.
// The wave file of an audio track on a disc image is saved as the game's sounds are (WAV or FLAC, as
// chosen), where other .WAV files are copied as they are.
bool isDiscAudioTrack(const QString& full)
{
    return IsImageAudioTrack(BytesFromEntryText(full));
}

std::vector<Target> targetsOf(const QString& readable, const QString& extension, const Options& options,
                              bool discAudio)
{
    const MediaKind* kind = MediaKindOf(QStringView(extension));
    switch (discAudio ? Job::Wave : kind ? kind->batch : Job::None) {
    case Job::Picture:
        return {{withExtensionLetters(readable, PictureLetters[int(options.pictures)]), Job::Picture, false}};
    case Job::Wave:
        return {{withExtensionLetters(readable, WaveLetters[int(options.waves)]), Job::Wave, false}};
    case Job::Music: {
        std::vector<Target> out{{withExtensionLetters(readable, MusicLetters), Job::Music, false}};
        if (options.render != Render::None)
            out.push_back(
                {withExtensionLetters(readable, RenderLetters[int(options.render)]), Job::Music, true});
        return out;
    }
    case Job::Copy:
        return {{readable, Job::Copy, false}};
    case Job::None:
        break;
    }
    return {};
}

// Which of the files that meet at one target gets which number: decided by the names in the source
// folder, sorted, whichever of them the list holds, so that X.QWC is X.bmp and X.QWD "X (2).bmp"
// whatever else is saved with them or in what order.
class Claims
{
public:
    Claims(const Options& options, bool fold) : m_options(options), m_fold(fold) {}
    QString key(const QString& target) const { return m_fold ? target.toCaseFolded() : target; }
    // Where among the folder's files that meet at the target this one is: 0 for the first; -1
    // when the folder cannot be listed.
    int rank(const QString& source, const QString& readable, const Target& target)
    {
        const qsizetype slash = source.lastIndexOf(u'/');
        const QString folder = source.left(slash + 1);
        auto at = m_folders.find(folder);
        if (at == m_folders.end())
            at = m_folders.insert(folder, list(folder, readable.left(readable.lastIndexOf(u'/') + 1)));
        const auto claims = at->constFind(key(target.name));
        if (claims == at->cend())
            return -1;
        return int(claims->indexOf(claimOf(source.mid(slash + 1), target.rendered)));
    }

private:
    static QString claimOf(const QString& name, bool rendered) { return rendered ? name + QChar(1) : name; }
    // Every target the folder's files give, each with its claimants, sorted.
    QHash<QString, QStringList> list(const QString& folder, const QString& readableFolder) const
    {
        QHash<QString, QStringList> claims;
        DirEnum dir(BytesFromEntryText(folder));
        DirEntry entry;
        while (dir.Next(entry)) {
            if (IsDotOrDotDot(entry.name) || dir.LeadsToDirectory(entry))
                continue;
            const QString name = EntryTextFromBytes(entry.name);
            const QString extension = EntryKindExtension(folder + name);
            for (const Target& t : targetsOf(readableFolder + DisplayTextOf(name), extension, m_options,
                                             isDiscAudioTrack(folder + name)))
                claims[key(t.name)].append(claimOf(name, t.rendered));
        }
        for (QStringList& names : claims)
            names.sort();
        return claims;
    }
    const Options& m_options;
    bool m_fold;
    QHash<QString, QHash<QString, QStringList>> m_folders;
};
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
    const MountSnapshot drivesNow;
    Plan plan;
    plan.destination = destination;
    // Asked of the destination (a file made and linked there) only when something is to be saved.
    const bool fold = !entries.isEmpty() && FoldsCase(destination);
    QSet<QString> taken;
    Claims claims(options, fold);
    const auto add = [&](const QString& source, const QString& readable, const Target& target,
                         const struct stat& st) {
        const int rank = claims.rank(source, readable, target);
        QString name = rank > 0 ? NumberedName(target.name, rank + 1) : target.name;
        // A name that is taken all the same (a file of the folder named as a numbered one) takes the
        // next free number.
        for (int n = std::max(2, rank + 2); taken.contains(claims.key(name)); ++n)
            name = NumberedName(target.name, n);
        taken.insert(claims.key(name));
        if (name != target.name)
            plan.numbered.append(DisplayTextOf(source) + QStringLiteral(" → ") + name);
        plan.items.push_back(
            {source, name, target.job, target.rendered, qint64(st.st_size), quint64(st.st_dev)});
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
        for (const Target& target : targetsOf(readable, extension, options, isDiscAudioTrack(full)))
            add(full, readable, target, st);
    }
    // Each medium is read in the order of its paths, which keeps a disc's head moving one way.
    std::stable_sort(plan.items.begin(), plan.items.end(), [](const Item& a, const Item& b) {
        return a.medium != b.medium ? a.medium < b.medium : a.source < b.source;
    });
    return plan;
}
QList<Failure> SourceDamage(const QByteArray& root, const std::vector<QByteArray>& unreadable)
{
    QList<Failure> damage;
    for (const QByteArray& folder : unreadable)
        damage.append({DisplayTextOf(EntryTextFromBytes(folder)), CommandLineText::FolderUnreadable()});
    ImageLocation where;
    if (IsImagePath(root) && LocateOnImage(root, where) && where.image && !where.entry)
        for (const QByteArray& inside : where.image->entriesBeyondEnd())
            damage.append(
                {DisplayTextOf(EntryTextFromBytes(root + inside)), CommandLineText::BeyondImageEnd()});
    return damage;
}

} // namespace Batch
