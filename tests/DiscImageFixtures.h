#pragma once
// Disc images made in a test from a folder: genisoimage for the ISO 9660 file system, and raw CD
// sectors (sync, header, EDC and ECC as a CD-ROM drive's encoder writes them) for .bin/.cue images,
// and the Nero container (.nrg) around either. The ECC is the one the CHD reader restores sectors
// with: chdman leaves a sector's ECC out only where its own check agrees with it.
#include "platform/discs/ChdCodecs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace DiscFixture
{
// An ISO 9660 image of a folder; options such as "-J" (Joliet) or "-R" (Rock Ridge). Empty when
// genisoimage fails.
inline QByteArray MakeIso(const QString& folder, const QStringList& options = {})
{
    QProcess p;
    p.start(QStringLiteral("genisoimage"),
            QStringList{QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("QWTEST")} + options +
                QStringList{folder});
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

struct Tables {
    std::array<uint32_t, 256> edc{};
    Tables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t e = i;
            for (int k = 0; k < 8; ++k)
                e = (e >> 1) ^ (e & 1 ? 0xD8018001u : 0);
            edc[i] = e;
        }
    }
};

inline const Tables& tables()
{
    static const Tables t;
    return t;
}

// The CD-ROM error detection code (a 32-bit CRC, ECMA-130 14.3) of a run of bytes.
inline uint32_t Edc(const uint8_t* p, size_t n)
{
    uint32_t e = 0;
    while (n--)
        e = (e >> 8) ^ tables().edc[(e ^ *p++) & 0xFF];
    return e;
}

inline void Ecc(uint8_t* sector)
{
    ChdCodecs::writeParity(sector);
}

inline uint8_t bcd(int v)
{
    return uint8_t((v / 10) << 4 | (v % 10));
}

