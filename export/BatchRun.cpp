#include "export/Batch.h"

#include "export/SaveEntry.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/Streams.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "platform/discs/Medium.h"
#include "platform/media/AudioConvert.h"
#include "player/PackedPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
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
using namespace BatchText;
using namespace ExportText;
const QString ConversionFailedText = WindowText::ConversionFailed();

// Files copied unchanged and larger than this are streamed from their source into the target in
// pieces of StreamPieceBytes, never held whole.
constexpr qint64 StreamAbove = 8 << 20;
constexpr qint64 StreamPieceBytes = 1 << 20;

// The pieces of a file read from its start, through a buffer of its own.
SavePieces piecesFrom(const FileReader& reader, QByteArray& buffer)
{
    buffer.resize(StreamPieceBytes);
    return [&reader, &buffer, offset = qint64(0)]() mutable {
        const qint64 got = reader.readAt(offset, buffer.data(), buffer.size());
        offset += got;
        return QByteArrayView(buffer.constData(), got);
    };
}

// Makes the folders of a target below the destination, one by one, each a real folder: a link there
// (to a folder elsewhere, or dangling) is not followed, so that nothing is written outside the
// destination. The destination itself is the user's choice and may be a link.
void makeFoldersBelow(const QString& destination, const QString& folder)
{
    if (folder.isEmpty())
        return;
    QByteArray path = QFile::encodeName(destination);
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        path += '/' + QFile::encodeName(part);
        struct stat st {
        };
        const bool made = ::mkdir(path.constData(), 0777) == 0 || errno == EEXIST;
        if (!made || ::lstat(path.constData(), &st) != 0)
            throw EError(FolderText(QFile::decodeName(path)));
        if (S_ISLNK(st.st_mode))
            throw EError(FolderIsLink(QFile::decodeName(path)));
        if (!S_ISDIR(st.st_mode))
            throw EError(FolderText(QFile::decodeName(path)));
    }
}
} // namespace

struct Runner::State {
    Plan plan;
    Options options;
    int jobs = 1;

    std::mutex mutex;
    std::condition_variable notFull;
    std::condition_variable notEmpty;
    struct Loaded {
        size_t index;
        QByteArray bytes;
        bool converted = false; // bytes are the output already
        bool streamed = false;  // nothing read yet: the file is copied from its source as it is saved
        qint64 weight = 0;      // its share of the bytes in flight
    };
    // The bytes the batch holds at once, counted by the sizes of the files read and not yet written
    // (a streamed file by its piece), are bounded whatever the number of jobs: a file is read only
    // when its bytes fit, or when it is the only one in flight.
    static constexpr qint64 MaxBytesInFlight = qint64(256) << 20;
    qint64 bytesInFlight = 0;
    qint64 weightOf(const Item& item) const
    {
        return streams(item) ? StreamPieceBytes : std::clamp<qint64>(item.size, 1, MaxBytesInFlight);
    }
    // Whether a file of this weight may be read now; the lock is held.
    bool fits(qint64 weight) const
    {
        return bytesInFlight == 0 || bytesInFlight + weight <= MaxBytesInFlight;
    }
    void release(qint64 weight)
    {
        std::lock_guard lock(mutex);
        bytesInFlight -= weight;
        notFull.notify_all();
        notEmpty.notify_all();
    }
    // Gives a file's share back once it is done with, on every path.
    struct InFlight {
        State& state;
        qint64 weight;
        ~InFlight() { state.release(weight); }
    };
    std::deque<Loaded> queue;
    size_t capacity = 2;
    // Buffers of files written, read into again: a fresh one for every file would come from the
    // system and fault in page by page, which costs more than the copy into it. There are never more
    // than the files in flight, and none very large is kept.
    std::vector<QByteArray> spare;
    static constexpr qsizetype LargestSpare = 64 << 20;
    void giveBack(QByteArray& bytes)
    {
        if (!bytes.isDetached() || bytes.capacity() > LargestSpare)
            return;
        std::lock_guard lock(mutex);
        if (spare.size() < capacity + size_t(jobs) + 8)
            spare.push_back(std::move(bytes));
    }
    // A buffer to read the next file into, empty when none is spare; the lock is held.
    QByteArray takeSpare()
    {
        QByteArray bytes;
        if (!spare.empty()) {
            bytes = std::move(spare.back());
            spare.pop_back();
        }
        return bytes;
    }
    int readersLeft = 0;
    bool stop = false;
    std::vector<std::thread> threads;
    std::atomic<int> running{0};

