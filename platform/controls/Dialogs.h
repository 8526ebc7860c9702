#pragma once
// The program's own message boxes and the simple beep.
#include <QString>

// The plain message dialog: the text, one OK button, no icon, the application title, centred on the
// screen, modal. Returns when the user closes it.
void ShowMessage(const QString& text);

// A warning box without owner window: the main window stays usable while it is open.
void ShowWarningBox(const QString& text, const QString& caption);

// An open dialog for one existing file: Qt's own (so that its texts are Japanese), with the title and
// the name filter, starting at the file or folder given. The chosen file's full path; empty when
// cancelled.
QString ChooseFileToOpen(const QString& title, const QString& filter, const QString& start);

// The system's simple beep (the platform context's beeper); returns at once.
void MessageBeep();
