/*
 * Drives the screen shown after a drill attempt through the real screen flow. Each test seeds the
 * score file with AddScore and records an attempt with Attempt, as the drill would. Open then runs
 * the flow with no wait and blocks until the screen's Activated signal, after which labels,
 * buttons and the sounds captured by the RecordingPlayer are checked. init rebuilds the shared
 * test scopes, installation, criteria, sound table and ScreenFlow before every test. An
 * application-wide event filter counts drill screens as they are shown and notes whether the wait
 * screen was up at that moment.
 */
#include "support/AppCalls.h"
#include "attempt_end/ui/AttemptEndScreen.h"
#include "sound/SoundCues.h"
#include "records/PassCriteriaFile.h"
#include "records/ResultEvaluation.h"
#include "records/ScoreFile.h"
#include "support/TestScopes.h"
#include "base/OleDate.h"
#include "setup/ui/WaitScreen.h"
#include "menu/ui/LevelMenu.h"
#include "app/ScreenFlow.h"
#include "drill/ui/DrillScreen.h"
#include "support/ManualClock.h"
#include "support/RecordingPlayer.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include "support/Screens.h"
#include <QtTest>

namespace {
// Pinned to the same day as Today, so AddScore's default date counts as today and Today - 1 counts
// as yesterday for the per-day counts.
const QDateTime Now(QDate(2026, 12, 10), QTime(10, 0, 0));
const double Today = 46366; // 2026-12-10 as an OLE date
constexpr qint16 Pupil = 7;

// Level rows: target, lowest, clear points, clear count, rate, ban count, ban points, judge days, ban days.
const QString Criteria = QStringLiteral("60,90,100,5,1.5,0,0,7,7,,,\n"
                                        "60,90,20,2,1,0,0,7,7,,,\n"
                                        "60,90,20,2,1,0,0,7,7,,,\n"
                                        "1500,1600,20,2,1,0,0,7,7,,,\n");


// Appends straight to the score file, so the record is history only for result tables computed
// afterwards, as Attempt does.
void AddScore(qint16 pupil, qint16 level, qint32 seconds, double date = Today)
{
    ScoreRecord r;
    r.Date = date;
    r.TimeOfDay = 0.3;
    r.Pupil = pupil;
    r.Level = level;
    r.Seconds = seconds;
    AppCalls::File().AppendScoreRecord(r);
}
} // namespace

// Fields persist across test functions; init resets the clock, random source, player, counters and
// flow so rows do not see each other's state.
class TestAttemptEndScreen : public QObject {
    Q_OBJECT
    ManualClock Clock{Now};
    ScriptedRandom Random;
    RecordingPlayer Player;
    std::unique_ptr<TestInstallation> Inst;
    QPointer<AttemptEndScreen> Screen;
    QStringList Fatals;
    std::unique_ptr<ScreenFlow> Flow;
    int DrillStarts = 0;
    bool WaitScreenAtDrillStart = false;

