#pragma once
// The one window of the player. Everything the running program knows lives in its controls.
#include "export/Batch.h"
#include "platform/Streams.h"
#include "platform/controls/Controls.h"
#include "platform/controls/FolderControls.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/NowPlaying.h"
#include "platform/controls/Picture.h"
#include "platform/controls/SaveDialog.h"
#include "platform/controls/SpeedButton.h"
#include "platform/controls/Timer.h"
#include "platform/media/MediaPlayer.h"
#include "player/FullScreenView.h"

#include <QAction>
#include <QStringList>

class GalleryWindow;
class ShownMedia;

class TQWForm : public TForm
{
    Q_OBJECT
public:
    TQWForm();
    ~TQWForm() override;

    // Runs OnCreate; called once by the application object after the controls are built.
    void DoCreate();

    // Controls, owned by the window.
    TTimer* Timer1;
    TMediaPlayer* MediaPlayer1;
    TPanel* Panel1;
    TDriveComboBox* DriveComboBox1;
    TDirectoryListBox* DirectoryListBox1;
    TRadioGroup* RadioGroup1;
    TComboBox* CharCB;
    TListBox* FileListBox;
    TCheckBox* RepeatCheckBox;
    TScrollBox* ScrollBox1;
    TImage* Image1;
    TTimer* IdleTimer;
    TEdit* TimerEdit;
    TLabel* Label1;
    TSpeedButton* SaveSB;
    TSpeedButton* BackSB;
    TSpeedButton* PlaySB;
    TSpeedButton* NextSB;
    TSaveDialog* SaveDialog1;

    // The picture view and the keys: the now-playing line over the picture area, the full-screen
    // view, and the actions behind the keys and the picture area's menu.
    NowPlayingLine* NowPlaying1;
    FullScreenView* FullScreenView1;
    QAction* ZoomInAction;
    QAction* ZoomOutAction;
    QAction* ActualSizeAction;
    QAction* FitAction;
    QAction* FullScreenAction;
    QAction* NowPlayingAction;
    QAction* StopAction;
    QAction* PauseAction;
    QAction* SeekBackAction;
    QAction* SeekForwardAction;
    QAction* VolumeDownAction;
    QAction* VolumeUpAction;
    QAction* SaveAction;
    QAction* BackAction;
    QAction* NextAction;
    QAction* LanguageAction;
    // The thumbnail gallery (made when it is first opened) and the copy of what is shown.
    QAction* GalleryAction;
    QAction* CopyAction;
    GalleryWindow* Gallery = nullptr;
    ShownMedia* ShownMedia1;
    // The synthesizer's: the soundfont chosen in a dialog, the system's again, and the two effects.
    QAction* SoundFontAction;
    QAction* DefaultSoundFontAction;
    QAction* ReverbAction;
    QAction* ChorusAction;

    // Event handlers.
    void Timer1Timer(TObject* Sender);
    void DirectoryListBox1Change(TObject* Sender);
    void FileListBoxClick(TObject* Sender);
    void DirectoryListBox1KeyUp(TObject* Sender, quint16& Key, TShiftState Shift);
    void FormCreate(TObject* Sender);
    void CharCBChange(TObject* Sender);
    void FileListBoxDblClick(TObject* Sender);
    void IdleTimerTimer(TObject* Sender);
    void TimerEditChange(TObject* Sender);
    void BackSBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void NextSBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PlaySBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SaveSBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FileListBoxKeyUp(TObject* Sender, quint16& Key, TShiftState Shift);
    void ScrollBox1ZoomWheel(int Steps, QPoint At);
    void ZoomInActionExecute();
    void ZoomOutActionExecute();
    void ActualSizeActionExecute();
    void FitActionExecute();
    void FullScreenActionExecute();
    void NowPlayingActionExecute();
    void StopActionExecute();
    // Pauses the sound that plays and holds the slide show's picture; again, resumes both.
    void PauseActionExecute();
    // Moves the sound that plays or is paused a few seconds back or on.
    void SeekBackActionExecute();
    void SeekForwardActionExecute();
    // A tenth of the full volume down or up; the volume is remembered for the next run.
    void VolumeDownActionExecute();
    void VolumeUpActionExecute();
    void SaveActionExecute();
    void BackActionExecute();
    void NextActionExecute();
    void GalleryActionExecute();
    void CopyActionExecute();
    // The soundfont from a file dialog, or the system's again; one that cannot be loaded is named in
    // a message and the one before stays. Each choice is remembered.
    void SoundFontActionExecute();
    void DefaultSoundFontActionExecute();
    void ReverbActionExecute();
    void ChorusActionExecute();

    // What the last disc search could not read (folders, entries past a cut image's end), for the
    // whole-list save to tell; empty once the list shows a folder.
    QList<Batch::Failure> SearchDamage;

private:
    void PlaySelectedFile();
    void SearchTree(const QString& Root);
    // Enters the accepted names of a folder into the entry list.
    void ListFolder(const QString& Folder, int Kind);
    int PackedPictureToBitmap(const QString& FileName, TMemoryStream* Stream);
    // Advances to the next entry for both timers; false at the end of the list without auto-repeat,
    // after the beep.
    bool AdvanceStep();

    // Zooms the picture in the window, keeping the picture's point under a point of the viewport.
    void ZoomPictureAbout(double Zoom, bool Smooth, QPoint At);

    void buildControls();
    void wireEvents();
    void buildViewActions();
    void nameControls();
    void buildLanguageAction();
    // The synthesizer's menu items; the settings of this run handed to the platform.
    QList<QAction*> buildSynthActions();
    // Plays MIDI with the soundfont from now on; false, after the message, when it cannot be loaded.
    bool UseSoundFont(const QString& Font);
    void UseEffects();
};

extern TQWForm* QWForm;
