#pragma once
// Directory enumeration by the bytes of a folder's name, released on every path.
#include <QByteArray>
#include <dirent.h>
#include <vector>

struct DiscImageEntry;

struct DirEntry {
    QByteArray name;
    unsigned char type = DT_UNKNOWN; // d_type: DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN
};

class DirEnum
{
public:
    explicit DirEnum(const QByteArray& folder);
    ~DirEnum();
    DirEnum(const DirEnum&) = delete;
    DirEnum& operator=(const DirEnum&) = delete;

    bool IsOpen() const { return m_dir != nullptr || m_image != nullptr; }
    // The next entry, "." and ".." included (none on a disc image, whose entries always carry their
    // type); false when there is none or the read failed.
    bool Next(DirEntry& entry);
    // True when the entry is a real directory (a link is not followed).
    bool IsRealDirectory(const DirEntry& entry) const;
    // True when the entry is a directory or a link to one.
    bool LeadsToDirectory(const DirEntry& entry) const;

private:
    DIR* m_dir = nullptr;
    const std::vector<DiscImageEntry>* m_image = nullptr;
    size_t m_next = 0;
};

// The current folder: a folder on an attached disc image when one was entered last (the process's
// own current folder then stays where it was), else the process's, as the system reports it ("/" if
// it cannot).
QByteArray CurrentFolder();
// Makes a folder the current folder, on a disc image or (by chdir) on a real drive; false when it
// cannot be entered.
bool EnterFolder(const QByteArray& folder);
// A path made absolute against the current folder.
QByteArray AbsolutePath(const QByteArray& path);

// "folder/name" without doubling the separator of a root folder.
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);
// JoinPath in place: adds name to folder's own bytes.
void AppendPath(QByteArray& folder, const QByteArray& name);
