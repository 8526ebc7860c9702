#include "platform/Names.h"

#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>

namespace
{
constexpr char16_t EscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (at most n bytes available), 0 when it is not one.
int validSequenceLength(const unsigned char* p, qsizetype n, char32_t& cp)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}
} // namespace

QString EntryTextFromBytes(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Most names are ASCII, which is Latin-1 too.
    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(bytes);
    // No more UTF-16 units than bytes.
    QVarLengthArray<char16_t, 256> units(n);
    char16_t* out = units.data();
    for (qsizetype k = 0; k < i; ++k)
        *out++ = p[k];
    while (i < n) {
        char32_t cp = 0;
        const int len = validSequenceLength(p + i, n - i, cp);
        if (len == 0) {
            *out++ = char16_t(EscapeBase + p[i]);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *out++ = char16_t(cp);
        }
        i += len;
    }
    return QString(reinterpret_cast<const QChar*>(units.constData()), out - units.data());
}

QByteArray BytesFromEntryText(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text.at(i + 1).unicode() >= 0xDC00 &&
            text.at(i + 1).unicode() <= 0xDFFF) {
            cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text.at(i + 1).unicode() - 0xDC00);
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            bytes.append(char(u - EscapeBase));
            continue;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A lone surrogate that no name produced; keep it visible rather than drop it.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            bytes.append(char(cp));
        } else if (cp < 0x800) {
            bytes.append(char(0xC0 | (cp >> 6)));
            bytes.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            bytes.append(char(0xE0 | (cp >> 12)));
            bytes.append(char(0x80 | ((cp >> 6) & 0x3F)));
            bytes.append(char(0x80 | (cp & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (cp >> 18)));
            bytes.append(char(0x80 | ((cp >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((cp >> 6) & 0x3F)));
            bytes.append(char(0x80 | (cp & 0x3F)));
        }
    }
    return bytes;
}

QString ExtractFileExt(const QString& text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'/')
            break;
        if (c == u'.')
            return text.mid(i);
    }
    return QString();
}

QString ExtractFileName(const QString& text)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash < 0 ? text : text.mid(slash + 1);
}

QByteArrayView NameExtension(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArrayView() : name.sliced(dot);
}

namespace
{
bool isEscape(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

QString displayPart(QStringView part)
{
    if (std::none_of(part.begin(), part.end(), isEscape))
        return part.toString();
    QStringDecoder shiftJis("Shift_JIS", QStringDecoder::Flag::Stateless);
    if (shiftJis.isValid()) {
        const QString decoded = shiftJis(BytesFromEntryText(part.toString()));
        if (!shiftJis.hasError())
            return decoded;
    }
    QString shown = part.toString();
    for (QChar& c : shown)
        if (isEscape(c))
            c = QChar::ReplacementCharacter;
    return shown;
}
} // namespace

QString DisplayTextOf(const QString& entry)
{
    // A path on a disc image (NUL, the image's path, NUL, the path inside): the image's file name,
    // then the path inside it.
    if (entry.startsWith(QChar(0))) {
        const qsizetype end = entry.indexOf(QChar(0), 1);
        if (end > 0)
            return DisplayTextOf(ExtractFileName(entry.mid(1, end - 1))) + DisplayTextOf(entry.mid(end + 1));
    }
    if (std::none_of(entry.begin(), entry.end(), isEscape))
        return entry;
    QString shown;
    qsizetype from = 0;
    for (;;) {
        const qsizetype slash = entry.indexOf(u'/', from);
        shown += displayPart(QStringView(entry).sliced(from, (slash < 0 ? entry.size() : slash) - from));
        if (slash < 0)
            return shown;
        shown += u'/';
        from = slash + 1;
    }
}
