#pragma once
// The platform context: what the whole program shares, built once in main and reached through
// Platform(). It holds the drives (the mount table, read when asked), the attached disc images and the
// current folder, the audio module (the player's back end and the converter) and the beeper. The program's
// own parts read the system; a test program builds the same context from parts of its own.
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "platform/media/SynthSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

class AudioBackend;
class AudioConverter;

// The mount table, read afresh each time it is asked for.
class MountTableSource
{
public:
    virtual ~MountTableSource() = default;
    virtual std::vector<MountEntry> Read() const = 0;
};

// Where the sound comes from: the player's back end and the converter of sounds to files.
class AudioSource
{
public:
    virtual ~AudioSource() = default;
    // Throws the media error, with a text saying why, when there is none to be had.
    virtual AudioBackend& Backend() = 0;
    // From any thread; nullptr, with the reason in why, when there is none to be had.
    virtual AudioConverter* Converter(QString& why) = 0;
};

// Where attached disc images are read from: DiscImage::open for the program. Called on the thread that
// reads an image for attaching, which is not the window's.
class DiscImageSource
{
public:
    virtual ~DiscImageSource() = default;
    // Throws EDiscImageError when the image cannot be used.
    virtual std::unique_ptr<DiscImage> Open(const QByteArray& imageFile) = 0;
};

// The folders where the program's modules are looked for, in turn: beside the program in the build,
// and the module folder of the installed layout. programFolder is where the program sits, the running
// one's (which needs Qt's application object) when empty.
QStringList ModuleFolders(const QString& programFolder = {});
// Loads the module of that file name from the first of the folders that holds it (dlopen's flags), never
// to be closed; nullptr when none does or it cannot be loaded, with the loader's reason (empty when no
// folder holds it).
void* LoadModule(const QString& fileName, const QStringList& folders, int flags, QString& reason);

// The system's simple beep.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

class PlatformContext
{
public:
    // Installs itself as the context Platform() gives for its lifetime; the one installed before comes
    // back when it goes.
    PlatformContext(std::unique_ptr<MountTableSource> mounts, std::unique_ptr<AudioSource> audio,
                    std::unique_ptr<Beeper> beeper,
                    std::unique_ptr<DiscImageSource> images = PlatformContext::discImageFiles());
    ~PlatformContext();
    PlatformContext(const PlatformContext&) = delete;
    PlatformContext& operator=(const PlatformContext&) = delete;

    // The parts that read this system: /proc/self/mounts, the audio module (loaded once, on the first
    // sound or conversion, beside the program in the build or in the module folder of the installed
    // layout; programFolder is where the program sits, the running one's when empty) and the desktop's
    // beep (which the window's part of the program gives).
    static std::unique_ptr<MountTableSource> systemMountTable();
    static std::unique_ptr<AudioSource> audioModule(const QString& programFolder = {});
    static std::unique_ptr<Beeper> systemBeeper();
    static std::unique_ptr<DiscImageSource> discImageFiles();

    // ---- drives
    // The mount table: the reading of the snapshot in force on this thread, or a fresh one.
    std::vector<MountEntry> mountTable() const;

    // ---- attached disc images and the current folder
    // Attaching is the window's (or the command line's) work; locating is also done by a batch's
    // readers while the window goes on, and may so meet an image being attached.
    QByteArray attachImage(const QByteArray& imageFile);
    // The same in its three steps, for reading on another thread: the root an image file has (its real
    // path, resolved against the process's current folder now), which is attached already or not...
    QByteArray imageRootOf(const QByteArray& imageFile) const;
    bool isAttached(const QByteArray& root) const;
    // ... the image read, on any thread and while it runs even after the context is gone (the call
    // throws EDiscImageError) ...
    std::function<std::unique_ptr<DiscImage>()> imageReader(const QByteArray& root) const;
    // ... and added as a drive, on the thread that attaches, unless it was meanwhile.
    void addImage(const QByteArray& root, std::unique_ptr<DiscImage> image);
    // Only for the thread that attaches.
    const std::vector<QByteArray>& imageRoots() const { return m_roots; }
    bool locateOnImage(const QByteArray& path, ImageLocation& where) const;
    // The folder on an image that is the current folder; empty while the process's own one is.
    const QByteArray& imageFolder() const { return m_imageFolder; }
    QByteArray currentFolder() const;
    bool enterFolder(const QByteArray& folder);

    // ---- folders
    // Whether a folder may be listed: any folder, unless a gate is set (a test program keeps the
    // walks it makes inside its own files with one). The gate is set before any thread lists.
    void setFolderGate(std::function<bool(const QByteArray& folder)> gate) { m_folderGate = std::move(gate); }
    bool mayList(const QByteArray& folder) const { return !m_folderGate || m_folderGate(folder); }

    // ---- sound
    // The back end and the converter, each told the synthesizers' settings before it is handed out.
    AudioBackend& audio();
    AudioConverter* converter(QString& why);
    // What the synthesizers play MIDI with: handed to the back end and the converter the next time
    // either is asked for (the audio module is loaded only then). Loads nothing.
    void setSynthSettings(const SynthSettings& settings);
    SynthSettings synthSettings() const;
    // A context without a beeper (the command line's, which has no window) stays silent.
    void beep()
    {
        if (m_beeper)
            m_beeper->Beep();
    }

private:
    struct Attached {
        QByteArray root;
        std::unique_ptr<DiscImage> image;
    };
    std::unique_ptr<MountTableSource> m_mounts;
    std::unique_ptr<AudioSource> m_audio;
    std::unique_ptr<Beeper> m_beeper;
    std::shared_ptr<DiscImageSource> m_imageFiles;
    std::vector<Attached> m_images; // under m_imagesLock
    mutable std::shared_mutex m_imagesLock;
    std::vector<QByteArray> m_roots;
    QByteArray m_imageFolder;
    PlatformContext* m_before = nullptr;
    std::function<bool(const QByteArray&)> m_folderGate;
    // The settings, and how many times they changed when the back end and the converter last took them.
    mutable std::mutex m_synthLock;
    SynthSettings m_synth;
    int m_synthChanges = 0;
    int m_backendTook = 0;
    int m_converterTook = 0;
};

// The context main installed.
PlatformContext& Platform();

// One reading of the mount table for the work of one handler or one listing: while it lives, every
// question about the drives on this thread is answered from the one reading, taken when the first
// question comes. A walk over many folders or entries so reads the table once, not once per folder.
// It ends before any event loop of a box or dialog, so that what runs inside reads the table afresh.
class MountSnapshot
{
public:
    MountSnapshot();
    ~MountSnapshot();
    MountSnapshot(const MountSnapshot&) = delete;
    MountSnapshot& operator=(const MountSnapshot&) = delete;

private:
    friend class PlatformContext;
    mutable std::optional<std::vector<MountEntry>> m_entries;
    MountSnapshot* m_outer;
};
