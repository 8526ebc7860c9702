<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>AudioText</name>
    <message>
        <source>オーディオデバイスを開けません（%1）。</source>
        <translation>Cannot open the audio device (%1).</translation>
    </message>
    <message>
        <source>%1 は再生できる WAVE 形式のデータではありません。</source>
        <translation>%1 is not WAVE data that can be played.</translation>
    </message>
    <message>
        <source>%1 は再生できる WAVE 形式のデータではありません（データが壊れています）。</source>
        <translation>%1 is not WAVE data that can be played (the data is damaged).</translation>
    </message>
    <message>
        <source>%1 は再生できる WAVE 形式のデータではありません（この符号化方式は再生できません）。</source>
        <translation>%1 is not WAVE data that can be played (this encoding cannot be played).</translation>
    </message>
    <message>
        <source>%1 のサンプリング周波数 %2 Hz は再生できません。</source>
        <translation>The sampling rate of %1, %2 Hz, cannot be played.</translation>
    </message>
    <message>
        <source>サウンドを再生するメモリが足りません。</source>
        <translation>Not enough memory to play the sound.</translation>
    </message>
    <message>
        <source>MIDI の音色ファイル（サウンドフォント）が見つかりません。</source>
        <translation>The MIDI instrument file (soundfont) was not found.</translation>
    </message>
    <message>
        <source>サウンドフォント %1 を読み込めません。</source>
        <translation>Cannot load the soundfont %1.</translation>
    </message>
    <message>
        <source>サウンド変換モジュール（libqwaudio.so）が見つかりません</source>
        <translation>The sound conversion module (libqwaudio.so) was not found</translation>
    </message>
</context>
<context>
    <name>BatchText</name>
    <message>
        <source>保存先のディスクがいっぱいです</source>
        <translation>The destination disk is full</translation>
    </message>
    <message>
        <source>フォルダ %1 を作成できません</source>
        <translation>Cannot create the folder %1</translation>
    </message>
    <message>
        <source>スキップ（既にあります）: %1</source>
        <translation>Skipped (already there): %1</translation>
    </message>
    <message>
        <source>保存先のフォルダ %1 はリンクなので、その中には保存しません</source>
        <translation>The destination folder %1 is a link: nothing is saved inside it</translation>
    </message>
