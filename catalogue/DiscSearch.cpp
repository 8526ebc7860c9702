#include "app/Unit1.h"
#include "catalogue/KindFilter.h"
#include "catalogue/Walk.h"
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
    std::optional<MountSnapshot> drives(std::in_place);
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
    // One walk of the disc: each folder is read once, and its names are listed as they are read.
    const QByteArray root = BytesFromEntryText(Root);
    const bool upper = NamesShownInLowerCase(root);
    const int kind = KindOfSearchItem(CharCB->ItemIndex());
    // The whole disc merges into the sorted list once, at the end.
    ListUpdate batch(FileListBox->Items());
    QString folderText;
    SourceWalk walk([&](const QByteArray& folder) { folderText = EntryTextFromBytes(folder); },
                    [&](const QByteArray&, const DirEntry& entry, bool) {
                        if (KindFilterListsName(upper, kind, entry.name))
                            FileListBox->Items()->Add(KindFilterEntry(kind, folderText, entry.name));
                    });
    walk.run(root);
    SearchDamage = Batch::SourceDamage(root, walk.unreadable());
}
