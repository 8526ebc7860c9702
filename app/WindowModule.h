#pragma once
// The window's part of the program is a module of its own (libqwwindow.so, beside the program in the
// build, in the module folder once installed), which the program loads only to show the window: the
// command line starts with the core library alone, without the GUI libraries and their dependencies.
#include <QByteArray>

// The module's entries, looked up by these names.
// Runs the window for the program's whole command line to its end; the exit status.
using WindowMainEntry = int (*)(int argc, char* argv[]);
inline constexpr char WindowMainName[] = "qw_window_main";
// The batch's PNG encoder (Batch::PngFromBitmap), which needs the GUI library.
using PngFromBitmapEntry = bool (*)(const QByteArray& bitmap, QByteArray& png);
inline constexpr char PngFromBitmapName[] = "qw_png_from_bitmap";

// Loads the module once and runs its window with the program's command line; when it cannot be
// loaded, says why and gives ExitFailed.
int RunWindowModule(int argc, char* argv[]);