inline void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A 2352-byte raw sector with 2048 bytes of user data: MODE1, or MODE2 form 1 (XA, with its
// subheader; the ECC of a MODE2 sector is computed with a zero header, as the format requires).
inline QByteArray RawSector(const char* user, uint32_t lba, int mode)
{
    QByteArray raw(2352, '\0');
    auto* s = reinterpret_cast<uint8_t*>(raw.data());
    s[0] = 0;
    for (int i = 1; i <= 10; ++i)
        s[i] = 0xFF;
    s[11] = 0;
    const uint32_t address = lba + 150;
    s[12] = bcd(int(address / 4500));
    s[13] = bcd(int(address / 75 % 60));
    s[14] = bcd(int(address % 75));
    s[15] = uint8_t(mode);
    if (mode == 1) {
        std::memcpy(s + 16, user, 2048);
        put32(s + 2064, Edc(s, 2064));
        Ecc(s);
    } else {
        const uint8_t sub[4] = {0, 0, 0x08, 0}; // file 0, channel 0, data, coding 0
        std::memcpy(s + 16, sub, 4);
        std::memcpy(s + 20, sub, 4);
        std::memcpy(s + 24, user, 2048);
        put32(s + 2072, Edc(s + 16, 2056));
        uint8_t header[4];
        std::memcpy(header, s + 12, 4);
        std::memset(s + 12, 0, 4);
        Ecc(s);
        std::memcpy(s + 12, header, 4);
    }
    return raw;
}

// An image of 2048-byte sectors turned into raw MODE1 or MODE2 sectors.
inline QByteArray RawImage(const QByteArray& iso, int mode)
{
    QByteArray out;
    out.reserve(iso.size() / 2048 * 2352);
    for (qsizetype at = 0; at + 2048 <= iso.size(); at += 2048)
        out += RawSector(iso.constData() + at, uint32_t(at / 2048), mode);
    return out;
}

inline QByteArray CueSheet(const QString& dataFile, const char* trackMode)
{
    return QByteArray("FILE \"") + dataFile.toUtf8() + "\" BINARY\n  TRACK 01 " + trackMode +
           "\n    INDEX 01 00:00:00\n";
}

// Big-endian bytes of a value, as Nero images store their numbers.
inline QByteArray Be(uint64_t v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[bytes - 1 - i] = char(v >> (8 * i));
    return out;
}

// A chunk of a Nero image's chunk list: id, 32-bit length, data.
inline QByteArray NeroChunk(const char* id, const QByteArray& data)
{
    return QByteArray(id, 4) + Be(uint64_t(data.size()), 4) + data;
}

// A disc-at-once chunk of one track (DAOX with 64-bit offsets, else DAOI): the track's data runs from
// index1 to end in the file, in sectors of frame bytes of a Nero mode (0 MODE1/2048, 5 MODE1/2352,
// 6 MODE2/2352, 7 audio).
inline QByteArray NeroDao(bool wide, uint64_t index1, uint64_t end, int frame, int mode)
{
    const int n = wide ? 8 : 4;
    QByteArray entry = QByteArray(12, '\0') + Be(uint64_t(frame), 2) + char(mode) + QByteArray(3, '\0') +
                       Be(index1 >= 150u * uint64_t(frame) ? index1 - 150u * uint64_t(frame) : 0, n) +
                       Be(index1, n) + Be(end, n);
    QByteArray head =
        Be(uint64_t(22 + entry.size()), 4) + QByteArray(14, '\0') + Be(0, 2) + char(1) + char(1);
    return NeroChunk(wide ? "DAOX" : "DAOI", head + entry);
}

// A track-at-once chunk of one track (ETN2 with 64-bit offsets, else ETNF).
inline QByteArray NeroEtn(bool wide, uint64_t start, uint64_t length, int mode)
{
    const int n = wide ? 8 : 4;
    return NeroChunk(wide ? "ETN2" : "ETNF", Be(start, n) + Be(length, n) + Be(uint64_t(mode), 4) + Be(0, 4) +
                                                 QByteArray(4, '\0') +
                                                 (wide ? QByteArray(4, '\0') : QByteArray()));
}

// The footer that points at the chunk list: "NER5" and a 64-bit offset, or "NERO" and a 32-bit one.
inline QByteArray NeroFooter(uint64_t list, bool newForm)
{
    return newForm ? QByteArray("NER5") + Be(list, 8) : QByteArray("NERO") + Be(list, 4);
}

// Where a Nero image made by NrgImage keeps its track: after a lead that is no whole sector.
constexpr int NeroLead = 1000;

// A whole .nrg of one data track: a lead, the track, its chunk list (the track's chunk, END!) and the
// footer. The new form uses DAOX and NER5, the old one DAOI and NERO.
inline QByteArray NrgImage(const QByteArray& track, int frame, int mode, bool newForm)
{
    QByteArray out = QByteArray(NeroLead, '\x55') + track;
    const uint64_t list = uint64_t(out.size());
    out += NeroDao(newForm, NeroLead, uint64_t(NeroLead + track.size()), frame, mode) +
           NeroChunk("END!", QByteArray());
    return out + NeroFooter(list, newForm);
}

// A record of a folder on a small image written by hand (for trees no tool writes): a name, the
// extent it points at, whether it is a folder.
struct IsoRecord {
    QByteArray name;
    quint32 lsn = 0;
    quint32 size = 0;
    bool folder = false;
};

// The bytes of one directory record.
inline QByteArray IsoDirectoryRecord(const IsoRecord& r)
{
    const int length = 33 + int(r.name.size()) + (r.name.size() % 2 == 0 ? 1 : 0);
    QByteArray out(length, '\0');
    const auto both = [&out](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = char(v >> (8 * i));
            out[at + 7 - i] = char(v >> (8 * i));
        }
    };
    out[0] = char(length);
    both(2, r.lsn);
    both(10, r.size);
    out[25] = char(r.folder ? 2 : 0);
    out[28] = 1; // volume sequence number
    out[31] = 1;
    out[32] = char(r.name.size());
    out.replace(33, r.name.size(), r.name);
    return out;
}

