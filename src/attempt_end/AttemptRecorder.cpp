/*
 * Turns the result of ResultEvaluation::RecordAttempt into an AttemptResult for the end screen,
 * adding a note when the attempt went to this PC's queue or was lost. When the attempt reached the
 * score file, it rebuilds the tables from the window the append read, and marks them rebuilt so
 * the end screen skips its own reload. FlushQueue makes one try at writing what waits in the
 * queue.
 */
#include "attempt_end/AttemptRecorder.h"
#include "base/FatalError.h"
#include "records/PendingAttempts.h"
#include "records/ResultEvaluation.h"

const QString AttemptRecorder::QueuedNote =
    QStringLiteral("成績はこのパソコンに一時保存しました。共有フォルダに戻ったら書き込みます。\n");
const QString AttemptRecorder::LostNote =
    QStringLiteral("この回の成績は記録できませんでした。共有フォルダにも、このパソコンにも書き込めません。\n");

AttemptResult AttemptRecorder::Record(const Inputs& in, const ScoreRecord& attempt)
{
    // Filled by RecordAttempt with the score file's last records as the append read them; the
    // queue is passed as a pointer to the optional's value, or null.
    std::vector<char> window;
    const ResultEvaluation::Recorded recorded = ResultEvaluation::RecordAttempt(
        in.File, attempt, *in.Criteria, *in.Results, *in.Scores, in.Queue ? &*in.Queue : nullptr, &window);
    AttemptResult result;
    result.Record = attempt;
    result.PassedBefore = recorded.AlreadyPassed;
    result.NewPersonalBest = recorded.NewPersonalBest;
    result.NewSchoolBest = recorded.NewSchoolBest;
    switch (recorded.StoredIn) {
    case ResultEvaluation::Recorded::Place::ScoreFile:
        result.StoredIn = AttemptResult::Place::ScoreFile;
        break;
    case ResultEvaluation::Recorded::Place::ThisPc:
        result.StoredIn = AttemptResult::Place::ThisPc;
        // The fixed text ends with a newline, so the problem text starts on its own line.
        result.Note = QueuedNote + recorded.Problem;
        break;
    case ResultEvaluation::Recorded::Place::Nowhere:
        result.StoredIn = AttemptResult::Place::Nowhere;
        result.Note = LostNote + recorded.Problem;
        break;
    }
    // The rebuild needs the attempt in the score file, a non-empty window and a callback; a
    // failure leaves TablesRebuilt false, so the end screen reloads.
    if (result.StoredIn == AttemptResult::Place::ScoreFile && !window.empty() && in.RebuildFromWindow) {
        try {
            in.RebuildFromWindow(std::move(window));
            result.TablesRebuilt = true;
        } catch (const FatalError&) {
            // The end screen reads the file itself and says what is wrong with it.
        }
    }
    return result;
}

void AttemptRecorder::FlushQueue(const PendingAttempts& queue, const ScoreFile& file)
{
    try {
        // The share may still be away: one try, no waiting for it to come back.
        ScoreFile once = file;
        queue.Flush(once.TryOnce());
    } catch (const FatalError&) {
        // They wait for the next time.
    }
}
