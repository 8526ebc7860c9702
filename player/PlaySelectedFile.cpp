#include "app/Unit1.h"
#include "platform/Drives.h"
#include "player/PictureDecode.h"

void TQWForm::PlaySelectedFile()
{
    MediaPlayer1->Close();
    const QString entry = FileListBox->Items()->Strings(FileListBox->ItemIndex());
    SetCaption(entry);
    const QString ext = EntryKindExtension(entry);

    if (ext == u".QWC" || ext == u".QWD") {
        // The file goes into the one reused buffer; the old picture goes once the new one is sure.
        TMemoryStream& file = PackedFileBuffer();
        file.LoadFromFile(entry);
        QImage picture;
        if (DecodePackedPicture(
                QByteArrayView(file.Memory()), picture, [this] { Image1->ReleasePicture(); },
                Image1->Picture()) != 0)
            return;
        Image1->SetPicture(std::move(picture));
    } else if (ext == u".bmp" || ext == u".BMP") {
        Image1->LoadFromFile(entry);
    } else {
        MediaPlayer1->DeviceType = ext == u".QWV" ? dtWaveAudio : ext == u".QWM" ? dtSequencer : dtAutoSelect;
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
        SetWidth(fitted);
        ScrollBox1->HorzScrollBar()->SetVisible(false);
        if (Image1->Height() > 430) {
            ScrollBox1->VertScrollBar()->SetVisible(true);
            SetWidth(fitted + 36);
        } else {
            ScrollBox1->VertScrollBar()->SetVisible(false);
        }
    }
    PlaySB->SetDown(false);
    if (RadioGroup1->ItemIndex() == 0)
        IdleTimer->SetEnabled(true);
}
