/*
 * Runs one drill attempt: it reads the Setting In, keeps the answer cells, the time bar and the
 * texts, and writes the shared AttemptState. Activate and then Begin set up, time and start the
 * attempt. The pupil's keys pass through Blocked and StartConfirmOver; Accept on the last cell
 * judges. A correct answer brings the next problem or ends the attempt, and a wrong one waits for
 * two "+". Tick ends the attempt at the time limit. Callbacks run on copies, and the Alive flag is
 * checked after any callback that can close the screen.
 */
#include "drill/DrillModel.h"
#include "drill/Attempt.h"
#include "drill/ProblemDrawing.h"
#include "base/Clock.h"
#include "base/Limits.h"
#include "records/ResultTables.h"
#include "sound/SoundCues.h"
#include <algorithm>
#include <cmath>

namespace {
constexpr int SecondsPerDay = 86400;
} // namespace

DrillModel::DrillModel(AttemptState& state) : State(state) {}

// A handler that took a copy of Alive sees false after this, and stops touching the model.
DrillModel::~DrillModel()
{
    *Alive = false;
}

// The level is clamped before it indexes the catalogue and the criteria, so an out-of-range level
// reads entry 0 or LastLevel. HintsOn and MakeProblem use the raw In.Level instead.
int DrillModel::Level() const
{
    return std::clamp<int>(In.Level, 0, Limits::LastLevel);
}

bool DrillModel::LevelInUse() const
{
    return In.Catalogue->LevelInUse[std::size_t(Level())];
}

const PassCriteria& DrillModel::LevelCriteria() const
{
    return (*In.Criteria)[std::size_t(Level())];
}

bool DrillModel::HintsOn() const
{
    return In.Level == 1;
}

// With no Cues set, every cue is silent.
void DrillModel::PlayCue(void (SoundCues::*cue)())
{
    if (Cues)
        (Cues->*cue)();
}

void DrillModel::Notify()
{
    Call(Changed);
}

// ---- what the screen shows

QColor DrillModel::CellColour(int cell) const
{
    // Input and any other role fall through to the input colour.
    switch (Cells.RoleOf(cell)) {
    case AnswerCells::Role::Given: return GivenColour;
    case AnswerCells::Role::Cursor: return CursorColour;
    case AnswerCells::Role::Wrong: return WrongColour;
    case AnswerCells::Role::Mirror: return MirrorColour;
    case AnswerCells::Role::Input: break;
    }
    return InputColour;
}

QColor DrillModel::CellDigitColour(int cell) const
{
    return Cells.RoleOf(cell) == AnswerCells::Role::Cursor ? CursorDigitColour : DigitColour;
}

QString DrillModel::MinutesText() const
{
    return QStringLiteral("起動後%1分").arg(Minutes);
}

QString DrillModel::TodayText() const
{
    return QStringLiteral("本日%1回目").arg(Today);
}

QString DrillModel::ThisLevelText() const
{
    return QStringLiteral("このレベル%1回目").arg(ThisLevel);
}

QString DrillModel::RemainingText() const
{
    return QStringLiteral("残り%1問").arg(Remaining);
}

// SolvedCount can go down after a wrong answer, so the remaining count can rise. Example: 10
// problems with 3 solved shows "7".
void DrillModel::ShowRemaining()
{
    const AttemptState& s = State;
    Remaining = QString::number(s.ProblemsPerAttempt - s.SolvedCount);
}

// Example: a login at 86000 and a clock at 400 give −85600, plus 86400 is 800 seconds, which is 13
// whole minutes. Only one midnight is allowed for.
QString DrillModel::MinutesSinceLogin() const
{
    qint64 seconds = qint64(std::trunc(TheClock->SecondsSinceMidnight() - In.LoginTime));
    // Signed in before midnight: the clock has started a new day since.
    if (seconds < 0)
        seconds += SecondsPerDay;
    return QString::number(seconds / 60);
}

// Guide lines run from 1 to GuideLineCount, so slot 0 of the array is never set.
void DrillModel::ShowHint()
{
    const int cursor = Cells.Cursor();
    HintText = AnswerCells::HintFor(std::clamp(cursor, 0, CellCount));
    for (int line = 1; line <= AnswerCells::GuideLineCount; ++line)
        GuideLines[std::size_t(line)] = AnswerCells::GuideLineFor(cursor, line);
}

// ---- problems

void DrillModel::MakeProblem()
{
    // Level 3 draws its problems with the flag set; only level 1 shows the hint.
    if (Blocked())
        return;
    Cells.Start(ProblemDrawing::Draw(*Random, In.Level == 3));
    if (HintsOn()) {
        HintIsShown = true;
        ShowHint();
    }
    Notify();
}

// ---- what the pupil does

