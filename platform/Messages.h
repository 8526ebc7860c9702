#pragma once
// The program's messages to the user, in one place so that their Japanese wording can be read and
// reviewed together. Each group is named for the part that shows it. A file or folder handed in is
// shown as given unless the comment says otherwise.
#include <QString>
#include <utility>

// A message held as its Japanese text and read in the language the program shows, each time it is
// used (the language is chosen after the table is made). Reads as a QString wherever one is asked for.
class TranslatedText
{
public:
    constexpr TranslatedText(const char* group, const char* source) noexcept
        : m_group(group), m_source(source)
    {
    }
    QString toString() const;
    operator QString() const { return toString(); }
    template <typename... Args> QString arg(Args&&... args) const
    {
        return toString().arg(std::forward<Args>(args)...);
    }
    friend QString operator+(QChar c, const TranslatedText& text) { return c + text.toString(); }
    friend QString operator+(const QString& s, const TranslatedText& text) { return s + text.toString(); }
    friend QString operator+(const TranslatedText& text, QChar c) { return text.toString() + c; }
    friend QString operator+(const TranslatedText& text, const QString& s) { return text.toString() + s; }

private:
    const char* m_group;
    const char* m_source;
};

namespace ErrorText
{
// Texts of the platform's errors, kept here so that every place words them alike. A file or folder is
// named the way the lists show it.
QString ListIndex(int index);
QString FileOpen(const QString& fileName);
QString FileTooLarge(const QString& fileName);
QString FileCreate(const QString& fileName);
QString StreamRead();
QString StreamWrite();
QString MemoryStreamGrow();
QString InvalidBitmap();
QString UnknownError();
QString FolderMove(const QString& folder);
QString NotInteger(const QString& text);
} // namespace ErrorText

// The media player's.
namespace PlayerText
{
QString CannotOpen(const QString& name);
QString CannotRead(const QString& name);
QString TooLarge(const QString& name, qint64 bound);
QString NoMemory(const QString& name);
QString NotMidi(const QString& name);
QString ModuleMissing(const QString& places);
QString ModuleUnloadable(const QString& reason);
QString NoDeviceWithoutExtension();
QString NoDeviceForExtension(const QString& ext);
} // namespace PlayerText

// The audio back end's; the module shows them through the media player.
namespace AudioText
{
QString NoDevice(const QString& reason);
QString NotWave(const QString& name);
QString DamagedWave(const QString& name);
QString UnsupportedEncoding(const QString& name);
QString UnplayableRate(const QString& name, int rate);
QString NoMemory();
QString NoSoundFont();
QString UnloadableSoundFont(const QString& font);
QString ConverterMissing();
} // namespace AudioText

// Attaching a disc image: the sentence, and the reasons it ends with.
namespace DiscImageText
{
QString CannotOpen(const QString& image, const QString& reason);
QString ReasonUnreadable();
QString ReasonNoVolume();
QString ReasonCueSyntax();
QString ReasonCueData(const QString& data);
QString ReasonRoot();
QString ReasonNero();
QString ReasonCloneCd();
QString ReasonCloneCdData();
QString ReasonAlcohol();
QString ReasonAlcoholData();
QString ReasonKind();
// A disc in an optical drive whose table of contents cannot be read.
QString ReasonDrive();
// Why a CHD (compressed hunks of data) image is refused.
QString ReasonChdNotChd();
QString ReasonChdVersion();
QString ReasonChdParent();
QString ReasonChdCodec();
QString ReasonChdHeader();
QString ReasonChdMap();
QString ReasonChdMetadata();
QString ReasonChdNotCd();
QString OpenImageItem();
QString OpenImageTitle();
QString ImageFilter();
} // namespace DiscImageText

// The window's messages.
namespace WindowText
{
QString InsertDisc();
QString InsertDiscTitle();
QString HalfWidthDigits();
QString ConversionFailed();
// The window's control captions.
QString EndOfPlaybackTitle();
QString EndPlayNextItem();
QString EndPlaySameItem();
QString EndWaitItem();
QString SearchPrompt();
QString AutoRepeat();
QString IntervalLabel();
QString BackButton();
QString NextButton();
// The controls' names for assistive technology (screen readers): the speed buttons in words, the
// controls that show no caption of their own, and the picture area by what it shows.
QString SaveButtonName();
QString BackButtonName();
QString PlayButtonName();
QString NextButtonName();
QString DriveBoxName();
QString FolderListName();
QString EntryListName();
QString SearchBoxName();
QString PictureAreaName(const QString& name, int width, int height);
QString NoPictureName();
// The menu item that shows the program in English from the next start (checked while it is
// English), and what it says after a change. Readable without Japanese.
QString EnglishMenuItem();
QString EnglishFromNextStart();
QString JapaneseFromNextStart();
} // namespace WindowText

// The lines both the command line and the window's batch report print.
namespace ExportText
{
QString SavedLine(const QString& target);
QString FailedLine(const QString& file, const QString& reason);
QString SummaryLine(qint64 saved, qint64 skipped, qint64 renamed, qint64 failed);
} // namespace ExportText

// The system's reasons for a failed call, by its error number, in the user's words.
namespace SystemText
{
QString Reason(int error);
} // namespace SystemText

