#pragma once
// The platform context of a test program (built once by QW_TEST_MAIN) and of the benchmarks: the drives
// of a mount table the program gives as text (the system's until it does), the real audio back end
// unless the program takes the fake one (the converter is always the real module's), and a beeper that
// counts.
#include "platform/Platform.h"
#include "platform/media/AudioBackend.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>

// A back end that plays nothing: every sound it opens is accepted, and once started is in the mode the
// test sets (stopped: it ended at once; playing: it never ends, unless paused), so that a test of what
// follows the end of a sound does not wait for one to end.
class FakeAudioBackend : public AudioBackend
{
public:
    std::atomic<TMPModes> playedMode{mpStopped};
    std::atomic<int> plays{0};

    std::shared_ptr<SoundSource> openWave(QByteArray, const QString&, QString&) override
    {
        return std::make_shared<Sound>(*this);
    }
    std::shared_ptr<SoundSource> openMidi(QByteArray, QString&) override
    {
        return std::make_shared<Sound>(*this);
    }
    bool openDevice(QString&) override { return true; }
    bool play(const std::shared_ptr<SoundSource>& source) override
    {
        source->start();
        ++plays;
        return true;
    }
    void stop() override {}

private:
    class Sound : public SoundSource
    {
    public:
        explicit Sound(const FakeAudioBackend& backend) : m_backend(backend) {}
        void render(float*, int) override {}
        void start() override { m_started = true; }
        TMPModes mode() const override
        {
            if (!m_started || halted())
                return mpStopped;
            const TMPModes mode = m_backend.playedMode.load();
            return mode == mpPlaying && paused() ? mpPaused : mode;
        }

    private:
        const FakeAudioBackend& m_backend;
        bool m_started = false;
    };
};

class TestPlatform
{
public:
    TestPlatform()
        : m_context(std::make_unique<Mounts>(*this), std::make_unique<Audio>(*this),
                    std::make_unique<CountingBeeper>(*this), std::make_unique<Images>(*this))
    {
        s_instance = this;
    }
    // From now on, the program lists only the test's own folders (see mayList); the others it is
    // refused, as a folder it cannot open.
    void keepWalksInTestFolders(const QString& testData)
    {
        char* here = ::realpath(".", nullptr);
        m_start = here ? QByteArray(here) : QByteArray();
        std::free(here);
        m_data = QFile::encodeName(QDir(testData).canonicalPath());
        m_context.setFolderGate([this](const QByteArray& folder) { return mayList(folder); });
    }
    ~TestPlatform() { s_instance = nullptr; }
    static TestPlatform& instance() { return *s_instance; }

    // The drives are those of this mount table (its text, as the system writes it) from now on.
    void setMountTable(const QByteArray& table)
    {
        const std::lock_guard lock(m_lock);
        m_table = table;
        m_given = true;
    }
    // ... or those of the system's own table again.
    void useSystemMountTable()
    {
        const std::lock_guard lock(m_lock);
        m_given = false;
    }
    // Every sound from now on goes to the fake back end.
    FakeAudioBackend& useFakeAudio()
    {
        m_fake = true;
        return m_fakeAudio;
    }
    int beeps() const { return m_beeps; }
    // Every image attached from now on is read only after this has run, on the thread that reads it (a
    // test makes an image slow on purpose with one); none again with an empty one.
    void beforeImageReads(std::function<void(const QByteArray& imageFile)> wait)
    {
        const std::lock_guard lock(m_lock);
        m_beforeImageRead = std::move(wait);
    }
    // The folders the program was kept from listing: a walk that left the test's own files.
    QList<QByteArray> refusedFolders() const
    {
        const std::lock_guard lock(m_lock);
        return m_refused;
    }
    // How often the drives' mount table has been read.
    int mountTableReads() const { return m_reads; }

private:
    struct Mounts : MountTableSource {
        explicit Mounts(TestPlatform& test) : owner(test) {}
        std::vector<MountEntry> Read() const override
        {
            const std::lock_guard lock(owner.m_lock);
            ++owner.m_reads;
            return owner.m_given ? ParseMountTable(owner.m_table) : ReadMountTable(SystemMountTable);
        }
        TestPlatform& owner;
    };
    struct Audio : AudioSource {
        explicit Audio(TestPlatform& test) : owner(test), real(PlatformContext::audioModule()) {}
        AudioBackend& Backend() override { return owner.m_fake ? owner.m_fakeAudio : real->Backend(); }
        AudioConverter* Converter(QString& why) override { return real->Converter(why); }
        TestPlatform& owner;
        std::unique_ptr<AudioSource> real;
    };
    struct Images : DiscImageSource {
        explicit Images(TestPlatform& test) : owner(test) {}
        std::unique_ptr<DiscImage> Open(const QByteArray& imageFile) override
        {
            std::function<void(const QByteArray&)> wait;
            {
                const std::lock_guard lock(owner.m_lock);
                wait = owner.m_beforeImageRead;
            }
            if (wait)
                wait(imageFile);
            return DiscImage::open(imageFile);
        }
        TestPlatform& owner;
    };
    struct CountingBeeper : Beeper {
        explicit CountingBeeper(TestPlatform& test) : owner(test) {}
        void Beep() override { ++owner.m_beeps; }
        TestPlatform& owner;
    };

    // A walk of the program stays inside the test's temporary folders (those QTemporaryDir makes for
    // this program), the repository's test data, the corpus and the folder the test started in; and
    // it never steps into "." or "..", which lead back to where it has been. Anything else would
    // be a walk over the machine's own files: it is refused, and the program fails.
    bool mayList(const QByteArray& folder)
    {
        const QList<QByteArray> steps = folder.split('/').mid(1); // the first may be "." or ".."
        bool allowed = !steps.contains(".") && !steps.contains("..");
        if (allowed) {
            char* real = ::realpath(folder.isEmpty() ? "." : folder.constData(), nullptr);
            if (!real)
                return true; // nothing there to list
            const QByteArray path(real);
            std::free(real);
            const auto within = [&path](const QByteArray& root) {
                return !root.isEmpty() && (path == root || path.startsWith(root + '/'));
            };
            const QByteArray temp = QFile::encodeName(QDir(QDir::tempPath()).canonicalPath()) + '/' +
                                    QByteArray(program_invocation_short_name) + '-';
            // The root itself is what the program shows when its current folder is gone; a walk
            // from it is stopped at its first subfolder.
            allowed = path == "/" || path.startsWith(temp) || within(m_start) || within(m_data) ||
                      within(QFile::encodeName(QDir(qEnvironmentVariable("QW_CORPUS")).canonicalPath()));
        }
        if (!allowed) {
            const std::lock_guard lock(m_lock);
            m_refused.append(folder);
        }
        return allowed;
    }
    QByteArray m_start;
    QByteArray m_data;
    QList<QByteArray> m_refused;

    mutable std::mutex m_lock;
    QByteArray m_table;
    bool m_given = false;
    std::function<void(const QByteArray&)> m_beforeImageRead;
    std::atomic<bool> m_fake{false};
    FakeAudioBackend m_fakeAudio;
    std::atomic<int> m_beeps{0};
    std::atomic<int> m_reads{0};
    PlatformContext m_context;
    static inline TestPlatform* s_instance = nullptr;
};

inline TestPlatform& testPlatform()
{
    return TestPlatform::instance();
}
