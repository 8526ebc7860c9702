#pragma once
// Saving bytes as a file: whole or not at all, never a partial file under the name.
#include "platform/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

// Writes the bytes to the file through a temporary file in the same folder that replaces the target
// only once every byte is written and flushed; an existing target keeps its permissions and a link is
// written through. Where the folder cannot be written but the file can, writes the file directly.
// Throws the create error naming the path, or the write error; a failed write leaves an existing
// target as it was.
// With EachFile the data always reaches the disk before the rename. With NewFilesLater (for a batch of
// many files) only a file that replaces another is flushed first; a new file is renamed into place at
// once and reaches the disk with the system's own write-back, which saves a disk flush per file.
enum class SaveSync { EachFile, NewFilesLater };
// What a link under the name gets: the bytes written into the file it names (a target the user
// picked), or replaced itself by a regular file, its target left as it was (a batch, which writes
// only inside its own folder). With ReplaceLink anything under the name but a file or a link is
// refused, the target's folder must be writable, and the save flushes as NewFilesLater does.
enum class AtLink { WriteThrough, ReplaceLink };
// The write error of a save that found no room on the disk (or in the user's quota).
class EDiskFull : public EWriteError
{
};
void SaveBytesToFile(const QByteArray& data, const QString& fileName, SaveSync sync = SaveSync::EachFile,
                     AtLink atLink = AtLink::WriteThrough);

class FileReader;
// Saves a copy of the file's bytes as SaveBytesToFile saves bytes (SaveSync::EachFile), whatever its
// size: it is read and written a bounded piece at a time, and a piece of zeros is left as a hole, so
// that a sparse file stays sparse; a hole the file system tells of is not even read. Throws the create
// error naming the path, the read error or the write error; after any of them an existing target is
// as it was.
void SaveFileCopy(const FileReader& source, const QString& fileName);

// Saves the bytes under a name that nothing has yet, for a batch of many new files. The file appears
// under the name only once every byte is written, and reaches the disk with the system's own
// write-back. Nothing is ever replaced: false, leaving nothing behind, when the name is taken (by a
// file, a link, a folder or anything else). Throws the create error naming the path, or the write
// error. Where the file system has files of no name, the file is one until it is linked in under the
// name; elsewhere, or with TemporaryName, it is written under a temporary name beside the target.
enum class NewFileWay { Best, TemporaryName };
bool SaveBytesToNewFile(const QByteArray& data, const QString& fileName, NewFileWay way = NewFileWay::Best);

// The bytes of a file being saved, a piece at a time, for a file too large to hold: each call gives
// the next piece, empty at the end; a piece stays valid until the next call. An error the pieces'
// source throws leaves nothing behind (an existing target as it was) and goes on to the caller.
using SavePieces = std::function<QByteArrayView()>;
void SavePiecesToFile(const SavePieces& data, const QString& fileName, SaveSync sync = SaveSync::EachFile,
                      AtLink atLink = AtLink::WriteThrough);
bool SavePiecesToNewFile(const SavePieces& data, const QString& fileName, NewFileWay way = NewFileWay::Best);