</context>
<context>
    <name>CommandLineText</name>
    <message>
        <source>引数が正しくありません: %1</source>
        <translation>Wrong argument: %1</translation>
    </message>
    <message>
        <source>知らないオプションです: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>オプション %1 に値がありません</source>
        <translation>The option %1 has no value</translation>
    </message>
    <message>
        <source>オプション %1 の値 %2 は使えません</source>
        <translation>The option %1 cannot take the value %2</translation>
    </message>
    <message>
        <source>export には元と保存先の二つが要ります</source>
        <translation>export needs two arguments, a source and a destination</translation>
    </message>
    <message>
        <source>convert には入力と出力の二つが要ります</source>
        <translation>convert needs two arguments, an input and an output</translation>
    </message>
    <message>
        <source>%1 から %2 への変換はできません</source>
        <translation>Cannot convert from %1 to %2</translation>
    </message>
    <message>
        <source>WAV のまま保存: %1</source>
        <translation>Saved as WAV: %1</translation>
    </message>
    <message>
        <source>保存先のディスクがいっぱいになったため、中止しました</source>
        <translation>Stopped: the destination disk is full</translation>
    </message>
    <message>
        <source>中断しました</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>qwplayer --help で使い方を表示します</source>
        <translation>qwplayer --help shows the usage</translation>
    </message>
    <message>
        <source><byte value="xd"/>[%1] %2/%3 ファイル  %4/%5 MB  %6 MB/s  残り %7</source>
        <translation><byte value="xd"/>[%1] %2/%3 files  %4/%5 MB  %6 MB/s  %7 left</translation>
    </message>
    <message>
        <source>データがイメージの終わりより先にあります（イメージが途中で切れています）</source>
        <translation>Its data lies beyond the end of the image (the image is cut short)</translation>
    </message>
    <message>
        <source>export の元と保存先は空にできません</source>
        <translation>export&apos;s source and destination cannot be empty</translation>
    </message>
    <message>
        <source>元 %1 を読めません: %2</source>
        <translation>Cannot read the source %1: %2</translation>
    </message>
    <message>
        <source>保存先 %1 を作成できません: %2</source>
        <translation>Cannot create the destination %1: %2</translation>
    </message>
    <message>
        <source>ウィンドウを開けません: ディスプレイに接続できません（export、convert、thumbnail はディスプレイなしで使えます）</source>
        <translation>Cannot open the window: no display can be reached (export, convert and thumbnail work without a display)</translation>
    </message>
    <message>
        <source>フォルダを読めません（中のファイルは書き出していません）</source>
        <translation>Cannot read the folder (the files in it were not exported)</translation>
    </message>
    <message>
        <source>ウィンドウのモジュール（libqwwindow.so）が見つかりません（%1）。</source>
        <translation>The window module (libqwwindow.so) was not found (%1).</translation>
    </message>
    <message>
        <source>ウィンドウのモジュール（libqwwindow.so）を読み込めません：%1</source>
        <translation>Cannot load the window module (libqwwindow.so): %1</translation>
    </message>
    <message>
        <source>使い方:
  qwplayer                        ウィンドウを開きます
  qwplayer ファイル|フォルダ|ディスクイメージ
                                  ウィンドウを開きます。フォルダならそこに入って一覧を表示し、
                                  ファイルならそのフォルダに入ってファイルを開き、
                                  ディスクイメージならドライブとしてつないで入ります
  qwplayer export 元 保存先 [オプション]
                                  元（フォルダ、マウントしたディスク、またはディスクイメージ）の中の
                                  ゲームのファイルを、フォルダの構成のまま保存先に保存します
  qwplayer convert 入力 出力      ファイルを一つ変換します。組み合わせは出力の拡張子で決まります:
                                  .QWC/.QWD → .bmp .png、.QWV → .wav .flac、
                                  .QWM → .mid .wav .flac
  qwplayer thumbnail -s 大きさ 入力 出力.png
                                  .QWC/.QWD の縮小画像を PNG で書きます（ファイルマネージャーが
                                  使います）
  qwplayer --help                 この説明を表示します
  qwplayer --version              版を表示します
  qwplayer -- ファイル            -- の後はオプションとして扱いません
  qwplayer --lang en|ja ...       英語または日本語で表示します（既定は日本語）
  qwplayer --soundfont ファイル ...
                                  MIDI をこのサウンドフォント（.sf2/.sf3）で鳴らします。ウィンドウ、
                                  export、convert のどれにも使え、この回かぎりです（既定はメニューで
                                  選んだもの、なければシステムの GM サウンドフォント）

ディスクイメージ: .iso、.cue（とその .bin）、.ccd（と .img）、.mds（と .mdf）、.chd、
                  .bin または .img 単独、.nrg、光学ドライブのデバイス（/dev/sr0 など）
音楽トラックは CDDA フォルダの TRACKnn.WAV になり、export は音声（QWV）として保存します
export、convert、thumbnail はディスプレイなしで動きます。Qt のオプション（-style、-session、
-platform、-display など）は Qt に渡します。

export のオプション:
  --kinds QWV,QWM,QWC,QWD         保存する種類（既定はすべて）
  --pictures bmp|png              画像の形式（既定 bmp）
  --waves wav|flac                音声の形式（既定 wav）
  --render none|wav|flac          音楽を MIDI に加えて音声にも書き出す（既定 none）
  --existing skip|replace|rename  既にあるファイルを飛ばす・置き換える・番号を付けて残す（既定 skip）
  --jobs N                        同時に変換する数（既定は読み込みと合わせて CPU のコア数）

