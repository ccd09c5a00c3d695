#pragma once
#include "attempt_end/AttemptResult.h"
#include "records/PassCriteria.h"
#include "records/PendingAttempts.h"
#include "records/ScoreFile.h"
#include <functional>
#include <optional>
#include <vector>

struct LoadedScores;
struct ResultTables;

// Records a finished attempt in the score file, through this PC's queue while the share is away,
// and says what came of it.
class AttemptRecorder {
public:
    struct Inputs {
        ScoreFile File;
        const CriteriaTable* Criteria = nullptr;
        // The tables as the last rebuild left them: they decide whether the level was passed before.
        const ResultTables* Results = nullptr;
        // Its best times are lowered by the attempt.
        LoadedScores* Scores = nullptr;
        // Without a queue an attempt that cannot be written throws FatalError.
        std::optional<PendingAttempts> Queue;
        // Rebuilds the result tables from the score file's last records as the append left them
        // (ResultEvaluation::ComputeResultTables of a window); without it the tables stay as they were.
        std::function<void(std::vector<char>&& window)> RebuildFromWindow;
    };

    static const QString QueuedNote;   // "成績はこのパソコンに一時保存しました。…"
    static const QString LostNote;     // "この回の成績は記録できませんでした。…"

    // Appends `attempt` (after the attempts waiting in the queue, under the same lock) or queues it.
    // Throws FatalError for an attempt no score file can hold, or, without a queue, one that could
    // not be written.
    static AttemptResult Record(const Inputs& in, const ScoreRecord& attempt);

    // Appends what waits in `queue` when the score file can be reached at once; what cannot be
    // written waits for the next time. Nothing is thrown.
    static void FlushQueue(const PendingAttempts& queue, const ScoreFile& file);
};
