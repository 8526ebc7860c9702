#include "platform/Messages.h"

#include "platform/Names.h"

#include <cerrno>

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
QString ReasonRoot()
{
    return QStringLiteral("ルートフォルダが読めません（イメージの外を指しているか、大きさが 0 "
                          "です。壊れているか、途中で切れています）。");
}

QString ReasonNero()
{
    return QStringLiteral(
        "Nero 形式 (.nrg) のトラック表が読めません（壊れているか、データトラックがありません）。");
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
QString EndOfPlaybackTitle()
{
    return QStringLiteral("再生終了時");
}
QString EndPlayNextItem()
{
    return QStringLiteral("次のファイルを再生");
}
QString EndPlaySameItem()
{
    return QStringLiteral("同ファイルを再生");
}
QString EndWaitItem()
{
    return QStringLiteral("入力待ち（停止）");
}
QString SearchPrompt()
{
    return QStringLiteral("ＱＷ？ サーチ");
}
QString AutoRepeat()
{
    return QStringLiteral("オートリピート");
}
QString IntervalLabel()
{
    return QStringLiteral("間隔(ms)");
}
QString BackButton()
{
    return QStringLiteral("＜");
}
QString NextButton()
{
    return QStringLiteral("＞");
}
} // namespace WindowText

namespace ExportText
{
const QString SavedLine = QStringLiteral("保存: %1");
const QString FailedLine = QStringLiteral("失敗: %1: %2");
const QString SummaryLine = QStringLiteral("保存 %1、スキップ %2、番号付き %3、失敗 %4");
} // namespace ExportText

namespace CommandLineText
{
const char* const HelpText =
    "使い方:\n"
    "  qwplayer                        ウィンドウを開きます\n"
    "  qwplayer ファイル|フォルダ|ディスクイメージ\n"
    "                                  ウィンドウを開きます。フォルダならそこに入って一覧を表示し、\n"
    "                                  ファイルならそのフォルダに入ってファイルを開き、\n"
    "                                  ディスクイメージならドライブとしてつないで入ります\n"
    "  qwplayer export 元 保存先 [オプション]\n"
    "                                  元（フォルダ、マウントしたディスク、またはディスクイメージ）の中の\n"
    "                                  ゲームのファイルを、フォルダの構成のまま保存先に保存します\n"
    "  qwplayer convert 入力 出力      ファイルを一つ変換します。組み合わせは出力の拡張子で決まります:\n"
    "                                  .QWC/.QWD → .bmp .png、.QWV → .wav .flac、\n"
    "                                  .QWM → .mid .wav .flac\n"
    "  qwplayer thumbnail -s 大きさ 入力 出力.png\n"
    "                                  .QWC/.QWD の縮小画像を PNG で書きます（ファイルマネージャーが\n"
    "                                  使います）\n"
    "  qwplayer --help                 この説明を表示します\n"
    "  qwplayer --version              版を表示します\n"
    "  qwplayer -- ファイル            -- の後はオプションとして扱いません\n"
    "\n"
    "ディスクイメージ: .iso、.cue（とその .bin）、.bin または .img 単独、.nrg\n"
    "export、convert、thumbnail はディスプレイなしで動きます。Qt のオプション（-style、-session、\n"
    "-platform、-display など）は Qt に渡します。\n"
    "\n"
    "export のオプション:\n"
    "  --kinds QWV,QWM,QWC,QWD         保存する種類（既定はすべて）\n"
    "  --pictures bmp|png              画像の形式（既定 bmp）\n"
    "  --waves wav|flac                音声の形式（既定 wav）\n"
    "  --render none|wav|flac          音楽を MIDI に加えて音声にも書き出す（既定 none）\n"
    "  --existing skip|replace|rename  既にあるファイルを飛ばす・置き換える・番号を付けて残す（既定 skip）\n"
    "  --jobs N                        同時に変換する数（既定は読み込みと合わせて CPU のコア数）\n"
    "\n"
    "終了コード: 0 すべて保存した、1 保存できないファイルがあった（ウィンドウを開けなかった）、\n"
    "2 引数・元・保存先の誤り、130 Ctrl+C で中断した（TERM では 143）\n";
const char* const VersionText = "QW? Player ver0.21\n";
const QString BadArgumentText = QStringLiteral("引数が正しくありません: %1");
const QString UnknownOptionText = QStringLiteral("知らないオプションです: %1");
const QString MissingValueText = QStringLiteral("オプション %1 に値がありません");
const QString BadValueText = QStringLiteral("オプション %1 の値 %2 は使えません");
const QString CountText = QStringLiteral("export には元と保存先の二つが要ります");
const QString ConvertCountText = QStringLiteral("convert には入力と出力の二つが要ります");
const QString PairText = QStringLiteral("%1 から %2 への変換はできません");
QString FolderUnreadable()
{
    return QStringLiteral("フォルダを読めません（中のファイルは書き出していません）");
}
QString BeyondImageEnd()
{
    return QStringLiteral("データがイメージの終わりより先にあります（イメージが途中で切れています）");
}

QString EmptyExportArgument()
{
    return QStringLiteral("export の元と保存先は空にできません");
}
const QString KeptAsWaveLine = QStringLiteral("WAV のまま保存: %1");
const QString DiskFullLine = QStringLiteral("保存先のディスクがいっぱいになったため、中止しました");
const QString CancelledLine = QStringLiteral("中断しました");
const QString HintText = QStringLiteral("qwplayer --help で使い方を表示します");
const QString ProgressLine = QStringLiteral("\r[%1] %2/%3 ファイル  %4/%5 MB  %6 MB/s  残り %7");
QString SourceUnreadable(const QString& source, const QString& reason)
{
    return QStringLiteral("元 ") + source + QStringLiteral(" を読めません: ") + reason;
}
QString DestNotMade(const QString& dest, const QString& reason)
{
    return QStringLiteral("保存先 ") + dest + QStringLiteral(" を作成できません: ") + reason;
}
QString NoDisplay()
{
    return QStringLiteral("ウィンドウを開けません: ディスプレイに接続できません"
                          "（export、convert、thumbnail はディスプレイなしで使えます）");
}
} // namespace CommandLineText

