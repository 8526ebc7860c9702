#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "platform/Application.h"

#include <QApplication>
#include <QIcon>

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
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
