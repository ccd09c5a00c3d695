#pragma once
// The school the level menu's and the graph's tests open on, shared by the presenters' tests and
// the screens' tests so that both show the same thing: a written installation, three pupils of the
// roster (four with the teacher), pupil 1 山田太郎 of 小５ signed in at テスト小学校.
#include "base/Clock.h"
#include "base/OleDate.h"
#include "menu/LevelMenuPresenter.h"
#include "records/ScoreRecord.h"
#include "support/AppCalls.h"
#include "support/TestInstallation.h"
#include "support/TestScopes.h"
#include <QDateTime>
#include <QList>
#include <memory>

namespace MenuSchool {
// Thursday 10 December 2026, 10:00.
inline const QDateTime Now(QDate(2026, 12, 10), QTime(10, 0, 0));
// The graph's menu: seven levels, so that printing them all takes three pages.
constexpr int GraphLevels = 7;

// An attempt of `pupil` on `level` at `timeOfDay` (9:00), `daysAgo` days before Now.
inline ScoreRecord Record(int pupil, int level, int seconds, int daysAgo = 0, double timeOfDay = 0.375)
{
    ScoreRecord r;
    r.Date = OleDate::FromDate(Now.date()) - daysAgo;
    r.TimeOfDay = timeOfDay;
    r.Pupil = qint16(pupil);
    r.Level = qint16(level);
    r.Seconds = seconds;
    return r;
}

// The level menu's presenter as it opens after the name screen or an attempt, whose tables are up
// to date.
inline std::unique_ptr<LevelMenuPresenter> NewMenu()
{
    AppCalls::ComputeResultTables();
    return std::make_unique<LevelMenuPresenter>([] { return StateViews::MenuInputs(TestSchool(), TestSession(), TestEnv()); });
}

// The test's scopes reset onto a written installation in `inst`, timed by `clock`, with no wait for
// another machine's lock.
inline void Install(TestInstallation& inst, Clock& clock)
{
    ResetTestScopes();
    TestEnv().TheClock = &clock;
    TestEnv().Wait = [](int) {};
    inst.WriteAll();
    inst.ApplyTo(TestSchool());
}

inline void SignIn(const QString& name)
{
    TestSession().CurrentPupil = 1;
    TestSession().CurrentPupilName = name;
    TestSession().CurrentGradeLabel = QStringLiteral("小５");
    TestSession().GradeFilterText = QStringLiteral("全学年");
    TestSchool().SchoolName = QStringLiteral("テスト小学校");
}

// The menu of three levels. Level 1: target 60 s, 2 attempts and 20 points to pass, barred at 3
// attempts in 7 days; level 3, the final one: 5 attempts and 100 points. Pupil 1 signed in 20
// minutes before 10:00. False when the roster could not be read.
inline bool ThreeLevels(TestInstallation& inst, Clock& clock)
{
    Install(inst, clock);
    inst.WriteCriteria(QStringLiteral("60,90,20,2,1,3,0,7,7,,,\n60,90,9999,5,1.5,0,0,7,7,,,\n60,90,100,5,1,0,0,7,7,,,\n"));
    inst.WriteRoster(QStringLiteral("1,2015,0,0,山田太郎,0,,\n2,2015,0,0,佐藤花子,0,,\n3,2014,0,0,鈴木一郎,0,,\n"));
    AppCalls::LoadPassCriteria();
    if (!AppCalls::LoadRoster())
        return false;
    TestSchool().ProgramTitle = QStringLiteral("ゾメ２");
    TestSchool().Catalogue.Build();
    SignIn(QStringLiteral("山田太郎            "));
    TestSession().LoginTime = 10 * 3600 - 20 * 60;
    return true;
}

// The graph's menu of GraphLevels levels with the teacher in the roster, and a few days of attempts
// of three pupils. False when the roster could not be read.
inline bool GraphLevelsWithAttempts(TestInstallation& inst, Clock& clock)
{
    Install(inst, clock);
    inst.WriteUniformCriteria(GraphLevels);
    inst.WriteRoster(QStringLiteral("1,2015,0,0,山田太郎,0,,\n2,2015,0,0,佐藤花子,0,,\n3,2014,0,0,鈴木一郎,0,,\n"
                                    "4,1980,0,0,先生,0,,\n"));
    TestSchool().ProgramTitle = QStringLiteral("ゾメ２");
    TestSchool().Catalogue.Build();
    for (int l = 4; l <= GraphLevels; ++l) {
        TestSchool().Catalogue.LevelName[std::size_t(l)] = QStringLiteral("レベル%1").arg(l);
        TestSchool().Catalogue.LevelInUse[std::size_t(l)] = true;
    }
    TestSchool().Catalogue.LevelCount = GraphLevels;
    TestSchool().Catalogue.FinalLevel = GraphLevels;
    AppCalls::LoadPassCriteria(GraphLevels);
    if (!AppCalls::LoadRoster())
        return false;
    SignIn(QStringLiteral("山田太郎"));
    AppCalls::WriteScoreRecords({Record(1, 1, 50, 3), Record(2, 1, 40, 3), Record(1, 1, 45, 2), Record(1, 1, 48, 1),
                                 Record(1, 2, 70, 2), Record(2, 2, 30, 1), Record(3, 5, 20, 1)});
    return true;
}
} // namespace MenuSchool
