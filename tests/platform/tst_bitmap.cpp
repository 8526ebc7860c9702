// The bitmap reader behind the picture view: the good and bad bitmaps of bmpsuite and the other real
// bitmaps, the errors the user is shown, and inputs the fuzzer found.
#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/Picture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtEndian>

namespace
{
// Returns the message of the EError that ReadBitmap throws, or a null string when it returns
// normally; the decoded image is dropped. Exceptions of other types pass through and fail the
// test.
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

class TestBitmap : public QObject
{
    Q_OBJECT
private slots:
    void goodBitmapsDecodeAtTheirSize()
    {
        const QString root = corpusPath(QStringLiteral("bmpsuite/g"));
        if (root.isEmpty())
            QSKIP("the shared corpus is not there");
        int count = 0;
        for (const QString& dir : {root, corpusPath(QStringLiteral("bmp"))}) {
            QDirIterator it(dir, {QStringLiteral("*.bmp")}, QDir::Files);
            while (it.hasNext()) {
                const QString file = it.next();
                const QByteArray data = readFile(file);
                // The info header follows the 14-byte file header and begins with its own size.
                // Size 12 is the old core header, with unsigned 16-bit sides at offsets 18 and 20;
                // the longer headers hold signed 32-bit sides at 18 and 22.
                const quint32 infoSize = qFromLittleEndian<quint32>(data.constData() + 14);
                const int width = infoSize == 12 ? qFromLittleEndian<quint16>(data.constData() + 18)
                                                 : qFromLittleEndian<qint32>(data.constData() + 18);
                const int height = infoSize == 12 ? qFromLittleEndian<quint16>(data.constData() + 20)
                                                  : qFromLittleEndian<qint32>(data.constData() + 22);
                QImage image;
                try {
                    image = ReadBitmap(data);
                } catch (const EError& e) {
                    // QFAIL returns from the slot, so the first refused file ends the test and is
                    // named with its error.
                    QFAIL(qPrintable(file + u' ' + e.Message()));
                }
                // A negative height marks rows stored top-down: -64 in the header must still give
                // an image 64 rows high.
                QCOMPARE(image.size(), QSize(width, std::abs(height)));
                ++count;
            }
        }
        // Keeps the test from passing when the folders exist but hold few or no bitmaps.
        QVERIFY(count >= 30);
    }

    void badBitmapsAreRefusedOrReadSafely()
    {
        const QString root = corpusPath(QStringLiteral("bmpsuite/b"));
        if (root.isEmpty())
            QSKIP("the shared corpus is not there");
        QDirIterator it(root, {QStringLiteral("*.bmp")}, QDir::Files);
        int refused = 0;
        while (it.hasNext()) {
            const QString file = it.next();
            QElapsedTimer clock;
            clock.start();
            const QString error = errorOf(readFile(file));
            // The time covers both reading the file and decoding it, so a damaged header may not
            // send the reader into seconds of work before it gives up.
            QVERIFY2(clock.elapsed() < 2000, qPrintable(file));
            qInfo("%s: %s", qPrintable(QFileInfo(file).fileName()),
                  error.isEmpty() ? "read" : qPrintable(error));
            if (!error.isEmpty()) {
                ++refused;
                // A refusal must carry one of the two texts meant for the user; any other EError
                // message fails here.
                QVERIFY2(error == ErrorText::InvalidBitmap() || error == ErrorText::StreamRead(),
                         qPrintable(error));
            }
        }
        QVERIFY(refused >= 7); // damaged RLE data and odd densities decode as far as they go
        // The loop above takes either message for any file; these three are each tied to one.
        QCOMPARE(errorOf(readFile(root + QStringLiteral("/reallybig.bmp"))), ErrorText::InvalidBitmap());
        QCOMPARE(errorOf(readFile(root + QStringLiteral("/badplanes.bmp"))), ErrorText::InvalidBitmap());
        QCOMPARE(errorOf(readFile(root + QStringLiteral("/shortfile.bmp"))), ErrorText::StreamRead());
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty: an empty picture") << QByteArray() << QString();
        // 2 + 11 bytes, one short of the 14-byte file header.
        QTest::newRow("13 bytes") << QByteArray("BM") + QByteArray(11, '\0') << ErrorText::StreamRead();
        // Long enough for the whole file header, so the wrong signature is what gets reported, not
        // a short read.
        QTest::newRow("15 bytes, not BM") << QByteArray(15, 'x') << ErrorText::InvalidBitmap();
        // A complete 14-byte file header, then an info header that gives its size as 0x28 (40) but
        // has only 10 of the 36 bytes that should follow. The explicit length 4 is needed because
        // the literal contains zero bytes, at which QByteArray would otherwise stop.
        QTest::newRow("BM, header cut")
            << QByteArray("BM") + QByteArray(12, '\0') + QByteArray("\x28\0\0\0", 4) + QByteArray(10, '\0')
            << ErrorText::StreamRead();
        QTest::newRow("not BM") << QByteArray("XM") + QByteArray(100, '\0') << ErrorText::InvalidBitmap();
        // Found by fuzzing: sides whose row size times row count overflowed 64 bits.
        const unsigned char overflow[] = {0x42, 0x4d, 0xdd, 0xdd, 0xdd, 0x7d, 0x00, 0x00, 0x00, 0x00, 0x35,
                                          0xfb, 0xfb, 0xfb, 0xfb, 0x00, 0x00, 0x00, 0x36, 0x45, 0x45, 0x72,
                                          0x72, 0x00, 0x72, 0x6f, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0xee, 0xce, 0xff, 0xff, 0xff, 0x28, 0xd6, 0x00, 0xde, 0xde,
                                          0x19, 0x21, 0x00, 0x21, 0x29, 0x0c, 0x72, 0x6f, 0x72, 0x21, 0x00};
        // The array has zero bytes inside and no terminator, so its length must be passed along.
        QTest::newRow("fuzz: size overflow")
            << QByteArray(reinterpret_cast<const char*>(overflow), sizeof overflow)
            << ErrorText::InvalidBitmap();
    }
    // A row with an empty error text expects ReadBitmap to return without throwing.
    void errors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        QCOMPARE(errorOf(data), error);
    }
};

QTEST_MAIN(TestBitmap)
#include "tst_bitmap.moc"
