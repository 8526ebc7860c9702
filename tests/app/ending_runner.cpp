// Helper for the tests of the window told to end while it is busy. Starts the window as the program
// does, then, in a handler of the window:
//   attach IMAGE signal|close  attaches the image as the command line would; the image is never read:
//                              once its reading has begun, "reading" is printed and the read waits
//                              for ever. With "close" the window is then closed, as a user would.
//   save FILE                  saves FILE in pieces: once the first is written, "writing" is printed,
//                              and the rest follows once a line comes on the standard input.
// Ends as the program ends.
#include "app/OpenArgument.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/FileSave.h"
#include "platform/Platform.h"
#include "platform/Signals.h"

#include <QFile>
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

constexpr int Pieces = 4;
const QByteArray& piece()
{
    static const QByteArray bytes(1 << 20, 'x');
    return bytes;
}

void saveInPieces(const QString& file)
{
    int given = 0;
    SavePiecesToFile(
        [&given]() -> QByteArrayView {
            if (given == 1) {
                std::puts("writing");
                std::fflush(stdout);
                char line[8];
                if (!std::fgets(line, sizeof line, stdin))
                    return {};
            }
            return given++ < Pieces ? QByteArrayView(piece()) : QByteArrayView();
        },
        file);
}
} // namespace

int main(int argc, char** argv)
{
    const bool attach = argc == 4 && std::strcmp(argv[1], "attach") == 0;
    const bool save = argc == 3 && std::strcmp(argv[1], "save") == 0;
    if (!attach && !save)
        return 2;
    PlatformContext platform(PlatformContext::systemMountTable(), PlatformContext::audioModule(),
                             PlatformContext::systemBeeper(),
                             std::make_unique<NeverRead>(attach && std::strcmp(argv[3], "close") == 0));
    TApplication application;
    int qtCount = 1;
    Application->Initialize(qtCount, argv);
    Application->CreateForm(QWForm);
    const QByteArray name(argv[2]);
    QTimer::singleShot(0, QWForm, [attach, name] {
        Application->Guard([&] {
            if (attach)
                OpenArgument(QWForm, name);
            else
                saveInPieces(QFile::decodeName(name));
        });
    });
    Application->Run();
    if (const int signal = TerminationSignal())
        return 128 + signal;
    return 0;
}
