// The whole-list export against its floors, measured in the same run on the same data.
// Prints Google Benchmark's own lines, then one table: ours, the floor, and their ratio (medians).
#include "Fixtures.h"
#include "TestPlatform.h"
#include "app/Unit1.h"
#include "export/Batch.h"
#include "platform/Application.h"
#include "platform/Names.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "platform/media/MediaPlayer.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
QString dataRoot;
std::map<std::string, double> medians; // benchmark name -> median real time in ms
std::map<std::string, std::vector<double>> samples;

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// ---- saving the whole list

QStringList batchNames;  // the 2,000 pictures, bare names in dataRoot/batch
double pngOursBytes = 0; // total size of the PNG files we wrote, and of convert's
double pngConvertBytes = 0;
double musicSeconds = 0; // length of the rendered pieces

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

// Every run starts with nothing waiting to be written back: the dirty pages of the run before (or of
// the data just made) would otherwise throttle whichever run comes next, and the two sides would be
// measured under different loads.
void settle()
{
    ::sync();
}

void BM_BatchSave(benchmark::State& state, bool png)
{
    const QString src = dataRoot + QStringLiteral("/batch");
    for (auto _ : state) {
        const QString out = dataRoot + (png ? QStringLiteral("/batch-png") : QStringLiteral("/batch-bmp"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        settle();
        Batch::Options options;
        options.pictures = png ? Batch::Pictures::Png : Batch::Pictures::Bmp;
        const auto start = Clock::now();
        const Batch::Result r =
            Batch::RunPlan(Batch::MakePlan(batchNames, src, QString(), out, options), options);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (r.saved != batchNames.size())
            state.SkipWithError("not every file was saved");
        if (png)
            pngOursBytes = double(folderBytes(out));
    }
}

// Every source read and the same number of bytes written, by as many threads as the batch uses. Each
// file is written as any program must that never leaves a partial file under the name, in the
// cheapest such way: into a file of no name in the folder, then linked in under the name.
void BM_BatchSaveFloor(benchmark::State& state)
{
    const QByteArray src = QFile::encodeName(dataRoot + QStringLiteral("/batch/"));
    const QByteArray out = QFile::encodeName(dataRoot + QStringLiteral("/batch-floor/"));
    for (auto _ : state) {
        QDir(QFile::decodeName(out)).removeRecursively();
        QDir().mkpath(QFile::decodeName(out));
        settle();
        const auto start = Clock::now();
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < QThread::idealThreadCount(); ++t)
            threads.emplace_back([&] {
                QByteArray data; // one buffer for all the thread's files, read into again
                for (int i = next++; i < batchNames.size(); i = next++) {
                    const QByteArray name = QFile::encodeName(batchNames[i]);
                    const int in = ::open((src + name).constData(), O_RDONLY);
                    const off_t size = ::lseek(in, 0, SEEK_END);
                    ::lseek(in, 0, SEEK_SET);
                    data.resize(size + 22);
                    benchmark::DoNotOptimize(::read(in, data.data(), size_t(size)));
                    ::close(in);
                    const int o = ::open(out.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
                    benchmark::DoNotOptimize(::write(o, data.constData(), size_t(data.size())));
                    char self[40];
                    std::snprintf(self, sizeof self, "/proc/self/fd/%d", o);
                    ::linkat(AT_FDCWD, self, AT_FDCWD, (out + name).constData(), AT_SYMLINK_FOLLOW);
                    ::close(o);
                }
            });
        for (std::thread& t : threads)
            t.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// ImageMagick's convert over the same bitmaps, as many at once as there are cores.
void BM_ConvertToPngFloor(benchmark::State& state)
{
    const QString bmp = dataRoot + QStringLiteral("/batch-bmp");
    const QString out = dataRoot + QStringLiteral("/batch-convert");
    for (auto _ : state) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const auto start = Clock::now();
        const int status = QProcess::execute(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && ls | xargs -P %2 -I{} "
                                                                        "/usr/bin/convert {} '%3/{}.png'")
                                                             .arg(bmp)
                                                             .arg(QThread::idealThreadCount())
                                                             .arg(out)});
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (status != 0)
            state.SkipWithError("ImageMagick's convert did not run");
        pngConvertBytes = double(folderBytes(out));
    }
}

// Two pieces of a real length, 80 s and 300 s, each in a folder of its own.
QStringList renderPieces()
{
    return {dataRoot + QStringLiteral("/render80/PIECE.QWM"),
            dataRoot + QStringLiteral("/render300/PIECE.QWM")};
}

double wavSeconds(const QString& file)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
    const double seconds = f ? double(info.frames) / info.samplerate : NAN;
    if (f)
        sf_close(f);
    return seconds;
}

