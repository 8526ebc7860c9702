#pragma once
// TERM and INT, the one way the program hears them: the handler notes the signal and writes a byte
// into a pipe that an event loop may watch, so that the program ends between two events and nothing in
// progress (a file being saved) is cut short. A second signal ends the program the default way, should
// the orderly end hang.
#include <functional>

class QObject;

// Installs the handlers for TERM and INT (once; later calls change nothing).
void CatchTerminationSignals();

// The signal that arrived first (SIGTERM or SIGINT), 0 while none has; safe from any thread.
int TerminationSignal();

// Runs the callback on the event loop of context's thread once a signal arrives (after installing the
// handlers, if not done yet).
void OnTerminationSignal(QObject* context, std::function<void(int signal)> callback);
