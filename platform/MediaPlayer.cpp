/*
 * Opens a wave or MIDI file, checks it, and plays it through an audio back end loaded at run time
 * with dlopen. Open picks the kind, reads the file within a size bound, has the back end make a
 * SoundSource and keeps it in m_source; Play, Position and Mode work on that source. A null
 * m_source means closed. Open reports failure by throwing EMCIDeviceError, while Play sets m_error
 * to 1. The back end is one object shared by the players, so stopping it in Close acts on that
 * shared object.
 */
#include "platform/MediaPlayer.h"

#include "platform/AudioBackend.h"
#include "platform/Errors.h"
#include "platform/MidiLength.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <dlfcn.h>

namespace
{
// Messages name the file as the user sees it.
QString displayName(const QString& fileName)
{
    return DisplayTextOf(fileName);
}

// The media player's own texts.
namespace Text
{
QString CannotOpen(const QString& name)
{
    return QStringLiteral("サウンドファイル %1 を開けません。").arg(name);
}
QString CannotRead(const QString& name)
{
    return QStringLiteral("サウンドファイル %1 を読み込めません（読み込みｴﾗｰ）。").arg(name);
}
// The bound arrives in bytes and is shown in MiB, rounded down: 67108864 >> 20 gives 64.
QString TooLarge(const QString& name, qint64 bound)
{
    return QStringLiteral("サウンドファイル %1 は大きすぎて開けません（%2 MiB まで）。")
        .arg(name)
        .arg(bound >> 20);
}
QString NoMemory(const QString& name)
{
    return QStringLiteral("サウンドファイル %1 を読み込むメモリが足りません。").arg(name);
}
QString NotMidi(const QString& name)
{
    return QStringLiteral("%1 は MIDI ファイルではありません。").arg(name);
}
QString ModuleMissing(const QString& places)
{
    return QStringLiteral("サウンド再生モジュール（libqwaudio.so）が見つかりません（%1）。").arg(places);
}
QString ModuleUnloadable(const QString& reason)
{
    return QStringLiteral("サウンド再生モジュール（libqwaudio.so）を読み込めません：%1").arg(reason);
}
} // namespace Text

// The audio back end is a module of its own, loaded on the first sound: beside the program in the
// build, and in the installed module folder.
AudioBackend* backend()
{
    // Both statics outlive the call: the search runs once, and a failed search is not repeated but
    // throws the same stored message on later calls.
    static QString failure;
    static AudioBackend* loaded = []() -> AudioBackend* {
        const QString here = QCoreApplication::applicationDirPath();
        // For a program in /usr/bin the places are /usr/bin, /usr and, if QW_MODULE_DIR were
        // lib/qw, /usr/lib/qw. cleanPath removes the ".." so that the message shows plain paths.
        QStringList places{here, here + QStringLiteral("/.."),
                           here + QStringLiteral("/../") + QStringLiteral(QW_MODULE_DIR)};
        for (QString& place : places)
            place = QDir::cleanPath(place);
        QString reason;
        for (const QString& place : places) {
            const QString file = QDir(place).filePath(QStringLiteral("libqwaudio.so"));
            if (!QFileInfo::exists(file))
                continue;
            // RTLD_NOW makes unresolved symbols fail here, where dlerror can name them, instead of
            // at a later call. The handle is not closed, since the back end's code has to stay
            // mapped.
            void* module = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                reason = QString::fromLocal8Bit(::dlerror());
                continue;
            }
            using Factory = AudioBackend* (*)();
            if (auto factory = reinterpret_cast<Factory>(::dlsym(module, "qw_audio_backend")))
                return factory();
            reason = QString::fromLocal8Bit(::dlerror());
        }
        // An empty reason means that libqwaudio.so stood in none of the places. Otherwise the
        // reason of the last candidate that failed is shown.
        failure = reason.isEmpty() ? Text::ModuleMissing(places.join(QStringLiteral(", ")))
                                   : Text::ModuleUnloadable(reason);
        return nullptr;
    }();
    if (!loaded)
        throw EMCIDeviceError(failure);
    return loaded;
}

// ---- MIDI

// A Standard MIDI File: the header chunk, then at least one track chunk. A RIFF RMID file carries one
// in its data chunk.
QByteArray standardMidiData(const QByteArray& bytes)
{
    QByteArray smf = bytes;
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "RMID") {
        // Cleared first, so that a RIFF file without a data chunk fails the size check below.
        smf.clear();
        for (qsizetype at = 12; at + 8 <= bytes.size();) {
            const quint32 len = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
            if (bytes.mid(at, 4) == "data") {
                smf = bytes.mid(at + 8, len);
                break;
            }
            // RIFF chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 =
            // 14.
            at += 8 + qsizetype(len) + (len & 1);
        }
    }
    // 14 bytes are the 8 of the chunk's head and the 6 of its fields, which keeps the fixed-offset
    // reads below inside the array.
    if (smf.size() < 14 || !smf.startsWith("MThd"))
        return {};
    const quint32 headerLength = qFromBigEndian<quint32>(smf.constData() + 4);
    const quint16 format = qFromBigEndian<quint16>(smf.constData() + 8);
    const quint16 tracks = qFromBigEndian<quint16>(smf.constData() + 10);
    const quint16 division = qFromBigEndian<quint16>(smf.constData() + 12);
    if (headerLength < 6 || format > 2 || tracks == 0 || division == 0)
        return {};
    // The header's own length is used, so a longer header is stepped over; the usual length of 6
    // gives 14. Unlike RIFF, these chunks have big-endian lengths and no padding.
    const qsizetype first = 8 + qsizetype(headerLength);
    for (qsizetype at = first; at + 8 <= smf.size();) {
        if (smf.mid(at, 4) == "MTrk")
            return smf;
        at += 8 + qsizetype(qFromBigEndian<quint32>(smf.constData() + at + 4));
    }
    return {};
}

