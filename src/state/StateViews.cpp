/*
 * Builds the input bundles that each presenter and the recorder work from. Plain values are copied
 * out of School and Session, and their tables are pointed at. Callbacks reload the score file
 * together with this PC's queue. PendingRecords and ShareAway decide whether the share counts as
 * away. LastRecords then falls back to the window kept from the last load, while
 * ComputeResultTables passes that flag on to ResultEvaluation.
 */
#include "state/StateViews.h"
#include "base/Clock.h"
#include "records/ResultEvaluation.h"
#include "setup/StartupInfo.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/Session.h"
#include "records/ScoreRecordCodec.h"

ScoreFile StateViews::Scores(const School& school, const Environment& env)
{
    ScoreFile file(school.DataFolder, env.Wait);
    file.NoticeWaiting(env.WaitNotice).GiveUpAfter(env.LockGiveUpSeconds);
    // Date-stamped backups are set up only when the environment has a clock.
    if (env.TheClock)
        file.DateBackupsBy(*env.TheClock);
    return file;
}

DrillModel::Setting StateViews::DrillSetting(const School& school, const Session& session)
{
    DrillModel::Setting d;
    d.Level = session.CurrentLevel;
    d.Pupil = session.CurrentPupil;
    d.PupilName = session.CurrentPupilName;
    d.ProgramTitle = school.ProgramTitle;
    d.SchoolName = school.SchoolName;
    d.LoginTime = session.LoginTime;
    // These are pointers into the school, so the drill sees the tables as they are later rebuilt.
    d.Catalogue = &school.Catalogue;
    d.Criteria = &school.Criteria;
    d.Results = &school.Results;
    return d;
}

ResultLists::Inputs StateViews::ListInputs(const School& school, const Session& session, const Environment& env,
                                           const RosterTables& roster, const QString& gradeFilter)
{
    ResultLists::Inputs in;
    in.Roster = &roster;
    in.Scores = &school.Scores;
    in.Results = &school.Results;
    in.Criteria = &school.Criteria;
    in.Catalogue = &school.Catalogue;
    in.LevelCount = school.Catalogue.LevelCount;
    // AllLevelsOpen is stored as a number; only the value 1 opens every level.
    in.AllLevelsOpen = school.AllLevelsOpen == 1;
    in.CurrentPupil = session.CurrentPupil;
    in.GradeFilterText = gradeFilter;
    in.Now = env.TheClock->Now();
    return in;
}

LevelMenuPresenter::Inputs StateViews::MenuInputs(School& school, Session& session, const Environment& env)
{
    LevelMenuPresenter::Inputs in;
    in.Catalogue = &school.Catalogue;
    in.Criteria = &school.Criteria;
    in.Results = &school.Results;
    in.Scores = &school.Scores;
    in.Roster = &school.Roster;
    in.TheClock = env.TheClock;
    in.Printer = env.Printer;
    in.AllLevelsOpen = school.AllLevelsOpen == 1;
    in.ProgramTitle = school.ProgramTitle;
    in.SchoolName = school.SchoolName;
    in.DataRoot = school.DataRoot;
    in.RosterOption = school.RosterOption;
    in.SchoolYearStartMonth = school.SchoolYearStartMonth;
    in.Pupil = session.CurrentPupil;
    in.PupilName = session.CurrentPupilName;
    in.GradeLabel = session.CurrentGradeLabel;
    in.LoginTime = session.LoginTime;
    in.GradeFilterText = session.GradeFilterText;
    // The lambdas capture school, session and env by reference, so those objects must outlive the
    // returned inputs.
    in.ReloadResults = [&school, &session, &env] { ComputeResultTables(school, session, env); };
    in.LastRecords = [&school, &session, &env](qint64 count) { return LastRecords(school, session, env, count); };
    return in;
}

NameScreenPresenter::Inputs StateViews::NameScreenInputs(School& school, Session& session, const Environment& env)
{
    NameScreenPresenter::Inputs in;
    in.Roster = &school.Roster;
    in.Results = &school.Results;
    in.TheClock = env.TheClock;
    in.DataRoot = school.DataRoot;
    in.RosterOption = school.RosterOption;
    in.SchoolYearStartMonth = school.SchoolYearStartMonth;
    in.ProgramTitle = school.ProgramTitle;
    in.DevelopmentLayout = school.DevelopmentLayout;
    in.ProgramFolder = school.ProgramFolder;
    in.ReloadResults = [&school, &session, &env] { ComputeResultTables(school, session, env); };
    in.SeedRandom = [&env] { StartupInfo::SeedRandomFromClock(*env.Random, *env.TheClock); };
    in.GradeChosen = [&session](const QString& gradeFilter) { session.GradeFilterText = gradeFilter; };
    // Copies the pupil's number, name, grade label and sign-in time into the session, which
    // DrillSetting, MenuInputs and AttemptEndInputs read later.
    in.SignedIn = [&session](const SignIn::Pupil& pupil) {
        session.LoginTime = pupil.LoginTime;
        session.CurrentPupil = pupil.Number;
        session.CurrentPupilName = pupil.Name;
        session.CurrentGradeLabel = pupil.GradeLabel;
    };
    return in;
}

