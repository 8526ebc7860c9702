/*
 * Supplies the wording shown to the user, grouped in namespaces, in the language of the installed
 * translators. The Japanese text is itself the key: QCoreApplication::translate looks it up
 * together with the group's name and returns it unchanged when no translator knows it. Some texts
 * come from functions that translate and fill in %1, %2 when called; others are TranslatedText
 * constants, which hold group and source and are looked up in toString. Because the lookup happens
 * at use, translators have to be installed before a text is fetched, and a QString fetched earlier
 * keeps its language. A few texts are fixed strings outside translation.
 */
#include "platform/Messages.h"

#include "platform/Names.h"

#include <QCoreApplication>

// The constants below are built before main, when no translator is installed. Looking the text up
// here, on each call, is what lets them follow a translator installed later.
QString TranslatedText::toString() const
{
    return QCoreApplication::translate(m_group, m_source);
}

namespace ErrorText
{
// The half-width katakana are part of the key. Normalizing them to full width, here or in the
// catalogue alone, would break the match and bring the Japanese text back. ListIndex(7) ends in
// "(7)".
QString ListIndex(int index)
{
    return QCoreApplication::translate("ErrorText", "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (%1)").arg(index);
}
// The name goes through DisplayTextOf before it enters the message, so that the text shows the
// display form and not the name used for file access. FileCreate and FolderMove do the same.
QString FileOpen(const QString& fileName)
{
    return QCoreApplication::translate("ErrorText", "ﾌｧｲﾙ %1 は開けません").arg(DisplayTextOf(fileName));
}
QString FileTooLarge(const QString& fileName)
{
    return QCoreApplication::translate("ErrorText", "ﾌｧｲﾙ %1 は大きすぎて開けません").arg(fileName);
}
QString FileCreate(const QString& fileName)
{
    return QCoreApplication::translate("ErrorText", "ﾌｧｲﾙ %1 を作成できません").arg(DisplayTextOf(fileName));
}
QString StreamRead()
{
    return QCoreApplication::translate("ErrorText", "ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
}
QString StreamWrite()
{
    return QCoreApplication::translate("ErrorText", "ｽﾄﾘｰﾑへの書き込みｴﾗｰ");
}
QString MemoryStreamGrow()
{
    return QCoreApplication::translate("ErrorText", "ﾒﾓﾘｽﾄﾘｰﾑの拡大中にﾒﾓﾘが足りなくなりました");
}
QString InvalidBitmap()
{
    return QCoreApplication::translate("ErrorText", "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です");
}
// The fallback for a failure that comes without a text of its own; TMediaPlayer::Open uses it when
// the back end leaves its error string empty.
QString UnknownError()
{
    return QCoreApplication::translate("ErrorText", "原因不明のｴﾗｰ");
}
QString FolderMove(const QString& folder)
{
    return QCoreApplication::translate("ErrorText", "ﾌｫﾙﾀﾞ %1 に移動できません").arg(DisplayTextOf(folder));
}
// The quotes around %1 make an empty or blank input visible: NotInteger of a single space shows '
// ' in the message.
QString NotInteger(const QString& text)
{
    return QCoreApplication::translate("ErrorText", "'%1' は整数ではありません").arg(text);
}
} // namespace ErrorText

namespace PlayerText
{
QString CannotOpen(const QString& name)
{
    return QCoreApplication::translate("PlayerText", "サウンドファイル %1 を開けません。").arg(name);
}
QString CannotRead(const QString& name)
{
    return QCoreApplication::translate("PlayerText", "サウンドファイル %1 を読み込めません（読み込みｴﾗｰ）。")
        .arg(name);
}
// The bound is in bytes and is cut to whole MiB: 10485760 >> 20 shows 10. A bound below 1048576
// would show 0, so bounds should be whole MiB for the message to be exact.
QString TooLarge(const QString& name, qint64 bound)
{
    return QCoreApplication::translate("PlayerText",
                                       "サウンドファイル %1 は大きすぎて開けません（%2 MiB まで）。")
        .arg(name)
        .arg(bound >> 20);
}
QString NoMemory(const QString& name)
{
    return QCoreApplication::translate("PlayerText", "サウンドファイル %1 を読み込むメモリが足りません。")
        .arg(name);
}
QString NotMidi(const QString& name)
{
    return QCoreApplication::translate("PlayerText", "%1 は MIDI ファイルではありません。").arg(name);
}
// Takes the searched folders already joined into one string, and is meant for a module that was
// found nowhere. ModuleUnloadable is for one that was found but refused by the loader, and carries
// the loader's words.
QString ModuleMissing(const QString& places)
{
    return QCoreApplication::translate("PlayerText",
                                       "サウンド再生モジュール（libqwaudio.so）が見つかりません（%1）。")
        .arg(places);
}
QString ModuleUnloadable(const QString& reason)
{
    return QCoreApplication::translate("PlayerText",
                                       "サウンド再生モジュール（libqwaudio.so）を読み込めません：%1")
        .arg(reason);
}
QString NoDeviceWithoutExtension()
{
    return QCoreApplication::translate("PlayerText", "拡張子のないファイルを再生するデバイスがありません。");
}
// The extension is expected with its dot, as in ".xyz". An empty one would leave a hole in the
// sentence, which is why a name without extension has the text above.
QString NoDeviceForExtension(const QString& ext)
{
    return QCoreApplication::translate("PlayerText", "拡張子 %1 のファイルを再生するデバイスがありません。")
        .arg(ext);
}
} // namespace PlayerText

namespace AudioText
{
QString NoDevice(const QString& reason)
{
    return QCoreApplication::translate("AudioText", "オーディオデバイスを開けません（%1）。").arg(reason);
}
QString NotWave(const QString& name)
{
    return QCoreApplication::translate("AudioText", "%1 は再生できる WAVE 形式のデータではありません。")
        .arg(name);
}
// Shares its opening with NotWave and UnsupportedEncoding; the words in brackets tell the cases
// apart: damaged data here, an encoding that cannot be played there. They are separate keys, so a
// change to the shared words has to be made in the three sources and in the catalogue.
QString DamagedWave(const QString& name)
{
    return QCoreApplication::translate(
               "AudioText", "%1 は再生できる WAVE 形式のデータではありません（データが壊れています）。")
        .arg(name);
}
QString UnsupportedEncoding(const QString& name)
{
    return QCoreApplication::translate(
               "AudioText",
               "%1 は再生できる WAVE 形式のデータではありません（この符号化方式は再生できません）。")
        .arg(name);
}
// The rate is a plain number in Hz without digit grouping, because the marker is %2 and not %L2:
// 192000 appears as "192000 Hz".
QString UnplayableRate(const QString& name, int rate)
{
    return QCoreApplication::translate("AudioText", "%1 のサンプリング周波数 %2 Hz は再生できません。")
        .arg(name)
        .arg(rate);
}
QString NoMemory()
{
    return QCoreApplication::translate("AudioText", "サウンドを再生するメモリが足りません。");
}
QString NoSoundFont()
{
    return QCoreApplication::translate("AudioText",
                                       "MIDI の音色ファイル（サウンドフォント）が見つかりません。");
}
QString UnloadableSoundFont(const QString& font)
{
    return QCoreApplication::translate("AudioText", "サウンドフォント %1 を読み込めません。").arg(font);
}
// Has no closing 。, like the reasons in ConvertText, so it can follow a colon inside a longer
// line. The sentences above it in this namespace stand alone and do end in one.
QString ConverterMissing()
{
    return QCoreApplication::translate("AudioText",
                                       "サウンド変換モジュール（libqwaudio.so）が見つかりません");
}
} // namespace AudioText

namespace DiscImageText
{
// The reason is appended straight after the full stop, so it has to be a whole sentence; the
// Reason functions below are written that way. Both values go in with one arg call, which replaces
// the markers in a single pass: an image named "a%2.iso" keeps its "%2" instead of having the
// reason put there.
QString CannotOpen(const QString& image, const QString& reason)
{
    return QCoreApplication::translate("DiscImageText", "ディスクイメージ %1 を開けません。%2")
        .arg(image, reason);
}
QString ReasonUnreadable()
{
    return QCoreApplication::translate("DiscImageText", "ファイルがないか、読み込めません。");
}
// Covers two causes that look alike from the outside, a file that is no disc image and one cut off
// before its volume descriptor, so the text names both.
QString ReasonNoVolume()
{
    return QCoreApplication::translate(
        "DiscImageText",
        "ISO 9660 のボリューム記述子が読めません（ディスクイメージでないか、途中で切れています）。");
}
QString ReasonCueSyntax()
{
    return QCoreApplication::translate("DiscImageText", "キューシートを解釈できません。");
}
// Names the data file, because CannotOpen names the cue sheet and the two are different files. The
// sheet itself can be in order when this is shown.
QString ReasonCueData(const QString& data)
{
    return QCoreApplication::translate("DiscImageText",
                                       "キューシートが指すデータファイル %1 がないか、読み込めません。")
        .arg(data);
}
// The adjacent literals are joined by the compiler into one string, and that joined string is the
// key. Where the line is split does not matter, but a space lost or added at a seam would.
QString ReasonRoot()
{
    return QCoreApplication::translate("DiscImageText",
                                       "ルートフォルダが読めません（イメージの外を指しているか、大きさが 0 "
                                       "です。壊れているか、途中で切れています）。");
}

QString ReasonNero()
{
    return QCoreApplication::translate(
        "DiscImageText",
        "Nero 形式 (.nrg) のトラック表が読めません（壊れているか、データトラックがありません）。");
}
QString ReasonCloneCd()
{
    return QCoreApplication::translate("DiscImageText",
                                       "CloneCD 形式 (.ccd) のトラック表が読めません（壊れているか、CloneCD "
                                       "の制御ファイルではありません）。");
}
// Speaks of the .img beside the .ccd without its name, unlike ReasonCueData: the function takes no
// argument. The fault lies with the companion file here, and with the control file in
// ReasonCloneCd.
QString ReasonCloneCdData()
{
    return QCoreApplication::translate(
        "DiscImageText", "CloneCD 形式 (.ccd) の横にイメージファイル (.img) がないか、読み込めません。");
}
QString ReasonAlcohol()
{
    return QCoreApplication::translate(
        "DiscImageText", "Alcohol 形式 (.mds) のトラック表が読めません（壊れているか、読めない版です）。");
}
QString ReasonAlcoholData()
{
    return QCoreApplication::translate(
        "DiscImageText", "Alcohol 形式 (.mds) が指すイメージファイル (.mdf) がないか、読み込めません。");
}
// The extensions are written out here, in ImageFilter and in HelpText. Support for a further
// format means changing these places together, and their translations too.
QString ReasonKind()
{
    return QCoreApplication::translate(
        "DiscImageText", "ディスクイメージの形式（.iso .cue .bin .img .nrg .ccd .mds .chd）ではありません。");
}
// For a disc in a drive, not an image file: the remedy is to insert or change the disc, so the
// text speaks of that and not of a damaged file.
QString ReasonDrive()
{
    return QCoreApplication::translate(
        "DiscImageText", "ドライブのディスクが読めません（ディスクが入っていないか、目次が読めません）。");
}
QString ReasonChdNotChd()
{
    return QCoreApplication::translate("DiscImageText", "CHD 形式のファイルではありません。");
}
// The number 5 is part of the sentence, not a marker. A reader that accepts other CHD versions
// needs a new sentence here and in the catalogue.
QString ReasonChdVersion()
{
    return QCoreApplication::translate("DiscImageText",
                                       "この版の CHD は読めません（読めるのは第 5 版の CHD です）。");
}
// A differential CHD stores its changes against a parent file and cannot be read alone. The file
// is not damaged, so the text says what kind of CHD is needed instead.
QString ReasonChdParent()
{
    return QCoreApplication::translate(
        "DiscImageText", "親の CHD を必要とする差分の CHD です（単独で完結した CHD だけを読めます）。");
}
QString ReasonChdCodec()
{
    return QCoreApplication::translate("DiscImageText", "この CHD の圧縮方式には対応していません。");
}
QString ReasonChdHeader()
{
    return QCoreApplication::translate("DiscImageText", "CHD のヘッダが壊れています。");
}
// Kept apart from ReasonChdHeader because a damaged hunk table can also come from a file that was
// cut short, which the text suggests to the user.
QString ReasonChdMap()
{
    return QCoreApplication::translate("DiscImageText",
                                       "CHD のハンクの表が壊れています（途中で切れているかもしれません）。");
}
QString ReasonChdMetadata()
{
    return QCoreApplication::translate("DiscImageText", "CHD のトラック情報が壊れています。");
}
// Also concerns the track information, but its absence and not its damage: a CHD without any is
// taken for something other than a CD, while ReasonChdMetadata is for information that is there
// and broken.
QString ReasonChdNotCd()
{
    return QCoreApplication::translate("DiscImageText",
                                       "CD の CHD ではありません（トラック情報がありません）。");
}
QString OpenImageItem()
{
    return QCoreApplication::translate("DiscImageText", "ディスクイメージを開く…");
}
QString OpenImageTitle()
{
    return QCoreApplication::translate("DiscImageText", "ディスクイメージを開く");
}
// Qt reads the patterns out of the brackets, so a translation may change the words before them but
// has to keep the bracketed list with its spaces. Upper-case forms are listed too, because discs
// often carry such names and matching can be case-sensitive.
QString ImageFilter()
{
    return QCoreApplication::translate(
        "DiscImageText",
        "ディスクイメージ (*.iso *.cue *.bin *.img *.nrg *.ccd *.mds *.chd *.ISO *.CUE *.BIN *.IMG "
        "*.NRG *.CCD *.MDS *.CHD)");
}
} // namespace DiscImageText

namespace WindowText
{
QString InsertDisc()
{
    return QCoreApplication::translate("WindowText", "｢まってるquiet wave｣CD-ROMを入れて下さい。");
}
// Not translated: the title is the same in both languages.
QString InsertDiscTitle()
{
    return QStringLiteral("QW* player");
}
QString HalfWidthDigits()
{
    return QCoreApplication::translate("WindowText", "半角の数字を入力して下さい｡");
}
QString ConversionFailed()
{
    return QCoreApplication::translate("WindowText", "変換に失敗しました。");
}
QString EndOfPlaybackTitle()
{
    return QCoreApplication::translate("WindowText", "再生終了時");
}
QString EndPlayNextItem()
{
    return QCoreApplication::translate("WindowText", "次のファイルを再生");
}
QString EndPlaySameItem()
{
    return QCoreApplication::translate("WindowText", "同ファイルを再生");
}
QString EndWaitItem()
{
    return QCoreApplication::translate("WindowText", "入力待ち（停止）");
}
QString SearchPrompt()
{
    return QCoreApplication::translate("WindowText", "ＱＷ？ サーチ");
}
QString AutoRepeat()
{
    return QCoreApplication::translate("WindowText", "オートリピート");
}
QString IntervalLabel()
{
    return QCoreApplication::translate("WindowText", "間隔(ms)");
}
QString BackButton()
{
    return QCoreApplication::translate("WindowText", "＜");
}
QString NextButton()
{
    return QCoreApplication::translate("WindowText", "＞");
}
QString SaveButtonName()
{
    return QCoreApplication::translate("WindowText", "保存");
}
// Words for what BackButton shows as the bare sign ＜. Being a source of its own, it can be
// translated without touching the sign.
QString BackButtonName()
{
    return QCoreApplication::translate("WindowText", "前へ");
}
// Names both actions at once, so the text stays right whether something is playing or not.
QString PlayButtonName()
{
    return QCoreApplication::translate("WindowText", "再生・停止");
}
QString NextButtonName()
{
    return QCoreApplication::translate("WindowText", "次へ");
}
QString DriveBoxName()
{
    return QCoreApplication::translate("WindowText", "ドライブ");
}
QString FolderListName()
{
    return QCoreApplication::translate("WindowText", "フォルダ一覧");
}
QString EntryListName()
{
    return QCoreApplication::translate("WindowText", "ファイル一覧");
}
QString SearchBoxName()
{
    return QCoreApplication::translate("WindowText", "ディスク検索");
}
// The chained calls fill the lowest marker left, so name, width and height must stay in this
// order: "A.BMP", 640 and 480 give 画像 A.BMP、640×480 ピクセル. The sign between the numbers is the
// multiplication sign, not the letter x.
QString PictureAreaName(const QString& name, int width, int height)
{
    return QCoreApplication::translate("WindowText", "画像 %1、%2×%3 ピクセル")
        .arg(name)
        .arg(width)
        .arg(height);
}
QString NoPictureName()
{
    return QCoreApplication::translate("WindowText", "画像なし");
}
// Carries the word "English" in Latin letters, so that someone who cannot read the Japanese part
// still finds the item.
QString EnglishMenuItem()
{
    return QCoreApplication::translate("WindowText", "英語で表示 (English)");
}
// Bilingual on purpose of its content: the running program still shows Japanese when English has
// just been chosen, and the reader may know only English. The English half is part of the key like
// the rest.
QString EnglishFromNextStart()
{
    return QCoreApplication::translate(
        "WindowText",
        "次に起動したときから英語で表示します。\nThe program is shown in English from its next start.");
}
QString JapaneseFromNextStart()
{
    return QCoreApplication::translate("WindowText", "次に起動したときから日本語で表示します。");
}
} // namespace WindowText

namespace ExportText
{
// QT_TRANSLATE_NOOP leaves the text as it is and marks it for Qt's lupdate tool. The group
// therefore stands twice: the first is used for the lookup in toString, the second files the text
// in the catalogue. If they differ, the lookup finds nothing and the Japanese text is shown.
static const TranslatedText SavedLineTemplate{"ExportText", QT_TRANSLATE_NOOP("ExportText", "保存: %1")};
QString SavedLine(const QString& target)
{
    return SavedLineTemplate.arg(target);
}
static const TranslatedText FailedLineTemplate{"ExportText", QT_TRANSLATE_NOOP("ExportText", "失敗: %1: %2")};
// File first, then the cause. With the text for ENOSPC from SystemText::Reason, a line reads 失敗:
// A.QWV: ディスクに空きがありません, which is why those reasons carry no closing 。.
QString FailedLine(const QString& file, const QString& reason)
{
    return FailedLineTemplate.arg(file, reason);
}
static const TranslatedText SummaryLineTemplate{
    "ExportText", QT_TRANSLATE_NOOP("ExportText", "保存 %1、スキップ %2、番号付き %3、失敗 %4")};
// Four numbers of one type are easy to swap unnoticed by the compiler: the order is saved,
// skipped, renamed, failed. SummaryLine(10, 2, 1, 0) gives 保存 10、スキップ 2、番号付き 1、失敗 0.
QString SummaryLine(qint64 saved, qint64 skipped, qint64 renamed, qint64 failed)
{
    return SummaryLineTemplate.arg(saved).arg(skipped).arg(renamed).arg(failed);
}
} // namespace ExportText

namespace CommandLineText
{
// The whole help is a single key, so changing one character detaches its translation until the
// catalogue is updated as well. The options, their defaults (bmp, wav, none, skip) and the exit
// codes are written out by hand and have to follow the code that parses the arguments. The
// indentation is in spaces, for a terminal where a Japanese character takes two columns. The text
// brings its own final newline.
const TranslatedText HelpText{
    "CommandLineText",
    QT_TRANSLATE_NOOP(
        "CommandLineText",
        "使い方:\n"
        "  qwplayer                        ウィンドウを開きます\n"
        "  qwplayer ファイル|フォルダ|ディスクイメージ\n"
        "                                  ウィンドウを開きます。フォルダならそこに入って一覧を表示し、\n"
        "                                  ファイルならそのフォルダに入ってファイルを開き、\n"
        "                                  ディスクイメージならドライブとしてつないで入ります\n"
        "  qwplayer export 元 保存先 [オプション]\n"
        "                                  "
        "元（フォルダ、マウントしたディスク、またはディスクイメージ）の中の\n"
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
        "  qwplayer --lang en|ja ...       英語または日本語で表示します（既定は日本語）\n"
        "  qwplayer --soundfont ファイル ...\n"
        "                                  MIDI "
        "をこのサウンドフォント（.sf2/.sf3）で鳴らします。ウィンドウ、\n"
        "                                  export、convert "
        "のどれにも使え、この回かぎりです（既定はメニューで\n"
        "                                  選んだもの、なければシステムの GM サウンドフォント）\n"
        "\n"
        "ディスクイメージ: .iso、.cue（とその .bin）、.ccd（と .img）、.mds（と .mdf）、.chd、\n"
        "                  .bin または .img 単独、.nrg、光学ドライブのデバイス（/dev/sr0 など）\n"
        "音楽トラックは CDDA フォルダの TRACKnn.WAV になり、export は音声（QWV）として保存します\n"
        "export、convert、thumbnail はディスプレイなしで動きます。Qt のオプション（-style、-session、\n"
        "-platform、-display など）は Qt に渡します。\n"
        "\n"
        "export のオプション:\n"
        "  --kinds QWV,QWM,QWC,QWD         保存する種類（既定はすべて）\n"
        "  --pictures bmp|png              画像の形式（既定 bmp）\n"
        "  --waves wav|flac                音声の形式（既定 wav）\n"
        "  --render none|wav|flac          音楽を MIDI に加えて音声にも書き出す（既定 none）\n"
        "  --existing skip|replace|rename  既にあるファイルを飛ばす・置き換える・番号を付けて残す（既定 "
        "skip）\n"
        "  --jobs N                        同時に変換する数（既定は読み込みと合わせて CPU のコア数）\n"
        "\n"
        "終了コード: 0 すべて保存した、1 保存できないファイルがあった（ウィンドウを開けなかった）、\n"
        "2 引数・元・保存先の誤り、130 Ctrl+C で中断した（TERM では 143）\n")};
// A plain C string, outside translation, with its newline included like HelpText; printing it
// needs neither a translator nor an application object.
const char* const VersionText = "QW? Player ver0.21\n";
static const TranslatedText BadArgumentTextTemplate{
    "CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "引数が正しくありません: %1")};
QString BadArgumentText(const QString& argument)
{
    return BadArgumentTextTemplate.arg(argument);
}
static const TranslatedText UnknownOptionTextTemplate{
    "CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "知らないオプションです: %1")};
// For an option that is not known at all. A known option without its value goes to
// MissingValueText, and one with an unusable value to BadValueText, so the user sees which part to
// correct.
QString UnknownOptionText(const QString& option)
{
    return UnknownOptionTextTemplate.arg(option);
}
static const TranslatedText MissingValueTextTemplate{
    "CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "オプション %1 に値がありません")};
QString MissingValueText(const QString& option)
{
    return MissingValueTextTemplate.arg(option);
}
static const TranslatedText BadValueTextTemplate{
    "CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "オプション %1 の値 %2 は使えません")};
// Option first, value second: BadValueText("--jobs", "x") gives オプション --jobs の値 x は使えません.
QString BadValueText(const QString& option, const QString& value)
{
    return BadValueTextTemplate.arg(option, value);
}
// Has no markers to fill, so the object itself is offered. Where a text has markers, its template
// is static to this file and a function takes the values, which fixes their number and order.
const TranslatedText CountText{"CommandLineText",
                               QT_TRANSLATE_NOOP("CommandLineText", "export には元と保存先の二つが要ります")};
const TranslatedText ConvertCountText{
    "CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "convert には入力と出力の二つが要ります")};
static const TranslatedText PairTextTemplate{
    "CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "%1 から %2 への変換はできません")};
// The direction matters: PairText(".QWV", ".png") says that .QWV cannot be turned into .png, not
// the reverse.
QString PairText(const QString& in, const QString& out)
{
    return PairTextTemplate.arg(in, out);
}
// Says in brackets that the files inside were not written, since one unreadable folder can stand
// for many files that get no lines of their own.
QString FolderUnreadable()
{
    return QCoreApplication::translate("CommandLineText",
                                       "フォルダを読めません（中のファイルは書き出していません）");
}
QString BeyondImageEnd()
{
    return QCoreApplication::translate(
        "CommandLineText", "データがイメージの終わりより先にあります（イメージが途中で切れています）");
}

// An empty path is a different mistake from a missing one, which CountText covers: the argument
// was given but has nothing in it, as happens with an unset shell variable in quotes.
QString EmptyExportArgument()
{
    return QCoreApplication::translate("CommandLineText", "export の元と保存先は空にできません");
}
static const TranslatedText KeptAsWaveLineTemplate{
    "CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "WAV のまま保存: %1")};
// Meant for a file that was saved, though as WAV instead of FLAC; it is not a failure line.
// ConvertText holds wordings for the causes.
QString KeptAsWaveLine(const QString& what)
{
    return KeptAsWaveLineTemplate.arg(what);
}
// The same event has a text in SaveListText, there with a closing 。, and a shorter one in
// BatchText. They are separate keys and are translated separately.
const TranslatedText DiskFullLine{
    "CommandLineText",
    QT_TRANSLATE_NOOP("CommandLineText", "保存先のディスクがいっぱいになったため、中止しました")};
const TranslatedText CancelledLine{"CommandLineText", QT_TRANSLATE_NOOP("CommandLineText", "中断しました")};
const TranslatedText HintText{"CommandLineText",
                              QT_TRANSLATE_NOOP("CommandLineText", "qwplayer --help で使い方を表示します")};
// The leading \r moves the cursor back to the start of the line, and there is no newline, so
// successive calls overwrite one terminal line. A translation has to keep the \r; without it the
// progress would run on across the screen.
static const TranslatedText ProgressLineTemplate{
    "CommandLineText",
    QT_TRANSLATE_NOOP("CommandLineText", "\r[%1] %2/%3 ファイル  %4/%5 MB  %6 MB/s  残り %7")};
// The first three calls use up %1 to %3, so the last one fills %4 to %7 together.
// ProgressLine("###", 5, 20, "12", "48", "6", "0:06") gives [###] 5/20 ファイル  12/48 MB  6 MB/s  残り
// 0:06. The byte figures, the rate and the time come in as finished strings; the unit MB is in the
// pattern, so they must be numbers in MB.
QString ProgressLine(const QString& bar, qint64 done, qint64 total, const QString& bytesDone,
                     const QString& bytesTotal, const QString& rate, const QString& left)
{
    return ProgressLineTemplate.arg(bar).arg(done).arg(total).arg(bytesDone, bytesTotal, rate, left);
}
// Path and reason go in with one call, so a "%2" inside the path is left alone. DestNotMade relies
// on the same.
QString SourceUnreadable(const QString& source, const QString& reason)
{
    return QCoreApplication::translate("CommandLineText", "元 %1 を読めません: %2").arg(source, reason);
}
QString DestNotMade(const QString& dest, const QString& reason)
{
    return QCoreApplication::translate("CommandLineText", "保存先 %1 を作成できません: %2").arg(dest, reason);
}
// Points to the commands that work without a display, because this is what someone on a server or
// in a remote shell meets when starting the program without a command.
QString NoDisplay()
{
    return QCoreApplication::translate("CommandLineText",
                                       "ウィンドウを開けません: ディスプレイに接続できません"
                                       "（export、convert、thumbnail はディスプレイなしで使えます）");
}
// Counterpart of PlayerText::ModuleMissing for the window's library: this one takes the searched
// places, WindowModuleUnloadable the loader's reason.
QString WindowModuleMissing(const QString& places)
{
    return QCoreApplication::translate("CommandLineText",
                                       "ウィンドウのモジュール（libqwwindow.so）が見つかりません（%1）。")
        .arg(places);
}
QString WindowModuleUnloadable(const QString& reason)
{
    return QCoreApplication::translate("CommandLineText",
                                       "ウィンドウのモジュール（libqwwindow.so）を読み込めません：%1")
        .arg(reason);
}
} // namespace CommandLineText

namespace SystemText
{
// Takes an errno value, which the caller has to save right after the failing call, since later
// calls may overwrite it. The wording comes from the catalogue and not from strerror, whose
// language depends on the C locale instead of the program's choice.
QString Reason(int error)
{
    switch (error) {
    case ENOENT:
        return QCoreApplication::translate("SystemText", "ファイルまたはフォルダがありません");
    // Both codes come down to a refused access for the user, so they share a text; the same is
    // done below for the two open-file limits and the two missing-device codes.
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("SystemText", "アクセスが許可されていません");
    case ENOTDIR:
        return QCoreApplication::translate("SystemText", "フォルダではありません");
    case EISDIR:
        return QCoreApplication::translate("SystemText", "フォルダです");
    case EEXIST:
        return QCoreApplication::translate("SystemText", "同じ名前のファイルがあります");
    case ENOSPC:
        return QCoreApplication::translate("SystemText", "ディスクに空きがありません");
    // Kept apart from ENOSPC: the disk may still have room while the user's quota is used up, so
    // freeing space elsewhere would not help.
    case EDQUOT:
        return QCoreApplication::translate("SystemText", "ディスクの使用量の上限を超えました");
    case EROFS:
        return QCoreApplication::translate("SystemText", "読み取り専用のファイルシステムです");
    case ENAMETOOLONG:
        return QCoreApplication::translate("SystemText", "名前が長すぎます");
    case ELOOP:
        return QCoreApplication::translate("SystemText", "シンボリックリンクの階層が深すぎます");
    case EIO:
        return QCoreApplication::translate("SystemText", "入出力エラーが起きました");
    case ENOMEM:
        return QCoreApplication::translate("SystemText", "メモリが足りません");
    // EMFILE is the limit of this process and ENFILE that of the whole system.
    case EMFILE:
    case ENFILE:
        return QCoreApplication::translate("SystemText", "開いているファイルが多すぎます");
    case ENXIO:
    case ENODEV:
        return QCoreApplication::translate("SystemText", "デバイスがありません");
    case EBUSY:
        return QCoreApplication::translate("SystemText", "使用中です");
    // Unlisted codes keep their number, so that they can still be looked up: EPIPE, 32 on Linux,
    // gives システムのエラー（番号 32）. A 0 would land here too, although it is no error.
    default:
        return QCoreApplication::translate("SystemText", "システムのエラー（番号 %1）").arg(error);
    }
}
} // namespace SystemText

namespace SaveListText
{
// Texts for saving the listed files. Being TranslatedText, they can be constants at namespace
// scope and still appear in the language installed at startup; a QString translated at this point
// would be fixed to Japanese.
const TranslatedText MenuText{"SaveListText",
                              QT_TRANSLATE_NOOP("SaveListText", "一覧のファイルをすべて保存…")};
const TranslatedText FolderTitle{"SaveListText",
                                 QT_TRANSLATE_NOOP("SaveListText", "保存先のフォルダを選んでください")};
const TranslatedText ChoicesTitle{"SaveListText",
                                  QT_TRANSLATE_NOOP("SaveListText", "一覧のファイルをすべて保存")};
const TranslatedText PicturesText{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "画像（.QWC .QWD）")};
const TranslatedText PicturesBmp{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "BMP（そのまま）")};
const TranslatedText PicturesPng{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "PNG（可逆圧縮）")};
const TranslatedText WavesText{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "効果音（.QWV）")};
const TranslatedText WavesWav{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "WAV（そのまま）")};
const TranslatedText WavesFlac{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "FLAC（可逆圧縮）")};
const TranslatedText MusicText{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "音楽（.QWM）")};
// The three music choices keep the MIDI file; the other two add a rendered sound file to it. They
// run parallel to --render none, wav and flac in HelpText.
const TranslatedText MusicMidi{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "MIDI のみ")};
const TranslatedText MusicWav{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "MIDI と、音声にした WAV")};
const TranslatedText MusicFlac{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "MIDI と、音声にした FLAC")};
const TranslatedText ExistingText{"SaveListText",
                                  QT_TRANSLATE_NOOP("SaveListText", "保存先に同じ名前のファイルがあるとき")};
