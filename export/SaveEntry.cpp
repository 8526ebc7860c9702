#include "export/SaveEntry.h"

#include "app/Unit1.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Streams.h"
#include "platform/controls/Dialogs.h"
#include "platform/discs/Drives.h"
#include "player/PackedPicture.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ExportKind ExportKindOf(const QString& extension)
{
    const MediaKind* kind = MediaKindOf(QStringView(extension));
    return kind ? kind->save : ExportKind::None;
}

QString DefaultSaveName(const QString& entry, ExportKind kind)
{
    const QString bare = ExtractFileName(entry);
    const QString stem = bare.left(std::max<qsizetype>(0, bare.size() - 3));
    for (const MediaKind& k : MediaKinds())
        if (k.save == kind && k.saveLetters)
            return stem + QLatin1StringView(k.saveLetters);
    return QString();
}

// The packed picture of a file as a bitmap file in memory: 0 when converted, 1 when not.
int TQWForm::PackedPictureToBitmap(const QString& FileName, TMemoryStream* Stream)
{
    return PackedPictureFileToBitmapImage(FileName, *Stream);
}

void TQWForm::SaveSBMouseUp(TObject* /*Sender*/, TMouseButton Button, TShiftState /*Shift*/, int /*X*/,
                            int /*Y*/)
{
    if (Button != mbLeft)
        return;
    // The entry is read once; a selection changed while the dialog is open does not count.
    const QString entry = FileListBox->Items()->Strings(FileListBox->ItemIndex());
    // The six standard extensions, and any other, write nothing.
    const ExportKind kind = ExportKindOf(EntryKindExtension(entry));
    if (kind == ExportKind::None)
        return;

    TMemoryStream buffer;
    // The new file gets a name the user can read: an old disc's Shift-JIS bytes are decoded.
    SaveDialog1->FileName = DisplayTextOf(DefaultSaveName(entry, kind));
    if (!SaveDialog1->Execute())
        return;
    if (kind == ExportKind::Bitmap) {
        if (PackedPictureToBitmap(entry, &buffer) != 0) {
            ShowMessage(WindowText::ConversionFailed());
            return;
        }
        SaveBytesToFile(buffer.Memory(), SaveDialog1->FileName);
        return;
    }
    // A sound is copied byte for byte, whatever its size: the bounds on what is played do not apply.
    const FileReader source(entry);
    SaveFileCopy(source, SaveDialog1->FileName);
}
