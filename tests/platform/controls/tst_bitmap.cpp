// The bitmap reader behind the picture view: the good and bad bitmaps of bmpsuite and the other real
// bitmaps, the errors the user is shown, and inputs the fuzzer found.
#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/controls/Picture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtEndian>
#include <map>

// Lets a QVariant hold the type, which addColumn() and QFETCH need. It has to stand at global
// scope and before the first use in a test table.
Q_DECLARE_METATYPE(Fixture::BitmapFile)

namespace
{
// Turns the outcome into a text that a table can hold: empty when the bitmap was read, otherwise
// the error's message. Exceptions other than EError pass through and fail the test.
QString errorOf(const QByteArray& data)
{
    try {
        ReadBitmap(data);
    } catch (const EError& e) {
        return e.Message();
    }
    return QString();
}
} // namespace

// Checks the reader at three depths: generated bitmaps pixel by pixel, real ones by the size in
// their headers, and damaged ones by the error text or its absence. Each test takes its rows from
// the function of the same name ending in _data.
class TestBitmap : public QObject
{
    Q_OBJECT
private slots:
    void madeBitmapsDecodeToTheirPixels_data()
    {
        QTest::addColumn<Fixture::BitmapFile>("wanted");
        // The defaults describe the common case, a bottom-up bitmap with a 40-byte header, so a
        // row names just what departs from it.
        auto bitmapOf = [](int width, int height, int bits, int header = 40, bool topDown = false,
                           int colours = 0) {
            Fixture::BitmapFile b;
            b.width = width;
            b.height = height;
            b.bits = bits;
            b.headerSize = header;
            b.topDown = topDown;
            b.colours = colours;
            return b;
        };
        // Rows are padded to a multiple of four bytes. Nine 1-bit pixels need two bytes, the
        // second used for a single bit, and two more bytes of padding.
        QTest::newRow("1-bit, width 9") << bitmapOf(9, 3, 1);
        QTest::newRow("4-bit, 5 colours") << bitmapOf(7, 4, 4, 40, false, 5);
        QTest::newRow("8-bit, width 125") << bitmapOf(125, 3, 8);
        QTest::newRow("8-bit, 66 colours, odd width") << bitmapOf(147, 5, 8, 40, false, 66);
        // The 12-byte header has 16-bit sides and palette entries of three bytes instead of four,
        // so both are read in another way than in the rows above.
        QTest::newRow("8-bit, OS/2 header") << bitmapOf(10, 4, 8, 12);
        QTest::newRow("8-bit, V4 header") << bitmapOf(10, 4, 8, 108);
        QTest::newRow("8-bit, V5 header, top-down") << bitmapOf(10, 4, 8, 124, true);
        // 149 x 3 = 447 bytes, padded to 448.
        QTest::newRow("24-bit, one pad byte a row") << bitmapOf(149, 6, 24);
        QTest::newRow("24-bit, top-down") << bitmapOf(12, 5, 24, 40, true);
        QTest::newRow("32-bit") << bitmapOf(13, 3, 32);
    }
    void madeBitmapsDecodeToTheirPixels()
    {
        QFETCH(Fixture::BitmapFile, wanted);
        QImage image;
        try {
            image = ReadBitmap(Fixture::bitmap(wanted));
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(image.size(), QSize(wanted.width, wanted.height));
        // Compared by hand and not with QCOMPARE, so that a failure names the point and shows both
        // values as eight hex digits. The alpha byte is part of the comparison, and the first
        // wrong pixel ends the test.
        for (int y = 0; y < wanted.height; ++y)
            for (int x = 0; x < wanted.width; ++x)
                if (image.pixel(x, y) != Fixture::bitmapPixel(wanted, x, y))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(image.pixel(x, y), 8, 16)
                                         .arg(Fixture::bitmapPixel(wanted, x, y), 8, 16)));
    }

    // Real bitmaps: the repository's, and the wider sweep's when it is there.
    void goodBitmapsDecodeAtTheirSize_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& dir :
             {testData(QStringLiteral("bmpsuite/g")), corpusPath(QStringLiteral("bmpsuite/g")),
              corpusPath(QStringLiteral("bmp"))}) {
            // An empty path means the folder is not there; its rows are left out and nothing
            // fails.
            if (dir.isEmpty())
                continue;
            QDirIterator it(dir, {QStringLiteral("*.bmp")}, QDir::Files);
            while (it.hasNext()) {
                const QString file = it.next();
                // The last three parts of the path name the row, such as bmpsuite/g/name.bmp,
                // which keeps it free of the machine's own folders.
                QTest::newRow(qPrintable(file.section(u'/', -3))) << file;
            }
        }
    }
    void goodBitmapsDecodeAtTheirSize()
    {
        QFETCH(QString, file);
        const QByteArray data = readFile(file);
        // The size of the info header, at byte 14, decides the layout of the sides: with 12 they
        // are 16-bit values at 18 and 20, otherwise signed 32-bit values at 18 and 22. They are
        // read here independently of ReadBitmap(), to have something to compare it with.
        const quint32 infoSize = qFromLittleEndian<quint32>(data.constData() + 14);
        const int width = infoSize == 12 ? qFromLittleEndian<quint16>(data.constData() + 18)
                                         : qFromLittleEndian<qint32>(data.constData() + 18);
        const int height = infoSize == 12 ? qFromLittleEndian<quint16>(data.constData() + 20)
                                          : qFromLittleEndian<qint32>(data.constData() + 22);
        QImage image;
        try {
            image = ReadBitmap(data);
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        // A negative height marks rows stored from the top down: -64 in the header must give an
        // image 64 high.
        QCOMPARE(image.size(), QSize(width, std::abs(height)));
    }

    void badBitmapsAreRefusedOrReadSafely_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>(
            "error"); // empty: read; "either": refused with one of the two texts, or read
        // Damaged RLE data, odd densities and sizes decode as far as they go; the rest is refused.
        std::map<QString, QString> known;
        for (const char* name :
             {"badbitcount", "badheadersize", "badpalettesize", "badplanes", "badwidth", "reallybig"})
            known[QString::fromLatin1(name) + QStringLiteral(".bmp")] = ErrorText::InvalidBitmap();
        known[QStringLiteral("shortfile.bmp")] = ErrorText::StreamRead();
        for (const char* name :
             {"badbitssize", "baddens1", "baddens2", "badfilesize", "badrle", "badrle4", "badrle4bis",
              "badrle4ter", "badrlebis", "badrleter", "pal8badindex", "rgb16-880", "rletopdown"})
            known[QString::fromLatin1(name) + QStringLiteral(".bmp")] = QString();
        for (const QString& dir :
             {testData(QStringLiteral("bmpsuite/b")), corpusPath(QStringLiteral("bmpsuite/b"))}) {
            if (dir.isEmpty())
                continue;
            QDirIterator it(dir, {QStringLiteral("*.bmp")}, QDir::Files);
            while (it.hasNext()) {
                it.next();
                // A file without an entry in the table gets "either", so a folder with more files
                // than are named here still runs.
                const auto k = known.find(it.fileName());
                QTest::newRow(qPrintable(it.filePath().section(u'/', -3)))
                    << it.filePath() << (k == known.end() ? QStringLiteral("either") : k->second);
            }
        }
    }
    void badBitmapsAreRefusedOrReadSafely()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        const QByteArray bytes = readFile(file);
        QElapsedTimer clock;
        clock.start();
        // Taken after the file is in memory, so that the difference covers the decoding and not
        // the reading from disk.
        const WorkDone before = workDone();
        const QString got = errorOf(bytes);
        // A header's claims cost no more than the file's own bytes do: no vast picture is made from it.
        const double cpu = (workDone() - before).cpuSeconds;
        QVERIFY2(clock.elapsed() < 30000, qPrintable(file));
        // Processor time has the tight limit because a busy machine does not stretch it much; the
        // elapsed time above gets 30 seconds and catches a reader that hangs or waits.
        QVERIFY2(cpu < 1.0, qPrintable(file + u' ' + QString::number(cpu)));
        if (error != u"either")
            QCOMPARE(got, error);
        else if (!got.isEmpty())
            QVERIFY2(got == ErrorText::InvalidBitmap() || got == ErrorText::StreamRead(), qPrintable(got));
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        // No bytes at all is not an error: the reader must return without throwing.
        QTest::newRow("empty: an empty picture") << QByteArray() << QString();
        // One byte short of the 14-byte file header, so the read fails even though the mark BM is
        // right.
        QTest::newRow("13 bytes") << QByteArray("BM") + QByteArray(11, '\0') << ErrorText::StreamRead();
        // Long enough for the file header, so here the wrong mark decides the error and not the
        // length.
        QTest::newRow("15 bytes, not BM") << QByteArray(15, 'x') << ErrorText::InvalidBitmap();
        // 14 + 4 + 10 = 28 bytes: the info header claims 0x28 = 40 bytes, but 14 of them are
        // there. The length 4 is given because the text contains zero bytes, at which a plain C
        // string would end.
        QTest::newRow("BM, header cut")
            << QByteArray("BM") + QByteArray(12, '\0') + QByteArray("\x28\0\0\0", 4) + QByteArray(10, '\0')
            << ErrorText::StreamRead();
        QTest::newRow("not BM") << QByteArray("XM") + QByteArray(100, '\0') << ErrorText::InvalidBitmap();
        const QByteArray good = Fixture::bitmap({});
        // Overwrites bytes in a copy of the good bitmap. As many bytes go as come, so the fields
        // behind them keep their offsets and one field alone is at fault.
        auto changed = [&good](int at, const QByteArray& bytes) {
            return QByteArray(good).replace(at, bytes.size(), bytes);
        };
        // Byte 26 holds the number of planes and byte 28 the bits a pixel, both 16-bit and
        // little-endian.
        QTest::newRow("planes 2") << changed(26, QByteArray("\x02\0", 2)) << ErrorText::InvalidBitmap();
        QTest::newRow("7 bits a pixel") << changed(28, QByteArray("\x07\0", 2)) << ErrorText::InvalidBitmap();
        // The sides are at bytes 18 and 22, low byte first: c0 c6 2d 00 is 0x2dc6c0 = 3000000 and
        // 80 84 1e 00 is 0x1e8480 = 2000000. The pixel data stays as small as before, and the
        // claim alone must be refused.
        QTest::newRow("claims 3000000 x 2000000")
            << changed(18, QByteArray("\xc0\xc6\x2d\0\x80\x84\x1e\0", 8)) << ErrorText::InvalidBitmap();
        // The headers stay whole and the last 40 bytes are missing, so the error is the one for a
        // short read and not for a bad bitmap.
        QTest::newRow("pixels cut short") << good.left(good.size() - 40) << ErrorText::StreamRead();
        // Found by fuzzing: sides whose row size times row count overflowed 64 bits.
        const unsigned char overflow[] = {0x42, 0x4d, 0xdd, 0xdd, 0xdd, 0x7d, 0x00, 0x00, 0x00, 0x00, 0x35,
                                          0xfb, 0xfb, 0xfb, 0xfb, 0x00, 0x00, 0x00, 0x36, 0x45, 0x45, 0x72,
                                          0x72, 0x00, 0x72, 0x6f, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0xee, 0xce, 0xff, 0xff, 0xff, 0x28, 0xd6, 0x00, 0xde, 0xde,
                                          0x19, 0x21, 0x00, 0x21, 0x29, 0x0c, 0x72, 0x6f, 0x72, 0x21, 0x00};
        // The length is passed because the data contains zero bytes; sizeof counts exactly the
        // array's bytes, which have no terminator.
        QTest::newRow("fuzz: size overflow")
            << QByteArray(reinterpret_cast<const char*>(overflow), sizeof overflow)
            << ErrorText::InvalidBitmap();
    }
    void errors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        // An exact comparison: a refusal with the wrong one of the two texts fails as well.
        QCOMPARE(errorOf(data), error);
    }
};

QW_TEST_MAIN(TestBitmap)
#include "tst_bitmap.moc"
