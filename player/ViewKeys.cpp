// The picture view's zoom and full screen, the now-playing line, the keys and the tooltips: added
// on top of the window's controls, none of them taking a key that a control uses. The lists'
// type-ahead takes plain letters and digits and the text boxes every printable key, so the window's
// keys are Ctrl combinations, Esc and F11; a text box keeps Ctrl+Left and Ctrl+Right for moving by
// words.
#include "app/Unit1.h"

#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Remembered.h"
#include "player/ClipboardDrag.h"
#include "player/Gallery.h"
#include "player/Transport.h"

#include <QMenu>
#include <QScrollBar>
#include <cmath>

namespace
{
namespace Texts = ViewText;

// How far the seek keys move the sound.
constexpr double SeekStepSeconds = 5;

QAction* newAction(QWidget* owner, const QString& text, const QList<QKeySequence>& keys)
{
    auto* action = new QAction(text, owner);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}
} // namespace

void TQWForm::buildViewActions()
{
    NowPlaying1 = new NowPlayingLine(ScrollBox1, MediaPlayer1);
    FullScreenView1 = new FullScreenView(this);

    ZoomInAction = newAction(this, Texts::ZoomIn,
                             {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutAction = newAction(this, Texts::ZoomOut, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    ActualSizeAction = newAction(this, Texts::ActualSize, {QKeySequence(Qt::CTRL | Qt::Key_0)});
    FitAction = newAction(this, Texts::Fit, {QKeySequence(Qt::CTRL | Qt::Key_F)});
    FullScreenAction = newAction(this, Texts::FullScreen, {QKeySequence(Qt::Key_F11)});
    NowPlayingAction = newAction(this, Texts::NowPlaying, {QKeySequence(Qt::CTRL | Qt::Key_I)});
    NowPlayingAction->setCheckable(true);
    StopAction =
        newAction(this, Texts::Stop, {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_MediaStop)});
    PauseAction = newAction(this, Texts::PauseResume,
                            {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_MediaPlay),
                             QKeySequence(Qt::Key_MediaPause), QKeySequence(Qt::Key_MediaTogglePlayPause)});
    SeekBackAction = newAction(this, Texts::SeekBack, {QKeySequence(Qt::ALT | Qt::Key_Left)});
    SeekForwardAction = newAction(this, Texts::SeekForward, {QKeySequence(Qt::ALT | Qt::Key_Right)});
    VolumeDownAction = newAction(this, Texts::VolumeDown, {QKeySequence(Qt::CTRL | Qt::Key_Down)});
    VolumeUpAction = newAction(this, Texts::VolumeUp, {QKeySequence(Qt::CTRL | Qt::Key_Up)});
    MediaPlayer1->SetVolume(Remembered::Volume());
    SaveAction = newAction(this, Texts::Save, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    BackAction = newAction(this, Texts::Back,
                           {QKeySequence(Qt::CTRL | Qt::Key_Left), QKeySequence(Qt::Key_MediaPrevious)});
    NextAction = newAction(this, Texts::Next,
                           {QKeySequence(Qt::CTRL | Qt::Key_Right), QKeySequence(Qt::Key_MediaNext)});
    GalleryAction = newAction(this, Texts::Gallery, {QKeySequence(Qt::CTRL | Qt::Key_T)});
    // A text box's own Ctrl+C copies its text: the box takes the key before the window does.
    CopyAction = newAction(this, Texts::Copy, {QKeySequence(Qt::CTRL | Qt::Key_C)});
    ShownMedia1 = new ShownMedia(this);

    const QList<QAction*> all{
        ZoomInAction, ZoomOutAction, ActualSizeAction, FitAction,         FullScreenAction, NowPlayingAction,
        StopAction,   PauseAction,   SeekBackAction,   SeekForwardAction, VolumeDownAction, VolumeUpAction,
        SaveAction,   BackAction,    NextAction,       GalleryAction,     CopyAction};
    addActions(all);
    FullScreenView1->addActions(all);

    // The picture area's menu, also in full screen.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* soundSeparator = new QAction(this);
    soundSeparator->setSeparator(true);
    auto* outSeparator = new QAction(this);
    outSeparator->setSeparator(true);
    auto* synthSeparator = new QAction(this);
    synthSeparator->setSeparator(true);
    QList<QAction*> menu{ZoomInAction,      ZoomOutAction,    ActualSizeAction, FitAction,    separator,
                         FullScreenAction,  NowPlayingAction, soundSeparator,   PauseAction,  SeekBackAction,
                         SeekForwardAction, VolumeDownAction, VolumeUpAction,   outSeparator, GalleryAction,
                         CopyAction,        synthSeparator};
    menu += buildSynthActions();
    ScrollBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    ScrollBox1->addActions(menu);
    FullScreenView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FullScreenView1, &QWidget::customContextMenuRequested, this, [this, menu](QPoint at) {
        QMenu popup(FullScreenView1);
        popup.addActions(menu);
        popup.exec(FullScreenView1->mapToGlobal(at));
    });

    auto wire = [](QAction* action, TQWForm* form, void (TQWForm::*handler)()) {
        connect(action, &QAction::triggered, form,
                [form, handler] { Application->Guard([=] { (form->*handler)(); }); });
    };
    wire(ZoomInAction, this, &TQWForm::ZoomInActionExecute);
    wire(ZoomOutAction, this, &TQWForm::ZoomOutActionExecute);
    wire(ActualSizeAction, this, &TQWForm::ActualSizeActionExecute);
    wire(FitAction, this, &TQWForm::FitActionExecute);
    wire(FullScreenAction, this, &TQWForm::FullScreenActionExecute);
    wire(NowPlayingAction, this, &TQWForm::NowPlayingActionExecute);
    wire(StopAction, this, &TQWForm::StopActionExecute);
    wire(PauseAction, this, &TQWForm::PauseActionExecute);
    wire(SeekBackAction, this, &TQWForm::SeekBackActionExecute);
    wire(SeekForwardAction, this, &TQWForm::SeekForwardActionExecute);
    wire(VolumeDownAction, this, &TQWForm::VolumeDownActionExecute);
    wire(VolumeUpAction, this, &TQWForm::VolumeUpActionExecute);
    wire(SaveAction, this, &TQWForm::SaveActionExecute);
    wire(BackAction, this, &TQWForm::BackActionExecute);
    wire(NextAction, this, &TQWForm::NextActionExecute);
    wire(GalleryAction, this, &TQWForm::GalleryActionExecute);
    wire(CopyAction, this, &TQWForm::CopyActionExecute);

    connect(FileListBox, &TListBox::OnKeyUp, this, &TQWForm::FileListBoxKeyUp);
    connect(ScrollBox1, &TScrollBox::OnZoomWheel, this, [this](int steps, QPoint at) {
        Application->Guard([=, this] { ScrollBox1ZoomWheel(steps, at); });
    });
    // A zoomed picture has the scroll bars it needs; at 1:1 the window's own rules hold again.
    connect(Image1, &TImage::ZoomChanged, this,
            [this](double zoom) { ScrollBox1->SetFollowContent(zoom != 1); });
    // In full screen each new picture is fitted to the screen.
    connect(Image1, &TImage::PictureChanged, this, [this] {
        if (FullScreenView1->isActive())
            FullScreenView1->setPicture(Image1->Picture());
    });
    connect(FullScreenView1, &FullScreenView::left, this, [this] {
        activateWindow();
        raise();
    });

    SaveSB->setToolTip(Texts::SaveTip);
    BackSB->setToolTip(Texts::BackTip);
    PlaySB->setToolTip(Texts::PlayTip);
    NextSB->setToolTip(Texts::NextTip);
    TimerEdit->setToolTip(Texts::IntervalTip);
    CharCB->setToolTip(Texts::SearchTip);
}

void TQWForm::FileListBoxKeyUp(TObject* /*Sender*/, quint16& Key, TShiftState /*Shift*/)
{
    // Enter opens the selected entry on its release, as space does; only an Enter pressed in the list
    // counts, not the one that closed a box.
    if (Key == EnterKey && FileListBox->PressedHere(Key) && FileListBox->ItemIndex() >= 0)
        PlaySelectedFile();
}

void TQWForm::ZoomPictureAbout(double Zoom, bool Smooth, QPoint At)
{
    QScrollBar* h = ScrollBox1->horizontalScrollBar();
    QScrollBar* v = ScrollBox1->verticalScrollBar();
    const double before = Image1->Zoom();
    const QPointF spot = (QPointF(At) + QPointF(h->value(), v->value())) / before;
    Image1->SetZoom(Zoom, Smooth);
    h->setValue(int(std::lround(spot.x() * Zoom - At.x())));
    v->setValue(int(std::lround(spot.y() * Zoom - At.y())));
}

void TQWForm::ScrollBox1ZoomWheel(int Steps, QPoint At)
{
    double zoom = Image1->Zoom();
    for (int i = 0; i < std::abs(Steps); ++i)
        zoom = ZoomStep(zoom, Steps > 0 ? 1 : -1);
    if (zoom != Image1->Zoom())
        ZoomPictureAbout(zoom, false, At);
}

void TQWForm::ZoomInActionExecute()
{
    if (FullScreenView1->isActive())
        FullScreenView1->zoomIn();
    else
        ZoomPictureAbout(ZoomStep(Image1->Zoom(), 1), false, ScrollBox1->viewport()->rect().center());
}

void TQWForm::ZoomOutActionExecute()
{
    if (FullScreenView1->isActive())
        FullScreenView1->zoomOut();
    else
        ZoomPictureAbout(ZoomStep(Image1->Zoom(), -1), false, ScrollBox1->viewport()->rect().center());
}

void TQWForm::ActualSizeActionExecute()
{
    if (FullScreenView1->isActive())
        FullScreenView1->setZoom(1);
    else
        ZoomPictureAbout(1, false, QPoint(0, 0));
}

void TQWForm::FitActionExecute()
{
    if (FullScreenView1->isActive()) {
        FullScreenView1->fit();
        return;
    }
    // The whole area the picture may take, without scroll bars: a fitted picture needs none.
    const double zoom = FitZoom(Image1->Picture().size(), ScrollBox1->maximumViewportSize());
    Image1->SetZoom(zoom, zoom < 1);
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
}

void TQWForm::FullScreenActionExecute()
{
    if (FullScreenView1->isActive())
        FullScreenView1->leave();
    else
        FullScreenView1->enter(screen(), Image1->Picture());
}

void TQWForm::NowPlayingActionExecute()
{
    NowPlaying1->setOn(NowPlayingAction->isChecked());
}

void TQWForm::StopActionExecute()
{
    // In full screen Esc only leaves it.
    if (FullScreenView1->isActive()) {
        FullScreenView1->leave();
        return;
    }
    // As the play button's stop, whatever its latch: the player closed, both timers off.
    MediaPlayer1->Close();
    Timer1->SetEnabled(false);
    IdleTimer->SetEnabled(false);
    PlaySB->SetDown(false);
}

void TQWForm::PauseActionExecute()
{
    if (MediaPlayer1->Paused() || IdleTimer->Held()) {
        MediaPlayer1->Resume();
        IdleTimer->Release();
    } else {
        MediaPlayer1->Pause();
        IdleTimer->Hold();
    }
}

void TQWForm::SeekBackActionExecute()
{
    MediaPlayer1->Seek(MediaPlayer1->Position() - SeekStepSeconds);
}

void TQWForm::SeekForwardActionExecute()
{
    MediaPlayer1->Seek(MediaPlayer1->Position() + SeekStepSeconds);
}

void TQWForm::VolumeDownActionExecute()
{
    MediaPlayer1->SetVolume(std::round(MediaPlayer1->Volume() * 10 - 1) / 10);
    Remembered::SetVolume(MediaPlayer1->Volume());
}

void TQWForm::VolumeUpActionExecute()
{
    MediaPlayer1->SetVolume(std::round(MediaPlayer1->Volume() * 10 + 1) / 10);
    Remembered::SetVolume(MediaPlayer1->Volume());
}

void TQWForm::SaveActionExecute()
{
    SaveSBMouseUp(SaveSB, mbLeft, Qt::NoModifier, 0, 0);
}

void TQWForm::BackActionExecute()
{
    BackSBMouseUp(BackSB, mbLeft, Qt::NoModifier, 0, 0);
}

void TQWForm::NextActionExecute()
{
    NextSBMouseUp(NextSB, mbLeft, Qt::NoModifier, 0, 0);
}

void TQWForm::GalleryActionExecute()
{
    if (!Gallery)
        Gallery = new GalleryWindow(this);
    Gallery->toggle();
}

void TQWForm::CopyActionExecute()
{
    ShownMedia1->copy();
}
