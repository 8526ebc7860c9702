#include "app/Thumbnail.h"

#include "platform/Messages.h"
#include "platform/Names.h"
#include "player/PackedPicture.h"

#include <QSize>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using namespace ThumbnailText;

// The file manager runs the thumbnailer on every file it shows; a picture beyond this many pixels
// (a 4096 x 4096 or 16384 x 1024 picture is the largest) could keep it busy for longer than a second.
constexpr qint64 LargestPixels = qint64(4096) * 4096;
constexpr int LargestSize = 4096;
// The most a picture within that limit can need: the header, the colour table and 3 bytes a pixel.
constexpr qint64 LargestFile = PackedPicture::HeaderSize + PackedPicture::ColourTableSize + LargestPixels * 3;

// An open file descriptor, closed at the end of the scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The file's bytes, read once into memory. A file cut short meanwhile gives what it still holds (a
// mapping of it would end the process on the first page past its new end).
class Contents
{
public:
    Contents(int fd, qint64 length)
    {
        try {
            m_bytes.resize(size_t(length));
        } catch (const std::bad_alloc&) {
            m_valid = false;
            return;
        }
        size_t done = 0;
        while (done < m_bytes.size()) {
            const ssize_t got = ::pread(fd, m_bytes.data() + done, m_bytes.size() - done, off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                m_valid = false;
                return;
            }
            if (got == 0)
                break;
            done += size_t(got);
        }
        m_bytes.resize(done);
    }
    bool isValid() const { return m_valid; }
    const uchar* data() const { return m_bytes.data(); }
    qint64 size() const { return qint64(m_bytes.size()); }

private:
    std::vector<uchar> m_bytes;
    bool m_valid = true;
};

// A packed picture's pixels where the file holds them: rows bottom-up, 3 bytes a pixel (blue, green,
// red) or one index into the colour table in front of them. What a short file does not hold is zeros,
// as the conversion to a bitmap fills it.
struct Source {
    int width = 0;
    int height = 0;
    bool indexed = false;
    const uchar* body = nullptr; // the bytes after the header
    qint64 delivered = 0;        // how many of them the file holds
    quint32 colours[256] = {};   // 0x00RRGGBB

    int bytesPerPixel() const { return indexed ? 1 : 3; }
    qint64 rowsStart() const { return indexed ? PackedPicture::ColourTableSize : 0; }
    // Row y counted from the top; scratch holds a row the file holds only part of.
    const uchar* row(int y, std::vector<uchar>& scratch) const
    {
        const qint64 length = qint64(width) * bytesPerPixel();
        const qint64 at = rowsStart() + qint64(height - 1 - y) * length;
        if (at + length <= delivered)
            return body + at;
        scratch.assign(size_t(length), 0);
        if (at < delivered)
            std::memcpy(scratch.data(), body + at, size_t(delivered - at));
        return scratch.data();
    }
};

// Whether the picture is one the window would show, within the thumbnail's bounds; fills in source
// from the header. The rules are the conversion's (the body the header implies, the recorded length
// of a short file) and the bitmap reader's (a positive size, rows that need no padding to four bytes,
// as the body carries none).
bool readSource(const uchar* file, qint64 fileSize, Source& source)
{
    using namespace PackedPicture;
    if (fileSize < HeaderSize)
        return false;
    const Header header = ReadHeader(QByteArrayView(file, HeaderSize));
    if (header.width <= 0 || header.height <= 0 || qint64(header.width) > LargestPixels / header.height)
        return false;
    const qint64 body = BodyLength(header);
    if (body < 0 || body > LargestBody || header.width % 4 != 0)
        return false;
    const qint64 delivered = std::clamp<qint64>(fileSize - HeaderSize, 0, body);
    if (!ShortBodyAccepted(header, body, delivered))
        return false;
    source.width = header.width;
    source.height = header.height;
    source.indexed = header.paletteFlag != 0;
    source.body = file + HeaderSize;
    source.delivered = delivered;
    if (source.indexed)
        for (int i = 0; i < 256; ++i) {
            uchar entry[4] = {};
            const qint64 at = qint64(i) * 4;
            if (at < delivered)
                std::memcpy(entry, source.body + at, size_t(std::min<qint64>(4, delivered - at)));
            source.colours[i] = quint32(entry[2]) << 16 | quint32(entry[1]) << 8 | entry[0];
        }
    return true;
}