    // The attempt just ended, recorded as the drill does before this screen opens.
    void Attempt(int level, qint32 seconds, bool timedOut = false)
    {
        // The result tables are recomputed before the attempt is recorded, so the evaluation
        // compares the new time against the seeded history only.
        TestSession().CurrentLevel = qint16(level);
        AppCalls::ComputeResultTables();
        TestSession().RecordedSeconds = seconds;
        TestSession().TimedOut = timedOut;
        // Called after RecordedSeconds and TimedOut are set, because the recorder reads them from
        // the session.
        AppCalls::RecordAttempt(level);
    }
    // The screen as the flow opens it after the one-second wait (here no wait).
    void Open()
    {
        // Cleared first so only cues played by this screen's evaluation are compared, not any from
        // recording.
        Player.Played.clear();
        Flow->WaitSeconds(0);
        Screen = Visible<AttemptEndScreen>().value(0);
        QVERIFY(Screen);
        // Connected before waiting, so a fatal error raised during the first activation is still
        // collected.
        connect(Screen.data(), &AttemptEndScreen::FatalErrorRaised, this, [this](const QString& m) { Fatals << m; });
        QSignalSpy done(Screen.data(), &AttemptEndScreen::Activated);
        // The evaluation runs on activation; reading labels before this signal would see them
        // unfilled.
        QVERIFY(done.wait(10000));
    }
    // Notes the drill screens that open, and whether the wait screen was up when they did.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<DrillScreen*>(watched)) {
            ++DrillStarts;
            // Recorded at the moment of the Show event; the oneMore test relies on the wait screen
            // already being visible when the drill appears.
            WaitScreenAtDrillStart = Visible<WaitScreen>().size() == 1;
        }
        // Returning false lets every event continue to its target; the filter only watches.
        return false;
    }
    QLabel* Line(const char* name) const { return Screen->findChild<QLabel*>(name); }
    QPushButton* Button(const char* name) const { return Screen->findChild<QPushButton*>(name); }
    QStringList Files(const QStringList& names) const
    {
        QStringList paths;
        for (const QString& n : names)
            paths << TestSchool().SoundFolder + n;
        return paths;
    }
    // Waits for the pause to end: the buttons appear.
    void WaitForButtons() { QTRY_VERIFY(Button("MenuButton")->isVisible()); }

