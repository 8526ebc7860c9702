// The thumbnail gallery and the clipboard against their peers, in the same run, on a real X server
// (xvfb-run): the first screen of tiles of 2,000 pictures against nsxiv's thumbnail mode on the same
// pictures as bitmaps, both with empty thumbnail caches; the longest the window's thread is busy
// while the gallery fills; the peak memory of scrolling through it and back; a list of 100,000
// entries; and the copy of a 1920x1080 picture against Qt's own QClipboard::setImage. Prints the
// table rows in the form of the player's benchmark.
#include "Fixtures.h"
#include "TestPlatform.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "player/ClipboardDrag.h"
#include "player/Gallery.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int Pictures = 2000;
constexpr int Distinct = 40; // the rest are links to these: the same bytes, but each its own file
const QSize GallerySize(1200, 800);

// The same picture as an 8-bit bitmap file.
QByteArray bitmapOf(const QByteArray& packed)
{
    QByteArray bmp(54, '\0');
    auto put = [&bmp](int at, quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const qsizetype body = packed.size() - 32;
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, quint32(54 + body), 4);
    put(10, 54 + 1024, 4);
    put(14, 40, 4);
    put(18, 640, 4);
    put(22, 480, 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(46, 256, 4);
    return bmp + packed.mid(32);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void row(const char* job, double ours, double peer, const char* goal, bool holds, const char* what)
{
    std::printf("| %-46s | %10.3f | %10.3f | %6.2f | %-7s | %-5s | %s |\n", job, ours, peer,
                peer > 0 ? ours / peer : 0.0, goal, goal[0] ? (holds ? "yes" : "NO") : "", what);
}

// Waits on the event loop until done() holds or the limit passes.
template <typename Done> bool waitFor(Done done, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The rows the gallery's viewport shows.
int visibleTiles(GalleryWindow* g)
{
    const QRect area = g->view()->viewport()->rect();
    int n = 0;
    while (n < g->model()->rowCount() && g->view()->visualRect(g->model()->index(n)).intersects(area))
        ++n;
    return n;
}

bool visibleReady(GalleryWindow* g)
{
    const QRect area = g->view()->viewport()->rect();
    for (int i = 0; i < g->model()->rowCount(); ++i) {
        const QModelIndex index = g->model()->index(i);
        const QRect cell = g->view()->visualRect(index);
        if (!cell.intersects(area)) {
            if (cell.top() > area.bottom())
                break;
            continue;
        }
        if (GalleryModel::State(index.data(GalleryModel::StateRole).toInt()) == GalleryModel::State::Queued ||
            GalleryModel::State(index.data(GalleryModel::StateRole).toInt()) == GalleryModel::State::Waiting)
            return false;
    }
    return true;
}

// A fresh window listing the folder.
void listFolder(const QString& folder)
{
    Application->CreateForm(QWForm);
    QWForm->show();
    QDir::setCurrent(folder);
    QWForm->DirectoryListBox1Change(QWForm->DirectoryListBox1);
    waitFor([] { return QWForm->isVisible(); });
    QCoreApplication::processEvents();
}

// Ctrl+T's gallery at the bench's size.
GalleryWindow* openGallery()
{
    QWForm->GalleryActionExecute();
    QWForm->Gallery->resize(GallerySize);
    return QWForm->Gallery;
}

// Ours: Ctrl+T to every tile of the first screen made and painted, with an empty cache.
double oursFirstScreen(const QString& folder, int& tiles)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    listFolder(folder);
    QElapsedTimer clock;
    clock.start();
    GalleryWindow* g = openGallery();
    waitFor([g] { return g->isVisible() && visibleReady(g); });
    g->view()->viewport()->repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    tiles = visibleTiles(g);
    return ms;
}

// nsxiv -t over the bitmaps, with an empty cache: its start to the first `tiles` thumbnails made (the
// files its cache gains, one per thumbnail).
double nsxivFirstScreen(const QString& folder, int tiles)
{
    QTemporaryDir cache;
    QStringList files;
    for (int i = 0; i < Pictures; ++i)
        files << QStringLiteral("%1/bmp/P%2.bmp").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
    QProcess nsxiv;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    nsxiv.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    nsxiv.start(QStringLiteral("nsxiv"),
                QStringList{QStringLiteral("-t"), QStringLiteral("-g"), QStringLiteral("1200x800")} + files);
    const auto made = [&cache] {
        int n = 0;
        QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    };
    double ms = -1;
    while (clock.elapsed() < 60000) {
        if (made() >= tiles) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    nsxiv.kill();
    nsxiv.waitForFinished();
    return ms;
}

// The longest time the window's thread did not come back to its event loop while the gallery filled
// page after page to the end and back, and the process's peak memory meanwhile.
void scrollThrough(const QString& folder, double& longestMs, double& busiestMs, long& peak, int& made)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    listFolder(folder);
    GalleryWindow* g = openGallery();
    // Between two turns of the event loop: the time on the clock, and the thread's own processor
    // time, which is what it was busy with (the clock also counts what other programs took).
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0, busiest = 0;
    qint64 lastCpu = threadCpuNs();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 cpu = threadCpuNs();
        longest = std::max(longest, gap.nsecsElapsed());
        busiest = std::max(busiest, cpu - lastCpu);
        lastCpu = cpu;
        gap.restart();
    });
    probe.start();
    QScrollBar* bar = g->view()->verticalScrollBar();
    waitFor([g] { return visibleReady(g); });
    for (int step : {1, -1}) {
        for (;;) {
            const int before = bar->value();
            bar->setValue(before + step * bar->pageStep());
            QCoreApplication::processEvents();
            waitFor([g] { return visibleReady(g); });
            if (bar->value() == before)
                break;
        }
    }
    probe.stop();
    longestMs = longest / 1e6;
    busiestMs = busiest / 1e6;
    peak = peakMiB();
    made = g->model()->madeCount();
}