bool DrillModel::Blocked() const
{
    const AttemptState& s = State;
    return s.TimedOut || s.AttemptFinished || s.Judging;
}

// A key pressed during either confirm step puts it back to the first "+" and is dropped. Example:
// wrong, "+", "5", "+" leaves one "+" still needed.
bool DrillModel::StartConfirmOver()
{
    AttemptState& s = State;
    if (s.ConfirmState == ConfirmStep::Normal)
        return false;
    s.ConfirmState = ConfirmStep::AfterWrongAnswer;
    Notify();
    return true;
}

void DrillModel::WarnIfFull()
{
    if (Cells.IsFull())
        PlayCue(&SoundCues::Warning);
}

// A full cell refuses the character and warns. A character that is not full-cell is appended only
// if the cells take it.
void DrillModel::Type(QChar character)
{
    if (Blocked() || StartConfirmOver())
        return;
    if (Cells.IsFull())
        PlayCue(&SoundCues::Warning);
    else if (AnswerCells::Takes(character))
        Cells.Append(character);
    Notify();
}

void DrillModel::Erase()
{
    if (Blocked() || StartConfirmOver())
        return;
    Cells.EraseLast();
    Notify();
}

// Judging stays set during AfterJudgement, so keys and ticks run by ProcessEvents are blocked. The
// judgement can end the attempt and destroy this model, so Notify waits for the Alive copy to show
// it still exists.
void DrillModel::Accept()
{
    AttemptState& s = State;
    if (Blocked() || StartConfirmOver())
        return;
    if (Cells.OnLastCell()) {
        const std::shared_ptr<bool> alive = Alive;
        Cells.ClearMarks();
        s.Judging = true;
        AfterJudgement(Judge());
        s.Judging = false;
        if (*alive)
            Notify();
        return;
    }
    // Outside the last cell, Accept moves right and warns if the new cell is already full.
    Cells.Move(Direction::Right);
    if (HintsOn())
        ShowHint();
    WarnIfFull();
    Notify();
}

// Acknowledge skips StartConfirmOver because "+" is itself the confirm key.
void DrillModel::Acknowledge()
{
    AttemptState& s = State;
    if (Blocked())
        return;
    switch (s.ConfirmState) {
    case ConfirmStep::Normal:
        // Not after a wrong answer "+" is a key like any other the cells do not take.
        WarnIfFull();
        break;
    case ConfirmStep::AfterWrongAnswer:
        s.ConfirmState = ConfirmStep::AfterFirstPlus;
        break;
    case ConfirmStep::AfterFirstPlus:
        Confirm();
        break;
    }
    Notify();
}

void DrillModel::Move(Direction direction)
{
    Cells.Move(direction);
    if (HintsOn())
        ShowHint();
    Notify();
}

void DrillModel::ClearCell()
{
    Cells.ClearCursorCell();
    Notify();
}

void DrillModel::ClearAll()
{
    Cells.ClearAnswers();
    Notify();
}

// Only the first character counts. Full-width forms from FF01 to FF5E become ASCII 21 to 7E, so
// FF0B becomes "+". The ideographic space becomes a space. Anything else outside ASCII is dropped.
void DrillModel::TypeText(const QString& text)
{
    if (text.isEmpty())
        return;
    char16_t c = text.at(0).unicode();
    // An input method may deliver full-width characters; the cells take their ASCII forms.
    if (c >= 0xFF01 && c <= 0xFF5E)
        c = char16_t(c - 0xFEE0);
    else if (c == 0x3000)
        c = u' ';
    switch (c) {
    case u'\b': Erase(); return;
    case u' ': Accept(); return;
    case u'+': Acknowledge(); return;
    default:
        if (c < 128)
            Type(QChar(c));
    }
}

// ---- judging

Verdict DrillModel::Judge() const
{
    return Cells.AnyAskedWrong() ? Verdict::Wrong : Verdict::Correct;
}

// The Alive copy is taken now because ProcessEvents or EndAttempt may destroy the model.
void DrillModel::AfterJudgement(Verdict verdict)
{
    AttemptState& s = State;
    const std::shared_ptr<bool> alive = Alive;

    if (verdict == Verdict::Correct) {
        PlayCue(&SoundCues::Correct);
        ++s.SolvedCount;
        ShowRemaining();
        // Judging is cleared before MakeProblem because MakeProblem refuses while Blocked.
        // Example: with 10 problems, the 10th correct answer ends the attempt instead.
        if (s.SolvedCount < s.ProblemsPerAttempt) {
            s.Judging = false;
            MakeProblem();
        } else {
            // The clock stops before AttemptFinished and EndAttempt, so no tick runs into the end.
            Call(StopClock);
            s.AttemptFinished = true;
            Notify();
            Call(EndAttempt);
        }
        return;
    }

    HintIsShown = false;
    s.ConfirmState = ConfirmStep::AfterWrongAnswer;
    s.Verdict = Verdict::Wrong;
    Cells.MarkWrong();
    // The marks are on screen before the cue sounds.
    Notify();
    // The marks are painted first, and the cue sounds only if the model survived the events run
    // here.
    Call(ProcessEvents);
    if (!*alive)
        return;
    PlayCue(&SoundCues::Wrong);
    PromptShown = true;
    // A wrong answer costs one solved problem, never going below 0. Example: 3 solved becomes 2,
    // so 8 remain.
    s.SolvedCount = std::max(0, s.SolvedCount - 1);
    ShowRemaining();
    s.Judging = false;
    Notify();
}

