/*
 * Rebuilds per-level, per-pupil result tables from the loaded score records and records finished
 * attempts. Both ComputeResultTables overloads differ only in how LoadedScores is filled: each
 * hands a load callback to Compute, which loads, derives per-level thresholds from the criteria
 * and sums counts and points into ResultTables between BeginRebuild and EndRebuild. RecordAttempt
 * reads the tables as the last rebuild left them, lowers best times in LoadedScores and writes the
 * attempt to the score file directly or through the queue, falling back to the queue on
 * FatalError. Passed and Overdoing read the judge-window and ban-window sums.
 */
#include "records/ResultEvaluation.h"
#include "base/FatalError.h"
#include "base/Limits.h"
#include "base/OleDate.h"
#include "records/LoadedScores.h"
#include "records/PendingAttempts.h"
#include "records/Points.h"
#include "records/ResultTables.h"
#include "records/ScoreFile.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int Levels = Limits::LevelSlots;

// Where the rebuild was when something failed; shown in its diagnostic message.
enum Progress { ProgressClearing = 0, ProgressLoading = 1, ProgressLoaded = 6, ProgressCounting = 7 };

// Checks both numbers against the slot ranges of Limits; Compute itself uses the narrower IsLevel.
bool ValidCell(int level, int pupil) { return Limits::IsLevelSlot(level) && Limits::IsPupilSlot(pupil); }

} // namespace

void ResultEvaluation::ComputeResultTables(const ScoreFile& file, const CriteriaTable& criteria,
                                           const QDateTime& nowDateTime, LoadedScores& s, ResultTables& r,
                                           const std::vector<ScoreRecord>& pending, bool shareAway)
{
    Compute([&] { file.LoadScoreRecords(s, pending, shareAway); }, criteria, nowDateTime, s, r);
}

void ResultEvaluation::ComputeResultTables(std::vector<char>&& window, const CriteriaTable& criteria,
                                           const QDateTime& nowDateTime, LoadedScores& s, ResultTables& r,
                                           const std::vector<ScoreRecord>& pending)
{
    Compute([&] { ScoreFile::LoadWindow(s, std::move(window), pending); }, criteria, nowDateTime, s, r);
}

void ResultEvaluation::Compute(const std::function<void()>& load, const CriteriaTable& criteria,
                               const QDateTime& nowDateTime, LoadedScores& s, ResultTables& r)
{
    // `progress` and `slot` live outside the try so the catch can report how far the rebuild got
    // and which record it was on.
    int progress = ProgressClearing;
    qint32 slot = 0;
    try {
        progress = ProgressLoading;
        load();
        progress = ProgressLoaded;

        // `now` keeps the time of day, `today` only the date, both as OLE day numbers; the windows
        // are measured from the current moment.
        const double now = OleDate::FromDateTime(nowDateTime);
        const double today = OleDate::FromDate(nowDateTime.date());
        // Per level, once: the day windows as date thresholds, the target and the rate.
        std::array<double, Levels> judgeAfter{};
        std::array<double, Levels> banAfter{};
        std::array<qint32, Levels> target{};
        std::array<float, Levels> rate{};
        // Level 0 is left at zero. For example, now 45000.5 and JudgeDays 7 give judgeAfter
        // 44993.5.
        for (int l = 1; l < Levels; ++l) {
            const PassCriteria& c = criteria[l];
            judgeAfter[l] = now - c.JudgeDays.Number();
            banAfter[l] = now - c.BanDays.Number();
            target[l] = c.TargetTime;
            rate[l] = c.PointRate;
        }

        progress = ProgressCounting;
        qint16* attemptCount = r.AttemptCount.Row(0);
        qint32* totalPoints = r.TotalPoints.Row(0);
        qint16* judgeCount = r.JudgeCount.Row(0);
        qint32* judgePoints = r.JudgePoints.Row(0);
        qint16* banWindowCount = r.BanWindowCount.Row(0);
        qint32* banWindowPoints = r.BanWindowPoints.Row(0);
        float* todayCount = r.TodayCount.Row(0);
        qint32* todayPoints = r.TodayPoints.Row(0);
        // Every table is indexed from its Row(0) by cell = level * PupilSlots + pupil, so the rows
        // of all levels lie end to end.
        r.BeginRebuild();
        for (slot = 1; slot <= s.LoadedCount; ++slot) {
            const int l = s.LoadedLevel[slot];
            const int p = s.LoadedPupil[slot];
            // Records whose level or pupil is out of range are skipped without error.
            if (!Limits::IsLevel(l) || !Limits::IsPupilSlot(p))
                continue;
            const qint32 sec = s.LoadedSeconds[slot];
            const double d = s.LoadedDate[slot];
            const qint32 cell = l * Limits::PupilSlots + p;
            r.Touch(cell);
            // `counted` adds as 0 or 1: an attempt at or over CountedBelow seconds still adds
            // points but no count.
            const bool counted = sec < Limits::CountedBelow;
            const qint32 pts = Points::RatedPoints(Points::RawPoints(target[l], sec, Points::Reading::FirstThreeDigits),
                                                   rate[l]);
            attemptCount[cell] += counted;
            // Strictly later than the threshold: a record dated exactly judgeAfter falls outside
            // the window.
            if (d > judgeAfter[l]) {
                judgeCount[cell] += counted;
                judgePoints[cell] += pts;
            }
            if (d > banAfter[l]) {
                banWindowCount[cell] += counted;
                banWindowPoints[cell] += pts;
            }
            totalPoints[cell] += pts;
            // Exact equality with today's date number; only records whose date equals it add to
            // the today columns.
            if (d == today) {
                todayCount[cell] += counted;
                todayPoints[cell] += pts;
            }
        }
        r.EndRebuild();
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception& e) {
        // Clamped into 0..Window before the arrays are read, since `slot` may be past the last
        // loaded record.
        const qint32 k = std::clamp<qint32>(slot, 0, LoadedScores::Window);
        const QString progressText = QString::number(progress);
        throw FatalError(QStringLiteral("回数求") + progressText + QString::fromLocal8Bit(e.what())
                         + QStringLiteral("/date") + OleDate::ToDate(s.LoadedDate[k]).toString(QStringLiteral("yyyy/MM/dd"))
                         + QStringLiteral("/i=") + QString::number(slot)
                         + QStringLiteral("/time=") + OleDate::ToTime(s.LoadedTimeOfDay[k]).toString(QStringLiteral("HH:mm:ss"))
                         + QStringLiteral("/name=/Bangou=") + QString::number(s.LoadedPupil[k])
                         + QStringLiteral("/level=") + QString::number(s.LoadedLevel[k])
                         + QStringLiteral("/time=") + QString::number(s.LoadedSeconds[k])
                         + QStringLiteral("errline") + progressText);
    }
}

