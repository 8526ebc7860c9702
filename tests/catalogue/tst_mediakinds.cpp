// The table of media kinds, read through what each part of the program makes of a kind: the listing's
// filters, the opener, the save button's name, the whole-list save's plan and the command line's names.
#include "TestSupport.h"
#include "catalogue/KindFilter.h"
#include "catalogue/MediaKinds.h"
#include "export/Batch.h"
#include "export/SaveEntry.h"
#include "platform/Names.h"
#include "platform/discs/Drives.h"

#include <QTemporaryDir>

Q_DECLARE_METATYPE(Opener)

class TestMediaKinds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void eachKind_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("filters"); // the kind filters 0..6 that list it
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<QString>("saved");    // the save button's default name for "n" + ext
        QTest::addColumn<QStringList>("plan"); // the whole-list save's targets, music rendered as WAV
        QTest::addColumn<QString>("name");     // the command line's name
        QTest::newRow(".QWV") << ".QWV"
                              << "015" << Opener::WaveAudio << "n.wav" << textList({"n.wav"}) << "QWV";
        QTest::newRow(".QWM") << ".QWM"
                              << "025" << Opener::Sequencer << "n.mid" << textList({"n.mid", "n.wav"})
                              << "QWM";
        QTest::newRow(".QWC") << ".QWC"
                              << "036" << Opener::PackedPicture << "n.bmp" << textList({"n.bmp"}) << "QWC";
        QTest::newRow(".QWD") << ".QWD"
                              << "046" << Opener::PackedPicture << "n.bmp" << textList({"n.bmp"}) << "QWD";
        for (const char* e : {".bmp", ".BMP"})
            QTest::newRow(e) << e << "0" << Opener::Bitmap << ""
                             << QStringList{QStringLiteral("n") + QLatin1String(e)} << "";
        for (const char* e : {".wav", ".WAV", ".mid", ".MID"})
            QTest::newRow(e) << e << "0" << Opener::MediaSystem << ""
                             << QStringList{QStringLiteral("n") + QLatin1String(e)} << "";
        for (const char* e : {".qwv", ".Wav", ".QWVX", ".QW", "."})
            QTest::newRow(e) << e << "" << Opener::MediaSystem << "" << QStringList() << "";
    }
    void eachKind()
    {
        QFETCH(QString, ext);
        QFETCH(QString, filters);
        QFETCH(Opener, opener);
        QFETCH(QString, saved);
        QFETCH(QStringList, plan);
        QFETCH(QString, name);
        const MediaKind* kind = MediaKindOf(QStringView(ext));
        QCOMPARE(kind == nullptr, filters.isEmpty());
        QCOMPARE(MediaKindOf(QByteArrayView(ext.toLatin1())), kind);
        if (kind)
            QCOMPARE(kind->opener, opener);
        for (int k = 0; k <= 6; ++k)
            QCOMPARE(KindFilterAccepts(k, ext.toLatin1()), filters.contains(QChar(u'0' + k)));
        const ExportKind save = ExportKindOf(ext);
        QCOMPARE(save == ExportKind::None, saved.isEmpty());
        QCOMPARE(DefaultSaveName(QStringLiteral("/disc/n") + ext, save), saved);

        QTemporaryDir work;
        writeFile(work.filePath(QStringLiteral("n") + ext), "data");
        Batch::Options options;
        options.render = Batch::Render::Wav;
        const Batch::Plan made = Batch::MakePlan({QStringLiteral("n") + ext}, work.path(), QString(),
                                                 work.filePath(QStringLiteral("out")), options);
        QStringList targets;
        for (const Batch::Item& item : made.items)
            targets << item.target;
        QCOMPARE(targets, plan);

        QCOMPARE(kind && kind->name ? QString::fromLatin1(kind->name) : QString(), name);
        if (!name.isEmpty()) {
            QCOMPARE(MediaKindNamed(name.toLower()), kind);
            QVERIFY(GameKindNames().contains(name));
        }
    }

    void theSearchCombosItems()
    {
        const QStringList items{QStringLiteral("QWV"), QStringLiteral("QWM"),     QStringLiteral("QWC"),
                                QStringLiteral("QWD"), QStringLiteral("QWV&QWM"), QStringLiteral("QWC&QWD")};
        QCOMPARE(SearchItemTexts(), items);
        TQWForm* f = freshWindow();
        QCOMPARE(f->CharCB->count(), items.size());
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(f->CharCB->itemText(i), items[i]);
        QCOMPARE(GameKindNames(), items.mid(0, 4));
    }

    // The command line's export tells a name's kind by its extension's bytes: the same kind as its
    // decoded text gives, compared as the folder compares it, for names of every sort.
    void kindOfExtensionBytes_data()
    {
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("kind"); // its name; empty for none
        const auto row = [](const char* name, const QByteArray& ext, bool upper, const char* kind) {
            QTest::newRow(name) << ext << upper << QString::fromLatin1(kind);
        };
        row("QWD", ".QWD", false, "QWD");
        row("qwd where compared as it stands", ".qwd", false, "");
        row("qwd where shown in lower case", ".qwd", true, "QWD");
        row("mixed case, lower-case mount", ".QwC", true, "QWC");
        row("wave", ".wav", false, "");
        row("three bytes", ".QW", true, "");
        row("five bytes", ".QWDX", true, "");
        row("no extension", "", true, "");
        row("a Latin-1 byte", ".QW\xC4", true, "");
        row("a UTF-8 letter", ".Q\xC3\x84", true, "");
        row("a lone continuation byte", ".QW\x80", false, "");
        row("an escaped-looking byte after the kind", ".QWD\xFF", true, "");
    }
    void kindOfExtensionBytes()
    {
        QFETCH(QByteArray, extension);
        QFETCH(bool, upper);
        QFETCH(QString, kind);
        const MediaKind* byBytes = MediaKindOn(upper, extension);
        QCOMPARE(byBytes && byBytes->name ? QString::fromLatin1(byBytes->name) : QString(), kind);
        // What the decoded text gives, as the listing compares it.
        const MediaKind* byText =
            MediaKindOf(QStringView(KindExtensionOn(upper, EntryTextFromBytes(extension))));
        QCOMPARE(byBytes, byText);
    }
};

QW_TEST_MAIN(TestMediaKinds)
#include "tst_mediakinds.moc"
