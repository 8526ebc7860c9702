#pragma once
// Text to a signed 32-bit integer: leading blanks (spaces only), then either an optional sign and
// decimal digits within the 32-bit range, or a hexadecimal prefix ("$", "x", "X", "0x", "0X") without
// sign and hexadecimal digits whose value fits in 32 bits, taken as the 32 bits stand. Nothing may
// follow the digits.
#include <QString>
#include <optional>

std::optional<qint32> TryStrToInt(QStringView text);
// As above; throws the conversion error for text outside that syntax.
qint32 StrToInt(const QString& text);
