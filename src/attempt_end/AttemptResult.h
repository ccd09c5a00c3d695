#pragma once
#include "records/ScoreRecord.h"
#include <QString>

// What recording an attempt found out and did: where the record went, what to tell the pupil of
// it, and the record it set. The attempt end screen shows it; a later showing of that screen finds
// the new bests told already.
struct AttemptResult {
    // The score file, this PC's queue while the share is away, or nowhere at all.
    enum class Place { ScoreFile, ThisPc, Nowhere };

    ScoreRecord Record;
    Place StoredIn = Place::ScoreFile;
    // Why the attempt is not in the score file and where it is; empty when it is.
    QString Note;
    // The pupil had passed the level before this attempt.
    bool PassedBefore = false;
    bool NewPersonalBest = false;
    bool NewSchoolBest = false;
    // The school's tables were rebuilt from the records the append read under its lock, this attempt
    // among them: the end screen need not read the score file again the first time it shows.
    bool TablesRebuilt = false;
};