// The picture scaled to width x height (no larger than its own) in one pass, each pixel the mean of
// the source pixels its box covers; red, green, blue bytes, rows top-down.
std::vector<uchar> scaled(const Source& source, int width, int height)
{
    std::vector<int> columnStart(size_t(width) + 1);
    for (int x = 0; x <= width; ++x)
        columnStart[size_t(x)] = int(qint64(x) * source.width / width);
    std::vector<uchar> out(size_t(width) * height * 3);
    std::vector<quint64> sums(size_t(width) * 3);
    std::vector<uchar> scratch;
    for (int y = 0; y < height; ++y) {
        const int top = int(qint64(y) * source.height / height);
        const int bottom = int(qint64(y + 1) * source.height / height);
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = top; sy < bottom; ++sy) {
            const uchar* line = source.row(sy, scratch);
            for (int x = 0; x < width; ++x) {
                quint64 red = 0, green = 0, blue = 0;
                for (int sx = columnStart[size_t(x)]; sx < columnStart[size_t(x) + 1]; ++sx) {
                    if (source.indexed) {
                        const quint32 c = source.colours[line[sx]];
                        red += c >> 16;
                        green += (c >> 8) & 0xff;
                        blue += c & 0xff;
                    } else {
                        const uchar* p = line + qint64(sx) * 3;
                        blue += p[0];
                        green += p[1];
                        red += p[2];
                    }
                }
                sums[size_t(x) * 3] += red;
                sums[size_t(x) * 3 + 1] += green;
                sums[size_t(x) * 3 + 2] += blue;
            }
        }
        uchar* to = out.data() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const quint64 count =
                quint64(bottom - top) * quint64(columnStart[size_t(x) + 1] - columnStart[size_t(x)]);
            for (int c = 0; c < 3; ++c)
                to[x * 3 + c] = uchar((sums[size_t(x) * 3 + c] + count / 2) / count);
        }
    }
    return out;
}

void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uchar>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

} // namespace

namespace
{
// The encoder's run. Holds nothing that needs a destructor, as the encoder's errors return here through
// longjmp.
bool encodeRows(const uchar* pixels, int width, int height, int channels, png_text* chunks, int chunkCount,
                std::vector<uchar>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (chunkCount > 0)
        png_set_text(png, info, chunks, chunkCount);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + size_t(y) * size_t(width) * size_t(channels));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool EncodePng(const uchar* pixels, int width, int height, int channels,
               const std::vector<std::pair<QByteArray, QByteArray>>& texts, std::vector<uchar>& out)
{
    std::vector<png_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        chunks[i] = png_text{};
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(texts[i].first.constData());
        chunks[i].text = const_cast<char*>(texts[i].second.constData());
        chunks[i].text_length = size_t(texts[i].second.size());
    }
    return encodeRows(pixels, width, height, channels, chunks.data(), int(chunks.size()), out);
}

namespace
{
// The bytes written under the name in one write; nothing is left behind when that fails.
bool writeFile(const QByteArray& name, const std::vector<uchar>& bytes)
{
    const Descriptor file(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::unlink(name.constData());
            return false;
        }
        done += size_t(put);
    }
    return true;
}
} // namespace

qint64 ThumbnailLargestFile()
{
    return LargestFile;
}

bool ScalePackedPicture(const uchar* file, qint64 size, int side, ScaledPicture& out)
{
    Source source;
    if (side <= 0 || !readSource(file, size, source))
        return false;
    // The thumbnail's size: fitted in side x side, at least one pixel each way, through twice the side
    // first for a picture more than four times larger, so that every picture keeps the size it has
    // always had.
    const auto fit = [](QSize from, int edge) {
        return from.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
    QSize box(source.width, source.height);
    if (box.width() > side || box.height() > side) {
        if (box.width() > 4 * side || box.height() > 4 * side)
            box = fit(box, 2 * side);
        box = fit(box, side);
    }
    out.width = box.width();
    out.height = box.height();
    out.rgb = scaled(source, box.width(), box.height());
    return true;
}

bool MakeThumbnail(const QString& input, const QString& output, int size)
{
    // Only a regular file of a size a thumbnail can come from is read: a pipe or a device named like a
    // picture would never end, and a vast file would take long to read for nothing. Opening does not
    // wait for a pipe's writer.
    const Descriptor file(::open(BytesFromEntryText(input).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {
    };
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > LargestFile)
        return false;
    const Contents bytes(file.get(), info.st_size);
    ScaledPicture picture;
    if (!bytes.isValid() || !ScalePackedPicture(bytes.data(), bytes.size(), size, picture))
        return false;
    std::vector<uchar> png;
    png.reserve(picture.rgb.size() / 4 + 1024);
    if (!EncodePng(picture.rgb.data(), picture.width, picture.height, 3, {}, png))
        return false;
    return writeFile(BytesFromEntryText(output), png);
}

int RunThumbnail(int argc, char** argv)
{
    int size = 0;
    QStringList paths;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(a, "-s") == 0 && i + 1 < argc) {
            bool ok = false;
            size = QByteArray(argv[++i]).toInt(&ok);
            if (!ok)
                size = 0;
        } else if (options && a[0] == '-' && a[1] != '\0') {
            size = 0;
            break;
        } else {
            paths << EntryTextFromBytes(QByteArray(a));
        }
    }
    if (size <= 0 || size > LargestSize || paths.size() != 2) {
        std::fputs(UsageText.toString().toUtf8().constData(), stderr);
        return 2;
    }
    return MakeThumbnail(paths[0], paths[1], size) ? 0 : 1;
}