// A plain ISO 9660 image of the given sectors: its primary volume descriptor names the root's extent,
// and each listed sector holds the records given for it, as many as fit.
inline QByteArray HandMadeIso(quint32 sectors, quint32 rootLsn, quint32 rootSize,
                              const std::map<quint32, std::vector<IsoRecord>>& records)
{
    QByteArray iso(qsizetype(sectors) * 2048, '\0');
    const auto put = [&iso](qsizetype at, const QByteArray& bytes) { iso.replace(at, bytes.size(), bytes); };
    const qsizetype pvd = 16 * 2048;
    put(pvd, QByteArray("\x01"
                        "CD001\x01",
                        7));
    const auto both32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) {
            iso[at + i] = char(v >> (8 * i));
            iso[at + 7 - i] = char(v >> (8 * i));
        }
    };
    both32(pvd + 80, sectors);
    iso[pvd + 120] = 1; // volume set size
    iso[pvd + 123] = 1;
    iso[pvd + 124] = 1; // volume sequence number
    iso[pvd + 127] = 1;
    iso[pvd + 128] = char(0x00); // logical block size 2048, both byte orders
    iso[pvd + 129] = char(0x08);
    iso[pvd + 130] = char(0x08);
    iso[pvd + 131] = char(0x00);
    put(pvd + 156, IsoDirectoryRecord({QByteArray(1, '\0'), rootLsn, rootSize, true}));
    iso[pvd + 881] = 1; // file structure version
    put(17 * 2048, QByteArray("\xFF"
                              "CD001\x01",
                              7));
    for (const auto& [lsn, list] : records) {
        qsizetype at = qsizetype(lsn) * 2048;
        for (const IsoRecord& r : list) {
            const QByteArray bytes = IsoDirectoryRecord(r);
            if (at % 2048 + bytes.size() > 2048)
                break;
            put(at, bytes);
            at += bytes.size();
        }
    }
    return iso;
}

// An image of depth folders, each inside the last and named by 200 bytes, with one file, TUNE.QWM
// ("MThd"), at the bottom.
inline QByteArray DeepIso(quint32 depth)
{
    const quint32 first = 20;
    const quint32 fileLsn = first + depth + 1;
    std::map<quint32, std::vector<IsoRecord>> records;
    for (quint32 i = 0; i <= depth; ++i) {
        const quint32 lsn = first + i;
        std::vector<IsoRecord>& list = records[lsn];
        list.push_back({QByteArray(1, '\0'), lsn, 2048, true});
        list.push_back({QByteArray(1, '\1'), i == 0 ? lsn : lsn - 1, 2048, true});
        if (i < depth)
            list.push_back({QByteArray::number(i).rightJustified(200, 'D'), lsn + 1, 2048, true});
        else
            list.push_back({"TUNE.QWM;1", fileLsn, 4, false});
    }
    QByteArray iso = HandMadeIso(fileLsn + 1, first, 2048, records);
    iso.replace(qsizetype(fileLsn) * 2048, 4, "MThd");
    return iso;
}

// A track of a mixed-mode disc for the CloneCD and Alcohol writers: its mode (0 audio, 1 MODE1, 2 MODE2,
// raw sectors of 2352 bytes), its first sector (INDEX 01) and its length in sectors.
struct FixtureTrack {
    int mode = 0;
    uint32_t start = 0;
    uint32_t sectors = 0;
};

