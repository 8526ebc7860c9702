#pragma once
// Directory enumeration by the bytes of a folder's name, released on every path.
#include <QByteArray>
#include <dirent.h>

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

    bool IsOpen() const { return m_dir != nullptr; }
    // The next entry, "." and ".." included; false when there is none or the read failed.
    bool Next(DirEntry& entry);
    // True when the entry is a real directory (a link is not followed).
    bool IsRealDirectory(const DirEntry& entry) const;
    // True when the entry is a directory or a link to one.
    bool LeadsToDirectory(const DirEntry& entry) const;

private:
    DIR* m_dir = nullptr;
};

// The process's current folder, as the system reports it ("/" if it cannot).
QByteArray CurrentFolder();
// A path made absolute against the current folder.
QByteArray AbsolutePath(const QByteArray& path);

// "folder/name" without doubling the separator of a root folder.
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);
