// The picture view's zoom, the now-playing line and the desktop's media controls against their floors,
// in the same run. Prints the table rows in the form of the player's benchmark.
#include "Fixtures.h"
#include "TestPlatform.h"
#include "app/Unit1.h"
#include "platform/Application.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace
{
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
    Fixture::MidiPiece wanted;
    wanted.notes = 20; // half a second each at the default tempo
    return Fixture::midi(wanted);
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
    f->FileListBoxDblClick(f->FileListBox);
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

// The picture view's own paint of what the viewport shows, and Qt drawing the same scaled region of
// the same picture alone, taken in turn so that the machine's load weighs on both alike. Median
// milliseconds of each over rounds of many paints.
std::pair<double, double> zoomPaint(const QString& entry)
{
    QWidget* view = zoomedView(entry);
    TQWForm* f = window();
    TImage* image = f->Image1;
    const QRect shown(image->mapFrom(view, QPoint(0, 0)), view->size());
    const QImage picture = image->Picture();
    const QRectF source(QPointF(shown.topLeft()) / 4, QSizeF(view->size()) / 4);
    QImage canvas(view->size(), QImage::Format_RGB32);
    std::vector<double> ours, floor;
    for (int round = 0; round < 15; ++round) {
        qint64 a = 0, b = 0;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer clock;
            clock.start();
            image->render(&canvas, QPoint(0, 0), QRegion(shown), QWidget::RenderFlags());
            a += clock.nsecsElapsed();
            clock.restart();
            QPainter painter(&canvas);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(view->size())), picture, source);
            painter.end();
            b += clock.nsecsElapsed();
        }
        ours.push_back(a / 200e6);
        floor.push_back(b / 200e6);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(floor.begin(), floor.end());
    return {ours[ours.size() / 2], floor[floor.size() / 2]};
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
    f->NowPlaying1->setOn(line);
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
    f->NowPlaying1->setOn(false);
    return used / wall;
}

// What one process has done so far: the time its threads have run, to the nanosecond, and their
// context switches, each a wake-up of a thread that slept or was preempted. Threads that have ended
// no longer count; none ends within a measurement here.
struct ProcessWork {
    double cpuSeconds = 0;
    qint64 switches = 0;
};
ProcessWork processWork(qint64 pid)
{
    ProcessWork work;
    const QString tasks = QStringLiteral("/proc/%1/task/").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + task + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            work.cpuSeconds += double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e9;
        QFile status(tasks + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("voluntary_ctxt_switches:") || l.startsWith("nonvoluntary_ctxt_switches:"))
                work.switches += l.mid(l.indexOf(':') + 1).trimmed().toLongLong();
    }
    return work;
}

struct Cost {
    double playingCore = 0; // share of one core while the sound plays
    double idleWakeups = 0; // wake-ups a second once nothing plays and the device has closed
};

// The real player started on an 8-second wave: its cost while the wave plays, from its second to its
// seventh second, and once it has ended, over five seconds after the idle device has closed. With a
// bus address the window is on that bus; without one it is given an address where no bus listens.
Cost playerCost(const QString& wave, const QString& bus, const QString& config)
{
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               bus.isEmpty() ? QStringLiteral("unix:path=") + config + QStringLiteral("/nowhere") : bus);
    player.setProcessEnvironment(env);
    player.start(QStringLiteral(QW_PLAYER_PROGRAM), {wave});
    if (!player.waitForStarted())
        return {};
    const qint64 pid = player.processId();
    auto sleep = [](int ms) { QThread::msleep(ms); };
    Cost cost;
    sleep(2000);
    const ProcessWork playFrom = processWork(pid);
    sleep(5000);
    const ProcessWork playTo = processWork(pid);
    cost.playingCore = (playTo.cpuSeconds - playFrom.cpuSeconds) / 5;
    sleep(5000); // the wave ends at 8 s, the device closes 3 s later
    const ProcessWork idleFrom = processWork(pid);
    sleep(5000);
    const ProcessWork idleTo = processWork(pid);
    cost.idleWakeups = double(idleTo.switches - idleFrom.switches) / 5;
    player.terminate();
    player.waitForFinished();
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    TestPlatform platform;
    TApplication application;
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

    const auto [a, b] = zoomPaint(picture);

    // The MIDI piece once first, so that loading the soundfont counts in neither run.
    cpuOverPiece(music, false);
    const double without = cpuOverPiece(music, false);
    const double with = cpuOverPiece(music, true);

    // The media controls on a private bus and off it, in turns.
    QString bus;
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (daemon.waitForReadyRead(10000))
        bus = QString::fromUtf8(daemon.readLine()).trimmed();
    const QString wave = temp.filePath(QStringLiteral("eight.QWV"));
    {
        QFile file(wave);
        const QByteArray bytes = Fixture::wave(Fixture::waveOf(8));
        if (bus.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    std::vector<Cost> on, off;
    for (int turn = 0; turn < 2; ++turn) {
        on.push_back(playerCost(wave, bus, temp.path()));
        off.push_back(playerCost(wave, QString(), temp.path()));
    }
    daemon.terminate();
    daemon.waitForFinished();
    auto mean = [](const std::vector<Cost>& costs, double Cost::*field) {
        double sum = 0;
        for (const Cost& c : costs)
            sum += c.*field;
        return sum / double(costs.size());
    };
    const double playingOn = mean(on, &Cost::playingCore) * 100,
                 playingOff = mean(off, &Cost::playingCore) * 100;
    const double idleOn = mean(on, &Cost::idleWakeups), idleOff = mean(off, &Cost::idleWakeups);

    std::printf("\n| %-44s | %10.3f | %10.3f | %6.2f | %-22s |\n", "zoom 640x480 to 4x and paint the view", a,
                b, a / b, "<= 1.2x");
    std::printf("| %-44s | %10.3f | %10.3f | %6.3f | %-22s |\n", "now-playing line, % of a core (10 s piece)",
                with * 100, without * 100, (with - without) * 100, "difference < 1");
    std::printf("| %-44s | %10.3f | %10.3f | %6.3f | %-22s |\n", "media controls, % of a core (a wave plays)",
                playingOn, playingOff, playingOn - playingOff, "difference < 0.5");
    std::printf("| %-44s | %10.3f | %10.3f | %6.3f | %-22s |\n", "media controls, wake-ups a second (idle)",
                idleOn, idleOff, idleOn - idleOff, "difference 0");
    Application->Terminate();
    return 0;
}
