// The player's speed against the floor of each job, measured in the same run on the same data, ours
// and the floor interleaved, each at least ten times. Prints one table: medians, interquartile ranges,
// the ratio of the medians and whether the goal holds.
//
// The rows that a user watches on the screen (start-up, showing a picture) run on the X server named
// by DISPLAY through xprobe, which reads the screen's pixels to see the result, for the player and
// for each peer alike. The other rows run in this process, offscreen.
#include "DeviceOutput.h"
#include "DiscImageFixtures.h"
#include "Fixtures.h"
#include "TestPlatform.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/discs/DiscImage.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "platform/media/MediaPlayer.h"
#include "player/PackedPicture.h"
#include "player/PictureDecode.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
QString dataRoot;
QString binDir;
int runs = 10;

// QW_BENCH_ONLY names the sections to run (for example "listing,search"); all when unset.
bool wanted(const char* section)
{
    const QByteArray only = qgetenv("QW_BENCH_ONLY");
    return only.isEmpty() || only.split(',').contains(QByteArray(section));
}

// ---- statistics and the table

struct Stats {
    double median = NAN, q1 = NAN, q3 = NAN;
    bool valid() const { return !std::isnan(median); }
};

double quantile(const std::vector<double>& sorted, double q)
{
    const double at = q * double(sorted.size() - 1);
    const size_t lo = size_t(std::floor(at));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - double(lo));
}

Stats stats(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {quantile(v, 0.5), quantile(v, 0.25), quantile(v, 0.75)};
}

struct Row {
    std::string job;
    Stats ours;
    Stats floor;
    std::string floorName;
    double goal = NAN; // the largest ratio the goal allows
    std::string note;
};
std::vector<Row> rows;

void addRow(std::string job, Stats ours, Stats floor, std::string floorName, double goal,
            std::string note = {})
{
    Row r{std::move(job), ours, floor, std::move(floorName), goal, std::move(note)};
    const double ratio = r.ours.median / r.floor.median;
    std::fprintf(stderr, "  %-46s %10.3f (IQR %.3f)  floor %10.3f  ratio %.2f\n", r.job.c_str(), ours.median,
                 ours.q3 - ours.q1, floor.median, ratio);
    rows.push_back(std::move(r));
}

std::string number(double v, const char* format = "%.3f")
{
    if (std::isnan(v))
        return "—";
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

void printTable()
{
    std::printf("\n| %-46s | %10s | %8s | %10s | %8s | %6s | %-7s | %-5s | %s |\n", "job (median ms)", "ours",
                "IQR", "floor", "IQR", "ratio", "goal", "holds", "floor is");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(12, '-').c_str(),
                std::string(10, '-').c_str(), std::string(12, '-').c_str(), std::string(10, '-').c_str(),
                std::string(8, '-').c_str(), std::string(9, '-').c_str(), std::string(7, '-').c_str(), "---");
    for (const Row& r : rows) {
        const double ratio = r.ours.median / r.floor.median;
        char goal[16] = "";
        if (!std::isnan(r.goal))
            std::snprintf(goal, sizeof goal, "<= %g", r.goal);
        const char* holds = std::isnan(r.goal) || std::isnan(ratio) ? "" : ratio <= r.goal ? "yes" : "NO";
        std::printf("| %-46s | %10s | %8s | %10s | %8s | %6s | %-7s | %-5s | %s%s%s |\n", r.job.c_str(),
                    number(r.ours.median).c_str(), number(r.ours.q3 - r.ours.q1).c_str(),
                    number(r.floor.median).c_str(), number(r.floor.q3 - r.floor.q1).c_str(),
                    number(ratio, "%.2f").c_str(), goal, holds, r.floorName.c_str(),
                    r.note.empty() ? "" : "; ", r.note.c_str());
    }
    std::fflush(stdout);
}

// Runs ours and the floor alternately, n times each; each returns milliseconds.
std::pair<Stats, Stats> interleaved(int n, const std::function<double()>& ours,
                                    const std::function<double()>& floor)
{
    std::vector<double> a, b;
    for (int i = 0; i < n; ++i) {
        a.push_back(ours());
        b.push_back(floor());
    }
    return {stats(a), stats(b)};
}