// A key to the main window while the gallery fills: Down in the entry list, posted as soon as the
// gallery is shown, to the list's selection moved on and painted; and how many tiles were made by then.
double keyWhileFilling(const QString& folder, int& madeBy)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    listFolder(folder);
    QWForm->FileListBox->SetItemIndex(0);
    GalleryWindow* g = openGallery();
    QCoreApplication::processEvents(); // shown, and the first screen's tiles asked for
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::postEvent(QWForm->FileListBox,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    waitFor([] { return QWForm->FileListBox->ItemIndex() == 1; });
    QWForm->FileListBox->viewport()->repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    madeBy = g->model()->madeCount();
    waitFor([g] { return visibleReady(g); });
    return ms;
}

// A list of 100,000 entries: Ctrl+T to the first screen shown, and how many files were read for it.
double largeList(const QString& folder, int& read)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    Application->CreateForm(QWForm);
    QWForm->show();
    QDir::setCurrent(folder);
    TListItems* items = QWForm->FileListBox->Items();
    items->BeginUpdate();
    for (int i = 0; i < 100000; ++i)
        items->Add(QStringLiteral("P%1.QWC").arg(i % Pictures, 4, 10, QLatin1Char('0')));
    items->EndUpdate();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    GalleryWindow* g = openGallery();
    waitFor([g] { return g->isVisible() && visibleReady(g); });
    const double ms = clock.nsecsElapsed() / 1e6;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    read = g->model()->madeCount();
    return ms;
}

