#include "platform/ImageDrives.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace
{
struct Attached {
    QByteArray root;
    std::unique_ptr<DiscImage> image;
};

std::vector<Attached>& attached()
{
    static std::vector<Attached> images;
    return images;
}

std::vector<QByteArray>& roots()
{
    static std::vector<QByteArray> list;
    return list;
}

QByteArray realPath(const QByteArray& file)
{
    char resolved[PATH_MAX];
    return ::realpath(file.constData(), resolved) ? QByteArray(resolved) : file;
}
} // namespace

bool IsImagePath(QByteArrayView path)
{
    return !path.isEmpty() && path.front() == '\0';
}

QByteArray AttachImage(const QByteArray& imageFile)
{
    const QByteArray file = realPath(imageFile);
    const QByteArray root = QByteArray(1, '\0') + file + QByteArray(1, '\0');
    for (const Attached& a : attached())
        if (a.root == root)
            return root;
    std::unique_ptr<DiscImage> image = DiscImage::Open(file);
    attached().push_back({root, std::move(image)});
    roots().push_back(root);
    return root;
}

const std::vector<QByteArray>& ImageDriveRoots()
{
    return roots();
}

bool LocateOnImage(const QByteArray& path, ImageLocation& where)
{
    if (!IsImagePath(path))
        return false;
    const qsizetype end = path.indexOf('\0', 1);
    if (end < 0)
        return false;
    const QByteArrayView root = QByteArrayView(path).first(end + 1);
    for (const Attached& a : attached()) {
        if (a.root != root)
            continue;
        where.image = a.image.get();
        return a.image->Lookup(QByteArrayView(path).sliced(end + 1), where.entry, where.folder);
    }
    return false;
}
