#pragma once
// Opening what the command line names, as a file manager's "open with" hands it over.
#include <QByteArray>

class TQWForm;

// A folder is entered and listed; a file that the player lists is also selected and opened as a
// double-click would. The folder is listed even when it is the current one, which entering alone
// would not. A missing file, a file of another kind and a disc image get a warning, and the window
// stays on the folder it started on. Throws what entering the folder or opening the entry throws.
void OpenArgument(TQWForm* form, const QByteArray& path);
