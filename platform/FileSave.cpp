#include "platform/FileSave.h"

#include "platform/Errors.h"
#include "platform/Signals.h"
#include "platform/Streams.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Writes all of data to fd; false on an error, with errno telling it.
bool writeAll(int fd, QByteArrayView data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes every piece to fd; false on a write error, with errno telling it. The pieces' own error
// is thrown.
bool writeAll(int fd, const SavePieces& pieces)
{
    for (QByteArrayView piece = pieces(); !piece.isEmpty(); piece = pieces())
        if (!writeAll(fd, piece))
            return false;
    return true;
}

// The bytes as one piece.
SavePieces piecesOf(const QByteArray& data)
{
    return [&data, given = false]() mutable {
        if (given)
            return QByteArrayView();
        given = true;
        return QByteArrayView(data);
    };
}

// Runs the write; should the pieces' source fail, runs the clean-up before the error goes on.
template <typename Write, typename CleanUp> auto cleaningUpOnSourceError(Write write, CleanUp cleanUp)
{
    try {
        return write();
    } catch (...) {
        cleanUp();
        throw;
    }
}

// The write error for a failure with this error number: one for want of room tells so.
[[noreturn]] void throwWriteError(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        throw EDiskFull();
    throw EWriteError();
}

// Writes all of data to fd and closes it; the error number of what failed, or 0.
int writeAndClose(int fd, const SavePieces& data)
{
    int error =
        cleaningUpOnSourceError([&] { return writeAll(fd, data); }, [fd] { ::close(fd); }) ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// The process's file mode mask. It is read from the system's status file, since asking umask() means
// setting it, which would race with files that other threads create.
mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return mode_t(value);
                }
        const mode_t old = ::umask(022);
        ::umask(old);
        return old;
    }();
    return mask;
}

// The temporary file and rename, as QSaveFile does them, flushing only before a file is replaced.
void saveFlushingReplacedOnly(const SavePieces& data, const QString& fileName, AtLink atLink)
{
    QFileInfo info(fileName);
    // A link is written through, to the file it names, unless it is to be replaced itself.
    const QString target = atLink == AtLink::WriteThrough && info.isSymLink() && info.exists()
                               ? info.canonicalFilePath()
                               : fileName;
    const QByteArray targetBytes = QFile::encodeName(target);
    struct stat existing {
    };
    const bool exists = (atLink == AtLink::WriteThrough ? ::stat(targetBytes.constData(), &existing)
                                                        : ::lstat(targetBytes.constData(), &existing)) == 0;
    // A link replaced gets the mode of any new file, not its target's.
    const bool keepsMode = exists && S_ISREG(existing.st_mode);
    QByteArray temp = targetBytes + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (atLink == AtLink::ReplaceLink)
            throw EFCreateError(fileName);
        // A folder that cannot be written: the file itself may still be.
        const int direct = ::open(targetBytes.constData(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
        if (direct < 0)
            throw EFCreateError(fileName);
        if (const int error = writeAndClose(direct, data); error != 0)
            throwWriteError(error);
        return;
    }
    ::fchmod(fd, keepsMode ? existing.st_mode & 07777 : 0666 & ~processUmask());
    const bool written = cleaningUpOnSourceError([&] { return writeAll(fd, data); },
                                                 [&] {
                                                     ::close(fd);
                                                     ::unlink(temp.constData());
                                                 });
    int error = written && (!exists || ::fdatasync(fd) == 0) ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), targetBytes.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        throwWriteError(error);
    }
}

// Writes the bytes into a file of no name in the target's folder and links it in under the name,
// which fails if the name is taken. One change to the folder and no temporary name: the cheapest
// save there is where the file system has such files. Unsupported where it has not, or where the
// link cannot be made by the process's own descriptor path.
enum class NewFile { Saved, Taken, Unsupported };
NewFile saveUnnamedThenLink(const SavePieces& data, const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    // The mode asked for is narrowed by the process's mask, as for any new file.
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return NewFile::Unsupported;
    if (!cleaningUpOnSourceError([&] { return writeAll(fd, data); }, [fd] { ::close(fd); })) {
        const int error = errno;
        ::close(fd);
        throwWriteError(error);
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const bool linked = ::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
    const int linkError = errno;
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (linked) {
        if (closeError != 0) {
            ::unlink(target.constData());
            throwWriteError(closeError);
        }
        return NewFile::Saved;
    }
    if (linkError == EEXIST)
        return NewFile::Taken;
    return NewFile::Unsupported;
}
} // namespace

bool SaveBytesToNewFile(const QByteArray& data, const QString& fileName, NewFileWay way)
{
    return SavePiecesToNewFile(piecesOf(data), fileName, way);
}

