// The soundfont and the synthesizer's settings: the system's soundfont, another the user picks, and
// those that cannot be loaded; the effects; the banks a piece's resets choose; the choices a second
// start reads back. Renders go through the audio module's converter, as export and convert use it.
#include "TestSupport.h"
#include "platform/Platform.h"
#include "platform/Remembered.h"
#include "platform/media/AudioConvert.h"

#include <QTemporaryDir>
#include <cmath>

namespace
{
using Fixture::midiEvent;
using Fixture::midiOf;
using Events = QList<std::pair<int, QByteArray>>;
constexpr int Second = Fixture::MidiTicksPerSecond;

// The soundfont Debian's timgm6mb-soundfont installs beside the default one; the bank rows need the
// variations of fluid-soundfont-gm's.
const QString TimGM = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
const QString FluidR3 = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

// Whether the system's General MIDI soundfont is TimGM6mb, as on a system without fluid-soundfont-gm.
bool defaultIsTimGM()
{
    return QFileInfo(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")).canonicalFilePath() ==
           QFileInfo(TimGM).canonicalFilePath();
}

// A short melody on a few programs, drums among them.
QByteArray melody()
{
    Events e{{0, midiEvent("C000")},   {0, midiEvent("C118")},   {0, midiEvent("B05B7F")},
             {0, midiEvent("B05D7F")}, {0, midiEvent("B15B7F")}, {0, midiEvent("B15D7F")}};
    for (int i = 0; i < 6; ++i) {
        e.append({i * Second / 4, midiEvent(i % 2 ? "903C64" : "914064")});
        e.append({i * Second / 4 + Second / 5, midiEvent(i % 2 ? "803C00" : "814000")});
        e.append({i * Second / 4, midiEvent("992464")});
    }
    return midiOf(e);
}

// How far two renders (16-bit stereo WAV files) lie apart: their loudness in windows of 50 ms, the
// RMS of the difference against the RMS of the second's. A synthesizer used before starts a piece a
// little later than a fresh one, so that the samples themselves do not line up.
QList<double> loudness(const QByteArray& wav)
{
    constexpr qsizetype Header = 44, Window = 2205 * 2;
    const auto* x = reinterpret_cast<const qint16*>(wav.constData() + Header);
    const qsizetype n = (wav.size() - Header) / 2;
    QList<double> windows;
    for (qsizetype at = 0; at < n; at += Window) {
        double sum = 0;
        for (qsizetype i = at; i < std::min(n, at + Window); ++i)
            sum += double(x[i]) * x[i];
        windows << std::sqrt(sum / Window);
    }
    return windows;
}
double difference(const QByteArray& a, const QByteArray& b)
{
    const QList<double> x = loudness(a), y = loudness(b);
    double diff = 0, base = 0;
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const double u = i < x.size() ? x[i] : 0, v = i < y.size() ? y[i] : 0;
        diff += (u - v) * (u - v);
        base += v * v;
    }
    return base > 0 ? std::sqrt(diff / base) : (diff > 0 ? 1 : 0);
}
// The samples themselves: for renders on synthesizers made for them, which start alike.
double sampleDifference(const QByteArray& a, const QByteArray& b)
{
    constexpr qsizetype Header = 44;
    const auto* x = reinterpret_cast<const qint16*>(a.constData() + Header);
    const auto* y = reinterpret_cast<const qint16*>(b.constData() + Header);
    const qsizetype na = (a.size() - Header) / 2, nb = (b.size() - Header) / 2;
    double diff = 0, base = 0;
    for (qsizetype i = 0; i < std::max(na, nb); ++i) {
        const double u = i < na ? x[i] : 0, v = i < nb ? y[i] : 0;
        diff += (u - v) * (u - v);
        base += v * v;
    }
    return base > 0 ? std::sqrt(diff / base) : 0;
}

// Near enough to be the same sound, and far enough to be another.
bool sameSound(const QByteArray& a, const QByteArray& b)
{
    const double d = difference(a, b);
    qInfo("renders %.4f apart", d);
    return d < 0.03;
}
bool otherSound(const QByteArray& a, const QByteArray& b)
{
    const double d = difference(a, b);
    qInfo("renders %.4f apart", d);
    return d > 0.1;
}

// Renders with the settings; empty, with the reason in why, when the soundfont cannot be loaded.
QByteArray render(const SynthSettings& settings, const QByteArray& piece, QString& why)
{
    Platform().setSynthSettings(settings);
    AudioConverter* converter = Platform().converter(why);
    QByteArray out;
    if (!converter || !converter->loadSynth(why) || !converter->renderMidi(piece, false, out, why))
        return {};
    return out;
}
QByteArray render(const SynthSettings& settings, const QByteArray& piece)
{
    QString why;
    const QByteArray out = render(settings, piece, why);
    if (out.isEmpty())
        qWarning("%s", qPrintable(why));
    return out;
}
// Without the effects: the reverb's and the chorus's state carries from one render on a synthesizer
// into the next, which the rows that are not about the effects leave out.
SynthSettings dry(const QString& font)
{
    SynthSettings settings;
    settings.soundFont = font;
    settings.reverb = settings.chorus = false;
    return settings;
}
// A file that begins as a soundfont and holds nothing else of one.
QByteArray damagedSoundFont()
{
    QByteArray bytes = QByteArray("RIFF") + QByteArray::fromHex("00100000") + "sfbkLIST";
    bytes.append(QByteArray(4096, '\x5A'));
    return bytes;
}
} // namespace

