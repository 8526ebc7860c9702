#include "platform/Errors.h"

#include "platform/Text.h"

namespace ErrorText
{
QString ListIndex(int index)
{
    return QStringLiteral("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (%1)").arg(index);
}
QString FileOpen(const QString& fileName)
{
    return QStringLiteral("ﾌｧｲﾙ %1 は開けません").arg(DisplayTextOf(fileName));
}
QString FileTooLarge(const QString& fileName)
{
    return QStringLiteral("ﾌｧｲﾙ %1 は大きすぎて開けません").arg(fileName);
}
QString FileCreate(const QString& fileName)
{
    return QStringLiteral("ﾌｧｲﾙ %1 を作成できません").arg(DisplayTextOf(fileName));
}
QString StreamRead()
{
    return QStringLiteral("ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
}
QString StreamWrite()
{
    return QStringLiteral("ｽﾄﾘｰﾑへの書き込みｴﾗｰ");
}
QString MemoryStreamGrow()
{
    return QStringLiteral("ﾒﾓﾘｽﾄﾘｰﾑの拡大中にﾒﾓﾘが足りなくなりました");
}
QString InvalidBitmap()
{
    return QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");
}
QString UnknownError()
{
    return QStringLiteral("原因不明のｴﾗｰ");
}
} // namespace ErrorText

EError::EError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

EListError::EListError(int index) : EError(ErrorText::ListIndex(index)) {}
EFOpenError::EFOpenError(const QString& fileName) : EError(ErrorText::FileOpen(fileName)) {}
EFileTooLarge::EFileTooLarge(const QString& fileName) : EError(ErrorText::FileTooLarge(fileName)) {}
EFCreateError::EFCreateError(const QString& fileName) : EError(ErrorText::FileCreate(fileName)) {}
EReadError::EReadError() : EError(ErrorText::StreamRead()) {}
EWriteError::EWriteError() : EError(ErrorText::StreamWrite()) {}
EOutOfMemory::EOutOfMemory() : EError(ErrorText::MemoryStreamGrow()) {}
EInvalidGraphic::EInvalidGraphic() : EError(ErrorText::InvalidBitmap()) {}
EInOutError::EInOutError(const QString& folder)
    : EError(QStringLiteral("ﾌｫﾙﾀﾞ %1 に移動できません").arg(DisplayTextOf(folder)))
{
}
EConvertError::EConvertError(const QString& text)
    : EError(QStringLiteral("'%1' は整数ではありません").arg(text))
{
}
