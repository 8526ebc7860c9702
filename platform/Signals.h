#pragma once
// TERM and INT, the one way the program hears them: the handler notes the signal and writes a byte
// into a pipe that an event loop may watch, so that the program ends between two events and nothing in
// progress (a file being saved) is cut short. A second signal ends the program the default way, should
// the orderly end hang.
//
// The window ends at once whatever it does: while one of its handlers runs (a search, an image being
// attached, a box waiting for an answer), the event loop may not come round for a long time, so a
// signal then, or one that comes while a handler starts, ends the program from a thread of its own
// with 128 + the signal, as soon as no file is half-written.
#include <functional>

class QObject;

// Installs the handlers for TERM and INT (once; later calls change nothing).
void CatchTerminationSignals();

// The signal that arrived first (SIGTERM or SIGINT), 0 while none has; safe from any thread.
int TerminationSignal();

// Runs the callback on the event loop of context's thread once a signal arrives (after installing the
// handlers, if not done yet).
void OnTerminationSignal(QObject* context, std::function<void(int signal)> callback);

// As OnTerminationSignal, and from now on a signal that comes while a BusyOutsideEventLoop lives, or
// before one is made, ends the program at once (EndAtOnce).
void OnTerminationSignalOrAtOnce(QObject* context, std::function<void(int signal)> callback);

// Work that does not return to the event loop until it is done (a handler of the window).
class BusyOutsideEventLoop
{
public:
    BusyOutsideEventLoop();
    ~BusyOutsideEventLoop();
    BusyOutsideEventLoop(const BusyOutsideEventLoop&) = delete;
    BusyOutsideEventLoop& operator=(const BusyOutsideEventLoop&) = delete;
};

// A file being written, from its first byte until it is whole under its name or gone: the program
// never ends at once while one is. One made after the end has begun waits for ever (the end comes).
class FileBeingWritten
{
public:
    FileBeingWritten();
    ~FileBeingWritten();
    FileBeingWritten(const FileBeingWritten&) = delete;
    FileBeingWritten& operator=(const FileBeingWritten&) = delete;
};
