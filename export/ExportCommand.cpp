#include "export/ExportCommand.h"

#include "app/Thumbnail.h"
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
#include <QFileInfo>
#include <QThread>
#include <cstdio>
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

// The files of the chosen kinds in a folder and every folder below it, as the disc search walks.
void walk(const QByteArray& folder, const QStringList& kinds, bool upper, QStringList& found)
{
    DirEnum dir(folder);
    if (!dir.IsOpen())
        return;
    DirEntry entry;
    QList<QByteArray> subfolders;
    while (dir.Next(entry)) {
        if (entry.name.startsWith('.'))
            continue;
        if (dir.IsRealDirectory(entry)) {
            subfolders << JoinPath(folder, entry.name);
            continue;
        }
        const QString extension =
            KindExtensionOn(upper, EntryTextFromBytes(NameExtension(entry.name).toByteArray()));
        if (extension.size() == 4 && kinds.contains(extension.mid(1)))
            found << EntryTextFromBytes(JoinPath(folder, entry.name));
    }
    for (const QByteArray& sub : subfolders)
        walk(sub, kinds, upper, found);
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
    QStringList kinds{QStringLiteral("QWV"), QStringLiteral("QWM"), QStringLiteral("QWC"),
                      QStringLiteral("QWD")};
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
        if (eq > 0) {
            value = word.mid(eq + 1);
            word = word.left(eq);
        } else if (i + 1 < words.size()) {
            value = words[++i];
        } else {
            return MissingValueText.arg(word);
        }
        const auto pick = [&](std::initializer_list<const char*> choices, int& chosen) {
            int n = 0;
            for (const char* c : choices) {
                if (value == QLatin1String(c)) {
                    chosen = n;
                    return true;
                }
                ++n;
            }
            return false;
        };
        int chosen = 0;
        if (word == QStringLiteral("--kinds")) {
            out.kinds = value.toUpper().split(u',', Qt::SkipEmptyParts);
            for (const QString& k : out.kinds)
                if (!QStringList({QStringLiteral("QWV"), QStringLiteral("QWM"), QStringLiteral("QWC"),
                                  QStringLiteral("QWD")})
                         .contains(k))
                    return BadValueText.arg(word, value);
            if (out.kinds.isEmpty())
                return BadValueText.arg(word, value);
        } else if (word == QStringLiteral("--pictures")) {
            if (!pick({"bmp", "png"}, chosen))
                return BadValueText.arg(word, value);
            out.options.pictures = Batch::Pictures(chosen);
        } else if (word == QStringLiteral("--waves")) {
            if (!pick({"wav", "flac"}, chosen))
                return BadValueText.arg(word, value);
            out.options.waves = Batch::Waves(chosen);
        } else if (word == QStringLiteral("--render")) {
            if (!pick({"none", "wav", "flac"}, chosen))
                return BadValueText.arg(word, value);
            out.options.render = Batch::Render(chosen);
        } else if (word == QStringLiteral("--existing")) {
            if (!pick({"skip", "replace", "rename"}, chosen))
                return BadValueText.arg(word, value);
            out.options.existing = Batch::Existing(chosen);
        } else if (word == QStringLiteral("--jobs")) {
            bool ok = false;
            const int jobs = value.toInt(&ok);
            if (!ok || jobs < 1 || jobs > 1024)
                return BadValueText.arg(word, value);
            out.options.jobs = jobs;
        } else {
            return UnknownOptionText.arg(word);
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

// Shows the progress until the run ends: a bar that redraws itself on a terminal, one line per file
// otherwise.
void follow(Batch::Runner& runner, bool terminal)
{
    QElapsedTimer clock;
    clock.start();
    QString lastLine;
    for (;;) {
        if (TerminationSignal() != 0)
            runner.Cancel();
        const bool finished = runner.Finished();
        for (const QString& line : runner.TakeLines())
            if (!terminal)
                PrintError(line);
        if (terminal) {
            const Batch::Progress p = runner.Snapshot();
            const double seconds = std::max<double>(0.001, double(clock.elapsed()) / 1000.0);
            const double rate = double(p.bytesDone) / seconds;
            const qint64 left = rate > 0 ? qint64(double(p.bytesTotal - p.bytesDone) / rate) : 0;
            const int width = 24;
            const int filled = p.total > 0 ? int(qint64(width) * p.done / p.total) : width;
            const QString bar = QString(filled, u'#') + QString(width - filled, u'-');
            const QString line = ProgressLine.arg(bar).arg(p.done).arg(p.total).arg(
                megabytes(p.bytesDone), megabytes(p.bytesTotal), megabytes(qint64(rate)),
                formatDuration(left));
            if (line != lastLine) {
                const QByteArray bytes = line.toLocal8Bit() + "\x1b[K";
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
                std::fflush(stderr);
                lastLine = line;
            }
        }
        if (finished)
            break;
        QThread::msleep(terminal ? 100 : 20);
    }
    if (terminal)
        std::fputs("\n", stderr);
}

// damaged: entries of the source that could not be exported at all, each with its reason.
int summarise(const Batch::Result& r, const QList<Batch::Failure>& damaged)
{
    for (const Batch::Failure& f : damaged)
        PrintError(FailedLine.arg(f.file, f.reason));
    for (const QString& line : r.renamed)
        PrintError(line);
    for (const QString& line : r.keptAsWave)
        PrintError(KeptAsWaveLine.arg(line));
    for (const Batch::Failure& f : r.failed)
        PrintError(FailedLine.arg(f.file, f.reason));
    if (r.diskFull)
        PrintError(DiskFullLine);
    PrintError(SummaryLine.arg(r.saved).arg(r.skipped).arg(r.renamed.size()).arg(r.failed.size()));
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
    QByteArray sourceBytes = AbsolutePath(BytesFromEntryText(args.source));
    struct stat st {
    };
    const bool found = ::stat(sourceBytes.constData(), &st) == 0;
    QList<Batch::Failure> damaged;
    if (found && S_ISREG(st.st_mode) && IsDiscImageName(sourceBytes)) {
        // A disc image is walked as the disc it holds, from its root.
        try {
            sourceBytes = AttachImage(sourceBytes);
        } catch (const EError& e) {
            PrintError(e.Message());
            return ExitBadArguments;
        }
        // What a cut image names but does not hold is told, not passed over in silence.
        ImageLocation attached;
        if (LocateOnImage(sourceBytes, attached) && attached.image)
            for (const QByteArray& inside : attached.image->EntriesBeyondEnd())
                damaged.append({DisplayTextOf(EntryTextFromBytes(sourceBytes + inside)), BeyondImageEnd()});
    } else if (!found || !S_ISDIR(st.st_mode) || ::access(sourceBytes.constData(), R_OK | X_OK) != 0) {
        PrintError(SourceText.arg(DisplayTextOf(args.source)));
        return ExitBadArguments;
    }
    const QString dest = QDir(QDir::currentPath()).absoluteFilePath(args.dest);
    if (!QDir().mkpath(dest) || !QFileInfo(dest).isWritable()) {
        PrintError(DestText.arg(args.dest));
        return ExitBadArguments;
    }
    QByteArray root = sourceBytes;
    while (root.size() > 1 && root.endsWith('/') && !IsImagePath(root))
        root.chop(1);
    // The walk and the plan ask the drive of each entry: of one reading of the mount table.
    const TMountSnapshot drivesNow;
    QStringList entries;
    walk(root, args.kinds, IsOnOpticalDrive(root), entries);
    const QString rootText = EntryTextFromBytes(root);
    Batch::Runner runner(Batch::MakePlan(entries, rootText, rootText, dest, args.options), args.options);
    CatchTerminationSignals();
    runner.Start();
    follow(runner, ::isatty(STDERR_FILENO) == 1);
    return summarise(runner.TakeResult(), damaged);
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
            return UsageError(UnknownOptionText.arg(w));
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
    if ((from == u".qwc" || from == u".qwd") && (to == u".bmp" || to == u".png")) {
        item.job = Batch::Job::Picture;
        options.pictures = to == u".png" ? Batch::Pictures::Png : Batch::Pictures::Bmp;
    } else if (from == u".qwv" && (to == u".wav" || to == u".flac")) {
        item.job = Batch::Job::Wave;
        options.waves = to == u".flac" ? Batch::Waves::Flac : Batch::Waves::Wav;
    } else if (from == u".qwm" && (to == u".mid" || to == u".wav" || to == u".flac")) {
        item.job = Batch::Job::Music;
        item.rendered = to != u".mid";
        options.render = to == u".flac" ? Batch::Render::Flac : Batch::Render::Wav;
    } else {
        return UsageError(PairText.arg(DisplayTextOf(in), DisplayTextOf(out)));
    }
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
            PrintError(KeptAsWaveLine.arg(target + QStringLiteral(": ") + kept));
    } catch (const EError& e) {
        PrintError(FailedLine.arg(DisplayTextOf(in), e.Message()));
        return ExitFailed;
    }
    return 0;
}
