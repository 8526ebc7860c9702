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

void TQWForm::ListFolder(const QString& Folder, int Kind, QStringList* Subfolders)
{
    const QByteArray folderBytes = BytesFromEntryText(Folder);
    // Files and folders alike, hidden ones included; "." and ".." have the extension "." and never pass.
    // A disc without long names shows them in lower case; there the extension is tested in upper case.
    const bool optical = IsOnOpticalDrive(folderBytes);
    auto accepts = [optical, Kind](QByteArrayView name) {
        const QByteArrayView ext = NameExtension(name);
        return KindFilterAcceptsOn(optical, Kind, ext);
    };
    TListUpdate batch(FileListBox->Items());

    // The folder list has just read the folder it entered; its names serve here too.
    if (!Subfolders) {
        const TFolderNames names = DirectoryListBox1->RecentNames();
        if (names.Holds(folderBytes)) {
            names.ForEach([&](const QByteArray& name) {
                if (accepts(name))
                    FileListBox->Items()->Add(KindFilterEntry(Kind, Folder, name));
            });
            return;
        }
    }

    DirEnum dir(folderBytes);
    if (!dir.IsOpen())
        return;
    const QString prefix = Folder.endsWith(u'/') ? Folder : Folder + u'/';
    DirEntry entry;
    while (dir.Next(entry)) {
        if (accepts(entry.name))
            FileListBox->Items()->Add(KindFilterEntry(Kind, Folder, entry.name));
        // The walk of a disc goes on into plain folders only: no links (which also keeps it out of
        // loops), no hidden ones.
        if (Subfolders && !entry.name.startsWith('.') && dir.IsRealDirectory(entry))
            Subfolders->append(prefix + EntryTextFromBytes(entry.name));
    }
}
