#include "export/ExportCommand.h"

#include "app/Thumbnail.h"
#include "catalogue/MediaKinds.h"
#include "catalogue/Walk.h"
#include "export/Batch.h"
#include "export/SaveEntry.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/Signals.h"
#include "platform/Streams.h"
#include "platform/discs/Directory.h"
#include "platform/discs/DiscImage.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace CommandLineText;
using namespace ExportText;

QString lowerExtension(const QString& path)
{
    return ExtractFileExt(path).toLower();
}

// The files of the chosen kinds in a source, as the disc search walks it: hidden files included, folders
// passed over as it passes them over; damaged: what it could not read.
QStringList findFiles(const QByteArray& root, const QStringList& kinds, QList<Batch::Failure>& damaged)
{
    const bool upper = NamesShownInLowerCase(root);
    // The kinds asked for, as entries of the kinds table: each name is told by its bytes alone.
    std::vector<const MediaKind*> wanted;
    for (const MediaKind& k : MediaKinds())
        if (k.name && kinds.contains(QLatin1StringView(k.name)))
            wanted.push_back(&k);
    const bool sounds = kinds.contains(QStringLiteral("QWV"));
    QStringList found;
    SourceWalk walk({}, [&](const QByteArray& folder, const DirEntry& entry, bool isFolder) {
        if (isFolder || entry.type == DT_DIR)
            return;
        const MediaKind* kind = MediaKindOn(upper, NameExtension(entry.name));
        // An image's audio tracks are saved with the sounds.
        const QByteArray path = JoinPath(folder, entry.name);
        if ((kind && std::find(wanted.begin(), wanted.end(), kind) != wanted.end()) ||
            (sounds && IsImageAudioTrack(path)))
            found << EntryTextFromBytes(path);
    });
    walk.run(root);
    // What the source names but does not give is told, not passed over in silence.
    damaged = Batch::SourceDamage(root, walk.unreadable());
    return found;
}

