#include "app/CommandLine.h"
#include "app/OpenArgument.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/DiscImage.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char* argv[])
{
    // A command runs without the window, and without a display.
    if (const int status = RunCommandLine(argc, argv); status >= 0)
        return status;
    try {
        Application->Initialize(argc, argv);
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/qwplayer-48.png"));
        icon.addFile(QStringLiteral(":/icons/qwplayer-256.png"));
        QApplication::setWindowIcon(icon);
        QGuiApplication::setDesktopFileName(QStringLiteral("org.qwplayer.QWPlayer"));
        Application->CreateForm(QWForm);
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
