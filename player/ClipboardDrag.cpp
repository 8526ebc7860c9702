#include "player/ClipboardDrag.h"

#include "app/Unit1.h"
#include "export/Batch.h"
#include "platform/Application.h"
#include "platform/FileSave.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/Streams.h"
#include "platform/discs/Directory.h"
#include "platform/discs/ImageDrives.h"
#include "platform/discs/Medium.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QImageWriter>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace
{
const QString PngType = QStringLiteral("image/png");
const QString ImageType = QStringLiteral("application/x-qt-image");
const QString UriListType = QStringLiteral("text/uri-list");

QByteArray pngOf(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The fastest of zlib's levels: a large picture is handed over at once, at a little more size.
    writer.setQuality(85); // zlib level 1
    writer.write(picture);
    return png;
}

QByteArray uriListOf(const QString& file)
{
    return QUrl::fromLocalFile(file).toEncoded() + "\r\n";
}

// A picture whose PNG, and PNG file, are made when a program first asks for them: putting a large
// picture on the clipboard costs what handing over the image costs.
class PictureData : public QMimeData
{
public:
    PictureData(const QImage& picture, const QString& fileName) : m_picture(picture), m_fileName(fileName) {}
    QStringList formats() const override
    {
        QStringList all{PngType, ImageType};
        if (!m_fileName.isEmpty())
            all << UriListType;
        return all;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        if (type == ImageType)
            return m_picture;
        if (type == PngType)
            return png();
        if (type == UriListType && !m_fileName.isEmpty()) {
            if (m_file.isEmpty()) {
                const QString path = HandOutFolder() + QLatin1Char('/') + m_fileName;
                try {
                    SaveBytesToFile(png(), path);
                } catch (const EError&) {
                    return QVariant();
                }
                m_file = path;
            }
            if (preferred.id() == QMetaType::QVariantList || preferred.id() == QMetaType::QUrl)
                return QVariantList{QUrl::fromLocalFile(m_file)};
            return uriListOf(m_file);
        }
        return QMimeData::retrieveData(type, preferred);
    }

private:
    const QByteArray& png() const
    {
        if (m_png.isEmpty())
            m_png = pngOf(m_picture);
        return m_png;
    }
    QImage m_picture;
    QString m_fileName;
    mutable QByteArray m_png;
    mutable QString m_file;
};

// The folder, made on first use and removed with the application object.
QTemporaryDir* handOutFolder()
{
    static QTemporaryDir* folder = nullptr;
    if (!folder) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (base.isEmpty() || !QDir(base).exists())
            base = QDir::tempPath();
        // QTemporaryDir makes the folder readable by its owner only.
        folder = new QTemporaryDir(base + QStringLiteral("/qwplayer-out-XXXXXX"));
        if (!folder->isValid()) {
            delete folder;
            folder = new QTemporaryDir();
        }
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] {
                delete folder;
                folder = nullptr;
            });
    }
    return folder;
}
} // namespace

QString HandOutFolder()
{
    return handOutFolder()->path();
}

QString HandedOutFileName(const QString& entry)
{
    // The whole-list save's own plan of this one entry: bare names lie in the current folder, full
    // paths below the disc's root.
    const QByteArray bytes = BytesFromEntryText(entry);
    QString root;
    if (bytes.startsWith('/') || IsImagePath(bytes)) {
        const EntryPlace place = PlaceOfEntry(bytes);
        if (place.medium != Medium::Folder)
            root = EntryTextFromBytes(place.root);
    }
    Batch::Options options;
    options.pictures = Batch::Pictures::Png;
    const Batch::Plan plan =
        Batch::MakePlan({entry}, EntryTextFromBytes(CurrentFolder()), root, QStringLiteral("/"), options);
    QString name = plan.items.empty() ? DisplayTextOf(ExtractFileName(entry))
                                      : ExtractFileName(plan.items.front().target);
    // A bitmap is copied as it is by the save; handed out, every picture is a PNG.
    const MediaKind* kind = MediaKindOf(EntryKindExtension(entry));
    if (kind && kind->opener == Opener::Bitmap)
        name = name.left(name.size() - ExtractFileExt(name).size()) + QStringLiteral(".png");
    return name;
}

QMimeData* PictureMimeData(const QImage& picture, const QString& fileName)
{
    return new PictureData(picture, fileName);
}

QMimeData* SoundMimeData(const QString& entry)
{
    const QString path = HandOutFolder() + QLatin1Char('/') + HandedOutFileName(entry);
    SaveFileCopy(FileReader(entry), path);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

ShownMedia::ShownMedia(TQWForm* form) : QObject(form), m_form(form)
{
    // The picture view takes its picture while the caption names the entry it came from.
    connect(form->Image1, &TImage::PictureChanged, this, [this] { m_pictureEntry = m_form->Caption(); });
    form->Image1->installEventFilter(this);
}

QMimeData* ShownMedia::mimeData(bool withFile) const
{
    if (m_form->MediaPlayer1->IsOpen())
        return SoundMimeData(m_form->MediaPlayer1->FileName);
    const QImage& picture = m_form->Image1->Picture();
    if (picture.isNull())
        return nullptr;
    return PictureMimeData(picture, withFile ? HandedOutFileName(m_pictureEntry) : QString());
}

void ShownMedia::copy() const
{
    if (QMimeData* data = mimeData(false))
        QGuiApplication::clipboard()->setMimeData(data);
}

bool ShownMedia::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressed = mouse->button() == Qt::LeftButton;
        m_pressedAt = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressed = false;
    } else if (event->type() == QEvent::MouseMove && m_pressed) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->position().toPoint() - m_pressedAt).manhattanLength() >=
            QApplication::startDragDistance()) {
            m_pressed = false;
            Application->Guard([this] {
                if (QMimeData* data = mimeData(true)) {
                    auto* drag = new QDrag(m_form->Image1);
                    drag->setMimeData(data);
                    if (data->hasImage())
                        drag->setPixmap(QPixmap::fromImage(m_form->Image1->Picture().scaled(
                            128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                    drag->exec(Qt::CopyAction);
                }
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
