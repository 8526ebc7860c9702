#include "platform/discs/Drives.h"

#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/discs/Directory.h"
#include "platform/discs/ImageDrives.h"

#include <QFile>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
QByteArray unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char d : oct)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

bool isNetworkFileSystemType(const QByteArray& type)
{
    static const char* const kinds[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "davfs"};
    for (const char* k : kinds)
        if (type == k)
            return true;
    return false;
}

bool isRemovableMountPoint(const QByteArray& mountPoint)
{
    return mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/") ||
           mountPoint.startsWith("/mnt/");
}

bool contains(const QByteArray& drive, const QByteArray& folder)
{
    if (drive == "/")
        return folder.startsWith('/');
    return folder == drive || folder.startsWith(drive + '/');
}
} // namespace

std::vector<MountEntry> ReadMountTable(const QByteArray& tablePath)
{
    QFile file(QString::fromLocal8Bit(tablePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseMountTable(file.readAll());
}

std::vector<MountEntry> ParseMountTable(const QByteArray& table)
{
    std::vector<MountEntry> entries;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        entries.push_back({unescapeMountField(fields[0]), unescapeMountField(fields[1]), fields[2]});
    }
    return entries;
}

bool IsOpticalFileSystem(const QByteArray& type)
{
    return type == "iso9660" || type == "udf" || type == "fuse.fuseiso";
}

bool IsNetworkFileSystem(const QByteArray& type)
{
    return isNetworkFileSystemType(type);
}

std::vector<QByteArray> BrowsableDrives(const std::vector<MountEntry>& mounts)
{
    std::vector<QByteArray> drives{QByteArray("/")};
    auto addOnce = [&drives](const QByteArray& path) {
        if (path.isEmpty())
            return;
        for (const QByteArray& d : drives)
            if (d == path)
                return;
        drives.push_back(path);
    };
    if (const char* home = std::getenv("HOME"))
        addOnce(QByteArray(home));
    for (const MountEntry& m : mounts) {
        if (IsOpticalFileSystem(m.type) || isNetworkFileSystemType(m.type) ||
            isRemovableMountPoint(m.mountPoint))
            addOnce(m.mountPoint);
    }
    return drives;
}

std::vector<QByteArray> OpticalDrives(const std::vector<MountEntry>& mounts)
{
    std::vector<QByteArray> drives;
    for (const MountEntry& m : mounts)
        if (IsOpticalFileSystem(m.type))
            drives.push_back(m.mountPoint);
    return drives;
}

int DriveOfFolder(const std::vector<QByteArray>& drives, const QByteArray& folder)
{
    int best = -1;
    for (int i = 0; i < int(drives.size()); ++i)
        if (contains(drives[i], folder) && (best < 0 || drives[i].size() > drives[best].size()))
            best = i;
    return best;
}

std::vector<QByteArray> MountedOpticalDrives()
{
    return OpticalDrives(Platform().MountTable());
}

bool IsOnOpticalDrive(const QByteArray& path)
{
    if (IsImagePath(path) || (!path.startsWith('/') && IsImagePath(CurrentFolder())))
        return true;
    const std::vector<QByteArray> optical = MountedOpticalDrives();
    return !optical.empty() && DriveOfFolder(optical, AbsolutePath(path)) >= 0;
}

QString KindExtensionOn(bool optical, QString extension)
{
    if (optical)
        for (QChar& c : extension)
            if (c.unicode() < 0x80)
                c = QLatin1Char(KindLetter(true, char(c.unicode())));
    return extension;
}

QString EntryKindExtension(const QString& entry)
{
    const QString ext = ExtractFileExt(entry);
    if (ext.isEmpty())
        return ext;
    return KindExtensionOn(IsOnOpticalDrive(BytesFromEntryText(entry)), ext);
}

bool HasMarkerFile(const QByteArray& drive, const QByteArray& name)
{
    DirEnum root(drive);
    DirEntry entry;
    while (root.Next(entry)) {
        if (entry.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.type == DT_REG)
            return true;
        if (entry.type != DT_UNKNOWN && entry.type != DT_LNK)
            continue;
        struct stat st {
        };
        if (::stat(JoinPath(drive, entry.name).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return true;
    }
    return false;
}

std::vector<QByteArray> DiscSearchDrives()
{
    std::vector<QByteArray> drives = MountedOpticalDrives();
    const std::vector<QByteArray>& images = ImageDriveRoots();
    drives.insert(drives.end(), images.begin(), images.end());
    return drives;
}
