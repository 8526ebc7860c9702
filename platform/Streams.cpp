#include "platform/Streams.h"

#include "platform/Errors.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

qint64 TMemoryStream::WriteZeros(qint64 count)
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
    std::memset(m_data.data() + m_position, 0, size_t(count));
    m_position = end;
    return count;
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    FileDescriptor file;
    file.fd = ::open(BytesFromEntryText(fileName).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {
    };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError(fileName);
    QByteArray data;
    try {
        // Exactly the file's size: growing by steps would allocate (and fault in) more than the file.
        // The stream's own buffer is read into again when it is large enough: a fresh one would come
        // from the system and fault in page by page.
        if (S_ISREG(st.st_mode) && st.st_size > 0 && m_data.isDetached() && m_data.capacity() >= st.st_size) {
            data = std::move(m_data);
            Clear();
            data.resize(qsizetype(st.st_size));
        } else if (S_ISREG(st.st_mode) && st.st_size > 0) {
            data = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
        }
        qsizetype used = 0;
        char probe[65536];
        for (;;) {
            // Read straight into the buffer while the file's size holds; beyond it (a file that grew,
            // a pipe) read in pieces.
            const bool full = used == data.size();
            const ssize_t got = full ? ::read(file.fd, probe, sizeof probe)
                                     : ::read(file.fd, data.data() + used, size_t(data.size() - used));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw EReadError();
            if (got == 0)
                break;
            if (full)
                data.append(probe, got);
            used += got;
        }
        data.resize(used);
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

void TMemoryStream::Clear()
{
    m_data = QByteArray();
    m_position = 0;
}