void DrillModel::Confirm()
{
    AttemptState& s = State;
    s.ConfirmState = ConfirmStep::Normal;
    s.Verdict = Verdict::Unjudged;
    PromptShown = false;
    MakeProblem();
    Notify();
}

// ---- attempt timing

bool DrillModel::Activate()
{
    // While the attempt is ending, Activate refuses, so nothing begins again. Otherwise
    // BeginsWhenShown becomes false, and any pending return is cleared.
    if (Attempt::IsEnding(State))
        return false;
    Activated = true;
    WasInactive = false;
    return true;
}

// MakeProblem comes last so the first problem appears after the clock has started.
void DrillModel::Begin()
{
    SetUpAttempt();
    SetProblemCount();
    StartTiming();
    MakeProblem();
}

void DrillModel::SetUpAttempt()
{
    AttemptState& s = State;
    Attempt::Activate(s);

    const int level = Level();
    const int pupil = std::clamp<int>(In.Pupil, 0, Limits::MaxPupil);
    // When the level is not in use, the bar is set up from the time limit already in the state.
    // Either way, the limit and the scale are then read back from the bar.
    if (LevelInUse())
        Bar.SetUp(LevelCriteria());
    else
        Bar.SetUpWithoutLevel(s.TimeLimit);
    s.TimeLimit = Bar.TimeLimit();
    s.BarScale = Bar.Scale();

    TitleText = In.ProgramTitle;
    // Titles longer than 9 characters get the smaller 14-point size.
    TitleSize = In.ProgramTitle.size() > 9 ? 14 : 16.8;
    Pupil = In.PupilName.trimmed();
    LevelName = In.Catalogue->LevelName[std::size_t(level)];
    const int todayOnLevel = int(In.Results->TodayCount(level, pupil));
    const int todayTotal = In.Results->TodayTotal(pupil);
    School = In.SchoolName;
    Minutes = MinutesSinceLogin();
    // Practice levels show a dash. Other levels show the count this attempt will be: 2 attempts
    // today already shows "3".
    if (In.Catalogue->IsPractice(level)) {
        Today = QStringLiteral("－");
        ThisLevel = QStringLiteral("－");
    } else {
        Today = QString::number(todayTotal + 1);
        ThisLevel = QString::number(todayOnLevel + 1);
    }
    Notify();
}

void DrillModel::SetProblemCount()
{
    State.ProblemsPerAttempt = ProblemsPerAttempt;
    ShowRemaining();
    Notify();
}

void DrillModel::StartTiming()
{
    AttemptState& s = State;
    // The time of day is what is shown and kept; elapsed time runs on the monotonic clock, so
    // midnight or a clock adjustment cannot make it negative or absurd.
    s.StartTime = float(TheClock->SecondsSinceMidnight());
    s.StartMonotonicMs = TheClock->MonotonicMs();
    s.ElapsedSeconds = 0;
    Call(StartClock);
}

void DrillModel::Tick()
{
    AttemptState& s = State;
    const std::shared_ptr<bool> alive = Alive;
    // Elapsed time comes from the monotonic difference only, so a wall-clock change does not move
    // the bar.
    const int elapsed = TimeBar::ElapsedSeconds(TheClock->MonotonicMs() - s.StartMonotonicMs);
    s.ElapsedSeconds = elapsed;
    Bar.Show(elapsed, LevelCriteria(), LevelInUse());
    Notify();
    Call(ProcessEvents);
    if (!*alive)
        return;

    // TimedOut too: a tick queued before the clock stopped must not end the attempt again.
    if (Bar.Reach(elapsed) && !s.EndingStarted && !s.AttemptFinished && !s.Judging && !s.TimedOut) {
        s.TimedOut = true;
        Call(StopClock);
        Notify();
        Call(EndAttempt);
        if (!*alive)
            return;
    }
    Notify();
}

void DrillModel::MinuteTick()
{
    Minutes = MinutesSinceLogin();
    Notify();
}
