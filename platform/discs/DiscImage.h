#pragma once
// A disc image read in place and read-only: .iso, a .cue sheet with its files (one for the whole disc or
// one a track), a CloneCD .ccd with its .img, an Alcohol .mds with its .mdf, a .bin or .img alone, a Nero
// .nrg (its first data track), a MAME CHD. Each image has a track table; its first data track holds the file
// system. libiso9660 finds the volume of a lone raw file; the ISO 9660 directory tree (with Rock Ridge or
// Joliet names where the disc has them) is read once, when the image is opened, and every file is then read
// by its extent. The disc's audio tracks appear as wave files in a folder of the root, "CDDA" ("CDDA (2)"
// when the file system has a "CDDA" of its own): TRACK02.WAV for track 2, a 44-byte RIFF header of CD
// audio (44.1 kHz, 16-bit, stereo) and the track's samples as the image holds them. Nothing is ever
// written.
#include "platform/Errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <memory>
#include <vector>

// An image that cannot be used; the text names the image and says why.
class EDiscImageError : public EError
{
public:
    EDiscImageError(const QString& image, const QString& reason);
};

struct DiscImageEntry {
    QByteArray name;  // as the disc records it: Rock Ridge, else Joliet, else ISO 9660 without ";1"
    int folder = -1;  // the folder it opens, for a folder; -1 for a file
    quint32 lsn = 0;  // first sector of its data
    quint32 size = 0; // bytes
    int track = -1;   // for the wave file of an audio track, the track's place in the track table
};

// One track of the disc, where its sectors lie.
struct DiscImageTrack {
    enum class Mode { Mode1_2048, Mode1_2352, Mode2_2336, Mode2_2352, Audio };
    int number = 0;
    Mode mode = Mode::Mode1_2048;
    QByteArray file;        // the file that holds its sectors
    qint64 offset = 0;      // where its INDEX 01 sector starts in the file
    int frame = 2048;       // bytes from one sector to the next in the file (2448 with subchannel data)
    quint32 index0 = 0;     // sectors from its INDEX 00 to its INDEX 01, held in the file before offset
    quint32 pregap = 0;     // sectors of pregap the file does not hold (a cue sheet's PREGAP)
    qint64 end = -1;        // where the table says it ends in the file; -1 at the file's end
    quint32 sectors = 0;    // from INDEX 01 on, as many as the file holds
    bool cut = false;       // the file ends before the track does, or is missing
    bool bigEndian = false; // its samples most significant byte first (a cue sheet's MOTOROLA file)
    bool audio() const { return mode == Mode::Audio; }
};
// Bytes of the wave header an audio track's file begins with.
inline constexpr int WaveHeaderBytes = 44;
// Bytes of audio a CD sector holds: 588 stereo frames of 16-bit samples.
inline constexpr int AudioSectorBytes = 2352;

class DiscImage
{
public:
    // Opens the image a file names (the data files of a .cue sheet are found beside it); a block device
    // is a disc in an optical drive, opened by openThroughLibcdio. Throws EDiscImageError when its
    // volume descriptors cannot be read.
    static std::unique_ptr<DiscImage> open(const QByteArray& imageFile);
    // A disc through libcdio's drivers: a drive's device (the disc's table of contents and the drive's
    // reads of its data and audio sectors), or a one-file cue sheet read by libcdio's own reader of it,
    // which makes the same calls. Throws EDiscImageError when it cannot be read.
    static std::unique_ptr<DiscImage> openThroughLibcdio(const QByteArray& source);
    ~DiscImage();
    DiscImage(const DiscImage&) = delete;
    DiscImage& operator=(const DiscImage&) = delete;

    const QByteArray& file() const { return m_file; }
    // Sectors the image's file system track holds.
    quint32 sectorCount() const;
    // The disc's tracks in their order; the file system is on the first data track.
    const std::vector<DiscImageTrack>& tracks() const { return m_tracks; }
    // The folder of the audio tracks' wave files; -1 when the disc has no audio track that can be read.
    int audioFolder() const { return m_audioFolder; }

    static constexpr int Root = 0;
    // The entries of a folder, in the disc's order.
    const std::vector<DiscImageEntry>& entries(int folder) const
    {
        return m_folders.at(size_t(folder)).entries;
    }
    int folderCount() const { return int(m_folders.size()); }
    // The entry of a folder by its name; nullptr when it has none of that name.
    const DiscImageEntry* find(int folder, const QByteArray& name) const;
    // What a path inside the image names ("/A/B.QWC"; empty parts are passed over, so "" and "/" are
    // the root): false when nothing. entry is nullptr for the root; folder is -1 for a file.
    bool lookup(QByteArrayView path, const DiscImageEntry*& entry, int& folder) const;

    // The paths inside the image ("/A/B.QWC") of the entries its folders name whose data lies beyond
    // its end (a cut image): left out of the folders, and told here (the first MaxBeyondEnd of them).
    QList<QByteArray> entriesBeyondEnd() const;
    static constexpr size_t MaxBeyondEnd = 10000;

    // Reads a file's data, at most maxBytes of it. Throws EReadError when a sector cannot be read.
    QByteArray read(const DiscImageEntry& file, qint64 maxBytes) const;
    // Reads up to count bytes of a file's data from offset on into out, stopping at its end; returns
    // how many it delivered. Throws EReadError when a sector cannot be read.
    qint64 readAt(const DiscImageEntry& file, qint64 offset, char* out, qint64 count) const;
    // Tells that a file's data will be read soon: an image whose sectors are decoded (a CHD) decodes
    // them ahead of the read, in the order told; nothing for the others. Never reads for the caller
    // nor tells of damage, which the read tells.
    void willRead(const DiscImageEntry& file) const;
    // Where a file's data lies as one run of bytes in an image file of plain sectors, for positioned
    // reads of its own: the image's descriptor (open as long as the image) and the data's offset in it.
    // false when the image's sectors are framed.
    bool plainExtent(const DiscImageEntry& file, int& fd, qint64& offset) const;

