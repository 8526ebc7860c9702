/*
 * Forwards image paths and attachments to the platform context, which keeps the list of images.
 * Reading an image can also run on a second thread while the caller's event loop turns; the
 * finished image is still added on the calling thread.
 */
#include "platform/discs/ImageDrives.h"

#include "platform/Platform.h"

#include <QEventLoop>
#include <exception>
#include <mutex>
#include <thread>

bool IsImagePath(QByteArrayView path)
{
    return !path.isEmpty() && path.front() == '\0';
}

QByteArray AttachImage(const QByteArray& imageFile)
{
    return Platform().attachImage(imageFile);
}

QByteArray AttachImageWhileEventsRun(const QByteArray& imageFile)
{
    PlatformContext& platform = Platform();
    const QByteArray root = platform.imageRootOf(imageFile);
    if (platform.isAttached(root))
        return root;
    // What the reading thread hands over; the waiting side may leave before it is done.
    struct Reading {
        // Guards the fields below; shared ownership keeps them alive for whichever side finishes
        // last.
        std::mutex lock;
        QEventLoop* waiting = nullptr;
        bool done = false;
        std::unique_ptr<DiscImage> image;
        std::exception_ptr error;
    };
    const auto reading = std::make_shared<Reading>();
    QEventLoop loop;
    reading->waiting = &loop;
    std::thread([reading, read = platform.imageReader(root)] {
        std::unique_ptr<DiscImage> image;
        std::exception_ptr error;
        try {
            image = read();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(reading->lock);
        reading->image = std::move(image);
        reading->error = error;
        reading->done = true;
        // Posted under the lock, so the loop still exists. If reading ends before exec starts, the
        // queued quit waits for it.
        if (reading->waiting)
            QMetaObject::invokeMethod(reading->waiting, &QEventLoop::quit, Qt::QueuedConnection);
    }).detach();
    loop.exec();
    const std::lock_guard lock(reading->lock);
    // Cleared before the loop is destroyed, so a thread still reading will not post to it.
    reading->waiting = nullptr;
    if (!reading->done)
        return QByteArray();
    // An exception cannot cross threads by itself, so the reader's is thrown again here.
    if (reading->error)
        std::rethrow_exception(reading->error);
    platform.addImage(root, std::move(reading->image));
    return root;
}

const std::vector<QByteArray>& ImageDriveRoots()
{
    return Platform().imageRoots();
}

bool LocateOnImage(const QByteArray& path, ImageLocation& where)
{
    return Platform().locateOnImage(path, where);
}

void WillReadOnImage(const QByteArray& path)
{
    ImageLocation where;
    // The root has no entry and a folder has no file data, so neither is passed on.
    if (IsImagePath(path) && LocateOnImage(path, where) && where.entry && where.folder < 0)
        where.image->willRead(*where.entry);
}

bool IsImageAudioTrack(const QByteArray& path)
{
    ImageLocation where;
    return IsImagePath(path) && LocateOnImage(path, where) && where.entry && where.entry->track >= 0;
}
