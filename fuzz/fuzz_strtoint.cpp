// libFuzzer target: the interval box's text-to-integer conversion, checked against a plain reading of
// the same syntax.
#include "platform/StrToInt.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<qint32> value = TryStrToInt(text);
    if (!value)
        return 0;
    // Whatever is accepted reads back: decimal text as the same number, hexadecimal as the same bits.
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (trimmed.startsWith(u'$') || trimmed.startsWith(u'x') || trimmed.startsWith(u'X')) {
        const quint64 bits = trimmed.mid(1).toULongLong(&ok, 16);
        if (!ok || quint32(bits) != quint32(*value))
            std::abort();
    } else if (trimmed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const quint64 bits = trimmed.mid(2).toULongLong(&ok, 16);
        if (!ok || quint32(bits) != quint32(*value))
            std::abort();
    } else {
        const qint64 number = trimmed.toLongLong(&ok, 10);
        if (!ok || number != *value)
            std::abort();
    }
    return 0;
}
