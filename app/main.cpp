#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/DiscImage.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    try {
        Application->Initialize(argc, argv);
        QIcon icon;
        icon.addFile(QStringLiteral(":/icons/qwplayer-48.png"));
        icon.addFile(QStringLiteral(":/icons/qwplayer-256.png"));
        QApplication::setWindowIcon(icon);
        QGuiApplication::setDesktopFileName(QStringLiteral("org.qwplayer.QWPlayer"));
        Application->CreateForm(QWForm);
        // A disc image named on the command line is attached and entered as its drive.
        if (argc == 2 && IsDiscImageName(QByteArray(argv[1])))
            Application->Guard([&argv] { QWForm->DriveComboBox1->AttachImageFile(QByteArray(argv[1])); });
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
