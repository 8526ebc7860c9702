#include "app/Unit1.h"
#include "catalogue/MediaKinds.h"
#include "platform/discs/Drives.h"
#include "player/PictureDecode.h"
#include "player/Transport.h"

#include <QScreen>
#include <QStyle>

void TQWForm::PlaySelectedFile()
{
    MediaPlayer1->Close();
    const QString entry = FileListBox->Items()->Strings(FileListBox->ItemIndex());
    SetCaption(entry);
    const MediaKind* kind = MediaKindOf(EntryKindExtension(entry));
    const Opener opener = kind ? kind->opener : Opener::MediaSystem;

    if (opener == Opener::PackedPicture) {
        // The file is read straight into the new picture; the old one goes once the new one is sure.
        QImage picture;
        if (!LoadPackedPicture(
                entry, picture, [this] { Image1->ReleasePicture(); }, Image1->Picture()))
            return;
        Image1->SetPicture(std::move(picture));
    } else if (opener == Opener::Bitmap) {
        Image1->LoadFromFile(entry);
    } else {
        MediaPlayer1->DeviceType = opener == Opener::WaveAudio   ? dtWaveAudio
                                   : opener == Opener::Sequencer ? dtSequencer
                                                                 : dtAutoSelect;
        MediaPlayer1->FileName = entry;
        MediaPlayer1->Open();
        MediaPlayer1->Play();
        Timer1->SetEnabled(true);
        return;
    }

    // Fit the window to the picture. 430 is the picture view's height in the designed window.
    if (WindowState() == wsMaximized) {
        ScrollBox1->VertScrollBar()->SetVisible(true);
        ScrollBox1->HorzScrollBar()->SetVisible(true);
    } else {
        const int fitted = Image1->Width() + Width() - ScrollBox1->Width() + 4;
        const bool tall = Image1->Height() > 430;
        const int wanted = fitted + (tall ? 36 : 0);
        // A window wider than its screen's free area would hide part of the picture for good: it is
        // made as wide as that area instead, and the horizontal bar reaches the rest.
        const QRect area = screen() ? screen()->availableGeometry() : QRect();
        if (area.isValid() && wanted > area.width()) {
            SetWidth(area.width());
            ScrollBox1->HorzScrollBar()->SetVisible(true);
            // With the horizontal bar the view loses that bar's height.
            const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
            ScrollBox1->VertScrollBar()->SetVisible(tall || Image1->Height() > 430 - bar);
            const QRect outside = frameGeometry();
            if (outside.left() < area.left() || outside.right() > area.right())
                move(area.left() + (pos().x() - outside.left()), pos().y());
        } else {
            SetWidth(fitted);
            ScrollBox1->HorzScrollBar()->SetVisible(false);
            if (tall) {
                ScrollBox1->VertScrollBar()->SetVisible(true);
                SetWidth(wanted);
            } else {
                ScrollBox1->VertScrollBar()->SetVisible(false);
            }
        }
    }
    PlaySB->SetDown(false);
    if (RadioGroup1->ItemIndex() == EndPlayNext)
        IdleTimer->SetEnabled(true);
}
