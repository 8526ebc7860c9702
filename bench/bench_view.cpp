// The picture view's zoom and the now-playing line against their floors, in the same run. Prints
// Google Benchmark's own lines, then the table rows in the form of the player's benchmark.
#include "FormProbe.h"
#include "app/Unit1.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <map>
#include <sys/resource.h>

namespace
{
std::map<std::string, double> medians; // benchmark name -> median real time in ms

// A 640 x 480 picture with 8-bit pixels.
QByteArray packed640()
{
    const int w = 640, h = 480;
    QByteArray file(32 + 1024 + w * h, '\0');
    auto put = [&file](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put(4, quint32(file.size()));
    put(16, quint32(w));
    put(20, quint32(h));
    put(28, 1);
    for (int i = 32; i < file.size(); i += 7)
        file[i] = char(i * 13);
    return file;
}

// Ten seconds of MIDI: twenty half-second notes at 120 beats a minute.
QByteArray piece()
{
    QByteArray track;
    for (int i = 0; i < 20; ++i) {
        track.append(char(0)).append(char(0x90)).append(char(60 + i % 12)).append(char(100));
        track.append(char(0x83))
            .append(char(0x60))
            .append(char(0x80))
            .append(char(60 + i % 12))
            .append(char(0));
    }
    track.append(char(0)).append("\xff\x2f\x00", 3);
    QByteArray smf("MThd\0\0\0\x06\0\0\0\x01\x01\xe0", 14);
    smf.append("MTrk");
    const quint32 n = quint32(track.size());
    smf.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return smf + track;
}

TQWForm* window()
{
    if (!QWForm) {
        Application->CreateForm(QWForm);
        QWForm->show();
    }
    return QWForm;
}

void open(TQWForm* f, const QString& entry)
{
    f->FileListBox->Items()->Clear();
    f->FileListBox->Items()->Add(entry);
    f->FileListBox->SetItemIndex(0);
    TQWFormProbe::PlaySelectedFile(f);
}

// The window at its designed size with the 640 x 480 picture at 4x, scrolled to the middle.
QWidget* zoomedView(const QString& entry)
{
    TQWForm* f = window();
    open(f, entry);
    f->resize(805, 434);
    f->Image1->SetZoom(4);
    QApplication::processEvents();
    f->ScrollBox1->horizontalScrollBar()->setValue(f->ScrollBox1->horizontalScrollBar()->maximum() / 2);
    f->ScrollBox1->verticalScrollBar()->setValue(f->ScrollBox1->verticalScrollBar()->maximum() / 2);
    return f->ScrollBox1->viewport();
}

void BM_Zoom4(benchmark::State& state, QString entry)
{
    QWidget* view = zoomedView(entry);
    QImage canvas(view->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        view->render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

// Qt drawing the same scaled region of the same picture alone.
void BM_Zoom4Floor(benchmark::State& state, QString entry)
{
    QWidget* view = zoomedView(entry);
    TQWForm* f = window();
    const QImage picture = f->Image1->Picture();
    const QPointF offset(f->ScrollBox1->horizontalScrollBar()->value(),
                         f->ScrollBox1->verticalScrollBar()->value());
    const QRectF source(offset / 4, QSizeF(view->size()) / 4);
    QImage canvas(view->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(view->size())), picture, source);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The process's CPU time over ten seconds of the piece, with the now-playing line on or off.
double cpuOverPiece(const QString& entry, bool line)
{
    TQWForm* f = window();
    f->NowPlaying1->SetOn(line);
    const double before = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    open(f, entry);
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = cpuSeconds() - before;
    const double wall = clock.elapsed() / 1000.0;
    f->MediaPlayer1->Close();
    f->NowPlaying1->SetOn(false);
    return used / wall;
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
                                                                                                     : 1.0);
            medians[run.run_name.function_name] = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    Application->Initialize(argc, argv);
    QTemporaryDir temp;
    const QString picture = temp.filePath(QStringLiteral("p640x480x8.QWC"));
    const QString music = temp.filePath(QStringLiteral("ten.QWM"));
    for (const auto& [path, bytes] : {std::pair{picture, packed640()}, std::pair{music, piece()}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }

    auto reg = [](const char* name, auto fn, auto arg) {
        return benchmark::RegisterBenchmark(name, fn, arg)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    reg("zoom_640x480_4x", BM_Zoom4, picture);
    reg("zoom_640x480_4x_floor", BM_Zoom4Floor, picture);
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The MIDI piece once first, so that loading the soundfont counts in neither run.
    cpuOverPiece(music, false);
    const double without = cpuOverPiece(music, false);
    const double with = cpuOverPiece(music, true);

    const double a = medians["zoom_640x480_4x"], b = medians["zoom_640x480_4x_floor"];
    std::printf("\n| %-44s | %10.3f | %10.3f | %6.2f | %-22s |\n", "zoom 640x480 to 4x and paint the view", a,
                b, a / b, "<= 1.2x");
    std::printf("| %-44s | %10.3f | %10.3f | %6.3f | %-22s |\n", "now-playing line, % of a core (10 s piece)",
                with * 100, without * 100, (with - without) * 100, "difference < 1");
    Application->Terminate();
    return 0;
}
