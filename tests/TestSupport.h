#pragma once
// Shared by the window tests: answering the real message boxes and file dialogs the program opens,
// making fixture files, and opening and reading the window's entry list.
#include "Fixtures.h"
#include "TestPlatform.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Names.h"
#include "platform/discs/Directory.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// One box the program showed, as the user saw it.
struct ShownBox {
    QString kind; // "message" or "file"
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

// How many answerers watch for boxes now; a box that opens while none does was not expected.
inline int& boxWatchers()
{
    static int watchers = 0;
    return watchers;
}

// Watches for the program's boxes and answers each: message boxes with OK; file dialogs with the
// answer function (return an empty string to cancel).
class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(std::function<QString(QFileDialog*)> fileAnswer = {}, int pollMs = 20)
        : m_fileAnswer(std::move(fileAnswer))
    {
        ++boxWatchers();
        m_timer.setInterval(pollMs);
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::look);
        m_timer.start();
    }
    ~DialogAnswerer() override { --boxWatchers(); }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    QList<ShownBox> boxes;
    // Answers at once a box that is open: after a call that returns only when it is done, a box still
    // open is one that does not block the window.
    void lookNow() { look(); }
    // Runs while a box is open, before it is answered.
    std::function<void()> whileOpen;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxes.append({QStringLiteral("message"), box->windowTitle(), box->text(), box->icon(),
                              box->windowModality() != Qt::NonModal});
                if (whileOpen)
                    whileOpen();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
                return;
            }
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                const QString preset =
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                        ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text()
                        : QString();
                boxes.append(
                    {QStringLiteral("file"), dialog->windowTitle(), preset, QMessageBox::NoIcon, true});
                if (whileOpen)
                    whileOpen();
                const QString answer = m_fileAnswer ? m_fileAnswer(dialog) : QString();
                if (answer.isEmpty()) {
                    dialog->reject();
                } else {
                    // As a user would: pick the folder, type the name into the name field, confirm.
                    // A folder that does not exist can only be typed.
                    const QFileInfo info(answer);
                    const bool folderExists = info.absoluteDir().exists();
                    if (folderExists)
                        dialog->setDirectory(info.absolutePath());
                    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        edit->setText(folderExists ? info.fileName() : answer);
                    else
                        dialog->selectFile(answer);
                    static_cast<QDialog*>(dialog)->accept();
                }
                return;
            }
        }
    }
    std::function<QString(QFileDialog*)> m_fileAnswer;
    QTimer m_timer;
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Has SDL's disk driver write what the audio device is handed into a file of the folder, and names the
// file. Before the process's first sound.
inline QString diskDriverOutput(const QTemporaryDir& dir)
{
    const QString out = dir.filePath(QStringLiteral("device.raw"));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(out));
    return out;
}

// The root mean square of the device's output: interleaved float samples, as SDL's disk driver writes
// them.
inline double rms(const QByteArray& raw)
{
    const auto* samples = reinterpret_cast<const float*>(raw.constData());
    const qsizetype n = raw.size() / qsizetype(sizeof(float));
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The disk driver's output file from byte `from` on; from the start when the driver began the file
// afresh (the device closed and opened again) since.
inline QByteArray outputFrom(const QString& out, qint64 from)
{
    const QByteArray all = readFile(out);
    return from <= all.size() ? all.mid(from) : all;
}

// The work this process has done so far, as the system counts it: what its threads read (bytes and
// read calls, from /proc/self/io) and the processor time they took. A busy machine stretches the time
// on the clock, not these.
struct WorkDone {
    qint64 bytesRead = 0;
    qint64 reads = 0;
    double cpuSeconds = 0;
    WorkDone operator-(const WorkDone& before) const
    {
        return {bytesRead - before.bytesRead, reads - before.reads, cpuSeconds - before.cpuSeconds};
    }
};
inline WorkDone workDone()
{
    WorkDone done;
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:"))
                done.bytesRead = line.mid(6).trimmed().toLongLong();
            else if (line.startsWith("syscr:"))
                done.reads = line.mid(6).trimmed().toLongLong();
        }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    done.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return done;
}