// The copy of the shown 1920x1080 picture against QClipboard::setImage of the same picture, in turns.
void copyRows(const QString& folder, double& ours, double& qt)
{
    Application->CreateForm(QWForm);
    QWForm->show();
    QDir::setCurrent(folder);
    QWForm->FileListBox->Items()->Add(QStringLiteral("big.QWC"));
    QWForm->FileListBox->SetItemIndex(0);
    QWForm->FileListBoxDblClick(QWForm->FileListBox);
    const QImage picture = QWForm->Image1->Picture();
    std::vector<double> a, b;
    for (int round = 0; round < 21; ++round) {
        QElapsedTimer clock;
        clock.start();
        QWForm->CopyActionExecute();
        a.push_back(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        clock.restart();
        QGuiApplication::clipboard()->setImage(picture);
        b.push_back(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    ours = median(a);
    qt = median(b);
}
} // namespace

int main(int argc, char** argv)
{
    TestPlatform platform;
    TApplication application;
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    Application->Initialize(argc, argv);
    QTemporaryDir temp;
    const QString folder = temp.path();
    QDir(folder).mkdir(QStringLiteral("bmp"));
    for (int i = 0; i < Distinct; ++i) {
        QByteArray packed = Fixture::packedPicture8(640, 480);
        packed[32 + 1024 + i] = char(i); // each of its own bytes
        if (!write(QStringLiteral("%1/P%2.QWC").arg(folder).arg(i, 4, 10, QLatin1Char('0')), packed) ||
            !write(QStringLiteral("%1/bmp/P%2.bmp").arg(folder).arg(i, 4, 10, QLatin1Char('0')),
                   bitmapOf(packed)))
            return 1;
    }
    for (int i = Distinct; i < Pictures; ++i) {
        const auto name = [&](const char* pattern, int n) {
            return QFile::encodeName(
                QString::fromLatin1(pattern).arg(folder).arg(n, 4, 10, QLatin1Char('0')));
        };
        if (::link(name("%1/P%2.QWC", i % Distinct), name("%1/P%2.QWC", i)) != 0 ||
            ::link(name("%1/bmp/P%2.bmp", i % Distinct), name("%1/bmp/P%2.bmp", i)) != 0)
            return 1;
    }
    QByteArray big = Fixture::packedPicture24(1920, 1080);
    if (!write(folder + QStringLiteral("/big.QWC"), big))
        return 1;

    std::vector<double> ours, peer;
    int tiles = 0;
    oursFirstScreen(folder, tiles); // warm-up: the libraries and the fonts
    for (int round = 0; round < 5; ++round) {
        ours.push_back(oursFirstScreen(folder, tiles));
        peer.push_back(nsxivFirstScreen(folder, tiles));
    }
    double longest = 0, busiest = 0;
    long peak = 0;
    int made = 0;
    scrollThrough(folder, longest, busiest, peak, made);
    int madeBy = 0;
    const double key = keyWhileFilling(folder, madeBy);
    int read = 0;
    const double large = largeList(folder, read);
    double copyOurs = 0, copyQt = 0;
    copyRows(folder, copyOurs, copyQt);

    std::printf("\n| %-46s | %10s | %10s | %6s | %-7s | %-5s | %s |\n", "job (median ms)", "ours", "peer",
                "ratio", "goal", "holds", "peer is");
    std::printf("|%s|------------|------------|--------|---------|-------|---|\n",
                std::string(48, '-').c_str());
    char what[128];
    std::snprintf(what, sizeof what, "peer: nsxiv -t on the same pictures as .bmp, %d tiles, empty caches",
                  tiles);
    row("gallery: first screen, 2,000 pictures 640x480", median(ours), median(peer), "<= 1.0",
        median(ours) <= median(peer), what);
    std::snprintf(what, sizeof what, "bound: 16 ms; %d tiles made; the thread's own processor time", made);
    row("  longest GUI busy span, filling and back", busiest, 16, "<= 1", busiest <= 16, what);
    row("    the same on the clock (machine's load in)", longest, 16, "", true,
        "bound: 16 ms; a peer of nothing");
    row("  peak RSS (MiB) scrolling 2,000 and back", double(peak), 400, "<= 1", peak <= 400,
        "bound: 400 MiB, the whole bench process");
    std::snprintf(what, sizeof what, "%d tiles made by then; the list's Down, to painted", madeBy);
    row("  a key to the main window meanwhile", key, 0, "", true, what);
    std::snprintf(what, sizeof what, "files read for it: %d of 100,000 entries", read);
    row("  100,000 entries, Ctrl+T to first screen", large, 0, "", true, what);
    row("copy 1920x1080 to the clipboard (Ctrl+C)", copyOurs, copyQt, "<= 1.2", copyOurs <= 1.2 * copyQt,
        "peer: QClipboard::setImage of the same picture");
    Application->Terminate();
    return 0;
}
