#include "app/Unit1.h"
#include "catalogue/KindFilter.h"
#include "platform/Names.h"
#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"

void TQWForm::DirectoryListBox1Change(TObject* /*Sender*/)
{
    FileListBox->Items()->Clear();
    ListFolder(DirectoryListBox1->GetItemPath(DirectoryListBox1->ItemIndex()), KindBrowse);
    FileListBox->SetItemIndex(0);
}

void TQWForm::ListFolder(const QString& Folder, int Kind)
{
    const QByteArray folderBytes = BytesFromEntryText(Folder);
    SearchDamage.clear();
    // Files and folders alike, hidden ones included; "." and ".." have the extension "." and never pass.
    const bool upper = NamesShownInLowerCase(folderBytes);
    ListUpdate batch(FileListBox->Items());

    // The folder list has just read the folder it entered; its names serve here too.
    const FolderNames names = DirectoryListBox1->RecentNames();
    if (names.holds(folderBytes)) {
        names.forEach([&](const QByteArray& name) {
            if (KindFilterListsName(upper, Kind, name))
                FileListBox->Items()->Add(KindFilterEntry(Kind, Folder, name));
        });
        return;
    }

    DirEnum dir(folderBytes);
    if (!dir.IsOpen())
        return;
    DirEntry entry;
    while (dir.Next(entry))
        if (KindFilterListsName(upper, Kind, entry.name))
            FileListBox->Items()->Add(KindFilterEntry(Kind, Folder, entry.name));
}
