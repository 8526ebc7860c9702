// The player's speed against the floor of each job, measured in the same run on the same data.
// Prints Google Benchmark's own lines, then one table: ours, the floor, and their ratio (medians).
#include "Fixtures.h"
#include "FormProbe.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Drives.h"
#include "platform/ImageDrives.h"
#include "platform/MediaPlayer.h"
#include "platform/Text.h"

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
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
QString dataRoot;
std::map<std::string, double> medians; // benchmark name -> median real time in ms

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray wave(double seconds)
{
    return Fixture::wave(Fixture::waveOf(seconds));
}

QByteArray midi()
{
    Fixture::MidiPiece wanted;
    wanted.notes = 16;
    return Fixture::midi(wanted);
}

void makeFolder(const QString& folder, int files)
{
    QDir().mkpath(folder);
    const char* kinds[] = {".QWV", ".txt", ".dat"};
    for (int i = 0; i < files; ++i) {
        const QByteArray name =
            QFile::encodeName(folder) + "/file" + QByteArray::number(i * 7919 % 1000003) + kinds[i % 3];
        ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
    }
}

void makeTree(const QString& root, int folders, int files)
{
    QStringList dirs{root};
    for (int i = 1; i < folders; ++i) {
        const QString parent = dirs[(i - 1) / 4];
        dirs << parent + QStringLiteral("/d%1").arg(i);
        QDir().mkpath(dirs.last());
    }
    const char* kinds[] = {".QWV", ".QWM", ".QWC", ".txt"};
    for (int i = 0; i < files; ++i) {
        const QByteArray name =
            QFile::encodeName(dirs[i % folders]) + "/f" + QByteArray::number(i) + kinds[i % 4];
        ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
    }
    writeBytes(root + QStringLiteral("/Vex.ico"), "x");
}

TQWForm* window()
{
    if (!QWForm) {
        Application->CreateForm(QWForm);
        QWForm->show();
    }
    return QWForm;
}

// ---- conversion

void BM_Convert(benchmark::State& state, QString file)
{
    TQWForm* f = window();
    for (auto _ : state) {
        TMemoryStream out;
        benchmark::DoNotOptimize(TQWFormProbe::PackedPictureToBitmap(f, file, &out));
    }
}

void BM_ConvertFloor(benchmark::State& state, QString file)
{
    const QByteArray path = QFile::encodeName(file);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        QByteArray data(size, Qt::Uninitialized);
        benchmark::DoNotOptimize(::read(fd, data.data(), size_t(size)));
        ::close(fd);
        QByteArray copy(size + 22, Qt::Uninitialized);
        std::memcpy(copy.data(), data.constData(), size_t(size));
        benchmark::DoNotOptimize(copy.data());
    }
}

// ---- listing

void BM_List(benchmark::State& state, QString folder)
{
    TQWForm* f = window();
    for (auto _ : state) {
        f->FileListBox->Items()->Clear();
        TQWFormProbe::ListFolder(f, folder, 0);
        f->FileListBox->SetItemIndex(0);
    }
}

void BM_ListFloor(benchmark::State& state, QString folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* d = ::opendir(path.constData());
        while (const dirent* e = ::readdir(d)) {
            const char* dot = std::strrchr(e->d_name, '.');
            if (dot && std::strcmp(dot, ".QWV") == 0)
                names.emplace_back(e->d_name);
        }
        ::closedir(d);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return ::strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(names.data());
    }
}

// ---- disc search

void BM_Search(benchmark::State& state, QString table)
{
    SetMountTablePath(QFile::encodeName(table));
    TQWForm* f = window();
    for (auto _ : state) {
        emit f->CharCB->activated(4);
        benchmark::DoNotOptimize(f->FileListBox->Items()->Count());
    }
    SetMountTablePath(SystemMountTable);
}

void BM_SearchFloor(benchmark::State& state, QString root)
{
    for (auto _ : state) {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"),
                   {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("("),
                    QStringLiteral("-name"), QStringLiteral("*.QWV"), QStringLiteral("-o"),
                    QStringLiteral("-name"), QStringLiteral("*.QWM"), QStringLiteral(")")});
        find.waitForFinished(-1);
    }
}

// ---- disc images

// The disc search over an attached image, no real optical drive in the table.
void BM_ImageSearch(benchmark::State& state, QString image)
{
    TQWForm* f = window();
    f->DriveComboBox1->AttachImageFile(QFile::encodeName(image));
    SetMountTablePath(QFile::encodeName(dataRoot + QStringLiteral("/nomounts")));
    for (auto _ : state) {
        emit f->CharCB->activated(4);
        benchmark::DoNotOptimize(f->FileListBox->Items()->Count());
    }
    SetMountTablePath(SystemMountTable);
}

