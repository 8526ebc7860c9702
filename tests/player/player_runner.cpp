// Helper for the termination tests: starts the window as the program does, plays the sound file
// given, says "playing" once the device has been handed sound, and runs until the window closes or a
// signal ends the program.
#include "FormProbe.h"
#include "platform/Application.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Application->Initialize(argc, argv);
    Application->CreateForm(QWForm);
    QWForm->FileListBox->Items()->Add(QString::fromLocal8Bit(argv[1]));
    QWForm->FileListBox->SetItemIndex(0);
    TQWFormProbe::PlaySelectedFile(QWForm);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (Audio::AudibleFramesDelivered() == 0)
            return;
        poll.stop();
        std::puts("playing");
        std::fflush(stdout);
    });
    poll.start(10);
    Application->Run();
    return 0;
}
