// Helper for the termination and module tests: starts the window as the program does, plays the
// sound file given, says "playing" once the device has been handed sound, and runs until the window
// closes or a signal ends the program. When the sound cannot be opened it prints why and ends with 3.
#include "DeviceOutput.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Platform.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // Before the first sound: what the device is handed goes through a FIFO this program reads.
    Fixture::DeviceOutput device;
    PlatformContext platform(PlatformContext::systemMountTable(), PlatformContext::audioModule(), PlatformContext::systemBeeper());
    TApplication application;
    Application->Initialize(argc, argv);
    Application->CreateForm(QWForm);
    QWForm->FileListBox->Items()->Add(QString::fromLocal8Bit(argv[1]));
    QWForm->FileListBox->SetItemIndex(0);
    try {
        QWForm->FileListBoxDblClick(QWForm->FileListBox);
    } catch (const EError& e) {
        std::puts(e.Message().toUtf8().constData());
        Application->Terminate();
        return 3;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll, &device] {
        if (device.audibleBytes() == 0)
            return;
        poll.stop();
        std::puts("playing");
        std::fflush(stdout);
    });
    poll.start(10);
    Application->Run();
    return 0;
}
