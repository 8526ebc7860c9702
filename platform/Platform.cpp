#include "platform/Platform.h"

#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/discs/Directory.h"
#include "platform/media/SoundModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace
{
PlatformContext* installed = nullptr;
thread_local MountSnapshot* snapshotInForce = nullptr;

QByteArray realPath(const QByteArray& file)
{
    char resolved[PATH_MAX];
    return ::realpath(file.constData(), resolved) ? QByteArray(resolved) : file;
}

class SystemMounts : public MountTableSource
{
public:
    std::vector<MountEntry> Read() const override { return ReadMountTable(::SystemMountTable); }
};

// The sound libraries are a module of its own, loaded on the first sound or conversion: beside the
// program in the build, and in the module folder of the installed layout. One object of the module gives
// both the player's back end and the converter. A module that cannot be loaded is not tried again.
class LoadedModule : public AudioSource
{
public:
    explicit LoadedModule(const QString& programFolder) : m_programFolder(programFolder) {}

    AudioBackend& Backend() override
    {
        if (SoundModule* module = loaded())
            return module->backend();
        throw EMCIDeviceError(m_failure);
    }

    AudioConverter* Converter(QString& why) override
    {
        if (SoundModule* module = loaded())
            return &module->converter();
        why = AudioText::ConverterMissing();
        return nullptr;
    }

private:
    SoundModule* loaded()
    {
        std::call_once(m_once, [this] { load(); });
        return m_module.get();
    }

    void load()
    {
        const QStringList places = ModuleFolders(m_programFolder);
        QString reason;
        // Never closed: the device's threads and the libraries' own state live until the end.
        if (void* module =
                LoadModule(QStringLiteral("libqwaudio.so"), places, RTLD_NOW | RTLD_LOCAL, reason)) {
            using Factory = SoundModule* (*)();
            if (auto factory = reinterpret_cast<Factory>(::dlsym(module, "qw_sound_module"))) {
                m_module.reset(factory());
                return;
            }
            reason = QString::fromLocal8Bit(::dlerror());
        }
        m_failure = reason.isEmpty() ? PlayerText::ModuleMissing(places.join(QStringLiteral(", ")))
                                     : PlayerText::ModuleUnloadable(reason);
    }

    const QString m_programFolder;
    std::once_flag m_once;
    std::unique_ptr<SoundModule> m_module;
    QString m_failure;
};

class ImageFiles : public DiscImageSource
{
public:
    std::unique_ptr<DiscImage> Open(const QByteArray& imageFile) override
    {
        return DiscImage::open(imageFile);
    }
};
} // namespace

QStringList ModuleFolders(const QString& programFolder)
{
    const QString here = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    QStringList places{here, here + QStringLiteral("/.."),
                       here + QStringLiteral("/../") + QStringLiteral(QW_MODULE_DIR)};
    for (QString& place : places)
        place = QDir::cleanPath(place);
    return places;
}

void* LoadModule(const QString& fileName, const QStringList& folders, int flags, QString& reason)
{
    reason.clear();
    for (const QString& place : folders) {
        const QString file = QDir(place).filePath(fileName);
        if (!QFileInfo::exists(file))
            continue;
        if (void* module = ::dlopen(QFile::encodeName(file).constData(), flags))
            return module;
        reason = QString::fromLocal8Bit(::dlerror());
    }
    return nullptr;
}

PlatformContext::PlatformContext(std::unique_ptr<MountTableSource> mounts, std::unique_ptr<AudioSource> audio,
                                 std::unique_ptr<Beeper> beeper, std::unique_ptr<DiscImageSource> images)
    : m_mounts(std::move(mounts)), m_audio(std::move(audio)), m_beeper(std::move(beeper)),
      m_imageFiles(std::move(images)), m_before(installed)
{
    installed = this;
}

PlatformContext::~PlatformContext()
{
    installed = m_before;
}

std::unique_ptr<MountTableSource> PlatformContext::systemMountTable()
{
    return std::make_unique<SystemMounts>();
}

std::unique_ptr<AudioSource> PlatformContext::audioModule(const QString& programFolder)
{
    return std::make_unique<LoadedModule>(programFolder);
}

std::unique_ptr<DiscImageSource> PlatformContext::discImageFiles()
{
    return std::make_unique<ImageFiles>();
}

