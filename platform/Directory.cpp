#include "platform/Directory.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DirEnum::DirEnum(const QByteArray& folder) : m_dir(::opendir(folder.isEmpty() ? "." : folder.constData())) {}

DirEnum::~DirEnum()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool DirEnum::Next(DirEntry& entry)
{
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
    QByteArray buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), size_t(buffer.size())) == nullptr) {
        if (errno != ERANGE)
            return QByteArray("/");
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.constData());
}

QByteArray AbsolutePath(const QByteArray& path)
{
    return path.startsWith('/') ? path : JoinPath(CurrentFolder(), path);
}

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}
