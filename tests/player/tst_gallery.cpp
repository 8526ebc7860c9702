// The thumbnail gallery, the copy to the clipboard and the drag out, through the real windows: the
// grid's order and pixels, opening a tile as the entry list's double-click opens its entry, broken
// tiles, the desktop's thumbnail cache as another program reads it, the clipboard's formats and a
// drag's data and file.
#include "DiscImageFixtures.h"
#include "TestSupport.h"
#include "platform/Remembered.h"
#include "platform/controls/Picture.h"
#include "platform/discs/ImageDrives.h"
#include "player/ClipboardDrag.h"
#include "player/Gallery.h"

#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <sys/stat.h>

namespace
{
// A 24-bit packed picture of one colour.
QByteArray solid(int width, int height, QRgb colour)
{
    QByteArray body(qsizetype(width) * height * 3, '\0');
    for (qsizetype i = 0; i < body.size(); i += 3) {
        body[i] = char(qBlue(colour));
        body[i + 1] = char(qGreen(colour));
        body[i + 2] = char(qRed(colour));
    }
    return packedPicture(width, height, 0, body);
}

QByteArray solidBitmap(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The tEXt keys of a PNG file, read chunk by chunk as any program of the desktop reads them.
QHash<QByteArray, QByteArray> pngTextKeys(const QByteArray& png)
{
    QHash<QByteArray, QByteArray> keys;
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return keys;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, qsizetype(length));
        if (type == "tEXt") {
            const qsizetype zero = data.indexOf('\0');
            keys.insert(data.left(zero), data.mid(zero + 1));
        }
        at += 12 + qsizetype(length);
    }
    return keys;
}

QImage decoded(const QByteArray& png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

const QRgb Red = qRgb(220, 20, 30), Green = qRgb(10, 200, 40), Blue = qRgb(30, 40, 210),
           Yellow = qRgb(230, 220, 10), Grey = qRgb(128, 128, 128);
} // namespace