// The three answers match --existing skip, replace and rename in HelpText. Replacing loses the
// former file, while the other two leave it alone.
const TranslatedText ExistingSkip{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "保存しない")};
const TranslatedText ExistingReplace{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "置き換える")};
const TranslatedText ExistingRename{"SaveListText",
                                    QT_TRANSLATE_NOOP("SaveListText", "番号を付けて両方残す")};
const TranslatedText SaveButton{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "保存")};
const TranslatedText CancelButton{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "キャンセル")};
const TranslatedText ProgressTitle{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "保存しています")};
static const TranslatedText FilesTextTemplate{"SaveListText",
                                              QT_TRANSLATE_NOOP("SaveListText", "%1 / %2 ファイル")};
// Done comes before total, both in files: FilesText(3, 12) gives 3 / 12 ファイル.
QString FilesText(qint64 done, qint64 total)
{
    return FilesTextTemplate.arg(done).arg(total);
}
// A plain QString and not a TranslatedText, as it holds nothing but markers and a unit. The user
// of this constant fills both markers, in the order done, total, with figures in MB.
const QString BytesText = QStringLiteral("%1 / %2 MB");
static const TranslatedText LeftTextTemplate{"SaveListText",
                                             QT_TRANSLATE_NOOP("SaveListText", "残り 約 %1 秒")};
