// The picture view's zoom and full screen, the now-playing line, the keys and the tooltips, through
// the real window: each key as a user presses it, and the controls that keep their own keys.
#include "TestSupport.h"
#include "platform/Remembered.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

namespace
{
// A 24-bit packed picture in which every pixel differs from its neighbours.
QByteArray patterned(int width, int height)
{
    QByteArray body(qsizetype(width) * height * 3, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char((i * 37 + i / 3 * 11) & 0xFF);
    return packedPicture(width, height, 0, body);
}
// A mono 16-bit wave of a tone, seconds long.
QByteArray tone(double seconds)
{
    const int rate = 22050;
    const qint32 frames = qint32(seconds * rate);
    QByteArray data(qsizetype(frames) * 2, '\0');
    for (qint32 i = 0; i < frames; ++i) {
        const qint16 v = qint16(8000 * std::sin(i * 2 * M_PI * 440 / rate));
        data[2 * i] = char(v & 0xFF);
        data[2 * i + 1] = char((v >> 8) & 0xFF);
    }
    auto le = [](quint32 v, int n) {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    return "RIFF" + le(quint32(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(quint32(data.size()), 4) + data;
}

void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, key, mods);
}

struct Keys {
    QList<QPair<int, int>> list; // key, modifiers
};
} // namespace
Q_DECLARE_METATYPE(Keys)

class TestViewKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        m_start = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        writeFile(QStringLiteral("a.QWC"), patterned(4, 3));
        writeFile(QStringLiteral("b.QWC"), patterned(200, 100));
        writeFile(QStringLiteral("c.QWC"), patterned(200, 100));
        writeFile(QStringLiteral("big.QWC"), patterned(1000, 500));
        writeFile(QStringLiteral("d.QWV"), tone(1.6));
        writeFile(QStringLiteral("long.QWV"), tone(30));
        writeFile(QStringLiteral("e.bmp"), QByteArray("XX") + QByteArray(100, '\0'));
        QDir().mkdir(QStringLiteral("sub"));
    }
    void cleanupTestCase()
    {
        Application->DestroyMainForm();
        QDir::setCurrent(m_start);
    }
    void init()
    {
        QDir::setCurrent(m_dir.path());
        f = freshWindow();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        f->FileListBox->setFocus();
    }

    // ---- pure steps

