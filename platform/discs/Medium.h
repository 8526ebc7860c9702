#pragma once
// Where an entry lives: the medium it is on (a folder, a mounted disc, an attached disc image), the root
// of that medium, and its path below the root. The disc root of a mounted disc and of an image are both
// found here, and every save asks it.
#include <QByteArray>

enum class Medium { Folder, MountedDisc, DiscImage };

struct EntryPlace {
    Medium medium = Medium::Folder;
    // The disc's root (a mount point, or an image's root path); for a file in a folder, that folder.
    QByteArray root;
    // The path below root, "/" between its folders, without a leading "/".
    QByteArray below;
};

// The place of a path; a bare name resolves against the current folder.
EntryPlace PlaceOfEntry(const QByteArray& path);
