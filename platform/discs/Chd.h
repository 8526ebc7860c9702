#pragma once
// A CD image in MAME's compressed hunks of data (CHD, version 5, without a parent): its header, its
// map of hunks, the track table of its CD metadata, and the tracks' sectors. Hunks are decoded when
// they are read, a few ahead of a run on other threads, into a small cache: the image is never held
// in memory whole. The header, map and metadata are checked as they are read; a hunk whose CRC fails
// is damage, not data.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct ChdTrack {
    // The track types of the CD metadata: MODE1 (2048), MODE1_RAW (2352), MODE2 (2336),
    // MODE2_FORM1 (2048), MODE2_FORM2 (2324), MODE2_FORM_MIX (2336), MODE2_RAW (2352), AUDIO (2352).
    enum class Mode {
        Mode1_2048,
        Mode1_2352,
        Mode2_2336,
        Mode2_2352,
        Mode2Form1,
        Mode2Form2,
        Mode2FormMix,
        Audio
    };
    int number = 0;
    Mode mode = Mode::Mode1_2048;
    quint32 frames = 0;        // the frames the image holds of it, its stored pregap included
    quint32 pregap = 0;        // frames before its index 1
    bool pregapStored = false; // whether those frames are among its frames (else they are silence)
    quint32 postgap = 0;       // frames after it that the image does not hold
    quint32 chdFrame = 0;      // its first frame in the image's own numbering (tracks are padded to 4)
    bool subcode = false;      // whether its frames carry subcode

    // Bytes of a sector of a mode.
    static int sectorBytes(Mode mode);
    int sectorBytes() const { return sectorBytes(mode); }
    bool isAudio() const { return mode == Mode::Audio; }
};

class ChdFile
{
public:
    // Opens a CHD: nullptr and the reason (a message for the user) when it is not one, is of a version
    // this reader does not read, needs a parent, uses a codec it lacks, or has a damaged header, map or
    // metadata.
    static std::unique_ptr<ChdFile> open(const QByteArray& path, QString& reason);
    ~ChdFile();
    ChdFile(const ChdFile&) = delete;
    ChdFile& operator=(const ChdFile&) = delete;

    const std::vector<ChdTrack>& tracks() const;
    // Reads count sectors of a track from first on (0 is the first of its frames) at its mode's size
    // (2048, 2352, 2336, 2324); an audio track as 2352-byte frames of little-endian 16-bit samples, as a
    // .bin holds them. false when any cannot be read: a damaged hunk, a codec that fails, past the end.
    // Safe to call from several threads at once.
    bool readSectors(int trackIndex, quint32 first, quint32 count, char* out) const;
    // Tells the image that count sectors of a track from first on will be read soon: their hunks are
    // decoded on other threads ahead of the read, in the order told, never more of them at once than
    // half the cache holds (the rest as the reads take what was decoded). Sectors past the track's end
    // are passed over. Nothing is read or checked for the caller: a hunk that cannot be decoded is
    // told by the read that wants it. Safe to call from several threads at once.
    void willRead(int trackIndex, quint32 first, quint32 count) const;

    class Impl;

private:
    explicit ChdFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