    Progress progress;
    Result result;
    QSet<QString> claimed; // targets written or about to be, for numbering without races
    QSet<QString> madeFolders;

    QStringList lines;             // one per finished file, for a log
    std::function<void()> changed; // set before the threads start, then only read
    void tellChanged() const
    {
        if (changed)
            changed();
    }
    // The lock is held.
    void finishOne(const Item& item, const QString& line)
    {
        lines.append(line);
        ++progress.done;
        progress.bytesDone += item.size;
    }
    void skip(const Item& item, const QString& target)
    {
        {
            std::lock_guard lock(mutex);
            ++result.skipped;
            finishOne(item, SkippedLine(target));
        }
        tellChanged();
    }
    void fail(const Item& item, const QString& reason)
    {
        {
            std::lock_guard lock(mutex);
            result.failed.append({DisplayTextOf(item.source), reason});
            finishOne(item, FailedLine(DisplayTextOf(item.source), reason));
        }
        tellChanged();
    }
    // A thread of the run is done; the last one tells that the run has ended.
    void threadDone()
    {
        if (--running == 0)
            tellChanged();
    }
    // The items of one source medium, taken in order by its readers.
    struct Medium {
        std::vector<size_t> indexes;
        std::atomic<size_t> next{0};
    };
    std::vector<std::unique_ptr<Medium>> media;
    // Media that the workers read themselves, each the file it then writes: all but optical discs.
    std::vector<Medium*> direct;
    // The next item of a medium read by the workers, taken under the lock; false when none is left.
    bool takeDirect(size_t& index)
    {
        for (Medium* medium : direct)
            if (medium->next < medium->indexes.size()) {
                index = medium->indexes[medium->next++];
                return true;
            }
        return false;
    }
    bool directLeft() const
    {
        return std::any_of(direct.begin(), direct.end(),
                           [](const Medium* m) { return m->next < m->indexes.size(); });
    }
    // The weight of the item takeDirect would give next; the lock is held and one is left.
    qint64 nextDirectWeight() const
    {
        for (const Medium* medium : direct)
            if (medium->next < medium->indexes.size())
                return weightOf(plan.items[medium->indexes[medium->next]]);
        return 0;
    }
    // Whether an item is a large file copied unchanged, streamed rather than read whole.
    bool streams(const Item& item) const
    {
        return item.size > StreamAbove &&
               (item.job == Job::Copy || (item.job == Job::Wave && options.waves == Waves::Wav));
    }
    bool load(const Item& item, Loaded& loaded);
    void read(Medium& medium);
    void work();
    void stream(const Item& item);
    // Saves the bytes, or with a reader the whole file it reads, under the item's target.
    void save(const Item& item, const QByteArray& bytes, bool planned, const FileReader* reader = nullptr);
};

// Reads an item's source; a picture saved as a bitmap is converted in the same read, its body going
// straight behind the bitmap's headers. false when it failed, which is reported.
bool Runner::State::load(const Item& item, Loaded& loaded)
{
    try {
        TMemoryStream stream;
        stream.ReuseBuffer(std::move(loaded.bytes));
        if (item.job == Job::Picture && options.pictures == Pictures::Bmp) {
            if (PackedPictureFileToBitmapImage(item.source, stream) != 0) {
                fail(item, ConversionFailedText);
                return false;
            }
            loaded.converted = true;
        } else {
            stream.LoadFromFile(item.source);
        }
        loaded.bytes = stream.TakeMemory();
    } catch (const EError& e) {
        fail(item, e.Message());
        return false;
    }
    return true;
}