終了コード: 0 すべて保存した、1 保存できないファイルがあった（ウィンドウを開けなかった）、
2 引数・元・保存先の誤り、130 Ctrl+C で中断した（TERM では 143）
</source>
        <translation>Usage:
  qwplayer                        opens the window
  qwplayer FILE|FOLDER|IMAGE
                                  opens the window: a folder is entered and listed, a file&apos;s
                                  folder is entered and the file opened, a disc image is
                                  attached as a drive and entered
  qwplayer export SOURCE DEST [options]
                                  saves the game&apos;s files in SOURCE (a folder, a mounted disc or
                                  a disc image) below DEST, keeping the folders
  qwplayer convert IN OUT         converts one file; OUT&apos;s extension picks the conversion:
                                  .QWC/.QWD → .bmp .png, .QWV → .wav .flac,
                                  .QWM → .mid .wav .flac
  qwplayer thumbnail -s SIZE IN OUT.png
                                  writes a small PNG of a .QWC/.QWD (for file managers)
  qwplayer --help                 shows this text
  qwplayer --version              shows the version
  qwplayer -- FILE                nothing after -- is taken as an option
  qwplayer --lang en|ja ...       shows English or Japanese texts (Japanese by default)
  qwplayer --soundfont FILE ...
                                  plays MIDI with this soundfont (.sf2/.sf3), in the window,
                                  export and convert alike, for this run only (by default the
                                  one chosen in the menu, else the system&apos;s GM soundfont)

Disc images: .iso, .cue (with its .bin), .ccd (with .img), .mds (with .mdf), .chd,
             a .bin or .img alone, .nrg, an optical drive&apos;s device (/dev/sr0 ...)
Audio tracks appear as CDDA/TRACKnn.WAV; export saves them as sounds (QWV)
export, convert and thumbnail run without a display. Qt&apos;s options (-style, -session,
-platform, -display and the others) are left to Qt.

export&apos;s options:
  --kinds QWV,QWM,QWC,QWD         the kinds to save (all by default)
  --pictures bmp|png              the pictures&apos; format (bmp by default)
  --waves wav|flac                the sounds&apos; format (wav by default)
  --render none|wav|flac          also render the music to audio beside its MIDI (none by default)
  --existing skip|replace|rename  skip, replace or keep both with a number when a file exists (skip)
  --jobs N                        conversions at once (by default as many as the CPU&apos;s cores)

Exit status: 0 everything saved, 1 some files could not be saved (or the window could not open),
2 bad arguments, source or destination, 130 stopped by Ctrl+C (143 by TERM)
</translation>
    </message>
</context>
<context>
    <name>ConvertText</name>
    <message>
        <source>波形データとして読めないため、WAV のまま保存しました</source>
        <translation>Saved as WAV: it cannot be read as wave data</translation>
    </message>
    <message>
        <source>32 ビットまたは浮動小数点の標本は FLAC にできないため、WAV のまま保存しました</source>
        <translation>Saved as WAV: FLAC cannot hold 32-bit or floating-point samples</translation>
    </message>
    <message>
        <source>9 チャンネル以上は FLAC にできないため、WAV のまま保存しました</source>
        <translation>Saved as WAV: FLAC cannot hold 9 or more channels</translation>
    </message>
    <message>
        <source>FLAC にできない標本化周波数のため、WAV のまま保存しました</source>
        <translation>Saved as WAV: FLAC cannot hold this sampling rate</translation>
    </message>
    <message>
        <source>FLAC への変換に失敗しました</source>
        <translation>The conversion to FLAC failed</translation>
    </message>
    <message>
        <source>MIDI の音色ファイル（サウンドフォント）が見つかりません</source>
        <translation>The MIDI instrument file (soundfont) was not found</translation>
    </message>
    <message>
        <source>MIDI データとして読めません</source>
        <translation>Cannot be read as MIDI data</translation>
    </message>
    <message>
        <source>音声ファイルを作れません</source>
        <translation>Cannot create the sound file</translation>
    </message>
    <message>
        <source>サウンドフォント %1 を読み込めません</source>
        <translation>Cannot load the soundfont %1</translation>
    </message>