private slots:
    // Order matters: the installation must be applied before criteria are written and loaded, and
    // the sound table text file must exist before LoadSoundTable reads the folder.
    void init()
    {
        ResetTestScopes();
        Clock.Set(Now);
        Random = ScriptedRandom();
        // Reassigned rather than replaced, so the pointers stored in TestEnv and the flow's cues
        // keep pointing at this same object.
        Player = RecordingPlayer();
        TestEnv().TheClock = &Clock;
        TestEnv().Random = &Random;
        TestEnv().Player = &Player;
        TestEnv().Wait = [](int) {};
        TestEnv().Windowed = true;
        Inst = std::make_unique<TestInstallation>();
        Inst->ApplyTo(TestSchool());
        Inst->WriteCriteria(Criteria);
        AppCalls::LoadPassCriteria();
        // The two entries written here are why the rows expect jiko2.wav and fu1.wav among the
        // played files.
        TestInstallation::WriteText(Inst->SoundFolder + QStringLiteral("新音ファイル.txt"),
                                    QStringLiteral("自己最高音2,jiko2,*\n不合格音1,fu1,*\n"));
        Flow = std::make_unique<ScreenFlow>(TestSchool(), TestSession(), TestEnv());
        Flow->Cues().Table = SoundCues::LoadSoundTable(TestSchool().SoundFolder);
        Flow->Cues().Folder = TestSchool().SoundFolder;
        Flow->Cues().Player = &Player;
        Flow->Cues().Random = &Random;
        TestSchool().ProgramTitle = QStringLiteral("ゾメ２");
        TestSchool().Catalogue.Build();
        TestSession().CurrentPupil = Pupil;
        // The stored name has leading and trailing spaces; lines checks that the pupil line shows
        // it trimmed.
        TestSession().CurrentPupilName = QStringLiteral(" 山田太郎  ");
        Fatals.clear();
        DrillStarts = 0;
        WaitScreenAtDrillStart = false;
        // Installed on the application so Show events of top-level drill screens reach
        // eventFilter.
        qApp->installEventFilter(this);
    }
    void cleanup()
    {
        // Removed first so deleting the screens cannot call back into this object, and the flow is
        // reset only after its screens are gone.
        qApp->removeEventFilter(this);
        DeleteAllScreens();
        Flow.reset();
        TestEnv().Windowed = false;
    }

    void lines_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<QString>("todayTotal");
        QTest::addColumn<QString>("todayLevel");
        // History of every row: pupil 8 did 20 s on levels 1 and 2 today; pupil 7 did 40 s on
        // level 1 yesterday and 50 s on level 2 today.
        QTest::newRow("school best at rate 1.5") << 1 << 19 << false << "今の成績：19秒"
                                                 << "獲得ポイント：20点×1.5→30点" << "！！！最高新記録！！！"
                                                 << QStringList{"最高1.wav"} << "（2回目)" << " (このレベル　1回目)";
        // 30 s beats this pupil's 40 s from yesterday but not pupil 8's 20 s today, so it is a
        // personal best only; 11 points × 1.5 = 16.5 is shown as 16.
        QTest::newRow("personal best") << 1 << 30 << false << "今の成績：30秒" << "獲得ポイント：11点×1.5→16点"
                                       << "新記録おめでとう" << QStringList{"jiko2.wav"} << "（2回目)"
                                       << " (このレベル　1回目)";
        // A timed-out attempt counts in neither total: today's total stays at 1 (the 50 s on level
        // 2) and level 1 shows 0.
        QTest::newRow("time-out") << 1 << 99999 << true << "記録なし" << "獲得ポイント：0点×1.5→0点" << "時間切れ"
                                  << QStringList() << "（1回目)" << " (このレベル　0回目)";
        // Level 2 has 90 as its lowest accepted time: 91 s plays no cue and shows no message,
        // while 90 s plays fu1.wav; both still count, giving 2 on level 2 today.
        QTest::newRow("slower than the lowest") << 2 << 91 << false << "今の成績：91秒" << "獲得ポイント：4点×1→4点"
                                                << "" << QStringList() << "（2回目)" << " (このレベル　2回目)";
        QTest::newRow("within the lowest") << 2 << 90 << false << "今の成績：90秒" << "獲得ポイント：4点×1→4点"
                                           << "" << QStringList{"fu1.wav"} << "（2回目)" << " (このレベル　2回目)";
    }
    void lines()
    {
        QFETCH(int, level);
        QFETCH(int, seconds);
        QFETCH(bool, timedOut);
        QFETCH(QString, message);
        QFETCH(QStringList, played);
        AddScore(8, 1, 20);
        AddScore(8, 2, 20);
        AddScore(Pupil, 1, 40, Today - 1);
        AddScore(Pupil, 2, 50);
        Attempt(level, seconds, timedOut);
        Open();
        QCOMPARE(Line("TitleLine")->text(), QStringLiteral("ゾメ２"));
        QCOMPARE(Line("LevelLine")->text(), TestSchool().Catalogue.LevelName[level]);
        QCOMPARE(Line("PupilLine")->text(), QStringLiteral("山田太郎"));
        QTEST(Line("TimeLine")->text(), "time");
        QTEST(Line("PointsLine")->text(), "points");
        QCOMPARE(Line("MessageLine")->text(), message);
        QCOMPARE(Line("MessageLine")->isVisible(), !message.isEmpty());
        QCOMPARE(Player.Played, Files(played));
        QTEST(Line("TodayTotalLine")->text(), "todayTotal");
        QTEST(Line("TodayLevelLine")->text(), "todayLevel");
        // The flags were set by recording the attempt and are cleared by the screen once shown,
        // even for the best-time rows.
        QVERIFY(!TestSession().LastAttempt.NewPersonalBest);
        QVERIFY(!TestSession().LastAttempt.NewSchoolBest);
        QVERIFY(Line("PassLine")->isHidden());
        QVERIFY(Screen->findChild<QWidget*>("FinalLevelPicture")->isHidden());
        QVERIFY(Fatals.isEmpty());

        WaitForButtons();
        QVERIFY(Button("RetryButton")->isVisible());
        // Focus goes to the menu button once the pause ends, so Enter or space leads back to the
        // menu by default.
        QCOMPARE(Screen->focusWidget(), Button("MenuButton"));
    }

    // The result tables count the attempt by the first three digits of its time; the screen does not.
    void shownPointsDifferFromRecordedPoints()
    {
        // 1200 s is under level 4's target of 1500; the screen shows 5 points while the tables
        // record 43 for the same attempt.
        Attempt(4, 1200);
        Open();
        QCOMPARE(Line("PointsLine")->text(), QStringLiteral("獲得ポイント：5点×1→5点"));
        QCOMPARE(TestSchool().Results.TodayPoints(4, Pupil), 43);
        QCOMPARE(TestSchool().Results.TodayCount(4, Pupil), 1.0f);
    }

    void finalLevel_data()
    {
        QTest::addColumn<int>("earlier");        // attempts on level 3 earlier today
        QTest::addColumn<bool>("courseWithoutEnd");
        QTest::addColumn<bool>("passLine");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("passCue");
        // Level 3 clears at 2 attempts: with 1 earlier the attempt is the clearing one, with 2 it
        // was already cleared (PassedBefore), with 0 it is a first attempt and also a school best.
        QTest::newRow("first pass") << 1 << false << true << true << true;
        QTest::newRow("passed before") << 2 << false << true << true << false;
        QTest::newRow("not passed yet") << 0 << false << false << false << false;
        QTest::newRow("a level that can never be cleared") << 1 << true << true << false << true;
    }
    void finalLevel()
    {
        QFETCH(int, earlier);
        QFETCH(bool, courseWithoutEnd);
        QFETCH(bool, passLine);
        QFETCH(bool, picture);
        QFETCH(bool, passCue);
        if (courseWithoutEnd)
            TestSchool().Criteria[20].ClearCount = 9999;
        for (int i = 0; i < earlier; ++i)
            AddScore(Pupil, 3, 30);
        // With earlier attempts of the same 30 s there is no new best, hence fu1.wav instead of
        // 最高1.wav.
        Attempt(3, 30); // equal to the earlier ones: no new best after them
        QCOMPARE(TestSession().LastAttempt.PassedBefore, earlier >= 2);
        Open();
        auto* finalPicture = Screen->findChild<QWidget*>("FinalLevelPicture");
        auto* timer = Screen->findChild<QTimer*>("Timer1");
        QCOMPARE(Line("PassLine")->isVisible(), passLine);
        if (passLine)
            QCOMPARE(Line("PassLine")->text(), QStringLiteral("このレベルクリア"));
        // Until the pause is over (a slow machine may already be past it).
        if (timer->isActive())
            QCOMPARE(finalPicture->isVisible(), picture);
        // The pass cue plays only on the attempt that first clears the level, after the result
        // cue.
        QStringList expected{earlier == 0 ? "最高1.wav" : "fu1.wav"};
        if (passCue)
            expected << "合格.wav";
        QCOMPARE(Player.Played, Files(expected));
        WaitForButtons();
        // Whether or not it was shown, the picture is gone once the pause ends and the buttons
        // appear.
        QVERIFY(finalPicture->isHidden());
        QVERIFY(Button("RetryButton")->isVisible());
        QCOMPARE(Line("PassLine")->isVisible(), passLine);
    }

    void finalLevelText()
    {
        AddScore(Pupil, 3, 30);
        Attempt(3, 30);
        Open();
        QCOMPARE(Screen->findChild<QLabel*>("FinalLevelPicture")->text(), QStringLiteral("目標レベルクリア。おめでとう！"));
    }

    void overdoing_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("earlier");       // attempts of 30 s earlier today
        QTest::addColumn<int>("finalCleared");
        QTest::addColumn<QString>("passText");  // empty: the pass line is hidden
        QTest::addColumn<bool>("retry");
        // Ban count 3: two earlier attempts plus this one reach it, so retry is hidden while the
        // course is still open; with the final level cleared, or on the final level itself, retry
        // stays.
        QTest::newRow("passed non-final level, course open") << 2 << 2 << 0 << "次のレベルへ進みましょう" << false;
        QTest::newRow("passed non-final level, course cleared") << 2 << 2 << 1 << "このレベルクリア" << true;
        // On the final level the pass line stays hidden after the pause, and retry remains.
        QTest::newRow("passed final level") << 3 << 2 << 0 << "" << true;
        // Only two attempts today, one short of the ban count, so retry stays.
        QTest::newRow("passed, not yet overdoing") << 2 << 1 << 0 << "このレベルクリア" << true;
    }
    void overdoing()
    {
        QFETCH(int, level);
        QFETCH(int, earlier);
        QFETCH(int, finalCleared);
        QFETCH(QString, passText);
        QFETCH(bool, retry);
        TestSchool().Criteria[level].BanCount = CriteriaValue::FromNumber(3);
        for (int i = 0; i < earlier; ++i)
            AddScore(Pupil, qint16(level), 30);
        // The final level, 3, passed with two attempts of 30 s.
        for (int i = 0; i < 2 * finalCleared; ++i)
            AddScore(Pupil, 3, 30);
        Attempt(level, 30);
        Open();
        WaitForButtons();
        QCOMPARE(Line("PassLine")->isVisible(), !passText.isEmpty());
        QCOMPARE(Line("PassLine")->text(), passText);
        QCOMPARE(Button("RetryButton")->isVisible(), retry);
        QCOMPARE(Screen->focusWidget(), Button("MenuButton"));
    }

    void toTheMenu_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("space") << "space";
    }
    void toTheMenu()
    {
        QFETCH(QString, how);
        Attempt(1, 30);
        Open();
        WaitForButtons();
        QPushButton* menu = Button("MenuButton");
        QVERIFY(Visible<LevelMenu>().isEmpty());
        if (how == "click")
            QTest::mouseClick(menu, Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(menu, Qt::Key_Return);
        else
            QTest::keyClick(menu, Qt::Key_Space);
        QCOMPARE(Visible<LevelMenu>().size(), 1);
        // A second press before the screen is gone opens no second menu.
        if (Screen) {
            QVERIFY(!menu->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton);
            QCOMPARE(Visible<LevelMenu>().size(), 1);
        }
        QTRY_VERIFY(Screen.isNull());
        QCOMPARE(DrillStarts, 0);
    }

    void oneMore_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Enter") << "enter";
    }
    void oneMore()
    {
        QFETCH(QString, how);
        Attempt(1, 30);
        Open();
        WaitForButtons();
        QPushButton* retry = Button("RetryButton");
        if (how == "click") {
            QTest::mouseClick(retry, Qt::LeftButton);
        } else {
            retry->setFocus();
            QTest::keyClick(retry, Qt::Key_Enter);
        }
        QCOMPARE(DrillStarts, 1);
        // The wait screen has to be visible when the drill appears, checked through the event
        // filter at the drill's Show event.
        QVERIFY(WaitScreenAtDrillStart);
        QVERIFY(Visible<LevelMenu>().isEmpty());
        QTRY_VERIFY(Screen.isNull());
        // Retry keeps the current level rather than going through the menu.
        QCOMPARE(TestSession().CurrentLevel, qint16(1));
    }

    // Coming back to the screen runs the evaluation again; the record flags were cleared the first time.
    void laterActivation()
    {
        Attempt(1, 30);
        Open();
        QCOMPARE(Line("MessageLine")->text(), QStringLiteral("！！！最高新記録！！！"));
        // Waits for real activation first; without it the later deactivation and reactivation
        // would not be observed.
        QTRY_VERIFY(Screen->isActiveWindow());
        QSignalSpy again(Screen.data(), &AttemptEndScreen::Activated);
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!Screen->isActiveWindow());
        // Losing activation alone must not emit Activated.
        QCOMPARE(again.size(), 0);
        Player.Played.clear();
        Screen->activateWindow();
        QVERIFY(again.wait(10000));
        // The flags were cleared on the first activation, so the second evaluation shows no
        // best-time message and plays the plain result cue.
        QVERIFY(Line("MessageLine")->isHidden());
        QCOMPARE(Player.Played, Files({"fu1.wav"}));
        QCOMPARE(Line("TimeLine")->text(), QStringLiteral("今の成績：30秒"));
    }

    void closesTheWaitScreen()
    {
        Flow->ShowWaitScreen();
        QPointer<WaitScreen> wait = Visible<WaitScreen>().value(0);
        QVERIFY(wait);
        Attempt(1, 30);
        Open();
        // Either deleted or hidden counts as closed; the flow may do either.
        QTRY_VERIFY(wait.isNull() || !wait->isVisible());
    }

    void lostDataFolderIsFatal()
    {
        Attempt(1, 30);
        // Removed after recording, so it is the screen's own read of the score file that fails.
        QVERIFY(QDir(Inst->DataFolder).removeRecursively());
        Open();
        // Exactly one fatal error, naming the score data file; the time line stays empty and no
        // cue plays.
        QCOMPARE(Fatals.size(), 1);
        QVERIFY2(Fatals[0].contains(QStringLiteral("成績累積データ.dat")), qPrintable(Fatals[0]));
        QCOMPARE(Line("TimeLine")->text(), QString());
        QVERIFY(Player.Played.isEmpty());
    }

    // At any window size every line keeps its longest text inside its own place, below the one above.
    void layoutHoldsTheLongestTexts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void layoutHoldsTheLongestTexts()
    {
        QFETCH(QSize, size);
        // Ten copies of one wide CJK character stand for the longest pupil name the line must
        // hold.
        TestSession().CurrentPupilName = QString(10, QChar(0x9F8D));
        TestSchool().Catalogue.LevelName[1] = QStringLiteral("レベル４－２");
        TestSchool().Criteria[1].PointRate = 1.25f;
        // A 0 s attempt with a 1.25 rate gives the widest points text; the other lines are then
        // set by hand to their longest texts.
        Attempt(1, 0);
        TestSession().LastAttempt.NewSchoolBest = true;
        Open();
        Screen->resize(size);
        // Lets the resize be applied to the children before their geometry is read.
        QCoreApplication::processEvents();
        Line("MessageLine")->setText(QStringLiteral("！！！最高新記録！！！"));
        Line("PassLine")->setText(QStringLiteral("次のレベルへ進みましょう"));
        Line("TodayTotalLine")->setText(QStringLiteral("（999回目)"));
        Line("TodayLevelLine")->setText(QStringLiteral(" (このレベル　999回目)"));
        Line("TimeLine")->setText(QStringLiteral("今の成績：99997秒"));
        const QStringList column{"TitleLine", "LevelLine", "PupilLine", "TimeLine", "PointsLine", "MessageLine", "PassLine"};
        const QRect area = Screen->rect();
        int bottom = 0;
        for (const QString& name : column) {
            QLabel* l = Screen->findChild<QLabel*>(name);
            const QRect g = l->geometry();
            QVERIFY2(area.contains(g), qPrintable(name));
            QVERIFY2(g.top() >= bottom, qPrintable(name));
            // Each label must start at or below the previous one's bottom, so the column never
            // overlaps.
            bottom = g.bottom();
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= g.width(), qPrintable(name + ": " + l->text()));
            QVERIFY2(l->fontMetrics().height() <= g.height(), qPrintable(name));
        }
        for (const char* name : {"TodayTotalLine", "TodayLevelLine"}) {
            QLabel* l = Line(name);
            QVERIFY(area.contains(l->geometry()));
            QVERIFY(!l->geometry().intersects(Line("TitleLine")->geometry()));
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), name);
        }
        for (const char* name : {"MenuButton", "RetryButton"}) {
            QPushButton* b = Button(name);
            QVERIFY(area.contains(b->geometry()));
            QVERIFY(b->geometry().top() > Line("PassLine")->geometry().bottom());
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
        }
        QVERIFY(!Button("MenuButton")->geometry().intersects(Button("RetryButton")->geometry()));
        auto* picture = Screen->findChild<QLabel*>("FinalLevelPicture");
        QVERIFY(area.contains(picture->geometry()));
        QVERIFY(picture->fontMetrics().horizontalAdvance(picture->text()) <= picture->contentsRect().width());
        // The background picture covers the whole design area.
        auto* background = Screen->findChild<QWidget*>("Background");
        // Scale is the screen's factor from its 1024×768 design size; the background may differ
        // from the scaled size by one pixel for rounding.
        const QSize design(qRound(1024 * Screen->Scale()), qRound(768 * Screen->Scale()));
        QVERIFY(qAbs(background->width() - design.width()) <= 1 && qAbs(background->height() - design.height()) <= 1);
        QVERIFY(area.contains(background->geometry()));
    }
};

QTEST_MAIN(TestAttemptEndScreen)
#include "tst_AttemptEndScreen.moc"
