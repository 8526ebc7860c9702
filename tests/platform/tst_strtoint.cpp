// The interval box's text-to-integer conversion.
#include "platform/Errors.h"
#include "platform/StrToInt.h"

#include <QTest>

// Each row is run through both forms of the conversion, TryStrToInt and the throwing StrToInt, so
// that the two cannot drift apart.
class TestStrToInt : public QObject
{
    Q_OBJECT
private slots:
    void syntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        auto ok = [](const char* name, const QString& text, qint64 v) {
            QTest::newRow(name) << text << true << v;
        };
        // The 0 only fills the column; syntax() does not look at the value of a row that must
        // fail.
        auto bad = [](const char* name, const QString& text) {
            QTest::newRow(name) << text << false << qint64(0);
        };
        ok("zero", QStringLiteral("0"), 0);
        ok("00", QStringLiteral("00"), 0);
        ok("+0", QStringLiteral("+0"), 0);
        ok("-0", QStringLiteral("-0"), 0);
        ok("$0", QStringLiteral("$0"), 0);
        ok("leading blank 0", QStringLiteral(" 0"), 0);
        ok("leading blanks 250", QStringLiteral("   250"), 250);
        ok("$3E8", QStringLiteral("$3E8"), 1000);
        // The hex prefixes are $, x and 0x, with x and the digits in either case: 3E8 is 3 * 256 +
        // 14 * 16 + 8 = 1000.
        ok("x3E8", QStringLiteral("x3E8"), 1000);
        ok("X3e8", QStringLiteral("X3e8"), 1000);
        ok("0x3E8", QStringLiteral("0x3E8"), 1000);
        ok("0X3e8", QStringLiteral("0X3e8"), 1000);
        ok("-1", QStringLiteral("-1"), -1);
        ok("min", QStringLiteral("-2147483648"), -2147483648LL);
        ok("max", QStringLiteral("2147483647"), 2147483647);
        // Hex gives the 32 bits of the result, so values from $80000000 up come out negative.
        // Decimal does not wrap: 2147483648, the same bits, is refused below.
        ok("$FFFFFFFF", QStringLiteral("$FFFFFFFF"), -1);
        ok("$80000000", QStringLiteral("$80000000"), -2147483648LL);
        // Nine digits but a value that fits. The limit is on the value, so $100000000, which needs
        // 33 bits, fails.
        ok("leading zeros do not count", QStringLiteral("$000000001"), 1);
        ok("many decimal leading zeros", QStringLiteral("0000000000000000000001000"), 1000);
        bad("empty", QString());
        bad("blank", QStringLiteral(" "));
        // Blanks are skipped in front only.
        bad("trailing blank", QStringLiteral("250 "));
        // QChar::isDigit would accept these, so the digits must be compared with the ASCII ones.
        bad("full-width digits", QStringLiteral("１０００"));
        bad("above max", QStringLiteral("2147483648"));
        bad("below min", QStringLiteral("-2147483649"));
        bad("nine hex digits", QStringLiteral("$100000000"));
        bad("sign alone", QStringLiteral("-"));
        bad("prefix alone", QStringLiteral("$"));
        bad("0x alone", QStringLiteral("0x"));
        // A sign belongs to decimal numbers only and cannot stand before a hex prefix.
        bad("sign before prefix", QStringLiteral("-$10"));
        bad("plus before 0x", QStringLiteral("+0x10"));
        bad("two signs", QStringLiteral("+-1"));
        bad("tab is not a blank", QStringLiteral("\t1"));
        bad("letters", QStringLiteral("12a"));
        bad("hex letter g", QStringLiteral("$1G"));
        bad("decimal point", QStringLiteral("1.5"));
        // Too large even for 64 bits, so the range has to be checked while the digits are added up
        // and not just at the end.
        bad("huge", QStringLiteral("99999999999999999999999999"));
    }
    void syntax()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        // The optional keeps a converted 0 apart from a failure.
        const std::optional<qint32> got = TryStrToInt(text);
        QCOMPARE(got.has_value(), ok);
        if (ok) {
            QCOMPARE(qint64(*got), value);
            QCOMPARE(qint64(StrToInt(text)), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestStrToInt)
#include "tst_strtoint.moc"
