#pragma once
// The program's own message boxes and the simple beep.
#include <QString>

// The plain message dialog: the text, one OK button, no icon, the application title, centred on the
// screen, modal. Returns when the user closes it.
void ShowMessage(const QString& text);

// A warning box without owner window: the main window stays usable while it is open.
void ShowWarningBox(const QString& text, const QString& caption);

// The system's simple beep (the platform context's beeper); returns at once.
void MessageBeep();