void Runner::State::read(Medium& medium)
{
    // A disc image is told of the files in the order they are read: one whose sectors are decoded
    // has them decoded ahead, on other threads. (A medium's files are all on one disc.)
    if (!medium.indexes.empty() && IsImagePath(BytesFromEntryText(plan.items[medium.indexes.front()].source)))
        for (const size_t index : medium.indexes)
            WillReadOnImage(BytesFromEntryText(plan.items[index].source));
    QString lastSource;
    QByteArray lastBytes;
    for (size_t at = medium.next++; at < medium.indexes.size(); at = medium.next++) {
        const size_t index = medium.indexes[at];
        const Item& item = plan.items[index];
        QString current = DisplayTextOf(item.source);
        const qint64 weight = weightOf(item);
        {
            std::unique_lock lock(mutex);
            notFull.wait(lock, [&] { return stop || (queue.size() < capacity && fits(weight)); });
            if (stop)
                break;
            progress.current = std::move(current);
            bytesInFlight += weight;
        }
        Loaded loaded{index, {}};
        loaded.weight = weight;
        // A music piece saved and rendered is read once for both.
        if (streams(item)) {
            loaded.streamed = true;
        } else if (item.job == Job::Music && item.source == lastSource) {
            loaded.bytes = lastBytes;
        } else {
            {
                std::lock_guard lock(mutex);
                loaded.bytes = takeSpare();
            }
            lastSource.clear();
            lastBytes.clear();
            if (!load(item, loaded)) {
                release(weight);
                continue;
            }
            if (item.job == Job::Music) {
                lastSource = item.source;
                lastBytes = loaded.bytes;
            }
        }
        std::lock_guard lock(mutex);
        queue.push_back(std::move(loaded));
        notEmpty.notify_one();
    }
    std::lock_guard lock(mutex);
    --readersLeft;
    notEmpty.notify_all();
}

void Runner::State::work()
{
    for (;;) {
        Loaded next;
        bool toRead = false;
        {
            std::unique_lock lock(mutex);
            // A file a worker reads itself waits until its bytes fit; one a reader has read is taken
            // at once, which is what frees bytes for the rest.
            notEmpty.wait(lock, [this] {
                return stop || !queue.empty() || (directLeft() ? fits(nextDirectWeight()) : readersLeft == 0);
            });
            if (stop)
                break;
            if (!queue.empty()) {
                next = std::move(queue.front());
                queue.pop_front();
                notFull.notify_one();
            } else if (const qint64 weight = directLeft() ? nextDirectWeight() : 0; takeDirect(next.index)) {
                next.weight = weight;
                bytesInFlight += weight;
                toRead = true;
                progress.current = DisplayTextOf(plan.items[next.index].source);
                next.bytes = takeSpare();
            } else {
                break;
            }
        }
        const InFlight held{*this, next.weight};
        const Item& item = plan.items[next.index];
        if (next.streamed || (toRead && streams(item))) {
            giveBack(next.bytes);
            stream(item);
            continue;
        }
        if (toRead && !load(item, next))
            continue;
        QString kept;
        QByteArray out;
        if (next.converted) {
            out = std::move(next.bytes);
        } else {
            try {
                out = Convert(item, next.bytes, options, kept);
            } catch (const EError& e) {
                fail(item, e.Message());
                continue;
            }
            giveBack(next.bytes);
            next.bytes = QByteArray();
        }
        Item written = item;
        if (!kept.isEmpty()) {
            written.target = WaveTargetOf(item.target);
            std::lock_guard lock(mutex);
            result.keptAsWave.append(DisplayTextOf(item.source) + QStringLiteral(": ") + kept);
        }
        save(written, out, kept.isEmpty());
        giveBack(out);
    }
}

void Runner::State::stream(const Item& item)
{
    std::unique_ptr<FileReader> reader;
    try {
        reader = std::make_unique<FileReader>(item.source);
    } catch (const EError& e) {
        fail(item, e.Message());
        return;
    }
    save(item, QByteArray(), true, reader.get());
}