// A CloneCD control file for an .img that holds the tracks one after the other from sector 0: the
// disc's entries (each track's and the lead-out's, A2) and a [TRACK n] section a track.
inline QByteArray CloneCdSheet(const std::vector<FixtureTrack>& tracks)
{
    const uint32_t leadOut = tracks.empty() ? 0 : tracks.back().start + tracks.back().sectors;
    QByteArray out =
        "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=" + QByteArray::number(tracks.size() + 3) +
        "\r\nSessions=1\r\nDataTracksScrambled=0\r\nCDTextLength=0\r\n[Session 1]\r\nPreGapMode=1\r\n"
        "PreGapSubC=0\r\n";
    const auto entry = [&out](int n, int point, int control, uint32_t plba) {
        const uint32_t a = plba + 150;
        out += "[Entry " + QByteArray::number(n) + "]\r\nSession=1\r\nPoint=0x" +
               QByteArray::number(point, 16) + "\r\nADR=0x01\r\nControl=0x0" + QByteArray::number(control) +
               "\r\nTrackNo=0\r\nAMin=0\r\nASec=0\r\nAFrame=0\r\nALBA=-150\r\nZero=0\r\nPMin=" +
               QByteArray::number(a / 4500) + "\r\nPSec=" + QByteArray::number(a / 75 % 60) +
               "\r\nPFrame=" + QByteArray::number(a % 75) + "\r\nPLBA=" + QByteArray::number(plba) + "\r\n";
    };
    int n = 0;
    entry(n++, 0xA0, 4, 0);
    entry(n++, 0xA1, 0, 0);
    entry(n++, 0xA2, 0, leadOut);
    for (size_t i = 0; i < tracks.size(); ++i)
        entry(n++, int(i + 1), tracks[i].mode == 0 ? 0 : 4, tracks[i].start);
    for (size_t i = 0; i < tracks.size(); ++i)
        out += "[TRACK " + QByteArray::number(int(i + 1)) +
               "]\r\nMODE=" + QByteArray::number(tracks[i].mode) +
               "\r\nINDEX 1=" + QByteArray::number(tracks[i].start) + "\r\n";
    return out;
}

inline QByteArray Le(uint64_t v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char(v >> (8 * i));
    return out;
}

// An Alcohol media descriptor (version 1.3) of one session for an .mdf that holds the tracks one after
// the other, each sector frame bytes (2352, or 2448 with 96 bytes of subchannel data after it): the
// header, the session block, the lead-in blocks (A0-A2), a track block, an extra block (pregap,
// length) a track, and one file name, "*.mdf".
inline QByteArray AlcoholDescriptor(const std::vector<FixtureTrack>& tracks, int frame)
{
    const int blocks = int(tracks.size()) + 3;
    const int sessionAt = 88, blocksAt = sessionAt + 24, extraAt = blocksAt + blocks * 80;
    const int nameBlockAt = extraAt + int(tracks.size()) * 8, nameAt = nameBlockAt + 16;
    QByteArray out = QByteArray("MEDIA DESCRIPTOR", 16) + char(1) + char(3) + Le(0, 2) + Le(1, 2) + Le(2, 2) +
                     QByteArray(88 - 24, '\0');
    out.replace(0x50, 4, Le(uint64_t(sessionAt), 4));
    const uint32_t end = tracks.empty() ? 0 : tracks.back().start + tracks.back().sectors;
    out += Le(uint64_t(-150) & 0xFFFFFFFFu, 4) + Le(end, 4) + Le(1, 2) + char(blocks) + char(3) + Le(1, 2) +
           Le(uint64_t(tracks.size()), 2) + Le(0, 4) + Le(uint64_t(blocksAt), 4);
    const auto block = [&](int mode, int point, uint32_t start, uint64_t offset, int extra) {
        QByteArray b(80, '\0');
        b[0] = char(mode);
        b[1] = char(frame == 2448 ? 8 : 0);
        b[2] = char(mode == 0xA9 ? 0x10 : 0x14);
        b[4] = char(point);
        if (point <= 99) {
            b.replace(0x0C, 4, Le(uint64_t(extra), 4));
            b.replace(0x10, 2, Le(uint64_t(frame), 2));
            b.replace(0x24, 4, Le(start, 4));
            b.replace(0x28, 8, Le(offset, 8));
            b.replace(0x30, 4, Le(1, 4));
            b.replace(0x34, 4, Le(uint64_t(nameBlockAt), 4));
        }
        return b;
    };
    out += block(0, 0xA0, 0, 0, 0) + block(0, 0xA1, 0, 0, 0) + block(0, 0xA2, 0, 0, 0);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const int mode = tracks[i].mode == 0 ? 0xA9 : tracks[i].mode == 1 ? 0xAA : 0xEC;
        out += block(mode, int(i + 1), tracks[i].start, uint64_t(tracks[i].start) * uint64_t(frame),
                     extraAt + int(i) * 8);
    }
    for (const FixtureTrack& t : tracks)
        out += Le(t.start == 0 ? 0 : 150, 4) + Le(t.sectors, 4);
    out += Le(uint64_t(nameAt), 4) + QByteArray(12, '\0') + QByteArray("*.mdf", 6);
    return out;
}