QString formatDuration(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

struct ExportArguments {
    QString source;
    QString dest;
    QStringList kinds = GameKindNames();
    Batch::Options options;
};

// Parses the words after "export"; an empty text when they are good, the message otherwise.
QString parseExport(const QStringList& words, ExportArguments& out)
{
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words[i];
        if (optionsEnded || !word.startsWith(QStringLiteral("--"))) {
            positional << word;
            continue;
        }
        if (word == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        QString value;
        const qsizetype eq = word.indexOf(u'=');
        // An option that is not one of ours is called so wherever it stands, a value after it or not.
        static const QStringList known{QStringLiteral("--kinds"),    QStringLiteral("--pictures"),
                                       QStringLiteral("--waves"),    QStringLiteral("--render"),
                                       QStringLiteral("--existing"), QStringLiteral("--jobs")};
        if (!known.contains(eq > 0 ? word.left(eq) : word))
            return UnknownOptionText(word);
        if (eq > 0) {
            value = word.mid(eq + 1);
            word = word.left(eq);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        } else {
            return MissingValueText(word);
        }
        const auto pick = [&](std::span<const char* const> choices, int& chosen) {
            int n = 0;
            for (const char* c : choices) {
                if (c && value == QLatin1String(c)) {
                    chosen = n;
                    return true;
                }
                ++n;
            }
            return false;
        };
        static constexpr const char* renderChoices[] = {"none", RenderLetters[1], RenderLetters[2]};
        int chosen = 0;
        if (word == QStringLiteral("--kinds")) {
            out.kinds = value.toUpper().split(u',', Qt::SkipEmptyParts);
            for (const QString& k : out.kinds)
                if (!MediaKindNamed(k))
                    return BadValueText(word, value);
            if (out.kinds.isEmpty())
                return BadValueText(word, value);
        } else if (word == QStringLiteral("--pictures")) {
            if (!pick(PictureLetters, chosen))
                return BadValueText(word, value);
            out.options.pictures = Batch::Pictures(chosen);
        } else if (word == QStringLiteral("--waves")) {
            if (!pick(WaveLetters, chosen))
                return BadValueText(word, value);
            out.options.waves = Batch::Waves(chosen);
        } else if (word == QStringLiteral("--render")) {
            if (!pick(renderChoices, chosen))
                return BadValueText(word, value);
            out.options.render = Batch::Render(chosen);
        } else if (word == QStringLiteral("--existing")) {
            static constexpr const char* existingChoices[] = {"skip", "replace", "rename"};
            if (!pick(existingChoices, chosen))
                return BadValueText(word, value);
            out.options.existing = Batch::Existing(chosen);
        } else if (word == QStringLiteral("--jobs")) {
            bool ok = false;
            const int jobs = value.toInt(&ok);
            if (!ok || jobs < 1 || jobs > 1024)
                return BadValueText(word, value);
            out.options.jobs = jobs;
        } else {
            return UnknownOptionText(word);
        }
    }
    if (positional.size() != 2)
        return CountText;
    // An empty word is no folder: taken as the current one, it would export or fill that instead.
    if (positional[0].isEmpty() || positional[1].isEmpty())
        return EmptyExportArgument();
    out.source = positional[0];
    out.dest = positional[1];
    return {};
}

// Makes a folder and those above it that are missing; 0, or the error number of what failed (EEXIST
// when the path itself is a file, ENOTDIR when a file stands where a folder above it should be).
int makeFolders(const QByteArray& path)
{
    for (qsizetype at = path.indexOf('/', 1);; at = path.indexOf('/', at + 1)) {
        const bool last = at < 0;
        const QByteArray part = last ? path : path.left(at);
        if (::mkdir(part.constData(), 0777) != 0) {
            if (errno != EEXIST)
                return errno;
            struct stat st {
            };
            if (::stat(part.constData(), &st) != 0)
                return errno;
            if (!S_ISDIR(st.st_mode))
                return last ? EEXIST : ENOTDIR;
        }
        if (last)
            return 0;
    }
}

// Shows the progress of a run until it ends: a bar that redraws itself on a terminal, one line per
// file otherwise. Nothing is polled: the batch's threads tell the event loop when a file is finished
// and when the run is over, and the program goes on as soon as the last file is closed. INT and TERM
// cancel the run, which then ends after the files in flight.
class Follower
{
public:
    Follower(Batch::Runner& runner, bool terminal) : m_runner(runner), m_terminal(terminal)
    {
        m_clock.start();
        m_redraw.setSingleShot(true);
        QObject::connect(&m_redraw, &QTimer::timeout, &m_loop, [this] { draw(); });
        // Many files finished at once are told in one event: the next is posted once this one is read.
        runner.onChange([this] {
            if (!m_posted.exchange(true))
                QMetaObject::invokeMethod(
                    &m_loop, [this] { changed(); }, Qt::QueuedConnection);
        });
        OnTerminationSignal(&m_loop, [this](int) { m_runner.cancel(); });
    }

    // Runs the event loop until the run has ended; the runner is started here.
    void run()
    {
        m_runner.start();
        m_loop.exec();
        // The last thread may still be in the callback, which uses this object.
        m_runner.wait();
        if (m_terminal)
            std::fputs("\n", stderr);
    }

private:
    // A terminal's bar is drawn at most this often, the last state always.
    static constexpr qint64 RedrawMs = 200;

    void changed()
    {
        m_posted = false;
        const bool finished = m_runner.isFinished();
        for (const QString& line : m_runner.takeLines())
            if (!m_terminal)
                PrintError(line);
        if (m_terminal) {
            const qint64 since = m_lastDraw.isValid() ? m_lastDraw.elapsed() : RedrawMs;
            if (finished || since >= RedrawMs)
                draw();
            else if (!m_redraw.isActive())
                m_redraw.start(int(RedrawMs - since));
        }
        if (finished)
            m_loop.quit();
    }

    void draw()
    {
        m_redraw.stop();
        m_lastDraw.start();
        const Batch::Progress p = m_runner.snapshot();
        const double seconds = std::max<double>(0.001, double(m_clock.elapsed()) / 1000.0);
        const double rate = double(p.bytesDone) / seconds;
        const qint64 left = rate > 0 ? qint64(double(p.bytesTotal - p.bytesDone) / rate) : 0;
        const int width = 24;
        const int filled = p.total > 0 ? int(qint64(width) * p.done / p.total) : width;
        const QString bar = QString(filled, u'#') + QString(width - filled, u'-');
        const QString line =
            ProgressLine(bar, p.done, p.total, megabytes(p.bytesDone), megabytes(p.bytesTotal),
                         megabytes(qint64(rate)), formatDuration(left));
        if (line == m_lastLine)
            return;
        const QByteArray bytes = line.toLocal8Bit() + "\x1b[K";
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        m_lastLine = line;
    }

    Batch::Runner& m_runner;
    const bool m_terminal;
    QEventLoop m_loop;
    QTimer m_redraw;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastDraw;
    QString m_lastLine;
    std::atomic<bool> m_posted{false};
};

// damaged: entries of the source that could not be exported at all, each with its reason.
int summarise(const Batch::Result& r, const QList<Batch::Failure>& damaged)
{
    for (const Batch::Failure& f : damaged)
        PrintError(FailedLine(f.file, f.reason));
    for (const QString& line : r.renamed)
        PrintError(line);
    for (const QString& line : r.keptAsWave)
        PrintError(KeptAsWaveLine(line));
    for (const Batch::Failure& f : r.failed)
        PrintError(FailedLine(f.file, f.reason));
    if (r.diskFull)
        PrintError(DiskFullLine);
    PrintError(SummaryLine(r.saved, r.skipped, r.renamed.size(), r.failed.size() + damaged.size()));
    if (r.cancelled && TerminationSignal() != 0) {
        PrintError(CancelledLine);
        return 128 + TerminationSignal();
    }
    return r.failed.isEmpty() && damaged.isEmpty() && !r.diskFull ? 0 : ExitFailed;
}

} // namespace

