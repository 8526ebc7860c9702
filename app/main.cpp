#include "app/CommandLine.h"
#include "app/OpenArgument.h"
#include "app/Unit1.h"
#include "app/WindowIcon.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Signals.h"
#include "platform/discs/DiscImage.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    // What the whole program shares: the drives, the disc images and the current folder, the sound.
    PlatformContext platform(PlatformContext::systemMountTable(), PlatformContext::audioModule(),
                             PlatformContext::systemBeeper());
    // Qt's own options are Qt's; what is left is the program's. A command runs without the window, and
    // without a display.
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
