#include "app/CommandLine.h"
#include "app/OpenArgument.h"
#include "app/Unit1.h"
#include "app/WindowIcon.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/discs/DiscImage.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    // What the whole program shares: the drives, the disc images and the current folder, the sound.
    TPlatform platform(TPlatform::SystemMountTable(), TPlatform::AudioModule(), TPlatform::SystemBeeper());
    // A command runs without the window, and without a display.
    if (const int status = RunCommandLine(argc, argv); status >= 0)
        return status;
    TApplication application;
    try {
        Application->Initialize(argc, argv);
        QGuiApplication::setDesktopFileName(QStringLiteral("org.qwplayer.QWPlayer"));
        Application->CreateForm(QWForm);
        SetWindowIconAfterFirstFrame(QWForm);
        // A file or folder named on the command line (after "--", or alone), opened once the window shows.
        if (argc > 1) {
            const QByteArray argument(argv[argc - 1]);
            QTimer::singleShot(0, QWForm,
                               [argument] { Application->Guard([&] { OpenArgument(QWForm, argument); }); });
        }
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
