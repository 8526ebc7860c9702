#include "app/WindowModule.h"

#include "app/CommandLine.h"
#include "export/Batch.h"
#include "platform/Console.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
struct LoadedWindow {
    void* module = nullptr;
    QStringList places;
    QString reason; // the loader's, when it could not load the module or find an entry; empty when missing
};

// Where the running program sits, without Qt's application object.
QString programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? QFileInfo(QFile::decodeName(QByteArray(path, length))).path() : QString();
}

// How the module is loaded: its symbols global, as those of libraries the program was linked with
// are, for the plugins Qt loads. The GUI libraries look their symbols up among their own first (the
// module's scope ahead of the program's), as they would in a program linked with them: looked up
// through the core library's twenty dependencies first, the window's start took some 5% more
// instructions. The sanitizers' runtime does not allow that order, and gets the plain one.
#if defined(__SANITIZE_ADDRESS__)
constexpr int WindowModuleFlags = RTLD_NOW | RTLD_GLOBAL;
#else
constexpr int WindowModuleFlags = RTLD_NOW | RTLD_GLOBAL | RTLD_DEEPBIND;
#endif

// Loaded once, by whichever thread asks first; never closed.
const LoadedWindow& window()
{
    static const LoadedWindow loaded = [] {
        LoadedWindow w;
        w.places = ModuleFolders(programFolder());
        w.module = LoadModule(QStringLiteral("libqwwindow.so"), w.places, WindowModuleFlags, w.reason);
        return w;
    }();
    return loaded;
}

// The module's entry of that name; nullptr, with the loader's reason, when there is none.
template <typename Entry> Entry entry(const char* name, QString& reason)
{
    const LoadedWindow& w = window();
    reason = w.reason;
    if (!w.module)
        return nullptr;
    auto found = reinterpret_cast<Entry>(::dlsym(w.module, name));
    if (!found)
        reason = QString::fromLocal8Bit(::dlerror());
    return found;
}
} // namespace

int RunWindowModule(int argc, char* argv[])
{
    QString reason;
    if (const auto run = entry<WindowMainEntry>(WindowMainName, reason))
        return run(argc, argv);
    return InLanguage(argc, argv, [&reason] {
        PrintError(reason.isEmpty()
                       ? CommandLineText::WindowModuleMissing(window().places.join(QStringLiteral(", ")))
                       : CommandLineText::WindowModuleUnloadable(reason));
        return int(ExitFailed);
    });
}

// The program's own batch encodes its PNG files through the module's encoder.
bool Batch::PngFromBitmap(const QByteArray& bitmap, QByteArray& png)
{
    QString reason;
    const auto encode = entry<PngFromBitmapEntry>(PngFromBitmapName, reason);
    return encode && encode(bitmap, png);
}
