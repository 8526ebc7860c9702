#pragma once
// A stream held in memory, as the converter, the picture view and the export use it.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <limits>

struct DiscImageEntry;
class DiscImage;

// A file opened for positioned reads, under the rules every reader of the program keeps: an entry
// text (a bare name resolves against the current folder) naming a regular file in a folder or a file
// on an attached disc image. Its size is fixed when it is opened; reads never go past it.
class FileReader
{
public:
    // Only a regular file is opened: anything else (a folder, a FIFO, a device, a socket) throws the
    // open error without waiting on it.
    explicit FileReader(const QString& fileName);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    qint64 size() const { return m_size; }
    // Reads up to count bytes from offset on, stopping at the size and at the file's end (a file that
    // shrinks meanwhile); returns how many it delivered. Throws the read error.
    qint64 readAt(qint64 offset, void* buffer, qint64 count) const;
    // Reads up to count bytes from offset on, as ReadAt does, into rows of rowBytes each laid out
    // bottom-up from rows on: the first rowBytes go into the last of them, the next into the one
    // above, and so on (a bitmap's pixel array into a top-down picture). Returns how many it delivered;
    // where the rest would go is left as it was.
    qint64 readRowsBottomUp(qint64 offset, char* rows, qint64 rowBytes, qint64 rowCount, qint64 count) const;
    // Where the file's next data at or after offset starts, when the file system tells of holes in a
    // file of a folder: the bytes in between are zeros that need not be read. The size when only a
    // hole is left; offset itself where nothing is known.
    qint64 dataFrom(qint64 offset) const;

private:
    // Up to count bytes from offset on in m_fd, into rows laid out as ReadRowsBottomUp lays them.
    qint64 readRows(qint64 offset, char* rows, qint64 rowBytes, qint64 rowCount, qint64 count) const;

    int m_fd = -1;
    bool m_ownsFd = false;
    qint64 m_base = 0; // where the file's bytes start in what m_fd reads (a disc image's file)
    const DiscImage* m_image = nullptr; // set when its sectors are read through the image
    const DiscImageEntry* m_entry = nullptr;
    qint64 m_size = 0;
};

class TMemoryStream
{
public:
    qint64 Size() const { return m_data.size(); }
    qint64 Position() const { return m_position; }
    void SetPosition(qint64 position) { m_position = std::clamp<qint64>(position, 0, Size()); }
    const QByteArray& Memory() const { return m_data; }

    // Copies up to count bytes from the position on; returns how many it delivered.
    qint64 Read(void* buffer, qint64 count);
    // Writes at the position, growing the stream as needed; returns how many bytes it accepted.
    // Throws the memory stream's out-of-memory error when it cannot grow.
    qint64 Write(const void* buffer, qint64 count);
    // Makes room for size bytes in all, so that writes up to there allocate nothing more.
    void Reserve(qint64 size);
    // Makes count bytes at the position part of the stream, as a write of them would, and returns
    // where they start, for the caller to fill; their content is undefined until then.
    char* WriteSpace(qint64 count);
    // What LoadFromFile does with a file longer than the bound it is given.
    enum class BeyondBound { Truncate, Refuse };
    static constexpr qint64 Unbounded = std::numeric_limits<qint64>::max();

    // Replaces the content with the file named by an entry text (a bare name resolves against the
    // current folder) and rewinds. Only a regular file is read: anything else (a folder, a FIFO, a
    // device, a socket) throws the open error without waiting on it. The size comes from the file's
    // status and reading stops there, or at maxBytes: a longer file is cut there, or refused with the
    // too-large error before anything is read. Throws the open, read or out-of-memory error.
    void LoadFromFile(const QString& fileName, qint64 maxBytes = Unbounded,
                      BeyondBound beyond = BeyondBound::Truncate);
    // Takes the content without copying; the stream is empty afterwards.
    QByteArray TakeMemory();
    // Empties the stream into the given buffer, whose room is kept: reading into memory that is
    // already the process's saves faulting in fresh pages.
    void ReuseBuffer(QByteArray buffer);
    void Clear();

private:
    QByteArray m_data;
    qint64 m_position = 0;
};
