#include "platform/Platform.h"

#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/discs/Directory.h"
#include "platform/media/AudioBackend.h"

#include <QApplication>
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
TPlatform* installed = nullptr;
thread_local TMountSnapshot* snapshotInForce = nullptr;

QByteArray realPath(const QByteArray& file)
{
    char resolved[PATH_MAX];
    return ::realpath(file.constData(), resolved) ? QByteArray(resolved) : file;
}

class SystemMounts : public TMountTableSource
{
public:
    std::vector<MountEntry> Read() const override { return ReadMountTable(::SystemMountTable); }
};

// The audio back end is a module of its own, loaded on the first sound: beside the program in the
// build, and in the installed module folder. A module that cannot be loaded is not tried again.
class LoadedModule : public TAudioSource
{
public:
    AudioBackend& Backend() override
    {
        if (!m_tried) {
            m_tried = true;
            m_backend = load();
        }
        if (!m_backend)
            throw EMCIDeviceError(m_failure);
        return *m_backend;
    }

private:
    AudioBackend* load()
    {
        const QString here = QCoreApplication::applicationDirPath();
        QStringList places{here, here + QStringLiteral("/.."),
                           here + QStringLiteral("/../") + QStringLiteral(QW_MODULE_DIR)};
        for (QString& place : places)
            place = QDir::cleanPath(place);
        QString reason;
        for (const QString& place : places) {
            const QString file = QDir(place).filePath(QStringLiteral("libqwaudio.so"));
            if (!QFileInfo::exists(file))
                continue;
            void* module = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                reason = QString::fromLocal8Bit(::dlerror());
                continue;
            }
            using Factory = AudioBackend* (*)();
            if (auto factory = reinterpret_cast<Factory>(::dlsym(module, "qw_audio_backend")))
                return factory();
            reason = QString::fromLocal8Bit(::dlerror());
        }
        m_failure = reason.isEmpty() ? PlayerText::ModuleMissing(places.join(QStringLiteral(", ")))
                                     : PlayerText::ModuleUnloadable(reason);
        return nullptr;
    }
    bool m_tried = false;
    AudioBackend* m_backend = nullptr;
    QString m_failure;
};

class DesktopBeeper : public TBeeper
{
public:
    void Beep() override { QApplication::beep(); }
};
} // namespace

TPlatform::TPlatform(std::unique_ptr<TMountTableSource> mounts, std::unique_ptr<TAudioSource> audio,
                     std::unique_ptr<TBeeper> beeper)
    : m_mounts(std::move(mounts)), m_audio(std::move(audio)), m_beeper(std::move(beeper)), m_before(installed)
{
    installed = this;
}

TPlatform::~TPlatform()
{
    installed = m_before;
}

std::unique_ptr<TMountTableSource> TPlatform::SystemMountTable()
{
    return std::make_unique<SystemMounts>();
}

std::unique_ptr<TAudioSource> TPlatform::AudioModule()
{
    return std::make_unique<LoadedModule>();
}

std::unique_ptr<TBeeper> TPlatform::SystemBeeper()
{
    return std::make_unique<DesktopBeeper>();
}

TPlatform& Platform()
{
    if (!installed) {
        std::fputs("qwplayer: no platform context is installed\n", stderr);
        std::abort();
    }
    return *installed;
}

std::vector<MountEntry> TPlatform::MountTable() const
{
    if (TMountSnapshot* snapshot = snapshotInForce) {
        if (!snapshot->m_entries)
            snapshot->m_entries = m_mounts->Read();
        return *snapshot->m_entries;
    }
    return m_mounts->Read();
}

TMountSnapshot::TMountSnapshot() : m_outer(snapshotInForce)
{
    snapshotInForce = this;
}

TMountSnapshot::~TMountSnapshot()
{
    snapshotInForce = m_outer;
}

// ---- disc images

QByteArray TPlatform::AttachImage(const QByteArray& imageFile)
{
    const QByteArray file = realPath(imageFile);
    const QByteArray root = QByteArray(1, '\0') + file + QByteArray(1, '\0');
    {
        const std::shared_lock look(m_imagesLock);
        for (const Attached& a : m_images)
            if (a.root == root)
                return root;
    }
    // Reading the image's directory takes a while; readers go on meanwhile.
    std::unique_ptr<DiscImage> image = DiscImage::Open(file);
    const std::unique_lock add(m_imagesLock);
    m_images.push_back({root, std::move(image)});
    m_roots.push_back(root);
    return root;
}

bool TPlatform::LocateOnImage(const QByteArray& path, ImageLocation& where) const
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
        return a.image->Lookup(QByteArrayView(path).sliced(end + 1), where.entry, where.folder);
    }
    return false;
}

// ---- the current folder

QByteArray TPlatform::CurrentFolder() const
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

bool TPlatform::EnterFolder(const QByteArray& folder)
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
