#include "platform/Streams.h"

#include "platform/Errors.h"
#include "platform/Names.h"
#include "platform/discs/Directory.h"
#include "platform/discs/DiscImage.h"
#include "platform/discs/ImageDrives.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// Closes a file descriptor on every path.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

qint64 TMemoryStream::Read(void* buffer, qint64 count)
{
    const qint64 n = std::clamp<qint64>(Size() - m_position, 0, std::max<qint64>(count, 0));
    if (n > 0)
        std::memcpy(buffer, m_data.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

qint64 TMemoryStream::Write(const void* buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 end = m_position + count;
    try {
        if (end > Size())
            m_data.resize(end);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    std::memcpy(m_data.data() + m_position, buffer, size_t(count));
    m_position = end;
    return count;
}

void TMemoryStream::Reserve(qint64 size)
{
    try {
        if (size > m_data.capacity())
            m_data.reserve(qsizetype(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

char* TMemoryStream::WriteSpace(qint64 count)
{
    const qint64 end = m_position + std::max<qint64>(count, 0);
    try {
        if (end > Size())
            m_data.resize(end);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    char* at = m_data.data() + m_position;
    m_position = end;
    return at;
}

FileReader::FileReader(const QString& fileName)
{
    const QByteArray path = BytesFromEntryText(fileName);
    // A file on a disc image: a path on one, or a bare name while the current folder is on one. It is
    // bounded as a file in a folder is.
    if (IsImagePath(path) || (!path.startsWith('/') && IsImagePath(CurrentFolder()))) {
        ImageLocation where;
        if (path.isEmpty() || !LocateOnImage(AbsolutePath(path), where) || where.folder >= 0)
            throw EFOpenError(fileName);
        m_entry = where.entry;
        m_size = qint64(where.entry->size);
        // Plain sectors are read as a file's bytes are; framed ones through the image.
        if (!where.image->plainExtent(*where.entry, m_fd, m_base))
            m_image = where.image;
        return;
    }
    // The name is looked at first, so that a device is never opened; the open itself does not wait (a
    // FIFO would block it until a writer came), and what was opened is looked at again, in case the
    // name was replaced in between.
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(fileName);
    FileDescriptor file;
    file.fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(fileName);
    m_size = std::max<qint64>(st.st_size, 0);
    m_fd = std::exchange(file.fd, -1);
    m_ownsFd = true;
}

FileReader::~FileReader()
{
    if (m_ownsFd)
        ::close(m_fd);
}

qint64 FileReader::readAt(qint64 offset, void* buffer, qint64 count) const
{
    count = std::clamp<qint64>(m_size - std::max<qint64>(offset, 0), 0, std::max<qint64>(count, 0));
    if (count == 0)
        return 0;
    if (m_image)
        return m_image->readAt(*m_entry, offset, static_cast<char*>(buffer), count);
    return readRows(offset, static_cast<char*>(buffer), count, 1, count);
}

qint64 FileReader::readRowsBottomUp(qint64 offset, char* rows, qint64 rowBytes, qint64 rowCount,
                                    qint64 count) const
{
    count = std::clamp<qint64>(count, 0, rowBytes * rowCount);
    if (!m_image)
        return readRows(offset, rows, rowBytes, rowCount,
                        std::clamp<qint64>(m_size - std::max<qint64>(offset, 0), 0, count));
    // Sectors come in runs: a run at a time through a small buffer, each row's part to its place.
    constexpr qint64 Run = qint64(256) << 10;
    std::vector<char> run(size_t(std::min(Run, count)));
    qint64 done = 0;
    while (done < count) {
        const qint64 got = readAt(offset + done, run.data(), std::min(Run, count - done));
        if (got == 0)
            break;
        for (qint64 from = 0; from < got;) {
            const qint64 at = done + from, row = at / rowBytes, within = at % rowBytes;
            const qint64 length = std::min(rowBytes - within, got - from);
            std::memcpy(rows + (rowCount - 1 - row) * rowBytes + within, run.data() + from, size_t(length));
            from += length;
        }
        done += got;
    }
    return done;
}

qint64 FileReader::dataFrom(qint64 offset) const
{
    if (!m_ownsFd || offset >= m_size)
        return offset;
    const off_t data = ::lseek(m_fd, off_t(offset), SEEK_DATA);
    if (data >= 0)
        return std::clamp<qint64>(data, offset, m_size);
    // No data after offset: a hole up to the end, or a file that has shrunk to offset or below.
    struct stat st {
    };
    if (errno != ENXIO || ::fstat(m_fd, &st) != 0)
        return offset;
    return std::clamp<qint64>(st.st_size, offset, m_size);
}

qint64 FileReader::readRows(qint64 offset, char* rows, qint64 rowBytes, qint64 rowCount, qint64 count) const
{
    // Each row goes straight to its place, as many rows a call as the system takes.
    iovec parts[IOV_MAX];
    qint64 done = 0;
    while (done < count) {
        int n = 0;
        for (qint64 at = done; at < count && n < IOV_MAX; ++n) {
            const qint64 row = at / rowBytes, within = at % rowBytes;
            const qint64 length = std::min(rowBytes - within, count - at);
            parts[n] = {rows + (rowCount - 1 - row) * rowBytes + within, size_t(length)};
            at += length;
        }
        const ssize_t got = ::preadv(m_fd, parts, n, off_t(m_base + offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError();
        if (got == 0)
            break;
        done += got;
    }
    // Data on an image is there or is damage, never a file that shrank.
    if (m_entry && done < count)
        throw EReadError();
    return done;
}

void TMemoryStream::LoadFromFile(const QString& fileName, qint64 maxBytes, BeyondBound beyond)
{
    const FileReader file(fileName);
    const qint64 size = file.size();
    if (size > maxBytes && beyond == BeyondBound::Refuse)
        throw EFileTooLarge(fileName);
    const qint64 wanted = std::min(size, std::max<qint64>(maxBytes, 0));
    QByteArray data;
    try {
        // Exactly the size wanted, allocated once; a file that grows meanwhile is read to the size it
        // had, one that shrinks to its new end. The stream's own buffer is read into again when it is
        // large enough: a fresh one would come from the system and fault in page by page.
        if (wanted > 0 && m_data.isDetached() && m_data.capacity() >= wanted) {
            data = std::move(m_data);
            Clear();
            data.resize(qsizetype(wanted));
        } else if (wanted > 0) {
            data = QByteArray(qsizetype(wanted), Qt::Uninitialized);
        }
        data.resize(file.readAt(0, data.data(), data.size()));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    m_data = std::move(data);
    m_position = 0;
}

QByteArray TMemoryStream::TakeMemory()
{
    QByteArray taken = std::move(m_data);
    Clear();
    return taken;
}

void TMemoryStream::ReuseBuffer(QByteArray buffer)
{
    if (buffer.isDetached())
        buffer.truncate(0);
    else
        buffer = QByteArray();
    m_data = std::move(buffer);
    m_position = 0;
}

void TMemoryStream::Clear()
{
    m_data = QByteArray();
    m_position = 0;
}
