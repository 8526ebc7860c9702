#include "app/Unit1.h"
#include "catalogue/KindFilter.h"
#include "platform/Directory.h"
#include "platform/Drives.h"
#include "platform/Text.h"

void TQWForm::DirectoryListBox1Change(TObject* /*Sender*/)
{
    FileListBox->Items()->Clear();
    ListFolder(DirectoryListBox1->GetItemPath(DirectoryListBox1->ItemIndex()), 0);
    FileListBox->SetItemIndex(0);
}

void TQWForm::ListFolder(const QString& Folder, int Kind)
{
    const QByteArray folderBytes = BytesFromEntryText(Folder);
    DirEnum dir(folderBytes);
    if (!dir.IsOpen())
        return;
    // Files and folders alike, hidden ones included; "." and ".." have the extension "." and never pass.
    // A disc without long names shows them in lower case; there the extension is tested in upper case.
    const bool optical = IsOnOpticalDrive(folderBytes);
    TListUpdate batch(FileListBox->Items());
    DirEntry entry;
    while (dir.Next(entry)) {
        const QByteArrayView ext = NameExtension(entry.name);
        if (optical ? KindFilterAccepts(Kind, ext.toByteArray().toUpper()) : KindFilterAccepts(Kind, ext))
            FileListBox->Items()->Add(KindFilterEntry(Kind, Folder, entry.name));
    }
}
