#include "app/OpenArgument.h"

#include "app/Unit1.h"
#include "catalogue/KindFilter.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Drives.h"
#include "platform/Text.h"

#include <sys/stat.h>

namespace
{
// The texts the user is shown; %1 is the name as given.
const QString NotFoundText = QStringLiteral("ファイル「%1」が見つかりません。");
const QString NotListedText = QStringLiteral("「%1」はこのプレイヤーで開ける種類のファイルではありません。");
const QString DiscImageText = QStringLiteral("ディスクイメージ「%1」はまだ開けません。");

// Disc images that a CD-ROM game is commonly kept in.
bool isDiscImage(QByteArrayView extension)
{
    const QByteArray lower = extension.toByteArray().toLower();
    for (const char* e : {".iso", ".cue", ".bin", ".nrg", ".toc", ".img", ".mds", ".ccd"})
        if (lower == e)
            return true;
    return false;
}

void warn(const QString& text, const QByteArray& path)
{
    ShowWarningBox(text.arg(DisplayTextOf(EntryTextFromBytes(path))), Application->Title);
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
        warn(NotFoundText, path);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        enterAndList(form, path);
        return;
    }

    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const QByteArrayView extension = NameExtension(name);
    // Off an optical disc without long names the names come in lower case and list all the same.
    const bool listable =
        KindFilterAccepts(0, extension) ||
        (IsOnOpticalDrive(folder) && KindFilterAccepts(0, extension.toByteArray().toUpper()));
    if (!listable) {
        warn(isDiscImage(extension) ? DiscImageText : NotListedText, path);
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