// The lookup passes no count to translate, so Qt cannot choose between singular and plural: the
// English wording has to suit 1 second as well as 90.
QString LeftText(qint64 seconds)
{
    return LeftTextTemplate.arg(seconds);
}
const TranslatedText EmptyListText{"SaveListText",
                                   QT_TRANSLATE_NOOP("SaveListText", "一覧にファイルがありません。")};
const TranslatedText SummaryTitle{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "保存の結果")};
const TranslatedText CancelledText{"SaveListText", QT_TRANSLATE_NOOP("SaveListText", "中止しました。")};
// A sentence of its own with 。, where CommandLineText::DiskFullLine has none. Since the sources
// differ in that sign, correcting one does not carry over to the other.
const TranslatedText DiskFullText{
    "SaveListText",
    QT_TRANSLATE_NOOP("SaveListText", "保存先のディスクがいっぱいになったため、中止しました。")};
// The three headings end in a colon because a list follows. The groups mean different things: not
// saved here, saved under another name in RenamedHeading, and saved in another format in
// KeptHeading.
const TranslatedText FailedHeading{"SaveListText",
                                   QT_TRANSLATE_NOOP("SaveListText", "保存できなかったファイル:")};
const TranslatedText RenamedHeading{"SaveListText",
                                    QT_TRANSLATE_NOOP("SaveListText", "番号を付けたファイル:")};
