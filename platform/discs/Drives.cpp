/*
 * Parses a mount table into entries and answers questions from them: which mount points serve as
 * drives, which are optical, which drive a folder lies on and whether names there show in lower
 * case. That last answer is settled during parsing, where an ISO 9660 entry may have its device
 * opened and its descriptors read; later lookups use the stored flag. MountedOpticalDrives and
 * NamesShownInLowerCase take their table from Platform(). The extension rule builds on the flag,
 * and the disc search joins optical mounts with attached images.
 */
#include "platform/discs/Drives.h"

#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/discs/Directory.h"
#include "platform/discs/ImageDrives.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A backslash and three octal digits become one byte: \040 is 4 * 8 = 32, a blank. A backslash
// without three octal digits after it is copied as it stands.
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
                // Lands on the last digit; the loop's own increment then moves past it.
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

// The trailing slashes matter: a file system mounted on /mnt itself does not count, one on
// /mnt/usb does.
bool isRemovableMountPoint(const QByteArray& mountPoint)
{
    return mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/") ||
           mountPoint.startsWith("/mnt/");
}

// Appending the slash keeps "/media/cd" from containing "/media/cdrom". The root needs its own
// case, as the appended slash would make it "//".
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
        // Blanks inside a field are still octal escapes here, so the line is split first and its
        // fields are decoded afterwards.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Passes over the empty piece after the last line end as well as lines without a type.
        if (fields.size() < 3)
            continue;
        MountEntry entry{unescapeMountField(fields[0]), unescapeMountField(fields[1]), fields[2],
                         fields.size() > 3 ? fields[3] : QByteArray()};
        // Needs the device, type and options already filled in, and may open the device.
        entry.namesInLowerCase = MountChangesNameCase(entry);
        entries.push_back(std::move(entry));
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
    // Keeps the first occurrence, so the order of insertion is the order shown; a home folder of
    // "/" adds nothing.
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

// With drives "/" and "/media/cd", the folder "/media/cd/A" lies on both and gets index 1, the
// longer path. Between equal paths the earlier one stays.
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
    return OpticalDrives(Platform().mountTable());
}

DiscNameForms ProbeDiscNameForms(const QByteArray& device)
{
    DiscNameForms forms;
    // Without O_NONBLOCK, opening a pipe would wait for a writer before the kind of file could be
    // checked below.
    const int fd = ::open(device.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return forms;
    // Only a disc's device or an image file: anything else could hold a read for ever.
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) {
        ::close(fd);
        return forms;
    }
    constexpr qint64 sector = 2048;
    unsigned char block[sector];
    // A short read counts as a failure, so a partly filled block is never examined.
    const auto readSector = [&](quint32 lsn) {
        return ::pread(fd, block, sizeof block, off_t(lsn) * sector) == ssize_t(sizeof block);
    };
    quint32 rootLsn = 0;
    // The descriptors start at sector 16 and end with the terminator (type 255).
    for (quint32 lsn = 16; lsn < 16 + 64 && readSector(lsn); ++lsn) {
        if (std::memcmp(block + 1, "CD001", 5) != 0)
            break;
        const unsigned char type = block[0];
        // Only a primary descriptor makes the disc readable, and the first one that gives a root
        // sector is kept.
        if (type == 1 && rootLsn == 0) {
            // The root folder's record starts at byte 156 and its first sector is stored 2 bytes
            // in, low byte first: 1C 00 00 00 gives sector 28.
            rootLsn = quint32(block[158]) | quint32(block[159]) << 8 | quint32(block[160]) << 16 |
                      quint32(block[161]) << 24;
            forms.readable = true;
        }
        // A supplementary descriptor with one of the three UCS-2 escape sequences is Joliet's.
        if (type == 2 && block[88] == 0x25 && block[89] == 0x2F &&
            (block[90] == 0x40 || block[90] == 0x43 || block[90] == 0x45))
            forms.joliet = true;
        if (type == 255)
            break;
    }
    // Rock Ridge marks itself with an SP entry in the system use area of the root's own record.
    if (rootLsn != 0 && readSector(rootLsn)) {
        const int length = block[0];
        const int nameLength = block[32];
        // The system use area follows the 33 fixed bytes and the name, padded to an even offset: a
        // name of 1 byte gives 34, one of 2 bytes gives 36.
        const int su = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
        // All 7 bytes of the SP entry must lie within the record; BE EF are its check bytes.
        forms.rockRidge = length >= 34 && su + 7 <= length && block[su] == 'S' && block[su + 1] == 'P' &&
                          block[su + 4] == 0xBE && block[su + 5] == 0xEF;
    }
    ::close(fd);
    return forms;
}

// The cheap tests of type and options come first, so the device is probed only when they leave the
// answer open. A disc with both Rock Ridge and Joliet keeps its case under "norock", but not under
// "norock,nojoliet".
bool MountChangesNameCase(const MountEntry& mount)
{
    if (mount.type == "fuse.fuseiso")
        return true; // its image is not named in the table; it too shows plain names in lower case
    if (mount.type != "iso9660")
        return false;
    bool noRock = false, noJoliet = false;
    for (const QByteArray& option : mount.options.split(',')) {
        if (option == "map=o" || option == "map=off")
            return false; // names as the disc records them
        noRock = noRock || option == "norock";
        noJoliet = noJoliet || option == "nojoliet";
    }
    const DiscNameForms forms = ProbeDiscNameForms(mount.device);
    if (!forms.readable)
        return true;
    // Rock Ridge wins over Joliet where a disc has both, as the kernel chooses.
    if (forms.rockRidge && !noRock)
        return false;
    return !(forms.joliet && !noJoliet);
}

bool NamesShownInLowerCase(const QByteArray& path)
{
    // A relative path is on an image when the current folder is, so it must be settled before the
    // mount table is asked.
    if (IsImagePath(path) || (!path.startsWith('/') && IsImagePath(CurrentFolder())))
        return false;
    const std::vector<MountEntry> mounts = Platform().mountTable();
    // Filled in step with the list of entries below, so an index from DriveOfFolder serves both.
    std::vector<QByteArray> points;
    std::vector<const MountEntry*> optical;
    for (const MountEntry& m : mounts)
        if (IsOpticalFileSystem(m.type)) {
            points.push_back(m.mountPoint);
            optical.push_back(&m);
        }
    if (points.empty())
        return false;
    const int drive = DriveOfFolder(points, AbsolutePath(path));
    return drive >= 0 && optical[size_t(drive)]->namesInLowerCase;
}

// With upper set, ".qwc" becomes ".QWC". The test against 0x80 also keeps the narrowing to char
// from turning other letters into ASCII ones.
QString KindExtensionOn(bool upper, QString extension)
{
    if (upper)
        for (QChar& c : extension)
            if (c.unicode() < 0x80)
                c = QLatin1Char(KindLetter(true, char(c.unicode())));
    return extension;
}

QString EntryKindExtension(const QString& entry)
{
    const QString ext = ExtractFileExt(entry);
    // Without an extension there is nothing to compare, which saves the mount lookup.
    if (ext.isEmpty())
        return ext;
    return KindExtensionOn(NamesShownInLowerCase(BytesFromEntryText(entry)), ext);
}

bool HasMarkerFile(const QByteArray& drive, const QByteArray& name)
{
    DirEnum root(drive);
    DirEntry entry;
    while (root.Next(entry)) {
        // A match that is no file does not end the search: another entry may differ from it only
        // in case.
        if (entry.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.type == DT_REG)
            return true;
        // A link, or an entry whose type the file system does not tell, is decided by stat, which
        // follows links; other types cannot be a file.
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