// A number from a line of a running process's status file ("voluntary_ctxt_switches:", say) of one of
// its threads; -1 once it has gone. The signal masks ("SigCgt:", "ShdPnd:") are read as hexadecimal.
inline qint64 statusNumber(qint64 pid, qint64 thread, const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const bool mask = key.startsWith("Sig") || key.startsWith("Shd");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong(nullptr, mask ? 16 : 10);
    return -1;
}

// Waits until a process's main thread has slept through several looks in a row (its event loop idle,
// no handler running); false when it ended or did not settle within the time given.
inline bool waitUntilIdle(qint64 pid, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    int asleep = 0;
    while (clock.elapsed() < timeoutMs) {
        QFile stat(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
        asleep = state == 'S' ? asleep + 1 : 0;
        if (asleep >= 10)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// The peak memory of the largest child process this one has waited for, in MiB.
inline long childPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

// A program run to its end with the peak memory of that one process, in MiB: what getrusage tells of
// all children mixes it with the largest run before.
struct MeasuredRun {
    int exitCode = -1; // -1 when it did not end by itself within the time given
    long peakMiB = -1;
};
// With errors, what the program wrote on stderr is read back into it.
inline MeasuredRun runMeasured(const QString& program, const QStringList& arguments, int timeoutMs,
                               QByteArray* errors = nullptr)
{
    QTemporaryFile errorFile;
    if (errors && !errorFile.open())
        return {};
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : arguments)
        words << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    MeasuredRun run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (errors)
            ::dup2(errorFile.handle(), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return run;
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (clock.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return run;
        }
        QThread::msleep(20);
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMiB = usage.ru_maxrss / 1024;
    if (errors) {
        errorFile.seek(0);
        *errors = errorFile.readAll();
    }
    return run;
}

// The wider sweep of real files that QW_CORPUS names; empty when it is not set or not there.
inline QString corpusRoot()
{
    const QString root = qEnvironmentVariable("QW_CORPUS");
    return !root.isEmpty() && QFileInfo(root).isDir() ? root : QString();
}

// A file or folder of that corpus, or an empty string when it is not there.
inline QString corpusPath(const QString& relative)
{
    const QString root = corpusRoot();
    if (root.isEmpty())
        return {};
    const QString path = relative.isEmpty() ? root : root + u'/' + relative;
    return QFileInfo::exists(path) ? path : QString();
}

// A real file the repository holds under tests/data (see the README there for each one's source).
inline QString testData(const QString& relative)
{
    return QStringLiteral(QW_TEST_DATA) + u'/' + relative;
}

// Makes a folder the current one while it lives, then restores the one that was current before (a
// folder on a disc image too).
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const QString& folder) : m_before(CurrentFolder())
    {
        m_entered = EnterFolder(QFile::encodeName(folder));
    }
    ~ScopedCurrentFolder() { EnterFolder(m_before); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;
    bool entered() const { return m_entered; }

private:
    QByteArray m_before;
    bool m_entered = false;
};

using Fixture::packedPicture;

// Where an entry stands in the window's entry list; -1 when it is not there.
inline int indexOf(TQWForm* f, const QString& text)
{
    for (int i = 0; i < f->FileListBox->Items()->Count(); ++i)
        if (f->FileListBox->Items()->Strings(i) == text)
            return i;
    return -1;
}

// The entry list's texts in their order.
inline QStringList entries(TQWForm* f)
{
    QStringList texts;
    for (int i = 0; i < f->FileListBox->Items()->Count(); ++i)
        texts << f->FileListBox->Items()->Strings(i);
    return texts;
}

// Adds an entry to the window's list unless it is there, selects it and opens it. What opening throws
// reaches the caller; wrap the call in Application->Guard to have the error box shown instead.
inline void openEntry(TQWForm* f, const QString& entry)
{
    if (indexOf(f, entry) < 0)
        f->FileListBox->Items()->Add(entry);
    f->FileListBox->SetItemIndex(indexOf(f, entry));
    f->FileListBoxDblClick(f->FileListBox);
}

// The window's controls by their names.
inline QHash<QString, QWidget*> controlsByName(TQWForm* f)
{
    return {{QStringLiteral("Panel1"), f->Panel1},
            {QStringLiteral("DriveComboBox1"), f->DriveComboBox1},
            {QStringLiteral("DirectoryListBox1"), f->DirectoryListBox1},
            {QStringLiteral("CharCB"), f->CharCB},
            {QStringLiteral("FileListBox"), f->FileListBox},
            {QStringLiteral("RepeatCheckBox"), f->RepeatCheckBox},
            {QStringLiteral("RadioGroup1"), f->RadioGroup1},
            {QStringLiteral("Label1"), f->Label1},
            {QStringLiteral("TimerEdit"), f->TimerEdit},
            {QStringLiteral("SaveSB"), f->SaveSB},
            {QStringLiteral("BackSB"), f->BackSB},
            {QStringLiteral("PlaySB"), f->PlaySB},
            {QStringLiteral("NextSB"), f->NextSB},
            {QStringLiteral("ScrollBox1"), f->ScrollBox1},
            {QStringLiteral("Image1"), f->Image1}};
}

// A fresh window, built and created as at start, shown offscreen.
inline TQWForm* freshWindow()
{
    Application->CreateForm(QWForm);
    QWForm->show();
    return QWForm;
}

inline void initApplication()
{
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    // The choices the player remembers go to a folder of the test's own, never the user's.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    Application->Initialize(argc, argv);
}

// A RIFF wave of 16-bit PCM: a quiet sine of the given length.
inline QByteArray waveFile(int rate, int frames, int channels = 1)
{
    QByteArray pcm;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const qint16 v = qint16(8000 * ((i / 8) % 2 ? 1 : -1));
            pcm.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        }
    auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    const QByteArray fmt = le(1, 2) + le(quint32(channels), 2) + le(quint32(rate), 4) +
                           le(quint32(rate * 2 * channels), 4) + le(quint32(2 * channels), 2) + le(16, 2);
    const QByteArray body =
        QByteArray("WAVEfmt ") + le(16, 4) + fmt + "data" + le(quint32(pcm.size()), 4) + pcm;
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

// A Standard MIDI File of one track: notes note-ons at tick 0 (running status), one note a beat
// later, and the end of the track.
inline QByteArray midiBurst(int notes)
{
    QByteArray track;
    track.reserve(qsizetype(notes) * 3 + 32);
    track.append("\x00\x90\x3c\x64", 4);
    for (int i = 1; i < notes; ++i)
        track.append('\0').append(char(0x30 + i % 48)).append('\x64');
    track.append("\x83\x60\x80\x3c\x00", 5); // a beat later, the first note ends
    track.append("\x00\xff\x2f\x00", 4);
    QByteArray smf("MThd\0\0\0\x06\0\0\0\x01\x01\xe0", 14);
    smf.append("MTrk", 4);
    for (int i = 3; i >= 0; --i)
        smf.append(char((quint32(track.size()) >> (8 * i)) & 0xFF));
    return smf + track;
}

// A list of texts written as UTF-8 literals.
inline QStringList textList(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Every file below a folder, relative, sorted.
inline QStringList tree(const QString& root, Qt::CaseSensitivity order = Qt::CaseSensitive)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort(order);
    return found;
}

// A 24-bit packed picture whose bytes run through a pattern.
inline QByteArray picture24(int width, int height)
{
    QByteArray body(width * height * 3, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char((i * 37) % 253);
    return packedPicture(width, height, 0, body);
}

// A small tmpfs mounted on a folder for the life of the object: a disk that fills up. Not mounted
// where this user may not mount.
class SmallDisk
{
public:
    SmallDisk(const QString& mountPoint, const QString& size) : m_point(mountPoint)
    {
        QDir().mkpath(mountPoint);
        m_mounted =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=") + size, QStringLiteral("tmpfs"), mountPoint}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_point});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }

private:
    QString m_point;
    bool m_mounted = false;
};

// Mounts a disc image with fuseiso for the life of the object.
class ImageMount
{
public:
    ImageMount(const QString& image, const QString& mountPoint) : m_point(mountPoint)
    {
        QDir().mkpath(mountPoint);
        m_mounted = !QStandardPaths::findExecutable(QStringLiteral("fuseiso")).isEmpty() &&
                    QProcess::execute(QStringLiteral("fuseiso"), {image, mountPoint}) == 0;
    }
    ~ImageMount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_point});
    }
    ImageMount(const ImageMount&) = delete;
    ImageMount& operator=(const ImageMount&) = delete;
    bool mounted() const { return m_mounted; }
    // The system's own mount-table line for this mount, alone, so that a table of it lets no other
    // disc on the machine win; empty when it is not mounted.
    QByteArray tableLine() const
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!m_mounted || !mounts.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& l : mounts.readAll().split('\n'))
            if (l.split(' ').value(1) == QFile::encodeName(m_point))
                return l + '\n';
        return {};
    }

