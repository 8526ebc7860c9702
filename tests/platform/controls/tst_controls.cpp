// The behaviour the window relies on from its controls, where Qt's defaults differ.
#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/controls/FolderControls.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/SpeedButton.h"
#include "platform/controls/Timer.h"
#include "platform/discs/Drives.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <optional>

namespace
{
// The point is in viewport coordinates, so the clicks that use it go to list->viewport() and not
// to the list itself. The row has to be laid out and in view, hence the resize() and show() before
// the first call in each test that clicks a row.
QPoint rowCentre(TListBox* list, int row)
{
    return list->visualRect(list->model()->index(row, 0)).center();
}
// The raw bytes of the process's current folder, compared with what the folder list reports.
// getcwd() gives an absolute path without symbolic links, "." or "..", so two ways into one folder
// give the same bytes. If it fails it returns null and the result is an empty array.
QByteArray cwd()
{
    char buffer[4096];
    return QByteArray(::getcwd(buffer, sizeof buffer));
}
// Goes back to the folder that was current when it was made, also when a check fails.
void sendKeyRelease(QWidget* w, int key, bool autoRepeat)
{
    // Built by hand so that the auto-repeat flag can be set, as for a key that is held down.
    // sendEvent() delivers it before returning, so the event can live on the stack and the caller
    // can check the effect on its next line.
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &event);
}
// A window with the search combo's six items in it, at its place.
struct SearchComboWindow {
    // Sizes only; nothing is shown until show() is called, so a test can add further widgets to
    // the window first, as comboTypedTextPicksNothing does with its second list.
    SearchComboWindow()
    {
        window.resize(200, 200);
        combo.setGeometry(0, 0, 145, 20);
    }
    void show()
    {
        // The order matters: a widget gets the keyboard focus only in the active window, so the
        // window is shown and made active before the combo asks for the focus.
        window.show();
        QApplication::setActiveWindow(&window);
        combo.setFocus();
    }
    // Declared ahead of combo, which takes it as its parent. Members go in reverse order, so the
    // combo is destroyed first and takes itself off its parent; the other way round the window
    // would delete a child that is a member and not on the heap.
    QWidget window;
    // The order of the items is part of the tests: their rows name items by index, from 0 for
    // "QWV" to 5 for "QWC&QWD". The text behind the items is what the field shows as long as no
    // item is picked and nothing is typed.
    TComboBox combo{{QStringLiteral("QWV"), QStringLiteral("QWM"), QStringLiteral("QWC"),
                     QStringLiteral("QWD"), QStringLiteral("QWV&QWM"), QStringLiteral("QWC&QWD")},
                    QStringLiteral("ＱＷ？ サーチ"),
                    &window};
};
} // namespace

