#pragma once
#include "records/ResultTables.h"
#include "state/School.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include "support/TestScopes.h"
#include "base/Clock.h"
#include <QString>

// Five pupils of a name screen in school year 2026: 2015 → 小5, 2012 → 中2, 2013 → 中1,
// 2021 → 幼2; pupil 4 is hidden. Only 山田太郎 (1) and 佐藤花子 (2) have results.
namespace SampleRoster {
inline QString Lines()
{
    return QStringLiteral("1,2015,0,0,山田太郎,0,,\n"
                          "2,2012,0,0,佐藤花子,0,,\n"
                          "3,2013,0,0,鈴木一郎,0,,\n"
                          "4,2011,0,0,高橋,1,,\n"
                          "5,2021,0,0,小林,0,,\n");
}

// Pupil 1: 12 attempts and 42 points today, 345 attempts and 5678 points in all; pupil 2: 7
// points in all.
inline void AddResults(ResultTables& t)
{
    t.TodayCount(1, 1) = 12;
    t.AttemptCount(1, 1) = 300;
    t.AttemptCount(2, 1) = 45;
    t.TodayPoints(1, 1) = 40;
    t.TodayPoints(3, 1) = 2;
    t.TotalPoints(2, 1) = 5678;
    t.TotalPoints(1, 2) = 7;
}

// The test's scopes reset onto `inst` with this roster written and its results in the tables, the
// clock and a fresh random draw set.
inline void Install(TestInstallation& inst, Clock& clock, ScriptedRandom& random)
{
    ResetTestScopes();
    TestEnv().TheClock = &clock;
    TestEnv().Random = &random;
    random = ScriptedRandom();
    inst.ApplyTo(TestSchool());
    inst.WriteRoster(Lines());
    TestSchool().ProgramTitle = QStringLiteral("ゾメ２");
    AddResults(TestSchool().Results);
}
} // namespace SampleRoster
