/*
 * Drives the attempt end screen as a run of reveals: Activate reuses or reloads the result tables,
 * works out the outcome, and fills S in stages split by Pause, which emits Changed and ShowNow so
 * the screen renders and lets waiting events run. Those events may delete the presenter or call
 * Abandon, so each Pause is checked and the run ends early through finish. PauseStarted leaves the
 * timing to the screen, which calls EndPause to show the menu and the retry or next-level choice.
 */
#include "attempt_end/AttemptEndPresenter.h"
#include "base/FatalError.h"
#include "drill/LevelCatalogue.h"
#include "records/ResultEvaluation.h"
#include "sound/SoundCues.h"
#include <QPointer>

AttemptEndPresenter::AttemptEndPresenter(InputsSource inputs, QObject* parent)
    : QObject(parent), Source(std::move(inputs))
{
}

// Copies the inputs; without an Attempt the three record flags keep the Facts defaults. Catalogue,
// Criteria and Results are dereferenced, so they must be set.
AttemptOutcome::Facts AttemptEndPresenter::FactsOf(const Inputs& in)
{
    AttemptOutcome::Facts f;
    f.Level = in.Level;
    f.Pupil = in.Pupil;
    f.PupilName = in.PupilName;
    f.ProgramTitle = in.ProgramTitle;
    f.RecordedSeconds = in.RecordedSeconds;
    f.TimedOut = in.TimedOut;
    if (in.Attempt) {
        f.AlreadyPassed = in.Attempt->PassedBefore;
        f.NewPersonalBest = in.Attempt->NewPersonalBest;
        f.NewSchoolBest = in.Attempt->NewSchoolBest;
    }
    // Of the tables as they stand now; the attempt, on another level than the final one, cannot
    // have changed it.
    f.FinalLevelCleared = ResultEvaluation::Passed(*in.Criteria, *in.Results, in.Catalogue->FinalLevel, in.Pupil) ? 1 : 0;
    f.Catalogue = in.Catalogue;
    f.Criteria = in.Criteria;
    f.Results = in.Results;
    return f;
}

bool AttemptEndPresenter::Pause()
{
    // A slot on Changed or ShowNow may delete this presenter; the QPointer then turns null, so
    // neither the second emit nor Abandoned is touched.
    QPointer<AttemptEndPresenter> self(this);
    emit Changed();
    if (self)
        emit ShowNow();
    return self && !self->Abandoned;
}

void AttemptEndPresenter::Activate()
{
    // Events run during a Pause can call Activate again; that nested call returns at once instead
    // of starting a second run.
    if (Running)
        return;
    Running = true;
    QPointer<AttemptEndPresenter> self(this);
    // Every return path ends here; Running is cleared before Activated is emitted, so a slot on
    // Activated may start a new activation.
    auto finish = [&self] {
        if (self) {
            self->Running = false;
            emit self->Changed();
            emit self->Activated();
        }
    };

    // Source is called once per activation; in is a copy, but Attempt points at a shared
    // AttemptResult, so the flags cleared below stay cleared for later showings.
    const Inputs in = Source();
    try {
        // The recording rebuilt them from what its append read; a later showing reads anew.
        if (in.Attempt && in.Attempt->TablesRebuilt)
            in.Attempt->TablesRebuilt = false;
        else if (in.ReloadResults)
            in.ReloadResults();
    } catch (const FatalError& e) {
        emit FatalErrorRaised(e.Message);
        // A failed reload shows no outcome; the error is signalled and Activated is still emitted.
        return finish();
    }
    const AttemptOutcome outcome = AttemptOutcome::Evaluate(FactsOf(in));
    S.Note = in.Attempt ? in.Attempt->Note : QString();

    // The pass line and the final picture are set before the first pause, so they appear before
    // the lines of figures.
    if (outcome.Passed) {
        S.PassLine = AttemptOutcome::PassText;
        S.PassLineShown = true;
        if (outcome.ShowFinalPicture)
            S.FinalPictureShown = true;
    }
    if (!Pause())
        return finish();
    // Emitted once per run, after the first pause; the screen's timer fires during the later
    // pauses and calls EndPause.
    emit PauseStarted(PauseMs);

    S.Points = outcome.PointsText;
    S.Time = outcome.TimeText;
    S.Pupil = outcome.PupilText;
    S.Title = outcome.TitleText;
    S.Level = outcome.LevelText;
    S.TodayLevel = outcome.TodayLevelText;
    S.TodayTotal = outcome.TodayTotalText;

    if (!Pause())
        return finish();
    S.Message = AttemptOutcome::MessageText(outcome.Record);
    const auto play = [&in](AttemptOutcome::Cue cue) {
        if (in.Cues)
            AttemptOutcome::Play(cue, *in.Cues);
    };
    // With no record message the cue plays at once; with a message and a cue, the message is
    // shown, then a pause, the cue, and another pause.
    if (outcome.Record == AttemptOutcome::Message::None) {
        play(outcome.RecordCue);
    } else if (outcome.RecordCue != AttemptOutcome::Cue::None) {
        if (!Pause())
            return finish();
        play(outcome.RecordCue);
        if (!Pause())
            return finish();
    }

    // The picture stays only when the final level was passed; otherwise it is hidden again even
    // though it was set before the first pause.
    if (outcome.FinalLevel && outcome.Passed) {
        if (outcome.PlayPassCue && in.Cues)
            in.Cues->Pass();
    } else {
        S.FinalPictureShown = false;
    }

    // Told once: showing the screen again shows no record message.
    if (in.Attempt) {
        in.Attempt->NewPersonalBest = false;
        in.Attempt->NewSchoolBest = false;
    }
    // The last Pause's result does not matter: finish checks for the presenter itself.
    Pause();
    finish();
}

void AttemptEndPresenter::EndPause()
{
    const Inputs in = Source();
    S.FinalPictureShown = false;
    S.MenuShown = true;
    // A counter rather than a flag, so each EndPause is a new request that the screen sees as a
    // changed value.
    ++S.MenuFocusRequests;
    switch (AttemptOutcome::DecideAfterPause(FactsOf(in))) {
    case AttemptOutcome::AfterPause::OfferRetry:
        S.RetryShown = true;
        break;
    case AttemptOutcome::AfterPause::OfferRetryWithoutPassLine:
        S.PassLine.clear();
        S.PassLineShown = false;
        S.RetryShown = true;
        break;
    case AttemptOutcome::AfterPause::SuggestNextLevel:
        S.PassLine = AttemptOutcome::NextLevelText;
        S.PassLineShown = true;
        S.RetryShown = false;
        break;
    }
    emit Changed();
}

void AttemptEndPresenter::ChooseMenu()
{
    // The menu is disabled and rendered before MenuChosen's slots run.
    S.MenuEnabled = false;
    emit Changed();
    emit MenuChosen();
}

void AttemptEndPresenter::ChooseRetry()
{
    S.MenuEnabled = false;
    emit Changed();
    emit RetryChosen();
}
