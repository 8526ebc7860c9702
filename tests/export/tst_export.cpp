// Saving the selected entry through the real save dialog: default names, byte-identical copies, the
// converted picture, what writes nothing, and the failures, an existing target surviving them.
#include "DiscImageFixtures.h"
#include "TestSupport.h"
#include "export/SaveEntry.h"
#include "platform/Streams.h"
#include "player/PackedPicture.h"

#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
void press(TQWForm* f, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseClick(f->SaveSB, b, {}, QPoint(12, 12));
}
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}
// A number of the process's from one of its system files: the status file's memory fields are in
// KiB and are given in bytes, the I/O file's counts as they are; -1 where it cannot be read.
qint64 processValue(const char* file, const char* field)
{
    QFile status(QString::fromLatin1(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) {
            const QList<QByteArray> words = line.mid(qsizetype(qstrlen(field))).simplified().split(' ');
            return words.first().toLongLong() * (words.value(1) == "kB" ? 1024 : 1);
        }
    return -1;
}
// Makes the peak resident memory start again from the current one; false where the system cannot.
bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}
// Whether the two files hold the same bytes, compared a piece at a time.
bool sameBytes(const QString& a, const QString& b)
{
    QFile one(a), two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) || one.size() != two.size())
        return false;
    while (!one.atEnd())
        if (one.read(1 << 20) != two.read(1 << 20))
            return false;
    return true;
}
// Puts the rights that let root read and write whatever a file's mode says (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) out of this thread's effective set, or back; false when the system refuses.
bool overrideFileModes(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const quint32 rights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective = on ? data[0].effective | (rights & data[0].permitted) : data[0].effective & ~rights;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        Application->Title = QStringLiteral("QW? Player ver0.21");
        QVERIFY(m_src.isValid() && m_here.entered());
        // A voice of 137 KB, more than the small file systems below hold, and a two-track piece.
        writeFile(QStringLiteral("voice.QWV"), Fixture::wave(Fixture::waveOf(1.43, 48000, 1)));
        Fixture::MidiPiece melody;
        melody.format = 1;
        melody.notes = 16;
        writeFile(QStringLiteral("x.y.QWM"), Fixture::midi(melody));
        m_wave = m_src.filePath(QStringLiteral("voice.QWV"));
        m_midi = m_src.filePath(QStringLiteral("x.y.QWM"));
        writeFile(QStringLiteral("pic.QWC"), packedPicture(8, 2, 1, QByteArray(1024 + 16, '\x11')));
        writeFile(QStringLiteral("neg.QWC"), packedPicture(4, -2, 1, QByteArray(1016, '\x22')));
        writeFile(QStringLiteral("broken.QWD"), packedPicture(8, 8, 0, QByteArray(5, 'x'), 9999));
        writeFile(QStringLiteral("empty.QWV"), QByteArray());
        for (const char* n : {"a.bmp", "a.BMP", "a.wav", "a.WAV", "a.mid", "a.MID"})
            writeFile(QString::fromLatin1(n), "x");
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    TQWForm* windowOn(const QString& entry)
    {
        TQWForm* f = freshWindow();
        f->DirectoryListBox1->SetDirectory(m_src.path()); // lists the folder
        if (indexOf(f, entry) < 0)
            f->FileListBox->Items()->Add(entry);
        f->FileListBox->SetItemIndex(indexOf(f, entry));
        return f;
    }

    void defaultNames_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::newRow("abc.QWC") << "abc.QWC"
                                 << "abc.bmp";
        QTest::newRow("x.y.QWV") << "x.y.QWV"
                                 << "x.y.wav";
        QTest::newRow("snd.QWM") << "snd.QWM"
                                 << "snd.mid";
        QTest::newRow("disc entry") << "/media/cdrom/CG/abc.QWD"
                                    << "abc.bmp";
        QTest::newRow("lower-case disc name") << "/media/cdrom/cg/abc.qwd"
                                              << "abc.bmp";
        QTest::newRow("japanese") << "音楽.QWM"
                                  << "音楽.mid";
    }
    void defaultNames()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        const ExportKind kind = ExportKindOf(ExtractFileExt(entry).toUpper());
        QCOMPARE(DefaultSaveName(entry, kind), name);
    }

    void savesEachGameKind_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("offered");
        QTest::newRow("wave copy") << "voice.QWV"
                                   << "voice.wav";
        QTest::newRow("midi copy") << "x.y.QWM"
                                   << "x.y.mid";
        QTest::newRow("converted picture") << "pic.QWC"
                                           << "pic.bmp";
        QTest::newRow("8-bit 4 x -2 picture") << "neg.QWC"
                                              << "neg.bmp";
        QTest::newRow("0-byte sound") << "empty.QWV"
                                      << "empty.wav";
    }
    void savesEachGameKind()
    {
        QFETCH(QString, entry);
        QFETCH(QString, offered);
        QTemporaryDir out;
        TQWForm* f = windowOn(entry);
        const QString target = out.filePath(offered);
        QString visited;
        DialogAnswerer answers([&](QFileDialog* d) {
            d->setDirectory(QDir::rootPath()); // wandering about must not move the current folder
            return target;
        });
        press(f);
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].kind, QStringLiteral("file"));
        QCOMPARE(answers.boxes[0].text, offered);
        QCOMPARE(QDir::currentPath(), QDir(m_src.path()).canonicalPath());
        QCOMPARE(f->SaveDialog1->FileName, target);
        QByteArray expected = readFile(m_src.filePath(entry));
        if (entry.endsWith(u".QWC")) {
            TMemoryStream image;
            QCOMPARE(PackedPictureToBitmapImage(expected, image), 0);
            expected = image.Memory();
            QCOMPARE(expected.size(), readFile(m_src.filePath(entry)).size() - 32 + 54);
        }
        QCOMPARE(readFile(target), expected);
        QVERIFY(QFileInfo::exists(target));
    }

    // A sound larger than the player plays is still copied, byte for byte, a piece at a time: the
    // memory the save takes stays far below the file's size. Each file has its own bytes at the start,
    // in the middle and at the end; a sparse one has nothing but zeros in between.
    void soundsOfAnySizeAreCopiedInBoundedMemory_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sparse");
        QTest::newRow("17 MiB music") << "big.QWM"
                                      << "big.mid" << qint64(17) * 1024 * 1024 + 5 << false;
        QTest::newRow("1.1 GiB sparse voice") << "huge.QWV"
                                              << "huge.wav" << qint64(1126) * 1024 * 1024 + 3 << true;
    }
    void soundsOfAnySizeAreCopiedInBoundedMemory()
    {
        QFETCH(QString, entry);
        QFETCH(QString, offered);
        QFETCH(qint64, size);
        QFETCH(bool, sparse);
        const QString source = m_src.filePath(entry);
        const auto removeSource = qScopeGuard([&] { QFile::remove(source); });
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (sparse) {
                QVERIFY(file.resize(size));
                QVERIFY(file.write("RIFF") == 4);
            } else {
                QByteArray piece(1 << 20, Qt::Uninitialized);
                for (qint64 at = 0; at < size; at += piece.size()) {
                    for (qsizetype i = 0; i < piece.size(); ++i)
                        piece[i] = char((at + i) * 7 / 5);
                    QVERIFY(file.write(piece.constData(), std::min<qint64>(piece.size(), size - at)) > 0);
                }
            }
            for (const qint64 at : {size / 2, size - 3}) {
                QVERIFY(file.seek(at));
                QVERIFY(file.write("\x01\x02\x03") == 3);
            }
        }
        QCOMPARE(QFileInfo(source).size(), size);
        QTemporaryDir out;
        const QString target = out.filePath(offered);
        TQWForm* f = windowOn(entry);
        {
            DialogAnswerer cancels; // the dialog's first showing, which loads what every later one uses
            press(f);
        }
        DialogAnswerer answers([&](QFileDialog*) { return target; });
        const bool measured = resetPeakMemory();
        const qint64 before = processValue("/proc/self/status", "VmRSS:");
        const qint64 readBefore = processValue("/proc/self/io", "rchar:");
        press(f);
        const qint64 read = processValue("/proc/self/io", "rchar:") - readBefore;
        const qint64 peak = processValue("/proc/self/status", "VmHWM:");
        QCOMPARE(answers.boxes.size(), 1); // the dialog, and no message after it
        QCOMPARE(QFileInfo(target).size(), size);
        QVERIFY(sameBytes(target, source));
        QCOMPARE(filesIn(out.path()), QStringList({offered})); // no temporary file left
        if (!measured || before < 0 || peak < 0)
            QSKIP("the process's peak memory cannot be measured here");
        const qint64 taken = peak - before;
        qInfo("the save of %lld bytes read %lld bytes and took %lld KiB more memory at its peak", size, read,
              taken / 1024);
        // The copy's own piece is 1 MiB; what else the save takes is the same for any size of file
        // (some 8 MiB under the address sanitizer), and far less than the 17 MiB file itself.
        QVERIFY2(taken < 12 * 1024 * 1024, qPrintable(QString::number(taken)));
        struct stat st {
        };
        // Where the file system keeps the source's holes, the copy keeps them too.
        if (sparse && ::stat(QFile::encodeName(source).constData(), &st) == 0 &&
            qint64(st.st_blocks) * 512 < size / 2) {
            QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
            QVERIFY2(qint64(st.st_blocks) * 512 < size / 2, "the copy of a sparse file took its whole size");
            // Its holes are passed over, not read as zeros.
            if (readBefore >= 0)
                QVERIFY2(read < size / 8, qPrintable(QString::number(read)));
        }
    }

    // A sound on an attached disc image is copied byte for byte too, whether its sectors are plain
    // (an .iso) or framed (a .bin of raw sectors): more than one piece, with runs of zeros longer than
    // a piece in its middle and at its end.
    void aSoundOnADiscImageIsCopiedByteForByte_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("plain sectors") << "PLAIN.iso";
        QTest::newRow("framed sectors") << "FRAMED.cue";
    }
    void aSoundOnADiscImageIsCopiedByteForByte()
    {
        QFETCH(QString, image);
        QTemporaryDir disc, images, out;
        QByteArray sound(3 * 1024 * 1024 + 1234, '\0');
        for (qsizetype i = 0; i < sound.size(); ++i)
            if (i < 1024 * 1024 || (i > 2300 * 1024 && i < 2900 * 1024))
                sound[i] = char(i * 13 / 7 + 1);
        writeFile(disc.filePath(QStringLiteral("LONG.QWV")), sound);
        const QByteArray iso = DiscFixture::MakeIso(disc.path());
        if (iso.isEmpty())
            QSKIP("genisoimage is not installed");
        const QString path = images.filePath(image);
        if (image.endsWith(u".iso")) {
            QVERIFY(DiscFixture::Write(path, iso));
        } else {
            QVERIFY(DiscFixture::Write(images.filePath(QStringLiteral("FRAMED.bin")),
                                       DiscFixture::RawImage(iso, 1)));
            QVERIFY(
                DiscFixture::Write(path, DiscFixture::CueSheet(QStringLiteral("FRAMED.bin"), "MODE1/2352")));
        }
        TQWForm* f = freshWindow();
        f->DriveComboBox1->AttachImageFile(QFile::encodeName(path));
        const auto back = qScopeGuard([&] { QDir::setCurrent(m_src.path()); });
        QCOMPARE(f->FileListBox->Items()->Count(), 1);
        f->FileListBox->SetItemIndex(0);
        const QString target = out.filePath(QStringLiteral("long.wav"));
        DialogAnswerer answers([&](QFileDialog*) { return target; });
        press(f);
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, QStringLiteral("LONG.wav"));
        QCOMPARE(readFile(target), sound);
    }

    void theDialogIsJapaneseAndRemembersItsFolder()
    {
        QTemporaryDir out;
        TQWForm* f = windowOn(QStringLiteral("voice.QWV"));
        QString folderOpened;
        QStringList buttons;
        DialogAnswerer answers([&](QFileDialog* d) {
            folderOpened = d->directory().absolutePath();
            for (QPushButton* b : d->findChildren<QPushButton*>())
                buttons << b->text();
            return out.filePath(QStringLiteral("one.wav"));
        });
        press(f);
        press(f);
        QCOMPARE(folderOpened, QDir(out.path()).absolutePath()); // the second time, where the first one saved
        QVERIFY2(buttons.join(u' ').contains(QStringLiteral("保存")), qPrintable(buttons.join(u' ')));
    }

    void nothingForStandardFilesOtherButtonsOrCancel()
    {
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("x"));
        for (const char* n : {"a.bmp", "a.BMP", "a.wav", "a.WAV", "a.mid", "a.MID", "notes.txt"}) {
            TQWForm* f = windowOn(QString::fromLatin1(n));
            DialogAnswerer answers([&](QFileDialog*) { return target; });
            press(f);
            answers.lookNow();
            QVERIFY2(answers.boxes.isEmpty(), n);
        }
        for (const char* n : {"voice.QWV", "x.y.QWM", "pic.QWC"}) {
            TQWForm* f = windowOn(QString::fromLatin1(n));
            DialogAnswerer answers; // cancels
            press(f, Qt::RightButton);
            press(f, Qt::MiddleButton);
            answers.lookNow();
            QVERIFY(answers.boxes.isEmpty());
            press(f);
            QCOMPARE(answers.boxes.size(), 1);
        }
        QVERIFY(filesIn(out.path()).isEmpty());
    }

    void leftPressReleasedAwayStillSaves()
    {
        QTemporaryDir out;
        TQWForm* f = windowOn(QStringLiteral("voice.QWV"));
        DialogAnswerer answers([&](QFileDialog*) { return out.filePath(QStringLiteral("v.wav")); });
        QTest::mousePress(f->SaveSB, Qt::LeftButton, {}, QPoint(12, 12));
        QTest::mouseRelease(f->SaveSB, Qt::LeftButton, {}, QPoint(90, 90));
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("v.wav"))));
    }

    void theEntryIsReadOnceBeforeTheDialog()
    {
        QTemporaryDir out;
        TQWForm* f = windowOn(QStringLiteral("voice.QWV"));
        DialogAnswerer answers([&](QFileDialog*) { return out.filePath(QStringLiteral("v.wav")); });
        answers.whileOpen = [f] { f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("x.y.QWM"))); };
        press(f);
        QCOMPARE(readFile(out.filePath(QStringLiteral("v.wav"))), readFile(m_wave));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("entry"); // empty: nothing selected
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("node"); // made under the target's name first: "fifo" or "device"
        QTest::newRow("nothing selected")
            << QString() << "t.wav"
            << "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (-1)" << int(QMessageBox::Critical) << QString();
        QTest::newRow("conversion fails") << "broken.QWD"
                                          << "t.bmp"
                                          << "変換に失敗しました。" << int(QMessageBox::NoIcon) << QString();
        QTest::newRow("source vanished")
            << "gone.QWV"
            << "t.wav"
            << "ﾌｧｲﾙ gone.QWV は開けません" << int(QMessageBox::Critical) << QString();
        QTest::newRow("target folder missing")
            << "voice.QWV"
            << "no/such/t.wav"
            << "ﾌｧｲﾙ %1 を作成できません" << int(QMessageBox::Critical) << QString();
        QTest::newRow("target is a FIFO")
            << "x.y.QWM"
            << "t.mid"
            << "ﾌｧｲﾙ %1 を作成できません" << int(QMessageBox::Critical) << "fifo";
        // A device node of our own (a FIFO when not root), never a system device.
        QTest::newRow("target is a device node")
            << "voice.QWV"
            << "t.wav"
            << "ﾌｧｲﾙ %1 を作成できません" << int(QMessageBox::Critical) << "device";
    }
    void failures()
    {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(QString, node);
        QTemporaryDir out;
        TQWForm* f = windowOn(entry.isEmpty() ? QStringLiteral("voice.QWV") : entry);
        if (entry.isEmpty())
            f->FileListBox->SetItemIndex(-1);
        const QString path = out.filePath(target);
        const QByteArray local = QFile::encodeName(path);
        const bool device = node == u"device" && ::geteuid() == 0;
        if (device)
            QVERIFY(::mknod(local.constData(), S_IFCHR | 0600, makedev(1, 3)) ==
                    0); // the numbers of /dev/null
        else if (!node.isEmpty())
            QVERIFY(::mkfifo(local.constData(), 0600) == 0);
        DialogAnswerer answers([&](QFileDialog*) { return path; });
        press(f);
        QTRY_VERIFY_WITH_TIMEOUT(!answers.boxes.isEmpty() && answers.boxes.last().kind == u"message", 2000);
        const ShownBox box = answers.boxes.last();
        QCOMPARE(box.text, message.contains(u"%1") ? message.arg(path) : message);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.title, QStringLiteral("QW? Player ver0.21"));
        QCOMPARE(answers.boxes.first().kind,
                 entry.isEmpty() ? QStringLiteral("message") : QStringLiteral("file"));
        QVERIFY(filesIn(out.path()).isEmpty()); // nothing written
        if (!node.isEmpty()) {
            struct stat st {
            };
            QVERIFY(::lstat(local.constData(), &st) == 0);
            QVERIFY(device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode)); // the node is still there
            QCOMPARE(QDir(out.path())
                         .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList({target}));
        }
    }

    void anExistingTargetIsReplacedKeepingItsPermissionsAndLinks()
    {
        QTemporaryDir out;
        const QString real = out.filePath(QStringLiteral("real.mid"));
        const QString link = out.filePath(QStringLiteral("link.mid"));
        writeFile(real, "old");
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
        QFile::link(real, link);
        TQWForm* f = windowOn(QStringLiteral("x.y.QWM"));
        DialogAnswerer answers([&](QFileDialog*) { return link; });
        press(f);
        QCOMPARE(answers.boxes.size(), 1); // no question before replacing
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), readFile(m_midi));
        struct stat st {
        };
        QVERIFY(::stat(QFile::encodeName(real).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
    }

    void aWriteThatFailsPartWayLeavesTheTargetIntact()
    {
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("keep.wav"));
        writeFile(target, "the user's own file");
        TQWForm* f = windowOn(QStringLiteral("voice.QWV"));
        DialogAnswerer answers([&](QFileDialog*) { return target; });
        // A file-size limit makes the write stop part-way, as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        press(f);
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(answers.boxes.size(), 2);
        QCOMPARE(answers.boxes[1].text, QStringLiteral("ｽﾄﾘｰﾑへの書き込みｴﾗｰ"));
        QCOMPARE(readFile(target), QByteArray("the user's own file"));
        QCOMPARE(filesIn(out.path()), QStringList({QStringLiteral("keep.wav")})); // no temporary file left
    }

    void aFullDiskLeavesTheTargetIntact()
    {
        QTemporaryDir out;
        const QString point = out.filePath(QStringLiteral("small"));
        const SmallDisk disk(point, QStringLiteral("64k"));
        if (!disk.mounted())
            QSKIP("a small file system cannot be mounted here");
        const QString target = point + QStringLiteral("/keep.wav");
        writeFile(target, "the user's own file");
        TQWForm* f = windowOn(QStringLiteral("voice.QWV")); // 137 KB: more than the disc holds
        DialogAnswerer answers([&](QFileDialog*) { return target; });
        press(f);
        const QByteArray kept = readFile(target);
        const QStringList left = filesIn(point);
        QCOMPARE(answers.boxes.size(), 2);
        QCOMPARE(answers.boxes[1].text, QStringLiteral("ｽﾄﾘｰﾑへの書き込みｴﾗｰ"));
        QCOMPARE(kept, QByteArray("the user's own file"));
        QCOMPARE(left, QStringList({QStringLiteral("keep.wav")}));
    }

    // The save button writes one file; the whole-list save, replacing a file there, another.
    void aWriterKilledPartWayLeavesOldOrNewNeverPartial_data()
    {
        QTest::addColumn<bool>("wholeList");
        QTest::newRow("save button") << false;
        QTest::newRow("whole-list save replacing") << true;
    }
    void aWriterKilledPartWayLeavesOldOrNewNeverPartial()
    {
        QFETCH(bool, wholeList);
        QTemporaryDir out, in;
        const QString target = out.filePath(QStringLiteral("keep.mid"));
        // The whole-list save reads its source and tries a new file first: a smaller file reaches
        // the replace within the delays.
        const qsizetype size = (wholeList ? 64 : 256) * 1024 * 1024;
        const QString source = in.filePath(QStringLiteral("keep.QWM"));
        if (wholeList) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'q')) == size);
        }
        int old = 0, complete = 0;
        for (int delay : {5, 20, 60, 120, 250, 400}) {
            writeFile(target, "old");
            QProcess writer;
            writer.start(QStringLiteral(SAVE_WRITER),
                         wholeList
                             ? QStringList{QString::number(size), target, QStringLiteral("replace"), source}
                             : QStringList{QString::number(size), target});
            QVERIFY(writer.waitForReadyRead(30000)); // "writing"
            QTest::qWait(delay);
            writer.kill();
            writer.waitForFinished();
            const QFileInfo info(target);
            if (info.size() == 3) {
                QCOMPARE(readFile(target), QByteArray("old"));
                ++old;
            } else {
                QCOMPARE(info.size(), qint64(size));
                ++complete;
            }
            for (const QString& name : filesIn(out.path()))
                QFile::remove(out.filePath(name));
        }
        qInfo("killed writers: %d left the old file, %d had finished", old, complete);
        QVERIFY(old > 0);
    }

    void aFolderThatCannotBeWrittenButAFileThatCan()
    {
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("t.wav"));
        writeFile(target, "old");
        QVERIFY(::chmod(QFile::encodeName(out.path()).constData(), 0555) == 0);
        TQWForm* f = windowOn(QStringLiteral("voice.QWV"));
        DialogAnswerer answers([&](QFileDialog*) { return target; });
        // Root may write any folder: the save then runs without the rights that override a file's
        // mode, as the owner of the folder, the file and the source, who may write the file but not
        // the folder.
        const bool root = ::geteuid() == 0;
        auto rightsBack = qScopeGuard([root] {
            if (root)
                overrideFileModes(true);
        });
        if (root)
            QVERIFY(overrideFileModes(false));
        press(f);
        rightsBack.dismiss();
        if (root)
            QVERIFY(overrideFileModes(true));
        ::chmod(QFile::encodeName(out.path()).constData(), 0755);
        QCOMPARE(readFile(target), readFile(m_wave));
    }

private:
    QTemporaryDir m_src;
    ScopedCurrentFolder m_here{m_src.path()};
    QString m_wave;
    QString m_midi;
};

QW_TEST_MAIN(TestExport)
#include "tst_export.moc"
