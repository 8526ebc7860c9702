// The playing time of a MIDI file from its tempo map and its last tick, for the now-playing line.
#include "platform/media/MidiLength.h"

#include <QTest>

namespace
{
QByteArray be32(quint32 v)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(v >> (24 - 8 * i));
    return bytes;
}
QByteArray chunk(const char* kind, const QByteArray& body)
{
    return QByteArray(kind, 4) + be32(quint32(body.size())) + body;
}
// A file with the given division and track bodies (events as raw bytes).
QByteArray smf(quint16 division, const QList<QByteArray>& tracks, const QByteArray& between = {})
{
    QByteArray header;
    header += char(0);
    header += char(tracks.size() > 1 ? 1 : 0);
    header += char(0);
    header += char(tracks.size());
    header += char(division >> 8);
    header += char(division & 0xFF);
    QByteArray file = chunk("MThd", header) + between;
    for (const QByteArray& t : tracks)
        file += chunk("MTrk", t);
    return file;
}
const QByteArray End = QByteArray::fromHex("00ff2f00");
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
} // namespace

class TestMidiLength : public QObject
{
    Q_OBJECT
private slots:
    void lengths_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("seconds");
        // 480 ticks a quarter note; 960 ticks (delta 87 40) are two beats.
        QTest::newRow("default tempo 120") << smf(480, {hex("00903c40 8740803c00") + End}) << 1.0;
        QTest::newRow("tempo 60 at the start") << smf(480, {hex("00ff51030f4240 8740803c00") + End}) << 2.0;
        QTest::newRow("tempo halves midway")
            << smf(480, {hex("00903c40 8360ff51030f4240 8360803c00") + End}) << 1.5;
        QTest::newRow("tempo map in the first track, notes in the second")
            << smf(480, {hex("00ff510303d090") + End, hex("00903c40 8740803c00") + End}) << 0.5;
        QTest::newRow("the longest track decides")
            << smf(480, {hex("00903c40 8360803c00") + End, hex("00903c40 8f00803c00") + End}) << 2.0;
        QTest::newRow("end-of-track delta counts") << smf(480, {hex("00903c40 8360ff2f00")}) << 0.5;
        QTest::newRow("running status") << smf(480, {hex("00903c40 83603c00") + End}) << 0.5;
        QTest::newRow("program change has one data byte")
            << smf(480, {hex("00c005 8740903c40") + End}) << 1.0;
        QTest::newRow("channel pressure has one data byte")
            << smf(480, {hex("00d040 8740903c40") + End}) << 1.0;
        QTest::newRow("channel pressure in running status") << smf(480, {hex("00d040 874020") + End}) << 1.0;
        QTest::newRow("sysex and text events skipped")
            << smf(480, {hex("00f0037e7f09 00ff03046e616d65 8740f70100") + End}) << 1.0;
        QTest::newRow("chunk of another kind skipped")
            << smf(480, {hex("8740903c40") + End}, chunk("XFIH", QByteArrayLiteral("abc"))) << 1.0;
        QTest::newRow("track without end-of-track") << smf(480, {hex("00903c40 8740803c00")}) << 1.0;
        QTest::newRow("SMPTE 25 fps, 40 ticks a frame") << smf(0xE728, {hex("8f50903c40") + End}) << 2.0;
        QTest::newRow("empty piece") << smf(480, {End}) << 0.0;
        QTest::newRow("a million tempo changes, one a tick")
            << smf(480, {hex("01ff510307a120").repeated(1000000) + End}) << 1000000 * 0.5 / 480;
        QTest::newRow("empty data") << QByteArray() << -1.0;
        QTest::newRow("not MIDI") << QByteArray("RIFF0000WAVEfmt ") << -1.0;
        QTest::newRow("header without tracks") << smf(480, {}) << -1.0;
        QTest::newRow("zero division") << smf(0, {End}) << -1.0;
        QTest::newRow("track longer than the file") << smf(480, {End}).chopped(2) << -1.0;
        QTest::newRow("event past its track") << smf(480, {hex("00903c")}) << -1.0;
        QTest::newRow("running status without a status") << smf(480, {hex("003c40") + End}) << -1.0;
        QTest::newRow("meta length past its track") << smf(480, {hex("00ff0310616263")}) << -1.0;
        QTest::newRow("delta of five bytes") << smf(480, {hex("ffffffff7f903c40") + End}) << -1.0;
    }
    void lengths()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, seconds);
        const double got = MidiLengthSeconds(file);
        // Summing a million tempo segments rounds in the last places.
        QVERIFY2(std::abs(got - seconds) < 1e-9 * std::max(1.0, seconds) * 1000,
                 qPrintable(QString::number(got)));
    }
};

QTEST_APPLESS_MAIN(TestMidiLength)
#include "tst_midilength.moc"
