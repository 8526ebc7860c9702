#pragma once
// What stands in for drive letters: the file systems of the mount table.
#include <QByteArray>
#include <QString>
#include <vector>

struct MountEntry {
    QByteArray device;
    QByteArray mountPoint;
    QByteArray type;
    QByteArray options; // as the table gives them: "ro,nosuid,map=n,..."
    // Whether it shows names in lower case that the disc records in upper case (MountChangesNameCase),
    // told once, when the table is read.
    bool namesInLowerCase = false;
};

inline constexpr const char* SystemMountTable = "/proc/self/mounts";

// The entries of a mount table in its order; octal escapes (\040 for a blank) are decoded. The device
// of each ISO 9660 mount is probed for the form of its names.
std::vector<MountEntry> ParseMountTable(const QByteArray& table);
std::vector<MountEntry> ReadMountTable(const QByteArray& tablePath = SystemMountTable);

bool IsOpticalFileSystem(const QByteArray& type);

bool IsNetworkFileSystem(const QByteArray& type);

// The drives a user picks from: "/", the home folder, and the mount points of removable,
// optical and network file systems of a mount table, each once, in that order.
std::vector<QByteArray> BrowsableDrives(const std::vector<MountEntry>& mounts);

// Mount points of the optical file systems (ISO 9660, UDF, disc images under fuseiso), in table order.
std::vector<QByteArray> OpticalDrives(const std::vector<MountEntry>& mounts);

// The drive a folder lies on: the longest drive path that contains it; -1 when none does.
int DriveOfFolder(const std::vector<QByteArray>& drives, const QByteArray& folder);

// The optical drives of the platform context's mount table: of the snapshot in force, else read now.
std::vector<QByteArray> MountedOpticalDrives();

// How the names on a disc were recorded, as its volume descriptors and root folder tell.
struct DiscNameForms {
    bool readable = false; // the descriptors could be read at all
    bool joliet = false;
    bool rockRidge = false;
};
// Reads the volume descriptors of a device or an image file of plain 2048-byte sectors.
DiscNameForms ProbeDiscNameForms(const QByteArray& device);

// Whether a mount shows a disc's names in another case than the disc records them: plain ISO 9660
// names, which Linux shows in lower case. Joliet, Rock Ridge and UDF names keep their real case. A disc
// whose device cannot be read is taken for a plain one.
bool MountChangesNameCase(const MountEntry& mount);

// Whether the names of a folder (a bare name resolves against the current folder) are shown in lower
// case by its file system: a folder of a mount that MountChangesNameCase. Names on attached disc
// images are shown as the disc records them.
bool NamesShownInLowerCase(const QByteArray& path);

// Where names are shown in lower case, an extension is compared in its upper-case form (ASCII letters
// only); elsewhere as it stands. Every comparison of an extension with a kind goes through this one
// letter rule.
constexpr char KindLetter(bool upper, char c)
{
    return upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
QString KindExtensionOn(bool upper, QString extension);

// The extension by which an entry's kind is told: KindExtensionOn for the folder the entry lies in.
QString EntryKindExtension(const QString& entry);

// The drives the disc search tries, in its order: the optical drives of the mount table, then the
// attached disc images in the order attached.
std::vector<QByteArray> DiscSearchDrives();

// Whether a drive's root holds a file (not a folder) of this name, matched without regard to case.
bool HasMarkerFile(const QByteArray& drive, const QByteArray& name);