ResultEvaluation::Recorded ResultEvaluation::RecordAttempt(const ScoreFile& file, const ScoreRecord& attempt,
                                                           const CriteriaTable& criteria, const ResultTables& results,
                                                           LoadedScores& scores, const PendingAttempts* queue,
                                                           std::vector<char>* windowAfter)
{
    const int level = attempt.Level;
    const int p = attempt.Pupil;
    const qint32 s = attempt.Seconds;
    if (!ValidCell(level, p))
        throw FatalError(QStringLiteral("Seisekikiroku 記録できない番号です（レベル %1、番号 %2）").arg(level).arg(p));

    Recorded recorded;
    const PassCriteria& c = criteria[level];
    // Uses the all-time count and points, not the judge window that Passed uses.
    recorded.AlreadyPassed = results.AttemptCount(level, p) >= c.ClearCount && results.TotalPoints(level, p) >= c.ClearPoints;

    qint32& best = scores.BestSeconds(level, p);
    // Only a strictly faster time is a personal best; NoteBest runs before the stored best is
    // overwritten.
    if (best > s) {
        recorded.NewPersonalBest = true;
        scores.NoteBest(level, p);
        best = s;
    }

    // Without a queue, a failure of AppendScoreRecord propagates to the caller.
    if (!queue) {
        file.AppendScoreRecord(attempt);
    } else {
        // The queue's waiting attempts go in first, then this one; a FatalError keeps its message
        // and moves the attempt into the queue, and if that fails too it is stored nowhere, with
        // both messages.
        try {
            queue->Flush(file, &attempt, windowAfter);
        } catch (const FatalError& away) {
            // Whatever keeps the attempt out of the score file, it waits on this PC.
            recorded.Problem = away.Message;
            try {
                queue->Add(attempt);
                recorded.StoredIn = Recorded::Place::ThisPc;
            } catch (const FatalError& local) {
                recorded.StoredIn = Recorded::Place::Nowhere;
                recorded.Problem += u'\n' + local.Message;
            }
        }
    }

    // The school best is lowered whatever happened to storage.
    if (scores.SchoolBestSeconds[level] > s) {
        scores.SchoolBestSeconds[level] = s;
        recorded.NewSchoolBest = true;
    }
    return recorded;
}

QString ResultEvaluation::GradeMark(int n)
{
    static const char16_t* const Marks[] = {u"①", u"②", u"③", u"④", u"⑤", u"⑥", u"Ⅰ", u"Ⅱ", u"Ⅲ"};
    // For example, 7 maps to Marks[6], "Ⅰ"; 0, 10 or any negative number gives the ideographic
    // space.
    if (n >= 1 && n <= 9)
        return QString::fromUtf16(Marks[n - 1]);
    return QStringLiteral("　");
}

bool ResultEvaluation::Passed(const CriteriaTable& criteria, const ResultTables& results, int level, int pupil)
{
    if (!ValidCell(level, pupil))
        return false;
    const PassCriteria& c = criteria[level];
    return results.JudgePoints(level, pupil) >= c.ClearPoints && results.JudgeCount(level, pupil) >= c.ClearCount;
}

bool ResultEvaluation::Overdoing(const CriteriaTable& criteria, const ResultTables& results, int level, int pupil)
{
    if (!ValidCell(level, pupil))
        return false;
    const PassCriteria& c = criteria[level];
    // A zero BanCount or BanPoints turns that test off; reaching either nonzero limit is enough.
    const double banCount = c.BanCount.Number();
    const double banPoints = c.BanPoints.Number();
    return (banCount != 0 && results.BanWindowCount(level, pupil) >= banCount)
        || (banPoints != 0 && results.BanWindowPoints(level, pupil) >= banPoints);
}
