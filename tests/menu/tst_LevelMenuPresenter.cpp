// The level menu's presenter without widgets, over a real installation and score file: what the
// menu shows after each of the user's actions.
#include "base/OleDate.h"
#include "menu/LevelMenuPresenter.h"
#include "records/ScoreRecord.h"
#include "support/AppCalls.h"
#include "support/MenuSchool.h"
#include "support/ManualClock.h"
#include "support/TestInstallation.h"
#include "support/TestScopes.h"
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Tests the level menu's presenter by driving its public calls and comparing what it exposes. Each
// test function writes score records through AppCalls, opens a presenter built by
// MenuSchool::NewMenu, then calls ChooseView, ChooseDisplay, ChoosePeriod, ChooseGrade, TakeKey or
// StartLevel. It checks the Screen returned by Shown(), the LevelChosen and BackChosen signals,
// and the saved spreadsheet file. init gives every test function and data row a fresh
// TestInstallation set up for three levels under a manual clock held at Now. Per-level flags are
// written as three-character strings of '0' and '1', level 1 first. These metatype declarations
// let QTest::addColumn and QFETCH carry the menu enums and record lists.
Q_DECLARE_METATYPE(MenuView)
Q_DECLARE_METATYPE(MenuDisplay)
Q_DECLARE_METATYPE(ListPeriod)
Q_DECLARE_METATYPE(ResultLists::DisplayMode)
Q_DECLARE_METATYPE(QList<ScoreRecord>)

namespace {
using MenuSchool::Now;
using MenuSchool::Record;

// `count` attempts of `pupil` on `level` today, `seconds` each.
QList<ScoreRecord> Attempts(int pupil, int level, int count, int seconds)
{
    // Builds the list by stepping the last argument of each Record by 0.01, so a count of 3 gives
    // 0.3, 0.31 and 0.32; a count of 0 gives an empty list.
    QList<ScoreRecord> records;
    for (int k = 0; k < count; ++k)
        records << Record(pupil, level, seconds, 0, 0.3 + k * 0.01);
    return records;
}

// Pupil 2 on level 1 last Sunday, pupil 1 today, pupil 3 timed out today, pupil 1 on level 2
// yesterday.
QList<ScoreRecord> Week()
{
    // Level 1 holds records of three pupils (2, 1 and 3), which is where the three rows on level 1
    // expected by several tests come from; level 2 holds only pupil 1's.
    return {Record(2, 1, 50, 4), Record(1, 1, 40), Record(3, 1, 99999), Record(1, 2, 45, 1)};
}

// "1" for every level 1 … 3 whose flag `of` is set.
template <class Flag> QString Flags(const LevelMenuPresenter& menu, Flag of)
{
    // Reads Columns by level number, so index 0 is never looked at; a flag set only on level 1
    // yields "100".
    QString text;
    for (int i = 1; i <= 3; ++i)
        text += of(menu.Shown().Columns[std::size_t(i)]) ? u'1' : u'0';
    return text;
}
} // namespace

// Runs every case against the widget-free presenter, with the installation, clock and presenter
// kept as members so that init and cleanup can renew them around each case.
class TestLevelMenuPresenter : public QObject {
    Q_OBJECT
    ManualClock Clock{Now};
    // Recreated in init, so no score file or catalogue change carries from one case to the next.
    std::unique_ptr<TestInstallation> Inst;
    // Reset in cleanup before ResetTestScopes, so the presenter is destroyed before the test
    // scopes are reset.
    std::unique_ptr<LevelMenuPresenter> Menu;

    // The menu as it opens after the name screen or an attempt, whose tables are up to date.
    void Create()
    {
        // Only builds the presenter, without Refresh, so it is not yet ready; the keys test uses
        // this to see what a not-ready menu does with a key.
        Menu = MenuSchool::NewMenu();
    }
    void Open()
    {
        // A failing QVERIFY in a helper returns from the helper only, but QtTest has already
        // marked the test function as failed.
        Create();
        Menu->Refresh();
        QVERIFY(Menu->IsReady());
    }
    // Returns a reference into the presenter's current screen, so each call sees the state after
    // the latest action.
    const LevelMenuPresenter::Screen& Shown() const { return Menu->Shown(); }
    // Indexed by level number 1 … 3, the same way Flags reads the columns.
    const LevelMenuPresenter::Column& Column(int level) const { return Menu->Shown().Columns[std::size_t(level)]; }
    // Collects the order panel's option texts in the order shown, for comparison with the
    // three-item lists in the data tables.
    QStringList OrderTexts() const
    {
        QStringList texts;
        for (const LevelMenuPresenter::OrderOption& o : Shown().Orders)
            texts << o.Text;
        return texts;
    }
    // The view of the order option that is chosen.
    std::optional<MenuView> OrderChosen() const
    {
        // Returns the view of the first checked option, and nullopt when none is checked; a second
        // checked option would not be seen.
        for (const LevelMenuPresenter::OrderOption& o : Shown().Orders)
            if (o.Checked)
                return o.View;
        return std::nullopt;
    }

private slots:
    // Runs before every test function and every data row, so each case starts from the same
    // three-level installation and clock.
    void init()
    {
        Inst = std::make_unique<TestInstallation>();
        QVERIFY(MenuSchool::ThreeLevels(*Inst, Clock));
    }
    // Runs after every case, even a failed one, so a case's session and school changes never reach
    // the next.
    void cleanup()
    {
        Menu.reset();
        ResetTestScopes();
    }