class TestGallery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        m_start = QDir::currentPath();
        QVERIFY(m_dir.isValid() && m_cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        m_folder = m_dir.path() + QStringLiteral("/pics");
        QVERIFY(QDir().mkpath(m_folder));
        QDir::setCurrent(m_folder);
        // In the list's order: a.QWC, B.bmp, c.QWD, d.QWV (a sound), e.QWC, f.QWC
        writeFile(QStringLiteral("a.QWC"), solid(64, 48, Red));
        writeFile(QStringLiteral("B.bmp"), solidBitmap(40, 30, Blue));
        writeFile(QStringLiteral("c.QWD"), solid(320, 200, Green));
        writeFile(QStringLiteral("d.QWV"), waveFile(22050, 22050));
        writeFile(QStringLiteral("e.QWC"), solid(100, 600, Yellow));
        writeFile(QStringLiteral("f.QWC"), solid(200, 100, Grey));
    }
    void cleanupTestCase()
    {
        Application->DestroyMainForm();
        QDir::setCurrent(m_start);
    }
    void cleanup()
    {
        // What a test added to the folder goes, also when it failed halfway.
        const QStringList kept = textList({"a.QWC", "B.bmp", "c.QWD", "d.QWV", "e.QWC", "f.QWC"});
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            if (!kept.contains(name))
                QFile::remove(m_folder + QLatin1Char('/') + name);
    }
    void init()
    {
        QDir::setCurrent(m_folder);
        f = freshWindow();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        f->FileListBox->setFocus();
    }

    // Ctrl+T opens the window over the list's pictures in the list's order, sounds left out; each tile
    // shows its picture, aspect kept and at most 160 pixels a side.
    void gridOrderAndPixels()
    {
        QTest::keyClick(f->FileListBox, Qt::Key_T, Qt::ControlModifier);
        GalleryWindow* g = f->Gallery;
        QVERIFY(g && g->isVisible());
        QCOMPARE(g->windowTitle(), QStringLiteral("サムネイル一覧 - QW? Player ver0.21"));
        GalleryModel* m = g->model();
        QStringList order;
        for (int i = 0; i < m->rowCount(); ++i)
            order << m->entryOf(i);
        QCOMPARE(order, textList({"a.QWC", "B.bmp", "c.QWD", "e.QWC", "f.QWC"}));
        QTRY_COMPARE(m->madeCount(), 5);
        const QList<QPair<QSize, QRgb>> wanted{{QSize(64, 48), Red},
                                               {QSize(40, 30), Blue},
                                               {QSize(160, 100), Green},
                                               {QSize(26, 160), Yellow},
                                               {QSize(160, 80), Grey}};
        QCoreApplication::processEvents();
        const QImage shown = g->view()->viewport()->grab().toImage();
        for (int i = 0; i < 5; ++i) {
            const QModelIndex index = m->index(i);
            QCOMPARE(GalleryModel::State(index.data(GalleryModel::StateRole).toInt()),
                     GalleryModel::State::Ready);
            const QImage tile = index.data(Qt::DecorationRole).value<QImage>();
            QCOMPARE(tile.size(), wanted[i].first);
            QCOMPARE(tile.pixel(tile.width() / 2, tile.height() / 2), wanted[i].second);
            // The painted tile: the picture in the middle of the top square of its cell.
            const QRect cell = g->view()->visualRect(index);
            const QPoint middle(cell.center().x(), cell.top() + 6 + GalleryModel::TileSide / 2);
            QCOMPARE(shown.pixel(middle * shown.devicePixelRatio()), wanted[i].second);
        }
        QCOMPARE(index0Tooltip(m), QStringLiteral("a.QWC"));
        // Ctrl+T again closes it.
        QTest::keyClick(g->view(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(!g->isVisible());
    }

    // Enter on the fourth tile, and a double-click on it, select its entry and open it as the entry
    // list's double-click does: the caption, the window's width and the slide timer alike.
    void openingAsTheListDoes_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Right x3, Enter") << true;
        QTest::newRow("double-click") << false;
    }
    void openingAsTheListDoes()
    {
        QFETCH(bool, byEnter);
        // What the list's own double-click on e.QWC does, in a window of its own.
        f->RadioGroup1->SetItemIndex(0);
        f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("e.QWC")));
        f->FileListBoxDblClick(f->FileListBox);
        const QString caption = f->Caption();
        const int width = f->width();
        const bool vertical = f->ScrollBox1->VertScrollBar()->Visible();
        QVERIFY(f->IdleTimer->Enabled());
        QCOMPARE(caption, QStringLiteral("e.QWC"));

        f = freshWindow();
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        f->RadioGroup1->SetItemIndex(0);
        const int widthBefore = f->width();
        f->GalleryActionExecute();
        GalleryWindow* g = f->Gallery;
        QVERIFY(QTest::qWaitForWindowExposed(g));
        if (byEnter) {
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(g->view(), Qt::Key_Right);
            QTest::keyClick(g->view(), Qt::Key_Return);
        } else {
            const QRect cell = g->view()->visualRect(g->model()->index(3));
            QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(g->view()->viewport(), Qt::LeftButton, {}, cell.center());
        }
        QCOMPARE(f->FileListBox->ItemIndex(), indexOf(f, QStringLiteral("e.QWC")));
        QCOMPARE(f->Caption(), caption);
        QVERIFY(f->width() != widthBefore);
        QCOMPARE(f->width(), width);
        QCOMPARE(f->ScrollBox1->VertScrollBar()->Visible(), vertical);
        QCOMPARE(f->Image1->Picture().pixel(50, 300), Yellow);
        QVERIFY(f->IdleTimer->Enabled());
        QVERIFY(!f->PlaySB->Down());
        QVERIFY(g->isVisible());
        QTRY_VERIFY(QApplication::activeWindow() == f);
    }

    // A picture that cannot be made shows a broken tile with the reason in its tooltip; the others
    // are made all the same.
    void brokenTile()
    {
        writeFile(QStringLiteral("bad.QWC"), packedPicture(6, 2, 0, QByteArray(36, 'x'))); // width not 4n
        writeFile(QStringLiteral("bad2.bmp"), QByteArray("XX") + QByteArray(100, '\0'));
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        f->GalleryActionExecute();
        GalleryModel* m = f->Gallery->model();
        QTRY_COMPARE(m->madeCount(), 7);
        QHash<QString, QModelIndex> byEntry;
        for (int i = 0; i < m->rowCount(); ++i)
            byEntry.insert(m->entryOf(i), m->index(i));
        const auto state = [&](const char* entry) {
            return GalleryModel::State(
                byEntry.value(QLatin1String(entry)).data(GalleryModel::StateRole).toInt());
        };
        QCOMPARE(state("bad.QWC"), GalleryModel::State::Broken);
        QCOMPARE(state("bad2.bmp"), GalleryModel::State::Broken);
        QCOMPARE(state("a.QWC"), GalleryModel::State::Ready);
        QCOMPARE(state("f.QWC"), GalleryModel::State::Ready);
        QCOMPARE(byEntry.value(QStringLiteral("bad.QWC")).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("bad.QWC\n画像に変換できません"));
        QCOMPARE(byEntry.value(QStringLiteral("bad2.bmp")).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("bad2.bmp\n") + ErrorText::InvalidBitmap());
        QFile::remove(QStringLiteral("bad.QWC"));
        QFile::remove(QStringLiteral("bad2.bmp"));
    }

    // The desktop's cache: a PNG named by the MD5 of the file's URI, with the standard's keys, in
    // private folders, the file its owner's only, and nothing half-written left beside it. A valid
    // cached thumbnail is read instead of the file; one of an older modification time is not.
    void cacheFilesAsTheStandardSays()
    {
        const QString name = QStringLiteral("a b#é.QWC");
        writeFile(name, solid(512, 256, Red));
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        f->GalleryActionExecute();
        GalleryModel* m = f->Gallery->model();
        QTRY_COMPARE(m->madeCount(), m->rowCount());

        const QByteArray uri = "file://" + QFile::encodeName(m_folder) + "/a%20b%23%C3%A9.QWC";
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
        const QString root = m_cache.path() + QStringLiteral("/thumbnails");
        struct stat info {
        };
        QVERIFY(::stat(QFile::encodeName(m_folder + QLatin1Char('/') + name).constData(), &info) == 0);
        for (const auto& [size, folder] :
             {std::pair{256, QStringLiteral("large")}, {128, QStringLiteral("normal")}}) {
            const QString path =
                root + QLatin1Char('/') + folder + QLatin1Char('/') + md5 + QStringLiteral(".png");
            const QByteArray png = readFile(path);
            const auto keys = pngTextKeys(png);
            QCOMPARE(keys.value("Thumb::URI"), uri);
            QCOMPARE(keys.value("Thumb::MTime"), QByteArray::number(qint64(info.st_mtime)));
            const QImage image = decoded(png);
            QCOMPARE(image.size(), QSize(size, size / 2));
            QCOMPARE(image.pixel(size / 2, size / 4), Red);
            struct stat file {
            };
            QVERIFY(::stat(QFile::encodeName(path).constData(), &file) == 0);
            QCOMPARE(file.st_mode & 0777, mode_t(0600));
            struct stat dir {
            };
            QVERIFY(::stat(QFile::encodeName(root + QLatin1Char('/') + folder).constData(), &dir) == 0);
            QCOMPARE(dir.st_mode & 0777, mode_t(0700));
            for (const QString& left :
                 QDir(root + QLatin1Char('/') + folder).entryList(QDir::Files | QDir::Hidden))
                QVERIFY2(left.endsWith(QStringLiteral(".png")) && !left.startsWith(QLatin1Char('.')),
                         qPrintable(left));
        }
        struct stat top {
        };
        QVERIFY(::stat(QFile::encodeName(root).constData(), &top) == 0);
        QCOMPARE(top.st_mode & 0777, mode_t(0700));

        // Another program's thumbnail of the same file, as valid, is what the tile shows; the same
        // with another modification time is made anew.
        const QString large = root + QStringLiteral("/large/") + md5 + QStringLiteral(".png");
        const auto stored = [&](qint64 mtime) {
            QImage other(256, 128, QImage::Format_RGB32);
            other.fill(Blue);
            other.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
            other.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
            QVERIFY(other.save(large, "PNG"));
        };
        const auto tileColour = [&] {
            f = freshWindow();
            f->DirectoryListBox1Change(f->DirectoryListBox1);
            f->GalleryActionExecute();
            GalleryModel* again = f->Gallery->model();
            [&] { QTRY_COMPARE(again->madeCount(), again->rowCount()); }();
            for (int i = 0; i < again->rowCount(); ++i)
                if (again->entryOf(i) == name)
                    return again->index(i).data(Qt::DecorationRole).value<QImage>().pixel(80, 40);
            return QRgb(0);
        };
        stored(qint64(info.st_mtime));
        QCOMPARE(tileColour(), Blue);
        stored(qint64(info.st_mtime) - 10);
        QCOMPARE(tileColour(), Red);
        QFile::remove(name);
    }

    // The pictures of an attached disc image are made all the same, their thumbnails kept in memory
    // only: the desktop's cache gets nothing of them. A drag names its file as the save would.
    void imageEntriesCachedInMemoryOnly()
    {
        const QString source = m_dir.path() + QStringLiteral("/disc");
        QVERIFY(QDir().mkpath(source));
        writeFile(source + QStringLiteral("/X.QWC"), solid(64, 48, Red));
        writeFile(source + QStringLiteral("/Y.QWD"), solid(48, 64, Blue));
        const QByteArray iso = DiscFixture::MakeIso(source, {QStringLiteral("-J")});
        QVERIFY(!iso.isEmpty());
        const QString image = m_dir.path() + QStringLiteral("/game.iso");
        writeFile(image, iso);
        const QByteArray root = AttachImage(QFile::encodeName(image));
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        f->FileListBox->Items()->Clear();
        f->FileListBox->Items()->Add(EntryTextFromBytes(root + "/X.QWC"));
        f->FileListBox->Items()->Add(EntryTextFromBytes(root + "/Y.QWD"));
        f->GalleryActionExecute();
        GalleryModel* m = f->Gallery->model();
        QCOMPARE(m->rowCount(), 2);
        QTRY_COMPARE(m->madeCount(), 2);
        for (const auto& [row, colour] : {std::pair{0, Red}, {1, Blue}}) {
            const QImage tile = m->index(row).data(Qt::DecorationRole).value<QImage>();
            QCOMPARE(tile.pixel(tile.width() / 2, tile.height() / 2), colour);
        }
        QVERIFY(!QFileInfo::exists(cache.path() + QStringLiteral("/thumbnails")));
        std::unique_ptr<QMimeData> data(m->mimeData({m->index(1)}));
        QCOMPARE(QFileInfo(data->urls().first().toLocalFile()).fileName(), QStringLiteral("Y.png"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    }

    // Ctrl+C with a picture shown: PNG data and the image, both of the picture's pixels; with a sound
    // open, a .wav copy of its file. A text box keeps its own Ctrl+C.
    void copyToTheClipboard()
    {
        openEntry(f, QStringLiteral("c.QWD"));
        QTest::keyClick(f->FileListBox, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->formats().contains(QStringLiteral("image/png")));
        QVERIFY(data->hasImage());
        const QImage png = decoded(data->data(QStringLiteral("image/png")));
        QCOMPARE(png.size(), QSize(320, 200));
        QCOMPARE(png, f->Image1->Picture().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32), png);

        openEntry(f, QStringLiteral("d.QWV"));
        QTest::keyClick(f->FileListBox, Qt::Key_C, Qt::ControlModifier);
        data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
        QCOMPARE(data->urls().size(), 1);
        const QString copy = data->urls().first().toLocalFile();
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("d.wav"));
        QCOMPARE(readFile(copy), readFile(QStringLiteral("d.QWV")));
        QVERIFY(copy.startsWith(HandOutFolder()));

        f->TimerEdit->setFocus();
        f->TimerEdit->selectAll();
        QTest::keyClick(f->TimerEdit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1000"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());

        // From the gallery: the highlighted tile's whole picture.
        f->GalleryActionExecute();
        GalleryWindow* g = f->Gallery;
        g->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(g));
        QTest::keyClick(g->view(), Qt::Key_End);
        QTest::keyClick(g->view(), Qt::Key_C, Qt::ControlModifier);
        const QImage tile = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
        QCOMPARE(tile.size(), QSize(200, 100));
        QCOMPARE(tile.pixel(10, 10), Grey);
    }

    // A drag of a tile, and of the shown picture, carries PNG data and a PNG file named as the
    // whole-list save names it; a sound's drag carries its file. The list and its selection stay.
    void dragData()
    {
        f->FileListBox->SetItemIndex(0);
        f->GalleryActionExecute();
        GalleryModel* m = f->Gallery->model();
        const QStringList before = entries(f);
        std::unique_ptr<QMimeData> data(m->mimeData({m->index(2)}));
        QVERIFY(data);
        QVERIFY(data->hasFormat(QStringLiteral("image/png")));
        QCOMPARE(data->urls().size(), 1);
        const QString file = data->urls().first().toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("c.png"));
        QCOMPARE(QFileInfo(file).absolutePath(), HandOutFolder());
        const QImage picture = decoded(readFile(file));
        QCOMPARE(picture.size(), QSize(320, 200));
        QCOMPARE(picture.pixel(0, 0), Green);
        QCOMPARE(decoded(data->data(QStringLiteral("image/png"))), picture);
        QCOMPARE(entries(f), before);
        QCOMPARE(f->FileListBox->ItemIndex(), 0);

        openEntry(f, QStringLiteral("B.bmp"));
        data.reset(f->ShownMedia1->mimeData(true));
        QCOMPARE(QFileInfo(data->urls().first().toLocalFile()).fileName(), QStringLiteral("B.png"));
        QCOMPARE(decoded(readFile(data->urls().first().toLocalFile())).pixel(5, 5), Blue);
        openEntry(f, QStringLiteral("d.QWV"));
        data.reset(f->ShownMedia1->mimeData(true));
        QCOMPARE(QFileInfo(data->urls().first().toLocalFile()).fileName(), QStringLiteral("d.wav"));
    }

    // It follows the entry list: a new listing refills it.
    void followsTheList()
    {
        f->GalleryActionExecute();
        GalleryModel* m = f->Gallery->model();
        QCOMPARE(m->rowCount(), 5);
        writeFile(QStringLiteral("g.QWC"), solid(8, 8, Red));
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        QTRY_COMPARE(m->rowCount(), 6);
        QFile::remove(QStringLiteral("g.QWC"));
    }

    // A list of 100,000 entries opens its gallery without reading each file: only the tiles in view
    // are asked for.
    void largeListReadsOnlyWhatIsInView()
    {
        TListItems* items = f->FileListBox->Items();
        items->BeginUpdate();
        for (int i = 0; i < 100000; ++i)
            items->Add(QStringLiteral("none%1.QWC").arg(i, 6, 10, QLatin1Char('0')));
        items->EndUpdate();
        f->GalleryActionExecute();
        GalleryModel* m = f->Gallery->model();
        QCOMPARE(m->rowCount(), 100005);
        QTRY_VERIFY(m->madeCount() > 0);
        QTest::qWait(200);
        QVERIFY2(m->madeCount() < 200, qPrintable(QString::number(m->madeCount())));
    }

    // Its size and place are remembered.
    void sizeRemembered()
    {
        f->GalleryActionExecute();
        f->Gallery->resize(500, 333);
        f->Gallery->close();
        f = freshWindow();
        f->GalleryActionExecute();
        QCOMPARE(f->Gallery->size(), QSize(500, 333));
    }

    // Never opened, the gallery leaves the window as it was: no window of it, no thumbnail made, the
    // picture area's left button still only a click.
    void nothingChangedWhileNeverOpened()
    {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        openEntry(f, QStringLiteral("c.QWD"));
        QTest::mouseClick(f->Image1, Qt::LeftButton, {}, QPoint(10, 10));
        openEntry(f, QStringLiteral("e.QWC"));
        QVERIFY(!f->Gallery);
        QVERIFY(f->findChildren<GalleryWindow*>().isEmpty());
        QCOMPARE(f->Caption(), QStringLiteral("e.QWC"));
        QCOMPARE(f->FileListBox->ItemIndex(), indexOf(f, QStringLiteral("e.QWC")));
        QVERIFY(!QFileInfo::exists(cache.path() + QStringLiteral("/thumbnails")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    }

private:
    static QString index0Tooltip(GalleryModel* m) { return m->index(0).data(Qt::ToolTipRole).toString(); }

    QString m_start;
    QString m_folder;
    QTemporaryDir m_dir;
    QTemporaryDir m_cache;
    TQWForm* f = nullptr;
};

QW_TEST_MAIN(TestGallery)
#include "tst_gallery.moc"