</context>
<context>
    <name>DiscImageText</name>
    <message>
        <source>ディスクイメージ %1 を開けません。%2</source>
        <translation>Cannot open the disc image %1. %2</translation>
    </message>
    <message>
        <source>ファイルがないか、読み込めません。</source>
        <translation>The file is missing or cannot be read.</translation>
    </message>
    <message>
        <source>ISO 9660 のボリューム記述子が読めません（ディスクイメージでないか、途中で切れています）。</source>
        <translation>Cannot read the ISO 9660 volume descriptor (not a disc image, or cut short).</translation>
    </message>
    <message>
        <source>キューシートを解釈できません。</source>
        <translation>Cannot understand the cue sheet.</translation>
    </message>
    <message>
        <source>キューシートが指すデータファイル %1 がないか、読み込めません。</source>
        <translation>The data file %1 that the cue sheet names is missing or cannot be read.</translation>
    </message>
    <message>
        <source>Nero 形式 (.nrg) のトラック表が読めません（壊れているか、データトラックがありません）。</source>
        <translation>Cannot read the track table of the Nero image (.nrg) (damaged, or no data track).</translation>
    </message>
    <message>
        <source>ディスクイメージを開く…</source>
        <translation>Open a disc image…</translation>
    </message>
    <message>
        <source>ディスクイメージを開く</source>
        <translation>Open a disc image</translation>
    </message>
    <message>
        <source>ルートフォルダが読めません（イメージの外を指しているか、大きさが 0 です。壊れているか、途中で切れています）。</source>
        <translation>Its root folder cannot be read (it points outside the image or its size is 0; the image is damaged or cut short).</translation>
    </message>
    <message>
        <source>CloneCD 形式 (.ccd) のトラック表が読めません（壊れているか、CloneCD の制御ファイルではありません）。</source>
        <translation>The CloneCD (.ccd) track table cannot be read (damaged, or not a CloneCD control file).</translation>
    </message>
    <message>
        <source>CloneCD 形式 (.ccd) の横にイメージファイル (.img) がないか、読み込めません。</source>
        <translation>The image file (.img) beside the CloneCD (.ccd) file is missing or unreadable.</translation>
    </message>
    <message>
        <source>Alcohol 形式 (.mds) のトラック表が読めません（壊れているか、読めない版です）。</source>
        <translation>The Alcohol (.mds) track table cannot be read (damaged, or a version not supported).</translation>
    </message>
    <message>
        <source>Alcohol 形式 (.mds) が指すイメージファイル (.mdf) がないか、読み込めません。</source>
        <translation>The image file (.mdf) the Alcohol (.mds) file names is missing or unreadable.</translation>
    </message>
    <message>
        <source>ディスクイメージの形式（.iso .cue .bin .img .nrg .ccd .mds .chd）ではありません。</source>
        <translation>Not a disc image format (.iso .cue .bin .img .nrg .ccd .mds .chd).</translation>
    </message>
    <message>
        <source>ディスクイメージ (*.iso *.cue *.bin *.img *.nrg *.ccd *.mds *.chd *.ISO *.CUE *.BIN *.IMG *.NRG *.CCD *.MDS *.CHD)</source>
        <translation>Disc images (*.iso *.cue *.bin *.img *.nrg *.ccd *.mds *.chd *.ISO *.CUE *.BIN *.IMG *.NRG *.CCD *.MDS *.CHD)</translation>
    </message>
    <message>
        <source>CHD 形式のファイルではありません。</source>
        <translation>It is not a CHD file.</translation>
    </message>
    <message>
        <source>この版の CHD は読めません（読めるのは第 5 版の CHD です）。</source>
        <translation>This CHD version cannot be read (only version 5 CHDs can).</translation>
    </message>
    <message>
        <source>親の CHD を必要とする差分の CHD です（単独で完結した CHD だけを読めます）。</source>
        <translation>It is a CHD that needs a parent CHD (only self-contained CHDs can be read).</translation>
    </message>
    <message>
        <source>この CHD の圧縮方式には対応していません。</source>
        <translation>This CHD&apos;s compression is not supported.</translation>
    </message>
    <message>
        <source>CHD のヘッダが壊れています。</source>
        <translation>The CHD&apos;s header is damaged.</translation>
    </message>
    <message>
        <source>CHD のハンクの表が壊れています（途中で切れているかもしれません）。</source>
        <translation>The CHD&apos;s hunk map is damaged (it may be cut short).</translation>
    </message>
    <message>
        <source>CHD のトラック情報が壊れています。</source>
        <translation>The CHD&apos;s track metadata is damaged.</translation>
    </message>
    <message>
        <source>CD の CHD ではありません（トラック情報がありません）。</source>
        <translation>It is not a CD CHD (it has no track metadata).</translation>
    </message>
    <message>
        <source>ドライブのディスクが読めません（ディスクが入っていないか、目次が読めません）。</source>
        <translation>The disc in the drive cannot be read (no disc, or its table of contents cannot be read).</translation>
    </message>