const TranslatedText KeptHeading{"SaveListText",
                                 QT_TRANSLATE_NOOP("SaveListText", "FLAC にできず WAV で保存したファイル:")};
} // namespace SaveListText

namespace BatchText
{
// States the condition alone and does not say that the work was stopped, unlike the two longer
// disk-full texts.
const TranslatedText DiskFullText{"BatchText",
                                  QT_TRANSLATE_NOOP("BatchText", "保存先のディスクがいっぱいです")};
static const TranslatedText FolderTextTemplate{
    "BatchText", QT_TRANSLATE_NOOP("BatchText", "フォルダ %1 を作成できません")};
QString FolderText(const QString& folder)
{
    return FolderTextTemplate.arg(folder);
}
static const TranslatedText SkippedLineTemplate{
    "BatchText", QT_TRANSLATE_NOOP("BatchText", "スキップ（既にあります）: %1")};
// The file was left out because the target is there already, so the line says so in brackets, to
// keep it from being read as an error.
QString SkippedLine(const QString& target)
{
    return SkippedLineTemplate.arg(target);
}
// A refusal and not a failed system call: files written through a linked folder could land outside
// the destination the user chose. The text therefore gives the cause itself and takes no reason
// from SystemText.
QString FolderIsLink(const QString& folder)
{
    return QCoreApplication::translate("BatchText",
                                       "保存先のフォルダ %1 はリンクなので、その中には保存しません")
        .arg(folder);
}
} // namespace BatchText

