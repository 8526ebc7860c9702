#include "app/Unit1.h"

#include "catalogue/MediaKinds.h"

#include "export/SaveListWindow.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "player/MediaControls.h"
#include "player/Transport.h"

#include <QFont>

TQWForm* QWForm = nullptr;

namespace
{
QFont windowFont(int pixels)
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(pixels);
    return font;
}

void setButtonColour(QWidget* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
}
} // namespace

TQWForm::TQWForm()
{
    buildControls();
    wireEvents();
    new SaveListWindow(this); // the list's right-click menu and Ctrl+Shift+S
    buildViewActions();
    nameControls();
    buildLanguageAction();
    new MediaControls(this); // the desktop's media keys, sound menu and playerctl
}

TQWForm::~TQWForm() = default;

void TQWForm::DoCreate()
{
    FormCreate(this);
}

void TQWForm::buildControls()
{
    SetCaption(QStringLiteral("QW? Player ver0.21"));
    setFont(windowFont(12));
    resize(805, 434);

    Timer1 = new TTimer(this);
    MediaPlayer1 = new TMediaPlayer(this);

    Panel1 = new TPanel(this);
    Panel1->setGeometry(0, 0, 161, 434);
    SetAlign(Panel1, alLeft);

    DirectoryListBox1 = new TDirectoryListBox(Panel1);
    DirectoryListBox1->setGeometry(8, 26, 145, 121);
    DirectoryListBox1->SetItemHeight(16);

    DriveComboBox1 = new TDriveComboBox(Panel1);
    DriveComboBox1->setGeometry(8, 8, 145, 18);
    DriveComboBox1->SetDirList(DirectoryListBox1);

    RadioGroup1 = new TRadioGroup(
        WindowText::EndOfPlaybackTitle(),
        {WindowText::EndPlayNextItem(), WindowText::EndPlaySameItem(), WindowText::EndWaitItem()}, Panel1);
    RadioGroup1->setGeometry(8, 318, 145, 57);
    RadioGroup1->SetItemIndex(EndWait);

    CharCB = new TComboBox(SearchItemTexts(), WindowText::SearchPrompt(), Panel1);
    CharCB->setGeometry(8, 148, 145, 20);

    FileListBox = new TListBox(Panel1);
    FileListBox->setGeometry(8, 168, 145, 129);
    FileListBox->SetItemHeight(12);

    RepeatCheckBox = new TCheckBox(WindowText::AutoRepeat(), Panel1);
    RepeatCheckBox->setGeometry(24, 298, 97, 17);

    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->setGeometry(161, 0, 644, 434);
    SetAlign(ScrollBox1, alClient);

    Image1 = new TImage(nullptr);
    Image1->setGeometry(0, 0, 640, 430);
    ScrollBox1->setWidget(Image1);

    IdleTimer = new TTimer(this);

    TimerEdit = new TEdit(Panel1);
    TimerEdit->setGeometry(64, 378, 81, 20);
    TimerEdit->SetText(QStringLiteral("1000"));

    Label1 = new TLabel(WindowText::IntervalLabel(), Panel1);
    Label1->setGeometry(8, 384, 47, 12);

    const QFont buttonFont = windowFont(16);
    auto speedButton = [this, &buttonFont](const QString& caption, int left) {
        auto* button = new TSpeedButton(caption, Panel1);
        button->setGeometry(left, 400, 25, 25);
        button->setFont(buttonFont);
        return button;
    };
    SaveSB = speedButton(QStringLiteral("●"), 8);
    setButtonColour(SaveSB, Qt::red);
    BackSB = speedButton(WindowText::BackButton(), 48);
    PlaySB = speedButton(QStringLiteral("■"), 80);
    PlaySB->SetLatching(true);
    NextSB = speedButton(WindowText::NextButton(), 112);

    SaveDialog1 = new TSaveDialog(this);

    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, RadioGroup1);
    setTabOrder(RadioGroup1, CharCB);
    setTabOrder(CharCB, FileListBox);
    setTabOrder(FileListBox, RepeatCheckBox);
    setTabOrder(RepeatCheckBox, TimerEdit);
    setTabOrder(TimerEdit, ScrollBox1);
}

void TQWForm::wireEvents()
{
    connect(DirectoryListBox1, &TDirectoryListBox::OnChange, this, &TQWForm::DirectoryListBox1Change);
    connect(DirectoryListBox1, &TDirectoryListBox::OnKeyUp, this, &TQWForm::DirectoryListBox1KeyUp);
    connect(CharCB, &TComboBox::OnChange, this, &TQWForm::CharCBChange);
    connect(FileListBox, &TListBox::OnClick, this, &TQWForm::FileListBoxClick);
    connect(FileListBox, &TListBox::OnDblClick, this, &TQWForm::FileListBoxDblClick);
    connect(FileListBox, &TListBox::OnKeyUp, this, &TQWForm::DirectoryListBox1KeyUp);
    connect(TimerEdit, &TEdit::OnChange, this, &TQWForm::TimerEditChange);
    connect(SaveSB, &TSpeedButton::OnMouseUp, this, &TQWForm::SaveSBMouseUp);
    connect(BackSB, &TSpeedButton::OnMouseUp, this, &TQWForm::BackSBMouseUp);
    connect(PlaySB, &TSpeedButton::OnMouseUp, this, &TQWForm::PlaySBMouseUp);
    connect(NextSB, &TSpeedButton::OnMouseUp, this, &TQWForm::NextSBMouseUp);
    connect(Timer1, &TTimer::OnTimer, this, &TQWForm::Timer1Timer);
    connect(IdleTimer, &TTimer::OnTimer, this, &TQWForm::IdleTimerTimer);
}

void TQWForm::FormCreate(TObject* /*Sender*/)
{
    Application->Title = Caption();
    FileListBox->SetItemIndex(0);
}