class TestSoundFont : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(TimGM).isFile(), "timgm6mb-soundfont is not installed");
        writeFile(m_dir.filePath(QStringLiteral("damaged.sf2")), damagedSoundFont());
        writeFile(m_dir.filePath(QStringLiteral("text.sf2")), QByteArray("not a soundfont\n"));
        // Each on a synthesizer of its own, made for the settings.
        m_wet = render(SynthSettings{}, melody());
        m_default = render(dry(QString()), melody());
        QVERIFY(!m_wet.isEmpty() && !m_default.isEmpty());
    }
    void cleanup() { Platform().setSynthSettings(SynthSettings{}); }

    void soundFontsLoadOrAreNamed_data()
    {
        QTest::addColumn<QString>("font"); // in the test's folder unless absolute; empty: the system's
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("differs"); // from the system's soundfont's render
        QTest::newRow("the system's") << QString() << true << false;
        QTest::newRow("TimGM6mb") << TimGM << true << true;
        QTest::newRow("a missing file") << QStringLiteral("missing.sf2") << false << false;
        QTest::newRow("a damaged soundfont") << QStringLiteral("damaged.sf2") << false << false;
        QTest::newRow("no soundfont at all") << QStringLiteral("text.sf2") << false << false;
        QTest::newRow("a folder") << QStringLiteral(".") << false << false;
    }
    void soundFontsLoadOrAreNamed()
    {
        QFETCH(QString, font);
        QFETCH(bool, loads);
        QFETCH(bool, differs);
        const QString path = font.isEmpty() || font.startsWith(u'/') ? font : m_dir.filePath(font);
        QString why;
        const QByteArray out = render(dry(path), melody(), why);
        QCOMPARE(!out.isEmpty(), loads);
        if (!loads) {
            QCOMPARE(why, QStringLiteral("サウンドフォント %1 を読み込めません").arg(path));
            return;
        }
        if (differs && defaultIsTimGM())
            QSKIP("the system's soundfont is TimGM6mb itself (fluid-soundfont-gm is not installed)");
        QVERIFY(differs ? otherSound(out, m_default) : sameSound(out, m_default));
    }

    void effectsChangeTheRender_data()
    {
        QTest::addColumn<bool>("reverb");
        QTest::addColumn<bool>("chorus");
        QTest::newRow("reverb off") << false << true;
        QTest::newRow("chorus off") << true << false;
        QTest::newRow("both off") << false << false;
    }
    void effectsChangeTheRender()
    {
        QFETCH(bool, reverb);
        QFETCH(bool, chorus);
        SynthSettings settings;
        settings.reverb = reverb;
        settings.chorus = chorus;
        const QByteArray off = render(settings, melody());
        QVERIFY(!off.isEmpty());
        const double apart = sampleDifference(off, m_wet);
        qInfo("%.4f apart from the render with both", apart);
        QVERIFY(apart > 0.1);
        // Back on, the render is the one with both.
        QCOMPARE(sampleDifference(render(SynthSettings{}, melody()), m_wet), 0.0);
    }

    // Each row: a piece, and one that must sound the same, or not.
    void banksFollowTheResets_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("same");
        const QByteArray xgOn = midiEvent("F0084310 4C00007E00F7");
        const QByteArray gsReset = midiEvent("F00A4110 42124000 7F0041F7");
        const QByteArray gmOn = midiEvent("F0057E7F 0901F7");
        auto note = [](const char* on, const char* off) {
            return Events{{Second / 10, midiEvent(on)}, {Second * 6 / 10, midiEvent(off)}};
        };
        const Events kick = note("902464", "802400");
        const Events drumKick = note("992464", "892400");
        const QByteArray drums = midiOf(drumKick);
        const QByteArray piano = midiOf(Events{{2, midiEvent("C000")}} + kick);
        const Events drumBank{{2, midiEvent("B0007F")}, {2, midiEvent("C000")}};
        QTest::newRow("XG: MSB 127 is a drum kit")
            << midiOf(Events{{0, xgOn}} + drumBank + kick) << drums << true;
        QTest::newRow("GS: MSB 127 is no drum kit") << midiOf(drumBank + kick) << drums << false;
        QTest::newRow("a GS reset ends the XG mode")
            << midiOf(Events{{0, xgOn}, {1, gsReset}} + drumBank + kick) << piano << true;
        const Events variation{{2, midiEvent("B00008")}, {2, midiEvent("C010")}};
        const Events organ{{2, midiEvent("C010")}};
        const Events c4 = note("903C64", "803C00");
        QTest::newRow("GS: MSB 8 is a variation") << midiOf(variation + c4) << midiOf(organ + c4) << false;
        QTest::newRow("GM: bank selects do nothing")
            << midiOf(Events{{0, gmOn}} + variation + c4) << midiOf(organ + c4) << true;
    }
    void banksFollowTheResets()
    {
        QFETCH(QByteArray, piece);
        QFETCH(QByteArray, other);
        QFETCH(bool, same);
        if (!QFileInfo(FluidR3).isFile())
            QSKIP("fluid-soundfont-gm is not installed");
        const QByteArray a = render(dry(FluidR3), piece);
        const QByteArray b = render(dry(FluidR3), other);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QVERIFY(same ? sameSound(a, b) : otherSound(a, b));
    }

    // A GM reset of one piece leaves the next piece's banks as they were: the same render before and
    // after it.
    void aResetEndsWithItsPiece()
    {
        if (!QFileInfo(FluidR3).isFile())
            QSKIP("fluid-soundfont-gm is not installed");
        const QByteArray variation = midiOf({{0, midiEvent("B00008")},
                                             {0, midiEvent("C010")},
                                             {96, midiEvent("903C64")},
                                             {576, midiEvent("803C00")}});
        // A synthesizer made afresh, which has seen no reset yet: the settings change first.
        QVERIFY(!render(dry(TimGM), variation).isEmpty());
        const QByteArray before = render(dry(FluidR3), variation);
        const QByteArray organ =
            midiOf({{0, midiEvent("C010")}, {96, midiEvent("903C64")}, {576, midiEvent("803C00")}});
        QVERIFY(otherSound(before, render(dry(FluidR3), organ)));
        QVERIFY(!render(dry(FluidR3), midiOf({{0, midiEvent("F0057E7F0901F7")}, {96, midiEvent("903C64")}}))
                     .isEmpty());
        QVERIFY(sameSound(render(dry(FluidR3), variation), before));
    }

    // The window: a soundfont picked in the dialog is loaded and remembered; one that cannot be loaded
    // is named in a message and the one before stays; the effects' items are remembered too, and a
    // second start reads every choice back.
    void theWindowsChoicesStayAndComeBack()
    {
        Remembered::SetSoundFont(QString());
        Remembered::SetReverb(true);
        Remembered::SetChorus(true);
        TQWForm* f = freshWindow();
        QCOMPARE(Platform().synthSettings(), SynthSettings{});
        QVERIFY(f->ReverbAction->isChecked() && f->ChorusAction->isChecked());
        QString answer = TimGM;
        DialogAnswerer answerer([&answer](QFileDialog* dialog) {
            // A Japanese dialog for soundfonts.
            const QString filters = dialog->nameFilters().join(u';');
            return filters.contains(QStringLiteral("*.sf2")) && filters.contains(QStringLiteral("*.sf3")) &&
                           dialog->windowTitle() == QStringLiteral("サウンドフォントを開く")
                       ? answer
                       : QString();
        });
        f->SoundFontAction->trigger();
        QCOMPARE(Platform().synthSettings().soundFont, TimGM);
        QCOMPARE(Remembered::Synth().soundFont, TimGM);
        QVERIFY(answerer.boxes.size() == 1 && answerer.boxes[0].kind == QStringLiteral("file"));

        answer = m_dir.filePath(QStringLiteral("damaged.sf2"));
        f->SoundFontAction->trigger();
        QCOMPARE(answerer.boxes.size(), 3);
        QCOMPARE(answerer.boxes[2].kind, QStringLiteral("message"));
        QCOMPARE(answerer.boxes[2].text,
                 QStringLiteral("サウンドフォント %1 を読み込めません。").arg(answer));
        QCOMPARE(Platform().synthSettings().soundFont, TimGM);
        QCOMPARE(Remembered::Synth().soundFont, TimGM);
        // The player's synthesizer has it still.
        QString why;
        QVERIFY2(Platform().audio().loadSynth(why), qPrintable(why));

        f->ReverbAction->trigger();
        QVERIFY(!Platform().synthSettings().reverb && Platform().synthSettings().chorus);
        Platform().setSynthSettings(SynthSettings{});
        TQWForm* g = freshWindow();
        QCOMPARE(Platform().synthSettings().soundFont, TimGM);
        QVERIFY(!Platform().synthSettings().reverb);
        QVERIFY(!g->ReverbAction->isChecked() && g->ChorusAction->isChecked());

        g->DefaultSoundFontAction->trigger();
        g->ReverbAction->trigger();
        QCOMPARE(Platform().synthSettings(), SynthSettings{});
        QCOMPARE(Remembered::Synth(), SynthSettings{});
    }

    // --soundfont for the window: tried as the window opens; one that cannot be loaded is named, and
    // the remembered one stays, while one that loads plays for this run without being remembered.
    void theWindowTriesTheSoundFontOfTheCommandLine_data()
    {
        QTest::addColumn<QString>("asked"); // in the test's folder unless absolute
        QTest::addColumn<bool>("loads");
        QTest::newRow("TimGM6mb") << TimGM << true;
        QTest::newRow("a damaged soundfont") << QStringLiteral("damaged.sf2") << false;
    }
    void theWindowTriesTheSoundFontOfTheCommandLine()
    {
        QFETCH(QString, asked);
        QFETCH(bool, loads);
        const QString path = asked.startsWith(u'/') ? asked : m_dir.filePath(asked);
        Remembered::SetSoundFont(QString());
        Remembered::AskForSoundFont(path);
        DialogAnswerer answerer;
        freshWindow();
        QTRY_COMPARE(Platform().synthSettings().soundFont, loads ? path : QString());
        QTest::qWait(100);
        answerer.lookNow();
        Remembered::AskForSoundFont(QString());
        QCOMPARE(answerer.boxes.size(), loads ? 0 : 1);
        if (!loads)
            QCOMPARE(answerer.boxes[0].text,
                     QStringLiteral("サウンドフォント %1 を読み込めません。").arg(path));
        QCOMPARE(Remembered::Synth().soundFont, QString());
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_wet;
    QByteArray m_default;
};

QW_TEST_MAIN(TestSoundFont)
#include "tst_soundfont.moc"
