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
} // namespace WindowText