    class Sectors;
    class Tracks;

private:
    DiscImage() = default;
    struct Folder {
        std::vector<DiscImageEntry> entries;
        QHash<QByteArray, int> byName;
        int parent = -1; // the folder that names it, and its name there: paths are kept by level
        QByteArray name;
    };
    QByteArray pathOf(int folder) const;
    // Tells the sectors of the folders a volume's path table names, before the tree is read.
    void hintFolders(const std::vector<unsigned char>& descriptor) const;
    // Reads the volume descriptors and the tree of the file system track, and adds the audio folder.
    // Throws EDiscImageError.
    void readFileSystem(const QString& name);
    // false when the root folder itself cannot be read.
    bool readTree(quint32 rootLsn, quint32 rootSize, bool joliet, bool rockRidge);
    // Opens the tracks of a table: the first data track's sectors, the audio tracks' samples.
    void openTracks(const QString& name, std::vector<DiscImageTrack> tracks);
    // Adds the folder of the audio tracks' wave files to the root.
    void addAudioFolder();
    qint64 readAudio(const DiscImageEntry& file, qint64 offset, char* out, qint64 count) const;

    QByteArray m_file;
    std::unique_ptr<Sectors> m_sectors;
    std::vector<DiscImageTrack> m_tracks;
    std::unique_ptr<Tracks> m_audio;
    int m_audioFolder = -1;
    std::vector<Folder> m_folders;
    std::vector<std::pair<int, QByteArray>> m_beyondEnd; // folder and name
};

// What a cue sheet says of its tracks, read a piece at a time. A track lies in the last FILE named
// before its TRACK line (the name as the sheet writes it); its INDEX 01 says where in that file it starts,
// its INDEX 00 where its pregap does, PREGAP how much pregap the file leaves out. The sheet may begin
// with a UTF-8 byte order mark and end its lines with CR, LF or both. With FirstTrack it is read only as
// far as the first track; with AllTracks to its end or its MaxTracks-th track.
class CueSheetReader
{
public:
    enum class Status { More, Found, Bad };
    enum class Scope { FirstTrack, AllTracks };
    static constexpr int MaxTracks = 99;
    explicit CueSheetReader(Scope scope = Scope::FirstTrack) : m_scope(scope) {}
    // Takes the next bytes of the sheet: More while the tracks are not all known yet.
    Status feed(QByteArrayView bytes);
    // The sheet ended: its last line, if it had no line end, is read too.
    Status finish();
    const QByteArray& dataFile() const { return m_first; } // the first track's file
    const QByteArray& mode() const { return m_mode; }      // its mode, upper case, as "MODE1/2352"
    // With AllTracks, once Found: every track, its file as the sheet names it, its offset there (where the
    // next track of the same file starts is its end; the last one of a file ends at the file's end).
    const std::vector<DiscImageTrack>& tracks() const { return m_tracks; }

private:
    Status line(QByteArrayView text);
    Status track(QByteArrayView rest);
    Status index(QByteArrayView rest);
    bool placeTrack(qint64 index1);
    bool endTrack();
    Scope m_scope;
    QByteArray m_pending;         // a line not yet ended
    bool m_firstLine = true;      // which may begin with the byte order mark
    QByteArray m_file;            // the file of the tracks that follow
    bool m_fileBigEndian = false; // and whether its type is MOTOROLA
    QByteArray m_first;
    QByteArray m_mode;
    Status m_status = Status::More;
    std::vector<DiscImageTrack> m_tracks;
    bool m_open = false;  // a track is being read
    qint64 m_index0 = -1; // its INDEX 00 and INDEX 01, in sectors from the file's start
    qint64 m_index1 = -1;
    int m_inFile = 0;        // tracks of the current file before this one
    qint64 m_fileIndex1 = 0; // the last INDEX 01 of the current file, and its offset in the file
    qint64 m_fileOffset = 0;
    int m_fileFrame = 0;
};

// Track tables of the formats that describe a whole disc in a file of their own, read from its bytes;
// each gives false and a reason when the bytes are no table of its kind. Offsets are checked against
// nothing but the table: the files' sizes are looked at when the tracks are opened.
// A CloneCD control file (.ccd): its [TRACK n] sections give each track's mode and its INDEX 1 in
// sectors of the .img, which holds every sector from the disc's start, 2352 bytes each; the lead-out's
// entry ends the last track.
bool ReadCloneCdTracks(QByteArrayView text, const QByteArray& imageFile, std::vector<DiscImageTrack>& tracks,
                       QString& reason);
// An Alcohol media descriptor (.mds, version 1): sessions of track blocks, each with its mode, sector
// size and offset in the .mdf, and an extra block of its pregap and length; file names of "*.mdf" stand
// for the descriptor's own name.
bool ReadAlcoholTracks(QByteArrayView bytes, const QByteArray& descriptorFile,
                       std::vector<DiscImageTrack>& tracks, QString& reason);

// Whether a file name has one of the extensions of disc images (.iso .cue .bin .img .nrg .ccd .mds .chd,
// any case).
bool IsDiscImageName(const QByteArray& name);