</context>
<context>
    <name>ErrorText</name>
    <message>
        <source>ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (%1)</source>
        <translation>List index out of bounds (%1)</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ %1 は開けません</source>
        <translation>Cannot open file %1</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ %1 は大きすぎて開けません</source>
        <translation>File %1 is too large to open</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ %1 を作成できません</source>
        <translation>Cannot create file %1</translation>
    </message>
    <message>
        <source>ｽﾄﾘｰﾑからの読み込みｴﾗｰ</source>
        <translation>Stream read error</translation>
    </message>
    <message>
        <source>ｽﾄﾘｰﾑへの書き込みｴﾗｰ</source>
        <translation>Stream write error</translation>
    </message>
    <message>
        <source>ﾒﾓﾘｽﾄﾘｰﾑの拡大中にﾒﾓﾘが足りなくなりました</source>
        <translation>Out of memory while expanding memory stream</translation>
    </message>
    <message>
        <source>ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です</source>
        <translation>Bitmap image is not valid</translation>
    </message>
    <message>
        <source>原因不明のｴﾗｰ</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞ %1 に移動できません</source>
        <translation>Cannot change to folder %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; は整数ではありません</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
</context>
<context>
    <name>ExportText</name>
    <message>
        <source>保存: %1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>失敗: %1: %2</source>
        <translation>Failed: %1: %2</translation>
    </message>
    <message>
        <source>保存 %1、スキップ %2、番号付き %3、失敗 %4</source>
        <translation>Saved %1, skipped %2, numbered %3, failed %4</translation>
    </message>
</context>
<context>
    <name>GalleryText</name>
    <message>
        <source>サムネイル一覧 - </source>
        <translation>Thumbnails - </translation>
    </message>
    <message>
        <source>矢印キー: 移動&#x3000;Enter・ダブルクリック: 開く&#x3000;Ctrl+C: コピー&#x3000;Esc・Ctrl+T: 閉じる</source>
        <translation>Arrows: move   Enter, double-click: open   Ctrl+C: copy   Esc, Ctrl+T: close</translation>
    </message>
    <message>
        <source>画像に変換できません</source>
        <translation>Cannot be made into a picture</translation>
    </message>
    <message>
        <source>大きすぎるため縮小画像を作れません</source>
        <translation>Too large for a thumbnail</translation>
    </message>
</context>
<context>
    <name>MediaControlsText</name>
    <message>
        <source>このプレイヤーはアドレスを指定して開くことができません。</source>
        <translation>This player does not open addresses.</translation>
    </message>
</context>
<context>
    <name>OpenArgumentText</name>
    <message>
        <source>ファイル「%1」が見つかりません。</source>
        <translation>The file &quot;%1&quot; was not found.</translation>
    </message>
    <message>
        <source>「%1」はこのプレイヤーで開ける種類のファイルではありません。</source>
        <translation>&quot;%1&quot; is not a kind of file this player opens.</translation>
    </message>
