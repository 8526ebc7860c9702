// Playing the list through: the mode table of both timers, the end of the list, the transport buttons
// with real mouse events, the latch, and the slide interval box.
#include "TestSupport.h"
#include "platform/controls/Dialogs.h"
#include "player/Transport.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace
{
// Moves the selection only. The tests that want the entry opened go on with FileListBoxDblClick or
// a click on a button.
void select(TQWForm* f, const QString& text)
{
    f->FileListBox->SetItemIndex(indexOf(f, text));
}
// With nothing selected the index is -1. That gives a null string instead of a lookup outside the
// list, so a comparison with an entry name simply fails.
QString selected(TQWForm* f)
{
    const int i = f->FileListBox->ItemIndex();
    return i < 0 ? QString() : f->FileListBox->Items()->Strings(i);
}
// Polls for up to three seconds. On a timeout the macro returns from this helper alone: the test
// is marked as failed, but its next line still runs.
void waitStopped(TQWForm* f)
{
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Mode() == mpStopped, 3000);
}
// The point is given so that press and release land at the same known spot inside the button. The
// tests that release away from a button press here too, then use (80, 80).
void click(QWidget* w, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseClick(w, b, {}, QPoint(12, 12));
}
} // namespace

// Most rows build a window with windowWith, bring it to a known state and call a timer handler by
// hand, so that one step can be checked without waiting for an interval. The button and list tests
// send real events, and wholeListPlaysThroughWithRealTimers lets the timers run. The files and the
// fake audio are shared by the rows; the window is not. Qt Test pairs each slot with the _data
// slot of the same name.
class TestTransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        // What follows the end of a sound is tested without waiting for one: a sound started ends at
        // once, or plays on while a row sets it so.
        m_audio = &testPlatform().useFakeAudio();
        // Checked before anything is written: the files below have bare names, so they land in
        // whatever folder is current.
        QVERIFY(m_dir.isValid() && m_here.entered());
        // p1 < p2 < p3 < s1 < s2 in the list's order; the sounds are five frames long.
        Fixture::WaveFile blip;
        blip.frames = 5;
        for (const char* n : {"s1.QWV", "s2.QWV"})
            writeFile(QString::fromLatin1(n), Fixture::wave(blip));
        // The 8 by 4 size is what playButtonLatch reads back from Image1. The 96 bytes are 8 x 4 x
        // 3.
        for (const char* n : {"p1.QWC", "p2.QWC", "p3.QWD"})
            writeFile(QString::fromLatin1(n), packedPicture(8, 4, 0, QByteArray(96, '\x20')));
        // Forty bytes of 'x' stand in for a picture that does not convert. The leading z puts the
        // name after p1.QWC in the list's order, so one step from there reaches it.
        writeFile(QStringLiteral("zbad.QWC"), QByteArray(40, 'x'));
        Fixture::WaveFile longer; // outlasts any row that plays it
        longer.frames = 44100 * 30;
        writeFile(QStringLiteral("long.QWV"), Fixture::wave(longer));
    }
    // Runs before each row. Some tests leave playedMode at mpPlaying, and a later waitStopped
    // would then run into its timeout.
    void init() { m_audio->playedMode = mpStopped; }
    // Runs before the test object is destroyed, so the main form is gone before m_here and m_dir
    // are.
    void cleanupTestCase() { Application->DestroyMainForm(); }

    // Stands among the private slots but is not run as a test, because Qt Test calls only slots
    // without parameters. Entries are added by name and nothing is opened, so a name without a
    // file behind it is allowed; the tests of failing entries rely on that. A test that asks for a
    // second window no longer touches the first.
    TQWForm* windowWith(const QStringList& entries, int mode)
    {
        TQWForm* f = freshWindow();
        for (const QString& e : entries)
            f->FileListBox->Items()->Add(e);
        // The item index is the mode: 0 goes on to the next entry, 1 plays a sound again, 2 stops.
        f->RadioGroup1->SetItemIndex(mode);
        return f;
    }

    // ---- the decision steps, each from one state

    // The list is {p1.QWC, p2.QWC} (or empty); before each step the end-of-sound timer polls, the play
    // button is latched, the slide timer runs only for its own step, and the caption reads "x".
    // "shown" is the caption afterwards: "x" when nothing was opened.
    void decisionStep_data()
    {
        // The values in a row follow the order of these columns. A plain string literal is
        // accepted for a QString column; the other values must have exactly the column's type.
        QTest::addColumn<QString>("step");   // sound-timer or slide-timer
        QTest::addColumn<int>("mode");       // the end-of-playback item
        QTest::addColumn<bool>("repeat");    // auto-repeat
        QTest::addColumn<int>("entries");    // 0 or 2
        QTest::addColumn<int>("at");         // the selected line before
        QTest::addColumn<QString>("player"); // closed, stopped (open, not playing) or playing
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("after"); // the selected line afterwards
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("polling");
        QTest::addColumn<bool>("sliding");
        QTest::addColumn<bool>("latched");
        QTest::addColumn<bool>("open"); // the player afterwards

        // Held as int because Qt Test compares the type of each value with that of its column, and
        // the mode column is int.
        const int next = EndPlayNext, same = EndPlaySame, wait = EndWait;
        // step, mode, repeat, entries, at, player | shown, after, beeps, polling, sliding, latched, open
        QTest::newRow("sound timer: still playing") << "sound-timer" << next << false << 2 << 0 << "playing"
                                                    << "x" << 0 << 0 << true << false << true << true;
        // A closed player does not count as a sound that has ended: the step does nothing, and
        // polling goes on.
        QTest::newRow("sound timer: player closed") << "sound-timer" << next << false << 2 << 0 << "closed"
                                                    << "x" << 0 << 0 << true << false << true << false;
        // With no entries left the step closes the player and ends polling, but leaves the button
        // latched.
        QTest::newRow("sound timer: list emptied") << "sound-timer" << next << false << 0 << -1 << "stopped"
                                                   << "x" << -1 << 0 << false << false << true << false;
        QTest::newRow("sound timer 0: the next") << "sound-timer" << next << false << 2 << 0 << "stopped"
                                                 << "p2.QWC" << 1 << 0 << true << true << false << false;
        // No selection is index -1, and -1 + 1 is 0, so the first entry needs no case of its own.
        QTest::newRow("sound timer 0: nothing selected opens the first")
            << "sound-timer" << next << false << 2 << -1 << "stopped"
            << "p1.QWC" << 0 << 0 << true << true << false << false;
        QTest::newRow("sound timer 0: end of the list")
            << "sound-timer" << next << false << 2 << 1 << "stopped"
            << "x" << 1 << 1 << false << false << false << true;
        QTest::newRow("sound timer 0: wraps with repeat")
            << "sound-timer" << next << true << 2 << 1 << "stopped"
            << "p1.QWC" << 0 << 0 << true << true << false << false;
        // The entry is opened again although it is a picture, but in this mode opening a picture
        // does not start the slide timer. Compare the sliding column with the rows of mode 0.
        QTest::newRow("sound timer 1: the same again")
            << "sound-timer" << same << false << 2 << 0 << "stopped"
            << "p1.QWC" << 0 << 0 << true << false << false << false;
        // Repeat is on here to show that it has no say in this mode: no wrap, no beep.
        QTest::newRow("sound timer 2: stops, player kept")
            << "sound-timer" << wait << true << 2 << 0 << "stopped"
            << "x" << 0 << 0 << false << false << false << true;

        // The slide timer switches itself off when the list is empty. As with the sound timer, the
        // latch is left alone.
        QTest::newRow("slide timer: list empty") << "slide-timer" << next << false << 0 << -1 << "closed"
                                                 << "x" << -1 << 0 << true << false << true << false;
        QTest::newRow("slide timer 0: the next") << "slide-timer" << next << false << 2 << 0 << "closed"
                                                 << "p2.QWC" << 1 << 0 << true << true << false << false;
        QTest::newRow("slide timer 0: nothing selected opens the first")
            << "slide-timer" << next << false << 2 << -1 << "closed"
            << "p1.QWC" << 0 << 0 << true << true << false << false;
        // The mirror image of the sound timer's end of the list: the slide timer goes off, while
        // polling, which belongs to the other timer, stays as it was.
        QTest::newRow("slide timer 0: end of the list")
            << "slide-timer" << next << false << 2 << 1 << "closed"
            << "x" << 1 << 1 << true << false << false << false;
        QTest::newRow("slide timer 0: wraps with repeat")
            << "slide-timer" << next << true << 2 << 1 << "closed"
            << "p1.QWC" << 0 << 0 << true << true << false << false;
        // Unlike the sound timer, the slide timer does not open the same entry again in mode 1. It
        // stops, just as in mode 2, and repeat makes no difference.
        QTest::newRow("slide timer 1: stops") << "slide-timer" << same << true << 2 << 0 << "closed"
                                              << "x" << 0 << 0 << true << false << false << false;
        QTest::newRow("slide timer 2: stops") << "slide-timer" << wait << false << 2 << 0 << "closed"
                                              << "x" << 0 << 0 << true << false << false << false;
    }
    // Sets up the state a row describes, calls one handler once and compares all that the step may
    // have changed. The setup order matters: the timers, the latch and the caption come last, so
    // that nothing done by opening the player is left in them.
    void decisionStep()
    {
        QFETCH(QString, step);
        QFETCH(int, mode);
        QFETCH(bool, repeat);
        QFETCH(int, entries);
        QFETCH(int, at);
        QFETCH(QString, player);
        QFETCH(QString, shown);
        QFETCH(int, after);
        QFETCH(int, beeps);
        QFETCH(bool, polling);
        QFETCH(bool, sliding);
        QFETCH(bool, latched);
        QFETCH(bool, open);

        const QStringList all{QStringLiteral("p1.QWC"), QStringLiteral("p2.QWC")};
        // A count of 0 gives an empty list, 2 gives both entries.
        TQWForm* f = windowWith(all.mid(0, entries), mode);
        f->RepeatCheckBox->setChecked(repeat);
        f->FileListBox->SetItemIndex(at);
        if (player != u"closed") {
            f->MediaPlayer1->FileName =
                player == u"playing" ? QStringLiteral("long.QWV") : QStringLiteral("s1.QWV");
            f->MediaPlayer1->DeviceType = dtWaveAudio;
            f->MediaPlayer1->Open();
            // Matters to the playing rows alone, since the others never call Play and so stay at
            // mpStopped after Open.
            m_audio->playedMode = mpPlaying;
            if (player == u"playing")
                f->MediaPlayer1->Play();
            // Confirms the starting state, so that a wrong setup is not mistaken for a wrong step.
            QCOMPARE(f->MediaPlayer1->Mode(), player == u"playing" ? mpPlaying : mpStopped);
        }
        f->Timer1->SetEnabled(true);
        f->IdleTimer->SetEnabled(step == u"slide-timer");
        f->PlaySB->SetDown(true);
        f->SetCaption(QStringLiteral("x"));
        // The counter runs on from row to row, so only the difference counts.
        const int before = testPlatform().beeps();

        if (step == u"sound-timer")
            f->Timer1Timer(f->Timer1);
        else
            f->IdleTimerTimer(f->IdleTimer);

        QCOMPARE(f->Caption(), shown);
        QCOMPARE(f->FileListBox->ItemIndex(), after);
        QCOMPARE(testPlatform().beeps() - before, beeps);
        QCOMPARE(f->Timer1->Enabled(), polling);
        QCOMPARE(f->IdleTimer->Enabled(), sliding);
        QCOMPARE(f->PlaySB->Down(), latched);
        QCOMPARE(f->MediaPlayer1->IsOpen(), open);
        f->MediaPlayer1->Close();
    }

    // ---- the end-of-playback timer

    void soundEnded_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("opened"); // what is open afterwards
        QTest::addColumn<bool>("polling");
        QTest::addColumn<bool>("latched");
        // Both entries are sounds, so going on leaves the button latched. In decisionStep the next
        // entry is a picture, which releases it.
        QTest::newRow("0: next") << 0 << "s2.QWV" << true << true;
        QTest::newRow("1: same again") << 1 << "s1.QWV" << true << true;
        QTest::newRow("2: stop") << 2 << "s1.QWV" << false << false;
    }
    // Takes the real way into playback, a double click, and then one tick by hand once the sound
    // has ended.
    void soundEnded()
    {
        QFETCH(int, mode);
        QFETCH(QString, opened);
        QFETCH(bool, polling);
        QFETCH(bool, latched);
        TQWForm* f = windowWith({QStringLiteral("s1.QWV"), QStringLiteral("s2.QWV")}, mode);
        select(f, QStringLiteral("s1.QWV"));
        // Latched by hand, because the row starts from the list and not from the play button.
        f->PlaySB->SetDown(true);
        f->FileListBoxDblClick(f->FileListBox);
        QVERIFY(f->Timer1->Enabled());
        waitStopped(f);
        f->Timer1Timer(f->Timer1);
        // Modes 1 and 2 both end with s1.QWV here. They are told apart by the timer and the latch
        // below.
        QCOMPARE(f->MediaPlayer1->FileName, opened);
        QVERIFY(f->MediaPlayer1->IsOpen()); // the player stays open in mode 2
        QCOMPARE(f->Timer1->Enabled(), polling);
        QCOMPARE(f->PlaySB->Down(), latched);
    }

    // Had the tick taken the closed player for a sound that has ended, mode 0 would have moved the
    // selection on to s1.QWV.
    void tickChangesNothingUnlessStopped()
    {
        TQWForm* f = windowWith({QStringLiteral("p1.QWC"), QStringLiteral("s1.QWV")}, 0);
        select(f, QStringLiteral("p1.QWC"));
        f->Timer1->SetEnabled(true); // a picture replaced a sound: the player is closed
        f->FileListBoxDblClick(f->FileListBox);
        f->Timer1Timer(f->Timer1);
        QCOMPARE(selected(f), QStringLiteral("p1.QWC"));
        QVERIFY(f->Timer1->Enabled());
    }

    // Clearing the list does not close the player. The next tick that finds the sound stopped does
    // so, and it ends polling as well.
    void listEmptiedWhileASoundPlays()
    {
        TQWForm* f = windowWith({QStringLiteral("s1.QWV")}, 0);
        select(f, QStringLiteral("s1.QWV"));
        f->PlaySB->SetDown(true);
        f->FileListBoxDblClick(f->FileListBox);
        f->FileListBox->Items()->Clear();
        waitStopped(f);
        f->Timer1Timer(f->Timer1);
        QVERIFY(!f->MediaPlayer1->IsOpen());
        QVERIFY(!f->Timer1->Enabled());
        QVERIFY(f->PlaySB->Down()); // untouched
    }

    void endOfTheList_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::newRow("without auto-repeat") << false;
        QTest::newRow("with auto-repeat") << true;
    }
    // Starts on the last entry in mode 0 and takes one step, first with the sound timer on two
    // sounds, then with the slide timer on two pictures.
    void endOfTheList()
    {
        QFETCH(bool, repeat);
        TQWForm* f = windowWith({QStringLiteral("s1.QWV"), QStringLiteral("s2.QWV")}, 0);
        f->RepeatCheckBox->setChecked(repeat);
        select(f, QStringLiteral("s2.QWV"));
        f->PlaySB->SetDown(true);
        f->FileListBoxDblClick(f->FileListBox);
        waitStopped(f);
        // Read after the opening, so that only a beep from the tick itself is counted.
        const int beeps = testPlatform().beeps();
        f->Timer1Timer(f->Timer1);
        if (repeat) {
            QCOMPARE(testPlatform().beeps(), beeps);
            QCOMPARE(selected(f), QStringLiteral("s1.QWV"));
            QCOMPARE(f->MediaPlayer1->FileName, QStringLiteral("s1.QWV"));
            QVERIFY(f->Timer1->Enabled() && f->PlaySB->Down());
        } else {
            QCOMPARE(testPlatform().beeps(), beeps + 1);
            QCOMPARE(selected(f), QStringLiteral("s2.QWV"));
            // The end of the list stops the timer and the latch but does not close the player,
            // which the next check confirms.
            QVERIFY(!f->Timer1->Enabled() && !f->PlaySB->Down());
            QVERIFY(f->MediaPlayer1->IsOpen());
        }

        // The slide timer at the end of the list.
        TQWForm* g = windowWith({QStringLiteral("p1.QWC"), QStringLiteral("p2.QWC")}, 0);
        g->RepeatCheckBox->setChecked(repeat);
        openEntry(g, QStringLiteral("p2.QWC"));
        // Set after openEntry, since opening a picture releases the button and would undo it.
        g->PlaySB->SetDown(true);
        const int beeps2 = testPlatform().beeps();
        g->IdleTimerTimer(g->IdleTimer);
        QCOMPARE(testPlatform().beeps(), beeps2 + (repeat ? 0 : 1));
        QCOMPARE(selected(g), repeat ? QStringLiteral("p1.QWC") : QStringLiteral("p2.QWC"));
        QCOMPARE(g->IdleTimer->Enabled(), repeat); // the first picture switched it on again
        // Up in both rows, for different reasons: with repeat the first picture released it,
        // without repeat the end of the list did.
        QVERIFY(!g->PlaySB->Down());
    }

    // ---- the slide timer

    void slideIntervalPassed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("slideOn");
        QTest::newRow("0: next picture") << 0 << "p2.QWC" << true;
        QTest::newRow("1: stays") << 1 << "p1.QWC" << false;
        QTest::newRow("2: stays") << 2 << "p1.QWC" << false;
    }
    // Covers a tick with entries in the list and then one without, in each of the three modes.
    void slideIntervalPassed()
    {
        QFETCH(int, mode);
        QFETCH(QString, after);
        QFETCH(bool, slideOn);
        TQWForm* f = windowWith({QStringLiteral("p1.QWC"), QStringLiteral("p2.QWC")}, mode);
        select(f, QStringLiteral("p1.QWC"));
        // Switched on by hand because p1.QWC is only selected here, not opened.
        f->IdleTimer->SetEnabled(true);
        f->PlaySB->SetDown(true);
        f->IdleTimerTimer(f->IdleTimer);
        QCOMPARE(selected(f), after);
        QCOMPARE(f->IdleTimer->Enabled(), slideOn);
        // Released in all three modes: by the next picture in mode 0, by the stop in modes 1 and
        // 2.
        QVERIFY(!f->PlaySB->Down());

        // An empty list gives the same result whatever the mode: the timer goes off and the latch
        // stays down.
        TQWForm* g = windowWith({}, mode);
        g->IdleTimer->SetEnabled(true);
        g->PlaySB->SetDown(true);
        g->IdleTimerTimer(g->IdleTimer);
        QVERIFY(!g->IdleTimer->Enabled());
        QVERIFY(g->PlaySB->Down());
    }

    // ---- pause

    // Paused, neither timer moves the list on: the end-of-sound timer finds the sound not stopped, the
    // slide timer is held. Resumed, both go on; Esc ends a pause with the rest.
    void pauseHoldsTheList_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("sound") << "s1.QWV";
        QTest::newRow("slide show") << "p1.QWC";
    }
    void pauseHoldsTheList()
    {
        QFETCH(QString, entry);
        const bool sound = entry.endsWith(u".QWV");
        // With the default from init the sound would end at once and leave nothing to pause.
        m_audio->playedMode = mpPlaying;
        TQWForm* f = windowWith(
            {QStringLiteral("p1.QWC"), QStringLiteral("s1.QWV"), QStringLiteral("s2.QWV")}, EndPlayNext);
        // One minute, so that no real slide tick comes in the middle of the row. Set before the
        // entry is opened.
        f->TimerEdit->SetText(QStringLiteral("60000"));
        select(f, entry);
        f->FileListBoxDblClick(f->FileListBox);
        // A sound is watched by Timer1, a picture by IdleTimer; the row checks the one that
        // belongs to its entry.
        QCOMPARE(sound ? f->Timer1->Running() : f->IdleTimer->Running(), true);

        f->PauseActionExecute();
        // For a picture no player is open, so its mode reads mpNotReady throughout and the pause
        // shows in the held slide timer instead.
        QCOMPARE(f->MediaPlayer1->Mode(), sound ? mpPaused : mpNotReady);
        QCOMPARE(f->IdleTimer->Held(), !sound);
        QVERIFY(!f->IdleTimer->Running());
        // A tick during the pause: mpPaused is not mpStopped, so the list stays put. For the
        // picture the player is closed, which also leaves it alone.
        f->Timer1Timer(f->Timer1);
        QCOMPARE(selected(f), entry);

        // The same action resumes what it paused.
        f->PauseActionExecute();
        QVERIFY(!f->IdleTimer->Held());
        QCOMPARE(f->MediaPlayer1->Mode(), sound ? mpPlaying : mpNotReady);
        QCOMPARE(f->IdleTimer->Running(), !sound);
        if (sound) {
            // Lets the resumed sound end, and the next tick goes on from s1.QWV to s2.QWV. This
            // shows that the pause left nothing behind that blocks the list.
            m_audio->playedMode = mpStopped;
            f->Timer1Timer(f->Timer1);
            QCOMPARE(selected(f), QStringLiteral("s2.QWV"));
        }

        // Needed again because the sound branch above set it to mpStopped.
        m_audio->playedMode = mpPlaying;
        select(f, entry);
        f->FileListBoxDblClick(f->FileListBox);
        f->PauseActionExecute();
        f->StopActionExecute();
        // Stopping must clear the hold as well as the timer; the two are separate states.
        QVERIFY(!f->IdleTimer->Held() && !f->IdleTimer->Enabled());
        QCOMPARE(f->MediaPlayer1->Mode(), mpNotReady);
        f->PauseActionExecute(); // nothing to pause or resume
        QVERIFY(!f->IdleTimer->Held() && !f->IdleTimer->Running());
        QCOMPARE(f->MediaPlayer1->Mode(), mpNotReady);
    }

    void aFailingEntryInsideATick()
    {
        TQWForm* f =
            windowWith({QStringLiteral("p1.QWC"), QStringLiteral("p2.QWC"), QStringLiteral("zgone.QWV")}, 0);
        // Opening the picture also starts the slide timer, which the failing entry then has to
        // stop.
        openEntry(f, QStringLiteral("p2.QWC"));
        // Must exist before the tick, as it is what answers the message box.
        DialogAnswerer answers;
        // The missing file makes the step throw. The handler is called by hand here, so Guard
        // takes the place of the application's own handling and turns the error into the one box
        // counted below.
        Application->Guard([f] { f->IdleTimerTimer(f->IdleTimer); });
        QCOMPARE(answers.boxes.size(), 1);
        // The selection moves before the file is opened, so it rests on the entry that failed.
        QCOMPARE(selected(f), QStringLiteral("zgone.QWV"));
        QVERIFY(!f->IdleTimer->Enabled()); // the slide show stops at the entry that fails
        // A packed picture that fails to convert ends the slide show silently.
        TQWForm* g = windowWith({QStringLiteral("p1.QWC"), QStringLiteral("zbad.QWC")}, 0);
        openEntry(g, QStringLiteral("p1.QWC"));
        // No Guard is needed: this failure does not throw. The caption has moved on to the bad
        // entry even so.
        g->IdleTimerTimer(g->IdleTimer);
        QCOMPARE(g->Caption(), QStringLiteral("zbad.QWC"));
        QVERIFY(!g->IdleTimer->Enabled());
    }

    // ---- buttons and the list

    void backAndNext()
    {
        // Mode 2 and repeat are set to show that neither one governs the buttons.
        TQWForm* f =
            windowWith({QStringLiteral("p1.QWC"), QStringLiteral("p2.QWC"), QStringLiteral("p3.QWD")}, 2);
        f->RepeatCheckBox->setChecked(true);
        const int beeps = testPlatform().beeps();
        // Next with nothing selected opens the first entry.
        f->FileListBox->SetItemIndex(-1);
        click(f->NextSB);
        QCOMPARE(f->Caption(), QStringLiteral("p1.QWC"));
        // Next acts on the left button alone, unlike back further down.
        click(f->NextSB, Qt::RightButton);
        click(f->NextSB, Qt::MiddleButton);
        QCOMPARE(selected(f), QStringLiteral("p1.QWC"));
        click(f->NextSB);
        click(f->NextSB);
        QCOMPARE(f->Caption(), QStringLiteral("p3.QWD"));
        // A caption no entry has, so that opening p3.QWD a second time would show.
        f->SetCaption(QStringLiteral("x"));
        click(f->NextSB); // the last entry: no wrap, no beep, even with auto-repeat
        QCOMPARE(selected(f), QStringLiteral("p3.QWD"));
        QCOMPARE(f->Caption(), QStringLiteral("x"));
        QCOMPARE(testPlatform().beeps(), beeps);

        click(f->BackSB, Qt::RightButton); // back acts on any button
        QCOMPARE(f->Caption(), QStringLiteral("p2.QWC"));
        click(f->BackSB, Qt::MiddleButton);
        QCOMPARE(f->Caption(), QStringLiteral("p1.QWC"));
        f->SetCaption(QStringLiteral("x"));
        // On the first entry there is no step back and no wrap to the last. With nothing selected,
        // below, back does nothing either.
        click(f->BackSB);
        QCOMPARE(f->Caption(), QStringLiteral("x"));
        f->FileListBox->SetItemIndex(-1);
        click(f->BackSB);
        QCOMPARE(f->Caption(), QStringLiteral("x"));

        // A left press released away from the button still acts.
        select(f, QStringLiteral("p1.QWC"));
        QTest::mousePress(f->NextSB, Qt::LeftButton, {}, QPoint(12, 12));
        // An ordinary Qt button drops a click that is released outside it. Here the action hangs
        // on the release itself, wherever it happens.
        QTest::mouseRelease(f->NextSB, Qt::LeftButton, {}, QPoint(80, 80));
        QCOMPARE(f->Caption(), QStringLiteral("p2.QWC"));
    }

    // A click has two parts: the action, chosen by whether the button is down, and then the
    // toggle. Up means open the selected entry, down means stop. The toggle comes last and needs
    // the release to be inside the button; the cases below rest on that order.
    void playButtonLatch()
    {
        TQWForm* f = windowWith({QStringLiteral("p1.QWC"), QStringLiteral("s1.QWV")}, 2);
        // Released, nothing selected: opens nothing but latches.
        f->FileListBox->SetItemIndex(-1);
        click(f->PlaySB);
        QVERIFY(f->PlaySB->Down());
        QCOMPARE(f->Caption(), QStringLiteral("QW? Player ver0.21"));
        click(f->PlaySB); // latched: stop, released
        QVERIFY(!f->PlaySB->Down());

        // Released, a sound selected: opens it and latches.
        select(f, QStringLiteral("s1.QWV"));
        click(f->PlaySB);
        QVERIFY(f->PlaySB->Down());
        QVERIFY(f->MediaPlayer1->IsOpen() && f->Timer1->Enabled());
        // Latched: stops everything at once.
        f->IdleTimer->SetEnabled(true);
        click(f->PlaySB);
        QVERIFY(!f->PlaySB->Down());
        QVERIFY(!f->MediaPlayer1->IsOpen() && !f->Timer1->Enabled() && !f->IdleTimer->Enabled());

        // A picture releases the button, and the click then latches it.
        select(f, QStringLiteral("p1.QWC"));
        click(f->PlaySB);
        // Opening the picture left the button up, and the toggle that follows the action put it
        // down. In the other order it would end up released.
        QVERIFY(f->PlaySB->Down());
        QCOMPARE(f->Image1->Picture().size(), QSize(8, 4));
        click(f->PlaySB);
        QVERIFY(!f->PlaySB->Down());
        QCOMPARE(f->Image1->Picture().size(), QSize(8, 4)); // the picture stays

        // Right and middle: nothing, no toggle. Released away: acts, no toggle.
        click(f->PlaySB, Qt::RightButton);
        click(f->PlaySB, Qt::MiddleButton);
        QVERIFY(!f->PlaySB->Down());
        select(f, QStringLiteral("s1.QWV"));
        QTest::mousePress(f->PlaySB, Qt::LeftButton, {}, QPoint(12, 12));
        QTest::mouseRelease(f->PlaySB, Qt::LeftButton, {}, QPoint(80, 80));
        QVERIFY(f->MediaPlayer1->IsOpen());
        // The sound was opened, but without the toggle the button does not show it.
        QVERIFY(!f->PlaySB->Down());

        // A play that throws ends the click: the error box, no toggle.
        f->MediaPlayer1->Close();
        // The name is in the list but there is no such file in the folder.
        f->FileListBox->Items()->Add(QStringLiteral("gone.QWV"));
        select(f, QStringLiteral("gone.QWV"));
        DialogAnswerer answers;
        click(f->PlaySB);
        QCOMPARE(answers.boxes.size(), 1);
        // The error leaves the click between the action and the toggle, so the button keeps the
        // state it had.
        QVERIFY(!f->PlaySB->Down());
    }

    void listClickStopsPollingAndTheSoundPlaysOut()
    {
        TQWForm* f =
            windowWith({QStringLiteral("p1.QWC"), QStringLiteral("s1.QWV"), QStringLiteral("s2.QWV")}, 0);
        // Sized before the row rectangles are measured, because they depend on the layout.
        f->resize(805, 434);
        openEntry(f, QStringLiteral("s1.QWV"));
        QVERIFY(f->Timer1->Enabled());
        const QRect row = f->FileListBox->visualRect(f->FileListBox->model()->index(0, 0));
        // Item views take mouse events on their viewport, and visualRect gives its coordinates.
        QTest::mouseClick(f->FileListBox->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(f->Caption(), QStringLiteral("p1.QWC"));
        // With polling off, the end of s1.QWV no longer moves the list on from the picture just
        // chosen.
        QVERIFY(!f->Timer1->Enabled());
        QVERIFY(f->MediaPlayer1->IsOpen()); // plays on to its end
        QCOMPARE(f->MediaPlayer1->FileName, QStringLiteral("s1.QWV"));

        // A double click opens; so does releasing space, once however long it is held.
        const QRect row2 = f->FileListBox->visualRect(f->FileListBox->model()->index(2, 0));
        QTest::mouseDClick(f->FileListBox->viewport(), Qt::LeftButton, {}, row2.center());
        QCOMPARE(f->MediaPlayer1->FileName, QStringLiteral("s2.QWV"));
        select(f, QStringLiteral("s1.QWV"));
        // Closed first, so that an opening can be seen as a change from closed to open.
        f->MediaPlayer1->Close();
        int opens = 0;
        // The flag marks a release as auto-repeat. Three of them stand for a key held down, and
        // the last one is the real release.
        for (bool repeat : {true, true, true, false}) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
            const bool wasOpen = f->MediaPlayer1->IsOpen();
            // Sent to the folder list, yet it opens the entry selected in the file list. The check
            // at the end sends it to the file list itself.
            QApplication::sendEvent(f->DirectoryListBox1, &release);
            opens += (!wasOpen && f->MediaPlayer1->IsOpen()) ? 1 : 0;
        }
        QCOMPARE(opens, 1);
        f->FileListBox->SetItemIndex(-1);
        f->MediaPlayer1->Close();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(f->FileListBox, &release);
        QVERIFY(!f->MediaPlayer1->IsOpen()); // nothing selected: nothing
    }

    // Nothing is called by hand after the click. The slide timer takes the list from p1 to p2 to
    // s1, the sound ends at once, and polling finds the end of the list and beeps.
    void wholeListPlaysThroughWithRealTimers()
    {
        TQWForm* f =
            windowWith({QStringLiteral("p1.QWC"), QStringLiteral("p2.QWC"), QStringLiteral("s1.QWV")}, 0);
        f->TimerEdit->SetText(QStringLiteral("50"));
        QCOMPARE(f->IdleTimer->Interval(), 50u);
        select(f, QStringLiteral("p1.QWC"));
        const int beeps = testPlatform().beeps();
        QElapsedTimer clock;
        clock.start();
        click(f->PlaySB);
        // The beep is the sign that the list has run out, since in this setup it comes with the
        // last step only.
        QTRY_VERIFY_WITH_TIMEOUT(testPlatform().beeps() == beeps + 1, 5000);
        QCOMPARE(selected(f), QStringLiteral("s1.QWV"));
        QVERIFY(!f->PlaySB->Down() && !f->Timer1->Enabled() && !f->IdleTimer->Enabled());
        qInfo("played through in %lld ms", clock.elapsed());

        f->RepeatCheckBox->setChecked(true);
        select(f, QStringLiteral("p1.QWC"));
        click(f->PlaySB);
        // Round again: the sound ends, the first picture comes back.
        QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->FileName == u"s1.QWV" && selected(f) == u"p1.QWC", 5000);
        QCOMPARE(testPlatform().beeps(), beeps + 1);
        // The first click latched the button; a picture released it; a click re-opens and latches, the next
        // stops.
        if (!f->PlaySB->Down())
            click(f->PlaySB);
        // The button is down by now in either case, so this click is the one that stops.
        click(f->PlaySB);
        QVERIFY(!f->Timer1->Enabled() && !f->IdleTimer->Enabled() && !f->MediaPlayer1->IsOpen());
        const QString stoppedAt = selected(f);
        // Four times the slide interval of 50 ms: a timer still running would have moved the
        // selection by then.
        QTest::qWait(200);
        QCOMPARE(selected(f), stoppedAt);
    }

    // ---- the slide interval

    void intervalText_data()
    {
        QTest::addColumn<QString>("text");
        // Unsigned, as the interval is, so a negative text shows up as a large number. The u on
        // the values below gives them the column's type.
        QTest::addColumn<quint32>("interval");
        QTest::addColumn<bool>("fails");
        // Only the exact text "0" is raised to 1. The other spellings of zero below keep the value
        // 0.
        QTest::newRow("0 gives 1") << "0" << 1u << false;
        QTest::newRow("00") << "00" << 0u << false;
        QTest::newRow("+0") << "+0" << 0u << false;
        QTest::newRow("-0") << "-0" << 0u << false;
        QTest::newRow("$0") << "$0" << 0u << false;
        QTest::newRow("space 0") << " 0" << 0u << false;
        QTest::newRow("space 250") << " 250" << 250u << false;
        // A space in front is accepted, one behind is not. A text that fails leaves 1000.
        QTest::newRow("250 space") << "250 " << 1000u << true;
        QTest::newRow("space") << " " << 1000u << true;
        QTest::newRow("full-width") << "１０００" << 1000u << true;
        // Hexadecimal: 3 x 256 + 14 x 16 + 8 = 1000. As 1000 is also the value after a failure,
        // the last column is what tells the two apart.
        QTest::newRow("$3E8") << "$3E8" << 1000u << false;
        // The signed value -1 is taken over as 32 unsigned bits: 2^32 - 1 = 4294967295.
        QTest::newRow("-1") << "-1" << 4294967295u << false;
        QTest::newRow("-2147483648") << "-2147483648" << 2147483648u << false;
        // One above the largest signed 32-bit number, 2147483647, so the decimal form fails. In
        // hexadecimal all 32 bits may be used, as the next row shows.
        QTest::newRow("2147483648") << "2147483648" << 1000u << true;
        QTest::newRow("$FFFFFFFF") << "$FFFFFFFF" << 4294967295u << false;
        QTest::newRow("nine digits") << "$123456789" << 1000u << true;
        // Nine digits as well, but the leading zeros do not count towards the size: the value is
        // 1.
        QTest::newRow("$000000001") << "$000000001" << 1u << false;
    }
    void intervalText()
    {
        QFETCH(QString, text);
        QFETCH(quint32, interval);
        QFETCH(bool, fails);
        TQWForm* f = freshWindow();
        // A valid start that differs from every row's text and result, so that an interval left
        // unchanged cannot pass for the right one.
        f->TimerEdit->SetText(QStringLiteral("77"));
        const int beeps = testPlatform().beeps();
        DialogAnswerer answers;
        struct Seen {
            int beeps;
            QString text;
            quint32 interval;
        } seen{};
        // Runs while the message box is up and takes a snapshot, which lets the checks below tell
        // what happened before the message from what came after.
        answers.whileOpen = [&] {
            seen = {testPlatform().beeps(), f->TimerEdit->Text(), f->IdleTimer->Interval()};
        };
        f->TimerEdit->SetText(text);
        // The wait allows for a box that comes up only after SetText has returned.
        QTRY_COMPARE_WITH_TIMEOUT(answers.boxes.size(), fails ? 1 : 0, 500);
        QCOMPARE(f->IdleTimer->Interval(), interval);
        QCOMPARE(testPlatform().beeps(), beeps + (fails ? 1 : 0));
        if (fails) {
            QCOMPARE(answers.boxes[0].text, QStringLiteral("半角の数字を入力して下さい｡"));
            QCOMPARE(answers.boxes[0].title, QStringLiteral("QW? Player ver0.21"));
            QCOMPARE(answers.boxes[0].icon, QMessageBox::NoIcon);
            // The beep, the reset text and the interval all came before the message.
            QCOMPARE(seen.beeps, beeps + 1);
            QCOMPARE(seen.text, QStringLiteral("1000"));
            QCOMPARE(seen.interval, 1000u);
            QCOMPARE(f->TimerEdit->Text(), QStringLiteral("1000"));
        }
    }

    // Empty text is not treated as a bad number: no beep, no reset to 1000, and the last valid
    // interval stays. A user clearing the box to type a new value is therefore not interrupted.
    void emptyTextChangesNothing()
    {
        TQWForm* f = freshWindow();
        f->TimerEdit->SetText(QStringLiteral("300"));
        const int beeps = testPlatform().beeps();
        f->TimerEdit->SetText(QString());
        QCOMPARE(f->IdleTimer->Interval(), 300u);
        QCOMPARE(testPlatform().beeps(), beeps);
    }

    void typingAppliesEveryKeystroke()
    {
        TQWForm* f = freshWindow();
        f->TimerEdit->setFocus();
        // The first digit then replaces the old text; otherwise the digits would be added to it.
        f->TimerEdit->selectAll();
        QList<quint32> seen;
        // The expected values are the new ones, so the interval must already be set when this slot
        // runs: "2" gives 2, "25" gives 25, "250" gives 250.
        connect(f->TimerEdit, &TEdit::OnChange, f, [&] { seen << f->IdleTimer->Interval(); });
        QTest::keyClicks(f->TimerEdit, QStringLiteral("250"));
        QCOMPARE(seen, QList<quint32>({2, 25, 250}));
    }

private:
    // Points to the fake that initTestCase obtains from the test platform; this class does not own
    // it.
    FakeAudioBackend* m_audio = nullptr;
    QTemporaryDir m_dir;
    // Must stay below m_dir: members are built in the order declared, and this one needs the path.
    // In reverse order it is destroyed before the folder is removed.
    ScopedCurrentFolder m_here{m_dir.path()};
};

QW_TEST_MAIN(TestTransport)
#include "tst_transport.moc"
