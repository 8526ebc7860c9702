#include "platform/Texts.h"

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
QString FolderMove(const QString& folder)
{
    return QStringLiteral("ﾌｫﾙﾀﾞ %1 に移動できません").arg(DisplayTextOf(folder));
}
QString NotInteger(const QString& text)
{
    return QStringLiteral("'%1' は整数ではありません").arg(text);
}
} // namespace ErrorText

namespace PlayerText
{
QString CannotOpen(const QString& name)
{
    return QStringLiteral("サウンドファイル %1 を開けません。").arg(name);
}
QString CannotRead(const QString& name)
{
    return QStringLiteral("サウンドファイル %1 を読み込めません（読み込みｴﾗｰ）。").arg(name);
}
QString TooLarge(const QString& name, qint64 bound)
{
    return QStringLiteral("サウンドファイル %1 は大きすぎて開けません（%2 MiB まで）。")
        .arg(name)
        .arg(bound >> 20);
}
QString NoMemory(const QString& name)
{
    return QStringLiteral("サウンドファイル %1 を読み込むメモリが足りません。").arg(name);
}
QString NotMidi(const QString& name)
{
    return QStringLiteral("%1 は MIDI ファイルではありません。").arg(name);
}
QString ModuleMissing(const QString& places)
{
    return QStringLiteral("サウンド再生モジュール（libqwaudio.so）が見つかりません（%1）。").arg(places);
}
QString ModuleUnloadable(const QString& reason)
{
    return QStringLiteral("サウンド再生モジュール（libqwaudio.so）を読み込めません：%1").arg(reason);
}
QString NoDeviceWithoutExtension()
{
    return QStringLiteral("拡張子のないファイルを再生するデバイスがありません。");
}
QString NoDeviceForExtension(const QString& ext)
{
    return QStringLiteral("拡張子 %1 のファイルを再生するデバイスがありません。").arg(ext);
}
} // namespace PlayerText

namespace AudioText
{
QString NoDevice(const QString& reason)
{
    return QStringLiteral("オーディオデバイスを開けません（%1）。").arg(reason);
}
QString NotWave(const QString& name)
{
    return QStringLiteral("%1 は再生できる WAVE 形式のデータではありません。").arg(name);
}
QString DamagedWave(const QString& name)
{
    return QStringLiteral("%1 は再生できる WAVE 形式のデータではありません（データが壊れています）。")
        .arg(name);
}
QString UnsupportedEncoding(const QString& name)
{
    return QStringLiteral(
               "%1 は再生できる WAVE 形式のデータではありません（この符号化方式は再生できません）。")
        .arg(name);
}
QString UnplayableRate(const QString& name, int rate)
{
    return QStringLiteral("%1 のサンプリング周波数 %2 Hz は再生できません。").arg(name).arg(rate);
}
QString NoMemory()
{
    return QStringLiteral("サウンドを再生するメモリが足りません。");
}
QString NoSoundFont()
{
    return QStringLiteral("MIDI の音色ファイル（サウンドフォント）が見つかりません。");
}
QString UnloadableSoundFont(const QString& font)
{
    return QStringLiteral("サウンドフォント %1 を読み込めません。").arg(font);
}
QString ConverterMissing()
{
    return QStringLiteral("サウンド変換モジュール（libqwaudio.so）が見つかりません");
}
} // namespace AudioText

namespace DiscImageText
{
QString CannotOpen(const QString& image, const QString& reason)
{
    return QStringLiteral("ディスクイメージ %1 を開けません。%2").arg(image, reason);
}
QString ReasonUnreadable()
{
    return QStringLiteral("ファイルがないか、読み込めません。");
}
QString ReasonNoVolume()
{
    return QStringLiteral(
        "ISO 9660 のボリューム記述子が読めません（ディスクイメージでないか、途中で切れています）。");
}
QString ReasonCueSyntax()
{
    return QStringLiteral("キューシートを解釈できません。");
}
QString ReasonCueData(const QString& data)
{
    return QStringLiteral("キューシートが指すデータファイル %1 がないか、読み込めません。").arg(data);
}
QString ReasonNero()
{
    return QStringLiteral("Nero 形式 (.nrg) のディスクイメージには対応していません。");
}
QString ReasonKind()
{
    return QStringLiteral("ディスクイメージの形式（.iso .cue .bin .img .nrg）ではありません。");
}
QString OpenImageItem()
{
    return QStringLiteral("ディスクイメージを開く…");
}
QString OpenImageTitle()
{
    return QStringLiteral("ディスクイメージを開く");
}
QString ImageFilter()
{
    return QStringLiteral("ディスクイメージ (*.iso *.cue *.bin *.img *.nrg *.ISO *.CUE *.BIN *.IMG *.NRG)");
}
} // namespace DiscImageText

namespace WindowText
{
QString InsertDisc()
{
    return QStringLiteral("｢まってるquiet wave｣CD-ROMを入れて下さい。");
}
QString InsertDiscTitle()
{
    return QStringLiteral("QW* player");
}
QString HalfWidthDigits()
{
    return QStringLiteral("半角の数字を入力して下さい｡");
}
QString ConversionFailed()
{
    return QStringLiteral("変換に失敗しました。");
}
} // namespace WindowText
