#include "platform/media/MediaPlayer.h"

#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Names.h"
#include "platform/Platform.h"
#include "platform/Streams.h"
#include "platform/media/AudioBackend.h"
#include "platform/media/MidiLength.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace
{
// Messages name the file as the user sees it.
QString displayName(const QString& fileName)
{
    return DisplayTextOf(fileName);
}

namespace Text = PlayerText;

// The context's audio back end; the first sound loads the module.
AudioBackend* backend()
{
    return &Platform().audio();
}

// ---- MIDI

// A Standard MIDI File: the header chunk, then at least one track chunk. A RIFF RMID file carries one
// in its data chunk.
QByteArray standardMidiData(const QByteArray& bytes)
{
    QByteArray smf = bytes;
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "RMID") {
        smf.clear();
        for (qsizetype at = 12; at + 8 <= bytes.size();) {
            const quint32 len = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
            if (bytes.mid(at, 4) == "data") {
                smf = bytes.mid(at + 8, len);
                break;
            }
            at += 8 + qsizetype(len) + (len & 1);
        }
    }
    if (smf.size() < 14 || !smf.startsWith("MThd"))
        return {};
    const quint32 headerLength = qFromBigEndian<quint32>(smf.constData() + 4);
    const quint16 format = qFromBigEndian<quint16>(smf.constData() + 8);
    const quint16 tracks = qFromBigEndian<quint16>(smf.constData() + 10);
    const quint16 division = qFromBigEndian<quint16>(smf.constData() + 12);
    if (headerLength < 6 || format > 2 || tracks == 0 || division == 0)
        return {};
    const qsizetype first = 8 + qsizetype(headerLength);
    for (qsizetype at = first; at + 8 <= smf.size();) {
        if (smf.mid(at, 4) == "MTrk")
            return smf;
        at += 8 + qsizetype(qFromBigEndian<quint32>(smf.constData() + at + 4));
    }
    return {};
}

enum class Kind { Wave, Midi };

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
        throw EMCIDeviceError(Text::NoDeviceWithoutExtension());
    throw EMCIDeviceError(Text::NoDeviceForExtension(ext));
}
} // namespace

TMediaPlayer::TMediaPlayer(QObject* parent) : QObject(parent) {}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::Open()
{
    Close();
    const Kind kind = kindFor(DeviceType, FileName);
    const qint64 bound = kind == Kind::Wave ? SoundBounds::LargestWave : SoundBounds::LargestMidi;
    TMemoryStream file;
    try {
        file.LoadFromFile(FileName, bound, TMemoryStream::BeyondBound::Refuse);
    } catch (const EFileTooLarge&) {
        throw EMCIDeviceError(Text::TooLarge(displayName(FileName), bound));
    } catch (const EReadError&) {
        throw EMCIDeviceError(Text::CannotRead(displayName(FileName)));
    } catch (const EOutOfMemory&) {
        throw EMCIDeviceError(Text::NoMemory(displayName(FileName)));
    } catch (const EError&) {
        throw EMCIDeviceError(Text::CannotOpen(displayName(FileName)));
    }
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
        length = MidiLengthSeconds(smf);
        source = audio->openMidi(std::move(smf), error);
    }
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
    backend()->setVolume(m_volume);
    m_error = backend()->play(m_source) ? 0 : 1;
    if (m_error == 0)
        emit Started();
}

void TMediaPlayer::Pause()
{
    if (Mode() != mpPlaying)
        return;
    backend()->pause(m_source, true);
    emit PausedChanged(true);
}

void TMediaPlayer::Resume()
{
    if (Mode() != mpPaused)
        return;
    m_error = backend()->pause(m_source, false) ? 0 : 1;
    emit PausedChanged(false);
}

void TMediaPlayer::SetVolume(double volume)
{
    const double before = m_volume;
    m_volume = std::clamp(std::isfinite(volume) ? volume : 1.0, 0.0, 1.0);
    // The back end is loaded only once a sound is open; the next play hands the volume on.
    if (m_source)
        backend()->setVolume(m_volume);
    if (m_volume != before)
        emit VolumeChanged(m_volume);
}

bool TMediaPlayer::Seek(double seconds)
{
    const TMPModes mode = Mode();
    if (mode != mpPlaying && mode != mpPaused)
        return false;
    seconds = std::max(0.0, m_length >= 0 ? std::min(seconds, m_length) : seconds);
    if (!m_source->seek(seconds))
        return false;
    emit Seeked(seconds);
    return true;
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
    backend()->stop();
    m_source.reset();
    emit Closed();
}