namespace SystemText
{
QString Reason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダがありません");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが許可されていません");
    case ENOTDIR:
        return QStringLiteral("フォルダではありません");
    case EISDIR:
        return QStringLiteral("フォルダです");
    case EEXIST:
        return QStringLiteral("同じ名前のファイルがあります");
    case ENOSPC:
        return QStringLiteral("ディスクに空きがありません");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限を超えました");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます");
    case ELOOP:
        return QStringLiteral("シンボリックリンクの階層が深すぎます");
    case EIO:
        return QStringLiteral("入出力エラーが起きました");
    case ENOMEM:
        return QStringLiteral("メモリが足りません");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("デバイスがありません");
    case EBUSY:
        return QStringLiteral("使用中です");
    default:
        return QStringLiteral("システムのエラー（番号 ") + QString::number(error) + QStringLiteral("）");
    }
}
} // namespace SystemText

namespace SaveListText
{
const QString MenuText = QStringLiteral("一覧のファイルをすべて保存…");
const QString FolderTitle = QStringLiteral("保存先のフォルダを選んでください");
const QString ChoicesTitle = QStringLiteral("一覧のファイルをすべて保存");
const QString PicturesText = QStringLiteral("画像（.QWC .QWD）");
const QString PicturesBmp = QStringLiteral("BMP（そのまま）");
const QString PicturesPng = QStringLiteral("PNG（可逆圧縮）");
const QString WavesText = QStringLiteral("効果音（.QWV）");
const QString WavesWav = QStringLiteral("WAV（そのまま）");
const QString WavesFlac = QStringLiteral("FLAC（可逆圧縮）");
const QString MusicText = QStringLiteral("音楽（.QWM）");
const QString MusicMidi = QStringLiteral("MIDI のみ");
const QString MusicWav = QStringLiteral("MIDI と、音声にした WAV");
const QString MusicFlac = QStringLiteral("MIDI と、音声にした FLAC");
const QString ExistingText = QStringLiteral("保存先に同じ名前のファイルがあるとき");
const QString ExistingSkip = QStringLiteral("保存しない");
const QString ExistingReplace = QStringLiteral("置き換える");
const QString ExistingRename = QStringLiteral("番号を付けて両方残す");
const QString SaveButton = QStringLiteral("保存");
const QString CancelButton = QStringLiteral("キャンセル");
const QString ProgressTitle = QStringLiteral("保存しています");
const QString FilesText = QStringLiteral("%1 / %2 ファイル");
const QString BytesText = QStringLiteral("%1 / %2 MB");
const QString LeftText = QStringLiteral("残り 約 %1 秒");
const QString EmptyListText = QStringLiteral("一覧にファイルがありません。");
const QString SummaryTitle = QStringLiteral("保存の結果");
const QString CancelledText = QStringLiteral("中止しました。");
const QString DiskFullText = QStringLiteral("保存先のディスクがいっぱいになったため、中止しました。");
const QString FailedHeading = QStringLiteral("保存できなかったファイル:");
const QString RenamedHeading = QStringLiteral("番号を付けたファイル:");
const QString KeptHeading = QStringLiteral("FLAC にできず WAV で保存したファイル:");
} // namespace SaveListText

