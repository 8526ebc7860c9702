#include "app/OpenArgument.h"

#include "app/Unit1.h"
#include "catalogue/KindFilter.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/controls/Dialogs.h"
#include "platform/discs/DiscImage.h"
#include "platform/discs/Drives.h"

#include <sys/stat.h>

namespace
{
using namespace OpenArgumentText;

// The name as the user can read it.
QString shown(const QByteArray& path)
{
    return DisplayTextOf(EntryTextFromBytes(path));
}

void warn(const QString& text)
{
    ShowWarningBox(text, Application->Title);
}

// Enters the folder and lists it, also when it is already the current folder.
void enterAndList(TQWForm* form, const QByteArray& folder)
{
    bool listed = false;
    const auto watch = QObject::connect(form->DirectoryListBox1, &TDirectoryListBox::OnChange,
                                        [&listed](TObject*) { listed = true; });
    try {
        form->DirectoryListBox1->SetDirectoryBytes(folder);
    } catch (...) {
        QObject::disconnect(watch);
        throw;
    }
    QObject::disconnect(watch);
    if (!listed)
        form->DirectoryListBox1Change(form->DirectoryListBox1);
}
} // namespace

void OpenArgument(TQWForm* form, const QByteArray& path)
{
    struct stat info {
    };
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0) {
        warn(NotFoundText(shown(path)));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        enterAndList(form, path);
        return;
    }

    // A disc image, or a drive's device, is attached as a drive and entered; one that cannot be read
    // shows why.
    if (IsDiscImageName(path) || S_ISBLK(info.st_mode)) {
        try {
            form->DriveComboBox1->AttachImageFile(path);
        } catch (const EDiscImageError& e) {
            ShowWarningBox(e.Message(), Application->Title);
        }
        return;
    }

    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    // Off a disc whose names are shown in lower case they list all the same.
    const bool listable = KindFilterListsName(NamesShownInLowerCase(folder), KindBrowse, name);
    if (!listable) {
        warn(NotListedText(shown(path)));
        return;
    }

    enterAndList(form, folder);
    const QString entry = EntryTextFromBytes(name);
    for (int i = 0; i < form->FileListBox->Items()->Count(); ++i) {
        if (form->FileListBox->Items()->Strings(i) == entry) {
            form->FileListBox->SetItemIndex(i);
            form->FileListBoxDblClick(form->FileListBox);
            return;
        }
    }
}
