#pragma once
// The media kinds: for each extension (exact, case-sensitive), the kind filters that list it, what opens
// it, what the save button writes for it and what the whole-list save and the command line make of it.
// Adding a kind is one row of the table in MediaKinds.cpp.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <span>

// What opens a file of the kind.
enum class Opener { PackedPicture, Bitmap, WaveAudio, Sequencer, MediaSystem };

// What the save button makes of it: a converted bitmap, a copy under a standard extension, or nothing.
enum class ExportKind { None, Bitmap, Wave, Midi };

// What the whole-list save and the command line make of it.
enum class BatchJob { None, Picture, Wave, Music, Copy };

struct MediaKind {
    char extension[5];     // ".QWV"
    unsigned char filters; // bit n set: listed with kind filter n
    Opener opener;
    ExportKind save;
    const char* saveLetters; // the save's extension without its dot; nullptr when nothing is saved
    BatchJob batch;
    const char* name; // the command line's name of a game kind ("QWV"); nullptr for the others
};

// Every kind, the game kinds first in the command line's order.
std::span<const MediaKind> MediaKinds();

// The kind of an extension, compared byte for byte; nullptr for none. No allocation.
const MediaKind* MediaKindOf(QByteArrayView extension);
const MediaKind* MediaKindOf(QStringView extension);
// The kind of a name's extension bytes as the folder it lies in compares them (KindLetter, upper
// where names are shown in lower case): what MediaKindOf gives for its decoded text, without
// decoding or allocating.
const MediaKind* MediaKindOn(bool upper, QByteArrayView extension);

// Whether kind filter 0..6 lists the extension (compared byte for byte); false for any other filter.
bool MediaKindListed(int filter, QByteArrayView extension);

// The game kind the command line names ("QWV", any letter case); nullptr for none.
const MediaKind* MediaKindNamed(QStringView name);
// The names of the game kinds, in the table's order.
QStringList GameKindNames();

// The items of the search combo, in order; kind filter n + 1 lists what item n names.
QStringList SearchItemTexts();

// What the whole-list save and the command line write for each choice, in the order of the choices.
inline constexpr const char* PictureLetters[] = {"bmp", "png"};
inline constexpr const char* WaveLetters[] = {"wav", "flac"};
inline constexpr const char* MusicLetters = "mid";
inline constexpr const char* RenderLetters[] = {nullptr, "wav", "flac"}; // none, wav, flac
