// Disc images as drives, through the real window: attaching from the drive box, by a drop and twice;
// browsing, searching, opening and saving from an image as from a folder; refused images.
#include "DiscImageFixtures.h"
#include "TestSupport.h"
#include "app/OpenArgument.h"
#include "platform/Streams.h"
#include "platform/discs/Directory.h"
#include "platform/discs/Drives.h"
#include "platform/discs/ImageDrives.h"
#include "player/PackedPicture.h"
#include "player/PictureDecode.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
QByteArray picture()
{
    QByteArray body;
    for (int i = 0; i < 256; ++i) {
        const char quad[4] = {char(i), char(255 - i), char(i * 7), '\0'};
        body += QByteArray(quad, 4);
    }
    for (int i = 0; i < 16; ++i)
        body += char(i * 16 + 3);
    return packedPicture(8, 2, 1, body);
}

QByteArray midi()
{
    return QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0c\0\x90\x3c\x64\x60\x80\x3c\x40\0\xff\x2f\0",
                      34);
}

QStringList shown(TQWForm* f)
{
    QStringList texts;
    for (const QString& e : entries(f))
        texts << DisplayTextOf(e);
    return texts;
}

void press(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(12, 12));
}
} // namespace

class TestImageDrives : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_src, m_cue, m_start;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Attaches the image through the drive box's last item, as picked from its open list.
    void attachByDialog(TQWForm* f, const QString& image, DialogAnswerer** keep = nullptr)
    {
        auto* answers = new DialogAnswerer([image](QFileDialog*) { return image; });
        emit f->DriveComboBox1->activated(f->DriveComboBox1->OpenImageIndex());
        if (keep)
            *keep = answers;
        else
            delete answers;
    }

