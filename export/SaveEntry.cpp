#include "export/SaveEntry.h"

#include "app/Unit1.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Streams.h"
#include "platform/controls/Dialogs.h"
#include "platform/discs/Drives.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ExportKind ExportKindOf(const QString& extension)
{
    if (extension == u".QWC" || extension == u".QWD")
        return ExportKind::Bitmap;
    if (extension == u".QWV")
        return ExportKind::Wave;
    if (extension == u".QWM")
        return ExportKind::Midi;
    return ExportKind::None;
}

QString DefaultSaveName(const QString& entry, ExportKind kind)
{
    const QString bare = ExtractFileName(entry);
    const QString stem = bare.left(std::max<qsizetype>(0, bare.size() - 3));
    switch (kind) {
    case ExportKind::Bitmap:
        return stem + QStringLiteral("bmp");
    case ExportKind::Wave:
        return stem + QStringLiteral("wav");
    case ExportKind::Midi:
        return stem + QStringLiteral("mid");
    case ExportKind::None:
        break;
    }
    return QString();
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
    const TFileReader source(entry);
    SaveFileCopy(source, SaveDialog1->FileName);
}
