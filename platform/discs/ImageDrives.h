#pragma once
// The disc images attached as drives for the program's run, in the order attached.
//
// A path on an image is written NUL, the image file's real path, NUL, then the path inside the image
// ("" for its root, "/DATA/X.QWC" below it). No real path holds a NUL byte, so such a path is never
// taken for one, and every path of the program (entry texts included) carries it unchanged.
#include "platform/discs/DiscImage.h"

#include <QByteArray>
#include <vector>

bool IsImagePath(QByteArrayView path);

// Attaches the image a file names (relative to the process's real current folder) and returns its
// root; an image already attached gives the root it has. Throws EDiscImageError when it cannot be read.
QByteArray AttachImage(const QByteArray& imageFile);
// The same for the window: the image is read on a thread of its own while this thread's event loop
// runs (the window is painted and answers), and added as a drive here once read, so that the disc
// search sees it only then. Empty, with nothing attached, when the event loops were told to end before
// it was read (the program is ending); the thread then finishes alone. Throws EDiscImageError.
QByteArray AttachImageWhileEventsRun(const QByteArray& imageFile);
// The roots of the attached images, in the order attached.
const std::vector<QByteArray>& ImageDriveRoots();

struct ImageLocation {
    const DiscImage* image = nullptr;
    const DiscImageEntry* entry = nullptr; // nullptr for the image's root
    int folder = -1;                       // the folder it is, or -1 for a file
};
// What a path on an attached image names; false when it names nothing.
bool LocateOnImage(const QByteArray& path, ImageLocation& where);
// Tells the attached image that the file a path names on it will be read soon (see
// DiscImage::willRead); nothing for a path on no image.
void WillReadOnImage(const QByteArray& path);
// Whether a path names the wave file of an audio track on an attached image.
bool IsImageAudioTrack(const QByteArray& path);