private slots:
    void initTestCase()
    {
        initApplication();
        m_start = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        m_src = path(QStringLiteral("disc"));
        QVERIFY(QDir().mkpath(m_src + QStringLiteral("/DATA/DEEP")));
        writeFile(m_src + QStringLiteral("/Vex.ico"), "marker");
        writeFile(m_src + QStringLiteral("/TITLE.QWC"), picture());
        writeFile(m_src + QStringLiteral("/DATA/TUNE.QWM"), midi());
        writeFile(m_src + QStringLiteral("/DATA/PIC.QWD"), picture());
        writeFile(m_src + QStringLiteral("/DATA/DEEP/END.QWC"), picture());
        writeFile(m_src + QStringLiteral("/DATA/notes.txt"), "x");
        const QByteArray iso = DiscFixture::MakeIso(m_src, {QStringLiteral("-J")});
        QVERIFY(!iso.isEmpty());
        QVERIFY(DiscFixture::Write(path(QStringLiteral("GAME.bin")), DiscFixture::RawImage(iso, 1)));
        QVERIFY(DiscFixture::Write(path(QStringLiteral("GAME.cue")),
                                   DiscFixture::CueSheet(QStringLiteral("GAME.bin"), "MODE1/2352")));
        m_cue = path(QStringLiteral("GAME.cue"));
    }
    void cleanup()
    {
        testPlatform().useSystemMountTable();
        EnterFolder(QFile::encodeName(m_start));
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void attachFromTheDriveBoxEntersTheImage()
    {
        TQWForm* f = freshWindow();
        const QString realCwd = QDir::currentPath();
        QCOMPARE(f->DriveComboBox1->itemText(f->DriveComboBox1->OpenImageIndex()),
                 QStringLiteral("ディスクイメージを開く…"));
        DialogAnswerer* answers = nullptr;
        attachByDialog(f, m_cue, &answers);
        QCOMPARE(answers->boxes.size(), 1);
        QCOMPARE(answers->boxes[0].title, QStringLiteral("ディスクイメージを開く"));
        delete answers;

        // Other tests may mount discs meanwhile; the image is one item, just before the last.
        QCOMPARE(f->DriveComboBox1->findText(QStringLiteral("GAME.cue")),
                 f->DriveComboBox1->OpenImageIndex() - 1);
        QCOMPARE(f->DriveComboBox1->currentText(), QStringLiteral("GAME.cue"));
        QCOMPARE(f->DriveComboBox1->currentIndex(), f->DriveComboBox1->OpenImageIndex() - 1);
        // The folder list shows the image's root and its folder; the entry list its root's files.
        QCOMPARE(f->DirectoryListBox1->item(0)->text(), QStringLiteral("GAME.cue"));
        QCOMPARE(f->DirectoryListBox1->item(1)->text(), QStringLiteral("DATA"));
        QCOMPARE(entries(f), QStringList{QStringLiteral("TITLE.QWC")});
        // The process's own folder stays; the image is the program's current folder.
        QCOMPARE(QDir::currentPath(), realCwd);
        QVERIFY(IsImagePath(CurrentFolder()));

        // A bare entry opens against the folder on the image, in a subfolder too.
        QTest::mouseDClick(f->DirectoryListBox1->viewport(), Qt::LeftButton, {},
                           f->DirectoryListBox1->visualItemRect(f->DirectoryListBox1->item(1)).center());
        QCOMPARE(entries(f), (QStringList{QStringLiteral("PIC.QWD"), QStringLiteral("TUNE.QWM")}));
        TMemoryStream stream;
        stream.LoadFromFile(QStringLiteral("PIC.QWD"));
        QCOMPARE(stream.Memory(), picture());
        QVERIFY_THROWS_EXCEPTION(EFOpenError, stream.LoadFromFile(QStringLiteral("DEEP")));
        QVERIFY_THROWS_EXCEPTION(EFOpenError, stream.LoadFromFile(QStringLiteral("NONE.QWC")));
        f->FileListBox->SetItemIndex(0);
        f->FileListBoxDblClick(f->FileListBox);
        QCOMPARE(f->windowTitle(), QStringLiteral("PIC.QWD"));
        QCOMPARE(f->Image1->Picture().size(), QSize(8, 2));
        QCOMPARE(QDir::currentPath(), realCwd);

        // Attaching it again picks the drive already there.
        emit f->DriveComboBox1->activated(0);
        attachByDialog(f, m_cue);
        QCOMPARE(f->DriveComboBox1->findText(QStringLiteral("GAME.cue")),
                 f->DriveComboBox1->OpenImageIndex() - 1);
        QCOMPARE(f->DriveComboBox1->currentText(), QStringLiteral("GAME.cue"));
        QCOMPARE(int(ImageDriveRoots().size()), 1);
    }

    void cancelledDialogChangesNothing()
    {
        TQWForm* f = freshWindow();
        const int shown = f->DriveComboBox1->currentIndex();
        DialogAnswerer answers([](QFileDialog*) { return QString(); });
        f->FileListBox->Items()->Add(QStringLiteral("kept.QWV"));
        emit f->DriveComboBox1->activated(f->DriveComboBox1->OpenImageIndex());
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].kind, QStringLiteral("file"));
        QCOMPARE(f->DriveComboBox1->currentIndex(), shown);
        QCOMPARE(entries(f), QStringList{QStringLiteral("kept.QWV")});
    }

    // Arrow keys, End and the wheel on the closed box pass over the last item: no dialog opens.
    void steppingThroughTheClosedBoxPassesOverTheLastItem()
    {
        TQWForm* f = freshWindow();
        DialogAnswerer answers([](QFileDialog*) { return QString(); });
        TDriveComboBox* box = f->DriveComboBox1;
        emit box->activated(box->OpenImageIndex() - 1);
        const int last = box->currentIndex();
        QCOMPARE(last, box->OpenImageIndex() - 1);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_End);
        QWheelEvent wheel(QPointF(10, 8), box->mapToGlobal(QPointF(10, 8)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QTest::qWait(100);
        QCOMPARE(answers.boxes.size(), 0);
        QCOMPARE(box->currentIndex(), last);
    }

    void badImageIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not an image") << QStringLiteral("noise.iso") << QByteArray(600, '\x37')
                                      << QStringLiteral("ボリューム記述子が読めません");
        QTest::newRow("cue naming a missing .bin")
            << QStringLiteral("lost.cue") << QByteArray("FILE \"lost.bin\" BINARY\n TRACK 01 MODE1/2352\n")
            << QStringLiteral("lost.bin がないか");
    }
    void badImageIsRefusedWithItsReason()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        writeFile(path(file), bytes);
        TQWForm* f = freshWindow();
        const int count = f->DriveComboBox1->count();
        const int shown = f->DriveComboBox1->currentIndex();
        const size_t attached = ImageDriveRoots().size();
        DialogAnswerer answers([this, file](QFileDialog*) { return path(file); });
        emit f->DriveComboBox1->activated(f->DriveComboBox1->OpenImageIndex());
        QCOMPARE(answers.boxes.size(), 2);
        QCOMPARE(answers.boxes[1].kind, QStringLiteral("message"));
        QVERIFY2(answers.boxes[1].text.contains(file), qPrintable(answers.boxes[1].text));
        QVERIFY2(answers.boxes[1].text.contains(reason), qPrintable(answers.boxes[1].text));
        QCOMPARE(f->DriveComboBox1->count(), count);
        QCOMPARE(f->DriveComboBox1->currentIndex(), shown);
        QCOMPARE(ImageDriveRoots().size(), attached);
    }

    void dropOnTheWindowAttaches()
    {
        TQWForm* f = freshWindow();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_cue)});
        QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &drop);
        QCOMPARE(f->DriveComboBox1->currentText(), QStringLiteral("GAME.cue"));
        QCOMPARE(entries(f), QStringList{QStringLiteral("TITLE.QWC")});
        // Anything else is not taken.
        QMimeData other;
        other.setUrls({QUrl::fromLocalFile(m_src + QStringLiteral("/TITLE.QWC"))});
        QDragEnterEvent refused(QPoint(300, 100), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        refused.ignore();
        QApplication::sendEvent(f, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // An image named on the command line is attached and entered as its drive.
    void namedOnTheCommandLine()
    {
        TQWForm* f = freshWindow();
        DialogAnswerer answers;
        Application->Guard([&] { OpenArgument(f, QFile::encodeName(m_cue)); });
        QCOMPARE(answers.boxes.size(), 0);
        QCOMPARE(f->DriveComboBox1->currentText(), QStringLiteral("GAME.cue"));
        QCOMPARE(entries(f), QStringList{QStringLiteral("TITLE.QWC")});
    }

    // The disc search finds the image by its marker, after every real optical drive; its entries show
    // as the image's name and the path inside, open unchanged, and export byte for byte as from a folder.
    void discSearchOpensAndSavesFromTheImage()
    {
        TQWForm* f = freshWindow();
        f->DriveComboBox1->AttachImageFile(QFile::encodeName(m_cue));
        emit f->DriveComboBox1->activated(0);
        QVERIFY(!IsImagePath(CurrentFolder()));
        // No real optical drive at all: the image is the game disc.
        testPlatform().setMountTable(QByteArray());
        emit f->CharCB->activated(5);
        QCOMPARE(shown(f), (QStringList{QStringLiteral("GAME.cue/DATA/DEEP/END.QWC"),
                                        QStringLiteral("GAME.cue/DATA/PIC.QWD"),
                                        QStringLiteral("GAME.cue/TITLE.QWC")}));
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
        // An entry can never be a real path, and opens unchanged.
        const QString entry = f->FileListBox->Items()->Strings(2);
        QVERIFY(entry.startsWith(QChar(0)));
        QVERIFY(::access(BytesFromEntryText(entry).constData(), F_OK) != 0);
        f->FileListBox->SetItemIndex(2);
        f->FileListBoxDblClick(f->FileListBox);
        QCOMPARE(f->windowTitle(), QStringLiteral("GAME.cue/TITLE.QWC"));
        const QImage fromImage = f->Image1->Picture();

        // The same file from the folder: the same pixels, the same saved bitmap.
        TMemoryStream fromFolder;
        QCOMPARE(PackedPictureFileToBitmapImage(m_src + QStringLiteral("/TITLE.QWC"), fromFolder), 0);
        QCOMPARE(fromImage.convertToFormat(QImage::Format_ARGB32),
                 ReadBitmap(fromFolder.Memory()).convertToFormat(QImage::Format_ARGB32));
        const QString saved = path(QStringLiteral("TITLE.bmp"));
        {
            DialogAnswerer answers([saved](QFileDialog*) { return saved; });
            press(f->SaveSB);
            QCOMPARE(answers.boxes.size(), 1);
            QCOMPARE(answers.boxes[0].text, QStringLiteral("TITLE.bmp"));
        }
        QCOMPARE(readFile(saved), fromFolder.Memory());

        // A real optical drive holding the marker comes first.
        const QString real = path(QStringLiteral("realdisc"));
        QDir().mkpath(real);
        writeFile(real + QStringLiteral("/Vex.ico"), "m");
        writeFile(real + QStringLiteral("/R.QWC"), picture());
        testPlatform().setMountTable(
            QFile::encodeName(QStringLiteral("/dev/sr0 %1 iso9660 ro 0 0\n").arg(real)));
        emit f->CharCB->activated(5);
        QCOMPARE(entries(f), QStringList{real + QStringLiteral("/R.QWC")});
        QCOMPARE(DiscSearchDrives().back(), ImageDriveRoots().back());

        // A piece of music from the image plays.
        testPlatform().setMountTable(QByteArray());
        emit f->CharCB->activated(1);
        QCOMPARE(shown(f), QStringList{QStringLiteral("GAME.cue/DATA/TUNE.QWM")});
        f->FileListBoxDblClick(f->FileListBox);
        QVERIFY(f->MediaPlayer1->IsOpen());
        f->MediaPlayer1->Close();
    }

    // A mixed-mode disc as CloneCD: the audio tracks are a folder of the root, listed by kind filter 0,
    // and a double click plays one for its length.
    void audioTracksAreListedAndPlay()
    {
        TQWForm* f = freshWindow();
        const auto tone = [](int seconds, double step) {
            QByteArray samples(seconds * 44100 * 4, '\0');
            auto* s = reinterpret_cast<qint16*>(samples.data());
            for (int i = 0; i < seconds * 44100; ++i)
                s[2 * i] = s[2 * i + 1] = qint16(8000 * std::sin(i * step));
            return samples;
        };
        const QByteArray iso = DiscFixture::MakeIso(m_src, {QStringLiteral("-J")});
        const QString image =
            DiscFixture::WriteMixedDisc(QStringLiteral("CloneCD"), m_dir.path(), QStringLiteral("MIXED"),
                                        DiscFixture::RawImage(iso, 1), tone(2, 0.06), tone(1, 0.09));
        attachByDialog(f, image);
        QCOMPARE(f->DriveComboBox1->currentText(), QStringLiteral("MIXED.ccd"));
        QCOMPARE(f->DirectoryListBox1->item(1)->text(), QStringLiteral("CDDA"));
        QCOMPARE(f->DirectoryListBox1->item(2)->text(), QStringLiteral("DATA"));
        emit f->CharCB->activated(0);
        QTest::mouseDClick(f->DirectoryListBox1->viewport(), Qt::LeftButton, {},
                           f->DirectoryListBox1->visualItemRect(f->DirectoryListBox1->item(1)).center());
        QCOMPARE(entries(f), (QStringList{QStringLiteral("TRACK02.WAV"), QStringLiteral("TRACK03.WAV")}));
        f->FileListBox->SetItemIndex(0);
        f->FileListBoxDblClick(f->FileListBox);
        QVERIFY(f->MediaPlayer1->IsOpen());
        QCOMPARE(f->windowTitle(), QStringLiteral("TRACK02.WAV"));
        QCOMPARE(f->MediaPlayer1->Length(), 2.0);
        f->MediaPlayer1->Close();
    }

    // Last, since the images it attaches stay for the run. A picture on an image is read straight into
    // its rows, through the image's sectors, and shows and converts as the same file in a folder does;
    // so does one that goes the bitmap's way.
    // A batch's readers find their files on an image while the window attaches another one.
    void attachingWhileABatchReadsFromAnImage()
    {
        const QByteArray first = AttachImage(QFile::encodeName(m_cue));
        const QByteArray entry = first + "/DATA/TUNE.QWM";
        const QByteArray iso = DiscFixture::MakeIso(m_src, {});
        QVERIFY(!iso.isEmpty());
        std::atomic<bool> done{false};
        std::atomic<int> missed{0};
        std::thread reader([&] {
            while (!done) {
                ImageLocation where;
                if (!LocateOnImage(entry, where) || !where.entry)
                    ++missed;
            }
        });
        for (int i = 0; i < 40; ++i) {
            const QString image = path(QStringLiteral("more%1.iso").arg(i));
            DiscFixture::Write(image, iso);
            AttachImage(QFile::encodeName(image));
        }
        done = true;
        reader.join();
        QCOMPARE(missed.load(), 0);
    }

    void picturesReadFromTheImageAsFromAFolder_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("shows"); // false: the bitmap reader refuses it, from either place
        const auto pattern = [](qsizetype n) {
            QByteArray b(n, '\0');
            for (qsizetype i = 0; i < n; ++i)
                b[i] = char((i * 13 + 5) & 0xFF);
            return b;
        };
        const struct {
            const char* row;
            QByteArray file;
            bool shows;
        } pictures[] = {
            {"24-bit 640x480, many sectors", packedPicture(640, 480, 0, pattern(640 * 480 * 3)), true},
            {"24-bit 700x300, cut inside a row", packedPicture(700, 300, 0, pattern(300000)), true},
            {"8-bit 1024x3, cut in the colour table", packedPicture(1024, 3, 1, pattern(1000)), true},
            {"8-bit 4x4", picture(), true},
            {"24-bit 5x3, the bitmap's way", packedPicture(5, 3, 0, pattern(45)), false},
        };
        int n = 0;
        for (const char* container : {"iso", "raw"})
            for (const auto& p : pictures)
                QTest::addRow("%s: %s", container, p.row)
                    << QString::fromLatin1(container) << QStringLiteral("P%1.QWC").arg(n++) << p.file
                    << p.shows;
    }
    void picturesReadFromTheImageAsFromAFolder()
    {
        QFETCH(QString, container);
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(bool, shows);
        const QString folder = path(QStringLiteral("pictures-") + name);
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + u'/' + name, file);
        const QByteArray iso = DiscFixture::MakeIso(folder, {});
        QVERIFY(!iso.isEmpty());
        const QString image =
            folder + (container == u"iso" ? QStringLiteral(".iso") : QStringLiteral(".bin"));
        QVERIFY(DiscFixture::Write(image, container == u"iso" ? iso : DiscFixture::RawImage(iso, 1)));
        const QString onImage =
            EntryTextFromBytes(AttachImage(QFile::encodeName(image)) + '/' + QFile::encodeName(name));
        const QString inFolder = folder + u'/' + name;

        // The picture, or the message of the error raised.
        const auto show = [](const QString& entry, QImage& picture) {
            try {
                return QString::number(LoadPackedPicture(entry, picture) ? 0 : 1);
            } catch (const EError& e) {
                return e.Message();
            }
        };
        QImage fromImage, fromFolder;
        QCOMPARE(show(onImage, fromImage), show(inFolder, fromFolder));
        QCOMPARE(fromImage.format(), fromFolder.format());
        QCOMPARE(fromImage, fromFolder);
        QCOMPARE(fromFolder.isNull(), !shows);
        TMemoryStream bitmapFromImage, bitmapFromFolder;
        QCOMPARE(PackedPictureFileToBitmapImage(onImage, bitmapFromImage), 0);
        QCOMPARE(PackedPictureFileToBitmapImage(inFolder, bitmapFromFolder), 0);
        QCOMPARE(bitmapFromImage.Memory(), bitmapFromFolder.Memory());

        // The image cut short inside the picture's data: its reads fail, and nothing is shown. (Only
        // for the large pictures: a raw image's library keeps what it last read of a small one.)
        if (file.size() < (qsizetype(256) << 10))
            return;
        ImageLocation where;
        QVERIFY(LocateOnImage(BytesFromEntryText(onImage), where) && where.entry);
        const qint64 dataStart = qint64(where.entry->lsn) * (container == u"iso" ? 2048 : 2352);
        QVERIFY(::truncate(QFile::encodeName(image).constData(), dataStart + 100000) == 0);
        QImage none;
        QVERIFY_THROWS_EXCEPTION(EReadError, LoadPackedPicture(onImage, none));
        QVERIFY(none.isNull());
        TMemoryStream cut;
        QVERIFY_THROWS_EXCEPTION(EReadError, PackedPictureFileToBitmapImage(onImage, cut));
    }
};

QW_TEST_MAIN(TestImageDrives)
#include "tst_imagedrives.moc"
