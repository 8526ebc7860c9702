#include "app/Unit1.h"
#include "platform/Messages.h"
#include "platform/Names.h"

// Names for assistive technology. Captions name the check box, the radio group and the label; the
// controls without one get a name here, and the interval box is named by its label.
void TQWForm::nameControls()
{
    SaveSB->setAccessibleName(WindowText::SaveButtonName());
    BackSB->setAccessibleName(WindowText::BackButtonName());
    PlaySB->setAccessibleName(WindowText::PlayButtonName());
    NextSB->setAccessibleName(WindowText::NextButtonName());
    DriveComboBox1->setAccessibleName(WindowText::DriveBoxName());
    DirectoryListBox1->setAccessibleName(WindowText::FolderListName());
    FileListBox->setAccessibleName(WindowText::EntryListName());
    CharCB->setAccessibleName(WindowText::SearchBoxName());
    Label1->setBuddy(TimerEdit);
    TimerEdit->setAccessibleName(Label1->text());

    // The picture area says what it shows: the entry's name (as the caption shows it) and the
    // picture's size.
    auto namePicture = [this] {
        const QImage& picture = Image1->Picture();
        const QString name = picture.isNull()
                                 ? WindowText::NoPictureName()
                                 : WindowText::PictureAreaName(ExtractFileName(windowTitle()),
                                                               picture.width(), picture.height());
        ScrollBox1->setAccessibleName(name);
        Image1->setAccessibleName(name);
    };
    namePicture();
    connect(Image1, &TImage::PictureChanged, this, namePicture);
}
