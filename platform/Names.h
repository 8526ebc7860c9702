#pragma once
// File names are bytes; entry texts are what the lists show and what the program passes around.
// This pair of functions is the one place where the two meet.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// UTF-8 names decode as they are. A byte that is not part of a valid UTF-8 sequence becomes the
// lone surrogate U+DC80 + (byte - 0x80), which no valid UTF-8 text can produce, so the mapping is
// exact both ways for every byte string.
QString EntryTextFromBytes(const QByteArray& bytes);
QByteArray BytesFromEntryText(const QString& text);

// The tail of a text from its last "." to its end, the dot included; empty when no "." comes after
// the last "/".
QString ExtractFileExt(const QString& text);
// The text behind its last "/" (the whole text when there is none).
QString ExtractFileName(const QString& text);

// The extension of a file name's bytes: from its last "." to its end, the dot included; empty when
// the name holds no ".".
QByteArrayView NameExtension(QByteArrayView name);

// Whether a name is "." or "..", the folder itself or the one above it; no call, as a walk asks it of
// every name.
inline bool IsDotOrDotDot(QByteArrayView name)
{
    return (name.size() == 1 || name.size() == 2) && name[0] == '.' && (name.size() == 1 || name[1] == '.');
}

// What the user is shown for an entry text: the text itself, except that a path part holding bytes
// that are not UTF-8 is decoded as Shift-JIS (the encoding of old discs) where it decodes, and shows
// U+FFFD for each such byte where it does not; a path on a disc image shows as the image's file name
// followed by the path inside it. Only for showing: files are opened by the entry text.
QString DisplayTextOf(const QString& entry);