    void zoomSteps_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("expected");
        QTest::newRow("1 up") << 1.0 << 1 << 2.0;
        QTest::newRow("2 up") << 2.0 << 1 << 3.0;
        QTest::newRow("4 up") << 4.0 << 1 << 5.0;
        QTest::newRow("16 stays") << 16.0 << 1 << 16.0;
        QTest::newRow("1 down halves") << 1.0 << -1 << 0.5;
        QTest::newRow("1/2 down") << 0.5 << -1 << 0.25;
        QTest::newRow("1/16 stays") << 1.0 / 16 << -1 << 1.0 / 16;
        QTest::newRow("3 down") << 3.0 << -1 << 2.0;
        QTest::newRow("fitted 0.7 up") << 0.7 << 1 << 1.0;
        QTest::newRow("fitted 0.7 down") << 0.7 << -1 << 0.5;
    }
    void zoomSteps()
    {
        QFETCH(double, zoom);
        QFETCH(int, direction);
        QFETCH(double, expected);
        QCOMPARE(ZoomStep(zoom, direction), expected);
    }

    void fitZoom_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("expected");
        QTest::newRow("320x200 in 640x430: whole 2") << QSize(320, 200) << QSize(640, 430) << 2.0;
        QTest::newRow("320x200 on 1600x1000: whole 5") << QSize(320, 200) << QSize(1600, 1000) << 5.0;
        QTest::newRow("exact size") << QSize(640, 430) << QSize(640, 430) << 1.0;
        QTest::newRow("wider than the area: exact factor") << QSize(1280, 400) << QSize(640, 430) << 0.5;
        QTest::newRow("taller decides") << QSize(100, 1000) << QSize(640, 430) << 0.43;
        QTest::newRow("tiny picture stops at 16") << QSize(4, 3) << QSize(1600, 1000) << 16.0;
        QTest::newRow("empty picture") << QSize() << QSize(640, 430) << 1.0;
    }
    void fitZoom()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(double, expected);
        QVERIFY(std::abs(FitZoom(picture, area) - expected) < 1e-9);
    }

    void nowPlayingTexts_data()
    {
        QTest::addColumn<double>("played");
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("as the line shows it") << 12.7 << 63.2 << QStringLiteral("♪ TUNE.QWM 0:12 / 1:03");
        QTest::newRow("start") << 0.0 << 5.0 << QStringLiteral("♪ TUNE.QWM 0:00 / 0:05");
        QTest::newRow("never past the length") << 7.0 << 5.5 << QStringLiteral("♪ TUNE.QWM 0:05 / 0:05");
        QTest::newRow("hours") << 3725.0 << 7200.0 << QStringLiteral("♪ TUNE.QWM 1:02:05 / 2:00:00");
        QTest::newRow("length unknown") << 61.0 << -1.0 << QStringLiteral("♪ TUNE.QWM 1:01");
    }
    void nowPlayingTexts()
    {
        QFETCH(double, played);
        QFETCH(double, length);
        QFETCH(QString, text);
        QCOMPARE(NowPlayingText(QStringLiteral("TUNE.QWM"), played, length), text);
    }

    // ---- zoom in the window

    void zoomKeys_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<double>("zoom");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+Plus twice") << Keys{{{Qt::Key_Plus, ctrl}, {Qt::Key_Plus, ctrl}}} << 3.0;
        QTest::newRow("Ctrl+= twice") << Keys{{{Qt::Key_Equal, ctrl}, {Qt::Key_Equal, ctrl}}} << 3.0;
        QTest::newRow("keypad plus") << Keys{{{Qt::Key_Plus, ctrl | Qt::KeypadModifier}}} << 2.0;
        QTest::newRow("Ctrl+Minus halves") << Keys{{{Qt::Key_Minus, ctrl}}} << 0.5;
        QTest::newRow("Ctrl+0 back to 1:1") << Keys{{{Qt::Key_Plus, ctrl}, {Qt::Key_0, ctrl}}} << 1.0;
        QTest::newRow("plain plus is the list's") << Keys{{{Qt::Key_Plus, 0}}} << 1.0;
    }
    void zoomKeys()
    {
        QFETCH(Keys, keys);
        QFETCH(double, zoom);
        open(QStringLiteral("a.QWC"));
        const int width = f->Width();
        f->FileListBox->setFocus();
        for (const auto& [key, mods] : keys.list)
            press(f->FileListBox, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(f->Image1->Zoom(), zoom);
        const QImage picture = f->Image1->Picture();
        QCOMPARE(f->Image1->size(), QSize(int(std::lround(4 * zoom)), int(std::lround(3 * zoom))));
        QCOMPARE(f->Width(), width); // zooming never refits the window
        if (zoom >= 1 && zoom == std::floor(zoom)) {
            // Each source pixel is a zoom x zoom block.
            const QImage shown = f->Image1->grab().toImage();
            const int z = int(zoom);
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    QCOMPARE(shown.pixel(x, y), picture.pixel(x / z, y / z));
        }
    }

    void fitKeyFitsThePictureToTheView_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("size");
        // In a picture area of 640 x 430 (the frame of 2 on each side taken off 644 x 434).
        QTest::newRow("smaller: whole steps") << "b.QWC" << 3.0 << QSize(600, 300);
        QTest::newRow("larger: exact factor") << "big.QWC" << 0.64 << QSize(640, 320);
    }
    void fitKeyFitsThePictureToTheView()
    {
        QFETCH(QString, entry);
        QFETCH(double, zoom);
        QFETCH(QSize, size);
        open(entry);
        f->resize(805, 434);
        press(f->FileListBox, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(std::abs(f->Image1->Zoom() - zoom) < 1e-9);
        QCOMPARE(f->Image1->size(), size);
        QCOMPARE(f->ScrollBox1->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(f->ScrollBox1->verticalScrollBar()->maximum(), 0);
    }

    void zoomedBarsFollowAndTheNextPictureReturnsToTheFitting()
    {
        open(QStringLiteral("b.QWC"));
        const int fitted = f->Width();
        QVERIFY(!f->ScrollBox1->HorzScrollBar()->Visible());
        press(f->FileListBox, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f->Image1->size(), QSize(400, 200));
        QCOMPARE(f->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QVERIFY(f->ScrollBox1->horizontalScrollBar()->maximum() > 0);
        f->ScrollBox1->horizontalScrollBar()->setValue(50);
        press(f->FileListBox, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(f->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(f->ScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // At 1:1 the hidden bars give no scrolling again: the picture is back at its left edge.
        QCOMPARE(f->ScrollBox1->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(f->ScrollBox1->horizontalScrollBar()->value(), 0);
        QCOMPARE(f->Image1->mapTo(f->ScrollBox1->viewport(), QPoint(0, 0)), QPoint(0, 0));

        press(f->FileListBox, Qt::Key_Plus, Qt::ControlModifier);
        open(QStringLiteral("c.QWC"));
        QCOMPARE(f->Image1->Zoom(), 1.0);
        QCOMPARE(f->Image1->size(), QSize(200, 100));
        QCOMPARE(f->Width(), fitted);
        QCOMPARE(f->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!f->ScrollBox1->VertScrollBar()->Visible());
    }

    void ctrlWheelZoomsAboutThePointer()
    {
        open(QStringLiteral("b.QWC"));
        QWidget* view = f->ScrollBox1->viewport();
        const QPoint at(150, 50);
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QCOMPARE(f->Image1->Zoom(), 2.0);
        // The picture's point (150, 50) is still under the pointer: at (300, 100) of the zoomed view.
        QCOMPARE(f->ScrollBox1->horizontalScrollBar()->value(), 150);
        QCOMPARE(f->Image1->mapTo(view, QPoint(300, 100)).x(), at.x());
        QWheelEvent back(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &back);
        QCOMPARE(f->Image1->Zoom(), 1.0);
        // A wheel without Ctrl scrolls as before and does not zoom.
        QWheelEvent plain(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &plain);
        QCOMPARE(f->Image1->Zoom(), 1.0);
    }

    void pictureAreaMenu_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("in the window") << false;
        QTest::newRow("in full screen") << true;
    }
    void pictureAreaMenu()
    {
        QFETCH(bool, fullScreen);
        open(QStringLiteral("b.QWC"));
        if (fullScreen)
            press(f->FileListBox, Qt::Key_F11);
        QStringList texts;
        QTimer::singleShot(100, this, [&texts] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
                // As a user would: pick "拡大".
                menu->actions().first()->trigger();
                menu->close();
            }
        });
        QWidget* area = fullScreen ? static_cast<QWidget*>(f->FullScreenView1) : f->ScrollBox1->viewport();
        const double before = fullScreen ? f->FullScreenView1->zoom() : f->Image1->Zoom();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), area->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(area, &event);
        QCOMPARE(texts, QStringList({QStringLiteral("拡大"),
                                     QStringLiteral("縮小"),
                                     QStringLiteral("等倍表示"),
                                     QStringLiteral("表示領域に合わせる"),
                                     QStringLiteral("-"),
                                     QStringLiteral("全画面表示"),
                                     QStringLiteral("再生中のファイル名と時間を表示"),
                                     QStringLiteral("-"),
                                     QStringLiteral("一時停止／再開"),
                                     QStringLiteral("5 秒戻す"),
                                     QStringLiteral("5 秒進める"),
                                     QStringLiteral("音量を下げる"),
                                     QStringLiteral("音量を上げる"),
                                     QStringLiteral("-"),
                                     QStringLiteral("サムネイル一覧"),
                                     QStringLiteral("コピー"),
                                     QStringLiteral("-"),
                                     QStringLiteral("サウンドフォントを選ぶ…"),
                                     QStringLiteral("既定のサウンドフォントに戻す"),
                                     QStringLiteral("MIDI のリバーブ"),
                                     QStringLiteral("MIDI のコーラス")}));
        QVERIFY(ZoomStep(before, 1) != before);
        if (fullScreen) {
            QCOMPARE(f->FullScreenView1->zoom(), ZoomStep(before, 1));
            QCOMPARE(f->Image1->Zoom(), 1.0);
            f->FullScreenView1->leave();
        } else {
            QCOMPARE(f->Image1->Zoom(), ZoomStep(before, 1));
        }
    }

    // ---- full screen

    void fullScreenShowsThePictureAloneAndEscLeaves()
    {
        open(QStringLiteral("b.QWC"));
        const int fitted = f->Width();
        press(f->FileListBox, Qt::Key_F11);
        FullScreenView* fs = f->FullScreenView1;
        QVERIFY(fs->isVisible());
        const QRect screen = f->screen()->geometry();
        QCOMPARE(fs->geometry(), screen);
        const double zoom = FitZoom(QSize(200, 100), screen.size());
        QCOMPARE(fs->zoom(), zoom);
        const QImage shown = fs->grab().toImage();
        QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));
        const QRectF at = fs->pictureRect();
        QCOMPARE(at.center(), QRectF(screen).translated(-screen.topLeft()).center());
        // Each source pixel is a whole block, here that of source pixel (10, 20).
        const QImage picture = f->Image1->Picture();
        const int z = int(zoom);
        for (int dy = 0; dy < z; ++dy)
            for (int dx = 0; dx < z; ++dx)
                QCOMPARE(shown.pixel(int(at.x()) + 10 * z + dx, int(at.y()) + 20 * z + dy),
                         picture.pixel(10, 20));

        // Plain keys zoom here, where nothing takes text.
        QTest::keyClick(fs, Qt::Key_Minus);
        QCOMPARE(fs->zoom(), ZoomStep(zoom, -1));
        QTest::keyClick(fs, Qt::Key_F);
        QCOMPARE(fs->zoom(), zoom);
        QTest::keyClick(fs, Qt::Key_0);
        QCOMPARE(fs->zoom(), 1.0);

        // Esc only leaves full screen: the picture and the window stay as they were.
        f->PlaySB->SetDown(true);
        QTest::keyClick(fs, Qt::Key_Escape);
        QVERIFY(!fs->isVisible());
        QVERIFY(f->PlaySB->Down());
        QCOMPARE(f->Width(), fitted);
        QCOMPARE(f->Image1->size(), QSize(200, 100));
        press(f->FileListBox, Qt::Key_F11);
        QVERIFY(fs->isVisible());
        QTest::keyClick(fs, Qt::Key_F11);
        QVERIFY(!fs->isVisible());
    }

    void slideShowInFullScreenFitsEachPicture()
    {
        open(QStringLiteral("a.QWC"));
        press(f->FileListBox, Qt::Key_F11);
        FullScreenView* fs = f->FullScreenView1;
        const QSize screen = f->screen()->geometry().size();
        QCOMPARE(fs->zoom(), FitZoom(QSize(4, 3), screen));
        f->RadioGroup1->SetItemIndex(0);
        f->TimerEdit->SetText(QStringLiteral("50"));
        f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("b.QWC")));
        f->FileListBoxDblClick(f->FileListBox);
        QTRY_COMPARE(f->Caption(), QStringLiteral("c.QWC"));
        QVERIFY(fs->isVisible());
        QCOMPARE(fs->picture().size(), QSize(200, 100));
        QCOMPARE(fs->zoom(), FitZoom(QSize(200, 100), screen));
        // The window underneath keeps its own fitting.
        QCOMPARE(f->Image1->Zoom(), 1.0);
        QCOMPARE(f->ScrollBox1->Width(), 204);

        // The next entry is a sound, then a bitmap that fails: its error box is seen above full screen.
        DialogAnswerer answerer;
        bool fullScreenUnder = false;
        answerer.whileOpen = [&] { fullScreenUnder = fs->isVisible(); };
        QTRY_VERIFY_WITH_TIMEOUT(!answerer.boxes.isEmpty(), 8000);
        QCOMPARE(answerer.boxes.first().icon, QMessageBox::Critical);
        QVERIFY(fullScreenUnder);
        QTest::keyClick(fs, Qt::Key_Escape);
        f->MediaPlayer1->Close();
        f->Timer1->SetEnabled(false);
    }

    // ---- keys

    void escStops_data()
    {
        QTest::addColumn<bool>("latched");
        QTest::newRow("play button latched") << true;
        QTest::newRow("play button released") << false;
    }
    void escStops()
    {
        QFETCH(bool, latched);
        open(QStringLiteral("d.QWV"));
        f->IdleTimer->SetEnabled(true);
        f->PlaySB->SetDown(latched);
        QVERIFY(f->MediaPlayer1->IsOpen() && f->Timer1->Enabled());
        f->TimerEdit->setFocus(); // Esc counts in a text box too
        press(f->TimerEdit, Qt::Key_Escape);
        QVERIFY(!f->MediaPlayer1->IsOpen());
        QVERIFY(!f->Timer1->Enabled() && !f->IdleTimer->Enabled());
        QVERIFY(!f->PlaySB->Down());
        QCOMPARE(f->TimerEdit->Text(), QStringLiteral("1000"));
    }

    // The sound keys, pressed in the entry list, each on the wave that plays: the mode, the position
    // (moved or not) and the volume they leave.
    void soundKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("moved"); // seconds, about
        QTest::addColumn<double>("volume");
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << int(mpPaused) << 0.0 << 1.0;
        QTest::newRow("media Play") << int(Qt::Key_MediaPlay) << 0 << int(mpPaused) << 0.0 << 1.0;
        QTest::newRow("media Pause") << int(Qt::Key_MediaPause) << 0 << int(mpPaused) << 0.0 << 1.0;
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << int(mpPlaying) << 5.0
                                   << 1.0;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << int(mpPlaying) << -5.0
                                  << 1.0;
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << int(mpPlaying) << 0.0
                                   << 0.9;
    }
    void soundKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, mode);
        QFETCH(double, moved);
        QFETCH(double, volume);
        open(QStringLiteral("long.QWV"));
        if (moved < 0)
            QVERIFY(f->MediaPlayer1->Seek(10));
        const double before = f->MediaPlayer1->Position();
        f->FileListBox->setFocus();
        // The media keys type nothing: sent with no text.
        QTest::sendKeyEvent(QTest::Click, f->FileListBox, Qt::Key(key), QString(),
                            Qt::KeyboardModifiers(mods));
        QCOMPARE(int(f->MediaPlayer1->Mode()), mode);
        QVERIFY2(std::abs(f->MediaPlayer1->Position() - before - moved) < 0.5,
                 qPrintable(QString::number(f->MediaPlayer1->Position() - before)));
        QCOMPARE(f->MediaPlayer1->Volume(), volume);
        f->MediaPlayer1->SetVolume(1);
        Remembered::SetVolume(1);
        f->MediaPlayer1->Close();
        f->Timer1->SetEnabled(false);
    }

    void escClosesAnOpenDropDownOnly_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("toFocus"); // the key to the popup's focused list, as a user's key goes
        QTest::newRow("search combo, its list") << "CharCB" << true;
        QTest::newRow("search combo, its frame") << "CharCB" << false;
        QTest::newRow("drive box, its list") << "DriveComboBox1" << true;
        QTest::newRow("drive box, its frame") << "DriveComboBox1" << false;
    }
    void escClosesAnOpenDropDownOnly()
    {
        QFETCH(QString, box);
        QFETCH(bool, toFocus);
        open(QStringLiteral("d.QWV"));
        f->PlaySB->SetDown(true);
        QComboBox* combo = box == u"CharCB" ? static_cast<QComboBox*>(f->CharCB) : f->DriveComboBox1;
        const QString text = combo->currentText();
        combo->setFocus();
        combo->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* target = toFocus ? popup->focusWidget() : popup;
        QVERIFY(target != nullptr);
        QCOMPARE(target == combo->view(), toFocus);
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(f->MediaPlayer1->IsOpen());
        QVERIFY(f->Timer1->Enabled());
        QVERIFY(f->PlaySB->Down());
        QCOMPARE(combo->currentText(), text);
        // With the list closed, Esc stops again.
        press(combo, Qt::Key_Escape);
        QVERIFY(!f->MediaPlayer1->IsOpen());
        QVERIFY(!f->Timer1->Enabled());
    }

    void enterOnTheEntryListOpensOnRelease()
    {
        f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("b.QWC")));
        f->FileListBox->setFocus();
        QTest::keyPress(f->FileListBox, Qt::Key_Return);
        QVERIFY(f->Image1->Picture().isNull()); // not on the press
        QTest::keyRelease(f->FileListBox, Qt::Key_Return);
        QCOMPARE(f->Image1->Picture().size(), QSize(200, 100));
        QCOMPARE(f->Caption(), QStringLiteral("b.QWC"));

        // A release whose press went elsewhere (the OK of a box) opens nothing.
        f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("a.QWC")));
        QTest::keyRelease(f->FileListBox, Qt::Key_Enter);
        QCOMPARE(f->Caption(), QStringLiteral("b.QWC"));
        QTest::keyClick(f->FileListBox, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(f->Caption(), QStringLiteral("a.QWC"));
    }

    void enterOnTheFolderListStillEntersTheFolder()
    {
        f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("b.QWC")));
        TDirectoryListBox* folders = f->DirectoryListBox1;
        folders->setFocus();
        const QString here = QDir::currentPath();
        // Highlight the subfolder's line, then Enter.
        for (int i = 0; i < 10 && !QDir::currentPath().endsWith(QStringLiteral("/sub")); ++i) {
            QTest::keyClick(folders, Qt::Key_Down);
            QTest::keyClick(folders, Qt::Key_Return);
            if (QDir::currentPath() != here)
                break;
        }
        QVERIFY2(QDir::currentPath().endsWith(QStringLiteral("/sub")), qPrintable(QDir::currentPath()));
        QVERIFY(f->Image1->Picture().isNull()); // the entry was not opened
        QDir::setCurrent(m_dir.path());
    }

    void ctrlArrowsStepTheListButMoveByWordsInText()
    {
        f->FileListBox->SetItemIndex(0);
        press(f->FileListBox, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(f->FileListBox->ItemIndex(), 1);
        QCOMPARE(f->Caption(), f->FileListBox->Items()->Strings(1));
        press(f->FileListBox, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
        QCOMPARE(f->Caption(), f->FileListBox->Items()->Strings(0));

        f->TimerEdit->setFocus();
        f->TimerEdit->setCursorPosition(0);
        press(f->TimerEdit, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
        QVERIFY(f->TimerEdit->cursorPosition() > 0);
        QLineEdit* search = f->CharCB->lineEdit();
        search->setFocus();
        search->setCursorPosition(search->text().size());
        press(search, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
        QVERIFY(search->cursorPosition() < search->text().size());
    }

    // Every key that moves the entry list's selection raises its click: the caption follows and the
    // end-of-sound timer goes off, while the sound plays on.
    void keysThatMoveTheEntryListRaiseItsClick_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::newRow("Up") << int(Qt::Key_Up) << -1;
        QTest::newRow("Down") << int(Qt::Key_Down) << 1;
        QTest::newRow("Left") << int(Qt::Key_Left) << -1;
        QTest::newRow("Right") << int(Qt::Key_Right) << 1;
    }
    void keysThatMoveTheEntryListRaiseItsClick()
    {
        QFETCH(int, key);
        QFETCH(int, step);
        open(QStringLiteral("d.QWV"));
        const int from = f->FileListBox->ItemIndex();
        QVERIFY(from > 0 && from + 1 < f->FileListBox->Items()->Count());
        QVERIFY(f->Timer1->Enabled());
        f->FileListBox->setFocus();
        press(f->FileListBox, Qt::Key(key));
        QCOMPARE(f->FileListBox->ItemIndex(), from + step);
        QCOMPARE(f->Caption(), f->FileListBox->Items()->Strings(from + step));
        QVERIFY(!f->Timer1->Enabled());
        QVERIFY(f->MediaPlayer1->IsOpen());
        f->MediaPlayer1->Close();
    }

    void printableKeysStayWithTheControls()
    {
        open(QStringLiteral("a.QWC"));
        // Plus and minus typed into the interval box are text, and zoom nothing.
        f->TimerEdit->setFocus();
        f->TimerEdit->SetText(QStringLiteral("5"));
        f->TimerEdit->setCursorPosition(0);
        QTest::keyClick(f->TimerEdit, Qt::Key_Minus);
        QCOMPARE(f->TimerEdit->Text(), QStringLiteral("-5"));
        QCOMPARE(f->IdleTimer->Interval(), 4294967291u);
        f->TimerEdit->SetText(QStringLiteral("5"));
        f->TimerEdit->setCursorPosition(0);
        QTest::keyClick(f->TimerEdit, Qt::Key_Plus);
        QCOMPARE(f->TimerEdit->Text(), QStringLiteral("+5"));
        QCOMPARE(f->IdleTimer->Interval(), 5u);
        QCOMPARE(f->Image1->Zoom(), 1.0);
        // A letter in the entry list is its type-ahead.
        f->FileListBox->setFocus();
        f->FileListBox->SetItemIndex(0);
        QTest::keyClick(f->FileListBox, Qt::Key_C);
        QCOMPARE(f->FileListBox->ItemIndex(), indexOf(f, QStringLiteral("c.QWC")));
        QCOMPARE(f->Image1->Zoom(), 1.0);
    }

    // The lists' type-ahead takes the letters and digits and the text boxes every printable key, so no
    // key of the window is one of those without Ctrl or Alt (full screen, where nothing takes text,
    // has plain keys of its own).
    void noWindowKeyIsAPlainPrintableKey()
    {
        QList<QWidget*> widgets{f};
        widgets += f->findChildren<QWidget*>();
        int sequences = 0;
        for (QWidget* w : widgets) {
            if (w == f->FullScreenView1 || f->FullScreenView1->isAncestorOf(w))
                continue;
            QList<QKeySequence> keys;
            for (QAction* a : w->actions())
                keys += a->shortcuts();
            for (QShortcut* s : w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
                keys += s->keys();
            for (const QKeySequence& sequence : keys) {
                ++sequences;
                for (int i = 0; i < sequence.count(); ++i) {
                    const QKeyCombination c = sequence[i];
                    const bool typing = !(c.keyboardModifiers() &
                                          (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                                        c.key() < Qt::Key_Escape;
                    QVERIFY2(!typing, qPrintable(sequence.toString()));
                }
            }
        }
        QVERIFY(sequences >= 10); // the window's keys were seen
    }

    void typingInTheControlsTriggersNoWindowKey_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("entry list") << "FileListBox";
        QTest::newRow("folder list") << "DirectoryListBox1";
    }
    void typingInTheControlsTriggersNoWindowKey()
    {
        QFETCH(QString, control);
        QWidget* w = control == u"FileListBox" ? static_cast<QWidget*>(f->FileListBox) : f->DirectoryListBox1;
        QStringList triggered;
        const QObject listening; // the connections end with the test, also when a check fails
        for (QAction* a : f->actions())
            connect(a, &QAction::triggered, &listening, [&triggered, a] { triggered << a->text(); });
        for (QShortcut* s : f->findChildren<QShortcut*>())
            connect(s, &QShortcut::activated, &listening,
                    [&triggered, s] { triggered << s->keys().first().toString(); });
        QVERIFY(!f->actions().isEmpty());
        const QString here = QDir::currentPath();
        w->setFocus();
        const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789+-=");
        for (QChar c : typed) {
            const Qt::Key key =
                c.isLetter() ? Qt::Key(Qt::Key_A + (c.unicode() - u'a')) : Qt::Key(c.unicode());
            QTest::keyClick(w, key, Qt::NoModifier);
            QTest::keyClick(w, key, Qt::ShiftModifier);
        }
        QCOMPARE(triggered, QStringList());
        QCOMPARE(QDir::currentPath(), here); // no letter entered a folder
    }

    void ctrlSIsTheSaveButton()
    {
        f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("b.QWC")));
        DialogAnswerer answerer([](QFileDialog*) { return QString(); });
        press(f->FileListBox, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.first().kind, QStringLiteral("file"));
        QCOMPARE(answerer.boxes.first().text, QStringLiteral("b.bmp"));
    }

    void tooltips_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("●") << "SaveSB"
                           << QStringLiteral("選択したファイルを BMP・WAV・MIDI 形式で保存します (Ctrl+S)");
        QTest::newRow("＜") << "BackSB" << QStringLiteral("前のファイルを開きます (Ctrl+←)");
        QTest::newRow("■") << "PlaySB"
                           << QStringLiteral(
                                  "選択したファイルを再生します。もう一度押すと停止します (停止: Esc)");
        QTest::newRow("＞") << "NextSB" << QStringLiteral("次のファイルを開きます (Ctrl+→)");
        QTest::newRow("interval") << "TimerEdit"
                                  << QStringLiteral("スライドショーで画像を表示する時間 (ミリ秒)");
        QTest::newRow("search")
            << "CharCB"
            << QStringLiteral(
                   "ゲームディスク全体から選んだ種類のファイルを探して一覧に出します (ディスク検索)");
    }
    void tooltips()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        const QHash<QString, QWidget*> controls{
            {QStringLiteral("SaveSB"), f->SaveSB},       {QStringLiteral("BackSB"), f->BackSB},
            {QStringLiteral("PlaySB"), f->PlaySB},       {QStringLiteral("NextSB"), f->NextSB},
            {QStringLiteral("TimerEdit"), f->TimerEdit}, {QStringLiteral("CharCB"), f->CharCB}};
        QWidget* w = controls.value(control);
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();
    }

    // ---- the now-playing line

    void nowPlayingLineFollowsTheSound()
    {
        NowPlayingLine* line = f->NowPlaying1;
        QVERIFY(!line->isVisible() && !line->updateTimer().isActive());
        open(QStringLiteral("d.QWV"));
        QTest::qWait(300);
        QVERIFY(!line->isVisible() && !line->updateTimer().isActive()); // off at start

        press(f->FileListBox, Qt::Key_I, Qt::ControlModifier);
        QVERIFY(line->isVisible() && line->updateTimer().isActive());
        QVERIFY(line->text().startsWith(QStringLiteral("♪ d.QWV 0:0")));
        QVERIFY2(line->text().endsWith(QStringLiteral(" / 0:01")), qPrintable(line->text()));
        // Over the picture area only, at its bottom.
        const QRect view = f->ScrollBox1->viewport()->geometry();
        QVERIFY(view.contains(line->geometry()));
        QCOMPARE(line->geometry().bottom(), view.bottom());
        // Its own timer: the two timers of the window are as the sound left them.
        QVERIFY(f->Timer1->Enabled() && f->Timer1->Interval() == 1000);
        QVERIFY(!f->IdleTimer->Enabled() && f->IdleTimer->Interval() == 1000);
        QTRY_VERIFY_WITH_TIMEOUT(line->text().contains(QStringLiteral(" 0:01 / ")), 3000);
        // It goes when the sound ends.
        QTRY_VERIFY_WITH_TIMEOUT(!line->isVisible(), 4000);
        QVERIFY(!line->updateTimer().isActive());

        // Once on, it stays on for the next sound, until Esc closes it.
        open(QStringLiteral("d.QWV"));
        QVERIFY(line->isVisible());
        press(f->FileListBox, Qt::Key_Escape);
        QVERIFY(!line->isVisible() && !line->updateTimer().isActive());
        // Toggled off, the next sound shows nothing.
        press(f->FileListBox, Qt::Key_I, Qt::ControlModifier);
        open(QStringLiteral("d.QWV"));
        QVERIFY(!line->isVisible() && !line->updateTimer().isActive());
        f->MediaPlayer1->Close();
    }

    void nowPlayingLineHoldsStillWhilePausedAndFollowsASeek()
    {
        NowPlayingLine* line = f->NowPlaying1;
        press(f->FileListBox, Qt::Key_I, Qt::ControlModifier);
        open(QStringLiteral("long.QWV"));
        QVERIFY(line->isVisible() && line->updateTimer().isActive());
        press(f->FileListBox, Qt::Key_P, Qt::ControlModifier);
        // Shown, marked paused, and costing nothing: its timer stops.
        QVERIFY(line->isVisible() && !line->updateTimer().isActive());
        QVERIFY2(line->text().endsWith(QStringLiteral(" / 0:30（一時停止中）")), qPrintable(line->text()));
        QVERIFY(f->MediaPlayer1->Seek(12.5));
        QVERIFY2(line->text().startsWith(QStringLiteral("♪ long.QWV 0:12 / 0:30")), qPrintable(line->text()));
        press(f->FileListBox, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(line->isVisible() && line->updateTimer().isActive());
        QVERIFY2(line->text() == QStringLiteral("♪ long.QWV 0:12 / 0:30"), qPrintable(line->text()));
        press(f->FileListBox, Qt::Key_Escape);
        QVERIFY(!line->isVisible() && !line->updateTimer().isActive());
        press(f->FileListBox, Qt::Key_I, Qt::ControlModifier);
    }

    // A left click or drag on the line moves the sound to the time under the pointer; paused, it stays
    // paused and says so. The right button is the picture area's, as elsewhere over the picture.
    void nowPlayingLineIsTheSeekBar_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<double>("fraction");
        QTest::newRow("a click while it plays") << false << false << 0.75;
        QTest::newRow("a click while paused") << true << false << 0.25;
        QTest::newRow("a drag back") << false << true << 0.1;
    }
    void nowPlayingLineIsTheSeekBar()
    {
        QFETCH(bool, paused);
        QFETCH(bool, drag);
        QFETCH(double, fraction);
        NowPlayingLine* line = f->NowPlaying1;
        press(f->FileListBox, Qt::Key_I, Qt::ControlModifier);
        open(QStringLiteral("long.QWV"));
        QVERIFY(line->isVisible());
        if (paused)
            press(f->FileListBox, Qt::Key_P, Qt::ControlModifier);
        const QPoint at(int(fraction * line->width()), line->height() / 2);
        if (drag) {
            QTest::mousePress(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() - 2, at.y()));
            QMouseEvent move(QEvent::MouseMove, QPointF(at), line->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(line, &move);
            QTest::mouseRelease(line, Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, at);
        }
        const double to = 30.0 * at.x() / line->width();
        QVERIFY2(std::abs(f->MediaPlayer1->Position() - to) < 0.05,
                 qPrintable(QString::number(f->MediaPlayer1->Position())));
        QCOMPARE(f->MediaPlayer1->Mode(), paused ? mpPaused : mpPlaying);
        QVERIFY2(line->text().startsWith(QStringLiteral("♪ long.QWV ") + PlayTimeText(to)),
                 qPrintable(line->text()));
        QCOMPARE(line->text().endsWith(QStringLiteral("（一時停止中）")), paused);
        QCOMPARE(line->toolTip(),
                 paused ? QString(ViewText::SeekBarPausedTip) : QString(ViewText::SeekBarTip));
        // The right button moves nothing.
        const double held = f->MediaPlayer1->Position();
        QTest::mouseClick(line, Qt::RightButton, Qt::NoModifier, QPoint(line->width() - 2, at.y()));
        QVERIFY(f->MediaPlayer1->Position() < held + 1);
        press(f->FileListBox, Qt::Key_Escape);
        press(f->FileListBox, Qt::Key_I, Qt::ControlModifier);
    }

private:
    void open(const QString& entry)
    {
        f->FileListBox->SetItemIndex(indexOf(f, entry));
        QVERIFY(f->FileListBox->ItemIndex() >= 0);
        f->FileListBoxDblClick(f->FileListBox);
    }

    QTemporaryDir m_dir;
    QString m_start;
    TQWForm* f = nullptr;
};

QW_TEST_MAIN(TestViewKeys)
#include "tst_viewkeys.moc"
