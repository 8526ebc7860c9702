// The floors the player's window is measured against, each a bare Qt program:
//   qtpeer text                 a window of the player's size that draws one line of Japanese text
//                               in the player's font;
//   qtpeer show a.bmp b.bmp...  holds the bitmaps in memory and, on each release of space, decodes
//                               the next one and paints it at its own size from the top-left corner.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <vector>

namespace
{
class Peer : public QWidget
{
public:
    explicit Peer(std::vector<QByteArray> files) : m_files(std::move(files))
    {
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPixelSize(12);
        setFont(font);
        resize(805, 434);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        if (m_picture.isNull()) {
            painter.fillRect(rect(), palette().window());
            painter.drawText(8, 394, QStringLiteral("間隔(ms)"));
            return;
        }
        const QRect area = event->rect() & m_picture.rect();
        painter.drawImage(area.topLeft(), m_picture, area);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Space || event->isAutoRepeat() || m_files.empty())
            return;
        m_picture = QImage();
        m_picture = QImage::fromData(m_files[m_next], "BMP");
        m_next = (m_next + 1) % m_files.size();
        const QSize room = screen()->size();
        resize(std::min(m_picture.width(), room.width()), std::min(m_picture.height(), room.height()));
        update();
    }

private:
    std::vector<QByteArray> m_files;
    size_t m_next = 0;
    QImage m_picture;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);
    std::vector<QByteArray> files;
    for (int i = 2; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (f.open(QIODevice::ReadOnly))
            files.push_back(f.readAll());
    }
    Peer peer(std::move(files));
    peer.show();
    return QApplication::exec();
}