namespace OpenArgumentText
{
static const TranslatedText NotFoundTextTemplate{
    "OpenArgumentText", QT_TRANSLATE_NOOP("OpenArgumentText", "ファイル「%1」が見つかりません。")};
// The brackets 「」 mark where the name begins and ends, which matters for names with spaces.
QString NotFoundText(const QString& file)
{
    return NotFoundTextTemplate.arg(file);
}
static const TranslatedText NotListedTextTemplate{
    "OpenArgumentText",
    QT_TRANSLATE_NOOP("OpenArgumentText", "「%1」はこのプレイヤーで開ける種類のファイルではありません。")};
// For a file that exists but is of a kind the player does not open. Keeping it apart from
// NotFoundText spares the user from hunting for a typing mistake in the path.
QString NotListedText(const QString& file)
{
    return NotListedTextTemplate.arg(file);
}
} // namespace OpenArgumentText

namespace ThumbnailText
{
// Repeats the thumbnail line of HelpText in short form, so the two change together. The final
// newline is part of the text, as in HelpText.
const TranslatedText UsageText{
    "ThumbnailText",
    QT_TRANSLATE_NOOP("ThumbnailText", "使い方: qwplayer thumbnail -s SIZE INPUT OUTPUT.png\n")};
} // namespace ThumbnailText

