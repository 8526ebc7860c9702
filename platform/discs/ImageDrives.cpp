#include "platform/discs/ImageDrives.h"

#include "platform/Platform.h"

bool IsImagePath(QByteArrayView path)
{
    return !path.isEmpty() && path.front() == '\0';
}

QByteArray AttachImage(const QByteArray& imageFile)
{
    return Platform().attachImage(imageFile);
}

const std::vector<QByteArray>& ImageDriveRoots()
{
    return Platform().imageRoots();
}

bool LocateOnImage(const QByteArray& path, ImageLocation& where)
{
    return Platform().locateOnImage(path, where);
}

bool IsImageAudioTrack(const QByteArray& path)
{
    ImageLocation where;
    return IsImagePath(path) && LocateOnImage(path, where) && where.entry && where.entry->track >= 0;
}
