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

inline bool Write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
} // namespace DiscFixture