namespace ConvertText
{
// This text and the next three say that the sound was kept as WAV, so they explain a changed
// format and not a loss. FlacFailed and those after it make no such promise.
QString NotWaveData()
{
    return QCoreApplication::translate("ConvertText", "波形データとして読めないため、WAV のまま保存しました");
}
// FLAC stores integer samples, so floating-point ones have no direct form there.
QString WideSamples()
{
    return QCoreApplication::translate(
        "ConvertText", "32 ビットまたは浮動小数点の標本は FLAC にできないため、WAV のまま保存しました");
}
// FLAC carries at most 8 channels, hence the 9 in the sentence.
QString ManyChannels()
{
    return QCoreApplication::translate("ConvertText",
                                       "9 チャンネル以上は FLAC にできないため、WAV のまま保存しました");
}
QString FlacRate()
{
    return QCoreApplication::translate("ConvertText",
                                       "FLAC にできない標本化周波数のため、WAV のまま保存しました");
}
QString FlacFailed()
{
    return QCoreApplication::translate("ConvertText", "FLAC への変換に失敗しました");
}
QString NoSoundFont()
{
    return QCoreApplication::translate("ConvertText",
                                       "MIDI の音色ファイル（サウンドフォント）が見つかりません");
}
QString NotMidiData()
{
    return QCoreApplication::translate("ConvertText", "MIDI データとして読めません");
}
QString CannotCreate()
{
    return QCoreApplication::translate("ConvertText", "音声ファイルを作れません");
}
// Differs from AudioText::UnloadableSoundFont by the closing 。 alone. That makes it a different
// key, and the group differs as well, so the catalogue needs an entry for both.
QString UnloadableSoundFont(const QString& font)
{
    return QCoreApplication::translate("ConvertText", "サウンドフォント %1 を読み込めません").arg(font);
}
} // namespace ConvertText

