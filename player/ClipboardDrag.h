#pragma once
// Handing a picture or a sound to another program, by the clipboard or by a drag: a picture as PNG
// data and as Qt's image (so that every program can paste it), a drag also as a PNG file; a sound as
// its ".wav" or ".mid" file. The files are made in a private folder under the runtime folder, named
// as the whole-list save names its files, and removed when the program ends.
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QString>

class TQWForm;

// A picture as data for another program: "image/png" (encoded only when it is asked for) and the
// image. With a file name, also "text/uri-list" of a PNG of that name in the private folder, written
// when it is first asked for.
QMimeData* PictureMimeData(const QImage& picture, const QString& fileName = QString());
// A sound entry as "text/uri-list" of a copy of its file in the private folder, under the name the
// whole-list save gives it (".QWV" as ".wav", ".QWM" as ".mid"). Throws what reading or writing throws.
QMimeData* SoundMimeData(const QString& entry);
// The name a picture or a sound entry's file gets when it is handed out: the whole-list save's name,
// a picture always as ".png".
QString HandedOutFileName(const QString& entry);
// The private folder the handed-out files are made in; made on first use, removed at exit.
QString HandOutFolder();

// The main window's picture area as a drag source and Ctrl+C's copy: the shown picture, or the sound
// that is open. A left-button drag on the picture starts it; a click does what it always did.
class ShownMedia : public QObject
{
    Q_OBJECT
public:
    explicit ShownMedia(TQWForm* form);

    // What a copy or a drag gives now; nullptr when nothing is shown or open. Throws what reading the
    // sound's file throws.
    QMimeData* mimeData(bool withFile) const;
    // Puts it on the clipboard; nothing when there is nothing.
    void copy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQWForm* m_form;
    QString m_pictureEntry; // the entry the shown picture came from
    QPoint m_pressedAt;
    bool m_pressed = false;
};