enum class Kind { Wave, Midi };

// An explicit wave or sequencer type wins over the extension. With dtAutoSelect, "SONG.MID" is
// lowered to ".mid" and gives Midi; other extensions, and other device types, end in the
// exception.
Kind kindFor(TMPDeviceTypes type, const QString& fileName)
{
    if (type == dtWaveAudio)
        return Kind::Wave;
    if (type == dtSequencer)
        return Kind::Midi;
    const QString ext = ExtractFileExt(fileName).toLower();
    if (type == dtAutoSelect) {
        if (ext == u".wav")
            return Kind::Wave;
        if (ext == u".mid" || ext == u".midi" || ext == u".rmi")
            return Kind::Midi;
    }
    if (ext.isEmpty())
        throw EMCIDeviceError(QStringLiteral("拡張子のないファイルを再生するデバイスがありません。"));
    throw EMCIDeviceError(QStringLiteral("拡張子 %1 のファイルを再生するデバイスがありません。").arg(ext));
}
} // namespace

TMediaPlayer::TMediaPlayer(QObject* parent) : QObject(parent) {}

TMediaPlayer::~TMediaPlayer()
{
    // Receivers still connected get Closed here, while the QObject base is intact.
    Close();
}

void TMediaPlayer::Open()
{
    // Closing first means that an Open that throws leaves the player closed, not on the former
    // sound.
    Close();
    const Kind kind = kindFor(DeviceType, FileName);
    const qint64 bound = kind == Kind::Wave ? SoundBounds::LargestWave : SoundBounds::LargestMidi;
    TMemoryStream file;
    try {
        // Handlers are tried in order, so the specific errors stand before the general EError.
        file.LoadFromFile(FileName, bound, TMemoryStream::TBeyondBound::Refuse);
    } catch (const EFileTooLarge&) {
        throw EMCIDeviceError(Text::TooLarge(displayName(FileName), bound));
    } catch (const EReadError&) {
        throw EMCIDeviceError(Text::CannotRead(displayName(FileName)));
    } catch (const EOutOfMemory&) {
        throw EMCIDeviceError(Text::NoMemory(displayName(FileName)));
    } catch (const EError&) {
        throw EMCIDeviceError(Text::CannotOpen(displayName(FileName)));
    }
    // Fetched after the file is read: an unreadable file is reported as such even where the module
    // is absent.
    AudioBackend* audio = backend();
    QString error;
    std::shared_ptr<SoundSource> source;
    double length = -1;
    if (kind == Kind::Wave) {
        source = audio->openWave(file.TakeMemory(), displayName(FileName), error);
        if (source)
            length = source->lengthSeconds();
    } else {
        QByteArray smf = standardMidiData(file.Memory());
        if (smf.isEmpty())
            throw EMCIDeviceError(Text::NotMidi(displayName(FileName)));
        // The length is taken before the bytes are moved into the back end.
        length = MidiLengthSeconds(smf);
        source = audio->openMidi(std::move(smf), error);
    }
    // The device is opened only once there is a source. The members are set after both have
    // succeeded.
    if (!source || !audio->openDevice(error))
        throw EMCIDeviceError(error.isEmpty() ? ErrorText::UnknownError() : error);
    m_source = std::move(source);
    m_length = length;
    m_error = 0;
}

void TMediaPlayer::Play()
{
    if (!m_source) {
        m_error = 1;
        return;
    }
    // backend() does not throw here, because m_source is set in Open after the module has loaded.
    // The result is stored before Started, so slots see m_error as 0.
    m_error = backend()->play(m_source) ? 0 : 1;
    if (m_error == 0)
        emit Started();
}

double TMediaPlayer::Position() const
{
    return m_source ? m_source->playedSeconds() : 0;
}

TMPModes TMediaPlayer::Mode() const
{
    return m_source ? m_source->mode() : mpNotReady;
}

void TMediaPlayer::Close()
{
    if (!m_source)
        return;
    // Playback stops before the player gives up its share of the source, and Closed comes last, so
    // a slot finds Mode() at mpNotReady. Closing a closed player emits nothing.
    backend()->stop();
    m_source.reset();
    emit Closed();
}

namespace Audio
{
// Loads the module if nothing has done so yet. A result of 0 can mean silence so far or a back end
// that could not be loaded.
quint64 AudibleFramesDelivered()
{
    try {
        return backend()->audibleFrames();
    } catch (const EError&) {
        return 0;
    }
}
} // namespace Audio
