#include "app/WindowIcon.h"

#include "platform/controls/Controls.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

QIcon WindowIcon()
{
    // Read as PNG without asking every image plugin whether it knows the file: asking loads them
    // all, and the libraries they need.
    QIcon icon;
    for (const char* name : {":/icons/qwplayer-48.png", ":/icons/qwplayer-256.png"}) {
        QImageReader reader(QString::fromLatin1(name), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void SetWindowIconAfterFirstFrame(QWidget* window)
{
    AfterFirstFrame(window, window, [] { QApplication::setWindowIcon(WindowIcon()); });
}