PlatformContext& Platform()
{
    if (!installed) {
        std::fputs("qwplayer: no platform context is installed\n", stderr);
        std::abort();
    }
    return *installed;
}

std::vector<MountEntry> PlatformContext::mountTable() const
{
    if (MountSnapshot* snapshot = snapshotInForce) {
        if (!snapshot->m_entries)
            snapshot->m_entries = m_mounts->Read();
        return *snapshot->m_entries;
    }
    return m_mounts->Read();
}

MountSnapshot::MountSnapshot() : m_outer(snapshotInForce)
{
    snapshotInForce = this;
}

MountSnapshot::~MountSnapshot()
{
    snapshotInForce = m_outer;
}

// ---- disc images

QByteArray PlatformContext::attachImage(const QByteArray& imageFile)
{
    const QByteArray root = imageRootOf(imageFile);
    if (!isAttached(root))
        addImage(root, imageReader(root)());
    return root;
}

QByteArray PlatformContext::imageRootOf(const QByteArray& imageFile) const
{
    return QByteArray(1, '\0') + realPath(imageFile) + QByteArray(1, '\0');
}

bool PlatformContext::isAttached(const QByteArray& root) const
{
    const std::shared_lock look(m_imagesLock);
    for (const Attached& a : m_images)
        if (a.root == root)
            return true;
    return false;
}

std::function<std::unique_ptr<DiscImage>()> PlatformContext::imageReader(const QByteArray& root) const
{
    // Reading the image's directory takes a while; readers go on meanwhile.
    return [files = m_imageFiles, file = root.mid(1, root.size() - 2)] { return files->Open(file); };
}

void PlatformContext::addImage(const QByteArray& root, std::unique_ptr<DiscImage> image)
{
    if (isAttached(root))
        return;
    const std::unique_lock add(m_imagesLock);
    m_images.push_back({root, std::move(image)});
    m_roots.push_back(root);
}

bool PlatformContext::locateOnImage(const QByteArray& path, ImageLocation& where) const
{
    if (!IsImagePath(path))
        return false;
    const qsizetype end = path.indexOf('\0', 1);
    if (end < 0)
        return false;
    const QByteArrayView root = QByteArrayView(path).first(end + 1);
    const std::shared_lock look(m_imagesLock);
    for (const Attached& a : m_images) {
        if (a.root != root)
            continue;
        where.image = a.image.get();
        return a.image->lookup(QByteArrayView(path).sliced(end + 1), where.entry, where.folder);
    }
    return false;
}

// ---- the current folder

QByteArray PlatformContext::currentFolder() const
{
    if (!m_imageFolder.isEmpty())
        return m_imageFolder;
    QByteArray buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), size_t(buffer.size())) == nullptr) {
        if (errno != ERANGE)
            return QByteArray("/");
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.constData());
}

bool PlatformContext::enterFolder(const QByteArray& folder)
{
    if (IsImagePath(folder)) {
        ImageLocation where;
        if (!LocateOnImage(folder, where) || where.folder < 0)
            return false;
        // Kept as entered, without a trailing separator, so that joined names read alike.
        QByteArray kept = folder;
        while (kept.endsWith('/'))
            kept.chop(1);
        m_imageFolder = kept;
        return true;
    }
    if (::chdir(folder.constData()) != 0)
        return false;
    m_imageFolder.clear();
    return true;
}

AudioBackend& PlatformContext::audio()
{
    AudioBackend& backend = m_audio->Backend();
    std::lock_guard lock(m_synthLock);
    if (m_backendTook != m_synthChanges) {
        backend.setSynthSettings(m_synth);
        m_backendTook = m_synthChanges;
    }
    return backend;
}

AudioConverter* PlatformContext::converter(QString& why)
{
    AudioConverter* converter = m_audio->Converter(why);
    std::lock_guard lock(m_synthLock);
    if (converter && m_converterTook != m_synthChanges) {
        converter->setSynthSettings(m_synth);
        m_converterTook = m_synthChanges;
    }
    return converter;
}

void PlatformContext::setSynthSettings(const SynthSettings& settings)
{
    std::lock_guard lock(m_synthLock);
    if (settings == m_synth)
        return;
    m_synth = settings;
    ++m_synthChanges;
}

SynthSettings PlatformContext::synthSettings() const
{
    std::lock_guard lock(m_synthLock);
    return m_synth;
}