private:
    QString m_point;
    bool m_mounted = false;
};

// What every test program's main watches for while its tests run.
// A box that blocks (a message box, a file dialog or any modal dialog) opened while no answerer watches
// would hold the program until the test runner kills it: the test fails at once, naming the box, and
// the box is closed so that the program goes on.
// The offscreen platform warns each time a window's size limits change, which it has no use for; that
// one warning is left out of the output, and every other message goes to the test log.
class TestWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The test log takes Qt's messages once the tests start; this filter goes in front of it.
        if (const QtMessageHandler before = qInstallMessageHandler(filterMessage); before != filterMessage)
            nextHandler() = before;
        if (event->type() == QEvent::Show && watched->isWidgetType() && boxWatchers() == 0) {
            auto* w = static_cast<QWidget*>(watched);
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && w->isWindow() &&
                (qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w) || dialog->isModal() ||
                 w->windowModality() != Qt::NonModal)) {
                const QString text =
                    qobject_cast<QMessageBox*>(w) ? static_cast<QMessageBox*>(w)->text() : QString();
                QTest::qFail(qPrintable(QStringLiteral("a box opened that no answerer watches: %1 \"%2\" %3")
                                            .arg(QString::fromLatin1(w->metaObject()->className()),
                                                 w->windowTitle(), text)),
                             __FILE__, __LINE__);
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    static QtMessageHandler& nextHandler()
    {
        static QtMessageHandler next = nullptr;
        return next;
    }
    static void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg &&
            message == QLatin1String("This plugin does not support propagateSizeHints()"))
            return;
        if (nextHandler())
            nextHandler()(type, context, message);
    }
};

// A test program's main: the platform context, Qt's application and the program's application object,
// in that order, then the watch and the test object.
#define QW_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        TestPlatform platform;                                                                               \
        platform.keepWalksInTestFolders(QStringLiteral(QW_TEST_DATA));                                       \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TApplication application;                                                                            \
        TestWatch watch;                                                                                     \
        app.installEventFilter(&watch);                                                                      \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        const int failed = QTest::qExec(&tc, argc, argv);                                                    \
        app.removeEventFilter(&watch);                                                                       \
        qInstallMessageHandler(nullptr);                                                                     \
        for (const QByteArray& folder : platform.refusedFolders())                                           \
            std::fprintf(stderr, "FAIL!  : a walk left the test's folders: %s\n", folder.constData());       \
        return failed != 0 ? failed : platform.refusedFolders().isEmpty() ? 0 : 1;                           \
    }