AttemptEndPresenter::Inputs StateViews::AttemptEndInputs(School& school, Session& session, const Environment& env)
{
    AttemptEndPresenter::Inputs in;
    in.Catalogue = &school.Catalogue;
    in.Criteria = &school.Criteria;
    in.Results = &school.Results;
    in.ProgramTitle = school.ProgramTitle;
    in.Pupil = session.CurrentPupil;
    in.PupilName = session.CurrentPupilName;
    in.Level = session.CurrentLevel;
    // RecordedSeconds and TimedOut are copied as they are now, while Attempt points at LastAttempt
    // and sees later changes.
    in.RecordedSeconds = session.RecordedSeconds;
    in.TimedOut = session.TimedOut;
    in.Attempt = &session.LastAttempt;
    in.Cues = env.Cues;
    in.ReloadResults = [&school, &session, &env] { ComputeResultTables(school, session, env); };
    return in;
}

AttemptRecorder::Inputs StateViews::RecorderInputs(School& school, const Environment& env)
{
    AttemptRecorder::Inputs in{Scores(school, env), &school.Criteria, &school.Results, &school.Scores, Queue(school), {}};
    // Rebuilds from a window the recorder already holds instead of rereading the file, and appends
    // the queue as read at the time of the call.
    in.RebuildFromWindow = [&school, &env](std::vector<char>&& window) {
        ResultEvaluation::ComputeResultTables(std::move(window), school.Criteria, env.TheClock->Now(), school.Scores,
                                              school.Results, PendingRecords(school, env));
    };
    return in;
}

std::optional<PendingAttempts> StateViews::Queue(const School& school)
{
    // An empty QueueFolder means this PC keeps no queue; each call builds a new PendingAttempts
    // over the same folders.
    if (school.QueueFolder.isEmpty())
        return std::nullopt;
    return PendingAttempts(school.QueueFolder, school.DataFolder);
}

std::vector<ScoreRecord> StateViews::PendingRecords(School& school, const Environment& env)
{
    const std::optional<PendingAttempts> queue = Queue(school);
    if (!queue)
        return {};
    QString problem;
    std::vector<ScoreRecord> records =
        queue->Load(&problem, env.TheClock ? env.TheClock->Now() : QDateTime::currentDateTime());
    if (!problem.isEmpty())
        school.QueueProblem += (school.QueueProblem.isEmpty() ? QString() : QStringLiteral("\n\n")) + problem;
    return records;
}

namespace {
// While this PC's attempts could not be written, the share is taken to be away: the screens go on
// with what was read last.
bool ShareAway(const Session& session, const std::vector<ScoreRecord>& pending)
{
    return !pending.empty() || session.LastAttempt.StoredIn != AttemptResult::Place::ScoreFile;
}
} // namespace

std::vector<ScoreRecord> StateViews::LastRecords(School& school, const Session& session, const Environment& env,
                                                 qint64 count)
{
    const std::vector<ScoreRecord> pending = PendingRecords(school, env);
    const bool away = ShareAway(session, pending);
    ScoreFile file = Scores(school, env);
    // When the share is taken to be away, the file is set to TryOnce, and an unreachable file is
    // then not fatal.
    if (away)
        file.TryOnce();
    std::vector<ScoreRecord> records;
    try {
        records = file.ReadLastRecords(count);
    } catch (const ScoreFile::Unreachable&) {
        // While nothing of this PC waits and the last attempt reached the score file, an
        // unreachable file is passed up to the caller.
        if (!away)
            throw;
        const std::vector<char>& window = school.Scores.ReadBuffer;
        // The window holds WindowRecords fixed-size records back to back; record i starts i ×
        // ScoreRecordCodec::Size bytes in.
        for (qint64 i = 0; i < school.Scores.WindowRecords; ++i)
            records.push_back(ScoreRecordCodec::Decode(window.data() + i * ScoreRecordCodec::Size));
    }
    records.insert(records.end(), pending.begin(), pending.end());
    // Only the last `count` records are kept, with queued ones last. With count 10, ten file
    // records and three queued ones, the first three file records are dropped.
    if (qint64(records.size()) > count)
        records.erase(records.begin(), records.end() - count);
    return records;
}

void StateViews::ComputeResultTables(School& school, const Session& session, const Environment& env)
{
    const std::vector<ScoreRecord> pending = PendingRecords(school, env);
    const bool shareAway = ShareAway(session, pending);
    // Unlike the recorder's rebuild, this reloads through a fresh ScoreFile and tells the
    // evaluation whether the share is away.
    ResultEvaluation::ComputeResultTables(Scores(school, env), school.Criteria, env.TheClock->Now(), school.Scores,
                                          school.Results, pending, shareAway);
}
