#include "app/Unit1.h"
#include "catalogue/KindFilter.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/controls/Dialogs.h"
#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"

#include <optional>

void TQWForm::CharCBChange(TObject* /*Sender*/)
{
    // Typed text picks no kind; only the six items start a search.
    if (CharCB->ItemIndex() < 0)
        return;
    // Nothing on a drive is read before it is known to be optical. The table is read afresh, so that
    // the listing of a disc mounted a moment ago knows it for one, and once for the whole search;
    // attached disc images come last.
    std::optional<TMountSnapshot> drives(std::in_place);
    for (const QByteArray& drive : DiscSearchDrives()) {
        if (!HasMarkerFile(drive, QByteArrayLiteral("Vex.ico")))
            continue;
        FileListBox->Items()->Clear();
        SearchTree(EntryTextFromBytes(drive));
        FileListBox->SetItemIndex(0);
        return;
    }
    // The box leaves the window usable: what runs while it is open reads the table for itself.
    drives.reset();
    ShowWarningBox(WindowText::InsertDisc(), WindowText::InsertDiscTitle());
}

void TQWForm::SearchTree(const QString& Root)
{
    // One pass over each folder both lists its files and finds its subfolders, which join the walk.
    QStringList folders{Root};
    // The whole disc merges into the sorted list once, at the end.
    TListUpdate batch(FileListBox->Items());
    for (qsizetype i = 0; i < folders.size(); ++i)
        ListFolder(QString(folders[i]), KindOfSearchItem(CharCB->ItemIndex()), &folders);
}

void TQWForm::CollectSubfolders(QStringList& List, QString Path)
{
    if (!Path.endsWith(u'/'))
        Path += u'/';
    const QByteArray pathBytes = BytesFromEntryText(Path);
    DirEnum dir(pathBytes);
    if (!dir.IsOpen())
        return;
    DirEntry entry;
    while (dir.Next(entry)) {
        // Plain folders only: no links (which also keeps the walk out of loops), no hidden ones.
        if (entry.name.startsWith('.') || !dir.IsRealDirectory(entry))
            continue;
        const QString sub = Path + EntryTextFromBytes(entry.name);
        List.append(sub);
        CollectSubfolders(List, sub);
    }
}