int RunExport(const QStringList& words)
{
    ExportArguments args;
    const QString bad = parseExport(words, args);
    if (!bad.isEmpty())
        return UsageError(bad);
    // A signal while the source is still being read cancels the run as soon as it starts.
    CatchTerminationSignals();
    QByteArray sourceBytes = AbsolutePath(BytesFromEntryText(args.source));
    struct stat st {
    };
    const bool found = ::stat(sourceBytes.constData(), &st) == 0;
    const int statError = found ? 0 : errno;
    QList<Batch::Failure> damaged;
    if (found && ((S_ISREG(st.st_mode) && IsDiscImageName(sourceBytes)) || S_ISBLK(st.st_mode))) {
        // A disc image, or the disc in a drive named by its device, is walked as the disc it holds,
        // from its root.
        try {
            sourceBytes = AttachImage(sourceBytes);
        } catch (const EError& e) {
            PrintError(e.Message());
            return ExitBadArguments;
        }
    } else {
        int error = statError;
        if (found && !S_ISDIR(st.st_mode))
            error = ENOTDIR;
        else if (found && ::access(sourceBytes.constData(), R_OK | X_OK) != 0)
            error = errno;
        if (error != 0) {
            PrintError(SourceUnreadable(DisplayTextOf(args.source), SystemText::Reason(error)));
            return ExitBadArguments;
        }
    }
    const QString dest = QDir(QDir::currentPath()).absoluteFilePath(args.dest);
    const QByteArray destBytes = BytesFromEntryText(dest);
    int destError = makeFolders(destBytes);
    if (destError == 0 && ::access(destBytes.constData(), W_OK | X_OK) != 0)
        destError = errno;
    if (destError != 0) {
        PrintError(DestNotMade(args.dest, SystemText::Reason(destError)));
        return ExitBadArguments;
    }
    QByteArray root = sourceBytes;
    while (root.size() > 1 && root.endsWith('/') && !IsImagePath(root))
        root.chop(1);
    // The walk and the plan ask the drive of each entry: of one reading of the mount table.
    const MountSnapshot drivesNow;
    const QStringList entries = findFiles(root, args.kinds, damaged);
    const QString rootText = EntryTextFromBytes(root);
    Batch::Runner runner(Batch::MakePlan(entries, rootText, rootText, dest, args.options), args.options);
    {
        Follower follower(runner, ::isatty(STDERR_FILENO) == 1);
        follower.run();
    }
    return summarise(runner.takeResult(), damaged);
}

int RunConvert(const QStringList& words)
{
    QStringList positional;
    bool optionsEnded = false;
    for (const QString& w : words) {
        if (!optionsEnded && w == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && w.startsWith(QStringLiteral("--")))
            return UsageError(UnknownOptionText(w));
        positional << w;
    }
    if (positional.size() != 2)
        return UsageError(ConvertCountText);
    const QString in = positional[0];
    const QString out = positional[1];
    const QString from = lowerExtension(in);
    const QString to = lowerExtension(out);
    Batch::Item item;
    item.source = in;
    item.target = out;
    Batch::Options options;
    // The pair is told by the game kind of the input and the letters of the output, in any case.
    const MediaKind* kind = from.size() == 4 ? MediaKindNamed(QStringView(from).sliced(1)) : nullptr;
    const auto choiceOf = [&to](std::span<const char* const> letters) {
        for (size_t i = 0; i < letters.size(); ++i)
            if (letters[i] && to == u'.' + QLatin1StringView(letters[i]))
                return int(i);
        return -1;
    };
    int choice = -1;
    switch (kind ? kind->batch : Batch::Job::None) {
    case Batch::Job::Picture:
        choice = choiceOf(PictureLetters);
        options.pictures = Batch::Pictures(std::max(choice, 0));
        break;
    case Batch::Job::Wave:
        choice = choiceOf(WaveLetters);
        options.waves = Batch::Waves(std::max(choice, 0));
        break;
    case Batch::Job::Music:
        item.rendered = to != u'.' + QLatin1StringView(MusicLetters);
        choice = item.rendered ? choiceOf(RenderLetters) : 0;
        options.render = item.rendered ? Batch::Render(std::max(choice, 0)) : Batch::Render::Wav;
        break;
    case Batch::Job::Copy:
    case Batch::Job::None:
        break;
    }
    if (choice < 0)
        return UsageError(PairText(DisplayTextOf(in), DisplayTextOf(out)));
    item.job = kind->batch;
    TMemoryStream source;
    try {
        source.LoadFromFile(in);
    } catch (const EError& e) {
        PrintError(e.Message());
        return ExitBadArguments;
    }
    try {
        QString kept;
        const QByteArray bytes = Batch::Convert(item, source.Memory(), options, kept);
        const QString target = kept.isEmpty() ? out : Batch::WaveTargetOf(out);
        SaveBytesToFile(bytes, target);
        if (!kept.isEmpty())
            PrintError(KeptAsWaveLine(target + QStringLiteral(": ") + kept));
    } catch (const EError& e) {
        PrintError(FailedLine(DisplayTextOf(in), e.Message()));
        return ExitFailed;
    }
    return 0;
}