void Runner::State::save(const Item& item, const QByteArray& bytes, bool planned, const FileReader* reader)
{
    QByteArray buffer;
    const qint64 size = reader ? reader->size() : bytes.size();
    const auto saveNew = [&](const QString& at) {
        return reader ? SavePiecesToNewFile(piecesFrom(*reader, buffer), at) : SaveBytesToNewFile(bytes, at);
    };
    const auto replace = [&](const QString& at) {
        if (reader)
            SavePiecesToFile(piecesFrom(*reader, buffer), at, SaveSync::NewFilesLater, AtLink::ReplaceLink);
        else
            SaveBytesToFile(bytes, at, SaveSync::NewFilesLater, AtLink::ReplaceLink);
    };
    QString target = item.target;
    const QString base = plan.destination + u'/';
    bool renamed = false;
    {
        std::lock_guard lock(mutex);
        // A name the plan did not give (a wave kept as WAV) may be another entry's: it is numbered.
        if (!planned && claimed.contains(target)) {
            const QString original = target;
            for (int n = 2; claimed.contains(target); ++n)
                target = NumberedName(original, n);
            renamed = true;
        }
        claimed.insert(target);
    }
    QString path = base + target;
    const QString parent = QFileInfo(path).absolutePath();
    try {
        // Each folder is made once: making one that exists still locks the folder above it.
        bool made = false;
        {
            std::lock_guard lock(mutex);
            made = madeFolders.contains(parent);
        }
        if (!made) {
            const qsizetype slash = target.lastIndexOf(u'/');
            makeFoldersBelow(plan.destination, slash < 0 ? QString() : target.left(slash));
            std::lock_guard lock(mutex);
            madeFolders.insert(parent);
        }
        QString original; // the name numbered, once it is found taken
        int number = 1;
        // The name is not looked at first: the new file takes it only if it is free, and what is in
        // the way is known from that. Looking first would cost every file a search of the folder.
        while (!saveNew(path)) {
            if (options.existing == Existing::Skip) {
                skip(item, target);
                return;
            }
            if (options.existing == Existing::Replace) {
                // Replaced within the destination: a link there is replaced, not written through.
                replace(path);
                break;
            }
            // Renamed: the next number that no other entry has and no file has yet, then tried; only
            // here is the disk looked at before a write.
            struct stat st {
            };
            do {
                std::lock_guard lock(mutex);
                if (original.isEmpty())
                    original = target;
                do
                    target = NumberedName(original, ++number);
                while (claimed.contains(target));
                claimed.insert(target);
                path = base + target;
            } while (::lstat(QFile::encodeName(path).constData(), &st) == 0);
            renamed = true;
        }
    } catch (const EError& e) {
        // The new file is written before its name is taken: one that cannot be written (the disk
        // full) would still have been skipped.
        if (options.existing == Existing::Skip && QFileInfo::exists(path)) {
            skip(item, target);
            return;
        }
        struct statvfs fs {
        };
        // A failed write tells whether the disk was full. Where a file could not even be made, the
        // room left on the disk tells.
        const bool full = dynamic_cast<const EDiskFull*>(&e) ||
                          (::statvfs(QFile::encodeName(parent).constData(), &fs) == 0 &&
                           qint64(fs.f_bavail) * qint64(fs.f_frsize) < size + 4096);
        {
            std::lock_guard lock(mutex);
            const QString reason = full ? DiskFullText : e.Message();
            result.failed.append({DisplayTextOf(item.source), reason});
            finishOne(item, FailedLine(DisplayTextOf(item.source), reason));
            if (full) {
                result.diskFull = true;
                stop = true;
                notFull.notify_all();
                notEmpty.notify_all();
            }
        }
        tellChanged();
        return;
    }
    {
        std::lock_guard lock(mutex);
        ++result.saved;
        if (renamed)
            result.renamed.append(DisplayTextOf(item.source) + QStringLiteral(" → ") + target);
        finishOne(item, SavedLine(target));
    }
    tellChanged();
}

