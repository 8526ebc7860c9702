#include "platform/discs/Medium.h"

#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"

namespace
{
QByteArray withoutLeadingSlashes(QByteArray path)
{
    qsizetype from = 0;
    while (from < path.size() && path.at(from) == '/')
        ++from;
    return path.mid(from);
}
} // namespace

EntryPlace PlaceOfEntry(const QByteArray& path)
{
    const QByteArray full = AbsolutePath(path);
    EntryPlace place;
    // An image's root is its marker, its file and a second marker; the path inside follows.
    if (IsImagePath(full)) {
        const qsizetype end = full.indexOf('\0', 1);
        if (end >= 0) {
            place.medium = Medium::DiscImage;
            place.root = full.left(end + 1);
            place.below = withoutLeadingSlashes(full.mid(end + 1));
            return place;
        }
    }
    const std::vector<QByteArray> discs = MountedOpticalDrives();
    const int disc = DriveOfFolder(discs, full);
    if (disc >= 0) {
        place.medium = Medium::MountedDisc;
        place.root = discs[size_t(disc)];
        place.below = withoutLeadingSlashes(full.mid(place.root.size()));
        return place;
    }
    const qsizetype slash = full.lastIndexOf('/');
    place.root = slash <= 0 ? QByteArray("/") : full.left(slash);
    place.below = full.mid(slash + 1);
    return place;
}
