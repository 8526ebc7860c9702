// The packed picture converter: header fields read back from the bitmap image, the short-body rule,
// and the choices for sizes the format cannot hold.
#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/controls/Picture.h"
#include "player/PackedPicture.h"
#include "player/PictureDecode.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <typeinfo>

namespace
{
quint32 u32(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}
quint16 u16(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}
QByteArray pattern(qsizetype n)
{
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 7 + 3) & 0xFF);
    return b;
}
// The outcome of a decode as a text: the picture's pixels, or the error raised.
QString outcome(const std::function<QImage()>& decode)
{
    try {
        const QImage image = decode();
        if (image.isNull())
            return QStringLiteral("null");
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        QString pixels = QStringLiteral("%1x%2:").arg(rgb.width()).arg(rgb.height());
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                pixels += QString::number(rgb.pixel(x, y), 16) + u' ';
        return pixels;
    } catch (const EError& e) {
        return QStringLiteral("error ") + QString::fromLatin1(typeid(e).name());
    }
}
} // namespace

class TestPackedPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void convert_data()
    {
        QTest::addColumn<qint32>("width");
        QTest::addColumn<qint32>("height");
        QTest::addColumn<quint32>("palette");
        QTest::addColumn<qint64>("bodyGiven");
        QTest::addColumn<quint32>("recorded"); // 0: the file's real length
        QTest::addColumn<int>("result");
        QTest::addColumn<qint64>("imageSize"); // bytes in the stream afterwards
        QTest::addColumn<quint32>("offBits");
        QTest::addColumn<quint16>("bitCount");
        QTest::addColumn<quint32>("sizeImage");
        QTest::newRow("24-bit 4x1") << 4 << 1 << 0u << qint64(12) << 0u << 0 << qint64(66) << 54u
                                    << quint16(24) << 12u;
        QTest::newRow("8-bit 4x2") << 4 << 2 << 1u << qint64(1032) << 0u << 0 << qint64(1086) << 1078u
                                   << quint16(8) << 8u;
        QTest::newRow("palette 255") << 4 << 2 << 255u << qint64(1032) << 0u << 0 << qint64(1086) << 1078u
                                     << quint16(8) << 8u;
        QTest::newRow("palette all bits")
            << 4 << 2 << 0xFFFFFFFFu << qint64(1032) << 0u << 0 << qint64(1086) << 1078u << quint16(8) << 8u;
        QTest::newRow("width 0, 24-bit")
            << 0 << 5 << 0u << qint64(0) << 0u << 0 << qint64(54) << 54u << quint16(24) << 0u;
        QTest::newRow("height 0, 8-bit")
            << 7 << 0 << 1u << qint64(1024) << 0u << 0 << qint64(1078) << 1078u << quint16(8) << 0u;
        QTest::newRow("surplus ignored")
            << 4 << 1 << 0u << qint64(500) << 0u << 0 << qint64(66) << 54u << quint16(24) << 12u;
        QTest::newRow("full body, recorded 0")
            << 4 << 1 << 0u << qint64(12) << 1u << 0 << qint64(66) << 54u << quint16(24) << 12u;
        QTest::newRow("short body, recorded fits")
            << 4 << 1 << 0u << qint64(5) << 44u << 0 << qint64(66) << 54u << quint16(24) << 12u;
        QTest::newRow("short body, recorded small")
            << 4 << 1 << 0u << qint64(5) << 32u << 0 << qint64(66) << 54u << quint16(24) << 12u;
        QTest::newRow("short body, recorded too big")
            << 4 << 1 << 0u << qint64(5) << 45u << 1 << qint64(54) << 54u << quint16(24) << 12u;
        QTest::newRow("short body, recorded below 32 wraps")
            << 4 << 1 << 0u << qint64(5) << 31u << 1 << qint64(54) << 54u << quint16(24) << 12u;
        QTest::newRow("negative product gives 1")
            << 2 << -2 << 0u << qint64(0) << 0u << 1 << qint64(0) << 0u << quint16(0) << 0u;
        QTest::newRow("hostile 37000 x 37000")
            << 37000 << 37000 << 0u << qint64(0) << 0u << 1 << qint64(0) << 0u << quint16(0) << 0u;
        QTest::newRow("above 1 GiB") << 20000 << 20000 << 0u << qint64(0) << 32u << 1 << qint64(54) << 54u
                                     << quint16(24) << 1200000000u;
        QTest::newRow("0x7FFFFFFF x 1, 8-bit")
            << 0x7FFFFFFF << 1 << 1u << qint64(0) << 0u << 1 << qint64(0) << 0u << quint16(0) << 0u;
        // Found by fuzzing: two large negative sides multiply to a positive product.
        QTest::newRow("negative x negative, 24-bit")
            << qint32(0x90880000) << qint32(0x90880000) << 0u << qint64(0) << 0u << 1 << qint64(0) << 0u
            << quint16(0) << 0u;
        QTest::newRow("24-bit 8x3") << 8 << 3 << 0u << qint64(72) << 0u << 0 << qint64(126) << 54u
                                    << quint16(24) << 72u;
        QTest::newRow("24-bit 8x3, short body")
            << 8 << 3 << 0u << qint64(40) << 0u << 0 << qint64(126) << 54u << quint16(24) << 72u;
        QTest::newRow("24-bit 8x3, header only")
            << 8 << 3 << 0u << qint64(0) << 0u << 0 << qint64(126) << 54u << quint16(24) << 72u;
        QTest::newRow("8-bit 12x5, short colour table")
            << 12 << 5 << 1u << qint64(600) << 0u << 0 << qint64(1138) << 1078u << quint16(8) << 60u;
        QTest::newRow("8-bit 12x5, short body")
            << 12 << 5 << 1u << qint64(1030) << 1084u << 0 << qint64(1138) << 1078u << quint16(8) << 60u;
        // Rows that need padding: the body is shorter than the bitmap's padded rows.
        QTest::newRow("24-bit 3x2, unpadded")
            << 3 << 2 << 0u << qint64(18) << 0u << 0 << qint64(72) << 54u << quint16(24) << 18u;
        QTest::newRow("8-bit 5x3, unpadded")
            << 5 << 3 << 1u << qint64(1039) << 0u << 0 << qint64(1093) << 1078u << quint16(8) << 15u;
        // With a palette the colour table is added first: a small negative product still gives a body.
        QTest::newRow("4 x -2, 8-bit")
            << 4 << -2 << 1u << qint64(1016) << 0u << 0 << qint64(1070) << 1078u << quint16(8) << 0xFFFFFFF8u;
        QTest::newRow("1 x -1, 8-bit")
            << 1 << -1 << 1u << qint64(1023) << 0u << 0 << qint64(1077) << 1078u << quint16(8) << 0xFFFFFFFFu;
        QTest::newRow("-1 x 1024, 8-bit")
            << -1 << 1024 << 1u << qint64(0) << 0u << 0 << qint64(54) << 1078u << quint16(8) << 0xFFFFFC00u;
        QTest::newRow("-1 x 1025, 8-bit")
            << -1 << 1025 << 1u << qint64(0) << 0u << 1 << qint64(0) << 0u << quint16(0) << 0u;
        QTest::newRow("min x -1") << qint32(0x80000000) << -1 << 0u << qint64(0) << 0u << 1 << qint64(0) << 0u
                                  << quint16(0) << 0u;
    }
    void convert()
    {
        QFETCH(qint32, width);
        QFETCH(qint32, height);
        QFETCH(quint32, palette);
        QFETCH(qint64, bodyGiven);
        QFETCH(quint32, recorded);
        QFETCH(int, result);
        QFETCH(qint64, imageSize);
        QFETCH(quint32, offBits);
        QFETCH(quint16, bitCount);
        QFETCH(quint32, sizeImage);

        const QByteArray body = pattern(bodyGiven);
        const QByteArray file = packedPicture(width, height, palette, body, recorded);
        TMemoryStream out;
        QCOMPARE(PackedPictureToBitmapImage(file, out), result);
        QCOMPARE(out.Size(), imageSize);
        if (imageSize == 0)
            return;
        const QByteArray& image = out.Memory();
        QCOMPARE(image.left(2), QByteArray("BM"));
        // biSizeImage is width x height modulo 2^32; the body adds the colour table in the same arithmetic.
        const qint64 bodyLength = bitCount == 8 ? qint64(quint32(sizeImage + 1024u)) : qint64(sizeImage);
        QCOMPARE(u32(image, 2), quint32(bodyLength + 54));
        QCOMPARE(u16(image, 6), quint16(0));
        QCOMPARE(u16(image, 8), quint16(0));
        QCOMPARE(u32(image, 10), offBits);
        QCOMPARE(u32(image, 14), 40u);
        QCOMPARE(qint32(u32(image, 18)), width);
        QCOMPARE(qint32(u32(image, 22)), height);
        QCOMPARE(u16(image, 26), quint16(1));
        QCOMPARE(u16(image, 28), bitCount);
        QCOMPARE(u32(image, 30), 0u);
        QCOMPARE(u32(image, 34), sizeImage);
        for (int at = 38; at < 54; at += 4)
            QCOMPARE(u32(image, at), 0u);
        if (result != 0)
            return;
        QCOMPARE(out.Position(), out.Size());
        // The body is copied unchanged; what a short file did not supply is zeros.
        const qint64 supplied = std::min<qint64>(bodyGiven, bodyLength);
        QCOMPARE(image.mid(54, supplied), body.left(supplied));
        QCOMPARE(image.mid(54 + supplied), QByteArray(bodyLength - supplied, '\0'));
    }

    // Showing decodes straight into the picture; it shows what the bitmap path shows, or fails alike,
    // from the bytes and from the file.
    void decodeMatchesTheBitmapPath_data() { convert_data(); }
    void decodeMatchesTheBitmapPath()
    {
        QFETCH(qint32, width);
        QFETCH(qint32, height);
        QFETCH(quint32, palette);
        QFETCH(qint64, bodyGiven);
        QFETCH(quint32, recorded);
        QFETCH(int, result);
        const QByteArray file = packedPicture(width, height, palette, pattern(bodyGiven), recorded);
        int viaBitmapResult = -1;
        const QString viaBitmap = outcome([&] {
            TMemoryStream out;
            viaBitmapResult = PackedPictureToBitmapImage(file, out);
            return viaBitmapResult == 0 ? ReadBitmap(out.Memory()) : QImage();
        });
        QCOMPARE(viaBitmapResult, result);
        int directResult = -1;
        bool released = false;
        const QString direct = outcome([&] {
            QImage image;
            directResult = DecodePackedPicture(file, image, [&released] { released = true; }) ? 0 : 1;
            return image;
        });
        QCOMPARE(direct, viaBitmap);
        if (!direct.startsWith(u"error"))
            QCOMPARE(directResult, result);
        // The old picture goes only for a new one that is sure to come.
        QCOMPARE(released, directResult == 0 && !direct.startsWith(u"error"));

        // The same file read from disk, straight into the picture's rows or behind the bitmap's
        // headers, gives what the bytes give.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.QWC"));
        writeFile(path, file);

        TMemoryStream fromBytes, fromFile;
        fromBytes.Write("head", 4);
        fromFile.Write("head", 4);
        QCOMPARE(PackedPictureToBitmapImage(file, fromBytes), result);
        QCOMPARE(PackedPictureFileToBitmapImage(path, fromFile), result);
        QCOMPARE(fromFile.Memory(), fromBytes.Memory());
        QCOMPARE(fromFile.Position(), fromBytes.Position());

        int fileResult = -1;
        bool fileReleased = false;
        const QString viaFile = outcome([&] {
            QImage image;
            fileResult = LoadPackedPicture(path, image, [&fileReleased] { fileReleased = true; }) ? 0 : 1;
            return image;
        });
        QCOMPARE(viaFile, direct);
        QCOMPARE(fileResult, directResult);
        QCOMPARE(fileReleased, released);
    }

    // A picture too large for the allocator to reuse by itself: read from the file straight into its
    // rows, taking over the memory of the one on show when it is of the same size, with the pixels of
    // the bitmap path; a body cut short is zeros, and a file that cannot be opened leaves the picture
    // on show.
    void largePicturesFromFiles()
    {
        constexpr int Width = 4096, Height = 2800; // 34.4 MB of pixels
        const qint64 body = qint64(Width) * Height * 3;
        QTemporaryDir dir;
        const QString whole = dir.filePath(QStringLiteral("whole.QWC"));
        const QString cut = dir.filePath(QStringLiteral("cut.QWC"));
        const QByteArray wholeFile = packedPicture(Width, Height, 0, pattern(body));
        const QByteArray cutFile = packedPicture(Width, Height, 0, pattern(body / 2 + 5));
        writeFile(whole, wholeFile);
        writeFile(cut, cutFile);
        auto viaBitmap = [](const QByteArray& file) {
            TMemoryStream out;
            if (PackedPictureToBitmapImage(file, out) != 0)
                return QImage();
            return ReadBitmap(out.Memory()).convertToFormat(QImage::Format_RGB32);
        };

        QImage shown;
        QVERIFY(LoadPackedPicture(whole, shown));
        QCOMPARE(shown.format(), QImage::Format_BGR888);
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), viaBitmap(wholeFile));
        const uchar* memory = shown.constBits();

        QImage next;
        int released = 0;
        QVERIFY(LoadPackedPicture(
            cut, next,
            [&] {
                ++released;
                shown = QImage();
            },
            shown));
        QCOMPARE(released, 1);
        QCOMPARE(next.constBits(), memory);
        QCOMPARE(next.convertToFormat(QImage::Format_RGB32), viaBitmap(cutFile));
        // The top rows come from the end of the body, which the file did not hold.
        QCOMPARE(next.pixel(0, 0), qRgb(0, 0, 0));
        QVERIFY(next.pixel(0, Height - 1) != qRgb(0, 0, 0));

        shown = std::move(next);
        QVERIFY_THROWS_EXCEPTION(EFOpenError, LoadPackedPicture(
                                                  dir.filePath(QStringLiteral("none.QWC")), next,
                                                  [&] { shown = QImage(); }, shown));
        QCOMPARE(shown.size(), QSize(Width, Height));
    }

    void writesFromTheStreamPosition()
    {
        TMemoryStream out;
        out.Write("xyz", 3);
        QCOMPARE(PackedPictureToBitmapImage(packedPicture(4, 1, 0, pattern(12)), out), 0);
        QCOMPARE(out.Size(), qint64(69));
        QCOMPARE(out.Memory().left(5), QByteArray("xyzBM"));
    }

    void shortFiles()
    {
        for (int n : {0, 1, 31}) {
            TMemoryStream out;
            QCOMPARE(PackedPictureToBitmapImage(QByteArray(n, '\x01'), out), 1);
        }
    }

    void imageDecodesAsTheSamePicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("bmpsuite pal8w124") << testData(QStringLiteral("bmpsuite/g/pal8w124.bmp"));
        if (const QString path = corpusPath(QStringLiteral("bmp/sdl2-sample-408x167x8-253col.bmp"));
            !path.isEmpty())
            QTest::newRow("corpus: 408x167, 253 colours") << path;
    }
    void imageDecodesAsTheSamePicture()
    {
        // A real 8-bit bitmap (width a multiple of 4, so its rows carry no padding), repacked with its
        // colour table filled to 256 entries, converts back to the same picture.
        QFETCH(QString, path);
        const QByteArray bmp = readFile(path);
        const qint32 width = qFromLittleEndian<qint32>(bmp.constData() + 18);
        const qint32 height = qFromLittleEndian<qint32>(bmp.constData() + 22);
        const quint32 off = qFromLittleEndian<quint32>(bmp.constData() + 10);
        QByteArray table = bmp.mid(54, off - 54);
        table.append(QByteArray(1024 - table.size(), '\0'));
        const QByteArray body = table + bmp.mid(off, qsizetype(width) * height);
        TMemoryStream out;
        QCOMPARE(PackedPictureToBitmapImage(packedPicture(width, height, 1, body), out), 0);
        const QImage converted = ReadBitmap(out.Memory()).convertToFormat(QImage::Format_RGB32);
        const QImage original = ReadBitmap(bmp).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(converted.size(), QSize(width, height));
        QVERIFY(width % 4 == 0 && height > 0);
        QCOMPARE(converted, original);
    }

    // The window's own conversion, as its save button uses it: the open error reaches the caller and
    // nothing is written; a readable picture is saved as its bitmap file.
    void theSaveButtonPropagatesTheOpenError()
    {
        TQWForm* form = freshWindow();
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("out.bmp"));
        DialogAnswerer answers([saved](QFileDialog*) { return saved; });
        auto save = [form](const QString& entry) {
            if (indexOf(form, entry) < 0)
                form->FileListBox->Items()->Add(entry);
            form->FileListBox->SetItemIndex(indexOf(form, entry));
            form->SaveSBMouseUp(form->SaveSB, mbLeft, Qt::NoModifier, 0, 0);
        };
        try {
            save(QStringLiteral("no-such-file.QWC"));
            QFAIL("no error");
        } catch (const EFOpenError& e) {
            QCOMPARE(e.Message(), QStringLiteral("ﾌｧｲﾙ no-such-file.QWC は開けません"));
        }
        QVERIFY(!QFileInfo::exists(saved));
        const QString path = dir.filePath(QStringLiteral("a.QWC"));
        writeFile(path, packedPicture(2, 2, 0, pattern(12)));
        save(path);
        QCOMPARE(QFileInfo(saved).size(), qint64(66));
        QCOMPARE(answers.boxes.size(), 2); // the two save dialogs, no other box
    }
};

QW_TEST_MAIN(TestPackedPicture)
#include "tst_packedpicture.moc"