Runner::Runner(Plan plan, Options options) : m_state(std::make_unique<State>())
{
    m_state->plan = std::move(plan);
    m_state->options = options;
    m_state->jobs = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
    m_state->capacity = size_t(m_state->jobs) * 2;
    m_state->progress.total = int(m_state->plan.items.size());
    for (const Item& item : m_state->plan.items) {
        m_state->progress.bytesTotal += item.size;
        m_state->claimed.insert(item.target);
    }
    m_state->result.renamed = m_state->plan.numbered;
}

Runner::~Runner()
{
    cancel();
    wait();
}

void Runner::start()
{
    State& s = *m_state;
    bool renders = false;
    std::vector<quint64> devices;
    for (size_t i = 0; i < s.plan.items.size(); ++i) {
        const Item& item = s.plan.items[i];
        renders = renders || item.rendered;
        auto at = std::find(devices.begin(), devices.end(), item.medium);
        if (at == devices.end()) {
            devices.push_back(item.medium);
            s.media.push_back(std::make_unique<State::Medium>());
            at = devices.end() - 1;
        }
        s.media[size_t(at - devices.begin())]->indexes.push_back(i);
    }
    if (renders) {
        QString why;
        if (AudioConverter* converter = Platform().converter(why))
            converter->setMaxSynths(std::max(1, QThread::idealThreadCount() / 2));
    }
    // A disc read by several threads at once thrashes: it has a reader of its own, which the workers
    // take the files from. Other media are read by the workers themselves, each file by the worker
    // that writes it, with nothing handed between threads.
    std::vector<State::Medium*> readers;
    for (const auto& medium : s.media) {
        const QString first = s.plan.items[medium->indexes.front()].source;
        if (PlaceOfEntry(BytesFromEntryText(first)).medium != Medium::Folder)
            readers.push_back(medium.get());
        else
            s.direct.push_back(medium.get());
    }
    s.readersLeft = int(readers.size());
    // Left to itself, the batch runs as many threads as there are cores, the readers included: more
    // only take turns on them, and the files they hold wait the longer to be written.
    if (s.options.jobs <= 0) {
        const int cores = std::max(1, QThread::idealThreadCount());
        s.jobs = std::max({1, cores / 2, cores - s.readersLeft});
        s.capacity = size_t(s.jobs) * 2;
    }
    // No more workers than files: a thread started for nothing costs a small run more than its work.
    s.jobs = int(std::min(size_t(s.jobs), s.plan.items.size()));
    s.capacity = std::max<size_t>(2, size_t(s.jobs) * 2);
    s.running = s.readersLeft + s.jobs;
    if (s.running == 0) {
        s.tellChanged(); // an empty run has ended already
        return;
    }
    for (State::Medium* medium : readers)
        s.threads.emplace_back([&s, medium] {
            s.read(*medium);
            s.threadDone();
        });
    for (int i = 0; i < s.jobs; ++i)
        s.threads.emplace_back([&s] {
            s.work();
            s.threadDone();
        });
}

void Runner::onChange(std::function<void()> callback)
{
    m_state->changed = std::move(callback);
}

void Runner::cancel()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->stop)
        return;
    m_state->stop = true;
    if (m_state->progress.done < m_state->progress.total)
        m_state->result.cancelled = true;
    m_state->notFull.notify_all();
    m_state->notEmpty.notify_all();
}

bool Runner::isFinished() const
{
    return m_state->running == 0;
}

void Runner::wait()
{
    for (std::thread& t : m_state->threads)
        if (t.joinable())
            t.join();
    m_state->threads.clear();
}

Progress Runner::snapshot() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->progress;
}

QStringList Runner::takeLines()
{
    std::lock_guard lock(m_state->mutex);
    return std::exchange(m_state->lines, {});
}

Result Runner::takeResult()
{
    wait();
    std::lock_guard lock(m_state->mutex);
    return std::move(m_state->result);
}

Result RunPlan(Plan plan, const Options& options)
{
    Runner runner(std::move(plan), options);
    runner.start();
    return runner.takeResult();
}
} // namespace Batch