</context>
<context>
    <name>PlayerText</name>
    <message>
        <source>サウンドファイル %1 を開けません。</source>
        <translation>Cannot open the sound file %1.</translation>
    </message>
    <message>
        <source>サウンドファイル %1 を読み込めません（読み込みｴﾗｰ）。</source>
        <translation>Cannot read the sound file %1 (read error).</translation>
    </message>
    <message>
        <source>サウンドファイル %1 は大きすぎて開けません（%2 MiB まで）。</source>
        <translation>The sound file %1 is too large to open (%2 MiB at most).</translation>
    </message>
    <message>
        <source>サウンドファイル %1 を読み込むメモリが足りません。</source>
        <translation>Not enough memory to read the sound file %1.</translation>
    </message>
    <message>
        <source>%1 は MIDI ファイルではありません。</source>
        <translation>%1 is not a MIDI file.</translation>
    </message>
    <message>
        <source>サウンド再生モジュール（libqwaudio.so）が見つかりません（%1）。</source>
        <translation>The sound playing module (libqwaudio.so) was not found (%1).</translation>
    </message>
    <message>
        <source>サウンド再生モジュール（libqwaudio.so）を読み込めません：%1</source>
        <translation>Cannot load the sound playing module (libqwaudio.so): %1</translation>
    </message>
    <message>
        <source>拡張子のないファイルを再生するデバイスがありません。</source>
        <translation>No device plays files without an extension.</translation>
    </message>
    <message>
        <source>拡張子 %1 のファイルを再生するデバイスがありません。</source>
        <translation>No device plays files with the extension %1.</translation>
    </message>
</context>
<context>
    <name>SaveListText</name>
    <message>
        <source>一覧のファイルをすべて保存…</source>
        <translation>Save every file of the list…</translation>
    </message>
    <message>
        <source>保存先のフォルダを選んでください</source>
        <translation>Choose the folder to save into</translation>
    </message>
    <message>
        <source>一覧のファイルをすべて保存</source>
        <translation>Save every file of the list</translation>
    </message>
    <message>
        <source>画像（.QWC .QWD）</source>
        <translation>Pictures (.QWC .QWD)</translation>
    </message>
    <message>
        <source>BMP（そのまま）</source>
        <translation>BMP (as it is)</translation>
    </message>
    <message>
        <source>PNG（可逆圧縮）</source>
        <translation>PNG (lossless)</translation>
    </message>
    <message>
        <source>効果音（.QWV）</source>
        <translation>Sounds (.QWV)</translation>
    </message>
    <message>
        <source>WAV（そのまま）</source>
        <translation>WAV (as it is)</translation>
    </message>
    <message>
        <source>FLAC（可逆圧縮）</source>
        <translation>FLAC (lossless)</translation>
    </message>
    <message>
        <source>音楽（.QWM）</source>
        <translation>Music (.QWM)</translation>
    </message>
    <message>
        <source>MIDI のみ</source>
        <translation>MIDI only</translation>
    </message>
    <message>
        <source>MIDI と、音声にした WAV</source>
        <translation>MIDI, and WAV rendered from it</translation>
    </message>
    <message>
        <source>MIDI と、音声にした FLAC</source>
        <translation>MIDI, and FLAC rendered from it</translation>
    </message>
    <message>
        <source>保存先に同じ名前のファイルがあるとき</source>
        <translation>When a file of the same name is there</translation>
    </message>
    <message>
        <source>保存しない</source>
        <translation>Do not save</translation>
    </message>
    <message>
        <source>置き換える</source>
        <translation>Replace it</translation>
    </message>
    <message>
        <source>番号を付けて両方残す</source>
        <translation>Keep both, with a number</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存しています</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>%1 / %2 ファイル</source>
        <translation>%1 / %2 files</translation>
    </message>
    <message>
        <source>残り 約 %1 秒</source>
        <translation>About %1 s left</translation>
    </message>
    <message>
        <source>一覧にファイルがありません。</source>
        <translation>The list holds no files.</translation>
    </message>
    <message>
        <source>保存の結果</source>
        <translation>Saving done</translation>
    </message>
    <message>
        <source>中止しました。</source>
        <translation>Stopped.</translation>
    </message>
    <message>
        <source>保存先のディスクがいっぱいになったため、中止しました。</source>
        <translation>Stopped: the destination disk is full.</translation>
    </message>
    <message>
        <source>保存できなかったファイル:</source>
        <translation>Files that could not be saved:</translation>
    </message>
    <message>
        <source>番号を付けたファイル:</source>
        <translation>Files saved with a number:</translation>
    </message>
    <message>
        <source>FLAC にできず WAV で保存したファイル:</source>
        <translation>Files saved as WAV because FLAC cannot hold them:</translation>
    </message>