namespace BatchText
{
const QString DiskFullText = QStringLiteral("保存先のディスクがいっぱいです");
const QString FolderText = QStringLiteral("フォルダ %1 を作成できません");
const QString SkippedLine = QStringLiteral("スキップ（既にあります）: %1");
QString FolderIsLink(const QString& folder)
{
    return QStringLiteral("保存先のフォルダ ") + folder +
           QStringLiteral(" はリンクなので、その中には保存しません");
}
} // namespace BatchText

namespace OpenArgumentText
{
const QString NotFoundText = QStringLiteral("ファイル「%1」が見つかりません。");
const QString NotListedText = QStringLiteral("「%1」はこのプレイヤーで開ける種類のファイルではありません。");
} // namespace OpenArgumentText

namespace ThumbnailText
{
const char* const UsageText = "使い方: qwplayer thumbnail -s SIZE INPUT OUTPUT.png\n";
} // namespace ThumbnailText

namespace ConvertText
{
QString NotWaveData()
{
    return QStringLiteral("波形データとして読めないため、WAV のまま保存しました");
}
QString WideSamples()
{
    return QStringLiteral("32 ビットまたは浮動小数点の標本は FLAC にできないため、WAV のまま保存しました");
}
QString ManyChannels()
{
    return QStringLiteral("9 チャンネル以上は FLAC にできないため、WAV のまま保存しました");
}
QString FlacRate()
{
    return QStringLiteral("FLAC にできない標本化周波数のため、WAV のまま保存しました");
}
QString FlacFailed()
{
    return QStringLiteral("FLAC への変換に失敗しました");
}
QString NoSoundFont()
{
    return QStringLiteral("MIDI の音色ファイル（サウンドフォント）が見つかりません");
}
QString NotMidiData()
{
    return QStringLiteral("MIDI データとして読めません");
}
QString CannotCreate()
{
    return QStringLiteral("音声ファイルを作れません");
}
QString UnloadableSoundFont(const QString& font)
{
    return QStringLiteral("サウンドフォント %1 を読み込めません").arg(font);
}
} // namespace ConvertText

namespace ViewText
{
const QString ZoomIn = QStringLiteral("拡大");
const QString ZoomOut = QStringLiteral("縮小");
const QString ActualSize = QStringLiteral("等倍表示");
const QString Fit = QStringLiteral("表示領域に合わせる");
const QString FullScreen = QStringLiteral("全画面表示");
const QString NowPlaying = QStringLiteral("再生中のファイル名と時間を表示");
const QString Stop = QStringLiteral("停止");
const QString Save = QStringLiteral("保存");
const QString Back = QStringLiteral("前のファイル");
const QString Next = QStringLiteral("次のファイル");
const QString SaveTip = QStringLiteral("選択したファイルを BMP・WAV・MIDI 形式で保存します (Ctrl+S)");
const QString BackTip = QStringLiteral("前のファイルを開きます (Ctrl+←)");
const QString PlayTip = QStringLiteral("選択したファイルを再生します。もう一度押すと停止します (停止: Esc)");
const QString NextTip = QStringLiteral("次のファイルを開きます (Ctrl+→)");
const QString IntervalTip = QStringLiteral("スライドショーで画像を表示する時間 (ミリ秒)");
const QString SearchTip =
    QStringLiteral("ゲームディスク全体から選んだ種類のファイルを探して一覧に出します (ディスク検索)");
} // namespace ViewText