// Qt Test runs the private slots as tests, and a slot named with _data behind another's name fills
// the table whose rows that other one reads with QFETCH. A check that fails returns from the slot
// at once. The tests build their own controls, drive them with real or hand-made events, and
// compare state, event counts and error boxes; what they share is the process itself: its current
// folder, icon theme, mount table and application title.
class TestControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The title set here is the one the error boxes must carry; the folder list's test and the
        // guard's test compare the box title with this text.
        initApplication();
        Application->Title = QStringLiteral("QW? Player ver0.21");
    }
    // A row that gave the drives a table of its own leaves the system's to the next.
    void cleanup() { testPlatform().useSystemMountTable(); }

    // ---- the entry list

    void listKeepsCaseInsensitiveOrderAndEqualTexts()
    {
        // "A.QWV" stands ahead of the two "a.QWV" because it came first, not because of its
        // capital; likewise "b.QWV" ahead of "B.QWV". A text added twice is kept twice.
        TListBox list(nullptr);
        for (const char* t : {"b.QWV", "A.QWV", "a.QWV", "C.bmp", "B.QWV", "a.QWV"})
            list.Items()->Add(QString::fromLatin1(t));
        // Read back by index, since the list's own order is what is tested; joined to one string,
        // a failure shows the whole order at once.
        QStringList got;
        for (int i = 0; i < list.Items()->Count(); ++i)
            got << list.Items()->Strings(i);
        QCOMPARE(got.join(u','), QStringLiteral("A.QWV,a.QWV,a.QWV,b.QWV,B.QWV,C.bmp"));
    }

    // Folding as it compares orders exactly as comparing the case-folded texts does.
    void foldedOrderIsTheFoldedTextsOrder_data()
    {
        // Each row is a pair of texts with no expected result: the test works that out itself from
        // the case-folded copies. A new case needs nothing but its two texts.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        auto row = [](const char* name, const QString& a, const QString& b) {
            QTest::newRow(name) << a << b;
        };
        row("equal", QStringLiteral("a.QWV"), QStringLiteral("a.QWV"));
        // Folded, these are the same text, so neither may be less than the other.
        row("case only", QStringLiteral("A.QWV"), QStringLiteral("a.qwv"));
        row("letter", QStringLiteral("/cd/D1/b.QWV"), QStringLiteral("/cd/D1/C.QWV"));
        row("prefix", QStringLiteral("/cd/ab"), QStringLiteral("/cd/AbC"));
        row("empty", QString(), QStringLiteral("a"));
        // Unfolded, "Zx" would come first, as 'Z' is 0x5A. Folded it is "zx" with 'z' at 0x7A, so
        // "_x" comes first. Folding to capitals instead would turn this pair round.
        row("bracket between cases", QStringLiteral("_x"), QStringLiteral("Zx")); // '_' is 0x5F
        // The two umlauts are one letter once folded, so the letter behind decides: 'b' against
        // 'a', and the second text is less. A comparison that folds ASCII alone would stop at the
        // umlaut and give the opposite.
        row("latin-1 case", QStringLiteral("/cd/\u00C4b"), QStringLiteral("/cd/\u00E4a"));
        row("sharp s", QStringLiteral("stra\u00DFe"), QStringLiteral("STRASSE"));
        // Kana has no case and its code, 0x30AB, is far above 'z', so the second text is less: the
        // order is that of the code units and not that of a language.
        row("kana and ascii", QStringLiteral("\u30AB.QWV"), QStringLiteral("z.QWV"));
        row("full-width", QStringLiteral("\uFF21b"), QStringLiteral("\uFF41a"));
        // U+10400 folds to U+10428, and both take two code units, so the pair has to be folded as
        // one character. Then the letters behind decide, 'b' against 'a', and the second text is
        // less.
        row("pair folds", QStringLiteral("a\U00010400b"), QStringLiteral("a\U00010428a"));
        // Folded, these are U+10428 and U+10429. Their first units are alike, so the second unit
        // of the pair decides.
        row("pair against pair", QStringLiteral("a\U00010400"), QStringLiteral("a\U00010401"));
        // Half a surrogate pair on its own, which has no folding and compares by its code, 0xDC89,
        // above 'z'. A \x escape takes in every hex digit that follows, so the character behind it
        // must not be one; 'y' is not.
        row("lone escape", QString::fromUtf16(u"x\xDC89y"), QStringLiteral("xz"));
        // Eighteen units are equal before '2' (0x32) meets '.' (0x2E), so "F1.QWV" is the lesser
        // one. It covers a difference far behind the start, and the next row the case where none
        // is found.
        row("long equal start", QStringLiteral("/media/cdrom/D1/F12.QWV"),
            QStringLiteral("/media/cdrom/D1/F1.QWV"));
        row("long equal texts", QStringLiteral("/media/cdrom/D1/F12.QWV"),
            QStringLiteral("/media/cdrom/D1/F12.QWV"));
        // Three letters put the pair at units 3 and 4, on both sides of a step of four; in the
        // next row seven letters put it at units 7 and 8, across a step of eight. A comparison
        // that takes several units at a time must not cut the pair there.
        row("pair across four units", QStringLiteral("abc\U00010400"), QStringLiteral("abc\U00010428"));
        row("pair across eight units", QStringLiteral("abcdefg\U00010400z"),
            QStringLiteral("ABCDEFG\U00010428a"));
    }
    void foldedOrderIsTheFoldedTextsOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Checked both ways round because it is a strict "less": for texts that fold alike both
        // results must be false. A "less or equal" would pass one direction and still break the
        // sorting, which relies on equal texts being told apart from lesser ones.
        QCOMPARE(FoldedLess(a, b), a.toCaseFolded() < b.toCaseFolded());
        QCOMPARE(FoldedLess(b, a), b.toCaseFolded() < a.toCaseFolded());
    }

    // The list, one by one and in a batch, is in the order of the case-folded texts, equal ones kept
    // in the order they came: texts alike in their first eight characters or not, ASCII or not.
    // Texts shown otherwise than stored (bytes that are not UTF-8, paths on a disc image) among them.
    // A batch is sorted by keys of twelve characters behind the start all its texts share, so rows
    // where that start is long, or ends inside a pair of surrogates, and texts that differ around the
    // twelfth character behind it.
    void listOrderIsTheFoldedTextsOrder_data()
    {
        // One column of texts in the order they are added. The expected order is worked out in the
        // test, so within a row both the texts and the order they stand in matter: texts that fold
        // alike must come out as they went in.
        QTest::addColumn<QStringList>("texts");
        auto imageEntry = [](const char* image, const char* inside) {
            // The stored form of a file on a disc image: a NUL, the path of the image, another
            // NUL, then the path inside it. It is put together from QStrings because a NUL would
            // end a plain C string.
            return QChar(0) + QString::fromLatin1(image) + QChar(0) + QString::fromLatin1(inside);
        };
        // These texts share no common start. The first five are alike in up to eight characters,
        // so a key of that length cannot settle them alone. The Kelvin sign row folds to "kx" and
        // belongs between "ka" and "kz", although its own code is far above both.
        QTest::newRow("mixed") << QStringList{QStringLiteral("abcdefghij"),
                                              QStringLiteral("ABCDEFGHIA"),
                                              QStringLiteral("abcdefgh"),
                                              QStringLiteral("Abcdefgh"),
                                              QStringLiteral("abcdefg"),
                                              QStringLiteral("\u212Ax"), // the Kelvin sign folds to "k"
                                              QStringLiteral("ka"),
                                              QStringLiteral("kz"),
                                              QStringLiteral("K"),
                                              QStringLiteral("_x"),
                                              QStringLiteral("Zx"),
                                              QStringLiteral("\u00C4pfel"),
                                              QStringLiteral("\u00E4pfel"),
                                              QStringLiteral("apfel"),
                                              QStringLiteral("a\U00010400"),
                                              QStringLiteral("a\U00010428"),
                                              QString::fromUtf16(u"dir/\xDC89\xDCB9.QWV"),
                                              QStringLiteral("dir/b.QWV"),
                                              QStringLiteral("/cd/D1/F10.QWV"),
                                              QStringLiteral("/cd/d1/f1.QWV"),
                                              QStringLiteral("/cd/D1/F2.QWV"),
                                              QString::fromUtf16(u"/cd/D1/F\xDC89.QWV"),
                                              QString::fromUtf16(u"/cd/d1/f\xDC89.QWV"),
                                              imageEntry("/disc/x.iso", "/D1/F3.QWV"),
                                              imageEntry("/disc/X.iso", "/D1/F3.QWV"),
                                              QStringLiteral("x.isoa")};
        QStringList disc;
        // The tails start differently, so the start they all share is exactly the 23 characters
        // put ahead of them. "abcdefghijkl" is twelve characters, a full key: "abcdefghijk" ends
        // one short of it, "abcdefghijklm" differs one past it. "D1/D5/D21/D8" is twelve as well,
        // so the folders D8, D85 and D86 have equal keys and are told apart by the rest: '/' comes
        // before '5', and '5' before '6'.
        for (const char16_t* tail : {u"abcdefghijkl",
                                     u"ABCDEFGHIJKL",
                                     u"abcdefghijklm",
                                     u"abcdefghijkla",
                                     u"abcdefghijk",
                                     u"abcdefghijk\u212A",
                                     u"abcdefghijkk",
                                     u"abcdefghijklK",
                                     u"abcdefghijkl\u212A",
                                     u"abcdefghijklk",
                                     u"abcdefghijkl",
                                     u"Abcdefghijkl/D1/F1.QWV",
                                     u"abcdefghijkl/d1/F1.QWV",
                                     u"abcdefghijkl/D1/F10.QWV",
                                     u"\xDC89\xDCB9.QWV",
                                     u"\xDC89\xDCB9.QWV",
                                     u"\u00C4pfel",
                                     u"\u00E4pfel",
                                     u"apfel",
                                     u"_x",
                                     u"Zx",
                                     u"\U00010400x",
                                     u"\U00010428w",
                                     u"D1/D5/D21/D85/F3.QWV",
                                     u"D1/D5/D21/D85/f3.qwv",
                                     u"D1/D5/D21/D86/F3.QWV",
                                     u"D1/D5/D21/D8/F3.QWV",
                                     u"D1/D5/D21/D85/F3.QW"})
            disc << QStringLiteral("/media/cdrom/GAME/DATA/") + QString::fromUtf16(tail);
        // The name of the row matters for running it alone from the command line; the long start
        // is what makes it differ from "mixed".
        QTest::newRow("one disc's paths") << disc;
        // Folded, the characters are U+10428 and U+10429, which share their first code unit, so
        // the common start is "/cd/a" and half a pair. The result must be the two ending in 'a' in
        // the order they came (U+10428 before U+10400), then the one ending in 'b', then U+10401
        // with 'c'.
        QTest::newRow("a long start ending inside a pair")
            << QStringList{QStringLiteral("/cd/a\U00010400b"), QStringLiteral("/cd/a\U00010401c"),
                           QStringLiteral("/cd/a\U00010428a"), QStringLiteral("/cd/a\U00010400a")};
        // The last text, "Entry", is itself the start that all share, so nothing is left of it to
        // make a key from, and it must still come first. Three others fold to "entry123456.qwv"
        // and must keep the order they came in.
        QTest::newRow("names of one stem") << QStringList{QStringLiteral("Entry123456.QWV"),
                                                          QStringLiteral("Entry12345.QWV"),
                                                          QStringLiteral("entry123456.qwv"),
                                                          QStringLiteral("Entry1234567.QWV"),
                                                          QStringLiteral("Entry123456.QWC"),
                                                          QStringLiteral("Entry123456.QWV"),
                                                          QStringLiteral("Entry")};
    }
    void listOrderIsTheFoldedTextsOrder()
    {
        QFETCH(QStringList, texts);
        // The reference is the plain way to do it: fold the shown text of both sides on each
        // comparison. It has to be a stable sort, since the list promises to keep texts that fold
        // alike in the order they were added.
        QStringList expected = texts;
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return DisplayTextOf(a).toCaseFolded() < DisplayTextOf(b).toCaseFolded();
        });
        for (bool batch : {false, true}) {
            // A fresh list for each of the two ways, so the batch starts from nothing and the
            // first round leaves nothing behind.
            TListBox list(nullptr);
            {
                // The optional makes the batch conditional while its end stays tied to the scope:
                // the closing brace ends the batch, if there was one, before the list is read
                // below. Without the inner braces the batch would still be open at the comparison.
                std::optional<ListUpdate> update;
                if (batch)
                    update.emplace(list.Items());
                for (const QString& t : texts)
                    list.Items()->Add(t);
            }
            QStringList got;
            for (int i = 0; i < list.Items()->Count(); ++i)
                got << list.Items()->Strings(i);
            // Compared with the unfolded, stored texts, so a mix-up between two entries that fold
            // alike shows as well.
            QCOMPARE(got, expected);
        }
    }

    void batchGivesTheSameListAsOneByOne()
    {
        // Built to give many texts that fold alike: one to four characters out of six, where a/A
        // and b/B fold together, leave 4 + 16 + 64 + 256 = 340 different folded texts for 3000
        // entries. Entries that differ in case alone then show whether equal ones keep their
        // order.
        QStringList texts;
        auto* rng = QRandomGenerator::global();
        for (int i = 0; i < 3000; ++i) {
            QString t;
            // bounded(4) gives 0 to 3, so n is 1 to 4 and no text is empty. The texts differ from
            // run to run, which is why one list is checked against the other and not against a
            // fixed result.
            for (int k = 0, n = 1 + int(rng->bounded(4)); k < n; ++k)
                t += QChar(u"aAbB._"[rng->bounded(6)]);
            texts << t;
        }
        TListBox single(nullptr), batched(nullptr);
        // Both lists get the same first thousand one by one, so the batch that follows has to
        // merge its 2000 additions into a list that already holds entries, equal ones among them.
        for (int i = 0; i < 1000; ++i) {
            single.Items()->Add(texts[i]);
            batched.Items()->Add(texts[i]);
        }
        for (int i = 1000; i < texts.size(); ++i)
            single.Items()->Add(texts[i]);
        {
            // The batch ends with this block; the comparison must stay outside it.
            ListUpdate batch(batched.Items());
            for (int i = 1000; i < texts.size(); ++i)
                batched.Items()->Add(texts[i]);
        }
        // The counts are compared first, as the loop below goes by one list's count, and an index
        // past the end of the other would throw instead of failing a check.
        QCOMPARE(batched.Items()->Count(), single.Items()->Count());
        for (int i = 0; i < single.Items()->Count(); ++i)
            QCOMPARE(batched.Items()->Strings(i), single.Items()->Strings(i));
    }

    void batchKeepsTheSelection_data()
    {
        // Indexes are those of the sorted list: "selected" counts in "before", "selectedAfter" in
        // "after", and -1 is no selection in both.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        // Empty parts are skipped so that l("") is a list of no texts; a plain split would give a
        // list holding one empty text, and the first row would not begin with an empty list.
        const auto l = [](const char* joined) {
            return QString::fromLatin1(joined).split(u',', Qt::SkipEmptyParts);
        };
        QTest::newRow("empty list") << l("") << -1 << l("b,a") << l("a,b") << -1;
        QTest::newRow("nothing selected") << l("a,c") << -1 << l("b,d") << l("a,b,c,d") << -1;
        // "c" is at 1; "b" goes in ahead of it and "d" behind, so the same entry is then at 2.
        QTest::newRow("selected entry moves down") << l("a,c") << 1 << l("b,d") << l("a,b,c,d") << 2;
        QTest::newRow("additions behind the selection") << l("a,c") << 0 << l("d,e") << l("a,c,d,e") << 0;
        // "n" is at 1 and three additions go in ahead of it: 1 + 3 = 4. The additions are given
        // unsorted, so the batch has to order them as well.
        QTest::newRow("additions ahead of everything") << l("m,n") << 1 << l("b,a,c") << l("a,b,c,m,n") << 4;
        // "A" goes behind "a", which it equals when folded, and that is ahead of the selected "B";
        // "b" equals "B" and goes behind it. The selection moves by one, from 1 to 2.
        QTest::newRow("equal texts go behind") << l("a,B") << 1 << l("b,A") << l("a,A,B,b") << 2;
    }
    void batchKeepsTheSelection()
    {
        QFETCH(QStringList, before);
        QFETCH(int, selected);
        QFETCH(QStringList, added);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        TListBox list(nullptr);
        for (const QString& t : before)
            list.Items()->Add(t);
        // Set before the batch begins. With -1 nothing is selected, and the batch must not select
        // anything either.
        list.SetItemIndex(selected);
        {
            ListUpdate batch(list.Items());
            for (const QString& t : added)
                list.Items()->Add(t);
        }
        QStringList got;
        for (int i = 0; i < list.Items()->Count(); ++i)
            got << list.Items()->Strings(i);
        QCOMPARE(got, after);
        // The index alone could be right by chance, so the text of the selected entry is compared
        // too. That needs a selection: Strings(-1) would throw.
        QCOMPARE(list.ItemIndex(), selectedAfter);
        if (selected >= 0)
            QCOMPARE(list.Items()->Strings(selectedAfter), before[selected]);
    }

    void listIndexError()
    {
        TListBox list(nullptr);
        // A new list has no selection, and -1 stands for that in the tests below as well.
        QCOMPARE(list.ItemIndex(), -1);
        try {
            // The call must throw; if it returns, QFAIL ends the test. The message is compared
            // whole, with the offending index in brackets at its end.
            list.Items()->Strings(-1);
            QFAIL("no error");
        } catch (const EListError& e) {
            QCOMPARE(e.Message(), QStringLiteral("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (-1)"));
        }
        list.SetItemIndex(0); // nothing to select
        QCOMPARE(list.ItemIndex(), -1);
    }

    void listSelectionAndEvents()
    {
        // The size leaves empty space below three lines, which the clicks further down need, and
        // the list is shown so that its rows have places to click on.
        TListBox list(nullptr);
        list.resize(145, 129);
        list.show();
        for (const char* t : {"a", "b", "c"})
            list.Items()->Add(QString::fromLatin1(t));
        QSignalSpy clicks(&list, &TListBox::OnClick);
        QSignalSpy doubles(&list, &TListBox::OnDblClick);
        QList<quint16> keys;
        // The handler gets the key by reference and could change it; this one just notes it, in
        // order, so that the checks see both which keys were heard and how often.
        connect(&list, &TListBox::OnKeyUp, &list,
                [&keys](TObject*, quint16& key, TShiftState) { keys << key; });

        list.SetItemIndex(1);
        QCOMPARE(list.ItemIndex(), 1);
        QCOMPARE(clicks.count(), 0); // set from code: no click

        // The counts run on from one step to the next: the click on row 2 makes one, the same
        // click again makes two. The clicks with Ctrl and with the right button are checked for
        // the selection alone.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(&list, 2));
        QCOMPARE(list.ItemIndex(), 2);
        QCOMPARE(clicks.count(), 1);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(&list, 2));
        QCOMPARE(clicks.count(), 2); // on the selected entry too
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(&list, 2));
        QCOMPARE(list.ItemIndex(), 2); // the user cannot empty the selection
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowCentre(&list, 0));
        QCOMPARE(list.ItemIndex(), 2);

        // A point near the bottom edge, where there is no row. A single click there must neither
        // change the selection nor count as a click, while a double-click is still reported.
        const QPoint below(20, list.viewport()->height() - 5);
        clicks.clear();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(list.ItemIndex(), 2);
        QCOMPARE(clicks.count(), 0);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(doubles.count(), 1); // below the last entry too

        list.setFocus();
        clicks.clear();
        // From row 2 the first Up goes to 1 and the second to 0; the third has nowhere to go. So
        // three presses give two clicks: the event follows a change of the selection, not the key.
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(list.ItemIndex(), 1);
        QCOMPARE(clicks.count(), 1);
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Up); // already at the top: no change, no click
        QCOMPARE(list.ItemIndex(), 0);
        QCOMPARE(clicks.count(), 2);

        // The key clicks above ended in releases too, so the list of keys is emptied first. Of the
        // three releases of Space, the two marked as repeats must be dropped, which leaves one 32,
        // the code of Space.
        keys.clear();
        sendKeyRelease(&list, Qt::Key_Space, true);
        sendKeyRelease(&list, Qt::Key_Space, true);
        sendKeyRelease(&list, Qt::Key_Space, false);
        QCOMPARE(keys, QList<quint16>{32}); // auto-repeat releases are not heard
    }

    // Both lists are one column: Left and Right move as Up and Down do, with the same events (the entry
    // list's click; the folder list only highlights).
    void sideArrowsMoveAsUpAndDown_data()
    {
        // "from" names a position and not a row, because the folder list has a line for every
        // folder above the current one, and how many those are depends on where the temporary
        // folder is.
        QTest::addColumn<bool>("folders");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("from"); // 0: the first line, 1: one in the middle, 2: the last line
        QTest::addColumn<int>("step"); // of the selection
        // The arrows of the number pad come with the keypad modifier, so a check for "no
        // modifiers" would miss them. Shift would extend a selection in some lists; the test
        // checks that a single line stays selected.
        const Qt::KeyboardModifiers none, keypad(Qt::KeypadModifier), shift(Qt::ShiftModifier);
        for (bool folders : {false, true}) {
            const QByteArray l(folders ? "folder list" : "entry list");
            QTest::newRow(l + ": Left goes up") << folders << int(Qt::Key_Left) << none << 1 << -1;
            QTest::newRow(l + ": Right goes down") << folders << int(Qt::Key_Right) << none << 1 << 1;
            QTest::newRow(l + ": Up") << folders << int(Qt::Key_Up) << none << 1 << -1;
            QTest::newRow(l + ": Down") << folders << int(Qt::Key_Down) << none << 1 << 1;
            QTest::newRow(l + ": Left on the first line stays")
                << folders << int(Qt::Key_Left) << none << 0 << 0;
            QTest::newRow(l + ": Right on the last line stays")
                << folders << int(Qt::Key_Right) << none << 2 << 0;
            QTest::newRow(l + ": keypad Right") << folders << int(Qt::Key_Right) << keypad << 0 << 1;
            QTest::newRow(l + ": Shift+Left") << folders << int(Qt::Key_Left) << shift << 2 << -1;
        }
    }
    void sideArrowsMoveAsUpAndDown()
    {
        QFETCH(bool, folders);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, from);
        QFETCH(int, step);
        // The entry list has its three rows at 0, 1 and 2, so "from" is the row itself. This
        // branch returns; everything behind it is the folder list.
        if (!folders) {
            TListBox list(nullptr);
            list.resize(145, 129);
            list.show();
            for (const char* t : {"a", "b", "c"})
                list.Items()->Add(QString::fromLatin1(t));
            // The selection is set before the spy is made, so the spy counts what the key causes
            // and nothing else.
            list.SetItemIndex(from);
            list.setFocus();
            QSignalSpy clicks(&list, &TListBox::OnClick);
            QTest::keyClick(&list, Qt::Key(key), modifiers);
            QCOMPARE(list.ItemIndex(), from + step);
            QCOMPARE(clicks.count(), step == 0 ? 0 : 1);
            // Shift+Left from the last line must move the selection and not stretch it over two
            // lines.
            QCOMPARE(list.selectionModel()->selectedIndexes().size(), 1);
            return;
        }
        // The folder list of a folder with two subfolders: its lines down to the folder's own, then
        // "a" and "b"; the middle line is "a".
        QTemporaryDir dir;
        // The folder must be entered before the list is made, as a new list opens on the folder
        // that is current then. The two subfolders are there first for the same reason: they are
        // to be among its lines.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b")));
        const ScopedCurrentFolder inside(dir.path());
        QVERIFY(inside.entered());
        TDirectoryListBox list(nullptr);
        list.resize(145, 300);
        list.show();
        // The line a new list stands on is the current folder's own. Its parents are above it and
        // its subfolders below, which gives own + 1 for "a" and own + 2 for "b".
        const int own = list.currentRow();
        QCOMPARE(list.count(), own + 3);
        // For example, from 1 and Right is own + 1 plus a step of 1, which is "b"; from 0 and Left
        // stays on row 0, the topmost folder.
        const int row = from == 0 ? 0 : from == 1 ? own + 1 : own + 2;
        QSignalSpy changes(&list, &TDirectoryListBox::OnChange);
        list.setCurrentRow(row);
        list.setFocus();
        QTest::keyClick(&list, Qt::Key(key), modifiers);
        QCOMPARE(list.currentRow(), row + step);
        QCOMPARE(changes.count(), 0); // only highlighted
        // The highlight has moved but the folder the list is in has not; entering one takes Enter
        // or a double-click.
        QCOMPARE(list.DirectoryBytes(), QFile::encodeName(dir.path()));
        QCOMPARE(list.selectedItems().size(), 1);
    }

    // Space opens the selected entry; only the other keys reach the list's type-to-find search.
    void typeToFindTakesLettersButNotSpace_data()
    {
        // "from" and "expected" are rows of the sorted list, not places in the order the test adds
        // the texts. Space sorts ahead of the letters, so " space.QWV" is row 0, the one a search
        // for a space would find.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        // The list: " space.QWV" (0), "apple.QWV" (1), "banana.QWV" (2).
        QTest::newRow("space stays") << int(Qt::Key_Space) << QStringLiteral(" ") << Qt::KeyboardModifiers()
                                     << 2 << 2;
        QTest::newRow("shift+space stays") << int(Qt::Key_Space) << QStringLiteral(" ")
                                           << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << 1;
        QTest::newRow("a finds apple")
            << int(Qt::Key_A) << QStringLiteral("a") << Qt::KeyboardModifiers() << 2 << 1;
        QTest::newRow("b finds banana")
            << int(Qt::Key_B) << QStringLiteral("b") << Qt::KeyboardModifiers() << 0 << 2;
    }
    void typeToFindTakesLettersButNotSpace()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, from);
        QFETCH(int, expected);
        TListBox list(nullptr);
        list.resize(145, 129);
        list.show();
        for (const char* t : {"banana.QWV", " space.QWV", "apple.QWV"})
            list.Items()->Add(QString::fromLatin1(t));
        list.SetItemIndex(from);
        list.setFocus();
        QSignalSpy clicks(&list, &TListBox::OnClick);
        // Qt's item views join characters typed within this interval into one search text. Waiting
        // a little longer makes the next key a search of its own, so an earlier row's letter
        // cannot become part of it.
        QTest::qWait(QApplication::keyboardInputInterval() + 50); // a fresh search
        // The event carries the key and the text apart, as from a keyboard: the search goes by the
        // text, while Space can be told by either.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&list, &press);
        QCOMPARE(list.ItemIndex(), expected);
        // A key that finds another entry counts as a click, like the arrows; one that leaves the
        // selection alone does not.
        QCOMPARE(clicks.count(), from == expected ? 0 : 1);
    }

    // ---- the folder list and the drive box

    void folderListEntersOnDoubleClickAndEnter()
    {
        // "beta" holds a folder of its own, so that a second step down can be tested after the
        // first. "Alpha" is removed later to play the folder that vanished.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("beta/inner")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Alpha")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral(".hidden")));
        const QByteArray start = cwd();
        // The root is read back from the system instead of being taken from dir.path(), so that
        // later comparisons with cwd() hold even where the path to the temporary folder goes
        // through a link.
        QVERIFY(::chdir(QFile::encodeName(dir.path()).constData()) == 0);
        const QByteArray root = cwd();

        TDirectoryListBox list(nullptr);
        list.resize(145, 300);
        list.show();
        QByteArray cwdAtChange;
        int changes = 0;
        // The current folder is noted inside the handler, at the moment of the event. Reading it
        // afterwards would not tell whether the folder was changed before or after the handlers
        // ran.
        connect(&list, &TDirectoryListBox::OnChange, &list, [&] {
            ++changes;
            cwdAtChange = cwd();
        });
        // The own line is the starting point for the rest: "Alpha" at own + 1 and "beta" at own +
        // 2, ordered without regard to case. A hidden folder among them would make the count own +
        // 4.
        const int own = list.currentRow();
        QCOMPARE(list.GetItemPath(own), EntryTextFromBytes(root));
        QCOMPARE(list.count(), own + 3); // Alpha, beta; the hidden folder is not shown
        QCOMPARE(list.item(own + 1)->text(), QStringLiteral("Alpha"));

        // A single click only highlights.
        const QRect betaRect = list.visualItemRect(list.item(own + 2));
        // The press goes to the middle of the line of "beta". The line does not move when it is
        // just highlighted, so the double-click below can use the same rectangle.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, betaRect.center());
        QCOMPARE(changes, 0);
        QCOMPARE(cwd(), root);

        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, betaRect.center());
        QCOMPARE(changes, 1);
        QCOMPARE(cwdAtChange, root + "/beta"); // the new folder was current before the event
        QCOMPARE(list.GetItemPath(list.currentRow()), EntryTextFromBytes(root + "/beta"));

        // Re-entering the current folder raises nothing.
        const QRect ownRect = list.visualItemRect(list.item(list.currentRow()));
        // The list has new lines after entering "beta", so the rectangle is taken afresh from the
        // line it now stands on.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, ownRect.center());
        QCOMPARE(changes, 1);

        // Enter on a highlighted line enters it.
        list.setFocus();
        // "beta" has one subfolder, so the line below its own is "inner". Making it the current
        // line highlights it without entering it.
        list.setCurrentRow(list.currentRow() + 1); // inner
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(changes, 2);
        QCOMPARE(cwd(), root + "/beta/inner");

        // A folder that vanished cannot be entered: the error box, nothing changes.
        list.SetDirectoryBytes(root);
        // Going back from code raises the event too, unlike SetItemIndex on the entry list, so the
        // count goes to 3.
        QCOMPARE(changes, 3);
        // Removed behind the list's back: the line of "Alpha" is still shown right below the own
        // line, and the double-click on it has to find out that the folder is gone.
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("Alpha")));
        // Made before the double-click that brings up the box, since it holds the icon, title and
        // text of the boxes that come while it exists.
        DialogAnswerer answers;
        const QRect alphaRect = list.visualItemRect(list.item(list.currentRow() + 1));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, alphaRect.center());
        QCOMPARE(changes, 3);
        QCOMPARE(cwd(), root);
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(answers.boxes[0].title, QStringLiteral("QW? Player ver0.21"));
        QVERIFY(answers.boxes[0].text.contains(QStringLiteral("Alpha")));

        QVERIFY(::chdir(start.constData()) == 0);
    }

    void enteringTheCurrentFolderRaisesNothing_data()
    {
        // "FULL" and "NAME" in a target are filled in by the test, as the temporary folder's path
        // is not known here.
        QTest::addColumn<QByteArray>("link"); // the target of the link "self"; empty: the folder's own line
        QTest::newRow("own line") << QByteArray();
        QTest::newRow("link to .") << QByteArray(".");
        QTest::newRow("link by its full path") << QByteArray("FULL");
        QTest::newRow("link through the parent") << QByteArray("../NAME");
    }
    void enteringTheCurrentFolderRaisesNothing()
    {
        QFETCH(QByteArray, link);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        const ScopedCurrentFolder inside(dir.path());
        QVERIFY(inside.entered());
        const QByteArray root = cwd();
        // With the root /tmp/x, "FULL" becomes "/tmp/x" and "../NAME" becomes "../x". Together
        // with "." these are three ways for a link to lead back to the folder it is in. The link
        // is made by its bare name, which works because the folder has already been entered.
        link.replace("FULL", root).replace("NAME", root.mid(root.lastIndexOf('/') + 1));
        if (!link.isEmpty())
            QVERIFY(::symlink(link.constData(), "self") == 0);

        TDirectoryListBox list(nullptr);
        list.resize(145, 300);
        list.show();
        QSignalSpy changes(&list, &TDirectoryListBox::OnChange);
        const int own = list.currentRow();
        const int lines = list.count();
        // The line is looked up by its text; the check behind the loop makes sure that the link
        // was found, as otherwise the row would quietly test the own line again.
        int row = own;
        for (int i = own + 1; i < list.count(); ++i)
            if (!link.isEmpty() && list.item(i)->text() == u"self")
                row = i;
        QVERIFY(link.isEmpty() || row != own);
        list.setCurrentRow(row); // as the first click of a double-click does
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
        QCOMPARE(changes.count(), 0);
        // The link leads to the folder that is already current, so the list must keep its path,
        // its lines and its place, and not show the folder as ".../self".
        QCOMPARE(list.DirectoryBytes(), root);
        QCOMPARE(list.count(), lines);
        QCOMPARE(list.currentRow(), row); // the list stays on the line entered
        // "self" sorts ahead of "sub", so "sub" is the last line with the link and without it.
        QCOMPARE(cwd(), root);
        // A real change still comes.
        QCOMPARE(list.item(list.count() - 1)->text(), QStringLiteral("sub"));
        // Shows that the list is still working after the entry that changed nothing, and that the
        // spy does hear the event.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                           list.visualItemRect(list.item(list.count() - 1)).center());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(cwd(), root + "/sub");
    }

    // The folder list and the drive box show the icon theme's pictures where the theme holds them,
    // and the style's own otherwise, exactly as the style gives them: with only the fallback theme
    // and none of the pictures in it, they are taken without the theme's index.
    void folderAndDrivePicturesAreTheStyles_data()
    {
        QTest::addColumn<QString>("theme");   // the theme name set, empty for the fallback theme; +name:
                                              // the fallback theme builds on the theme name, which holds
                                              // the picture
        QTest::addColumn<QString>("picture"); // where a picture is put, below the theme folder
        QTest::addColumn<bool>("themed");     // whether the folder's picture is the theme's
        // The picture put here has another name than those asked for, so the theme exists and has
        // an index but nothing to offer.
        QTest::newRow("fallback theme without the pictures")
            << QString() << QStringLiteral("16x16/apps/other.png") << false;
        QTest::newRow("fallback theme holding the open folder")
            << QString() << QStringLiteral("16x16/places/folder-open.png") << true;
        QTest::newRow("fallback theme holding it elsewhere")
            << QString() << QStringLiteral("any/deeper/folder-open.png") << true;
        // "hicolor" is the theme in use and holds no picture; the one it inherits from does, so
        // the picture must be found through the index.
        QTest::newRow("fallback theme building on one holding it")
            << QStringLiteral("+Base") << QStringLiteral("16x16/places/folder-open.png") << true;
        QTest::newRow("a desktop theme holding it")
            << QStringLiteral("Desk") << QStringLiteral("16x16/places/folder-open.png") << true;
    }
    void folderAndDrivePicturesAreTheStyles()
    {
        QFETCH(QString, theme);
        QFETCH(QString, picture);
        QFETCH(bool, themed);
        QTemporaryDir icons;
        // As on a system without a desktop: the fallback theme is the theme.
        const QString oldFallback = QIcon::fallbackThemeName();
        // The old name is read just before, as the restore object further down needs the value
        // from before this change.
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
        const bool builds = theme.startsWith(u'+');
        // Three cases: an empty name gives "hicolor" for both the theme and its folder; "Desk"
        // gives "Desk" for both; "+Base" keeps "hicolor" as the theme but puts the picture in the
        // folder "Base".
        const QString name = theme.isEmpty() || builds ? QStringLiteral("hicolor") : theme;
        const QString themeFolder = icons.filePath(builds ? theme.mid(1) : name);
        if (builds) {
            // The theme in use gets an index of its own that names "Base" as its parent. The one
            // folder it lists is not made, so no picture can come from it directly.
            QVERIFY(QDir().mkpath(icons.filePath(name)));
            writeFile(icons.filePath(name) + QStringLiteral("/index.theme"),
                      "[Icon Theme]\nName=H\nInherits=" + theme.mid(1).toUtf8() +
                          "\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\n");
        }
        QVERIFY(QDir().mkpath(themeFolder + u'/' + QFileInfo(picture).path()));
        QVERIFY(QDir().mkpath(themeFolder + QStringLiteral("/16x16/places")));
        // The index lists all three folders that the rows use. An icon theme is searched in the
        // folders its index names, so a row with another folder needs an entry here too.
        writeFile(themeFolder + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=T\nDirectories=16x16/apps,16x16/places,any/deeper\n\n"
                  "[16x16/apps]\nSize=16\n\n[16x16/places]\nSize=16\n\n[any/deeper]\nSize=16\n");
        // One flat colour that no style draws as a folder, so a single comparison tells whether
        // the picture came from the theme. It has the size that is asked for below, so nothing is
        // scaled.
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(themeFolder + u'/' + picture, "PNG"));
        // The theme settings belong to the whole process. They are read before being changed, and
        // the destructor puts them back when the test is left, also by a check that fails, so the
        // next row starts from the same state.
        const QStringList paths = QIcon::themeSearchPaths(), fallbacks = QIcon::fallbackSearchPaths();
        const QString oldTheme = QIcon::themeName();
        struct Restore {
            QStringList paths, fallbacks;
            QString theme, fallback;
            ~Restore()
            {
                QIcon::setThemeSearchPaths(paths);
                QIcon::setFallbackSearchPaths(fallbacks);
                QIcon::setThemeName(theme);
                QIcon::setFallbackThemeName(fallback);
            }
        } restore{paths, fallbacks, oldTheme, oldFallback};
        // Nothing but the temporary folder is searched from here on; the icons installed on the
        // machine running the test would otherwise change the result.
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(name);

        TDirectoryListBox list(nullptr);
        // With an empty mount table the box still has its first entry, whose picture is compared
        // below. The table has to be set before the box is made.
        testPlatform().setMountTable(QByteArray());
        TDriveComboBox drives(nullptr);
        // Both sides are brought to one pixel format, the one of the red image, because images of
        // different formats do not compare as equal.
        auto image = [](const QIcon& icon) {
            return icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        const QStyle* style = list.style();
        // The first check asks for the same picture as the style gives, whatever that is; the
        // second pins down which of the two sources it came from. Without the second, both sides
        // could miss the theme together and still agree.
        QCOMPARE(image(list.item(0)->icon()), image(style->standardIcon(QStyle::SP_DirOpenIcon)));
        QCOMPARE(image(list.item(0)->icon()) == red, themed);
        QCOMPARE(image(drives.itemIcon(0)), image(style->standardIcon(QStyle::SP_DriveHDIcon)));
        QCOMPARE(image(drives.itemIcon(drives.OpenImageIndex())),
                 image(style->standardIcon(QStyle::SP_DialogOpenButton)));
        // A list of a single line has nothing but the open folder checked above.
        if (list.count() > 1)
            QCOMPARE(image(list.item(list.count() - 1)->icon()),
                     image(style->standardIcon(QStyle::SP_DirClosedIcon)));
    }

    void driveBoxMovesTheFolderList()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("disc")));
        // "disc" exists and "gone" is never made, so the table names one folder that can be
        // entered and one that cannot.
        const QByteArray disc = QFile::encodeName(dir.filePath(QStringLiteral("disc")));
        const QByteArray gone = QFile::encodeName(dir.filePath(QStringLiteral("gone")));
        // The lines have the form of the system's own mount table: device, folder, file system,
        // options and two numbers.
        testPlatform().setMountTable("sysfs /sys sysfs rw 0 0\n/dev/sr0 " + disc +
                                     " iso9660 ro 0 0\n"
                                     "nas:/x " +
                                     gone + " nfs4 rw 0 0\n");
        const QByteArray start = cwd();
        // Entered before the controls are made, so that the box starts on "/", its entry 0.
        QVERIFY(::chdir("/") == 0);
        TDirectoryListBox list(nullptr);
        TDriveComboBox drives(nullptr);
        // This ties the two together: a pick in the box moves the list, and the list's OnChange is
        // what the test counts.
        drives.SetDirList(&list);
        QSignalSpy changes(&list, &TDirectoryListBox::OnChange);
        QCOMPARE(drives.currentText(), QStringLiteral("/"));
        const int discIndex = drives.findText(EntryTextFromBytes(disc));
        const int goneIndex = drives.findText(EntryTextFromBytes(gone));
        // findText() gives -1 for a text that is not there and 0 is "/", so both mounts must be
        // listed behind it.
        QVERIFY(discIndex > 0 && goneIndex > 0);

        // The signal is raised directly, as Qt raises it when the user picks an entry. It leaves
        // the box's own index alone, so the checks of the index below are about what the box sets
        // itself.
        emit drives.activated(0); // the drive shown: nothing
        QCOMPARE(changes.count(), 0);
        emit drives.activated(discIndex);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(cwd(), disc);

        DialogAnswerer answers;
        // This folder cannot be entered: one error box, no event, the current folder stays, and
        // the box goes back to the drive it showed before.
        emit drives.activated(goneIndex);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(cwd(), disc);
        QCOMPARE(drives.currentIndex(), discIndex);
        QCOMPARE(answers.boxes.size(), 1);
        QVERIFY(::chdir(start.constData()) == 0);
    }

    void driveBoxReadsTheMountTableAgain_data()
    {
        // "moves" says whether the action itself picks a drive. Opening the drop-down just reads
        // the table; the keys and the wheel act on the closed box at once and go on to the new
        // disc.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("moves"); // onto the disc mounted after start
        QTest::newRow("drop-down opens") << "popup" << false;
        QTest::newRow("Down key on the closed box") << "down" << true;
        QTest::newRow("End key on the closed box") << "end" << true;
        QTest::newRow("wheel on the closed box") << "wheel" << true;
    }
    void driveBoxReadsTheMountTableAgain()
    {
        QFETCH(QString, how);
        QFETCH(bool, moves);
        QTemporaryDir dir;
        // All three folders exist for the whole test; a disc comes or goes by its line in the
        // table alone.
        for (const char* d : {"first", "later", "nas"})
            QVERIFY(QDir(dir.path()).mkpath(QString::fromLatin1(d)));
        const QByteArray first = QFile::encodeName(dir.filePath(QStringLiteral("first")));
        const QByteArray later = QFile::encodeName(dir.filePath(QStringLiteral("later")));
        const QByteArray nas = QFile::encodeName(dir.filePath(QStringLiteral("nas")));
        // The first table has to be in place, and its disc entered, before the box is made: the
        // box then starts on that disc.
        testPlatform().setMountTable("/dev/sr0 " + first + " iso9660 ro 0 0\nnas:/x " + nas +
                                     " nfs4 rw 0 0\n");
        const ScopedCurrentFolder inside(QFile::decodeName(first));
        QVERIFY(inside.entered());
        TDirectoryListBox list(nullptr);
        TDriveComboBox drives(nullptr);
        drives.SetDirList(&list);
        drives.show();
        QCOMPARE(drives.currentText(), EntryTextFromBytes(first));
        // Makes sure that the network folder was listed to begin with, so that its absence later
        // means something.
        QVERIFY(drives.findText(EntryTextFromBytes(nas)) > 0);
        QSignalSpy changes(&list, &TDirectoryListBox::OnChange);

        // The first disc and the network folder go, another disc comes.
        testPlatform().setMountTable("/dev/sr1 " + later + " udf ro 0 0\n");
        // The table has changed but the box has not been told. Each action below must make it read
        // the table again before it acts, as the new disc is not among its entries yet.
        drives.setFocus();
        if (how == u"popup") {
            drives.showPopup();
            drives.hidePopup();
        } else if (how == u"down") {
            QTest::keyClick(&drives, Qt::Key_Down);
        } else if (how == u"end") {
            QTest::keyClick(&drives, Qt::Key_End);
        } else {
            // One notch of a wheel, 120 units, turned towards the user, which moves a closed box
            // to its next entry like the Down key.
            QWheelEvent wheel(QPointF(10, 8), drives.mapToGlobal(QPointF(10, 8)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&drives, &wheel);
        }
        // After the action the list of drives is the new table's, plus the drive shown, which is
        // kept although its line is gone. The Down key gets to the new disc from there, so that
        // disc stands behind the one shown.
        QVERIFY(drives.findText(EntryTextFromBytes(later)) > 0);
        QCOMPARE(drives.findText(EntryTextFromBytes(nas)), -1);
        const int firstIndex = drives.findText(EntryTextFromBytes(first));
        QVERIFY(firstIndex > 0); // the drive shown stays listed
        QCOMPARE(changes.count(), moves ? 1 : 0);
        QCOMPARE(cwd(), moves ? later : first);
        QCOMPARE(drives.currentText(), EntryTextFromBytes(moves ? later : first));
        // The rows that moved are done; the rest needs the box to be still on the drive that has
        // gone.
        if (moves)
            return;
        // Picking the drive shown once it has gone is an error; nothing changes.
        DialogAnswerer answers;
        // Picking the drive shown does nothing as long as it is mounted, as
        // driveBoxMovesTheFolderList checks. Once it has gone the same pick must bring the error
        // box, and the box stays where it was.
        emit drives.activated(firstIndex);
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].icon, QMessageBox::Critical);
        QVERIFY(answers.boxes[0].text.contains(EntryTextFromBytes(first)));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(cwd(), first);
        QCOMPARE(drives.currentIndex(), firstIndex);
    }

    // ---- the search combo and the edit box

    void comboRaisesOnlyForTheUser()
    {
        // With no item picked, the field shows the text given behind the items, and both the
        // control's index and Qt's own are -1.
        TComboBox combo({QStringLiteral("QWV"), QStringLiteral("QWM")}, QStringLiteral("ＱＷ？ サーチ"),
                        nullptr);
        combo.show();
        QSignalSpy changes(&combo, &TComboBox::OnChange);
        QCOMPARE(combo.ItemIndex(), -1);
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.Text(), QStringLiteral("ＱＷ？ サーチ"));

        combo.setFocus();
        // Selecting everything first lets the typing replace the text in the field instead of
        // adding to it. Two characters make two changes.
        combo.lineEdit()->selectAll();
        QTest::keyClicks(combo.lineEdit(), QStringLiteral("QW"));
        QCOMPARE(changes.count(), 2); // each edit
        QCOMPARE(combo.ItemIndex(), -1);
        // An editable QComboBox by default adds the typed text as an item on Enter, so the count
        // is checked behind it.
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        QCOMPARE(combo.count(), 2); // typed text is never added

        changes.clear();
        emit combo.activated(1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(combo.ItemIndex(), 1);
    }

    void comboTypedTextPicksNothing_data()
    {
        // Row by row: an item picked or not, a text typed or not, then one action that ends the
        // editing or moves on. The last three columns are what must hold afterwards;
        // "changesFromEnding" leaves out the changes made by the pick and by the typing.
        QTest::addColumn<int>("picked"); // before typing; -1: none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("itemAfter");
        QTest::addColumn<int>("changesFromEnding");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("QWC + Enter") << -1 << "QWC"
                                     << "enter" << -1 << 0 << "QWC";
        QTest::newRow("QWD + focus to the entry list") << -1 << "QWD"
                                                       << "focus" << -1 << 0 << "QWD";
        // The typed text is exactly that of item 4, and still no item is picked.
        QTest::newRow("QWV&QWM + Tab") << -1 << "QWV&QWM"
                                       << "tab" << -1 << 0 << "QWV&QWM";
        QTest::newRow("after a pick, QWM + Enter") << 2 << "QWM"
                                                   << "enter" << -1 << 0 << "QWM";
        // Item 2 is "QWC", so the text ends up as it was, but typing it has undone the pick: the
        // index is -1 and stays there.
        QTest::newRow("after a pick, its own text + Enter") << 2 << "QWC"
                                                            << "enter" << -1 << 0 << "QWC";
        // Item 3 was picked, then typing dropped it. Down therefore goes to item 0 and not to 4,
        // which Qt's own remembered index would give.
        QTest::newRow("Down after typing starts from no item") << 3 << "x"
                                                               << "down" << 0 << 1 << "QWV";
        QTest::newRow("Up after typing picks nothing") << 3 << "x"
                                                       << "up" << -1 << 0 << "x";
        QTest::newRow("wheel after typing starts from no item") << 3 << "x"
                                                                << "wheel" << 0 << 1 << "QWV";
        // Nothing is typed here, so the pick still counts and Down goes from 1 to 2.
        QTest::newRow("Down after a pick moves on from it") << 1 << ""
                                                            << "down" << 2 << 1 << "QWC";
        QTest::newRow("Up after a pick moves back") << 1 << ""
                                                    << "up" << 0 << 1 << "QWV";
        QTest::newRow("Down on the last item stays") << 5 << ""
                                                     << "down" << 5 << 0 << "QWC&QWD";
    }
    void comboTypedTextPicksNothing()
    {
        QFETCH(int, picked);
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        QFETCH(int, itemAfter);
        QFETCH(int, changesFromEnding);
        QFETCH(QString, textAfter);
        SearchComboWindow w;
        TComboBox& combo = w.combo;
        // A second control in the same window, which the focus can go to. It is added before the
        // window is shown.
        TListBox other(&w.window);
        other.setGeometry(0, 30, 145, 100);
        w.show();
        QSignalSpy changes(&combo, &TComboBox::OnChange);
        if (picked >= 0) {
            // As Qt does for a pick: its own index first, then the activation.
            combo.setCurrentIndex(picked);
            emit combo.activated(picked);
            QCOMPARE(combo.ItemIndex(), picked);
        }
        if (!typed.isEmpty()) {
            combo.lineEdit()->selectAll();
            QTest::keyClicks(combo.lineEdit(), typed);
            // Typing alone undoes the pick, before anything ends the editing.
            QCOMPARE(combo.ItemIndex(), -1);
        }
        // The changes so far came from the pick and the typed characters; from here on they come
        // from the ending.
        changes.clear();
        if (ending == u"enter") {
            QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        } else if (ending == u"focus") {
            other.setFocus();
        } else if (ending == u"tab") {
            // Tab moves the focus on by itself; the call to setFocus() below then finds the
            // editing already ended.
            QTest::keyClick(combo.lineEdit(), Qt::Key_Tab);
        } else if (ending == u"down" || ending == u"up") {
            QTest::keyClick(combo.lineEdit(), ending == u"down" ? Qt::Key_Down : Qt::Key_Up);
        } else {
            QWheelEvent wheel(QPointF(10, 8), combo.mapToGlobal(QPointF(10, 8)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&combo, &wheel);
        }
        // Whatever ends the editing, the focus leaves too.
        other.setFocus();
        QCOMPARE(combo.ItemIndex(), itemAfter);
        QCOMPARE(changes.count(), changesFromEnding);
        QCOMPARE(combo.Text(), textAfter);
        QCOMPARE(combo.count(), 6); // typed text is never added
    }

    // In the open list each step of the keys is a pick, with its change; typing and the pointer
    // only move the highlight.
    void comboOpenListKeysPickAtEachStep_data()
    {
        // The keys are sent one after another into the open list. -1 is no key but stands for
        // moving the pointer over an item.
        QTest::addColumn<int>("picked"); // before the list opens; -1: none
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("itemAfter");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("textAfter");
        const int down = Qt::Key_Down, up = Qt::Key_Up;
        QTest::newRow("Down from no item") << -1 << QList<int>{down} << 0 << 1 << "QWV";
        QTest::newRow("Down three times") << -1 << QList<int>{down, down, down} << 2 << 3 << "QWC";
        // Down from 1 picks 2, Up picks 1 again: the item is the one from before, but two picks
        // were made and both are reported.
        QTest::newRow("Down then Up") << 1 << QList<int>{down, up} << 1 << 2 << "QWM";
        QTest::newRow("Up from no item picks nothing") << -1 << QList<int>{up} << -1 << 0 << "ＱＷ？ サーチ";
        QTest::newRow("Up on the first item stays") << 0 << QList<int>{up} << 0 << 0 << "QWV";
        QTest::newRow("Down on the last item stays") << 5 << QList<int>{down} << 5 << 0 << "QWC&QWD";
        QTest::newRow("End from no item") << -1 << QList<int>{int(Qt::Key_End)} << 5 << 1 << "QWC&QWD";
        QTest::newRow("End") << 1 << QList<int>{int(Qt::Key_End)} << 5 << 1 << "QWC&QWD";
        QTest::newRow("Home") << 3 << QList<int>{int(Qt::Key_Home)} << 0 << 1 << "QWV";
        QTest::newRow("a letter only highlights") << 0 << QList<int>{int(Qt::Key_D)} << 0 << 0 << "QWV";
        // Esc closes the list without taking back what the Down key has picked.
        QTest::newRow("Esc after a step keeps the step")
            << -1 << QList<int>{down, int(Qt::Key_Escape)} << 0 << 1 << "QWV";
        QTest::newRow("pointer over an item only highlights") << 0 << QList<int>{-1} << 0 << 0 << "QWV";
    }
    void comboOpenListKeysPickAtEachStep()
    {
        QFETCH(int, picked);
        QFETCH(QList<int>, keys);
        QFETCH(int, itemAfter);
        QFETCH(int, changes);
        QFETCH(QString, textAfter);
        SearchComboWindow w;
        TComboBox& combo = w.combo;
        w.show();
        if (picked >= 0) {
            // Qt's index first, then the signal, as for a real pick. The spy is made afterwards,
            // so this pick is not in its count.
            combo.setCurrentIndex(picked);
            emit combo.activated(picked);
        }
        QSignalSpy spy(&combo, &TComboBox::OnChange);
        QList<int> itemsAtChange;
        // Notes the item at the moment of each change, since a look at the end would show the last
        // one alone.
        connect(&combo, &TComboBox::OnChange, &combo, [&] { itemsAtChange << combo.ItemIndex(); });
        combo.showPopup();
        // A popup may take a moment to appear, so the test waits for it. The keys are meant for
        // the list inside it, and the check behind makes sure that the list, and not the field,
        // has the focus.
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QWidget* list = QApplication::activePopupWidget()->focusWidget();
        QCOMPARE(list, combo.view());
        for (int key : keys) {
            if (key < 0) {
                // Item 4 is none of the items that the row expects, so a pick caused by the
                // pointer would show. No button is held, as in plain moving.
                const QRect row = combo.view()->visualRect(combo.model()->index(4, 0));
                QMouseEvent move(QEvent::MouseMove, QPointF(row.center()),
                                 combo.view()->viewport()->mapToGlobal(QPointF(row.center())), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(combo.view()->viewport(), &move);
                QCOMPARE(combo.view()->currentIndex().row(), 4); // highlighted
                continue;
            }
            // Sent to whatever has the focus at that time, as a keyboard does. Esc is left out of
            // the visibility check because it closes the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            if (key != Qt::Key_Escape)
                QVERIFY(combo.view()->isVisible()); // the list stays open while it moves
        }
        QCOMPARE(spy.count(), changes);
        QCOMPARE(combo.ItemIndex(), itemAfter);
        QCOMPARE(combo.Text(), textAfter);
        // Each change came with its item already picked and its text in the field.
        for (int i = 0; i < itemsAtChange.size(); ++i)
            QVERIFY(itemsAtChange[i] >= 0);
        combo.hidePopup();
        QCOMPARE(combo.count(), 6);
    }

    void editRaisesForEveryChange()
    {
        TEdit edit(nullptr);
        QSignalSpy changes(&edit, &TEdit::OnChange);
        // A text set from code raises the event like one typed, unlike a selection set in the
        // entry list. The Backspace then makes the second change.
        edit.SetText(QStringLiteral("1000"));
        QCOMPARE(changes.count(), 1);
        edit.show();
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(changes.count(), 2);
    }

    // ---- the scroll box

    void hiddenBarsDoNotScroll_data()
    {
        // The first two columns are the bars' settings, the last two whether the content may move
        // in each direction. A hidden bar means no movement that way by any means; the other
        // direction is not affected.
        QTest::addColumn<bool>("horizontal"); // Visible of each bar
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("movesSideways");
        QTest::addColumn<bool>("movesDown");
        QTest::newRow("both hidden, wheel down") << false << false << "wheel down" << false << false;
        QTest::newRow("both hidden, wheel sideways") << false << false << "wheel sideways" << false << false;
        QTest::newRow("both hidden, Right x5") << false << false << "right" << false << false;
        QTest::newRow("both hidden, Down x5") << false << false << "down" << false << false;
        QTest::newRow("both hidden, bars dragged") << false << false << "drag" << false << false;
        QTest::newRow("horizontal hidden, wheel sideways")
            << false << true << "wheel sideways" << false << false;
        QTest::newRow("horizontal hidden, Right x5") << false << true << "right" << false << false;
        QTest::newRow("horizontal hidden, Down x5") << false << true << "down" << false << true;
        QTest::newRow("horizontal hidden, wheel down") << false << true << "wheel down" << false << true;
        QTest::newRow("vertical hidden, wheel down") << true << false << "wheel down" << false << false;
        // Only the bar that belongs to the direction counts: with the horizontal one visible,
        // Right still scrolls.
        QTest::newRow("vertical hidden, Right x5") << true << false << "right" << true << false;
        QTest::newRow("both visible, bars dragged") << true << true << "drag" << true << true;
    }
    void hiddenBarsDoNotScroll()
    {
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        QFETCH(QString, action);
        QFETCH(bool, movesSideways);
        QFETCH(bool, movesDown);
        TScrollBox box(nullptr);
        box.resize(300, 200);
        auto* content = new QWidget;
        // Larger than the box in both directions, so both bars have a range and a box that stays
        // put does so because of its settings and not for lack of room.
        content->setGeometry(0, 0, 900, 700);
        box.setWidget(content);
        box.HorzScrollBar()->SetVisible(true);
        box.VertScrollBar()->SetVisible(true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Scrolled away first, then the bars are set: a hidden one goes back to 0.
        box.horizontalScrollBar()->setValue(50);
        box.verticalScrollBar()->setValue(50);
        box.HorzScrollBar()->SetVisible(horizontal);
        box.VertScrollBar()->SetVisible(vertical);
        QTest::qWait(20);     // the bars show or hide on a queued call
        // A change of size makes the ranges be worked out again; a hidden bar must not get a range
        // back from that, or the content could be scrolled once more.
        box.resize(290, 190); // a later change of size gives the bars their ranges afresh
        QTest::qWait(20);
        const QPoint start = content->pos();
        // The place is 0 exactly where the bar is hidden; where it is visible, the -50 from above
        // must have survived.
        QCOMPARE(start.x() == 0, !horizontal);
        QCOMPARE(start.y() == 0, !vertical);
        box.setFocus();
        if (action.startsWith(u"wheel")) {
            // A negative angle scrolls down, or to the right. It is one notch of 120 units.
            const QPoint delta = action == u"wheel down" ? QPoint(0, -120) : QPoint(-120, 0);
            QWheelEvent wheel(QPointF(50, 50), box.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), delta,
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box.viewport(), &wheel);
        } else if (action == u"drag") {
            // Acts on the bars themselves, past the wheel and key handling of the box. It works on
            // a hidden bar as well, so the content stays put only if that bar has no range to move
            // in.
            box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else {
            // Five presses make sure that the step of a single key is not too small to notice.
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(&box, action == u"right" ? Qt::Key_Right : Qt::Key_Down);
        }
        QCOMPARE(content->pos().x() != start.x(), movesSideways);
        QCOMPARE(content->pos().y() != start.y(), movesDown);
        QCOMPARE(box.HorzScrollBar()->Visible(), horizontal);
        // Both the setting and the real bar are checked, as the setting could be kept without
        // having any effect.
        QCOMPARE(box.horizontalScrollBar()->isVisible(), horizontal);
        QCOMPARE(box.verticalScrollBar()->isVisible(), vertical);
    }

    // ---- speed buttons

    void speedButton_data()
    {
        // "raised" is whether OnMouseUp comes and "downAfter" the state of the latch at the end.
        // The two do not go together: some releases raise the event and leave the latch alone.
        QTest::addColumn<bool>("latching");
        QTest::addColumn<bool>("downBefore");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("pressFirst");
        QTest::addColumn<bool>("releaseOver");
        QTest::addColumn<bool>("raised");
        QTest::addColumn<bool>("downAfter");
        const int L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
        QTest::newRow("plain left over") << false << false << L << true << true << true << false;
        // A left release raises the event even away from the button; with the right button, two
        // rows on, it does not.
        QTest::newRow("plain left away") << false << false << L << true << false << true << false;
        QTest::newRow("plain right over") << false << false << R << true << true << true << false;
        QTest::newRow("plain right away") << false << false << R << true << false << false << false;
        QTest::newRow("plain middle over") << false << false << M << true << true << true << false;
        // The latch turns over in this row and the next: left button, pressed on the button and
        // released over it. The rows behind them each miss one of these conditions, and the latch
        // stays as it was.
        QTest::newRow("latch up, left over") << true << false << L << true << true << true << true;
        QTest::newRow("latch down, left over") << true << true << L << true << true << true << false;
        QTest::newRow("latch, left away") << true << false << L << true << false << true << false;
        QTest::newRow("latch, right over") << true << false << R << true << true << true << false;
        QTest::newRow("latch down, middle over") << true << true << M << true << true << true << true;
        // A release without its press still raises the event but does not turn the latch.
        QTest::newRow("latch, left release without press")
            << true << false << L << false << true << true << false;
    }
    void speedButton()
    {
        QFETCH(bool, latching);
        QFETCH(bool, downBefore);
        QFETCH(int, button);
        QFETCH(bool, pressFirst);
        QFETCH(bool, releaseOver);
        QFETCH(bool, raised);
        QFETCH(bool, downAfter);
        TSpeedButton b(QStringLiteral("■"), nullptr);
        // At 25 by 25 the point (12, 12) is the middle and (60, 60) is well outside.
        b.resize(25, 25);
        b.show();
        b.SetLatching(latching);
        b.SetDown(downBefore);
        // Without a focus policy of its own, a click leaves the keyboard focus where it was.
        QCOMPARE(b.focusPolicy(), Qt::NoFocus);
        int events = 0;
        // Starts as the opposite of what is expected, so the later check cannot pass on a value
        // that the handler did not set.
        bool downSeen = !downBefore;
        TMouseButton got = mbLeft;
        connect(&b, &TSpeedButton::OnMouseUp, &b, [&](TObject*, TMouseButton which, TShiftState, int, int) {
            ++events;
            downSeen = b.Down();
            got = which;
        });
        const auto qb = Qt::MouseButton(button);
        if (pressFirst)
            QTest::mousePress(&b, qb, {}, QPoint(12, 12));
        // The release goes to the button even when its position is outside, as it does for a
        // button that was pressed and holds the mouse.
        QTest::mouseRelease(&b, qb, {}, releaseOver ? QPoint(12, 12) : QPoint(60, 60));
        QCOMPARE(events, raised ? 1 : 0);
        if (raised) {
            QCOMPARE(downSeen, downBefore); // the handler sees the latch as it was before the click
            QCOMPARE(got, MouseButtonFromQt(qb));
        }
        QCOMPARE(b.Down(), downAfter);
    }

    void latchTogglesFromTheHandlersValueAndNotAfterAThrow()
    {
        TSpeedButton b(QStringLiteral("■"), nullptr);
        b.resize(25, 25);
        b.show();
        b.SetLatching(true);
        bool fail = false;
        connect(&b, &TSpeedButton::OnMouseUp, &b, [&](TObject*, TMouseButton, TShiftState, int, int) {
            // The first click: the latch is up, the handler sets it up, the toggle puts it down.
            // The second: it is down, the handler sets it up, the toggle puts it down again.
            // Toggling the value from before the click would leave it up the second time.
            b.SetDown(false); // what the handler sets counts
            if (fail)
                throw EError(QStringLiteral("boom"));
        });
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(12, 12));
        QCOMPARE(b.Down(), true);
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(12, 12));
        QCOMPARE(b.Down(), true); // set false, then toggled

        fail = true;
        // Put down first, so that "up" at the end can come from nothing but the handler's own
        // SetDown(false), made before it throws.
        b.SetDown(true);
        DialogAnswerer answers;
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(12, 12));
        QCOMPARE(b.Down(), false); // the handler's change stays, the toggle never came
        // The error from the handler does not get out of the click; it ends in a box with its
        // text.
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].text, QStringLiteral("boom"));
    }

    // ---- timers

    void timerSwitchingOnARunningTimerChangesNothing()
    {
        TTimer timer(nullptr);
        timer.SetInterval(300);
        QElapsedTimer clock;
        // -1 is "no tick yet". The handler notes the first tick alone, as the timer goes on
        // ticking while the test waits.
        qint64 tickAt = -1;
        connect(&timer, &TTimer::OnTimer, &timer, [&] {
            if (tickAt < 0)
                tickAt = clock.elapsed();
        });
        clock.start();
        timer.SetEnabled(true);
        QTest::qWait(200);
        // At about 200 ms, two thirds of the way, so that a restart would be clearly visible: the
        // tick would come at 200 + 300 = 500 instead of 300. The limit of 480 leaves room for a
        // slow machine and still tells the two apart.
        timer.SetEnabled(true); // already on: no restart
        timer.SetInterval(300); // the same value: no restart
        QTRY_VERIFY_WITH_TIMEOUT(tickAt >= 0, 2000);
        QVERIFY2(tickAt < 480, qPrintable(QString::number(tickAt))); // a restart would tick at 500
    }

    void timerNewIntervalRestartsAndZeroIsSilent()
    {
        TTimer timer(nullptr);
        timer.SetInterval(300);
        QElapsedTimer clock;
        qint64 tickAt = -1;
        int ticks = 0;
        connect(&timer, &TTimer::OnTimer, &timer, [&] {
            ++ticks;
            if (tickAt < 0)
                tickAt = clock.elapsed();
        });
        timer.SetEnabled(true);
        QTest::qWait(200);
        // The clock starts with the new interval and not with the timer. If the old wait went on,
        // the tick would come after about 100 ms; a fresh one takes 301. The limit of 280 allows
        // for a timer that fires slightly early.
        clock.start();
        timer.SetInterval(301); // a fresh wait from now
        QTRY_VERIFY_WITH_TIMEOUT(tickAt >= 0, 2000);
        QVERIFY2(tickAt >= 280, qPrintable(QString::number(tickAt)));

        // An interval of 0 stops the ticking while the timer stays enabled, unlike a QTimer, which
        // would tick as often as it can. The count is set back after the change, so earlier ticks
        // do not matter.
        timer.SetInterval(0);
        ticks = 0;
        QTest::qWait(150);
        QCOMPARE(ticks, 0);
        QVERIFY(timer.Enabled());
        // The largest value of 32 bits without a sign, above what an int of milliseconds holds. It
        // must come back unchanged, and it sets the timer running again after the 0 without
        // another SetEnabled().
        timer.SetInterval(4294967295u);
        QCOMPARE(timer.Interval(), 4294967295u);
        QVERIFY(timer.Running());
    }

    // ---- the guard

    void guardShowsTheErrorAndTheLoopGoesOn()
    {
        TTimer timer(nullptr);
        timer.SetInterval(30);
        int ticks = 0;
        int done = 0;
        // The throw comes behind both counters, so at the end they must be equal: an error undoes
        // nothing that was done before it.
        connect(&timer, &TTimer::OnTimer, &timer, [&] {
            ++ticks;
            ++done; // work before the error stays done
            // Just the first tick fails. Three ticks then mean that at least two came after the
            // error, so neither the timer nor the event loop was stopped by it.
            if (ticks == 1)
                throw EFOpenError(QStringLiteral("x.bmp"));
        });
        // In place before the timer is switched on, so that it is there for the box of the first
        // tick.
        DialogAnswerer answers;
        timer.SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 3000);
        // Stopped before the counters are compared and the boxes are looked at, so nothing changes
        // in between.
        timer.SetEnabled(false);
        QCOMPARE(done, ticks);
        QVERIFY(!answers.boxes.isEmpty());
        // The exception is given the file name alone; the sentence around it is its own.
        QCOMPARE(answers.boxes[0].text, QStringLiteral("ﾌｧｲﾙ x.bmp は開けません"));
        QCOMPARE(answers.boxes[0].title, QStringLiteral("QW? Player ver0.21"));
        QCOMPARE(answers.boxes[0].icon, QMessageBox::Critical);
    }
};

// The test class has Q_OBJECT in a .cpp file, so the code that moc makes for it is included at the
// end, behind the class it refers to. The name of that include follows the name of this source,
// and changes with it.
QW_TEST_MAIN(TestControls)
#include "tst_controls.moc"