// A plain walk of the image's directory records.
void BM_ImageWalkFloor(benchmark::State& state, QString image)
{
    for (auto _ : state) {
        QProcess walk;
        walk.setStandardOutputFile(QProcess::nullDevice());
        walk.start(QStringLiteral("isoinfo"),
                   {QStringLiteral("-f"), QStringLiteral("-R"), QStringLiteral("-i"), image});
        walk.waitForFinished(-1);
    }
}

void BM_Startup(benchmark::State& state, QString child)
{
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-child=") + child});
        p.waitForFinished(-1);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

int startupChild(const QString& which, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QWidget* shown = nullptr;
    struct FirstPaint : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            return false;
        }
    } filter;
    if (which == u"player") {
        Application->Initialize(argc, argv);
        Application->CreateForm(QWForm);
        shown = QWForm;
        shown->installEventFilter(&filter);
        shown->show();
        QApplication::exec();
        Application->Terminate();
    } else {
        QApplication app(argc, argv);
        QWidget bare;
        bare.resize(805, 434);
        // The second floor draws one line of text, which is what loads the font database.
        if (which == u"bare-text")
            new QLabel(QStringLiteral("間隔(ms)"), &bare);
        bare.installEventFilter(&filter);
        bare.show();
        QApplication::exec();
    }
    return 0;
}

// ---- showing a picture

void BM_Show(benchmark::State& state, QString entry)
{
    TQWForm* f = window();
    f->FileListBox->Items()->Clear();
    f->FileListBox->Items()->Add(entry);
    f->FileListBox->SetItemIndex(0);
    for (auto _ : state)
        TQWFormProbe::PlaySelectedFile(f);
}

void BM_ShowFloor(benchmark::State& state, QString entry)
{
    TMemoryStream image;
    TQWFormProbe::PackedPictureToBitmap(window(), entry, &image);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(image.Memory());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        benchmark::DoNotOptimize(reader.read());
    }
}

// ---- sound start

double soundStart(TQWForm* f, const QString& entry)
{
    f->MediaPlayer1->Close();
    QThread::msleep(30);
    f->FileListBox->Items()->Clear();
    f->FileListBox->Items()->Add(entry);
    f->FileListBox->SetItemIndex(0);
    const quint64 before = Audio::AudibleFramesDelivered();
    const auto start = Clock::now();
    TQWFormProbe::PlaySelectedFile(f);
    while (Audio::AudibleFramesDelivered() == before &&
           std::chrono::duration<double>(Clock::now() - start).count() < 2)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    f->MediaPlayer1->Close();
    return took;
}

void BM_SoundStart(benchmark::State& state, QString entry)
{
    TQWForm* f = window();
    for (auto _ : state)
        state.SetIterationTime(soundStart(f, entry));
}

void BM_SoundStartFloor(benchmark::State& state, QString file)
{
    const QByteArray path = QFile::encodeName(file);
    std::vector<float> buffer(2048);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* s = sf_open(path.constData(), SFM_READ, &info);
        benchmark::DoNotOptimize(sf_readf_float(s, buffer.data(), 1024));
        sf_close(s);
    }
}

// ---- the slide show and the poll tick

