// Entry texts and file-name bytes, and the name scans.
#include "platform/Names.h"

#include <QTest>

// Unix file names are plain bytes in no certain encoding. The tests hold the entry text to giving
// those bytes back exactly, while the display text may lose information and is only for reading.
class TestText : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("abc.QWV");
        QTest::newRow("utf8 japanese") << QByteArray("\xe9\x9f\xb3\xe6\xa5\xbd.QWM");
        QTest::newRow("shift-jis bytes") << QByteArray("\x89\xb9\x8a\x79.QWV");
        // The second byte of this Shift-JIS character is the ASCII backslash, which must not be
        // treated as a separator or an escape.
        QTest::newRow("sjis with 0x5c trail byte") << QByteArray("\x95\x5c.QWC");
        // Split in two because a hex escape takes in every hex digit that follows, and "\xffb"
        // would be read as one escape.
        QTest::newRow("stray byte") << QByteArray("a\xff"
                                                  "b");
        // The first two bytes of a three-byte sequence whose last byte is absent.
        QTest::newRow("truncated sequence") << QByteArray("x\xe3\x81");
        // A lenient decoder would read this as a slash, which would come back as the single byte
        // 2F and turn a name into a path.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        // These bytes would stand for U+D800, which is not valid in UTF-8, so they have to be kept
        // as three separate bytes.
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80");
        // One character outside the basic plane, held as two UTF-16 units in the QString.
        QTest::newRow("astral") << QByteArray("\xf0\x9f\x8e\xb5.wav");
        // Read leniently, this is the lone surrogate U+DC80. It must come back as these three
        // bytes and not be taken for the escaped form of a single one.
        QTest::newRow("escape look-alike text") << QByteArray("\xed\xb2\x80");
        QTest::newRow("empty") << QByteArray();
        // Starts at 1 because a file name cannot contain a zero byte.
        QByteArray all;
        for (int b = 1; b < 256; ++b)
            all.append(char(b));
        QTest::newRow("every byte") << all;
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        const QString text = EntryTextFromBytes(bytes);
        QCOMPARE(BytesFromEntryText(text), bytes);
    }

    void distinctBytesGiveDistinctTexts()
    {
        // A stray byte never reads as the character a valid sequence gives.
        QVERIFY(EntryTextFromBytes("\xe9") != EntryTextFromBytes("\xc3\xa9"));
        // Two invalid pairs that differ only in their last byte: replacing bad bytes with one
        // common character would make them equal, and two files would share a name.
        QVERIFY(EntryTextFromBytes("\x89\xb9") != EntryTextFromBytes("\x89\xba"));
        QCOMPARE(EntryTextFromBytes("\xe9\x9f\xb3"), QStringLiteral("音"));
    }

    void shownReadably_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utf-8 as it is")
            << QByteArray("\xe9\x9f\xb3\xe6\xa5\xbd.QWM") << QStringLiteral("音楽.QWM");
        QTest::newRow("shift-jis decoded")
            << QByteArray("\x89\xb9\x8a\x79.QWV") << QStringLiteral("音楽.QWV");
        QTest::newRow("0x5c trail byte") << QByteArray("\x95\x5c.QWC") << QStringLiteral("表.QWC");
        // Only the bytes that are not valid UTF-8 are decoded as Shift-JIS. The ~ must survive,
        // though some Shift-JIS tables map that byte to an overline.
        QTest::newRow("only the odd part")
            << QByteArray("/media/cd~1/\x89\xb9/a.QWV") << QStringLiteral("/media/cd~1/音/a.QWV");
        QTest::newRow("stray byte") << QByteArray("a\xff.QWM") << QStringLiteral("a\uFFFD.QWM");
        // An entry on a disc image is a zero byte, the image's path, another zero byte and the
        // path inside: 1 + 16 + 1 + 11 = 29 bytes. The length is given because the literal starts
        // with a zero byte and would otherwise be empty.
        QTest::newRow("on a disc image: its name, then the path inside")
            << QByteArray("\0/home/u/GAME.cue\0/DATA/A.QWC", 29) << QStringLiteral("GAME.cue/DATA/A.QWC");
        // Nothing follows the second zero byte, so the image's name is shown with no slash after
        // it.
        QTest::newRow("a disc image's root")
            << QByteArray("\0/x/\x89\xb9.iso\0", 11) << QStringLiteral("音.iso");
        QTest::newRow("shift-jis inside a disc image")
            << QByteArray("\0/x/G.iso\0/\x89\xb9.QWV", 17) << QStringLiteral("G.iso/音.QWV");
    }
    void shownReadably()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(DisplayTextOf(EntryTextFromBytes(bytes)), shown);
    }

    void extension_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "abc.QWC"
                               << ".QWC"
                               << "abc.QWC";
        QTest::newRow("several dots") << "x.y.QWV"
                                      << ".QWV"
                                      << "x.y.QWV";
        // The extension runs from the last dot and includes it, so a final dot is an extension by
        // itself.
        QTest::newRow("trailing dot") << "abc."
                                      << "."
                                      << "abc.";
        QTest::newRow("no dot") << "abc"
                                << ""
                                << "abc";
        QTest::newRow("dot entry") << "."
                                   << "."
                                   << ".";
        QTest::newRow("dotdot") << ".."
                                << "."
                                << "..";
        QTest::newRow("full path") << "/media/cd/sub/abc.QWD"
                                   << ".QWD"
                                   << "abc.QWD";
        // Only the part after the last slash is searched for a dot.
        QTest::newRow("dot in folder only") << "/a.b/c"
                                            << ""
                                            << "c";
        QTest::newRow("root") << "/"
                              << ""
                              << "";
        // A leading dot counts too: the whole name is its own extension.
        QTest::newRow("hidden") << "/x/.QWV"
                                << ".QWV"
                                << ".QWV";
        QTest::newRow("backslash is a name character") << "a\\b.QWV"
                                                       << ".QWV"
                                                       << "a\\b.QWV";
    }
    void extension()
    {
        QFETCH(QString, text);
        QFETCH(QString, ext);
        QFETCH(QString, name);
        QCOMPARE(ExtractFileExt(text), ext);
        QCOMPARE(ExtractFileName(text), name);
        // NameExtension works on the bytes of a bare name, not a path, and must find the same
        // extension as the text version.
        const QByteArray bytes = BytesFromEntryText(ExtractFileName(text));
        QCOMPARE(NameExtension(bytes).toByteArray(), BytesFromEntryText(ext));
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