// Milliseconds per second of music of the command line's render, a process per piece as a user runs
// it (the soundfont loaded in each), taking turns with fluidsynth rendering the same piece the same way.
void BM_Render(benchmark::State& state, bool ours)
{
    const QString fluidsynth = QStandardPaths::findExecutable(QStringLiteral("fluidsynth"));
    if (!ours && fluidsynth.isEmpty()) {
        state.SkipWithError("fluidsynth is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const QString out = dataRoot + QStringLiteral("/rendered");
    for (auto _ : state) {
        double elapsed = 0;
        double seconds = 0;
        for (const QString& piece : renderPieces()) {
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            const QString wav = out + QStringLiteral("/PIECE.wav");
            const auto start = Clock::now();
            // Each side's report on its output is left out, as a script running it would leave it.
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            if (ours)
                p.start(QStringLiteral(QW_PLAYER_PROGRAM),
                        {QStringLiteral("export"), QFileInfo(piece).path(), out, QStringLiteral("--kinds"),
                         QStringLiteral("QWM"), QStringLiteral("--render"), QStringLiteral("wav")});
            else
                p.start(fluidsynth, {QStringLiteral("-ni"), QStringLiteral("-q"), QStringLiteral("-r"),
                                     QStringLiteral("44100"), QStringLiteral("-F"), wav,
                                     QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"), piece});
            p.waitForFinished(-1);
            elapsed += std::chrono::duration<double>(Clock::now() - start).count();
            seconds += wavSeconds(QFileInfo::exists(wav) ? wav : out + QStringLiteral("/PIECE.WAV"));
        }
        musicSeconds = seconds;
        state.SetIterationTime(elapsed / seconds);
    }
}

// Peak memory of saving the first count pictures of the batch, in a process of its own.
int batchMemoryChild(const QString& request, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList parts = request.split(u',');
    const QString src = parts.value(0);
    const int count = parts.value(1).toInt();
    QStringList names = QDir(src).entryList(QDir::Files, QDir::Name).mid(0, count);
    QTemporaryDir out;
    Batch::Options options;
    const Batch::Result r =
        Batch::RunPlan(Batch::MakePlan(names, src, QString(), out.path(), options), options);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d %ld\n", r.saved, usage.ru_maxrss);
    std::fflush(stdout);
    return 0;
}

double batchPeakMiB(int count)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--batch-memory-child=%1/batch,%2").arg(dataRoot).arg(count)});
    child.waitForFinished(-1);
    const QList<QByteArray> kb = child.readAllStandardOutput().trimmed().split(' ');
    return kb.size() == 2 ? kb[1].toDouble() / 1024 : NAN;
}

class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const double ms = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond  ? 1e-3
                                                           : run.time_unit == benchmark::kNanosecond ? 1e-6
                                                           : run.time_unit == benchmark::kSecond     ? 1e3
                                                                                                     : 1.0);
            std::string name = run.run_name.function_name;
            // A job registered once per round ("name#round") is taken as the median of its rounds.
            name = name.substr(0, name.find('#'));
            std::vector<double>& rounds = samples[name];
            rounds.push_back(ms);
            std::vector<double> sorted = rounds;
            std::sort(sorted.begin(), sorted.end());
            medians[name] = sorted[sorted.size() / 2];
            if (run.counters.count("drift_ms"))
                medians[name + "/drift"] = run.counters.at("drift_ms");
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void row(const char* job, const std::string& ours, const std::string& floor, const char* goal)
{
    const double a = medians.count(ours) ? medians[ours] : NAN;
    const double b = medians.count(floor) ? medians[floor] : NAN;
    if (std::isnan(b))
        std::printf("| %-44s | %10.3f | %10s | %6s | %-22s |\n", job, a, "—", "—", goal);
    else
        std::printf("| %-44s | %10.3f | %10.3f | %6.2f | %-22s |\n", job, a, b, a / b, goal);
}
} // namespace

int main(int argc, char** argv)
{
    TestPlatform platform;
    TApplication application;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--batch-memory-child="))
            return batchMemoryChild(arg.mid(21), argc, argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    Application->Initialize(argc, argv);
    QTemporaryDir temp;
    dataRoot = temp.path();
    std::fprintf(stderr, "making the data in a temporary folder...\n");

    // 2,000 pictures of 640 x 480, 8-bit and 24-bit mixed, and the pieces to render.
    QDir().mkpath(dataRoot + QStringLiteral("/batch"));
    const QByteArray batch8 = Fixture::packedPicture8(640, 480);
    const QByteArray batch24 = Fixture::packedPicture24(640, 480);
    for (int i = 0; i < 2000; ++i) {
        batchNames << QStringLiteral("b%1.%2").arg(i, 4, 10, QChar(u'0')).arg(i % 2 ? u"QWD" : u"QWC");
        writeBytes(dataRoot + QStringLiteral("/batch/") + batchNames.last(), i % 2 ? batch24 : batch8);
    }
    for (const QString& piece : renderPieces()) {
        QDir().mkpath(QFileInfo(piece).path());
        Fixture::MidiPiece wanted;
        wanted.notes = piece.contains(u"render80") ? 160 : 600; // half a second each
        writeBytes(piece, Fixture::midi(wanted));
    }

    using benchmark::RegisterBenchmark;
    auto once = [](benchmark::internal::Benchmark* b, int repetitions) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(repetitions);
        if (repetitions > 1)
            b->ReportAggregatesOnly(true);
    };
    // The BMP save and its floor take turns, so that a change in the machine's load falls on both.
    for (int round = 0; round < 9; ++round) {
        const std::string tag = std::string("#") + std::to_string(round);
        once(RegisterBenchmark(("batch_bmp_2000" + tag).c_str(), BM_BatchSave, false), 1);
        once(RegisterBenchmark(("batch_bmp_2000_floor" + tag).c_str(), BM_BatchSaveFloor), 1);
    }
    once(RegisterBenchmark("batch_png_2000", BM_BatchSave, true), 3);
    once(RegisterBenchmark("batch_png_2000_convert", BM_ConvertToPngFloor), 1);
    for (int round = 0; round < 3; ++round) {
        const std::string tag = std::string("#") + std::to_string(round);
        once(RegisterBenchmark(("render_wav" + tag).c_str(), BM_Render, true), 1);
        once(RegisterBenchmark(("render_wav_floor" + tag).c_str(), BM_Render, false), 1);
    }

    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n| %-44s | %10s | %10s | %6s | %-22s |\n", "job (median ms)", "ours", "floor", "ratio",
                "goal");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(8, '-').c_str(), std::string(24, '-').c_str());
    row("save 2,000 pictures 640x480 as BMP", "batch_bmp_2000", "batch_bmp_2000_floor", "<= 1.5x");
    const double ours = medians["batch_png_2000"];
    const double theirs = medians.count("batch_png_2000_convert") ? medians["batch_png_2000_convert"] : NAN;
    std::printf("| %-44s | %10.3f | %10.3f | %6.2f | %-22s |\n", "save 2,000 pictures as PNG (peer: convert)",
                ours, theirs, ours / theirs, "<= 0.33x");
    std::printf("| %-44s | %10.1f | %10.1f | %6.2f | %-22s |\n", "  PNG bytes (MB), ours and convert's",
                pngOursBytes / 1e6, pngConvertBytes / 1e6, pngOursBytes / pngConvertBytes, "<= 1.1x");
    row("export --render wav, ms per s of music", "render_wav", "render_wav_floor", "<= 1.1x fluidsynth -F");
    std::printf("| %-44s | %10.1f | %10s | %6s | %-22s |\n", "  seconds of music rendered (80 s, 300 s)",
                musicSeconds, "", "", "both as processes");
    const double peak200 = batchPeakMiB(200);
    const double peak2000 = batchPeakMiB(2000);
    std::printf("| %-44s | %10.1f | %10.1f | %6.2f | %-22s |\n", "peak memory (MiB), 2,000 files against 200",
                peak2000, peak200, peak2000 / peak200, "~1x");
    Application->Terminate();
    return 0;
}
