// Helper for the tests of an image being attached when the program is told to end: starts the window
// as the program does and attaches the image named first, as the command line would. Its image is
// never read: once the reading has begun, "reading" is printed, and the read then waits for ever. With
// "close" second, the window is then closed, as a user would close it. Ends as the program ends.
#include "app/OpenArgument.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/Signals.h"

#include <QTimer>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
class NeverRead : public DiscImageSource
{
public:
    explicit NeverRead(bool close) : m_close(close) {}
    std::unique_ptr<DiscImage> Open(const QByteArray&) override
    {
        std::puts("reading");
        std::fflush(stdout);
        if (m_close)
            QMetaObject::invokeMethod(
                QWForm, [] { QWForm->close(); }, Qt::QueuedConnection);
        for (;;)
            ::pause();
    }

private:
    const bool m_close;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    PlatformContext platform(PlatformContext::systemMountTable(), PlatformContext::audioModule(),
                             PlatformContext::systemBeeper(),
                             std::make_unique<NeverRead>(std::strcmp(argv[2], "close") == 0));
    TApplication application;
    int qtCount = 1;
    Application->Initialize(qtCount, argv);
    Application->CreateForm(QWForm);
    const QByteArray image(argv[1]);
    QTimer::singleShot(0, QWForm, [image] { Application->Guard([&] { OpenArgument(QWForm, image); }); });
    Application->Run();
    if (const int signal = TerminationSignal())
        return 128 + signal;
    return 0;
}
