#pragma once
// The desktop's shared thumbnail cache (the freedesktop.org Thumbnail Managing Standard): PNG files
// named by the MD5 of the file's URI under $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails), in
// "normal" (128 pixels) and "large" (256 pixels), each carrying the file's URI and modification time
// so that a changed file is made anew. File managers read and write the same files.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

namespace ThumbnailCache
{
enum class Size { Normal = 128, Large = 256 };

// The cache's own folder: $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails without it.
QString Folder();
// The file URI of an absolute path, escaped as GLib escapes it (the name the cache's MD5 is taken of).
QByteArray FileUri(const QByteArray& absolutePath);
// Where the thumbnail of a URI is kept at a size.
QString PathOf(const QByteArray& uri, Size size);

// The cached thumbnail of the file with this URI and modification time (seconds since the epoch): a
// null image when there is none, or when its Thumb::URI or Thumb::MTime do not match.
QImage Read(const QByteArray& uri, qint64 mtime, Size size);
// The text keys of a PNG file's bytes (tEXt, zTXt and iTXt chunks before the pixels), as other
// programs write them.
QHash<QByteArray, QByteArray> TextKeys(const QByteArray& png);
// Stores a thumbnail (no larger than the size) with the keys the standard asks for: written into a
// temporary file of the cache folder and renamed into place, the file readable by its owner only,
// the folders made private. False when it could not be stored.
bool Write(const QImage& thumbnail, const QByteArray& uri, qint64 mtime, qint64 fileSize, Size size);
} // namespace ThumbnailCache