// The command line's.
namespace CommandLineText
{
extern const TranslatedText HelpText;
extern const char* const VersionText;
QString BadArgumentText(const QString& argument);
QString UnknownOptionText(const QString& option);
QString MissingValueText(const QString& option);
QString BadValueText(const QString& option, const QString& value);
extern const TranslatedText CountText;
extern const TranslatedText ConvertCountText;
QString PairText(const QString& in, const QString& out);
// A source that cannot be read, a destination that cannot be made, with the system's reason.
QString SourceUnreadable(const QString& source, const QString& reason);
QString DestNotMade(const QString& dest, const QString& reason);
// The window was asked for where none can be shown.
QString NoDisplay();
// The window's module (its part of the program) is not where it is installed, or cannot be loaded.
QString WindowModuleMissing(const QString& places);
QString WindowModuleUnloadable(const QString& reason);
QString KeptAsWaveLine(const QString& what);
extern const TranslatedText DiskFullLine;
extern const TranslatedText CancelledLine;
extern const TranslatedText HintText;
QString ProgressLine(const QString& bar, qint64 done, qint64 total, const QString& bytesDone,
                     const QString& bytesTotal, const QString& rate, const QString& left);
// An export's source or destination given as an empty word.
QString EmptyExportArgument();
// Why an entry of a disc image was not exported: its data lies past the image's end.
QString BeyondImageEnd();
// Why a folder of the source is named among the failures: the walk could not list it.
QString FolderUnreadable();
} // namespace CommandLineText

// The window's batch: its menu item, choices, progress and summary.
namespace SaveListText
{
extern const TranslatedText MenuText;
extern const TranslatedText FolderTitle;
extern const TranslatedText ChoicesTitle;
extern const TranslatedText PicturesText;
extern const TranslatedText PicturesBmp;
extern const TranslatedText PicturesPng;
extern const TranslatedText WavesText;
extern const TranslatedText WavesWav;
extern const TranslatedText WavesFlac;
extern const TranslatedText MusicText;
extern const TranslatedText MusicMidi;
extern const TranslatedText MusicWav;
extern const TranslatedText MusicFlac;
extern const TranslatedText ExistingText;
extern const TranslatedText ExistingSkip;
extern const TranslatedText ExistingReplace;
extern const TranslatedText ExistingRename;
extern const TranslatedText SaveButton;
extern const TranslatedText CancelButton;
extern const TranslatedText ProgressTitle;
QString FilesText(qint64 done, qint64 total);
extern const QString BytesText;
QString LeftText(qint64 seconds);
extern const TranslatedText EmptyListText;
extern const TranslatedText SummaryTitle;
extern const TranslatedText CancelledText;
extern const TranslatedText DiskFullText;
extern const TranslatedText FailedHeading;
extern const TranslatedText RenamedHeading;
extern const TranslatedText KeptHeading;
} // namespace SaveListText

// The batch's report lines.
namespace BatchText
{
extern const TranslatedText DiskFullText;
QString FolderText(const QString& folder);
QString SkippedLine(const QString& target);
// A folder below the destination that is a link: nothing is saved through it.
QString FolderIsLink(const QString& folder);
} // namespace BatchText

// Opening a file argument: the texts name the file as given.
namespace OpenArgumentText
{
QString NotFoundText(const QString& file);
QString NotListedText(const QString& file);
} // namespace OpenArgumentText

// The thumbnailer's error output on wrong usage.
namespace ThumbnailText
{
extern const TranslatedText UsageText;
} // namespace ThumbnailText

// Why a converted file was kept as a wave, or not written (the batch report's reasons).
namespace ConvertText
{
QString NotWaveData();
QString WideSamples();
QString ManyChannels();
QString FlacRate();
QString FlacFailed();
QString NoSoundFont();
QString NotMidiData();
QString CannotCreate();
QString UnloadableSoundFont(const QString& font);
} // namespace ConvertText

// The picture view's and the buttons' menu items and tooltips.
// The desktop's media controls, to a client that asks for what the player does not do.
namespace MediaControlsText
{
QString OpensNoUri();
} // namespace MediaControlsText

namespace ViewText
{
extern const TranslatedText ZoomIn;
extern const TranslatedText ZoomOut;
extern const TranslatedText ActualSize;
extern const TranslatedText Fit;
extern const TranslatedText FullScreen;
extern const TranslatedText NowPlaying;
extern const TranslatedText Stop;
extern const TranslatedText Save;
extern const TranslatedText Back;
extern const TranslatedText Next;
extern const TranslatedText SaveTip;
extern const TranslatedText BackTip;
extern const TranslatedText PlayTip;
extern const TranslatedText NextTip;
extern const TranslatedText IntervalTip;
extern const TranslatedText SearchTip;
extern const TranslatedText PauseResume;
extern const TranslatedText SeekBack;
extern const TranslatedText SeekForward;
extern const TranslatedText VolumeDown;
extern const TranslatedText VolumeUp;
// Follows the now-playing line's times while the sound is paused.
extern const TranslatedText PausedMark;
extern const TranslatedText Gallery;
extern const TranslatedText Copy;
// The now-playing line's tooltip, as it plays and while it is paused.
extern const TranslatedText SeekBarTip;
extern const TranslatedText SeekBarPausedTip;
// The synthesizer's menu items, and the soundfont's dialog.
extern const TranslatedText ChooseSoundFont;
extern const TranslatedText DefaultSoundFont;
extern const TranslatedText Reverb;
extern const TranslatedText Chorus;
extern const TranslatedText SoundFontTitle;
extern const TranslatedText SoundFontFilter;
} // namespace ViewText

// The thumbnail gallery's.
namespace GalleryText
{
// The window's title: this, then the application's title.
extern const TranslatedText TitlePrefix;
// The line under the tiles that tells the keys.
extern const TranslatedText KeysHint;
// Why a tile shows no picture.
extern const TranslatedText NotConverted;
extern const TranslatedText TooLarge;
} // namespace GalleryText
