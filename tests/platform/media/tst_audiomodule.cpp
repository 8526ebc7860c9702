// The audio module as the platform context loads it: found in each layout the program is run from,
// loaded once for both the player and the converter, and ended with the context while a sound plays.
#include "TestSupport.h"
#include "fixtures/Fixtures.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/media/AudioBackend.h"
#include "platform/media/AudioConvert.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <thread>
#include <vector>

namespace
{
const QString ModuleName = QStringLiteral("libqwaudio.so");

// The canonical path of the file whose code made an object (the one its virtual table lies in).
QString fileOf(const void* object)
{
    const void* table = nullptr;
    std::memcpy(&table, object, sizeof table);
    Dl_info info{};
    if (::dladdr(table, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

// How many loaded objects of this process were loaded from the file.
int loadsOf(const QString& file)
{
    struct Count {
        QString wanted;
        int found = 0;
    } count{QFileInfo(file).canonicalFilePath()};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* c = static_cast<Count*>(data);
            if (info->dlpi_name && *info->dlpi_name &&
                QFileInfo(QFile::decodeName(info->dlpi_name)).canonicalFilePath() == c->wanted)
                ++c->found;
            return 0;
        },
        &count);
    return count.found;
}

// A program's folder in dir, with the module put where a layout has it (relative to that folder), or
// nowhere when where is empty. Returns the program's folder; module is the module's file.
QString layOut(const QTemporaryDir& dir, const QString& where, QString& module)
{
    const QString program = dir.filePath(QStringLiteral("usr/bin"));
    if (!QDir().mkpath(program))
        return {};
    if (!where.isEmpty()) {
        const QString folder = QDir::cleanPath(program + QLatin1Char('/') + where);
        module = QDir(folder).filePath(ModuleName);
        if (!QDir().mkpath(folder) || !QFile::copy(QStringLiteral(QW_MODULE_FILE), module))
            return {};
        module = QFileInfo(module).canonicalFilePath();
    }
    return program;
}
} // namespace

class TestAudioModule : public QObject
{
    Q_OBJECT

private slots:
    void playerAndConverterFromOneLoad_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("beside the program (the build)") << QString(QLatin1Char('.'));
        QTest::newRow("one folder up (a test in the build)") << QStringLiteral("..");
        QTest::newRow("the installed module folder") << QStringLiteral("../" QW_MODULE_DIR);
    }
    void playerAndConverterFromOneLoad()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QString module;
        const QString program = layOut(dir, where, module);
        QVERIFY(!program.isEmpty());
        const std::unique_ptr<AudioSource> source = PlatformContext::audioModule(program);
        QCOMPARE(loadsOf(module), 0);

        // Asked for by many threads at once, as a batch's workers ask for the converter while the
        // window plays: every one is given the same converter.
        std::vector<AudioConverter*> converters(8, nullptr);
        std::vector<QString> reasons(converters.size());
        std::vector<std::thread> workers;
        for (size_t i = 0; i < converters.size(); ++i)
            workers.emplace_back([&, i] { converters[i] = source->Converter(reasons[i]); });
        AudioBackend* backend = nullptr;
        try {
            backend = &source->Backend();
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        for (std::thread& worker : workers)
            worker.join();
        for (size_t i = 0; i < converters.size(); ++i) {
            QVERIFY2(converters[i], qPrintable(reasons[i]));
            QCOMPARE(converters[i], converters.front());
        }
        QCOMPARE(&source->Backend(), backend);

        QCOMPARE(fileOf(backend), module);
        QCOMPARE(fileOf(converters.front()), module);
        QCOMPARE(loadsOf(module), 1);
    }

    void missingModule()
    {
        QTemporaryDir dir;
        QString module;
        const QString program = layOut(dir, {}, module);
        QVERIFY(!program.isEmpty());
        const std::unique_ptr<AudioSource> source = PlatformContext::audioModule(program);
        QString why;
        QCOMPARE(source->Converter(why), nullptr);
        QCOMPARE(why, AudioText::ConverterMissing());
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool thrown = false;
            try {
                source->Backend();
            } catch (const EMCIDeviceError& e) {
                thrown = e.Message().contains(ModuleName) && e.Message().contains(program);
            }
            QVERIFY(thrown);
        }
    }

    // The context ends while a sound plays: the device stops and its threads end, and a module made
    // afterwards plays again. A wave, and a piece on the player's synthesizer.
    void endsWhilePlaying_data()
    {
        QTest::addColumn<bool>("midi");
        QTest::newRow("wave") << false;
        QTest::newRow("MIDI") << true;
    }
    void endsWhilePlaying()
    {
        QFETCH(bool, midi);
        QTemporaryDir dir;
        QString module;
        const QString program = layOut(dir, QStringLiteral("../" QW_MODULE_DIR), module);
        QVERIFY(!program.isEmpty());
        Fixture::MidiPiece piece;
        piece.notes = 40;
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<AudioSource> source = PlatformContext::audioModule(program);
            AudioBackend& backend = source->Backend();
            QString error;
            std::shared_ptr<SoundSource> sound = midi ? backend.openMidi(Fixture::midi(piece), error)
                                                      : backend.openWave(Fixture::wave(Fixture::waveOf(20)),
                                                                         QStringLiteral("TONE.QWV"), error);
            if (midi && !sound && error == AudioText::NoSoundFont())
                QSKIP("no General MIDI soundfont is installed");
            QVERIFY2(sound, qPrintable(error));
            QVERIFY(backend.play(sound));
            QElapsedTimer clock;
            clock.start();
            while (sound->playedSeconds() <= 0 && clock.elapsed() < 30000)
                QTest::qWait(10);
            QVERIFY(sound->playedSeconds() > 0);
            QCOMPARE(sound->mode(), mpPlaying);
            sound.reset();
            source.reset();
            QCOMPARE(loadsOf(module), 1);
        }
    }

    // The window starts without the sound libraries, and its first sound loads the module once: the
    // build's, which no other case loads (their modules are copies of it). Last, since the window's
    // device, open for a while after the sound, would be the one device SDL's dummy driver gives.
    void loadedByTheFirstSoundOnly()
    {
        QTemporaryDir dir;
        ScopedCurrentFolder here(dir.path());
        QVERIFY(here.entered());
        writeFile(QStringLiteral("a.QWV"), Fixture::wave(Fixture::waveOf(0.2)));
        initApplication();
        TQWForm* f = freshWindow();
        QCOMPARE(loadsOf(QStringLiteral(QW_MODULE_FILE)), 0);
        openEntry(f, QStringLiteral("a.QWV"));
        QCOMPARE(loadsOf(QStringLiteral(QW_MODULE_FILE)), 1);
        f->MediaPlayer1->Close();
        Application->DestroyMainForm();
    }
};

QW_TEST_MAIN(TestAudioModule)
#include "tst_audiomodule.moc"
