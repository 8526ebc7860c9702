#pragma once
// Saving a whole list of entries at once: the plan (what is written where), the conversion of one
// file, and the run on worker threads with its progress, cancel and summary.
#include "catalogue/MediaKinds.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Batch
{
enum class Pictures { Bmp, Png };
enum class Waves { Wav, Flac };
enum class Render { None, Wav, Flac };
enum class Existing { Skip, Replace, Rename };

struct Options {
    Pictures pictures = Pictures::Bmp;
    Waves waves = Waves::Wav;
    Render render = Render::None;
    Existing existing = Existing::Skip;
    int jobs = 0; // conversions at once; 0 for as many as the machine has cores
};

// What a kind makes (catalogue/MediaKinds.h); None is never planned.
using Job = BatchJob;

// What one output file is made of.
struct Item {
    QString source; // a full path, as an entry text
    QString target; // below the destination, readable, "/" between folders
    Job job = Job::Copy;
    bool rendered = false; // a music piece's rendered audio (not its MIDI copy)
    qint64 size = 0;       // the source's size when planned
    quint64 medium = 0;    // the source's device: one reader per medium
};

struct Plan {
    QString destination;     // the folder everything goes below
    std::vector<Item> items; // in the order the sources are read
    QStringList numbered;    // "source → target" for each name numbered against a collision
};

// Plans the entries of a list. Bare names resolve against folder; full paths are kept below root
// (the disc's root after a disc search); entries that are not media files are left out.
Plan MakePlan(const QStringList& entries, const QString& folder, const QString& root,
              const QString& destination, const Options& options);

// Whether names that differ only in letter case are one file in this folder.
bool FoldsCase(const QString& folder);

// The bytes an item's target gets from its source's bytes. Throws an error with the reason when the
// source does not convert. A wave that FLAC cannot hold comes back as its own bytes, the reason in
// keptAsWave.
QByteArray Convert(const Item& item, const QByteArray& source, const Options& options, QString& keptAsWave);

// A bitmap file's picture as PNG bytes, through Qt's image writer; false when it cannot be read or
// written. From any thread.
bool PngFromBitmap(const QByteArray& bitmap, QByteArray& png);

// "name (n).ext": the nth name of targets that meet at one name.
QString NumberedName(const QString& path, int n);

// The target an item's output gets once a wave was kept as WAV instead of FLAC.
QString WaveTargetOf(const QString& target);

struct Failure {
    QString file;
    QString reason;
};

// What a walk of the source from root could not give at all: the folders it could not read, and the
// entries of a cut disc image whose data lies past the image's end, each with its reason.
QList<Failure> SourceDamage(const QByteArray& root, const std::vector<QByteArray>& unreadable);

struct Result {
    int saved = 0;
    int skipped = 0;
    QStringList renamed;    // "source → target": numbered because of a collision or an existing file
    QStringList keptAsWave; // "source: reason"
    QList<Failure> failed;
    bool diskFull = false;
    bool cancelled = false;
};

struct Progress {
    int done = 0;
    int total = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    QString current;
};

// Runs a plan: one reader thread per source medium, conversions on a pool of threads, at most a few
// files in memory at once. Every file is written through a temporary file and renamed.
class Runner
{
public:
    Runner(Plan plan, Options options);
    ~Runner(); // cancels and waits
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Called from the batch's threads, without the batch's lock held, after each file is finished and
    // once when the run has ended (isFinished() is then true; from Start itself for an empty plan, which
    // starts no thread); set before Start. It must be quick: it is
    // meant to wake whoever shows the progress.
    void onChange(std::function<void()> callback);
    void start();
    // Stops after the files in flight; what was written stays complete. Safe from a signal handler's
    // flag poll and from any thread.
    void cancel();
    bool isFinished() const;
    void wait();
    Progress snapshot() const;
    // A line for each file finished since the last call: saved, skipped or failed, and why.
    QStringList takeLines();
    // The summary; valid once finished.
    Result takeResult();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Runs a plan to its end on the calling thread's behalf (with the worker threads).
Result RunPlan(Plan plan, const Options& options);
} // namespace Batch