    // With the Week records and no user action, checks the whole opening screen: the view, the
    // display strip, the order options, the headings, which panels show, and each level's list.
    void opensOnTheAllTimePointsRanking()
    {
        AppCalls::WriteScoreRecords(Week());
        Open();
        QCOMPARE(Menu->View(), MenuView::AllTimePoints);
        QCOMPARE(Menu->Display(), ResultLists::PointsDisplay);
        QCOMPARE(Shown().DisplayChecked, std::optional<MenuDisplay>(MenuDisplay::Points));
        QCOMPARE(OrderChosen(), std::optional<MenuView>(MenuView::AllTimePoints));
        QCOMPARE(OrderTexts(), (QStringList{QStringLiteral("累計順"), QStringLiteral("本日順"), QStringLiteral("オール表示")}));
        QCOMPARE(Shown().ViewHeading, QStringLiteral("獲得ポイント（今まで順位）"));
        QCOMPARE(Shown().Title, QStringLiteral("ゾメ２"));
        QCOMPARE(Shown().TitlePointSize, 24.0);
        QCOMPARE(Shown().PupilHeading, QStringLiteral("小５ 山田太郎"));
        QCOMPARE(Shown().SchoolHeading, QStringLiteral("テスト小学校:1"));
        QCOMPARE(Shown().MinutesSinceSignIn, QStringLiteral("起動後20分"));
        QCOMPARE(Shown().GradeFilter, QStringLiteral("全学年"));
        QVERIFY(Shown().BackEnabled);
        QVERIFY(Shown().OrderPanelEnabled);
        QVERIFY(!Shown().WaitPanelShown);
        QVERIFY(!Shown().ListWaitPanelShown);
        QVERIFY(!Shown().PeriodSelectorShown);
        QVERIFY(!Shown().GraphButtonShown);
        QCOMPARE(Flags(*Menu, [](const auto& c) { return c.ListShown; }), QStringLiteral("111"));
        // Every level gets the same headers; its start caption carries the level number after '&',
        // which Qt uses as the mnemonic for that button.
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(Column(i).Name, TestSchool().Catalogue.LevelName[std::size_t(i)]);
            QCOMPARE(Column(i).StartCaption, QStringLiteral("ｽﾀｰﾄ(&%1)").arg(i));
            QCOMPARE(Column(i).TodayHeader, QStringLiteral("今日"));
            QCOMPARE(Column(i).AllTimeHeader, QStringLiteral("今まで"));
        }
        // Every listed pupil, the leader first, the pupil marked; the row above the pupil's comes
        // into view, none when the pupil leads.
        QCOMPARE(Column(1).Rows.size(), 3);
        // On failure QVERIFY2 prints all rows joined by '|', so the actual list can be read from
        // the test log.
        QVERIFY2(Column(1).Rows[0].contains(QStringLiteral("●山田")), qPrintable(Column(1).Rows.join('|')));
        QCOMPARE(Column(1).RowInView, -1);
    }

    // The figures of each column and the heading's total, as the tables stand when the menu opens.
    void columnFigures_data()
    {
        // Each row names the level whose column is checked; the totals strings are compared whole,
        // so a change in their layout shows here.
        QTest::addColumn<QList<ScoreRecord>>("records");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("attemptsToday");
        QTest::addColumn<QString>("todayTotal");
        QTest::addColumn<QString>("todayTotals");
        QTest::addColumn<QString>("allTimeTotals");
        QTest::addColumn<QString>("judgeWindow");
        QTest::addColumn<QString>("targets");
        QTest::newRow("no attempt at all") << QList<ScoreRecord>{} << 1 << 0 << "本日総回数＝0回" << "-----" << "------"
                                           << "最近7日=0回 / 0点" << "目標=60秒 2回/20点(×1)";
        // The row names give the days: the level 1 record is yesterday's, the level 2 record is
        // today's. Level 1 therefore shows no figures for today but one attempt in its all-time
        // and 7-day figures.
        QTest::newRow("yesterday's attempt") << QList<ScoreRecord>{Record(1, 1, 30, 1), Record(1, 2, 45)} << 1
                                             << 1 << "本日総回数＝1回" << "-----" << "1回/11点" << "最近7日=1回 / 11点"
                                             << "目標=60秒 2回/20点(×1)";
        // Same records as the row above but with level 2 checked: its one attempt of today appears
        // in the today, all-time and 7-day figures alike. The heading's total is 1 in both rows.
        QTest::newRow("today's attempt") << QList<ScoreRecord>{Record(1, 1, 30, 1), Record(1, 2, 45)} << 2
                                         << 1 << "本日総回数＝1回" << "1回/7点" << "1回/7点" << "最近7日=1回 / 7点"
                                         << "目標=60秒 --------";
        // Pupil 2's record on level 3 leaves the current pupil's figures at zero and the level's
        // own targets in place.
        QTest::newRow("another pupil's attempts count not") << QList<ScoreRecord>{Record(2, 3, 30)} << 3
                                                            << 0 << "本日総回数＝0回" << "-----" << "------"
                                                            << "最近7日=0回 / 0点" << "目標=60秒 5回/100点(×1)";
    }
    // Writes the records before Open, so the figures are those computed when the menu first
    // refreshes.
    void columnFigures()
    {
        QFETCH(QList<ScoreRecord>, records);
        QFETCH(int, level);
        QFETCH(int, attemptsToday);
        QFETCH(QString, todayTotal);
        QFETCH(QString, todayTotals);
        QFETCH(QString, allTimeTotals);
        QFETCH(QString, judgeWindow);
        QFETCH(QString, targets);
        AppCalls::WriteScoreRecords(records);
        Open();
        QCOMPARE(Shown().TodayTotal, todayTotal);
        QCOMPARE(Column(level).TodayTotals, todayTotals);
        QCOMPARE(Column(level).AllTimeTotals, allTimeTotals);
        QCOMPARE(Column(level).JudgeWindow, judgeWindow);
        QCOMPARE(Column(level).Targets, targets);
        // Also checks the school's own count of today's attempts for the signed-in pupil. The cast
        // to qint16 gives both sides of QCOMPARE the same type.
        QCOMPARE(TestSchool().Results.TodayTotal(TestSession().CurrentPupil), qint16(attemptsToday));
    }

    // Which levels start and which are barred for overdoing; a pass of the final level lifts the
    // bars.
    void starts_data()
    {
        // With the criteria set up in init, three attempts on level 1 bar it and make level 2 the
        // first that starts, while two do not.
        QTest::addColumn<QList<ScoreRecord>>("records");
        QTest::addColumn<QString>("enabled");  // levels 1 2 3
        QTest::addColumn<QString>("barred");
        QTest::addColumn<int>("firstStarting");
        QTest::addColumn<bool>("finalCleared");
        QTest::newRow("nothing done") << QList<ScoreRecord>{} << "111" << "000" << 1 << false;
        QTest::newRow("two attempts on level 1") << Attempts(1, 1, 2, 50) << "111" << "000" << 1 << false;
        QTest::newRow("three attempts bar level 1") << Attempts(1, 1, 3, 50) << "011" << "100" << 2 << false;
        QTest::newRow("another pupil's attempts bar nothing") << Attempts(2, 1, 3, 50) << "111" << "000" << 1 << false;
        // Five 10-second attempts on level 3 pass the final level, and the expected strings show
        // that this lifts level 1's bar despite its three attempts.
        QTest::newRow("the final level passed: no bar")
            << Attempts(1, 1, 3, 50) + Attempts(1, 3, 5, 10) << "111" << "000" << 1 << true;
    }
    // Each row's records are written before Open, so the bars are worked out when the menu first
    // refreshes.
    void starts()
    {
        QFETCH(QList<ScoreRecord>, records);
        QFETCH(QString, enabled);
        QFETCH(QString, barred);
        QFETCH(int, firstStarting);
        QFETCH(bool, finalCleared);
        AppCalls::WriteScoreRecords(records);
        Open();
        QCOMPARE(Flags(*Menu, [](const auto& c) { return c.StartEnabled; }), enabled);
        QCOMPARE(Flags(*Menu, [](const auto& c) { return c.Barred; }), barred);
        // Checks the mark text only on barred columns; rows without a bar skip this loop.
        for (int i = 1; i <= 3; ++i)
            if (Column(i).Barred)
                QCOMPARE(Column(i).MarkText, QStringLiteral("やりすぎ禁止"));
        QCOMPARE(Menu->FirstStartingLevel(), firstStarting);
        QCOMPARE(AppCalls::Passed(3, TestSession().CurrentPupil), finalCleared);

        // A barred level starts neither from its button nor from its name.
        QSignalSpy started(Menu.get(), &LevelMenuPresenter::LevelChosen);
        for (int i = 1; i <= 3; ++i)
            if (Column(i).Barred) {
                Menu->StartLevel(i);
                Menu->StartLevelFromName(i);
            }
        QCOMPARE(started.size(), 0);
    }

    // A level whose name holds 練 is practice: never barred, no results or targets shown, in any
    // view, and no pass line: its target and lowest times become 600 s when the menu opens.
    void practiceLevels_data()
    {
        // resultsShown is one flag per level; practice 0 renames no level, so every level shows.
        QTest::addColumn<int>("practice");
        QTest::addColumn<MenuView>("view");
        QTest::addColumn<QString>("resultsShown");  // levels 1 2 3
        QTest::newRow("level 1, opening view") << 1 << MenuView::AllTimePoints << "011";
        QTest::newRow("level 1, best times") << 1 << MenuView::BestTimes << "011";
        QTest::newRow("level 2, today's attempts") << 2 << MenuView::TodaysAttempts << "101";
        QTest::newRow("level 3, time history") << 3 << MenuView::TimeHistory << "110";
        QTest::newRow("none") << 0 << MenuView::BestTimes << "111";
    }
    void practiceLevels()
    {
        QFETCH(int, practice);
        QFETCH(MenuView, view);
        QFETCH(QString, resultsShown);
        // Renamed before Open, so the refresh that opens the menu already sees the 練 name.
        if (practice)
            TestSchool().Catalogue.LevelName[std::size_t(practice)] = QStringLiteral("レベル%1練習").arg(practice);
        // Enough to bar every level that can be barred.
        AppCalls::WriteScoreRecords(Attempts(1, 1, 3, 50) + Attempts(1, 2, 3, 50));
        // Criteria are indexed by level; setting level 2's ban count to 3 makes its three attempts
        // meet it as level 1's do. Level 3 gets no attempts and stays unbarred.
        TestSchool().Criteria[2].BanCount = CriteriaValue::FromNumber(3);
        Open();
        // The menu opens on AllTimePoints, so the view is only changed for the other rows.
        if (view != MenuView::AllTimePoints)
            Menu->ChooseView(view);
        // Result and list visibility must match in every view; only the practice column has both
        // off.
        QCOMPARE(Flags(*Menu, [](const auto& c) { return c.ResultsShown; }), resultsShown);
        QCOMPARE(Flags(*Menu, [](const auto& c) { return c.ListShown; }), resultsShown);
        for (int i = 1; i <= 3; ++i) {
            const PassCriteria& c = TestSchool().Criteria[std::size_t(i)];
            // Only the practice level's criteria have both target and lowest time at 600 after
            // opening; with practice 0 no level has.
            QCOMPARE(c.TargetTime == 600 && c.LowestTime == 600, i == practice);
            if (i == practice) {
                QVERIFY(Column(i).StartEnabled);
                QVERIFY(!Column(i).Barred);
            }
        }
    }

    // The order panel's options and the display strip, from the opening view.
    void views_data()
    {
        // rows counts level 1's list over the Week records. Today's attempts list two of its three
        // records (pupil 2's is last Sunday's), and today's points and the time history list one.
        QTest::addColumn<MenuView>("view");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<ResultLists::DisplayMode>("display");
        QTest::addColumn<MenuDisplay>("displayChecked");
        QTest::addColumn<QStringList>("orderTexts");
        QTest::addColumn<int>("rows");  // on level 1
        QTest::addColumn<QString>("firstRow");  // its start
        QTest::addColumn<bool>("periodSelector");
        QTest::addColumn<bool>("graphButton");
        const QStringList times{QStringLiteral("BEST表示"), QStringLiteral("本日のみ"), QStringLiteral("オール表示")};
        const QStringList opening{QStringLiteral("累計順"), QStringLiteral("本日順"), QStringLiteral("オール表示")};
        // firstRow is matched as a prefix, so only the start of the first row has to be exact,
        // including its leading blanks.
        QTest::newRow("best times") << MenuView::BestTimes << "ベスト成績" << ResultLists::TimeDisplay << MenuDisplay::Times
                                    << times << 3 << " 1●山田太郎" << false << false;
        QTest::newRow("today's attempts") << MenuView::TodaysAttempts << "本日の成績" << ResultLists::TimeDisplay
                                          << MenuDisplay::Times << times << 2 << "  40秒 09:00●山田太郎" << false << false;
        QTest::newRow("a period's attempts, points first") << MenuView::PeriodAttempts << "" << ResultLists::PointsDisplay
                                                           << MenuDisplay::Points << opening << 3 << "    5 12/06"
                                                           << true << false;
        QTest::newRow("all-time points") << MenuView::AllTimePoints << "獲得ポイント（今まで順位）"
                                         << ResultLists::PointsDisplay << MenuDisplay::Points << opening << 3
                                         << " 1●山田太郎" << false << false;
        QTest::newRow("today's points") << MenuView::TodaysPoints << "獲得ポイント（今日の順位）"
                                        << ResultLists::PointsDisplay << MenuDisplay::Points << opening << 1
                                        << " 1●山田太郎" << false << false;
        // The time history keeps the display the options belong to.
        QTest::newRow("time history") << MenuView::TimeHistory << "個人別ﾀｲﾑ" << ResultLists::PointsDisplay
                                      << MenuDisplay::TimeHistory << opening << 1 << "2026/12/10 9:00:00  40秒"
                                      << false << true;
    }
    // Chooses the view after opening, so each row also checks that leaving the opening view
    // restores the lists and starts.
    void views()
    {
        QFETCH(MenuView, view);
        QFETCH(QString, heading);
        QFETCH(ResultLists::DisplayMode, display);
        QFETCH(MenuDisplay, displayChecked);
        QFETCH(QStringList, orderTexts);
        QFETCH(int, rows);
        QFETCH(QString, firstRow);
        QFETCH(bool, periodSelector);
        QFETCH(bool, graphButton);
        AppCalls::WriteScoreRecords(Week());
        Open();
        Menu->ChooseView(view);
        QCOMPARE(Menu->View(), view);
        QCOMPARE(Shown().ViewHeading, heading);
        QCOMPARE(Menu->Display(), display);
        QCOMPARE(Shown().DisplayChecked, std::optional<MenuDisplay>(displayChecked));
        // The time history is chosen from the display strip, not from the order panel, so its
        // order choice is not checked.
        if (view != MenuView::TimeHistory)
            QCOMPARE(OrderChosen(), std::optional<MenuView>(view));
        QCOMPARE(OrderTexts(), orderTexts);
        QCOMPARE(Column(1).Rows.size(), rows);
        QVERIFY2(Column(1).Rows.value(0).startsWith(firstRow), qPrintable(Column(1).Rows.join('|')));
        QCOMPARE(Shown().PeriodSelectorShown, periodSelector);
        QCOMPARE(Shown().GraphButtonShown, graphButton);
        // Built and shown: the lists, the starts and the way back are there again.
        QVERIFY(!Shown().ListWaitPanelShown);
        QVERIFY(Shown().BackEnabled);
        QCOMPARE(Flags(*Menu, [](const auto& c) { return c.ListShown; }), QStringLiteral("111"));
        QCOMPARE(Flags(*Menu, [](const auto& c) { return c.StartEnabled; }), QStringLiteral("111"));
        QVERIFY(Menu->IsReady());
    }

    // The time and the points display: the option chosen stays, its view follows the display.
    void timeOrPoints_data()
    {
        // lastRowEnd empty means the rows are not checked. Otherwise the second of level 1's three
        // rows is compared, by its end.
        QTest::addColumn<MenuView>("first");
        QTest::addColumn<MenuDisplay>("display");
        QTest::addColumn<MenuView>("view");
        QTest::addColumn<QStringList>("orderTexts");
        QTest::addColumn<QString>("lastRowEnd");  // level 1's last row, pupil 3's failed attempt aside
        const QStringList times{QStringLiteral("BEST表示"), QStringLiteral("本日のみ"), QStringLiteral("オール表示")};
        const QStringList points{QStringLiteral("合計累計"), QStringLiteral("合計本日"), QStringLiteral("すべて")};
        // A display change maps the view to the matching one of the other display: all-time points
        // becomes best times, and today's attempts become today's points.
        QTest::newRow("all-time points to best times") << MenuView::AllTimePoints << MenuDisplay::Times
                                                       << MenuView::BestTimes << times << "";
        QTest::newRow("today's attempts to today's points") << MenuView::TodaysAttempts << MenuDisplay::Points
                                                            << MenuView::TodaysPoints << points << "";
        // A period's attempts: the time first and the points last, or the other way round.
        QTest::newRow("a period's attempts to points") << MenuView::PeriodAttempts << MenuDisplay::Points
                                                       << MenuView::PeriodAttempts << points << "40秒";
        QTest::newRow("a period's attempts to times") << MenuView::PeriodAttempts << MenuDisplay::Times
                                                      << MenuView::PeriodAttempts << times << "6";
    }
    // The view is chosen first and the display second, which is the order in which a user reaches
    // these states.
    void timeOrPoints()
    {
        QFETCH(MenuView, first);
        QFETCH(MenuDisplay, display);
        QFETCH(MenuView, view);
        QFETCH(QStringList, orderTexts);
        QFETCH(QString, lastRowEnd);
        AppCalls::WriteScoreRecords(Week());
        Open();
        Menu->ChooseView(first);
        Menu->ChooseDisplay(display);
        QCOMPARE(Menu->View(), view);
        QCOMPARE(Shown().DisplayChecked, std::optional<MenuDisplay>(display));
        QCOMPARE(OrderTexts(), orderTexts);
        if (!lastRowEnd.isEmpty()) {
            const QStringList rows = Column(1).Rows;
            QCOMPARE(rows.size(), 3);
            QVERIFY2(rows[1].endsWith(lastRowEnd), qPrintable(rows.join('|')));
        }
    }

    // The period selector counts while the period's option is chosen: this week is Monday to
    // today, a Thursday.
    void periods_data()
    {
        // The day counts follow the clock: Monday to Thursday is 4 days, since last week adds 7 to
        // make 11, then 30, 365 and 3650. This week drops pupil 2's attempt of last Sunday, so
        // level 1 lists 2 rows.
        QTest::addColumn<bool>("periodChosen");
        QTest::addColumn<ListPeriod>("period");
        QTest::addColumn<ListPeriod>("shown");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("rows");
        QTest::newRow("opening period") << true << ListPeriod::Month << ListPeriod::Month << 30 << 3;
        QTest::newRow("this week") << true << ListPeriod::ThisWeek << ListPeriod::ThisWeek << 4 << 2;
        QTest::newRow("since last week") << true << ListPeriod::SinceLastWeek << ListPeriod::SinceLastWeek << 11 << 3;
        QTest::newRow("a year") << true << ListPeriod::Year << ListPeriod::Year << 365 << 3;
        QTest::newRow("ten years") << true << ListPeriod::TenYears << ListPeriod::TenYears << 3650 << 3;
        // A period chosen while another view is shown is not applied: the period stays Month, the
        // day count reads 0, and the 2 rows are today's attempts.
        QTest::newRow("another option chosen") << false << ListPeriod::ThisWeek << ListPeriod::Month << 0 << 2;
    }
    // The view is chosen before the period, so the period is either applied to the period view or
    // ignored.
    void periods()
    {
        QFETCH(bool, periodChosen);
        QFETCH(ListPeriod, period);
        QFETCH(ListPeriod, shown);
        QFETCH(int, days);
        QFETCH(int, rows);
        AppCalls::WriteScoreRecords(Week());
        Open();
        Menu->ChooseView(periodChosen ? MenuView::PeriodAttempts : MenuView::TodaysAttempts);
        Menu->ChoosePeriod(period);
        QCOMPARE(Menu->Period(), shown);
        QCOMPARE(Menu->PeriodDays(), days);
        QCOMPARE(Column(1).Rows.size(), rows);
        QCOMPARE(Shown().PeriodSelectorShown, periodChosen);
    }

    // Compares the static choice list twice, once for its texts and once for its periods, both in
    // list order. The opening text must be the third choice's, the month, which matches the
    // opening period in periods_data.
    void periodChoicesInTheirOrder()
    {
        QStringList texts;
        QList<ListPeriod> periods;
        for (const LevelMenuPresenter::PeriodChoice& choice : LevelMenuPresenter::PeriodChoices()) {
            texts << choice.Text;
            periods << choice.Period;
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("　　　今週の全成績"), QStringLiteral("　　先週からの全成績"),
                                     QStringLiteral("　　１ヶ月間の全成績"), QStringLiteral("　　１年間の全成績"),
                                     QStringLiteral("　　今までの全成績\"")}));
        QCOMPARE(periods, (QList<ListPeriod>{ListPeriod::ThisWeek, ListPeriod::SinceLastWeek, ListPeriod::Month,
                                             ListPeriod::Year, ListPeriod::TenYears}));
        QCOMPARE(LevelMenuPresenter::OpeningPeriodText(), texts[2]);
    }

    // A grade chosen builds the lists again for its pupils, in the time display if it is the
    // strip's option, else in the points display; the strip's option and the name screen's
    // grade stay as they are.
    void gradeChosen_data()
    {
        // rows is level 1's list once the grade filter is applied to the Week records: one row for
        // a sixth-grader, two for fifth-graders and all three for every grade.
        QTest::addColumn<MenuView>("first");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<ResultLists::DisplayMode>("display");
        QTest::addColumn<MenuDisplay>("displayChecked");
        QTest::addColumn<int>("rows");
        QTest::newRow("time history, a sixth-grader") << MenuView::TimeHistory << "小６" << ResultLists::PointsDisplay
                                                      << MenuDisplay::TimeHistory << 1;
        QTest::newRow("best times, fifth-graders") << MenuView::BestTimes << "小５" << ResultLists::TimeDisplay
                                                   << MenuDisplay::Times << 2;
        QTest::newRow("all-time points, every grade") << MenuView::AllTimePoints << "全学年" << ResultLists::PointsDisplay
                                                      << MenuDisplay::Points << 3;
    }
    // The grade is chosen after the view, so each row shows which display the rebuild keeps or
    // falls back to.
    void gradeChosen()
    {
        QFETCH(MenuView, first);
        QFETCH(QString, grade);
        QFETCH(ResultLists::DisplayMode, display);
        QFETCH(MenuDisplay, displayChecked);
        QFETCH(int, rows);
        AppCalls::WriteScoreRecords(Week());
        Open();
        Menu->ChooseView(first);
        Menu->ChooseGrade(grade);
        QCOMPARE(Menu->GradeFilter(), grade);
        QCOMPARE(Menu->Display(), display);
        QCOMPARE(Shown().DisplayChecked, std::optional<MenuDisplay>(displayChecked));
        // The graph button stays hidden after a grade is chosen, even from the time history that
        // showed it.
        QVERIFY(!Shown().GraphButtonShown);
        QCOMPARE(Column(1).Rows.size(), rows);
        // The filter belongs to the presenter; the session's grade text keeps its opening value.
        QCOMPARE(TestSession().GradeFilterText, QStringLiteral("全学年"));
    }

    // A grade typed and not chosen counts when the lists are next built.
    void gradeEditedCountsAtTheNextBuild()
    {
        // Editing alone leaves the three rows in place; the next build, caused here by choosing a
        // view, applies the typed grade and level 1 drops to one row.
        AppCalls::WriteScoreRecords(Week());
        Open();
        Menu->EditGradeFilter(QStringLiteral("小６"));
        QCOMPARE(Column(1).Rows.size(), 3);
        Menu->ChooseView(MenuView::BestTimes);
        QCOMPARE(Column(1).Rows.size(), 1);
    }

    // The teacher (the pupil 先生, blanks aside) has the data button; any name containing 先生
    // prints the graph.
    void teacherOnlyControls_data()
    {
        // teacher needs the trimmed name to equal 先生, while prints only needs the name to contain
        // it; the last row separates the two rules.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<bool>("prints");
        QTest::newRow("先生") << "先生" << true << true;
        QTest::newRow("先生 with blanks") << " 先生    " << true << true;
        QTest::newRow("a pupil") << "山田太郎" << false << false;
        QTest::newRow("a name containing 先生") << "山田先生" << false << true;
    }
    void teacherOnlyControls()
    {
        QFETCH(QString, name);
        QFETCH(bool, teacher);
        QFETCH(bool, prints);
        TestSession().CurrentPupilName = name;
        Open();
        QCOMPARE(Shown().TeacherButtonShown, teacher);
        QCOMPARE(Menu->Graph().PrintAllowed(), prints);
    }

    // No level starts while the teacher panel is open.
    void teacherPanelHoldsTheStarts()
    {
        // The name is set before Open, so the teacher button and panel are available from the
        // first refresh.
        TestSession().CurrentPupilName = QStringLiteral("先生");
        Open();
        QSignalSpy started(Menu.get(), &LevelMenuPresenter::LevelChosen);
        Menu->OpenTeacherPanel();
        QVERIFY(Shown().TeacherPanelOpen);
        // The key is still taken while the panel is open, but no level is chosen from it.
        QVERIFY(Menu->TakeKey(QStringLiteral("1")));
        Menu->StartLevel(2);
        Menu->StartLevelFromName(3);
        QCOMPARE(started.size(), 0);
        Menu->CloseTeacherPanel();
        QVERIFY(!Shown().TeacherPanelOpen);
        // Closing the panel lets starts through again: one LevelChosen is emitted, carrying level
        // 2 as its argument.
        Menu->StartLevel(2);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0][0].toInt(), 2);
    }

    void keys_data()
    {
        // taken is what TakeKey returns. Keys '1' … '9' and 'a' name levels, so '4' and 'a' are
        // taken but start nothing with three levels. '0' goes back, while an unknown key or no
        // text is left to others.
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("level");  // 0: no level starts
        QTest::addColumn<bool>("back");
        QTest::newRow("2 starts level 2") << true << "2" << true << 2 << false;
        QTest::newRow("1 starts level 1") << true << "1" << true << 1 << false;
        QTest::newRow("4 is beyond the levels") << true << "4" << true << 0 << false;
        QTest::newRow("a is level 10") << true << "a" << true << 0 << false;
        QTest::newRow("0 goes back") << true << "0" << true << 0 << true;
        QTest::newRow("x is not the menu's") << true << "x" << false << 0 << false;
        QTest::newRow("no text") << true << "" << false << 0 << false;
        QTest::newRow("not ready: 1 swallowed") << false << "1" << true << 0 << false;
        QTest::newRow("not ready: 0 swallowed") << false << "0" << true << 0 << false;
    }
    void keys()
    {
        QFETCH(bool, ready);
        QFETCH(QString, key);
        QFETCH(bool, taken);
        QFETCH(int, level);
        QFETCH(bool, back);
        // The not-ready rows use a menu that was never refreshed; there, key '1' and key '0' are
        // taken and nothing is emitted.
        if (ready)
            Open();
        else
            Create();
        // Both spies are set up before the key, so each counts only what this one key causes.
        QSignalSpy started(Menu.get(), &LevelMenuPresenter::LevelChosen);
        QSignalSpy backed(Menu.get(), &LevelMenuPresenter::BackChosen);
        QCOMPARE(Menu->TakeKey(key), taken);
        QCOMPARE(started.size(), level ? 1 : 0);
        if (level) {
            QCOMPARE(started[0][0].toInt(), level);
            QVERIFY(Shown().WaitPanelShown);
            // Once a level is starting the menu takes no more keys.
            QVERIFY(!Menu->IsReady());
            // After a start the menu stays not ready, so the same key is taken again without a
            // second LevelChosen.
            QVERIFY(Menu->TakeKey(key));
            QCOMPARE(started.size(), 1);
        }
        QCOMPARE(backed.size(), back ? 1 : 0);
        // Going back also brings up the wait panel.
        if (back)
            QVERIFY(Shown().WaitPanelShown);
    }

    // The start button brings up the wait panel, the level's name does not.
    void startWaitPanel_data()
    {
        QTest::addColumn<bool>("fromName");
        QTest::newRow("button") << false;
        QTest::newRow("name") << true;
    }
    void startWaitPanel()
    {
        // Both ways must emit LevelChosen with level 3; only the wait panel tells them apart.
        QFETCH(bool, fromName);
        Open();
        QSignalSpy started(Menu.get(), &LevelMenuPresenter::LevelChosen);
        if (fromName)
            Menu->StartLevelFromName(3);
        else
            Menu->StartLevel(3);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0][0].toInt(), 3);
        QCOMPARE(Shown().WaitPanelShown, !fromName);
    }

    // The teacher's results for a spreadsheet: offered under today's date, saved with the tables
    // as of now.
    void resultsForASpreadsheet_data()
    {
        // folderThere false points the file into a subfolder that is never created, so saving must
        // fail.
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("saved") << true;
        QTest::newRow("no such folder") << false;
    }
    void resultsForASpreadsheet()
    {
        QFETCH(bool, folderThere);
        TestSession().CurrentPupilName = QStringLiteral("先生");
        AppCalls::WriteScoreRecords({Record(1, 1, 30, 1)});
        Open();
        // The file name comes from the manual clock's date, so it is fixed for every run.
        QCOMPARE(Menu->ResultsFileName(), QStringLiteral("成績_20261210.csv"));
        // An attempt since the menu opened is in the file.
        AppCalls::WriteScoreRecords({Record(1, 1, 30, 1), Record(2, 1, 60)});
        // The temporary folder and anything saved in it are removed when it goes out of scope.
        QTemporaryDir dir;
        const QString file = dir.filePath((folderThere ? QString() : QStringLiteral("gone/")) + Menu->ResultsFileName());
        // The notice reports failure through Problem; no file is expected in that case, and the
        // function returns before the contents are read.
        const LevelMenuPresenter::Notice notice = Menu->SaveResultsForSpreadsheet(file);
        QCOMPARE(notice.Problem, !folderThere);
        QCOMPARE(QFile::exists(file), folderThere);
        if (!folderThere)
            return;
        // The success text gives the path with native separators, so it matches on every platform.
        QCOMPARE(notice.Text, QStringLiteral("成績を保存しました。\n") + QDir::toNativeSeparators(file));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        // The file begins with the UTF-8 byte order mark followed by the header row; the checks
        // after it only look for the two pupils' rows by number and name.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFpupil,name,grade,level,"));
        QVERIFY(bytes.contains(QStringLiteral("1,山田太郎,").toUtf8()));
        QVERIFY(bytes.contains(QStringLiteral("2,佐藤花子,").toUtf8()));
    }

    // While the lists are built, the starts and the way back wait and the lists are hidden.
    void buildingHoldsTheStarts()
    {
        // Opens with the Week records so that choosing a view has lists to build.
        AppCalls::WriteScoreRecords(Week());
        Open();
        QList<bool> seen;
        // Records one flag for each ShowNow emitted while the list wait panel shows: whether back,
        // level 1's start or level 1's list was on at that moment.
        connect(Menu.get(), &LevelMenuPresenter::ShowNow, this, [this, &seen] {
            if (Shown().ListWaitPanelShown)
                seen << (Shown().BackEnabled || Column(1).StartEnabled || Column(1).ListShown);
        });
        Menu->ChooseView(MenuView::TodaysAttempts);
        // An empty list would mean no screen was ever shown mid-build, so the check below would
        // prove nothing.
        QVERIFY(!seen.isEmpty());
        QVERIFY(!seen.contains(true));
    }
};

// Runs the cases under a QCoreApplication without widgets. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLevelMenuPresenter)
#include "tst_LevelMenuPresenter.moc"