bool SavePiecesToNewFile(const SavePieces& data, const QString& fileName, NewFileWay way)
{
    const FileBeingWritten writing;
    const QByteArray target = QFile::encodeName(fileName);
    switch (way == NewFileWay::Best ? saveUnnamedThenLink(data, target) : NewFile::Unsupported) {
    case NewFile::Saved:
        return true;
    case NewFile::Taken:
        return false;
    case NewFile::Unsupported:
        break;
    }
    // A temporary file beside the target, renamed into place only if the name is still free.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        // A folder that cannot be written: a name in it that is taken stays the caller's to decide
        // on (the file itself may still be writable).
        struct stat st {
        };
        if (::lstat(target.constData(), &st) == 0)
            return false;
        throw EFCreateError(fileName);
    }
    ::fchmod(fd, 0666 & ~processUmask());
    const int writeError =
        cleaningUpOnSourceError([&] { return writeAndClose(fd, data); }, [&] { ::unlink(temp.constData()); });
    if (writeError != 0) {
        ::unlink(temp.constData());
        throwWriteError(writeError);
    }
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // No such rename here: a hard link is as safe, and where there are none either, the name is
        // looked at just before.
        if (::link(temp.constData(), target.constData()) == 0) {
            ::unlink(temp.constData());
            return true;
        }
        error = errno;
        if (error != EEXIST) {
            struct stat st {
            };
            if (::lstat(target.constData(), &st) == 0)
                error = EEXIST;
            else if (::rename(temp.constData(), target.constData()) == 0)
                return true;
        }
    }
    ::unlink(temp.constData());
    if (error == EEXIST)
        return false;
    throwWriteError(error);
}

namespace
{
// Saves what write puts into the file, through a temporary file that replaces the target once all of
// it is written and flushed (or directly, where only the file can be written). write returns false
// on a failed write; what it throws leaves the target as it was.
void saveEachFile(const QString& fileName, const std::function<bool(QSaveFile&)>& write)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName);
    if (!cleaningUpOnSourceError([&] { return write(file); }, [&] { file.cancelWriting(); })) {
        file.cancelWriting();
        throw EWriteError();
    }
    if (!file.commit())
        throw EWriteError();
}

// A device or a FIFO under the name is never replaced by the new file, nor a folder.
void refuseSpecialTarget(const QString& fileName)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EFCreateError(fileName);
}
} // namespace

void SaveBytesToFile(const QByteArray& data, const QString& fileName, SaveSync sync, AtLink atLink)
{
    SavePiecesToFile(piecesOf(data), fileName, sync, atLink);
}

void SavePiecesToFile(const SavePieces& data, const QString& fileName, SaveSync sync, AtLink atLink)
{
    const FileBeingWritten writing;
    if (atLink == AtLink::ReplaceLink) {
        // The link itself is replaced; anything else but a file under the name is refused.
        struct stat st {
        };
        if (::lstat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
            !S_ISLNK(st.st_mode))
            throw EFCreateError(fileName);
        saveFlushingReplacedOnly(data, fileName, atLink);
        return;
    }
    refuseSpecialTarget(fileName);
    if (sync == SaveSync::NewFilesLater) {
        saveFlushingReplacedOnly(data, fileName, atLink);
        return;
    }
    saveEachFile(fileName, [&](QSaveFile& file) {
        for (QByteArrayView piece = data(); !piece.isEmpty(); piece = data())
            if (file.write(piece.constData(), piece.size()) != piece.size())
                return false;
        return true;
    });
}

void SaveFileCopy(const FileReader& source, const QString& fileName)
{
    const FileBeingWritten writing;
    refuseSpecialTarget(fileName);
    // A piece this size keeps the copy's memory small and the number of system calls low.
    constexpr qint64 Piece = qint64(1) << 20;
    const qint64 size = source.size();
    QByteArray piece(qsizetype(std::min(Piece, std::max<qint64>(size, 1))), Qt::Uninitialized);
    saveEachFile(fileName, [&](QSaveFile& file) {
        qint64 done = 0;
        while (done < size) {
            // A hole in the source is passed over unread.
            if (const qint64 data = source.dataFrom(done); data > done) {
                if (!file.seek(data))
                    return false;
                done = data;
                continue;
            }
            const qint64 got = source.readAt(done, piece.data(), std::min<qint64>(piece.size(), size - done));
            if (got == 0)
                break; // the file shrank meanwhile: what it still has is copied
            const bool zeros =
                std::all_of(piece.cbegin(), piece.cbegin() + got, [](char c) { return c == 0; });
            if (zeros ? !file.seek(done + got) : file.write(piece.constData(), got) != got)
                return false;
            done += got;
        }
        // Zeros at the end are a hole that the size covers.
        return file.size() == done || file.resize(done);
    });
}
