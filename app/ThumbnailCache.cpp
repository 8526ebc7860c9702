#include "app/ThumbnailCache.h"

#include "app/Thumbnail.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
constexpr qint64 MostBytes = 4 << 20;

// A zlib stream of a text chunk; short texts only.
QByteArray inflated(QByteArrayView compressed)
{
    QByteArray out(4096, Qt::Uninitialized);
    uLongf length = uLongf(out.size());
    if (::uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                     reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size())) != Z_OK)
        return QByteArray();
    out.resize(qsizetype(length));
    return out;
}

const QString UriKey = QStringLiteral("Thumb::URI");
const QString MTimeKey = QStringLiteral("Thumb::MTime");
const QString SizeKey = QStringLiteral("Thumb::Size");
const QString SoftwareKey = QStringLiteral("Software");

QString folderOf(ThumbnailCache::Size size)
{
    return ThumbnailCache::Folder() +
           (size == ThumbnailCache::Size::Large ? QStringLiteral("/large") : QStringLiteral("/normal"));
}

// Makes the folder and its parents that are missing, each readable by its owner only.
bool makePrivateFolder(const QByteArray& path)
{
    struct stat info {
    };
    if (::stat(path.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makePrivateFolder(path.left(slash)))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}
} // namespace

namespace ThumbnailCache
{
QString Folder()
{
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is not to be used: the cache is then the one under the home folder.
    if (!cache.isEmpty() && cache.startsWith('/'))
        return QFile::decodeName(cache) + QStringLiteral("/thumbnails");
    return QDir::homePath() + QStringLiteral("/.cache/thumbnails");
}

QByteArray FileUri(const QByteArray& absolutePath)
{
    // GLib's path escaping: letters, digits and these are kept, every other byte is %XX.
    static const QByteArray kept = QByteArrayLiteral("!$&'()*+,-./:=@_~");
    QByteArray uri = QByteArrayLiteral("file://");
    uri.reserve(uri.size() + absolutePath.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : absolutePath) {
        const auto u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kept.contains(c)) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 15];
        }
    }
    return uri;
}

QString PathOf(const QByteArray& uri, Size size)
{
    const QByteArray md5 = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex();
    return folderOf(size) + QLatin1Char('/') + QString::fromLatin1(md5) + QStringLiteral(".png");
}

QImage Read(const QByteArray& uri, qint64 mtime, Size size)
{
    QFile file(PathOf(uri, size));
    // A thumbnail of 256 x 256 pixels is far smaller; anything larger is not one of ours to read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MostBytes)
        return QImage();
    const QByteArray png = file.readAll();
    const QHash<QByteArray, QByteArray> keys = TextKeys(png);
    if (keys.value(UriKey.toLatin1()) != uri || keys.value(MTimeKey.toLatin1()) != QByteArray::number(mtime))
        return QImage();
    QImage image = QImage::fromData(png, "PNG");
    if (image.width() > int(size) || image.height() > int(size))
        return QImage();
    return image;
}

QHash<QByteArray, QByteArray> TextKeys(const QByteArray& png)
{
    QHash<QByteArray, QByteArray> keys;
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return keys;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > quint32(png.size() - at - 12))
            break;
        const QByteArrayView type(png.constData() + at + 4, 4);
        const QByteArrayView data(png.constData() + at + 8, qsizetype(length));
        at += 12 + qsizetype(length);
        if (type == "IDAT")
            break; // the keys are written before the pixels
        const qsizetype zero = data.indexOf('\0');
        if (zero <= 0)
            continue;
        const QByteArray key = data.first(zero).toByteArray();
        if (type == "tEXt") {
            keys.insert(key, data.sliced(zero + 1).toByteArray());
        } else if (type == "zTXt" && zero + 2 <= data.size() && data.at(zero + 1) == 0) {
            keys.insert(key, inflated(data.sliced(zero + 2)));
        } else if (type == "iTXt" && zero + 3 <= data.size()) {
            // key, compressed flag, method, language, translated key, text
            const bool compressed = data.at(zero + 1) != 0;
            const qsizetype language = data.indexOf('\0', zero + 3);
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated < 0)
                continue;
            const QByteArrayView text = data.sliced(translated + 1);
            keys.insert(key, compressed ? inflated(text) : text.toByteArray());
        }
    }
    return keys;
}

bool Write(const QImage& thumbnail, const QByteArray& uri, qint64 mtime, qint64 fileSize, Size size)
{
    if (thumbnail.isNull() || thumbnail.width() > int(size) || thumbnail.height() > int(size))
        return false;
    const bool alpha = thumbnail.hasAlphaChannel();
    const QImage rows = thumbnail.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    std::vector<uchar> pixels;
    const int channels = alpha ? 4 : 3;
    const size_t line = size_t(rows.width()) * size_t(channels);
    pixels.resize(line * size_t(rows.height()));
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(pixels.data() + line * size_t(y), rows.constScanLine(y), line);
    std::vector<uchar> encoded;
    if (!EncodePng(pixels.data(), rows.width(), rows.height(), channels,
                   {{UriKey.toLatin1(), uri},
                    {MTimeKey.toLatin1(), QByteArray::number(mtime)},
                    {SizeKey.toLatin1(), QByteArray::number(fileSize)},
                    {SoftwareKey.toLatin1(), QByteArrayLiteral("qwplayer")}},
                   encoded))
        return false;
    const QByteArray png(reinterpret_cast<const char*>(encoded.data()), qsizetype(encoded.size()));
    const QByteArray folder = QFile::encodeName(folderOf(size));
    if (!makePrivateFolder(folder))
        return false;
    // mkstemp makes the file readable and writable by its owner only, as the standard asks.
    QByteArray temporary = folder + "/.qwplayer-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, png);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed ||
        std::rename(temporary.constData(), QFile::encodeName(PathOf(uri, size)).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}
} // namespace ThumbnailCache
