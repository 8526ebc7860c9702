#include "platform/Signals.h"

#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
int wakePipe[2] = {-1, -1};
// The pipe of the thread that ends the program at once; -1 until there is one.
int endPipe[2] = {-1, -1};
std::atomic<int> endWrite{-1};
std::atomic<int> received{0};

void wake(int fd)
{
    if (fd < 0)
        return;
    const char byte = 1;
    const ssize_t written = ::write(fd, &byte, 1);
    (void)written;
}

void onSignal(int signal)
{
    struct sigaction fallback {
    };
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    int none = 0;
    received.compare_exchange_strong(none, signal);
    wake(wakePipe[1]);
    wake(endWrite.load());
}

// What the end at once waits for. Never destroyed: the thread that ends the program may still wait on
// it while the program ends the ordinary way.
struct Ending {
    std::mutex lock;
    std::condition_variable changed;
    int busy = 0;    // BusyOutsideEventLoop alive
    int writing = 0; // FileBeingWritten alive
    bool signalled = false;
    bool ending = false;
};
Ending& ending()
{
    static Ending* const state = new Ending;
    return *state;
}

void endAtOnceWhenBusy()
{
    char byte = 0;
    while (::read(endPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    Ending& e = ending();
    std::unique_lock lock(e.lock);
    e.signalled = true;
    e.changed.wait(lock, [&e] { return e.busy > 0; });
    e.ending = true;
    e.changed.wait(lock, [&e] { return e.writing == 0; });
    ::_exit(128 + received.load());
}
} // namespace

void CatchTerminationSignals()
{
    if (wakePipe[0] >= 0 || ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

int TerminationSignal()
{
    return received.load();
}

void OnTerminationSignal(QObject* context, std::function<void(int signal)> callback)
{
    CatchTerminationSignals();
    if (wakePipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [callback = std::move(callback)] {
        char byte = 0;
        while (::read(wakePipe[0], &byte, 1) > 0) {
        }
        callback(received.load());
    });
    // A signal that came before the notifier was made is not lost.
    if (received.load() != 0)
        wake(wakePipe[1]);
}

void OnTerminationSignalOrAtOnce(QObject* context, std::function<void(int signal)> callback)
{
    OnTerminationSignal(context, std::move(callback));
    if (endPipe[0] >= 0 || ::pipe2(endPipe, O_CLOEXEC) != 0)
        return;
    endWrite = endPipe[1];
    std::thread(endAtOnceWhenBusy).detach();
    if (received.load() != 0)
        wake(endPipe[1]);
}

BusyOutsideEventLoop::BusyOutsideEventLoop()
{
    Ending& e = ending();
    const std::lock_guard lock(e.lock);
    if (++e.busy == 1 && e.signalled)
        e.changed.notify_all();
}

BusyOutsideEventLoop::~BusyOutsideEventLoop()
{
    Ending& e = ending();
    const std::lock_guard lock(e.lock);
    --e.busy;
}

FileBeingWritten::FileBeingWritten()
{
    Ending& e = ending();
    std::unique_lock lock(e.lock);
    e.changed.wait(lock, [&e] { return !e.ending; });
    ++e.writing;
}

FileBeingWritten::~FileBeingWritten()
{
    Ending& e = ending();
    const std::lock_guard lock(e.lock);
    if (--e.writing == 0 && e.ending)
        e.changed.notify_all();
}