// Sectors of 2352 bytes with 96 bytes of subchannel data after each, as an .mdf with subchannels holds
// them.
inline QByteArray WithSubchannels(const QByteArray& raw)
{
    QByteArray out;
    out.reserve(raw.size() / 2352 * 2448);
    for (qsizetype at = 0; at + 2352 <= raw.size(); at += 2352)
        out += raw.mid(at, 2352) + QByteArray(96, '\x3C');
    return out;
}

inline bool Write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
// A cue sheet's time of a number of sectors, "mm:ss:ff".
inline QByteArray CueTime(int sectors)
{
    return QByteArray::number(sectors / 75 / 60).rightJustified(2, '0') + ':' +
           QByteArray::number(sectors / 75 % 60).rightJustified(2, '0') + ':' +
           QByteArray::number(sectors % 75).rightJustified(2, '0');
}

constexpr int WaveHeaderBytes = 44;

// A wave file of CD audio: a RIFF header (PCM, 44.1 kHz, 16-bit, stereo) and the samples.
inline QByteArray CdWave(const QByteArray& samples)
{
    return "RIFF" + Le(uint64_t(36 + samples.size()), 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) +
           Le(44100, 4) + Le(176400, 4) + Le(4, 2) + Le(16, 2) + "data" + Le(uint64_t(samples.size()), 4) +
           samples;
}

