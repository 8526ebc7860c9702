// Folder listing: the kind filter table, and entering a folder through the real window.
#include "TestSupport.h"
#include "catalogue/KindFilter.h"
#include "platform/discs/Drives.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <unistd.h>

// Checks the filter functions by themselves first, then the same rules through a real window whose
// folder list fills the entry list. The window tests change into a temporary folder, because a
// plain listing enters bare names and relative folders are resolved from there.
class TestListFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void kindFilter_data()
    {
        QTest::addColumn<QByteArray>("ext");
        // Each digit is a filter number: 0 is the folder listing, 1 to 4 take one kind each, 5 and
        // 6 a pair. So 025 for .QWM means the listing, its own filter and the first pair.
        QTest::addColumn<QString>("kinds"); // the filters 0..6 that accept it; no other kind accepts any
        QTest::newRow(".QWV") << QByteArray(".QWV") << "015";
        QTest::newRow(".QWM") << QByteArray(".QWM") << "025";
        QTest::newRow(".QWC") << QByteArray(".QWC") << "036";
        QTest::newRow(".QWD") << QByteArray(".QWD") << "046";
        // These three are accepted all in lower or all in upper case; the mixed forms in the next
        // list are not.
        for (const char* e : {".wav", ".WAV", ".mid", ".MID", ".bmp", ".BMP"})
            QTest::newRow(e) << QByteArray(e) << "0";
        for (const char* e :
             {".qwv", ".Qwv", ".Wav", ".wAV", ".Bmp", ".midi", ".rmi", ".", "", ".QWVX", ".QW"})
            QTest::newRow(*e ? e : "none") << QByteArray(e) << "";
    }
    void kindFilter()
    {
        QFETCH(QByteArray, ext);
        QFETCH(QString, kinds);
        // Runs past both ends of the valid numbers. For -1 the character looked up is the one
        // before 0, a slash, and 7 to 9 appear in no row, so all of these have to be refused.
        for (int k = -1; k <= 9; ++k) {
            QCOMPARE(KindFilterAccepts(k, ext), kinds.contains(QChar(u'0' + k)));
            // On a disc without long names: the same as testing the upper-cased extension.
            QCOMPARE(KindFilterAcceptsUpper(k, ext), KindFilterAccepts(k, ext.toUpper()));
            // The listing's byte test and the text form that opening and saving compare agree.
            for (bool optical : {false, true}) {
                // On a disc .wAV becomes .WAV and passes filter 0; off a disc it stays as it is
                // and is refused.
                QCOMPARE(KindFilterAcceptsOn(optical, k, ext),
                         optical ? KindFilterAccepts(k, ext.toUpper()) : KindFilterAccepts(k, ext));
                // Converting the extension first and then testing it exactly has to give the same
                // answer as the direct test. Should the two drift apart, an entry could be listed
                // as one kind and opened as another.
                QCOMPARE(KindFilterAccepts(k, KindExtensionOn(optical, QString::fromLatin1(ext)).toLatin1()),
                         KindFilterAcceptsOn(optical, k, ext));
            }
        }
    }

    void entryForms()
    {
        // Letters beyond ASCII stay as they are, and off a disc nothing changes.
        QCOMPARE(KindExtensionOn(true, QStringLiteral(".qwvé")), QStringLiteral(".QWVé"));
        QCOMPARE(KindExtensionOn(false, QStringLiteral(".qwv")), QStringLiteral(".qwv"));
        // Filter 0 lists the folder the user is in, so the name is enough. The search kinds
        // collect from many folders and need the whole path.
        QCOMPARE(KindFilterEntry(0, QStringLiteral("/m/cd"), "a.QWV"), QStringLiteral("a.QWV"));
        QCOMPARE(KindFilterEntry(1, QStringLiteral("/m/cd"), "a.QWV"), QStringLiteral("/m/cd/a.QWV"));
        QCOMPARE(KindFilterEntry(6, QStringLiteral("/"), "a.QWC"),
                 QStringLiteral("/a.QWC")); // no doubled separator
        // These bytes are not valid UTF-8, so the name has to go through the entry text conversion
        // to be turned back into the same bytes later.
        QCOMPARE(KindFilterEntry(2, QStringLiteral("/m"), "\x89\xb9.QWM"),
                 QStringLiteral("/m/") + EntryTextFromBytes("\x89\xb9.QWM"));
    }

    void enteringAFolderListsItsPlayableFiles()
    {
        QTemporaryDir dir;
        QDir d(dir.path());
        QVERIFY(d.mkpath(QStringLiteral("music")));
        // A.QWV, a.QWV and a.qwv are three different files here, and only the last is left out.
        // The others to be refused are e.Wav, noext, dot. and m.QWC.txt.
        for (const char* name :
             {"b.QWV", "a.qwv", "C.wav", "d.WAV", "e.Wav", "f.bmp", "G.BMP", "h.mid", "I.MID", "j.QWM",
              "k.QWC", "l.QWD", "noext", "dot.", ".hidden.QWV", "x.y.QWV", "A.QWV", "a.QWV", "m.QWC.txt"})
            writeFile(d.filePath(QString::fromLatin1(name)), "x");
        // A folder with a playable extension: the listing goes by the name alone, so it appears
        // among the entries.
        QVERIFY(d.mkpath(QStringLiteral("music/folder.QWC")));
        writeFile(d.filePath(QStringLiteral("music/z.QWM")), "x");

        ScopedCurrentFolder here(dir.path());
        TQWForm* f = freshWindow();
        f->SetCaption(QStringLiteral("before"));
        f->DirectoryListBox1->SetDirectory(QStringLiteral("music"));
        QCOMPARE(entries(f), QStringList({QStringLiteral("folder.QWC"), QStringLiteral("z.QWM")}));
        QCOMPARE(f->FileListBox->ItemIndex(), 0);

        // The canonical path is used because the temporary folder may be reached through a link,
        // and the current folder is compared in this form below.
        f->DirectoryListBox1->SetDirectory(QDir(dir.path()).canonicalPath());
        // The order ignores case, with A.QWV before a.QWV where nothing else differs. Hidden files
        // are listed too.
        QCOMPARE(
            entries(f).join(u' '),
            QStringLiteral(".hidden.QWV A.QWV a.QWV b.QWV C.wav d.WAV f.bmp G.BMP h.mid I.MID j.QWM k.QWC "
                           "l.QWD x.y.QWV"));
        QCOMPARE(f->FileListBox->ItemIndex(), 0);
        QCOMPARE(f->Caption(), QStringLiteral("before")); // nothing opened, no click
        QCOMPARE(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    }

    void reenteringTheCurrentFolderDoesNotRefresh()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        writeFile(dir.filePath(QStringLiteral("sub/a.QWV")), "x");
        ScopedCurrentFolder here(dir.path());
        TQWForm* f = freshWindow();
        f->DirectoryListBox1->SetDirectory(QStringLiteral("sub"));
        QCOMPARE(f->FileListBox->Items()->Count(), 1);
        writeFile(dir.filePath(QStringLiteral("sub/b.QWV")), "x");
        // The current row is the folder already entered, so the double-click below enters it
        // again. The count staying at 1 with two files present shows that nothing was read.
        const QRect own = f->DirectoryListBox1->visualItemRect(
            f->DirectoryListBox1->item(f->DirectoryListBox1->currentRow()));
        QTest::mouseDClick(f->DirectoryListBox1->viewport(), Qt::LeftButton, {}, own.center());
        QCOMPARE(f->FileListBox->Items()->Count(), 1);
        // Moving away and back does.
        QTest::mouseDClick(
            f->DirectoryListBox1->viewport(), Qt::LeftButton, {},
            f->DirectoryListBox1
                ->visualItemRect(f->DirectoryListBox1->item(f->DirectoryListBox1->currentRow() - 1))
                .center());
        // The name is relative, so it works only because the double-click on the row above has
        // moved the current folder back to the parent.
        f->DirectoryListBox1->SetDirectory(QStringLiteral("sub"));
        QCOMPARE(f->FileListBox->Items()->Count(), 2);
    }

    // The names the folder list read serve the entry list of that one change only.
    void aLaterListingReadsTheFolderAfresh()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        writeFile(dir.filePath(QStringLiteral("sub/a.QWV")), "x");
        QDir::setCurrent(dir.path());
        TQWForm* f = freshWindow();
        f->DirectoryListBox1->SetDirectory(QStringLiteral("sub"));
        QCOMPARE(entries(f), QStringList{QStringLiteral("a.QWV")});
        // Once the change has been handled the names read for it are dropped. If they were kept,
        // b.QWV below would be missing from the second listing.
        QVERIFY(!f->DirectoryListBox1->RecentNames().holds(f->DirectoryListBox1->DirectoryBytes()));
        writeFile(dir.filePath(QStringLiteral("sub/b.QWV")), "x");
        // The window's own step on a change, run again on the same folder.
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        QCOMPARE(entries(f), QStringList({QStringLiteral("a.QWV"), QStringLiteral("b.QWV")}));
    }

    void emptyAndVanishedFolders()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("gone")));
        ScopedCurrentFolder here(dir.path());
        TQWForm* f = freshWindow();
        // A leftover entry, so that an empty result can be told from a list that was not touched.
        f->FileListBox->Items()->Add(QStringLiteral("old.QWV"));
        f->DirectoryListBox1->SetDirectory(QStringLiteral("empty"));
        QCOMPARE(f->FileListBox->Items()->Count(), 0);
        QCOMPARE(f->FileListBox->ItemIndex(), -1);
        // A folder that cannot be read lists nothing, silently: the folder entered has gone when the
        // window lists it.
        f->DirectoryListBox1->SetDirectory(dir.filePath(QStringLiteral("gone")));
        // Removed after it was entered, so the window still shows it as its folder when the
        // listing runs again.
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("gone")));
        f->FileListBox->Items()->Add(QStringLiteral("old.QWV"));
        DialogAnswerer answers;
        f->DirectoryListBox1Change(f->DirectoryListBox1);
        QCOMPARE(f->FileListBox->Items()->Count(), 0);
        QCOMPARE(f->FileListBox->ItemIndex(), -1);
        answers.lookNow();
        QVERIFY(answers.boxes.isEmpty());
    }

    // The disc search lists folder after folder into one list: each folder's files join those found
    // before, entered by their whole path.
    void aSearchAddsEachFolderToTheList_data()
    {
        // The disc holds QWV files only, so both items give the same list. The second row takes
        // the path of a pair of kinds.
        QTest::addColumn<int>("item");
        QTest::newRow("QWV") << 0;
        QTest::newRow("QWV&QWM") << 4;
    }
    void aSearchAddsEachFolderToTheList()
    {
        QFETCH(int, item);
        QTemporaryDir dir;
        const QString disc = dir.filePath(QStringLiteral("disc"));
        QVERIFY(QDir().mkpath(disc + QStringLiteral("/one/two")));
        for (const char* name : {"Vex.ico", "a.QWV", "one/b.QWV", "one/two/c.QWV"})
            writeFile(disc + u'/' + QString::fromLatin1(name), "x");
        testPlatform().setMountTable(
            QFile::encodeName(QStringLiteral("/dev/sr0 %1 iso9660 ro 0 0\n").arg(disc)));
        TQWForm* f = freshWindow();
        emit f->CharCB->activated(item);
        // Put back right after the search, before the checks: this class has no cleanup function,
        // and a failed check returns at once.
        testPlatform().useSystemMountTable();
        QCOMPARE(entries(f),
                 QStringList({disc + QStringLiteral("/a.QWV"), disc + QStringLiteral("/one/b.QWV"),
                              disc + QStringLiteral("/one/two/c.QWV")}));
        QCOMPARE(f->FileListBox->Items()->Strings(0), disc + QStringLiteral("/a.QWV"));
    }

    void namesInAnyBytesAreListedAndFoundAgain()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray names[] = {"\x89\xb9\x8a\x79.QWV", "\x95\x5c.QWC", "a\xff.QWM", "\xe9\x9f\xb3.QWV"};
        // The folder's own removal goes by names Qt can decode; these go by their bytes, first.
        const auto removeNames = qScopeGuard([&] {
            for (const QByteArray& n : names)
                ::unlink((folder + '/' + n).constData());
        });
        for (const QByteArray& n : names) {
            const QByteArray path = folder + '/' + n;
            // Opened by its bytes through the C library, since a trip through QString could change
            // a name that is not valid text.
            FILE* fp = std::fopen(path.constData(), "wb");
            QVERIFY(fp);
            // Each file contains its own name, which lets the loop below tell whether an entry led
            // to the right file.
            std::fputs(n.constData(), fp);
            std::fclose(fp);
        }
        ScopedCurrentFolder here(dir.path());
        QVERIFY(here.entered());
        TQWForm* f = freshWindow();
        f->DirectoryListBox1Change(
            f->DirectoryListBox1); // the folder shown at start, as entering it lists it
        QCOMPARE(f->FileListBox->Items()->Count(), 4);
        QSet<QByteArray> found;
        for (int i = 0; i < 4; ++i) {
            // The entry is a bare name, so fopen finds it only because the current folder is the
            // temporary one.
            const QByteArray bytes = BytesFromEntryText(f->FileListBox->Items()->Strings(i));
            FILE* fp = std::fopen(bytes.constData(), "rb");
            QVERIFY2(fp, bytes.toHex().constData());
            // Zeroed and filled with at most 63 bytes, so the text is always terminated. The
            // longest name here has 8.
            char content[64] = {};
            std::fread(content, 1, sizeof content - 1, fp);
            std::fclose(fp);
            QCOMPARE(QByteArray(content), bytes); // each entry opens its own file
            found.insert(bytes);
        }
        // Four different names came back, so no two entries stood for the same file.
        QCOMPARE(found.size(), 4);
        // Shown readably: the Shift-JIS names decoded, in the list and in the caption.
        QStringList shown;
        for (int i = 0; i < 4; ++i)
            shown << f->FileListBox->model()->index(i, 0).data().toString();
        // Two names read as Shift-JIS and one as UTF-8; the byte that fits neither is shown as the
        // replacement character. Only the display is decoded this way, the entry itself still
        // leads back to the exact bytes.
        QVERIFY2(shown.contains(QStringLiteral("音楽.QWV")) && shown.contains(QStringLiteral("表.QWC")) &&
                     shown.contains(QStringLiteral("音.QWV")) &&
                     shown.contains(QStringLiteral("a\uFFFD.QWM")),
                 qPrintable(shown.join(u' ')));
        f->SetCaption(f->FileListBox->Items()->Strings(0));
        QCOMPARE(f->windowTitle(), DisplayTextOf(f->FileListBox->Items()->Strings(0)));
    }
};

QW_TEST_MAIN(TestListFolder)
#include "tst_listfolder.moc"
