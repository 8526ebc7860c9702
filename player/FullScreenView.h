#pragma once
// The picture alone on a black ground, centred, covering the whole screen. Esc or F11 only leaves it;
// +, -, 0 and f zoom as the window's keys do. Each new picture is fitted to the screen. A dialog that
// opens while it is shown is brought above it, so that a modal box is never hidden behind it.
#include <QImage>
#include <QWidget>

class QScreen;

class FullScreenView : public QWidget
{
    Q_OBJECT
public:
    explicit FullScreenView(QWidget* owner);
    ~FullScreenView() override;

    // Covers the screen: the full-screen request, and the screen's geometry for a display without a
    // window manager to act on that request.
    void enter(QScreen* screen, const QImage& picture);
    void leave();
    bool isActive() const { return isVisible(); }

    // Takes a new picture, fitted to the screen.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom, bool smooth = false);
    void zoomIn();
    void zoomOut();
    void fit();
    // Where the picture is drawn, in the view.
    QRectF pictureRect() const;

signals:
    void left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_picture;
    double m_zoom = 1;
    bool m_smooth = false;
    int m_wheelAngle = 0;
};
