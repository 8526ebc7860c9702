#include "platform/discs/Directory.h"

#include "platform/Platform.h"
#include "platform/discs/ImageDrives.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

DirEnum::DirEnum(const QByteArray& folder)
{
    // A relative folder lies on a disc image when the current folder does.
    const QByteArray& onImage = Platform().imageFolder();
    const bool relative = !folder.startsWith('/') && !IsImagePath(folder);
    const QByteArray path =
        relative && !onImage.isEmpty() ? (folder.isEmpty() ? onImage : JoinPath(onImage, folder)) : folder;
    if (IsImagePath(path)) {
        ImageLocation where;
        if (LocateOnImage(path, where) && where.folder >= 0)
            m_image = &where.image->entries(where.folder);
        return;
    }
    if (Platform().mayList(folder))
        m_dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
}

DirEnum::~DirEnum()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool DirEnum::Next(DirEntry& entry)
{
    if (m_image) {
        if (m_next >= m_image->size())
            return false;
        const DiscImageEntry& e = (*m_image)[m_next++];
        entry.name = e.name;
        entry.type = e.folder >= 0 ? DT_DIR : DT_REG;
        return true;
    }
    if (!m_dir)
        return false;
    const dirent* d = ::readdir(m_dir);
    if (!d)
        return false;
    // Into the same buffer each time: a name the caller did not keep costs no allocation.
    const size_t length = std::strlen(d->d_name);
    entry.name.resize(qsizetype(length));
    std::memcpy(entry.name.data(), d->d_name, length);
    entry.type = d->d_type;
    return true;
}

bool DirEnum::IsRealDirectory(const DirEntry& entry) const
{
    if (entry.type != DT_UNKNOWN)
        return entry.type == DT_DIR;
    struct stat st {
    };
    return ::fstatat(::dirfd(m_dir), entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

bool DirEnum::LeadsToDirectory(const DirEntry& entry) const
{
    if (entry.type == DT_DIR)
        return true;
    if (entry.type != DT_UNKNOWN && entry.type != DT_LNK)
        return false;
    struct stat st {
    };
    return ::fstatat(::dirfd(m_dir), entry.name.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

QByteArray CurrentFolder()
{
    return Platform().currentFolder();
}

bool EnterFolder(const QByteArray& folder)
{
    return Platform().enterFolder(folder);
}

QByteArray AbsolutePath(const QByteArray& path)
{
    return path.startsWith('/') || IsImagePath(path) ? path : JoinPath(CurrentFolder(), path);
}

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name)
{
    QByteArray path = folder;
    AppendPath(path, name);
    return path;
}

void AppendPath(QByteArray& folder, const QByteArray& name)
{
    if (!folder.endsWith('/'))
        folder += '/';
    folder += name;
}