// Writes a mixed-mode disc (a data track of raw sectors, then two audio tracks of whole sectors) into a
// folder in a form, and returns the file to open: "redump" (a .bin a track, each audio file beginning
// with its two seconds of pregap, INDEX 00), "one file" (one .bin, the pregap of track 2 left out by
// PREGAP; "MODE2" in the form for MODE2 data), "wave files" (a .cue of a .bin and two WAVE files), "Nero"
// (.nrg, one disc-at-once chunk), "CloneCD" (.ccd, .img, .sub), "Alcohol" (.mds, .mdf; "subchannel" in the
// form for 2448-byte sectors).
inline QString WriteMixedDisc(const QString& form, const QString& folder, const QString& stem,
                              const QByteArray& data, const QByteArray& track2, const QByteArray& track3)
{
    const auto path = [&](const char* suffix) { return folder + u'/' + stem + QString::fromUtf8(suffix); };
    const QByteArray all = data + track2 + track3;
    const int n = int(data.size() / 2352), n2 = int(track2.size() / 2352), n3 = int(track3.size() / 2352);
    const std::vector<FixtureTrack> tracks{
        {1, 0, uint32_t(n)}, {0, uint32_t(n), uint32_t(n2)}, {0, uint32_t(n + n2), uint32_t(n3)}};
    const QByteArray s = stem.toUtf8();
    if (form == u"redump") {
        const QByteArray gap(150 * 2352, '\0');
        Write(path(" (Track 1).bin"), data);
        Write(path(" (Track 2).bin"), gap + track2);
        Write(path(" (Track 3).bin"), gap + track3);
        Write(path(".cue"),
              "FILE \"" + s + " (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n" +
                  "FILE \"" + s + " (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n" +
                  "    INDEX 01 00:02:00\nFILE \"" + s +
                  " (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 "
                  "00:02:00\n");
        return path(".cue");
    }
    if (form == u"redump, MOTOROLA audio") {
        // The audio files hold their samples most significant byte first, as the sheet says.
        const auto swapped = [](QByteArray samples) {
            for (qsizetype i = 0; i + 1 < samples.size(); i += 2)
                std::swap(samples[i], samples[i + 1]);
            return samples;
        };
        Write(path(" (Track 1).bin"), data);
        Write(path(" (Track 2).bin"), swapped(track2));
        Write(path(" (Track 3).bin"), swapped(track3));
        Write(path(".cue"),
              "FILE \"" + s + " (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n" +
                  "FILE \"" + s + " (Track 2).bin\" MOTOROLA\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n" +
                  "FILE \"" + s + " (Track 3).bin\" motorola\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
        return path(".cue");
    }
    if (form == u"wave files") {
        // The data track's .bin, each audio track a wave file of its own.
        Write(path(".bin"), data);
        Write(path(" 2.wav"), CdWave(track2));
        Write(path(" 3.wav"), CdWave(track3));
        Write(path(".cue"), "FILE \"" + s +
                                ".bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\nFILE \"" + s +
                                " 2.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\nFILE \"" + s +
                                " 3.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
        return path(".cue");
    }
    if (form == u"CHD") {
        // The one-file form turned into a CHD by chdman; empty when chdman fails.
        const QString cue = WriteMixedDisc(QStringLiteral("one file"), folder, stem + QStringLiteral("-chd"),
                                           data, track2, track3);
        QProcess chdman;
        chdman.start(QStringLiteral("chdman"),
                     {QStringLiteral("createcd"), QStringLiteral("-f"), QStringLiteral("-i"), cue,
                      QStringLiteral("-o"), path(".chd")});
        chdman.waitForFinished(120000);
        return chdman.exitStatus() == QProcess::NormalExit && chdman.exitCode() == 0 ? path(".chd")
                                                                                     : QString();
    }
    if (form.startsWith(u"one file")) {
        const bool mode2 = form.contains(u"MODE2");
        Write(path(".bin"), all);
        Write(path(".cue"),
              "FILE \"" + s + ".bin\" BINARY\r\n  TRACK 01 " + (mode2 ? "MODE2/2352" : "MODE1/2352") +
                  "\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 " +
                  CueTime(n) + "\r\n  TRACK 03 AUDIO\r\n    INDEX 01 " + CueTime(n + n2) + "\r\n");
        return path(".cue");
    }
    if (form == u"Nero") {
        // A disc-at-once chunk of the three tracks after a lead, NER5 footer.
        QByteArray entries;
        uint64_t at = NeroLead;
        for (const QByteArray* t : {&data, &track2, &track3}) {
            const bool audio = t != &data;
            entries += QByteArray(12, '\0') + Be(2352, 2) + char(audio ? 7 : 5) + QByteArray(3, '\0') +
                       Be(at, 8) + Be(at, 8) + Be(at + uint64_t(t->size()), 8);
            at += uint64_t(t->size());
        }
        const QByteArray dao = NeroChunk("DAOX", Be(uint64_t(22 + entries.size()), 4) + QByteArray(14, '\0') +
                                                     Be(0, 2) + char(1) + char(3) + entries);
        const QByteArray lead = QByteArray(NeroLead, '\x55') + all;
        Write(path(".nrg"),
              lead + dao + NeroChunk("END!", QByteArray()) + NeroFooter(uint64_t(lead.size()), true));
        return path(".nrg");
    }
    if (form == u"CloneCD") {
        Write(path(".img"), all);
        Write(path(".sub"), QByteArray(qsizetype(n + n2 + n3) * 96, '\0'));
        Write(path(".ccd"), CloneCdSheet(tracks));
        return path(".ccd");
    }
    const bool sub = form.contains(u"subchannel");
    Write(path(".mdf"), sub ? WithSubchannels(all) : all);
    Write(path(".mds"), AlcoholDescriptor(tracks, sub ? 2448 : 2352));
    return path(".mds");
}
} // namespace DiscFixture
