#pragma once
// The program's messages to the user, in one place so that their Japanese wording can be read and
// reviewed together. Each group is named for the part that shows it. A file or folder handed in is
// shown as given unless the comment says otherwise.
#include <QString>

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
QString ReasonKind();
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
} // namespace WindowText

// The lines both the command line and the window's batch report print.
namespace ExportText
{
extern const QString SavedLine;
extern const QString FailedLine;
extern const QString SummaryLine;
} // namespace ExportText

// The system's reasons for a failed call, by its error number, in the user's words.
namespace SystemText
{
QString Reason(int error);
} // namespace SystemText

// The command line's.
namespace CommandLineText
{
extern const char* const HelpText;
extern const char* const VersionText;
extern const QString BadArgumentText;
extern const QString UnknownOptionText;
extern const QString MissingValueText;
extern const QString BadValueText;
extern const QString CountText;
extern const QString ConvertCountText;
extern const QString PairText;
// A source that cannot be read, a destination that cannot be made, with the system's reason.
QString SourceUnreadable(const QString& source, const QString& reason);
QString DestNotMade(const QString& dest, const QString& reason);
// The window was asked for where none can be shown.
QString NoDisplay();
extern const QString KeptAsWaveLine;
extern const QString DiskFullLine;
extern const QString CancelledLine;
extern const QString HintText;
extern const QString ProgressLine;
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
extern const QString MenuText;
extern const QString FolderTitle;
extern const QString ChoicesTitle;
extern const QString PicturesText;
extern const QString PicturesBmp;
extern const QString PicturesPng;
extern const QString WavesText;
extern const QString WavesWav;
extern const QString WavesFlac;
extern const QString MusicText;
extern const QString MusicMidi;
extern const QString MusicWav;
extern const QString MusicFlac;
extern const QString ExistingText;
extern const QString ExistingSkip;
extern const QString ExistingReplace;
extern const QString ExistingRename;
extern const QString SaveButton;
extern const QString CancelButton;
extern const QString ProgressTitle;
extern const QString FilesText;
extern const QString BytesText;
extern const QString LeftText;
extern const QString EmptyListText;
extern const QString SummaryTitle;
extern const QString CancelledText;
extern const QString DiskFullText;
extern const QString FailedHeading;
extern const QString RenamedHeading;
extern const QString KeptHeading;
} // namespace SaveListText

// The batch's report lines.
namespace BatchText
{
extern const QString DiskFullText;
extern const QString FolderText;
extern const QString SkippedLine;
// A folder below the destination that is a link: nothing is saved through it.
QString FolderIsLink(const QString& folder);
} // namespace BatchText

// Opening a file argument; %1 is the name as given.
namespace OpenArgumentText
{
extern const QString NotFoundText;
extern const QString NotListedText;
} // namespace OpenArgumentText

// The thumbnailer's error output on wrong usage.
namespace ThumbnailText
{
extern const char* const UsageText;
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
namespace ViewText
{
extern const QString ZoomIn;
extern const QString ZoomOut;
extern const QString ActualSize;
extern const QString Fit;
extern const QString FullScreen;
extern const QString NowPlaying;
extern const QString Stop;
extern const QString Save;
extern const QString Back;
extern const QString Next;
extern const QString SaveTip;
extern const QString BackTip;
extern const QString PlayTip;
extern const QString NextTip;
extern const QString IntervalTip;
extern const QString SearchTip;
} // namespace ViewText
