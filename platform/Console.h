#pragma once
// What the command line's programs share: their exit statuses and their messages on stderr.
#include <QString>

enum ExitStatus : int {
    ExitOk = 0,
    ExitFailed = 1,       // some files failed
    ExitBadArguments = 2, // bad arguments, a source that cannot be read, a destination not made
};

// One line on stderr, in the locale's encoding.
void PrintError(const QString& text);

// The message, then the hint that names --help; gives ExitBadArguments.
int UsageError(const QString& text);