void BM_SlideDrift(benchmark::State& state)
{
    TQWForm* f = window();
    f->FileListBox->Items()->Clear();
    {
        TListUpdate batch(f->FileListBox->Items());
        for (int i = 0; i < 100; ++i)
            f->FileListBox->Items()->Add(dataRoot +
                                         QStringLiteral("/slides/s%1.QWC").arg(i, 3, 10, QChar(u'0')));
    }
    f->RadioGroup1->SetItemIndex(0);
    f->RepeatCheckBox->setChecked(false);
    f->TimerEdit->SetText(QStringLiteral("50"));
    for (auto _ : state) {
        f->FileListBox->SetItemIndex(0);
        const auto start = Clock::now();
        TQWFormProbe::PlaySelectedFile(f);
        while (f->IdleTimer->Enabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double period = std::chrono::duration<double>(Clock::now() - start).count() / 100;
        state.SetIterationTime(period);
        state.counters["drift_ms"] = (period - 0.050) * 1000;
    }
    f->RadioGroup1->SetItemIndex(2);
}

void BM_PollTick(benchmark::State& state, QString entry)
{
    TQWForm* f = window();
    f->FileListBox->Items()->Clear();
    f->FileListBox->Items()->Add(entry);
    f->FileListBox->SetItemIndex(0);
    TQWFormProbe::PlaySelectedFile(f);
    for (auto _ : state)
        f->Timer1Timer(f->Timer1);
    f->MediaPlayer1->Close();
}

// ---- memory

int memoryChild(const QString& entry, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize(argc, argv);
    Application->CreateForm(QWForm);
    QWForm->FileListBox->Items()->Add(entry);
    QWForm->FileListBox->SetItemIndex(0);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    TQWFormProbe::PlaySelectedFile(QWForm);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%ld %ld\n", before.ru_maxrss, after.ru_maxrss);
    std::fflush(stdout);
    std::_Exit(0);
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
            medians[name] = ms;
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
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--startup-child="))
            return startupChild(arg.mid(16), argc, argv);
        if (arg.startsWith(u"--memory-child="))
            return memoryChild(arg.mid(15), argc, argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    Application->Initialize(argc, argv);
    QTemporaryDir temp;
    dataRoot = temp.path();
    std::fprintf(stderr, "making the data in a temporary folder...\n");

    const QString p640 = dataRoot + QStringLiteral("/p640x480x8.QWC");
    const QString p1080 = dataRoot + QStringLiteral("/p1920x1080x24.QWC");
    const QString p8k = dataRoot + QStringLiteral("/p8192x8192x24.QWC");
    writeBytes(p640, Fixture::packedPicture8(640, 480));
    writeBytes(p1080, Fixture::packedPicture24(1920, 1080));
    writeBytes(p8k, Fixture::packedPicture24(8192, 8192));
    for (int n : {1000, 10000, 100000})
        makeFolder(dataRoot + QStringLiteral("/list%1").arg(n), n);
    makeTree(dataRoot + QStringLiteral("/disc"), 2000, 50000);
    const QString table = dataRoot + QStringLiteral("/mounts");
    writeBytes(table, QFile::encodeName(QStringLiteral("bench %1/disc iso9660 ro 0 0\n").arg(dataRoot)));
    writeBytes(dataRoot + QStringLiteral("/ten.QWV"), wave(10));
    writeBytes(dataRoot + QStringLiteral("/ten.wav"), wave(10));
    writeBytes(dataRoot + QStringLiteral("/piece.QWM"), midi());
    QDir().mkpath(dataRoot + QStringLiteral("/slides"));
    const QByteArray slide = Fixture::packedPicture24(64, 48);
    for (int i = 0; i < 100; ++i)
        writeBytes(dataRoot + QStringLiteral("/slides/s%1.QWC").arg(i, 3, 10, QChar(u'0')), slide);

    // A disc image of 20,000 files in 1,000 folders with a full-HD picture in its root, and the same
    // image under fuseiso where that can mount.
    makeTree(dataRoot + QStringLiteral("/imgtree"), 1000, 20000);
    writeBytes(dataRoot + QStringLiteral("/imgtree/P1080.QWC"), packed(1920, 1080, false));
    const QString image = dataRoot + QStringLiteral("/game.iso");
    QProcess::execute(QStringLiteral("genisoimage"),
                      {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-o"), image,
                       dataRoot + QStringLiteral("/imgtree")});
    writeBytes(dataRoot + QStringLiteral("/nomounts"), QByteArray());
    const QString fuseMount = dataRoot + QStringLiteral("/fuse");
    QDir().mkpath(fuseMount);
    const bool fused = QProcess::execute(QStringLiteral("fuseiso"), {image, fuseMount}) == 0;
    const QString fuseTable = dataRoot + QStringLiteral("/fusemounts");
    writeBytes(fuseTable,
               QFile::encodeName(QStringLiteral("fuseiso %1 fuse.fuseiso ro 0 0\n").arg(fuseMount)));
    const QString onImage = EntryTextFromBytes(AttachImage(QFile::encodeName(image)) + "/P1080.QWC");

    // The first MIDI piece after start loads the soundfont.
    const double firstMidi = soundStart(window(), dataRoot + QStringLiteral("/piece.QWM")) * 1000;

    using benchmark::RegisterBenchmark;
    auto reg = [](const char* name, auto fn, auto arg) {
        return RegisterBenchmark(name, fn, arg)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    reg("convert_640x480x8", BM_Convert, p640);
    reg("convert_640x480x8_floor", BM_ConvertFloor, p640);
    reg("convert_1920x1080x24", BM_Convert, p1080);
    reg("convert_1920x1080x24_floor", BM_ConvertFloor, p1080);
    reg("convert_8192x8192x24", BM_Convert, p8k)->Iterations(3);
    reg("convert_8192x8192x24_floor", BM_ConvertFloor, p8k)->Iterations(3);
    for (int n : {1000, 10000, 100000}) {
        const QString folder = dataRoot + QStringLiteral("/list%1").arg(n);
        const std::string name = "list_" + std::to_string(n);
        reg(name.c_str(), BM_List, folder);
        reg((name + "_floor").c_str(), BM_ListFloor, folder);
    }
    reg("search_50000_in_2000", BM_Search, table)->Iterations(3);
    reg("search_50000_in_2000_floor", BM_SearchFloor, dataRoot + QStringLiteral("/disc"))->Iterations(3);
    reg("image_search_20000_in_1000", BM_ImageSearch, image)->Iterations(5);
    reg("image_search_20000_in_1000_floor", BM_ImageWalkFloor, image)->Iterations(5);
    if (fused)
        reg("image_search_fuseiso", BM_Search, fuseTable)->Iterations(3);
    reg("show_1920x1080x24_image", BM_Show, onImage);
    reg("startup", BM_Startup, QStringLiteral("player"))->UseManualTime()->Iterations(3);
    reg("startup_floor", BM_Startup, QStringLiteral("bare"))->UseManualTime()->Iterations(3);
    reg("startup_text_floor", BM_Startup, QStringLiteral("bare-text"))->UseManualTime()->Iterations(3);
    reg("show_1920x1080x24", BM_Show, p1080);
    reg("show_1920x1080x24_floor", BM_ShowFloor, p1080);
    reg("sound_start_wave", BM_SoundStart, dataRoot + QStringLiteral("/ten.QWV"))
        ->UseManualTime()
        ->Iterations(5);
    reg("sound_start_wave_floor", BM_SoundStartFloor, dataRoot + QStringLiteral("/ten.wav"));
    reg("sound_start_midi", BM_SoundStart, dataRoot + QStringLiteral("/piece.QWM"))
        ->UseManualTime()
        ->Iterations(5);
    RegisterBenchmark("slide_period_50ms", BM_SlideDrift)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    reg("poll_tick", BM_PollTick, dataRoot + QStringLiteral("/ten.QWV"))->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Peak memory showing the 8192 x 8192 picture, in a process of its own.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child=") + p8k});
    child.waitForFinished(-1);
    const QList<QByteArray> kb = child.readAllStandardOutput().trimmed().split(' ');
    const double peakMiB = kb.size() == 2 ? kb[1].toDouble() / 1024 : NAN;
    const double pictureMiB = 8192.0 * 8192 * 3 / (1024 * 1024);

    std::printf("\n| %-44s | %10s | %10s | %6s | %-22s |\n", "job (median ms)", "ours", "floor", "ratio",
                "goal");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(8, '-').c_str(), std::string(24, '-').c_str());
    row("convert 640x480 8-bit", "convert_640x480x8", "convert_640x480x8_floor", "<= 1.5x");
    row("convert 1920x1080 24-bit", "convert_1920x1080x24", "convert_1920x1080x24_floor", "<= 1.5x");
    row("convert 8192x8192 24-bit", "convert_8192x8192x24", "convert_8192x8192x24_floor", "<= 1.5x");
    row("list 1,000 files (1/3 accepted)", "list_1000", "list_1000_floor", "");
    row("list 10,000 files", "list_10000", "list_10000_floor", "");
    row("list 100,000 files", "list_100000", "list_100000_floor", "<= 2x");
    row("disc search, 50,000 files in 2,000 folders", "search_50000_in_2000", "search_50000_in_2000_floor",
        "<= 1.5x find");
    row("disc search, image of 20,000 files", "image_search_20000_in_1000",
        "image_search_20000_in_1000_floor", "<= 1.5x isoinfo -f");
    row("  the same image under fuseiso", "image_search_20000_in_1000", "image_search_fuseiso", "< 1x");
    row("show 1920x1080 picture from the image", "show_1920x1080x24_image", "show_1920x1080x24",
        "<= 1.3x folder");
    row("start-up to first paint (process)", "startup", "startup_floor", "<= 1.3x");
    row("  the same, floor drawing one line of text", "startup", "startup_text_floor", "");
    row("show 1920x1080 24-bit packed picture", "show_1920x1080x24", "show_1920x1080x24_floor", "");
    row("sound start, 10 s wave", "sound_start_wave", "sound_start_wave_floor", "<= 50 ms");
    row("sound start, MIDI", "sound_start_midi", "", "<= 100 ms");
    std::printf("| %-44s | %10.3f | %10s | %6s | %-22s |\n", "sound start, first MIDI after start", firstMidi,
                "—", "—", "reported apart");
    std::printf("| %-44s | %10.3f | %10.3f | %6.2f | %-22s |\n", "slide period at 50 ms (100 pictures)",
                medians["slide_period_50ms"], 50.0, medians["slide_period_50ms"] / 50.0, "drift per picture");
    std::printf("| %-44s | %10.6f | %10s | %6s | %-22s |\n", "poll tick while a sound plays",
                medians["poll_tick"], "—", "—", "");
    std::printf("| %-44s | %10.1f | %10.1f | %6.2f | %-22s |\n",
                "peak memory (MiB), 8192x8192 24-bit picture", peakMiB, pictureMiB, peakMiB / pictureMiB,
                "<= 3x");
    if (fused)
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), fuseMount});
    Application->Terminate();
    return 0;
}
