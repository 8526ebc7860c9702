#include "platform/Signals.h"

#include <QObject>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int wakePipe[2] = {-1, -1};
std::atomic<int> received{0};

void onSignal(int signal)
{
    struct sigaction fallback {
    };
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    int none = 0;
    received.compare_exchange_strong(none, signal);
    const char byte = 1;
    const ssize_t written = ::write(wakePipe[1], &byte, 1);
    (void)written;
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
    if (received.load() != 0) {
        const char byte = 1;
        const ssize_t written = ::write(wakePipe[1], &byte, 1);
        (void)written;
    }
}