namespace MediaControlsText
{
// Takes no argument and so does not repeat the address; it tells that opening by address is not
// offered at all, whatever the address was.
QString OpensNoUri()
{
    return QCoreApplication::translate("MediaControlsText",
                                       "このプレイヤーはアドレスを指定して開くことができません。");
}
} // namespace MediaControlsText

namespace ViewText
{
const TranslatedText ZoomIn{"ViewText", QT_TRANSLATE_NOOP("ViewText", "拡大")};
const TranslatedText ZoomOut{"ViewText", QT_TRANSLATE_NOOP("ViewText", "縮小")};
const TranslatedText ActualSize{"ViewText", QT_TRANSLATE_NOOP("ViewText", "等倍表示")};
const TranslatedText Fit{"ViewText", QT_TRANSLATE_NOOP("ViewText", "表示領域に合わせる")};
const TranslatedText FullScreen{"ViewText", QT_TRANSLATE_NOOP("ViewText", "全画面表示")};
const TranslatedText NowPlaying{"ViewText", QT_TRANSLATE_NOOP("ViewText", "再生中のファイル名と時間を表示")};
const TranslatedText Stop{"ViewText", QT_TRANSLATE_NOOP("ViewText", "停止")};
// The source 保存 also stands in WindowText and SaveListText. The group is part of the lookup, so
// the three can have different translations, and a translation given to one does not reach the
// others.
const TranslatedText Save{"ViewText", QT_TRANSLATE_NOOP("ViewText", "保存")};
const TranslatedText Back{"ViewText", QT_TRANSLATE_NOOP("ViewText", "前のファイル")};
const TranslatedText Next{"ViewText", QT_TRANSLATE_NOOP("ViewText", "次のファイル")};
// The shortcut is written into the tip by hand, as in the other tips here. Changing a key binding
// means changing the tip and its translation too, or the tip names a dead key.
const TranslatedText SaveTip{
    "ViewText", QT_TRANSLATE_NOOP("ViewText", "選択したファイルを BMP・WAV・MIDI 形式で保存します (Ctrl+S)")};
const TranslatedText BackTip{"ViewText", QT_TRANSLATE_NOOP("ViewText", "前のファイルを開きます (Ctrl+←)")};
const TranslatedText PlayTip{
    "ViewText",
    QT_TRANSLATE_NOOP("ViewText", "選択したファイルを再生します。もう一度押すと停止します (停止: Esc)")};
const TranslatedText NextTip{"ViewText", QT_TRANSLATE_NOOP("ViewText", "次のファイルを開きます (Ctrl+→)")};
const TranslatedText IntervalTip{
    "ViewText", QT_TRANSLATE_NOOP("ViewText", "スライドショーで画像を表示する時間 (ミリ秒)")};
const TranslatedText SearchTip{
    "ViewText",
    QT_TRANSLATE_NOOP("ViewText",
                      "ゲームディスク全体から選んだ種類のファイルを探して一覧に出します (ディスク検索)")};
const TranslatedText PauseResume{"ViewText", QT_TRANSLATE_NOOP("ViewText", "一時停止／再開")};
// The 5 seconds are part of the text, here, in SeekForward and in SeekBarTip. A different seek
// step has to be carried into the three sources, as no marker takes the number.
const TranslatedText SeekBack{"ViewText", QT_TRANSLATE_NOOP("ViewText", "5 秒戻す")};
const TranslatedText SeekForward{"ViewText", QT_TRANSLATE_NOOP("ViewText", "5 秒進める")};
const TranslatedText VolumeDown{"ViewText", QT_TRANSLATE_NOOP("ViewText", "音量を下げる")};
const TranslatedText VolumeUp{"ViewText", QT_TRANSLATE_NOOP("ViewText", "音量を上げる")};
const TranslatedText PausedMark{"ViewText", QT_TRANSLATE_NOOP("ViewText", "（一時停止中）")};
const TranslatedText Gallery{"ViewText", QT_TRANSLATE_NOOP("ViewText", "サムネイル一覧")};
const TranslatedText Copy{"ViewText", QT_TRANSLATE_NOOP("ViewText", "コピー")};
const TranslatedText SeekBarTip{
    "ViewText",
    QT_TRANSLATE_NOOP("ViewText", "再生位置: クリックかドラッグでその位置へ移動します (5 秒: Alt+←/→)")};
// The paused form of SeekBarTip: it puts the state and the key for resuming first, and leaves out
// the 5-second keys.
const TranslatedText SeekBarPausedTip{
    "ViewText",
    QT_TRANSLATE_NOOP("ViewText", "一時停止中 (再開: Ctrl+P)。クリックかドラッグでその位置へ移動します")};
const TranslatedText ChooseSoundFont{"ViewText", QT_TRANSLATE_NOOP("ViewText", "サウンドフォントを選ぶ…")};
const TranslatedText DefaultSoundFont{"ViewText",
                                      QT_TRANSLATE_NOOP("ViewText", "既定のサウンドフォントに戻す")};
const TranslatedText Reverb{"ViewText", QT_TRANSLATE_NOOP("ViewText", "MIDI のリバーブ")};
const TranslatedText Chorus{"ViewText", QT_TRANSLATE_NOOP("ViewText", "MIDI のコーラス")};
const TranslatedText SoundFontTitle{"ViewText", QT_TRANSLATE_NOOP("ViewText", "サウンドフォントを開く")};
// As in ImageFilter, Qt takes the patterns from the brackets, so they must survive translation.
// They match the two formats that HelpText names for --soundfont.
const TranslatedText SoundFontFilter{"ViewText",
                                     QT_TRANSLATE_NOOP("ViewText", "サウンドフォント (*.sf2 *.sf3)")};
} // namespace ViewText

namespace GalleryText
{
// Ends in a space, a hyphen and a space because something is to be joined on directly. A
// translation that loses the trailing space would run the two together.
const TranslatedText TitlePrefix{"GalleryText", QT_TRANSLATE_NOOP("GalleryText", "サムネイル一覧 - ")};
// The gaps between the hints are full-width spaces, part of the key like the other characters.
// Ordinary spaces in their place would make the lookup fail. The keys named have to follow the
// gallery's key handling.
const TranslatedText KeysHint{
    "GalleryText",
    QT_TRANSLATE_NOOP("GalleryText",
                      "矢印キー: 移動　Enter・ダブルクリック: 開く　Ctrl+C: コピー　Esc・Ctrl+T: 閉じる")};
const TranslatedText NotConverted{"GalleryText", QT_TRANSLATE_NOOP("GalleryText", "画像に変換できません")};
// A picture passed over because of its size, as opposed to NotConverted, where the conversion gave
// no picture. Such a file may still be sound, so the text speaks of the thumbnail alone.
const TranslatedText TooLarge{"GalleryText",
                              QT_TRANSLATE_NOOP("GalleryText", "大きすぎるため縮小画像を作れません")};
} // namespace GalleryText
