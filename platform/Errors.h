#pragma once
// Errors raised by platform operations. Each carries the Japanese text that the standard error box shows.
#include <QString>
#include <stdexcept>

#include "platform/Messages.h"

class EError : public std::runtime_error
{
public:
    explicit EError(const QString& message);
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// A list read or written at an index that it does not hold.
class EListError : public EError
{
public:
    explicit EListError(int index);
};

// A file that cannot be opened for reading.
class EFOpenError : public EError
{
public:
    explicit EFOpenError(const QString& fileName);
};

// A file longer than its kind may be; refused before anything is read.
class EFileTooLarge : public EError
{
public:
    explicit EFileTooLarge(const QString& fileName);
};

// A file that cannot be created for writing.
class EFCreateError : public EError
{
public:
    explicit EFCreateError(const QString& fileName);
};

// Fewer bytes than required could be read from a stream.
class EReadError : public EError
{
public:
    EReadError();
};

// A write to a file stopped part-way.
class EWriteError : public EError
{
public:
    EWriteError();
};

// A memory stream could not grow.
class EOutOfMemory : public EError
{
public:
    EOutOfMemory();
};

// Data that is not a valid bitmap.
class EInvalidGraphic : public EError
{
public:
    EInvalidGraphic();
};

// A folder that cannot be entered.
class EInOutError : public EError
{
public:
    explicit EInOutError(const QString& folder);
};

// The media player could not open a device; the text says why.
class EMCIDeviceError : public EError
{
public:
    using EError::EError;
};

// Text that is not an integer (its text is never shown).
class EConvertError : public EError
{
public:
    explicit EConvertError(const QString& text);
};
