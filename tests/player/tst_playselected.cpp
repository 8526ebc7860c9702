// Opening the selected entry through the real window: each kind, the window fitting, and every
// failure row with the state it leaves.
#include "DeviceOutput.h"
#include "TestSupport.h"

#include <QScrollBar>
#include <QTemporaryDir>

namespace
{
// A 24-bit packed picture whose rows need no padding (width a multiple of 4).
QByteArray packed24(int width, int height)
{
    // At 200 or 300 pixels a row is 600 or 900 bytes, both multiples of 4. The one fill byte gives
    // every channel of every pixel the same value, so these pictures are uniform grey.
    return Fixture::packedPicture24(width, height, '\x40');
}
} // namespace

// The test files are made once in a temporary folder that is also the current folder, so list
// entries can be bare names and the caption can be compared with the entry itself. Each test then
// takes a fresh window, selects an entry and runs the list's double-click handler, and checks the
// picture, bars, timers, buttons and player that this leaves. Tests that expect an error box run
// the handler inside Application->Guard and read the box from a DialogAnswerer.
class TestPlaySelected : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        // Everything below is written by relative name, so a folder that was not entered has to
        // stop the run before any file is made.
        QVERIFY(m_dir.isValid() && m_here.entered());
        writeFile(QStringLiteral("p24.QWC"), packed24(200, 100));
        writeFile(QStringLiteral("p8.QWD"), Fixture::packedPicture8(100, 50));
        // 430 and 431 lie on the two sides of the height at which the vertical bar appears.
        writeFile(QStringLiteral("h430.QWC"), packed24(300, 430));
        writeFile(QStringLiteral("h431.QWC"), packed24(300, 431));
        // Pictures wider than the screen, with the body left to zeros (a short body within the recorded
        // length).
        for (const QSize size :
             {QSize(632, 100), QSize(3000, 100), QSize(3000, 2000), QSize(4000000, 1), QSize(3000, 420)})
            writeFile(QStringLiteral("w%1x%2.QWC").arg(size.width()).arg(size.height()),
                      packedPicture(size.width(), size.height(), 0, QByteArray(),
                                    quint32(32 + qint64(size.width()) * size.height() * 3)));
        {
            QImage edge(631, 100, QImage::Format_RGB32); // its rows need padding: a bitmap file then
            edge.fill(Qt::gray);
            QVERIFY(edge.save(QStringLiteral("w631x100.bmp"), "BMP"));
        }
        // Three of the 48 body bytes are there, and the recorded length 1000 is above 32 + 48 =
        // 80, so the conversion gives 1 and no picture.
        writeFile(QStringLiteral("broken.QWC"), packedPicture(4, 4, 0, QByteArray(3, 'x'), 1000));
        // The colour table and the negative product add up to 1024 - 8 = 1016 body bytes. The
        // converted image is then 54 + 1016 = 1070 bytes long, while its header puts the pixels at
        // 1078.
        writeFile(QStringLiteral("neg4x-2.QWC"), packedPicture(4, -2, 1, QByteArray(1016, '\x01')));
        writeFile(QStringLiteral("neg1x-1.QWD"), packedPicture(1, -1, 1, QByteArray(1023, '\x01')));
        // Here 1024 - 1024 leaves a body of 0 bytes, so the conversion succeeds with nothing but
        // the 54 header bytes.
        writeFile(QStringLiteral("neg-1x1024.QWC"), packedPicture(-1, 1024, 1, QByteArray()));
        // Ten bytes cannot hold the 32-byte header of a packed picture.
        writeFile(QStringLiteral("short.QWD"), QByteArray(10, 'x'));
        // 102 bytes are more than the 54 of a bitmap's headers, so only the signature can be what
        // is refused.
        writeFile(QStringLiteral("notbm.bmp"), QByteArray("XX") + QByteArray(100, '\0'));
        writeFile(QStringLiteral("tiny.BMP"), QByteArray("BM") + QByteArray(10, '\0'));
        // Unlike tiny.BMP, a file of no bytes at all is not an error: it gives a null picture, see
        // emptyBitmapKeepsTheViewsSize.
        writeFile(QStringLiteral("empty.bmp"), QByteArray());
        Fixture::BitmapFile square;
        square.width = square.height = 48;
        QByteArray bitmap = Fixture::bitmap(square);
        writeFile(QStringLiteral("g.bmp"), bitmap);
        // Offset 26 is the 14-byte file header plus 12 bytes into the info header. g.bmp is
        // already written, so only the next file gets the bad value.
        bitmap[26] = 2; // planes
        writeFile(QStringLiteral("planes.bmp"), bitmap);
        // A short stereo wave with a LIST chunk before its data, and a piece of 1.75 s at 19200 ticks
        // per quarter note.
        Fixture::WaveFile pluck = Fixture::waveOf(0.3, 11025);
        pluck.listBeforeData = true;
        const QByteArray wave = Fixture::wave(pluck);
        Fixture::MidiPiece click;
        click.division = 19200;
        click.notes = 7;
        // Seven notes of 9600 ticks are 67200 ticks, or 3.5 quarter notes, which at half a second
        // each makes the 1.75 s.
        click.noteTicks = 9600;
        const QByteArray midi = Fixture::midi(click);
        // The same wave bytes go under three names, so the tests can tell whether the extension or
        // the content chooses the device. The last name claims MIDI for a wave.
        for (const char* n : {"s.QWV", "s.wav", "wave-named.QWM"})
            writeFile(QString::fromLatin1(n), wave);
        for (const char* n : {"m.QWM", "m.MID", "midi-named.QWV"})
            writeFile(QString::fromLatin1(n), midi);
    }
    void cleanupTestCase() { Application->DestroyMainForm(); }

    void picturesFitTheWindow_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal"); // the window is as wide as the screen's free area
        QTest::newRow("24-bit packed") << "p24.QWC" << QSize(200, 100) << false << false;
        QTest::newRow("8-bit packed") << "p8.QWD" << QSize(100, 50) << false << false;
        QTest::newRow("exactly 430 high") << "h430.QWC" << QSize(300, 430) << false << false;
        QTest::newRow("431 high") << "h431.QWC" << QSize(300, 431) << true << false;
        QTest::newRow("bitmap file") << "g.bmp" << QSize(48, 48) << false << false;
        // The offscreen screen is 800 wide; the panel, the box's frame and the window frame take 169.
        QTest::newRow("as wide as the screen") << "w631x100.bmp" << QSize(631, 100) << false << false;
        // The 169 pixels are the panel's 161, the box's frame of 4 and the window frame of 4. One
        // pixel over 631 therefore fixes the window at the screen's width and turns the horizontal
        // bar on.
        QTest::newRow("1 px wider than the screen") << "w632x100.QWC" << QSize(632, 100) << false << true;
        QTest::newRow("3000 x 100") << "w3000x100.QWC" << QSize(3000, 100) << false << true;
        QTest::newRow("3000 x 2000") << "w3000x2000.QWC" << QSize(3000, 2000) << true << true;
        // 420 is below the 430 that fits without a bar, so the vertical bar here comes only from
        // the height the horizontal one takes.
        QTest::newRow("3000 x 420: the horizontal bar hides the bottom")
            << "w3000x420.QWC" << QSize(3000, 420) << true << true;
        QTest::newRow("4,000,000 x 1") << "w4000000x1.QWC" << QSize(4000000, 1) << false << true;
    }
    void picturesFitTheWindow()
    {
        QFETCH(QString, entry);
        QFETCH(QSize, size);
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        TQWForm* f = freshWindow();
        const QRect area = f->screen()->availableGeometry();
        // The expected widths in the rows are worked out from this screen width and the frame
        // below, so another platform setup fails here first and not in a puzzling row.
        QCOMPARE(area.width(), 800);
        QCOMPARE(f->Width() - f->ClientWidth(), 4); // the offscreen window frame
        f->FileListBox->Items()->Add(QStringLiteral("p24.QWC"));
        // Pressed beforehand so that the check further down shows that opening a picture releases
        // it.
        f->PlaySB->SetDown(true);
        openEntry(f, entry);
        QCOMPARE(f->Caption(), entry);
        QCOMPARE(f->Image1->Picture().size(), size);
        QCOMPARE(f->Image1->size(), size);
        if (horizontal) {
            QCOMPARE(f->Width(), area.width());
            QVERIFY(f->frameGeometry().left() >= area.left() && f->frameGeometry().right() <= area.right());
        } else {
            // The box takes the picture's width plus 4 for its frame, and 36 more when the
            // vertical bar shows: 200 gives 204, and the picture 431 high gives 300 + 4 + 36 =
            // 340.
            QCOMPARE(f->ScrollBox1->Width(), size.width() + 4 + (vertical ? 36 : 0));
        }
        QCOMPARE(f->Panel1->width(), 161);
        QCOMPARE(f->ScrollBox1->HorzScrollBar()->Visible(), horizontal);
        QCOMPARE(f->ScrollBox1->VertScrollBar()->Visible(), vertical);
        QVERIFY(!f->PlaySB->Down());
        // Compare modeZeroStartsTheSlideTimerWithoutRestartingIt, where a picture switches this
        // timer on.
        QVERIFY(!f->IdleTimer->Enabled()); // mode 2
        QVERIFY(!f->MediaPlayer1->IsOpen());
        if (horizontal) {
            // Every pixel can be reached: the far right end scrolls into the view.
            QTest::qWait(20);
            QScrollBar* bar = f->ScrollBox1->horizontalScrollBar();
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->value(), 0); // from the left edge
            QCOMPARE(f->Image1->x(), 0);
            bar->setValue(bar->maximum());
            // Scrolled fully right, the image has a negative x, and its right edge must meet the
            // viewport's right edge exactly: neither cut off nor followed by a gap.
            QCOMPARE(f->Image1->x() + size.width(), f->ScrollBox1->viewport()->width());
        }
        // The same picture again leaves the width alone.
        const int width = f->Width();
        f->FileListBoxDblClick(f->FileListBox);
        QCOMPARE(f->Width(), width);
        // A picture that fits gets its own width again, and no horizontal bar.
        f->FileListBox->SetItemIndex(indexOf(f, QStringLiteral("p24.QWC")));
        f->FileListBoxDblClick(f->FileListBox);
        QCOMPARE(f->ScrollBox1->Width(), 204);
        QVERIFY(!f->ScrollBox1->HorzScrollBar()->Visible());
        QVERIFY(!f->ScrollBox1->VertScrollBar()->Visible());
    }

    // Checks the colour table and the bottom-up row order together, since a flipped picture or a
    // shifted palette would give another green value.
    void packedPictureShowsItsPixels()
    {
        TQWForm* f = freshWindow();
        openEntry(f, QStringLiteral("p8.QWD"));
        // Palette entry i has green i; the pixel at (x, y) has index 0x80 + (x + y) % 64, counted from
        // the bottom row up.
        QCOMPARE(f->Image1->Picture().pixel(10, 49 - 10), qRgb(0, 0x80 + 20, 0));
        // The bottom right corner is on row 0 of the file, and 99 % 64 = 35, so the pattern has
        // wrapped once and the green is 128 + 35 = 163.
        QCOMPARE(f->Image1->Picture().pixel(99, 49), qRgb(0, 0x80 + 99 % 64, 0));
    }

    // Large pictures one after another: each shows its own pixels, whether it takes over the memory of
    // the one before (a picture of about its size) or not (a smaller one, then a damaged one).
    void largePicturesInARow()
    {
        writeFile(QStringLiteral("big-a.QWC"), Fixture::packedPicture24(4096, 3072, '\x11'));
        writeFile(QStringLiteral("big-b.QWC"), Fixture::packedPicture24(4096, 3072, '\x22'));
        writeFile(QStringLiteral("big-c.QWC"), Fixture::packedPicture24(4096, 2800, '\x33'));
        writeFile(QStringLiteral("big-d.QWC"), Fixture::packedPicture24(2048, 2048, '\x44'));
        // The recorded length is far above the 32 + 37,748,736 bytes the size calls for, so the
        // short body is refused and the picture before must stay intact.
        writeFile(QStringLiteral("big-e.QWC"),
                  packedPicture(4096, 3072, 0, QByteArray(100, 'x'), 0x7FFFFFFF));
        TQWForm* f = freshWindow();
        struct Step {
            const char* file;
            QSize size;
            int level; // of every colour channel; 0: the picture before stays
        } steps[] = {{"big-a.QWC", {4096, 3072}, 0x11}, {"big-b.QWC", {4096, 3072}, 0x22},
                     {"big-c.QWC", {4096, 2800}, 0x33}, {"big-d.QWC", {2048, 2048}, 0x44},
                     {"big-e.QWC", {2048, 2048}, 0},    {"big-a.QWC", {4096, 3072}, 0x11}};
        // Carried from step to step: after the refused big-e.QWC the level expected is still the
        // 0x44 of big-d.QWC.
        int shownLevel = 0;
        // One window serves all the steps, because the memory can only be taken over from the
        // picture that is on show.
        for (const Step& s : steps) {
            f->FileListBox->Items()->Clear();
            f->FileListBox->Items()->Add(QString::fromLatin1(s.file));
            f->FileListBox->SetItemIndex(0);
            f->FileListBoxDblClick(f->FileListBox);
            if (s.level)
                shownLevel = s.level;
            const QImage& p = f->Image1->Picture();
            QCOMPARE(p.size(), s.size);
            // Both corners and a point inside are read, so rows left over from the picture before
            // would show as a wrong level.
            for (const QPoint at : {QPoint(0, 0), QPoint(s.size.width() - 1, s.size.height() - 1),
                                    QPoint(s.size.width() / 2, s.size.height() / 3)})
                QCOMPARE(p.pixel(at), qRgb(shownLevel, shownLevel, shownLevel));
        }
        // The five files come to about 122 MB, so they go now and not with the temporary folder at
        // the end.
        for (const char* name : {"big-a.QWC", "big-b.QWC", "big-c.QWC", "big-d.QWC", "big-e.QWC"})
            QFile::remove(QString::fromLatin1(name));
    }

    void modeZeroStartsTheSlideTimerWithoutRestartingIt()
    {
        TQWForm* f = freshWindow();
        f->RadioGroup1->SetItemIndex(0);
        openEntry(f, QStringLiteral("p24.QWC"));
        // A picture in mode 0 starts IdleTimer alone. Timer1 is the one a playing sound switches
        // on, see soundsOpenOnTheirDevice.
        QVERIFY(f->IdleTimer->Enabled());
        QVERIFY(!f->Timer1->Enabled());
    }

    void maximisedTurnsBothBarsOn()
    {
        TQWForm* f = freshWindow();
        f->setWindowState(Qt::WindowMaximized);
        QCOMPARE(f->WindowState(), wsMaximized);
        const int width = f->Width();
        // This picture would fit without bars. While maximised the window keeps its width and
        // shows both bars whatever the picture's size.
        openEntry(f, QStringLiteral("p24.QWC"));
        QVERIFY(f->ScrollBox1->HorzScrollBar()->Visible() && f->ScrollBox1->VertScrollBar()->Visible());
        QCOMPARE(f->Width(), width);
        f->setWindowState(Qt::WindowNoState);
        QVERIFY(f->ScrollBox1->HorzScrollBar()->Visible()); // until the next picture
    }

    void soundsOpenOnTheirDevice_data()
    {
        QTest::addColumn<QString>("entry");
        // The expected device type, or -1 when the player has to refuse the file.
        QTest::addColumn<int>("device");
        QTest::newRow(".QWV") << "s.QWV" << int(dtWaveAudio);
        QTest::newRow(".QWM") << "m.QWM" << int(dtSequencer);
        QTest::newRow(".wav") << "s.wav" << int(dtAutoSelect);
        QTest::newRow(".MID") << "m.MID" << int(dtAutoSelect);
        QTest::newRow("wave named .QWM plays as MIDI: refused") << "wave-named.QWM" << -1;
        QTest::newRow("MIDI named .QWV plays as wave: refused") << "midi-named.QWV" << -1;
    }
    void soundsOpenOnTheirDevice()
    {
        QFETCH(QString, entry);
        QFETCH(int, device);
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(entry);
        // A picture is opened first so that there is one on show, and a fitted width, for the
        // sound to leave alone.
        openEntry(f, QStringLiteral("p24.QWC"));
        const int width = f->Width();
        f->FileListBox->SetItemIndex(indexOf(f, entry));
        // Set after the picture was opened, because opening a picture releases the button.
        f->PlaySB->SetDown(true);
        DialogAnswerer answers;
        // The guard turns an error from the handler into a message box, which the answerer
        // records. Called directly, the handler would throw into the test.
        Application->Guard([f] { f->FileListBoxDblClick(f->FileListBox); });
        QCOMPARE(f->Caption(), entry);
        QCOMPARE(f->MediaPlayer1->FileName, entry);
        QCOMPARE(f->Image1->Picture().size(), QSize(200, 100)); // the picture stays
        QCOMPARE(f->Width(), width);
        QVERIFY(f->PlaySB->Down());
        if (device >= 0) {
            QCOMPARE(int(f->MediaPlayer1->DeviceType), device);
            QVERIFY(f->MediaPlayer1->IsOpen());
            QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
            QVERIFY(f->Timer1->Enabled());
            QVERIFY(answers.boxes.isEmpty());
        } else {
            // A refused file has already set the caption and the player's file name, as checked
            // above, but leaves the player closed and Timer1 off.
            QVERIFY(!f->MediaPlayer1->IsOpen());
            QVERIFY(!f->Timer1->Enabled());
            QCOMPARE(answers.boxes.size(), 1);
            QCOMPARE(answers.boxes[0].icon, QMessageBox::Critical);
        }
        // Any entry first stops the sound, a picture too.
        openEntry(f, QStringLiteral("p24.QWC"));
        QVERIFY(!f->MediaPlayer1->IsOpen());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("entry"); // empty: nothing selected
        QTest::addColumn<QString>("error"); // empty: silent
        // The index -1 reaches the list unchecked by the handler, and the list's own range error
        // is what the user sees.
        QTest::newRow("nothing selected") << QString() << "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (-1)";
        QTest::newRow("conversion gives 1") << "broken.QWC" << QString();
        // A conversion that gives 1 is silent: no box appears, and the picture before stays.
        QTest::newRow("packed shorter than its header") << "short.QWD" << QString();
        // Converted, but the bitmap reader refuses the image: its pixel data lies past its end.
        QTest::newRow("8-bit 4 x -2") << "neg4x-2.QWC"
                                      << "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
        // The narrowest miss: the image is 54 + 1023 = 1077 bytes long and its pixels would begin
        // at 1078.
        QTest::newRow("8-bit 1 x -1") << "neg1x-1.QWD"
                                      << "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
        // This image also ends before its pixel offset, yet the error expected is the one for an
        // invalid image, so the width has to be judged before the pixels are read.
        QTest::newRow("8-bit -1 x 1024: a negative width") << "neg-1x1024.QWC"
                                                           << "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";
        QTest::newRow("packed picture missing") << "gone.QWC"
                                                << "ﾌｧｲﾙ gone.QWC は開けません";
        // The six bytes are the Shift-JIS codes of the three katakana in the message, so the name
        // must come through as text and not as raw bytes.
        QTest::newRow("shift-jis name missing")
            << EntryTextFromBytes("\x83\x65\x83\x58\x83\x67.QWC") << "ﾌｧｲﾙ テスト.QWC は開けません";
        QTest::newRow("bitmap missing") << "gone.bmp"
                                        << "ﾌｧｲﾙ gone.bmp は開けません";
        QTest::newRow("not BM") << "notbm.bmp"
                                << "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";
        QTest::newRow("planes 2") << "planes.bmp"
                                  << "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です";
        QTest::newRow("shorter than its headers") << "tiny.BMP"
                                                  << "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
        // Not the whole message but a mark for failures(), which then looks only for the file name
        // in the box's text.
        QTest::newRow("sound missing") << "gone.QWV"
                                       << "ｻｳﾝﾄﾞ";
    }
    void failures()
    {
        QFETCH(QString, entry);
        QFETCH(QString, error);
        TQWForm* f = freshWindow();
        openEntry(f, QStringLiteral("p24.QWC"));
        // The caption, button and timer are set after the picture is opened, since opening one
        // changes them. Each then has a known value that a failure must keep or, for the caption,
        // replace.
        f->SetCaption(QStringLiteral("before"));
        f->PlaySB->SetDown(true);
        f->Timer1->SetEnabled(true);
        const int width = f->Width();
        if (!entry.isEmpty()) {
            f->FileListBox->Items()->Add(entry);
            f->FileListBox->SetItemIndex(indexOf(f, entry));
        } else {
            f->FileListBox->SetItemIndex(-1);
        }
        DialogAnswerer answers;
        Application->Guard([f] { f->FileListBoxDblClick(f->FileListBox); });
        if (error.isEmpty()) {
            QVERIFY(answers.boxes.isEmpty());
        } else {
            QCOMPARE(answers.boxes.size(), 1);
            if (error == u"ｻｳﾝﾄﾞ")
                QVERIFY(answers.boxes[0].text.contains(u"gone.QWV"));
            else
                QCOMPARE(answers.boxes[0].text, error);
            QCOMPARE(answers.boxes[0].title, QStringLiteral("QW? Player ver0.21"));
        }
        // The caption changes before the file is opened, so it names even an entry that fails.
        // With nothing selected there is no name to show, and the old caption stays.
        QCOMPARE(f->Caption(), entry.isEmpty() ? QStringLiteral("before") : entry);
        QVERIFY(!f->MediaPlayer1->IsOpen());
        QCOMPARE(f->Image1->Picture().size(), QSize(200, 100)); // the previous picture stays
        QCOMPARE(f->Width(), width);
        QVERIFY(f->PlaySB->Down());
        QVERIFY(f->Timer1->Enabled());
    }

    void emptyBitmapKeepsTheViewsSize()
    {
        TQWForm* f = freshWindow();
        f->FileListBox->Items()->Add(QStringLiteral("p24.QWC"));
        f->FileListBox->Items()->Add(QStringLiteral("empty.bmp"));
        // The checks below need p24.QWC at index 1 and empty.bmp at index 0, which is the sorted
        // order and not the order of adding. The real picture is opened first and the empty one
        // second.
        f->FileListBox->SetItemIndex(1);
        f->FileListBoxDblClick(f->FileListBox);
        f->FileListBox->SetItemIndex(0);
        f->FileListBoxDblClick(f->FileListBox);
        QVERIFY(f->Image1->Picture().isNull());
        QCOMPARE(f->Image1->size(), QSize(200, 100));
        QCOMPARE(f->ScrollBox1->Width(), 204);
    }

    void closingTheWindowClosesTheDevice()
    {
        TQWForm* f = freshWindow();
        openEntry(f, QStringLiteral("m.QWM"));
        QVERIFY(m_device.isReady());
        // Sound must really be flowing before the window closes, or the silence checked afterwards
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(m_device.audibleBytes() > 0, 3000);
        f->close();
        Application->DestroyMainForm();
        QVERIFY(!QWForm);
        // Gives sound already on its way time to arrive before the count is taken. The count must
        // then stand still for 300 ms, although the piece lasts 1.75 s.
        QTest::qWait(100);
        const quint64 after = m_device.audibleBytes();
        QTest::qWait(300);
        QCOMPARE(m_device.audibleBytes(), after);
        QVERIFY(m_device.bytes() > 0);
    }

private:
    // Made before the first sound: what the real device is handed, through SDL's disk driver.
    Fixture::DeviceOutput m_device;
    // Has to stay above m_here, whose initialiser reads its path: members are made in the order of
    // declaration and destroyed in reverse.
    QTemporaryDir m_dir;
    ScopedCurrentFolder m_here{m_dir.path()};
};

QW_TEST_MAIN(TestPlaySelected)
#include "tst_playselected.moc"
