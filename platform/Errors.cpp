#include "platform/Errors.h"

#include "platform/Messages.h"

EError::EError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

EListError::EListError(int index) : EError(ErrorText::ListIndex(index)) {}
EFOpenError::EFOpenError(const QString& fileName) : EError(ErrorText::FileOpen(fileName)) {}
EFileTooLarge::EFileTooLarge(const QString& fileName) : EError(ErrorText::FileTooLarge(fileName)) {}
EFCreateError::EFCreateError(const QString& fileName) : EError(ErrorText::FileCreate(fileName)) {}
EReadError::EReadError() : EError(ErrorText::StreamRead()) {}
EWriteError::EWriteError() : EError(ErrorText::StreamWrite()) {}
EOutOfMemory::EOutOfMemory() : EError(ErrorText::MemoryStreamGrow()) {}
EInvalidGraphic::EInvalidGraphic() : EError(ErrorText::InvalidBitmap()) {}
EInOutError::EInOutError(const QString& folder) : EError(ErrorText::FolderMove(folder)) {}
EConvertError::EConvertError(const QString& text) : EError(ErrorText::NotInteger(text)) {}