</context>
<context>
    <name>SystemText</name>
    <message>
        <source>ファイルまたはフォルダがありません</source>
        <translation>No such file or folder</translation>
    </message>
    <message>
        <source>アクセスが許可されていません</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>フォルダではありません</source>
        <translation>Not a folder</translation>
    </message>
    <message>
        <source>フォルダです</source>
        <translation>Is a folder</translation>
    </message>
    <message>
        <source>同じ名前のファイルがあります</source>
        <translation>A file of that name exists</translation>
    </message>
    <message>
        <source>ディスクに空きがありません</source>
        <translation>No space left on the disk</translation>
    </message>
    <message>
        <source>ディスクの使用量の上限を超えました</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>名前が長すぎます</source>
        <translation>Name too long</translation>
    </message>
    <message>
        <source>シンボリックリンクの階層が深すぎます</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>入出力エラーが起きました</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>メモリが足りません</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>開いているファイルが多すぎます</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>デバイスがありません</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>使用中です</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>システムのエラー（番号 %1）</source>
        <translation>System error (number %1)</translation>
    </message>
</context>
<context>
    <name>ThumbnailText</name>
    <message>
        <source>使い方: qwplayer thumbnail -s SIZE INPUT OUTPUT.png
</source>
        <translation>Usage: qwplayer thumbnail -s SIZE INPUT OUTPUT.png
</translation>
    </message>
