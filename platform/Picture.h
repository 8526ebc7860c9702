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

// The image view: takes the size of a picture put into it whenever both sides are positive, and
// draws it at its own scale from the top-left corner.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
