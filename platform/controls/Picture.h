#pragma once
// The picture view and the bitmap reader behind it.
#include <QImage>
#include <QWidget>

class TMemoryStream;

// Decodes a Windows bitmap file image. Empty data gives an empty picture. Data shorter than its
// headers need raises the stream read error; data that is not a valid bitmap (no "BM", a plane count
// other than 1, a picture the reader refuses, or one larger than the reader's 1 GiB limit) raises the
// invalid-bitmap error before anything large is allocated.
QImage ReadBitmap(const QByteArray& data);

// The zoom steps of the picture view: 2, 3, 4 ... 16 above 1:1, halves below it down to 1/16. The
// next step above (direction 1) or below (-1) a zoom; the zoom itself at either end.
double ZoomStep(double zoom, int direction);
// The zoom that fits a picture into an area, aspect kept: in whole steps when it is smaller than the
// area, the exact factor when it is larger; 1 for an empty picture or area.
double FitZoom(QSize picture, QSize area);

// The image view: takes the size of a picture put into it whenever both sides are positive, and
// draws it at its own scale from the top-left corner. Zoomed, it is the picture's size times the
// zoom and draws only the exposed source pixels, scaled nearest-neighbour unless smooth is asked for;
// a new picture returns it to 1:1.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    void LoadFromStream(TMemoryStream& stream);
    void LoadFromFile(const QString& fileName);
    void SetPicture(QImage picture);
    // Lets the picture's memory go without showing anything new; a new picture follows.
    void ReleasePicture() { m_picture = QImage(); }
    const QImage& Picture() const { return m_picture; }
    int Width() const { return width(); }
    int Height() const { return height(); }
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom, bool smooth = false);

signals:
    // The picture has been put into the view.
    void PictureChanged();
    void ZoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QSize m_naturalSize; // the view's size at 1:1
    double m_zoom = 1;
    bool m_smooth = false;
};
