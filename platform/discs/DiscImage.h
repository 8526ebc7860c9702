#pragma once
// A disc image read in place and read-only: .iso, .cue with its .bin (MODE1/2048, MODE1/2352,
// MODE2/2352), a .bin or .img alone, a Nero .nrg or a CHD (their first data track). libiso9660 finds the
// volume and the 2048-byte user data of raw sectors; the ISO 9660 directory tree (with Rock Ridge or Joliet
// names where the disc has them) is read once, when the image is opened, and every file is then read by its
// extent. Nothing is ever written.
#include "platform/Errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <memory>
#include <vector>

// An image that cannot be used; the text names the image and says why.
class EDiscImageError : public EError
{
public:
    EDiscImageError(const QString& image, const QString& reason);
};

struct DiscImageEntry {
    QByteArray name;  // as the disc records it: Rock Ridge, else Joliet, else ISO 9660 without ";1"
    int folder = -1;  // the folder it opens, for a folder; -1 for a file
    quint32 lsn = 0;  // first sector of its data
    quint32 size = 0; // bytes
};

class DiscImage
{
public:
    // Opens the image a file names (the data files of a .cue sheet are found beside it). Throws
    // EDiscImageError when its volume descriptors cannot be read.
    static std::unique_ptr<DiscImage> open(const QByteArray& imageFile);
    ~DiscImage();
    DiscImage(const DiscImage&) = delete;
    DiscImage& operator=(const DiscImage&) = delete;

    const QByteArray& file() const { return m_file; }
    // Sectors the image holds.
    quint32 sectorCount() const;

    static constexpr int Root = 0;
    // The entries of a folder, in the disc's order.
    const std::vector<DiscImageEntry>& entries(int folder) const
    {
        return m_folders.at(size_t(folder)).entries;
    }
    int folderCount() const { return int(m_folders.size()); }
    // The entry of a folder by its name; nullptr when it has none of that name.
    const DiscImageEntry* find(int folder, const QByteArray& name) const;
    // What a path inside the image names ("/A/B.QWC"; empty parts are passed over, so "" and "/" are
    // the root): false when nothing. entry is nullptr for the root; folder is -1 for a file.
    bool lookup(QByteArrayView path, const DiscImageEntry*& entry, int& folder) const;

    // The paths inside the image ("/A/B.QWC") of the entries its folders name whose data lies beyond
    // its end (a cut image): left out of the folders, and told here (the first MaxBeyondEnd of them).
    QList<QByteArray> entriesBeyondEnd() const;
    static constexpr size_t MaxBeyondEnd = 10000;

    // Reads a file's data, at most maxBytes of it. Throws EReadError when a sector cannot be read.
    QByteArray read(const DiscImageEntry& file, qint64 maxBytes) const;
    // Reads up to count bytes of a file's data from offset on into out, stopping at its end; returns
    // how many it delivered. Throws EReadError when a sector cannot be read.
    qint64 readAt(const DiscImageEntry& file, qint64 offset, char* out, qint64 count) const;
    // Where a file's data lies as one run of bytes in an image file of plain sectors, for positioned
    // reads of its own: the image's descriptor (open as long as the image) and the data's offset in it.
    // false when the image's sectors are framed.
    bool plainExtent(const DiscImageEntry& file, int& fd, qint64& offset) const;

    class Sectors;

private:
    DiscImage() = default;
    struct Folder {
        std::vector<DiscImageEntry> entries;
        QHash<QByteArray, int> byName;
        int parent = -1; // the folder that names it, and its name there: paths are kept by level
        QByteArray name;
    };
    QByteArray pathOf(int folder) const;
    // false when the root folder itself cannot be read.
    bool readTree(quint32 rootLsn, quint32 rootSize, bool joliet, bool rockRidge);

    QByteArray m_file;
    std::unique_ptr<Sectors> m_sectors;
    std::vector<Folder> m_folders;
    std::vector<std::pair<int, QByteArray>> m_beyondEnd; // folder and name
};

// What a cue sheet says of its first track, where the disc's file system lives, read a piece at a
// time: the last FILE line before the first TRACK names the data file (as the sheet writes it), the
// TRACK line gives its sector layout. The sheet may begin with a UTF-8 byte order mark and end its
// lines with CR, LF or both; it is read only as far as that track.
class CueSheetReader
{
public:
    enum class Status { More, Found, Bad };
    // Takes the next bytes of the sheet: More while the track is not known yet.
    Status feed(QByteArrayView bytes);
    // The sheet ended: its last line, if it had no line end, is read too.
    Status finish();
    const QByteArray& dataFile() const { return m_file; }
    const QByteArray& mode() const { return m_mode; } // upper case, as "MODE1/2352"

private:
    Status line(QByteArrayView text);
    QByteArray m_pending;    // a line not yet ended
    bool m_firstLine = true; // which may begin with the byte order mark
    QByteArray m_file;
    QByteArray m_mode;
    Status m_status = Status::More;
};

// Whether a file name has one of the extensions of disc images (.iso .cue .bin .img .nrg .chd, any case).
bool IsDiscImageName(const QByteArray& name);
