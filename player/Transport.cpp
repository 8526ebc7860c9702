#include "player/Transport.h"
#include "app/Unit1.h"
#include "platform/controls/Dialogs.h"

bool TQWForm::AdvanceStep()
{
    TListItems* items = FileListBox->Items();
    if (FileListBox->ItemIndex() != items->Count() - 1) {
        FileListBox->SetItemIndex(FileListBox->ItemIndex() + 1);
        PlaySelectedFile();
        return true;
    }
    if (RepeatCheckBox->State() == cbChecked) {
        FileListBox->SetItemIndex(0);
        PlaySelectedFile();
        return true;
    }
    MessageBeep();
    return false;
}

void TQWForm::Timer1Timer(TObject* /*Sender*/)
{
    if (MediaPlayer1->Mode() != mpStopped)
        return;
    if (FileListBox->Items()->Count() == 0) {
        MediaPlayer1->Close();
        Timer1->SetEnabled(false);
        return;
    }
    switch (RadioGroup1->ItemIndex()) {
    case EndPlayNext:
        if (!AdvanceStep()) {
            Timer1->SetEnabled(false);
            PlaySB->SetDown(false);
        }
        break;
    case EndPlaySame:
        PlaySelectedFile();
        break;
    case EndWait:
        Timer1->SetEnabled(false);
        PlaySB->SetDown(false);
        break;
    default:
        break;
    }
}

void TQWForm::IdleTimerTimer(TObject* /*Sender*/)
{
    IdleTimer->SetEnabled(false);
    if (FileListBox->Items()->Count() == 0)
        return;
    if (RadioGroup1->ItemIndex() == EndPlayNext) {
        if (!AdvanceStep())
            PlaySB->SetDown(false);
    } else {
        PlaySB->SetDown(false);
    }
}

void TQWForm::FileListBoxClick(TObject* /*Sender*/)
{
    if (FileListBox->ItemIndex() >= 0)
        SetCaption(FileListBox->Items()->Strings(FileListBox->ItemIndex()));
    Timer1->SetEnabled(false);
}

void TQWForm::FileListBoxDblClick(TObject* /*Sender*/)
{
    PlaySelectedFile();
}

void TQWForm::DirectoryListBox1KeyUp(TObject* /*Sender*/, quint16& Key, TShiftState /*Shift*/)
{
    if (Key == SpaceKey && FileListBox->ItemIndex() >= 0)
        PlaySelectedFile();
}

void TQWForm::BackSBMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
                            int /*Y*/)
{
    if (FileListBox->ItemIndex() <= 0)
        return;
    FileListBox->SetItemIndex(FileListBox->ItemIndex() - 1);
    PlaySelectedFile();
}

void TQWForm::NextSBMouseUp(TObject* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/, int /*X*/,
                            int /*Y*/)
{
    if (Button != mbLeft)
        return;
    if (FileListBox->ItemIndex() == FileListBox->Items()->Count() - 1)
        return;
    FileListBox->SetItemIndex(FileListBox->ItemIndex() + 1);
    PlaySelectedFile();
}

void TQWForm::PlaySBMouseUp(TObject* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/, int /*X*/,
                            int /*Y*/)
{
    if (Button != mbLeft)
        return;
    if (PlaySB->Down()) {
        MediaPlayer1->Close();
        Timer1->SetEnabled(false);
        IdleTimer->SetEnabled(false);
        return;
    }
    if (FileListBox->ItemIndex() >= 0)
        PlaySelectedFile();
}
