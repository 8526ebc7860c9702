#include "app/WindowIcon.h"

#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace
{

// Watches the window for its first paint, then sets the icon from the event loop.
class IconAfterFirstFrame : public QObject
{
public:
    explicit IconAfterFirstFrame(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(WindowIcon());
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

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
    new IconAfterFirstFrame(window);
}
