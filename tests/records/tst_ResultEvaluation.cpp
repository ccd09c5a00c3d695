/*
 * Tests the scoring rules: points per attempt, the day windows and counts that ComputeResultTables
 * builds into TestSchool().Results, the pass and overdoing rules, the flags RecordAttempt sets,
 * and the grade marks. init resets the shared scopes, writes a fresh installation into TestSchool,
 * points TestEnv at a manual clock fixed at Now, and makes waits return at once. Tests set
 * criteria through SetLevel, write records through AppCalls, and rebuild the tables before reading
 * them. Record builds an attempt at a quarter of the day on a chosen OLE day, and FirstDifference
 * reports the first cell in which two sets of tables disagree.
 */
#include "records/Points.h"
#include "support/AppCalls.h"
#include "records/ResultEvaluation.h"
#include "records/ScoreFile.h"
#include "support/TestScopes.h"
#include "base/OleDate.h"
#include "support/ManualClock.h"
#include "support/TestInstallation.h"
#include <QtTest>

// Declaring the metatype lets CriteriaValue serve as a QTest data column.
Q_DECLARE_METATYPE(CriteriaValue)

namespace {
const QDateTime Now(QDate(2026, 12, 10), QTime(10, 30, 0));
const double Today = 46366; // 2026-12-10 as an OLE date

ScoreRecord Record(qint16 pupil, qint16 level, qint32 seconds, double date = Today)
{
    ScoreRecord r;
    r.Date = date;
    // As an OLE day fraction, 0.25 is 6:00, which is before Now's 10:30.
    r.TimeOfDay = 0.25;
    r.Pupil = pupil;
    r.Level = level;
    r.Seconds = seconds;
    return r;
}

// The target is written to both TargetTime and LowestTime; both day windows default to 7 days.
void SetLevel(int level, qint32 target, float rate, double judgeDays = 7, double banDays = 7)
{
    PassCriteria& c = TestSchool().Criteria[level];
    c.TargetTime = target;
    c.LowestTime = target;
    c.PointRate = rate;
    c.JudgeDays = CriteriaValue::FromNumber(judgeDays);
    c.BanDays = CriteriaValue::FromNumber(banDays);
}

// Levels are scanned in the outer loop and pupils in the inner one; the result is the first
// differing cell, e.g. "TodayPoints[2][9]: 11 against 0", or an empty string when the tables
// match.
template <typename T>
QString FirstDifference(const char* name, const LevelPupilTable<T>& a, const LevelPupilTable<T>& b)
{
    for (int l = 0; l < LevelPupilTable<T>::Levels; ++l)
        for (int p = 0; p < LevelPupilTable<T>::Pupils; ++p)
            if (a(l, p) != b(l, p))
                return QStringLiteral("%1[%2][%3]: %4 against %5").arg(name).arg(l).arg(p).arg(a(l, p)).arg(b(l, p));
    return QString();
}

QString FirstDifference(const ResultTables& a, const ResultTables& b)
{
    QString d;
    // All eight comparisons are built before the loop runs, and only the first non-empty one, in
    // this listed order, is kept.
    for (const QString& one : {FirstDifference("AttemptCount", a.AttemptCount, b.AttemptCount),
                               FirstDifference("TotalPoints", a.TotalPoints, b.TotalPoints),
                               FirstDifference("JudgeCount", a.JudgeCount, b.JudgeCount),
                               FirstDifference("JudgePoints", a.JudgePoints, b.JudgePoints),
                               FirstDifference("BanWindowCount", a.BanWindowCount, b.BanWindowCount),
                               FirstDifference("BanWindowPoints", a.BanWindowPoints, b.BanWindowPoints),
                               FirstDifference("TodayCount", a.TodayCount, b.TodayCount),
                               FirstDifference("TodayPoints", a.TodayPoints, b.TodayPoints)})
        if (d.isEmpty())
            d = one;
    return d;
}
} // namespace

