// The program: the command line runs here, with the core library alone; the window is in a module of
// its own, loaded only to show it (app/WindowModule.h).
#include "app/CommandLine.h"
#include "app/WindowModule.h"
#include "platform/Platform.h"
#include "platform/discs/DiscImage.h"

#include <memory>

int main(int argc, char* argv[])
{
    // What the commands share: the drives, the disc images and the current folder, the sound
    // converter. The command line has no window to beep.
    auto platform = std::make_unique<PlatformContext>(PlatformContext::systemMountTable(),
                                                      PlatformContext::audioModule(), nullptr);
    // Qt's own options are Qt's; what is left is the program's. A command runs without the window, and
    // without a display.
    CommandLineWords words = SplitQtOptions(argc, argv);
    int ourCount = int(words.ours.size());
    words.ours.push_back(nullptr); // as argv ends
    if (const int status = RunCommandLine(ourCount, words.ours.data()); status >= 0) {
        // What the command read, a disc image's whole tree of names say, ends with the process: freed
        // a piece at a time it would only make the exit later.
        static const PlatformContext* const kept = platform.release();
        (void)kept;
        return status;
    }
    platform.reset();
    return RunWindowModule(argc, argv);
}
