// libFuzzer target: the entry-text encoding and the extension and bare-name scans.
#include "export/SaveEntry.h"
#include "platform/Names.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = EntryTextFromBytes(bytes);
    if (BytesFromEntryText(text) != bytes)
        std::abort();
    const QString ext = ExtractFileExt(text);
    const QString name = ExtractFileName(text);
    if (!text.endsWith(name) || name.contains(u'/'))
        std::abort();
    if (!ext.isEmpty() && (!name.endsWith(ext) || !ext.startsWith(u'.') || ext.mid(1).contains(u'.')))
        std::abort();
    if (NameExtension(BytesFromEntryText(name)).toByteArray() != BytesFromEntryText(ext))
        std::abort();
    for (ExportKind kind : {ExportKind::Bitmap, ExportKind::Wave, ExportKind::Midi}) {
        const QString offered = DefaultSaveName(text, kind);
        if (offered.contains(u'/') || offered.size() > name.size() + 3)
            std::abort();
    }
    return 0;
}