template <typename F> double timed(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- data

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void touch(const QByteArray& path)
{
    ::close(::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
}

// A packed picture; 24-bit ones are of one colour (0xRRGGBB), so that the screen shows when it is painted.
QByteArray packed(int w, int h, bool palette, quint32 rgb = 0x336699)
{
    const qint64 body = palette ? qint64(w) * h + 1024 : qint64(w) * h * 3;
    QByteArray file(32 + body, '\0');
    auto put = [&file](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put(4, quint32(32 + body));
    put(16, quint32(w));
    put(20, quint32(h));
    put(28, palette ? 1 : 0);
    char* p = file.data() + 32;
    if (palette) {
        for (qint64 i = 0; i < body; ++i)
            p[i] = char(i * 7);
    } else {
        for (qint64 i = 0; i < body; i += 3) {
            p[i] = char(rgb & 0xFF);
            p[i + 1] = char((rgb >> 8) & 0xFF);
            p[i + 2] = char((rgb >> 16) & 0xFF);
        }
    }
    return file;
}

QByteArray bitmapOf(const QByteArray& packedFile)
{
    TMemoryStream out;
    PackedPictureToBitmapImage(QByteArrayView(packedFile), out);
    return out.Memory();
}

// A stereo tone, silent for its first seconds when asked.
QByteArray wave(double seconds, double silentFor = 0)
{
    const int rate = 44100;
    const int frames = int(seconds * rate);
    QByteArray data(frames * 4, '\0');
    auto* s = reinterpret_cast<qint16*>(data.data());
    for (int i = int(silentFor * rate); i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = qint16(8000 * std::sin(i * 0.05));
    QByteArray out("RIFF");
    auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](quint16 v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    u32(quint32(36 + data.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.append("data");
    u32(quint32(data.size()));
    return out + data;
}

QByteArray midi()
{
    Fixture::MidiPiece wanted;
    wanted.notes = 16; // half a second each at the default tempo
    return Fixture::midi(wanted);
}

// The kinds a game folder and a user's folder hold, in a realistic mix: most are game files, some are
// ordinary media, some are anything else; every hundredth entry is a folder.
const char* const mixKinds[] = {".QWV", ".QWM", ".QWC", ".QWD", ".QWV",
                                ".wav", ".bmp", ".mid", ".txt", ".dat"};

void makeFolder(const QString& folder, int entries)
{
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder);
    for (int i = 0; i < entries; ++i) {
        const QByteArray name = base + "/Entry" + QByteArray::number(qint64(i) * 7919 % 1000003);
        if (i % 100 == 99)
            ::mkdir(name.constData(), 0755);
        else
            touch(name + mixKinds[i % 10]);
    }
}

// A disc of folders four wide; half the files are sounds or music (the "QWV&QWM" search).
void makeTree(const QString& root, int folders, int files)
{
    QStringList dirs{root};
    QDir().mkpath(root);
    for (int i = 1; i < folders; ++i) {
        const QString parent = dirs[(i - 1) / 4];
        dirs << parent + QStringLiteral("/D%1").arg(i);
        QDir().mkpath(dirs.last());
    }
    const char* kinds[] = {".QWV", ".QWM", ".QWC", ".TXT"};
    for (int i = 0; i < files; ++i)
        touch(QFile::encodeName(dirs[i % folders]) + "/F" + QByteArray::number(i) + kinds[i % 4]);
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

long statusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
    return -1;
}

QString runChild(const QString& program, const QStringList& args, const QString& folder = {},
                 bool onX = false)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), onX ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// ---- conversion

double convertOnce(const QString& file)
{
    TMemoryStream out;
    return timed([&] { PackedPictureFileToBitmapImage(file, out); });
}

// One read of the file straight into a buffer of the output's size.
double convertFloor(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    return timed([&] {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {
        };
        ::fstat(fd, &st);
        QByteArray out(st.st_size + PackedPicture::BitmapHeaderSize - PackedPicture::HeaderSize,
                       Qt::Uninitialized);
        if (::read(fd, out.data() + 22, size_t(st.st_size)) != st.st_size)
            std::fprintf(stderr, "short read\n");
        ::close(fd);
    });
}

void convertRows()
{
    struct Case {
        const char* job;
        int w, h;
        bool palette;
    } cases[] = {{"convert 640x480 8-bit", 640, 480, true},
                 {"convert 1920x1080 24-bit", 1920, 1080, false},
                 {"convert 8192x8192 24-bit", 8192, 8192, false}};
    for (const Case& c : cases) {
        const QString file = dataRoot + QStringLiteral("/c%1x%2.QWC").arg(c.w).arg(c.h);
        writeBytes(file, packed(c.w, c.h, c.palette));
        const auto [ours, floor] = interleaved(
            runs, [&] { return convertOnce(file); }, [&] { return convertFloor(file); });
        addRow(c.job, ours, floor, "one read into a buffer of the output's size", 1.5);
        QFile::remove(file);
    }
}

// ---- showing in the process: the cost per pixel, small against large

void perPixelRow()
{
    // As the window shows a picture after one of the same size: the file read straight into the
    // picture's rows, the one before let go once the new one is sure.
    QImage shown;
    auto showOnce = [&shown](const QString& file) {
        QImage next;
        LoadPackedPicture(
            file, next, [&shown] { shown = QImage(); }, shown);
        shown = std::move(next);
    };
    auto showTime = [&](const QString& file) {
        showOnce(file);
        return timed([&] { showOnce(file); });
    };
    const QString small = dataRoot + QStringLiteral("/s1024.QWC");
    const QString large = dataRoot + QStringLiteral("/s8192.QWC");
    writeBytes(small, packed(1024, 1024, false));
    writeBytes(large, packed(8192, 8192, false));
    const auto [big, little] = interleaved(
        runs, [&] { return showTime(large) / 64.0; }, [&] { return showTime(small); });
    addRow("read+decode per MP, 64 MP against 1 MP", big, little, "the same at 1 MP", 1.3);
    shown = QImage();
    QFile::remove(small);
    QFile::remove(large);
}

// ---- the entry list and the folder list

// Entering a folder: the folder list's lines and the entry list, from the parent folder.
double enterFolder(TQWForm* f, const QString& folder)
{
    f->DirectoryListBox1->SetDirectory(dataRoot);
    QCoreApplication::processEvents();
    return timed([&] { f->DirectoryListBox1->SetDirectory(folder); });
}

bool acceptedForListing(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    for (const char* k : {".WAV", ".MID", ".wav", ".mid", ".QWV", ".QWM", ".bmp", ".BMP", ".QWC", ".QWD"})
        if (std::strcmp(dot, k) == 0)
            return true;
    return false;
}

// One readdir pass keeping the subfolders and the accepted files, each sorted.
double enterFloor(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    return timed([&] {
        std::vector<std::string> files, folders;
        DIR* d = ::opendir(path.constData());
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            if (e->d_type == DT_DIR)
                folders.emplace_back(e->d_name);
            else if (acceptedForListing(e->d_name))
                files.emplace_back(e->d_name);
        }
        ::closedir(d);
        auto less = [](const std::string& a, const std::string& b) {
            return ::strcasecmp(a.c_str(), b.c_str()) < 0;
        };
        std::sort(files.begin(), files.end(), less);
        std::sort(folders.begin(), folders.end(), less);
    });
}

void listingRows(const std::vector<int>& sizes)
{
    TQWForm* f = window();
    for (int n : sizes) {
        const QString folder = dataRoot + QStringLiteral("/list%1").arg(n);
        const auto [ours, floor] = interleaved(
            runs, [&] { return enterFolder(f, folder); }, [&] { return enterFloor(folder); });
        addRow(QStringLiteral("enter a folder of %L1 entries (both lists)").arg(n).toStdString(), ours, floor,
               "readdir + sort", n >= 1000000 ? 1.5 : NAN);
    }
    f->DirectoryListBox1->SetDirectory(dataRoot);
}

// Opening a 640x480 picture with space: the same in a long list as in a short one.
void spaceRow(int longList)
{
    const QString picture = dataRoot + QStringLiteral("/p640x480x8.QWC");
    writeBytes(picture, packed(640, 480, true));
    auto fill = [&picture](TQWForm* f, int n) {
        f->FileListBox->Items()->Clear();
        ListUpdate batch(f->FileListBox->Items());
        f->FileListBox->Items()->Add(picture);
        for (int i = 1; i < n; ++i)
            f->FileListBox->Items()->Add(dataRoot +
                                         QStringLiteral("/zz/Entry%1.QWV").arg(i, 7, 10, QChar(u'0')));
    };
    TQWForm* shortForm = window();
    auto* longForm = new TQWForm();
    longForm->show();
    fill(shortForm, 1000);
    fill(longForm, longList);
    auto press = [](TQWForm* f) {
        f->FileListBox->SetItemIndex(0);
        f->FileListBox->setFocus();
        QCoreApplication::processEvents();
        QThread::msleep(QApplication::keyboardInputInterval() + 20);
        return timed([f] {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(f->FileListBox, &down);
            QApplication::sendEvent(f->FileListBox, &up);
        });
    };
    const auto [ours, floor] = interleaved(
        runs, [&] { return press(longForm); }, [&] { return press(shortForm); });
    addRow(QStringLiteral("space opens 640x480 in a list of %L1").arg(longList).toStdString(), ours, floor,
           "the same in a list of 1,000", 1.2);
    delete longForm;
    shortForm->FileListBox->Items()->Clear();
}

// ---- the disc search

// The drives are those of a mount table written to a file.
void useMountTable(const QString& table)
{
    QFile file(table);
    testPlatform().setMountTable(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

double searchOnce(const QString& table)
{
    useMountTable(table);
    TQWForm* f = window();
    // Timed to the list painted: the list's own layout runs on the event loop after the handler, then
    // its visible lines are drawn, as the screen would show them.
    const double took = timed([f] {
        emit f->CharCB->activated(4);
        QCoreApplication::processEvents();
        f->FileListBox->viewport()->repaint();
    });
    testPlatform().useSystemMountTable();
    return took;
}

double findOnce(const QString& root)
{
    return timed([&] {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"),
                   {root, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("("),
                    QStringLiteral("-name"), QStringLiteral("*.QWV"), QStringLiteral("-o"),
                    QStringLiteral("-name"), QStringLiteral("*.QWM"), QStringLiteral(")")});
        find.waitForFinished(-1);
    });
}

QString mountTableFor(const QString& root)
{
    const QString table = root + QStringLiteral(".mounts");
    writeBytes(table, QFile::encodeName(QStringLiteral("bench %1 iso9660 ro 0 0\n").arg(root)));
    return table;
}

void searchRows(const std::vector<int>& sizes)
{
    for (int n : sizes) {
        const QString root = dataRoot + QStringLiteral("/disc%1").arg(n);
        const QString table = mountTableFor(root);
        const auto [ours, floor] = interleaved(
            runs, [&] { return searchOnce(table); }, [&] { return findOnce(root); });
        addRow(QStringLiteral("disc search, %L1 files in %L2 folders").arg(n).arg(n / 100).toStdString(),
               ours, floor, "find over the same tree", 1.0, "ours to the list painted");
        window()->FileListBox->Items()->Clear();
    }
}

// What the real device is handed, read from SDL's disk driver through a FIFO; made in main before the
// first sound when the sound rows run.
Fixture::DeviceOutput* deviceOutput = nullptr;

// A child process ends at once, without the window's and the synth's teardown; the device's folder
// goes first.
[[noreturn]] void endChild()
{
    std::fflush(stdout);
    if (deviceOutput)
        deviceOutput->removeFolder();
    std::_Exit(0);
}

// Peak memory of a search in a fresh window, per accepted entry.
int searchMemoryChild(const QString& table, int argc, char** argv)
{
    Application->Initialize(argc, argv);
    window();
    QCoreApplication::processEvents();
    const long idle = statusKiB("VmRSS:");
    useMountTable(table);
    emit QWForm->CharCB->activated(4);
    const long peak = statusKiB("VmHWM:");
    const int accepted = QWForm->FileListBox->Items()->Count();
    std::printf("%.1f\n", double(peak - idle) * 1024 / std::max(accepted, 1));
    endChild();
}

// Peak memory that attaching an image adds to a fresh window, in MiB: the image is entered and its
// root listed, as a pick in the drive box does.
int imageMemoryChild(const QString& image, int argc, char** argv)
{
    Application->Initialize(argc, argv);
    window();
    QCoreApplication::processEvents();
    const long idle = statusKiB("VmRSS:");
    QWForm->DriveComboBox1->AttachImageFile(QFile::encodeName(image));
    const long peak = statusKiB("VmHWM:");
    std::printf("%.1f\n", double(peak - idle) / 1024);
    endChild();
}

// ---- sound

constexpr double HalfDevicePeriodMs = 1024.0 / 44100 * 1000 / 2;

double soundStart(TQWForm* f, const QString& entry)
{
    f->MediaPlayer1->Close();
    QThread::msleep(30);
    f->FileListBox->Items()->Clear();
    f->FileListBox->Items()->Add(entry);
    f->FileListBox->SetItemIndex(0);
    const quint64 before = deviceOutput->audibleBytes();
    const auto start = Clock::now();
    f->FileListBoxDblClick(f->FileListBox);
    while (deviceOutput->audibleBytes() == before &&
           std::chrono::duration<double>(Clock::now() - start).count() < 2)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    f->MediaPlayer1->Close();
    return took;
}

int midiChild(const QString& entry, int argc, char** argv)
{
    Application->Initialize(argc, argv);
    std::printf("%.3f\n", soundStart(window(), entry));
    endChild();
}

void soundRows()
{
    const QString ten = dataRoot + QStringLiteral("/ten.QWV");
    const QString piece = dataRoot + QStringLiteral("/piece.QWM");
    writeBytes(ten, wave(10));
    writeBytes(piece, midi());
    std::vector<double> first;
    for (int i = 0; i < runs; ++i)
        first.push_back(
            runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("--midi-child=") + piece})
                .toDouble());
    const Stats half{HalfDevicePeriodMs, HalfDevicePeriodMs, HalfDevicePeriodMs};
    addRow("first MIDI after start (fresh processes)", stats(first), half, "half the device period", NAN,
           "loads the soundfont");
    TQWForm* f = window();
    std::vector<double> waves, pieces;
    for (int i = 0; i < runs; ++i) {
        waves.push_back(soundStart(f, ten));
        pieces.push_back(soundStart(f, piece));
    }
    addRow("sound start, 10 s wave", stats(waves), half, "half the device period", NAN);
    addRow("sound start, MIDI", stats(pieces), half, "half the device period", NAN);

    // A CD audio track of the same 10 s on a mixed-mode disc (a one-file .cue/.bin), against the wave.
    const QString tree = dataRoot + QStringLiteral("/cddatree");
    QDir().mkpath(tree);
    writeBytes(tree + QStringLiteral("/A.QWV"), wave(1));
    const QByteArray samples = wave(10).mid(DiscFixture::WaveHeaderBytes);
    const QString cue = DiscFixture::WriteMixedDisc(
        QStringLiteral("one file"), dataRoot, QStringLiteral("cdda"),
        DiscFixture::RawImage(DiscFixture::MakeIso(tree), 1), samples, samples.left(75 * 2352));
    const QString track = EntryTextFromBytes(AttachImage(QFile::encodeName(cue)) + "/CDDA/TRACK02.WAV");
    std::vector<double> tracks, again;
    for (int i = 0; i < runs; ++i) {
        tracks.push_back(soundStart(f, track));
        again.push_back(soundStart(f, ten));
    }
    addRow("sound start, 10 s CD audio track (.cue/.bin)", stats(tracks), stats(again),
           "the same wave as a file", 1.2);
}

// ---- pause, resume and seek

// Waits until the device's output turns audible, or silent for two periods on end; the milliseconds
// from `start` to the first audible byte, or to the last one before the silence. NaN after 3 s.
double untilAudible(Clock::time_point start)
{
    const quint64 before = deviceOutput->audibleBytes();
    while (deviceOutput->audibleBytes() == before)
        if (std::chrono::duration<double>(Clock::now() - start).count() > 3)
            return NAN;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
double untilSilent(Clock::time_point start)
{
    constexpr quint64 TwoPeriods = 2 * 1024 * 2 * sizeof(float);
    quint64 audible = deviceOutput->audibleBytes();
    quint64 quietFrom = deviceOutput->bytes();
    auto last = Clock::now();
    while (deviceOutput->bytes() < quietFrom + TwoPeriods) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > 3)
            return NAN;
        if (const quint64 now = deviceOutput->audibleBytes(); now != audible) {
            audible = now;
            quietFrom = deviceOutput->bytes();
            last = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::max(0.0, std::chrono::duration<double, std::milli>(last - start).count());
}

// Opens an entry and lets it play for a while.
void playFor(TQWForm* f, const QString& entry, int ms)
{
    f->MediaPlayer1->Close();
    f->FileListBox->Items()->Clear();
    f->FileListBox->Items()->Add(entry);
    f->FileListBox->SetItemIndex(0);
    f->FileListBoxDblClick(f->FileListBox);
    QThread::msleep(ms);
}

// A five-minute piece: silent for 200 s but for a controller, a pan and a pitch bend on each of 16
// channels every 100 ms (144,000 events a seek replays), then an organ held to the end.
QByteArray fiveMinutePiece()
{
    QList<std::pair<int, QByteArray>> events;
    for (int at = 0; at < 200 * Fixture::MidiTicksPerSecond; at += Fixture::MidiTicksPerSecond / 10)
        for (int c = 0; c < 16; ++c) {
            events.append(
                {at, QByteArray(1, char(0xB0 | c)) + QByteArray::fromHex("07") + char(80 + at % 40)});
            events.append({at, QByteArray(1, char(0xB0 | c)) + QByteArray::fromHex("0A") + char(at % 128)});
            events.append({at, QByteArray(1, char(0xE0 | c)) + QByteArray::fromHex("0040")});
        }
    events.append({200 * Fixture::MidiTicksPerSecond, QByteArray::fromHex("C013")});
    events.append({200 * Fixture::MidiTicksPerSecond, QByteArray::fromHex("B0077F")});
    events.append({200 * Fixture::MidiTicksPerSecond, QByteArray::fromHex("903C64")});
    events.append({300 * Fixture::MidiTicksPerSecond, QByteArray::fromHex("803C00")});
    return Fixture::midiOf(events);
}

// Pause to silence and resume to sound in what the device is handed, and seeks from a silent place to
// one that sounds: to the first audible byte after the seek.
void transportRows()
{
    const QString tone = dataRoot + QStringLiteral("/tone.QWV");
    const QString wave5 = dataRoot + QStringLiteral("/five.QWV");
    const QString piece5 = dataRoot + QStringLiteral("/five.QWM");
    writeBytes(tone, wave(60));
    writeBytes(wave5, wave(300, 150));
    writeBytes(piece5, fiveMinutePiece());
    TQWForm* f = window();
    const double periodMs = 1024.0 / 44100 * 1000;
    std::vector<double> silent, sounding, waveSeek, midiSeek;
    for (int i = 0; i < runs; ++i) {
        playFor(f, tone, 300);
        auto start = Clock::now();
        f->MediaPlayer1->Pause();
        silent.push_back(untilSilent(start));
        QThread::msleep(100);
        start = Clock::now();
        f->MediaPlayer1->Resume();
        sounding.push_back(untilAudible(start));

        playFor(f, wave5, 200);
        start = Clock::now();
        f->MediaPlayer1->Seek(200);
        waveSeek.push_back(untilAudible(start));

        playFor(f, piece5, 200);
        start = Clock::now();
        f->MediaPlayer1->Seek(250);
        midiSeek.push_back(untilAudible(start));
    }
    f->MediaPlayer1->Close();
    const Stats period{periodMs + 2, periodMs + 2, periodMs + 2};
    const char* bound = "bound: one device period + 2 ms, the goal";
    addRow("pause to silence, wave", stats(silent), period, bound, 1.0,
           "the last audible byte the device got");
    addRow("resume to sound, wave", stats(sounding), period, bound, 1.0, "the first audible byte");
    addRow("seek in a 5-minute wave", stats(waveSeek), period, bound, 1.0, "from silence to its tone");
    const Stats fifty{50, 50, 50};
    addRow("seek in a 5-minute MIDI piece", stats(midiSeek), fifty, "bound: 50 ms, the goal", 1.0,
           "past 144,000 events to a held note");
}

// ---- disc images

// A large image, most of it one file of the given size (of zeros, a sparse file while it is made)
// beside a picture.
void makeLargeImage(const QString& image, qint64 movieBytes)
{
    const QString tree = image + QStringLiteral(".tree");
    QDir().mkpath(tree);
    writeBytes(tree + QStringLiteral("/P1080.QWC"), packed(1920, 1080, false));
    {
        QFile movie(tree + QStringLiteral("/MOVIE.DAT"));
        if (movie.open(QIODevice::WriteOnly))
            movie.resize(movieBytes);
    }
    QProcess::execute(QStringLiteral("genisoimage"),
                      {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-o"), image, tree});
    QDir(tree).removeRecursively();
}

// The peak memory that attaching an image adds to a fresh window, over three processes.
Stats attachPeakMiB(const QString& image)
{
    std::vector<double> added;
    for (int i = 0; i < 3; ++i)
        added.push_back(runChild(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--image-memory-child=") + image})
                            .toDouble());
    return stats(added);
}

// The disc search over an attached image (no real optical drive in the table) against a plain walk
// of the image's directory records and against the same search over a fuseiso mount; and showing a
// picture from the image against showing it from a folder.
void imageRows()
{
    const QString tree = dataRoot + QStringLiteral("/imgtree");
    makeTree(tree, 1000, 20000);
    writeBytes(tree + QStringLiteral("/P1080.QWC"), packed(1920, 1080, false));
    const QString image = dataRoot + QStringLiteral("/game.iso");
    QProcess::execute(QStringLiteral("genisoimage"),
                      {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-o"), image, tree});
    // genisoimage writes its image a sector at a time, which leaves it in the page cache in small
    // pieces that are slower to copy out than those of a file written whole, as the folder's picture
    // is. A user's image is a file copied or downloaded whole: write it once more so, and both sides
    // read from files cached alike.
    {
        QFile made(image);
        const QByteArray whole = made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
        made.close();
        QFile::remove(image);
        writeBytes(image, whole);
    }
    const QString noMounts = dataRoot + QStringLiteral("/nomounts");
    writeBytes(noMounts, QByteArray());
    const QString fuseMount = dataRoot + QStringLiteral("/fuse");
    QDir().mkpath(fuseMount);
    const bool fused = QProcess::execute(QStringLiteral("fuseiso"), {image, fuseMount}) == 0;
    const QString fuseTable = dataRoot + QStringLiteral("/fusemounts");
    writeBytes(fuseTable,
               QFile::encodeName(QStringLiteral("fuseiso %1 fuse.fuseiso ro 0 0\n").arg(fuseMount)));

    TQWForm* f = window();
    f->DriveComboBox1->AttachImageFile(QFile::encodeName(image));
    auto imageSearch = [&] { return searchOnce(noMounts); };
    const auto [ours, walk] = interleaved(runs, imageSearch, [&] {
        return timed([&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("isoinfo"),
                    {QStringLiteral("-f"), QStringLiteral("-R"), QStringLiteral("-i"), image});
            p.waitForFinished(-1);
        });
    });
    addRow("disc search, image of 20,000 files", ours, walk, "isoinfo -f over the image", 1.5);
    if (fused) {
        const auto [again, overFuse] = interleaved(runs, imageSearch, [&] { return searchOnce(fuseTable); });
        addRow("  the same against the image under fuseiso", again, overFuse, "peer: our search over fuseiso",
               NAN);
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), fuseMount});
    }
    const QString onImage = EntryTextFromBytes(AttachImage(QFile::encodeName(image)) + "/P1080.QWC");
    const QString inFolder = tree + QStringLiteral("/P1080.QWC");
    auto show = [f](const QString& entry) {
        f->FileListBox->Items()->Clear();
        f->FileListBox->Items()->Add(entry);
        f->FileListBox->SetItemIndex(0);
        return timed([f] { f->FileListBoxDblClick(f->FileListBox); });
    };
    const auto [fromImage, fromFolder] = interleaved(
        runs, [&] { return show(onImage); }, [&] { return show(inFolder); });
    addRow("show 1920x1080 from the image (in process)", fromImage, fromFolder, "the same from a folder",
           1.3);
    f->FileListBox->Items()->Clear();

    // A 650 MB image, most of it one file: attaching it reads its directory records, never its data.
    const QString big = dataRoot + QStringLiteral("/big.iso");
    makeLargeImage(big, qint64(640) << 20);
    const Stats added = attachPeakMiB(big);
    const Stats limit{30, 30, 30};
    addRow(QStringLiteral("peak MiB added by attaching a %L1 MB image")
               .arg(QFileInfo(big).size() >> 20)
               .toStdString(),
           added, limit, "bound: 30 MiB, the goal", 1.0);
    QFile::remove(big);
}

// ---- the slide show and the poll tick

// The period of a slide show at 50 ms, per picture, against the 50 ms asked for.
void slideRow()
{
    TQWForm* f = window();
    QDir().mkpath(dataRoot + QStringLiteral("/slides"));
    const QByteArray slide = packed(64, 48, false);
    constexpr int Pictures = 20;
    f->FileListBox->Items()->Clear();
    {
        ListUpdate batch(f->FileListBox->Items());
        for (int i = 0; i < Pictures; ++i) {
            const QString name = dataRoot + QStringLiteral("/slides/s%1.QWC").arg(i, 3, 10, QChar(u'0'));
            writeBytes(name, slide);
            f->FileListBox->Items()->Add(name);
        }
    }
    f->RadioGroup1->SetItemIndex(0);
    f->RepeatCheckBox->setChecked(false);
    f->TimerEdit->SetText(QStringLiteral("50"));
    std::vector<double> periods;
    for (int i = 0; i < runs; ++i) {
        f->FileListBox->SetItemIndex(0);
        const double took = timed([f] {
            f->FileListBoxDblClick(f->FileListBox);
            while (f->IdleTimer->Enabled())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        periods.push_back(took / Pictures);
    }
    f->RadioGroup1->SetItemIndex(2);
    f->FileListBox->Items()->Clear();
    const Stats asked{50, 50, 50};
    addRow("slide period at 50 ms, per picture", stats(periods), asked, "bound: the 50 ms asked for", NAN);
}

// One tick of the poll timer while a sound plays, in microseconds.
void pollTickRow()
{
    const QString sound = dataRoot + QStringLiteral("/tick.QWV");
    writeBytes(sound, wave(10));
    TQWForm* f = window();
    f->FileListBox->Items()->Clear();
    f->FileListBox->Items()->Add(sound);
    f->FileListBox->SetItemIndex(0);
    f->FileListBoxDblClick(f->FileListBox);
    std::vector<double> ticks;
    for (int i = 0; i < runs; ++i)
        ticks.push_back(timed([f] {
                            for (int k = 0; k < 10000; ++k)
                                f->Timer1Timer(f->Timer1);
                        }) /
                        10000 * 1000);
    f->MediaPlayer1->Close();
    addRow("poll tick while a sound plays (us)", stats(ticks), Stats{}, "none", NAN);
}

// ---- on the X server

QString xprobe()
{
    return binDir + QStringLiteral("/xprobe");
}
QString qtpeer()
{
    return binDir + QStringLiteral("/qtpeer");
}

double probeStartup(const QStringList& program, const QString& folder)
{
    return runChild(xprobe(), QStringList{QStringLiteral("startup"), QStringLiteral("--")} + program, folder,
                    true)
        .toDouble();
}

void startupRow(const QString& player)
{
    const QString folder = dataRoot + QStringLiteral("/startup");
    QDir().mkpath(folder + QStringLiteral("/demo"));
    const auto [ours, floor] = interleaved(
        std::max(runs, 12), [&] { return probeStartup({player}, folder); },
        [&] {
            return probeStartup({qtpeer(), QStringLiteral("text")}, folder);
        });
    addRow("start-up to the first frame with text (X)", ours, floor, "a Qt window drawing one line of text",
           1.05);
}

struct ShowResult {
    std::vector<double> steps;
    double extraMiB = NAN; // peak RSS minus the idle window's
};

ShowResult probeShow(const QStringList& options, const QStringList& program, const QString& folder)
{
    const QStringList out =
        runChild(xprobe(),
                 QStringList{QStringLiteral("show")} + options + QStringList{QStringLiteral("--")} + program,
                 folder, true)
            .split(u' ', Qt::SkipEmptyParts);
    ShowResult r;
    if (out.size() < 2)
        return r;
    for (qsizetype i = 0; i + 2 < out.size(); ++i)
        r.steps.push_back(out[i].toDouble());
    r.extraMiB = (out[out.size() - 1].toDouble() - out[out.size() - 2].toDouble()) / 1024;
    return r;
}

void showRows(const QString& player, int w, int h)
{
    constexpr quint32 ColourA = 0x20C040, ColourB = 0xC02080, ColourReady = 0x4080C0;
    // The player starts in a folder whose one subfolder holds the two pictures; a double click enters it.
    const QString folder = dataRoot + QStringLiteral("/show%1x%2").arg(w).arg(h);
    const QString pictures = folder + QStringLiteral("/p");
    const QString bitmaps = dataRoot + QStringLiteral("/bmp%1x%2").arg(w).arg(h);
    QDir().mkpath(pictures);
    QDir().mkpath(bitmaps);
    const QByteArray a = packed(w, h, false, ColourA);
    writeBytes(pictures + QStringLiteral("/a.QWC"), a);
    writeBytes(bitmaps + QStringLiteral("/a.bmp"), bitmapOf(a));
    const QByteArray b = packed(w, h, false, ColourB);
    writeBytes(pictures + QStringLiteral("/b.QWC"), b);
    writeBytes(bitmaps + QStringLiteral("/b.bmp"), bitmapOf(b));
    writeBytes(bitmaps + QStringLiteral("/c.bmp"), bitmapOf(packed(640, 480, false, ColourReady)));

    // The folder list: "/", each part of the path, then the subfolder (lines of 16 pixels from y 26).
    const int subfolderLine = int(QFile::encodeName(folder).count('/')) + 1;
    const QString enter = QStringLiteral("40,%1").arg(26 + 2 + 16 * subfolderLine + 8);
    const QString hexA = QString::number(ColourA, 16), hexB = QString::number(ColourB, 16);
    const QStringList oursOptions{QStringLiteral("--enter"), enter,
                                  QStringLiteral("--step"),  QStringLiteral("40,175:") + hexA,
                                  QStringLiteral("--step"),  QStringLiteral("40,187:") + hexB};
    const QStringList peerOptions{QStringLiteral("--step"), QStringLiteral("-:") + hexA,
                                  QStringLiteral("--step"), QStringLiteral("-:") + hexB};
    const QStringList fehOptions =
        QStringList{QStringLiteral("--ready"), QString::number(ColourReady, 16)} + peerOptions;

    std::vector<double> ours, feh, qt, oursMiB, fehMiB;
    const int rounds = std::max(runs / 2, 5);
    for (int i = 0; i < rounds; ++i) {
        const ShowResult o = probeShow(oursOptions, {player}, folder);
        const ShowResult f =
            probeShow(fehOptions,
                      {QStringLiteral("feh"), bitmaps + QStringLiteral("/c.bmp"),
                       bitmaps + QStringLiteral("/a.bmp"), bitmaps + QStringLiteral("/b.bmp")},
                      bitmaps);
        const ShowResult q = probeShow(peerOptions,
                                       {qtpeer(), QStringLiteral("show"), bitmaps + QStringLiteral("/a.bmp"),
                                        bitmaps + QStringLiteral("/b.bmp")},
                                       bitmaps);
        ours.insert(ours.end(), o.steps.begin(), o.steps.end());
        feh.insert(feh.end(), f.steps.begin(), f.steps.end());
        qt.insert(qt.end(), q.steps.begin(), q.steps.end());
        oursMiB.push_back(o.extraMiB);
        fehMiB.push_back(f.extraMiB);
    }
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const Stats oursStats = stats(ours);
    const Stats fehStats = stats(feh);
    const bool large = qint64(w) * h >= 8192LL * 8192;
    addRow("show " + size + ": key release to painted (X)", oursStats, fehStats, "feh showing the same .bmp",
           large ? 1.2 : NAN);
    addRow("  the same against Qt decoding from memory", oursStats, stats(qt),
           "Qt: decode + paint from memory", NAN);
    if (large) {
        const double rawMiB = double(w) * h * 3 / (1024 * 1024);
        const Stats raw{rawMiB, rawMiB, rawMiB};
        const Stats fehMem = stats(fehMiB);
        char note[64];
        std::snprintf(note, sizeof note, "feh: %.1f MiB", fehMem.median);
        addRow("peak MiB over two " + size + " shows (RSS-idle)", stats(oursMiB), raw, "the raw pixels", 2.0,
               note);
    }
}
// ---- the command line and the thumbnailer, each a process as a user or a file manager starts it

// One run of a program with its output thrown away, in milliseconds from the start to its exit.
// Runs a program with its output thrown away; its exit code, -1 when it did not end normally.
int quietly(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

double processMs(const QString& program, const QStringList& args)
{
    return timed([&] {
        if (quietly(program, args) != 0)
            std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(args.join(u' ')));
    });
}

// The export of an empty folder against the program's least run (its version), the search of a disc
// image through the export against isoinfo's listing of it, and the thumbnails against the desktop's
// own thumbnailer making them of the same picture as a bitmap.
void commandRows(const QString& player)
{
    const QString empty = dataRoot + QStringLiteral("/empty");
    const QString out = dataRoot + QStringLiteral("/exported");
    QDir().mkpath(empty);
    QDir().mkpath(out);
    const auto [exportEmpty, version] = interleaved(
        runs,
        [&] {
            return processMs(player, {QStringLiteral("export"), empty, out});
        },
        [&] { return processMs(player, {QStringLiteral("--version")}); });
    addRow("qwplayer export of an empty folder (process)", exportEmpty, version, "qwplayer --version", 1.2);

    const QString tree = dataRoot + QStringLiteral("/clitree");
    makeTree(tree, 1000, 20000);
    const QString image = dataRoot + QStringLiteral("/cli.iso");
    QProcess::execute(QStringLiteral("genisoimage"),
                      {QStringLiteral("-quiet"), QStringLiteral("-R"), QStringLiteral("-o"), image, tree});
    QDir(tree).removeRecursively();
    const auto [search, listing] = interleaved(
        runs,
        [&] {
            return processMs(player, {QStringLiteral("export"), image, out, QStringLiteral("--kinds"),
                                      QStringLiteral("QWD")});
        },
        [&] {
            return processMs(QStringLiteral("isoinfo"),
                             {QStringLiteral("-f"), QStringLiteral("-R"), QStringLiteral("-i"), image});
        });
    addRow("export --kinds QWD of an image of 20,000 files", search, listing, "isoinfo -f over the image",
           2.0);
    QFile::remove(image);

    const QString peer = QStandardPaths::findExecutable(QStringLiteral("gdk-pixbuf-thumbnailer"));
    if (peer.isEmpty()) {
        std::fprintf(stderr, "gdk-pixbuf-thumbnailer is not installed: the thumbnail rows are left out\n");
        return;
    }
    const QString thumbnailer = QStringLiteral(QW_THUMBNAILER_PROGRAM);
    for (const QSize size : {QSize(1920, 1080), QSize(640, 480)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QString picture = dataRoot + QStringLiteral("/T") + name + QStringLiteral(".QWC");
        const QString bitmap = dataRoot + QStringLiteral("/T") + name + QStringLiteral(".bmp");
        const QString png = dataRoot + QStringLiteral("/thumbnail.png");
        writeBytes(picture, packed(size.width(), size.height(), false));
        writeBytes(bitmap, bitmapOf(packed(size.width(), size.height(), false)));
        auto theirs = [&] {
            return processMs(peer, {QStringLiteral("-s"), QStringLiteral("256"), bitmap, png});
        };
        const auto [ours, gdk] = interleaved(
            runs,
            [&] {
                return processMs(thumbnailer, {QStringLiteral("-s"), QStringLiteral("256"), picture, png});
            },
            theirs);
        addRow("qwthumbnailer -s 256, " + name.toStdString() + " (process)", ours, gdk,
               "peer: gdk-pixbuf-thumbnailer of the .bmp", 1.0);
        const auto [subcommand, gdkAgain] = interleaved(
            runs,
            [&] {
                return processMs(player, {QStringLiteral("thumbnail"), QStringLiteral("-s"),
                                          QStringLiteral("256"), picture, png});
            },
            theirs);
        addRow("  the same through qwplayer thumbnail", subcommand, gdkAgain,
               "peer: gdk-pixbuf-thumbnailer of the .bmp", NAN);
    }
}

// ---- CD images in CHD form

// A disc of 20,000 files in 1,000 folders and 300 pictures at its root, dumped as fans dump it (a
// raw MODE1/2352 .bin with its .cue) and turned into a .chd by chdman with its default codecs:
// listing the disc (opening the image, which reads every folder) and exporting its pictures (the
// command line, a process), each from the .chd against the same from the .cue/.bin; and the peak
// memory that attaching a 700 MB .chd adds to the window.
void chdRows(const QString& player)
{
    const QString tree = dataRoot + QStringLiteral("/chdtree");
    makeTree(tree, 1000, 20000);
    // Pictures of bands of colour with dithered edges, which compress about as a game's pictures do:
    // chdman itself decodes the disc at some 50 MB/s on one core, as it does a real game's.
    quint32 seed = 1;
    for (int i = 0; i < 300; ++i) {
        const int w = i % 10 == 0 ? 640 : 320, h = i % 10 == 0 ? 480 : 240;
        QByteArray picture = packed(w, h, true);
        for (qsizetype at = 32 + 1024; at < picture.size(); ++at) {
            seed = seed * 1103515245u + 12345u;
            const qsizetype x = (at - 1056) % w, y = (at - 1056) / w;
            picture[at] = char((x / 24 + y / 16 * 7 + i + ((seed >> 28) == 0 ? seed >> 20 : 0)) & 0xFF);
        }
        writeBytes(tree + QStringLiteral("/PIC%1.QWD").arg(i, 3, 10, QChar(u'0')), picture);
    }
    const QByteArray iso = DiscFixture::MakeIso(tree, {QStringLiteral("-R")});
    QDir(tree).removeRecursively();
    const QString bin = dataRoot + QStringLiteral("/chddisc.bin");
    const QString cue = dataRoot + QStringLiteral("/chddisc.cue");
    const QString chd = dataRoot + QStringLiteral("/chddisc.chd");
    writeBytes(bin, DiscFixture::RawImage(iso, 1));
    writeBytes(cue, DiscFixture::CueSheet(QStringLiteral("chddisc.bin"), "MODE1/2352"));
    if (quietly(QStringLiteral("chdman"), {QStringLiteral("createcd"), QStringLiteral("-f"),
                                           QStringLiteral("-i"), cue, QStringLiteral("-o"), chd}) != 0) {
        std::fprintf(stderr, "chdman failed: the CHD rows are left out\n");
        return;
    }
    std::fprintf(stderr, "  disc of %.1f MB as .bin, %.1f MB as .chd\n", double(QFileInfo(bin).size()) / 1e6,
                 double(QFileInfo(chd).size()) / 1e6);

    auto list = [](const QString& image) {
        return timed([&] {
            size_t entries = 0;
            const std::unique_ptr<DiscImage> disc = DiscImage::open(QFile::encodeName(image));
            for (int folder = 0; folder < disc->folderCount(); ++folder)
                entries += disc->entries(folder).size();
            if (entries < 20000)
                std::fprintf(stderr, "%s lists %zu entries\n", qPrintable(image), entries);
        });
    };
    const auto [listChd, listCue] = interleaved(
        runs, [&] { return list(chd); }, [&] { return list(cue); });
    addRow("list a disc of 20,000 files from its .chd", listChd, listCue, "the same from its .cue/.bin", 1.5,
           "open + every folder, in process");

    const QString out = dataRoot + QStringLiteral("/chdout");
    auto exportPictures = [&](const QString& image) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        return processMs(
            player, {QStringLiteral("export"), image, out, QStringLiteral("--kinds"), QStringLiteral("QWD")});
    };
    const auto [exportChd, exportCue] = interleaved(
        runs, [&] { return exportPictures(chd); }, [&] { return exportPictures(cue); });
    addRow("export 300 pictures from a disc's .chd", exportChd, exportCue, "the same from its .cue/.bin", 1.5,
           "qwplayer export, a process");
    QDir(out).removeRecursively();
    QFile::remove(bin);
    QFile::remove(chd);

    // A 700 MB disc, most of it one file (of zeros, which chdman keeps as copies of one hunk):
    // attaching it reads its folders, never the file.
    const QString bigIso = dataRoot + QStringLiteral("/chdbig.iso");
    const QString bigCue = dataRoot + QStringLiteral("/chdbig.cue");
    const QString bigChd = dataRoot + QStringLiteral("/chdbig.chd");
    makeLargeImage(bigIso, qint64(690) << 20);
    writeBytes(bigCue, DiscFixture::CueSheet(QStringLiteral("chdbig.iso"), "MODE1/2048"));
    quietly(QStringLiteral("chdman"), {QStringLiteral("createcd"), QStringLiteral("-f"), QStringLiteral("-i"),
                                       bigCue, QStringLiteral("-o"), bigChd});
    const qint64 discMb = QFileInfo(bigIso).size() / 1000000;
    QFile::remove(bigIso);
    const Stats added = attachPeakMiB(bigChd);
    const Stats limit{32, 32, 32};
    addRow(QStringLiteral("peak MiB added by attaching a %L1 MB .chd").arg(discMb).toStdString(), added,
           limit, "bound: 32 MiB, the goal", 1.0);
    QFile::remove(bigChd);
}
} // namespace

int main(int argc, char** argv)
{
    // The sound rows time the first sound the device is handed: SDL's disk driver, one buffer each
    // device period, into a FIFO this process reads.
    std::unique_ptr<Fixture::DeviceOutput> device;
    if (wanted("sound") || wanted("transport")) {
        device = std::make_unique<Fixture::DeviceOutput>();
        deviceOutput = device.get();
    }
    TestPlatform platform;
    TApplication application;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--midi-child="))
            return midiChild(arg.mid(13), argc, argv);
        if (arg.startsWith(u"--search-memory-child="))
            return searchMemoryChild(arg.mid(22), argc, argv);
        if (arg.startsWith(u"--image-memory-child="))
            return imageMemoryChild(arg.mid(21), argc, argv);
    }
    const bool onX = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    // QW_BENCH_MAX bounds the largest folder and disc (1,000,000 by default); QW_BENCH_RUNS the runs.
    const int largest =
        qEnvironmentVariableIsSet("QW_BENCH_MAX") ? qEnvironmentVariableIntValue("QW_BENCH_MAX") : 1000000;
    if (qEnvironmentVariableIsSet("QW_BENCH_RUNS"))
        runs = std::max(qEnvironmentVariableIntValue("QW_BENCH_RUNS"), 3);
    Application->Initialize(argc, argv);
    binDir = QCoreApplication::applicationDirPath();
    const QString player = QStringLiteral(QW_PLAYER_PROGRAM);
    QTemporaryDir temp;
    dataRoot = temp.path();
    std::vector<int> sizes;
    for (int n : {1000, 100000, 1000000})
        if (n <= largest)
            sizes.push_back(n);

    std::fprintf(stderr, "making the folders and discs in a temporary folder...\n");
    for (int n : sizes) {
        if (wanted("listing"))
            makeFolder(dataRoot + QStringLiteral("/list%1").arg(n), n);
        if (n >= 100000 && wanted("search"))
            makeTree(dataRoot + QStringLiteral("/disc%1").arg(n), n / 100, n);
    }

    if (onX) {
        std::fprintf(stderr, "on the X server:\n");
        if (wanted("startup"))
            startupRow(player);
        if (wanted("show")) {
            showRows(player, 1920, 1080);
            showRows(player, 8192, 8192);
        }
    } else {
        std::fprintf(stderr, "no DISPLAY: the start-up and show rows are left out\n");
    }
    std::fprintf(stderr, "in this process:\n");
    if (wanted("convert")) {
        convertRows();
        perPixelRow();
    }
    if (wanted("space"))
        spaceRow(sizes.back() >= 1000000 ? 1000000 : sizes.back());
    if (wanted("listing"))
        listingRows(sizes);
    std::vector<int> discs(sizes.begin() + 1, sizes.end());
    if (wanted("search"))
        searchRows(discs);
    if (!discs.empty() && wanted("search")) {
        const QString root = dataRoot + QStringLiteral("/disc%1").arg(discs.back());
        std::vector<double> bytes;
        for (int i = 0; i < 3; ++i)
            bytes.push_back(runChild(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--search-memory-child=") + mountTableFor(root)})
                                .toDouble());
        const Stats goal{250, 250, 250};
        addRow(QStringLiteral("bytes per accepted entry, disc of %L1").arg(discs.back()).toStdString(),
               stats(bytes), goal, "bound: 250 bytes, the goal", 1.0, "peak RSS minus idle, per entry");
    }
    if (wanted("sound"))
        soundRows();
    if (wanted("transport"))
        transportRows();
    if (wanted("image"))
        imageRows();
    if (wanted("commands"))
        commandRows(player);
    if (wanted("chd"))
        chdRows(player);
    if (wanted("slide")) {
        slideRow();
        pollTickRow();
    }
    printTable();
    Application->Terminate();
    return 0;
}
