// The window's module: the window, its controls and the GUI libraries, which the program loads to show
// the window. It takes the program's whole command line and reads it as the program does.
#include "app/CommandLine.h"
#include "app/OpenArgument.h"
#include "app/Unit1.h"
#include "app/WindowIcon.h"
#include "app/WindowModule.h"
#include "export/Batch.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Signals.h"
#include "platform/discs/DiscImage.h"

#include <QApplication>
#include <QTimer>
#include <type_traits>

namespace
{
int runWindow(int argc, char* argv[])
{
    // What the whole window shares: the drives, the disc images and the current folder, the sound.
    PlatformContext platform(PlatformContext::systemMountTable(), PlatformContext::audioModule(),
                             PlatformContext::systemBeeper());
    // Qt's own options are Qt's; what is left is the program's, read as the program read it (the
    // language taken from the front, a path to open).
    CommandLineWords words = SplitQtOptions(argc, argv);
    int ourCount = int(words.ours.size());
    words.ours.push_back(nullptr); // as argv ends
    char** ours = words.ours.data();
    if (const int status = RunCommandLine(ourCount, ours); status >= 0)
        return status;
    int qtCount = int(words.qt.size());
    words.qt.push_back(nullptr);
    TApplication application;
    try {
        if (words.namesStyle)
            Application->KeepStyleOfCommandLine();
        Application->Initialize(qtCount, words.qt.data());
        QGuiApplication::setDesktopFileName(QStringLiteral("org.qwplayer.QWPlayer"));
        Application->CreateForm(QWForm);
        SetWindowIconAfterFirstFrame(QWForm);
        // A file or folder named on the command line (after "--", or alone), opened once the window shows.
        if (ourCount > 1) {
            const QByteArray argument(ours[ourCount - 1]);
            QTimer::singleShot(0, QWForm,
                               [argument] { Application->Guard([&] { OpenArgument(QWForm, argument); }); });
        }
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    // Ended by TERM or INT: as the shell tells a program the signal ended.
    if (const int signal = TerminationSignal())
        return 128 + signal;
    return 0;
}
} // namespace

// The entries the program looks up (app/WindowModule.h), with the types it calls them by.
extern "C" int qw_window_main(int argc, char* argv[])
{
    return runWindow(argc, argv);
}

extern "C" bool qw_png_from_bitmap(const QByteArray& bitmap, QByteArray& png)
{
    return Batch::PngFromBitmap(bitmap, png);
}

static_assert(std::is_same_v<decltype(&qw_window_main), WindowMainEntry>);
static_assert(std::is_same_v<decltype(&qw_png_from_bitmap), PngFromBitmapEntry>);