class TestResultEvaluation : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ResetTestScopes();
        Install = std::make_unique<TestInstallation>();
        Install->ApplyTo(TestSchool());
        Clock.Set(Now);
        // The environment keeps a pointer to the member Clock, which lives as long as the test
        // object.
        TestEnv().TheClock = &Clock;
        // A no-op Wait lets any code that pauses run without delay.
        TestEnv().Wait = [](int) {};
    }

    void points_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<float>("rate");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("points");
        // On a 60 s target at rate 1: 60 s scores 5, 30 s scores 11 and 0 s scores 55; one second
        // over the target drops to 4, and twice the target gives 1.
        QTest::newRow("on the target") << 60 << 1.0f << 60 << 5;
        QTest::newRow("half the target") << 60 << 1.0f << 30 << 11;
        QTest::newRow("no time at all") << 60 << 1.0f << 0 << 55;
        QTest::newRow("just over") << 60 << 1.0f << 61 << 4;
        QTest::newRow("under twice") << 60 << 1.0f << 119 << 4;
        QTest::newRow("twice") << 60 << 1.0f << 120 << 1;
        QTest::newRow("ten times") << 60 << 1.0f << 600 << 0;
        // 6000 s on a 1000 s target still scores 1, while 99999 scores 0 even when it equals the
        // target.
        QTest::newRow("6000 s still scores by the formula") << 1000 << 1.0f << 6000 << 1;
        QTest::newRow("timed out") << 60 << 1.0f << 99999 << 0;
        QTest::newRow("timed out on a long target") << 99999 << 1.0f << 99999 << 0;
        // 1200 and 1234 s both give 43, so the digits after the first three do not change the
        // score.
        QTest::newRow("first three digits") << 1500 << 1.0f << 1200 << 43;
        QTest::newRow("first three digits of 1234") << 1500 << 1.0f << 1234 << 43;
        QTest::newRow("rate 1.5") << 60 << 1.5f << 30 << 16;
        QTest::newRow("rate 0.7 on 10 points") << 60 << 0.7f << 32 << 7;
        QTest::newRow("rate 0") << 60 << 0.0f << 0 << 0;
        QTest::newRow("no target, longer attempt") << 0 << 1.0f << 5 << 0;
        QTest::newRow("no target, zero seconds") << 0 << 1.0f << 0 << 0;
        QTest::newRow("huge target") << 2147483647 << 1.0f << 2147483647 << 0;
    }
    void points()
    {
        QFETCH(int, target);
        QFETCH(float, rate);
        QFETCH(int, seconds);
        SetLevel(2, target, rate);
        // The points are cast to int because the data column is int.
        QTEST(int(Points::AttemptPoints(TestSchool().Criteria[2], seconds)), "points");
    }

    void dayWindows_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<CriteriaValue>("days");
        QTest::addColumn<bool>("inside");
        // An N-day window holds attempts made fewer than N days ago: 7 takes in six days ago but
        // not seven, and 0, an empty value or a text value takes in nothing, not even today.
        QTest::newRow("7 days: six days ago") << 6 << CriteriaValue::FromNumber(7) << true;
        QTest::newRow("7 days: seven days ago") << 7 << CriteriaValue::FromNumber(7) << false;
        QTest::newRow("7 days: today") << 0 << CriteriaValue::FromNumber(7) << true;
        QTest::newRow("0 days: today") << 0 << CriteriaValue::FromNumber(0) << false;
        QTest::newRow("1 day: today") << 0 << CriteriaValue::FromNumber(1) << true;
        QTest::newRow("1 day: yesterday") << 1 << CriteriaValue::FromNumber(1) << false;
        QTest::newRow("empty: today") << 0 << CriteriaValue() << false;
        QTest::newRow("text: today") << 0 << CriteriaValue::FromItem("x") << false;
    }
    // One attempt of 30 s (11 points) on level 1 by pupil 5; the same window as JudgeDays and BanDays.
    void dayWindows()
    {
        QFETCH(int, daysAgo);
        QFETCH(CriteriaValue, days);
        QFETCH(bool, inside);
        SetLevel(1, 60, 1.0f);
        TestSchool().Criteria[1].JudgeDays = days;
        TestSchool().Criteria[1].BanDays = days;
        AppCalls::WriteScoreRecords({Record(5, 1, 30, Today - daysAgo)});
        AppCalls::ComputeResultTables();

        const ResultTables& r = TestSchool().Results;
        QCOMPARE(r.AttemptCount(1, 5), qint16(1));
        QCOMPARE(r.TotalPoints(1, 5), 11);
        QCOMPARE(r.JudgeCount(1, 5), qint16(inside ? 1 : 0));
        QCOMPARE(r.JudgePoints(1, 5), inside ? 11 : 0);
        QCOMPARE(r.BanWindowCount(1, 5), qint16(inside ? 1 : 0));
        QCOMPARE(r.BanWindowPoints(1, 5), inside ? 11 : 0);
        // TodayCount is a float, so it is compared with 1.0f and 0.0f.
        QCOMPARE(r.TodayCount(1, 5), daysAgo == 0 ? 1.0f : 0.0f);
        QCOMPARE(r.TodayPoints(1, 5), daysAgo == 0 ? 11 : 0);
    }

    // Just after midnight a one-day window still holds today only.
    void windowAtMidnight()
    {
        // The clock is at midnight while today's record is stamped at 6:00; a 1-day judge window
        // still counts 1, and a 2-day ban window counts today and yesterday, 2.
        Clock.Set(QDateTime(Now.date(), QTime(0, 0, 0)));
        SetLevel(1, 60, 1.0f, 1, 2);
        AppCalls::WriteScoreRecords({Record(5, 1, 30, Today), Record(5, 1, 30, Today - 1), Record(5, 1, 30, Today - 2)});
        AppCalls::ComputeResultTables();
        QCOMPARE(TestSchool().Results.JudgeCount(1, 5), qint16(1));
        QCOMPARE(TestSchool().Results.BanWindowCount(1, 5), qint16(2));
    }

    void longAttemptsScoreButDoNotCount()
    {
        SetLevel(1, 1000, 1.0f);
        // On a 1000 s target only the 5999 s attempt is counted; 6000 s still earns 1 point
        // without counting, and 99999 s earns nothing, so the total is 2.
        AppCalls::WriteScoreRecords({Record(5, 1, 5999), Record(5, 1, 6000), Record(5, 1, 99999)});
        AppCalls::ComputeResultTables();
        const ResultTables& r = TestSchool().Results;
        QCOMPARE(r.AttemptCount(1, 5), qint16(1));
        QCOMPARE(r.JudgeCount(1, 5), qint16(1));
        QCOMPARE(r.BanWindowCount(1, 5), qint16(1));
        QCOMPARE(r.TodayCount(1, 5), 1.0f);
        QCOMPARE(r.TotalPoints(1, 5), 1 + 1 + 0);
        QCOMPARE(r.TodayPoints(1, 5), 2);
    }

    // Each rebuild clears only what the one before filled; the outcome must be what a rebuild on
    // empty tables gives, also when the file has lost records, pupils and levels since.
    void rebuildEqualsFreshTables()
    {
        for (int l = 1; l <= 35; ++l)
            SetLevel(l, 20 + l, 1.0f + float(l % 3) / 2, l % 9, l % 4);
        quint32 seed = 12345;
        // A fixed linear congruential seed gives the same records on every run; each draw takes
        // bits from bit 8 upward, modulo the range.
        const auto next = [&seed](quint32 range) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % range; };
        QList<ScoreRecord> many;
        for (int i = 0; i < 3000; ++i)
            many << Record(qint16(next(5001)), qint16(next(36)), qint32(next(200)), Today - next(12));
        AppCalls::WriteScoreRecords(many);
        AppCalls::ComputeResultTables();

        QList<ScoreRecord> fewer;
        // The second set keeps only pupils below 40 and levels 1 to 3, so most of the cells filled
        // by the first rebuild must be cleared.
        for (int i = 0; i < 300; ++i)
            fewer << Record(qint16(next(40)), qint16(1 + next(3)), qint32(next(200)), Today - next(12));
        AppCalls::WriteScoreRecords(fewer);
        AppCalls::ComputeResultTables();
        // The tables are rebuilt twice, so a rebuild over an unchanged file is checked as well.
        AppCalls::ComputeResultTables();
        const ResultTables incremental = TestSchool().Results;

        // Empty tables followed by one rebuild give the reference the incremental result must
        // match.
        TestSchool().Results = ResultTables();
        AppCalls::ComputeResultTables();
        const QString difference = FirstDifference(incremental, TestSchool().Results);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Both record sets can contain pupil 0, yet pupil 0's totals on levels 1 to 3 stay zero.
        QVERIFY(TestSchool().Results.TotalPoints(1, 0) + TestSchool().Results.TotalPoints(2, 0) + TestSchool().Results.TotalPoints(3, 0) == 0);
    }

    void recordAttemptFlags()
    {
        SetLevel(1, 60, 1.0f);
        // Two attempts worth 11 points together are the pass mark, which pupil 5's 6 + 5 points
        // already meet before any step runs.
        TestSchool().Criteria[1].ClearCount = 2;
        TestSchool().Criteria[1].ClearPoints = 11;
        // Pupil 5: 40 s (6 points) and 50 s (5 points); pupil 6 holds the school best, pupil 1001's
        // faster time does not count for the school.
        AppCalls::WriteScoreRecords({Record(5, 1, 40), Record(5, 1, 50), Record(6, 1, 30), Record(1001, 1, 10)});
        AppCalls::ComputeResultTables();
        TestSession().CurrentPupil = 5;
        TestSession().CurrentLevel = 1;

        struct Step { qint32 seconds; bool personal; bool school; };
        const Step steps[] = {
            {40, false, false},  // equal to the best: not a new best
            {35, true, false},
            {35, false, false},  // the same time again
            {30, true, false},   // equal to the school best
            {29, true, true},
        };
        // Four records are already in the file; each step appends one, read back under the new
        // count, so record numbers start at 1.
        int appended = 4;
        for (const Step& step : steps) {
            // The flags are reset before every step, so each check sees only what this attempt
            // set.
            TestSession().LastAttempt.NewPersonalBest = false;
            TestSession().LastAttempt.NewSchoolBest = false;
            TestSession().LastAttempt.PassedBefore = false;
            TestSession().RecordedSeconds = step.seconds;
            AppCalls::RecordAttempt(1);
            QCOMPARE(TestSession().LastAttempt.PassedBefore, true);
            QCOMPARE(TestSession().LastAttempt.NewPersonalBest, step.personal);
            QCOMPARE(TestSession().LastAttempt.NewSchoolBest, step.school);
            QCOMPARE(TestSchool().Scores.BestSeconds(1, 5), std::min(step.seconds, TestSchool().Scores.BestSeconds(1, 5)));
            QCOMPARE(AppCalls::File().RecordCount(), ++appended);
            QCOMPARE(AppCalls::File().ReadRecord(appended).Seconds, step.seconds);
        }
        // Pupil 1001's 10 s does not count for the school, so 29 s becomes the school best.
        QCOMPARE(TestSchool().Scores.SchoolBestSeconds[1], 29);

        // A pupil who has done nothing yet: not passed, and any time is a personal best.
        TestSession().CurrentPupil = 7;
        TestSession().RecordedSeconds = 500;
        TestSession().LastAttempt.NewPersonalBest = false;
        TestSession().LastAttempt.NewSchoolBest = false;
        AppCalls::RecordAttempt(1);
        QCOMPARE(TestSession().LastAttempt.PassedBefore, false);
        QCOMPARE(TestSession().LastAttempt.NewPersonalBest, true);
        QCOMPARE(TestSession().LastAttempt.NewSchoolBest, false);

        // The rebuild after recording includes every attempt just made.
        AppCalls::ComputeResultTables();
        // Pupil 5 now has seven attempts today: the two written earlier and the five recorded in
        // the steps.
        QCOMPARE(TestSchool().Results.TodayCount(1, 5), 7.0f);
        QCOMPARE(TestSchool().Results.AttemptCount(1, 7), qint16(0) + 1);
        QCOMPARE(TestSchool().Scores.BestSeconds(1, 5), 29);
    }

    void passedAndOverdoing_data()
    {
        QTest::addColumn<int>("judgePoints");
        QTest::addColumn<int>("judgeCount");
        QTest::addColumn<int>("windowPoints");
        QTest::addColumn<int>("windowCount");
        QTest::addColumn<CriteriaValue>("banCount");
        QTest::addColumn<CriteriaValue>("banPoints");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<bool>("overdoing");
        const CriteriaValue none;
        const CriteriaValue zero = CriteriaValue::FromNumber(0);
        // Passing needs both targets: at least 100 judge points and at least 5 judge attempts; 99
        // points or 4 attempts fall short.
        QTest::newRow("exactly the targets") << 100 << 5 << 0 << 0 << none << none << true << false;
        QTest::newRow("points short") << 99 << 9 << 0 << 0 << none << none << false << false;
        QTest::newRow("attempts short") << 500 << 4 << 0 << 0 << none << none << false << false;
        // A ban count or ban points of zero, empty or text never bars; a numeric limit bars once
        // the window reaches it, so 10 of 10 bars and 9 of 10 does not.
        QTest::newRow("no limits are never reached") << 0 << 0 << 9999 << 9999 << zero << zero << false << false;
        QTest::newRow("empty limits are never reached") << 0 << 0 << 9999 << 9999 << none << none << false << false;
        QTest::newRow("attempt limit reached") << 0 << 0 << 0 << 10 << CriteriaValue::FromNumber(10) << zero << false << true;
        QTest::newRow("attempt limit not reached") << 0 << 0 << 0 << 9 << CriteriaValue::FromNumber(10) << zero << false << false;
        QTest::newRow("points limit reached") << 0 << 0 << 300 << 1 << zero << CriteriaValue::FromNumber(300) << false << true;
        QTest::newRow("text limit counts as none") << 0 << 0 << 300 << 30 << CriteriaValue::FromItem("x") << none << false << false;
    }
    void passedAndOverdoing()
    {
        QFETCH(int, judgePoints);
        QFETCH(int, judgeCount);
        QFETCH(int, windowPoints);
        QFETCH(int, windowCount);
        QFETCH(CriteriaValue, banCount);
        QFETCH(CriteriaValue, banPoints);
        // The tables are written directly for level 2 and pupil 9, so no records or rebuild are
        // involved.
        PassCriteria& c = TestSchool().Criteria[2];
        c.ClearPoints = 100;
        c.ClearCount = 5;
        c.BanCount = banCount;
        c.BanPoints = banPoints;
        ResultTables& r = TestSchool().Results;
        r.JudgePoints(2, 9) = judgePoints;
        r.JudgeCount(2, 9) = qint16(judgeCount);
        r.BanWindowPoints(2, 9) = windowPoints;
        r.BanWindowCount(2, 9) = qint16(windowCount);
        QTEST(AppCalls::Passed(2, 9), "passed");
        QTEST(AppCalls::Overdoing(2, 9), "overdoing");
    }

    void gradeMark_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("mark");
        // 1 to 6 give circled digits, 7 to 9 give the numerals Ⅰ to Ⅲ, and any other value gives a
        // full-width space.
        QTest::newRow("1") << 1 << QStringLiteral("①");
        QTest::newRow("6") << 6 << QStringLiteral("⑥");
        QTest::newRow("7") << 7 << QStringLiteral("Ⅰ");
        QTest::newRow("9") << 9 << QStringLiteral("Ⅲ");
        QTest::newRow("0") << 0 << QStringLiteral("　");
        QTest::newRow("10") << 10 << QStringLiteral("　");
        QTest::newRow("-1") << -1 << QStringLiteral("　");
    }
    void gradeMark()
    {
        QFETCH(int, n);
        QTEST(ResultEvaluation::GradeMark(n), "mark");
    }

private:
    // The installation is kept in a member, so its files stay in place for the whole test.
    std::unique_ptr<TestInstallation> Install;
    // The clock is set to Now again in every init, so a test that moves it does not affect the
    // next one.
    ManualClock Clock;
};

// The GUI-less main is enough here, because these tests build no widgets.
QTEST_GUILESS_MAIN(TestResultEvaluation)
#include "tst_ResultEvaluation.moc"