</context>
<context>
    <name>ViewText</name>
    <message>
        <source>拡大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>縮小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>等倍表示</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>表示領域に合わせる</source>
        <translation>Fit to the picture area</translation>
    </message>
    <message>
        <source>全画面表示</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>再生中のファイル名と時間を表示</source>
        <translation>Show the playing file and its time</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>前のファイル</source>
        <translation>Previous file</translation>
    </message>
    <message>
        <source>次のファイル</source>
        <translation>Next file</translation>
    </message>
    <message>
        <source>選択したファイルを BMP・WAV・MIDI 形式で保存します (Ctrl+S)</source>
        <translation>Saves the selected file as BMP, WAV or MIDI (Ctrl+S)</translation>
    </message>
    <message>
        <source>前のファイルを開きます (Ctrl+←)</source>
        <translation>Opens the previous file (Ctrl+Left)</translation>
    </message>
    <message>
        <source>選択したファイルを再生します。もう一度押すと停止します (停止: Esc)</source>
        <translation>Plays the selected file; press again to stop (stop: Esc)</translation>
    </message>
    <message>
        <source>次のファイルを開きます (Ctrl+→)</source>
        <translation>Opens the next file (Ctrl+Right)</translation>
    </message>
    <message>
        <source>スライドショーで画像を表示する時間 (ミリ秒)</source>
        <translation>How long a slide show shows each picture (milliseconds)</translation>
    </message>
    <message>
        <source>ゲームディスク全体から選んだ種類のファイルを探して一覧に出します (ディスク検索)</source>
        <translation>Lists every file of the chosen kind on the whole game disc (disc search)</translation>
    </message>
    <message>
        <source>一時停止／再開</source>
        <translation>Pause / resume</translation>
    </message>
    <message>
        <source>5 秒戻す</source>
        <translation>Back 5 seconds</translation>
    </message>
    <message>
        <source>5 秒進める</source>
        <translation>Forward 5 seconds</translation>
    </message>
    <message>
        <source>音量を下げる</source>
        <translation>Volume down</translation>
    </message>
    <message>
        <source>音量を上げる</source>
        <translation>Volume up</translation>
    </message>
    <message>
        <source>（一時停止中）</source>
        <translation> (paused)</translation>
    </message>
    <message>
        <source>サムネイル一覧</source>
        <translation>Thumbnails</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>再生位置: クリックかドラッグでその位置へ移動します (5 秒: Alt+←/→)</source>
        <translation>Position: click or drag to move there (5 s: Alt+←/→)</translation>
    </message>
    <message>
        <source>一時停止中 (再開: Ctrl+P)。クリックかドラッグでその位置へ移動します</source>
        <translation>Paused (resume: Ctrl+P). Click or drag to move there</translation>
    </message>
    <message>
        <source>サウンドフォントを選ぶ…</source>
        <translation>Choose soundfont…</translation>
    </message>
    <message>
        <source>既定のサウンドフォントに戻す</source>
        <translation>Default soundfont</translation>
    </message>
    <message>
        <source>MIDI のリバーブ</source>
        <translation>MIDI reverb</translation>
    </message>
    <message>
        <source>MIDI のコーラス</source>
        <translation>MIDI chorus</translation>
    </message>
    <message>
        <source>サウンドフォントを開く</source>
        <translation>Open soundfont</translation>
    </message>
    <message>
        <source>サウンドフォント (*.sf2 *.sf3)</source>
        <translation>Soundfonts (*.sf2 *.sf3)</translation>
    </message>
</context>
<context>
    <name>WindowText</name>
    <message>
        <source>｢まってるquiet wave｣CD-ROMを入れて下さい。</source>
        <translation>Please insert the &quot;Matteru quiet wave&quot; CD-ROM.</translation>
    </message>
    <message>
        <source>半角の数字を入力して下さい｡</source>
        <translation>Please enter half-width digits.</translation>
    </message>
    <message>
        <source>変換に失敗しました。</source>
        <translation>The conversion failed.</translation>
    </message>
    <message>
        <source>再生終了時</source>
        <translation>At the end</translation>
    </message>
    <message>
        <source>次のファイルを再生</source>
        <translation>Play the next file</translation>
    </message>
    <message>
        <source>同ファイルを再生</source>
        <translation>Play the same file</translation>
    </message>
    <message>
        <source>入力待ち（停止）</source>
        <translation>Wait (stop)</translation>
    </message>
    <message>
        <source>ＱＷ？ サーチ</source>
        <translation>QW? Search</translation>
    </message>
    <message>
        <source>オートリピート</source>
        <translation>Auto repeat</translation>
    </message>
    <message>
        <source>間隔(ms)</source>
        <translation>Gap ms</translation>
    </message>
    <message>
        <source>＜</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>＞</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>前へ</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>再生・停止</source>
        <translation>Play / stop</translation>
    </message>
    <message>
        <source>次へ</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>ドライブ</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>フォルダ一覧</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>ファイル一覧</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>ディスク検索</source>
        <translation>Disc search</translation>
    </message>
    <message>
        <source>画像 %1、%2×%3 ピクセル</source>
        <translation>Picture %1, %2×%3 pixels</translation>
    </message>
    <message>
        <source>画像なし</source>
        <translation>No picture</translation>
    </message>
    <message>
        <source>英語で表示 (English)</source>
        <translation>English</translation>
    </message>
    <message>
        <source>次に起動したときから英語で表示します。
The program is shown in English from its next start.</source>
        <translation>The program is shown in English from its next start.</translation>
    </message>
    <message>
        <source>次に起動したときから日本語で表示します。</source>
        <translation>The program is shown in Japanese from its next start.</translation>
    </message>
</context>
</TS>
