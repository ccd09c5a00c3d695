#pragma once
#include "attempt_end/AttemptOutcome.h"
#include "attempt_end/AttemptResult.h"
#include <QObject>
#include <QString>
#include <functional>

class SoundCues;

// The attempt end screen without its widgets: the lines, the record message with its sound, the
// pass line, the final-level picture and the ways on, worked out from the attempt just recorded and
// the result tables rebuilt with it. The screen renders Shown() on Changed; ShowNow asks it to render
// at once and let waiting events run (the pause's timer among them); PauseStarted asks it to call
// EndPause after the pause.
class AttemptEndPresenter : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        const LevelCatalogue* Catalogue = nullptr;
        const CriteriaTable* Criteria = nullptr;
        const ResultTables* Results = nullptr;
        QString ProgramTitle;
        int Pupil = 0;
        QString PupilName;
        int Level = 0;
        qint32 RecordedSeconds = 0;
        bool TimedOut = false;
        // What the recording found; the new bests are cleared once told.
        AttemptResult* Attempt = nullptr;
        // Nothing sounds without them.
        SoundCues* Cues = nullptr;
        // Rebuilds the result tables from the score file as of now (throws FatalError).
        std::function<void()> ReloadResults;
    };
    using InputsSource = std::function<Inputs()>;

    struct Screen {
        QString Title;
        QString Level;
        QString Pupil;
        QString Time;
        QString Points;
        QString TodayTotal;
        QString TodayLevel;
        QString Note;                  // where the attempt went when it is not in the score file
        QString Message;               // hidden when empty
        QString PassLine = AttemptOutcome::PassText;
        bool PassLineShown = false;
        bool FinalPictureShown = false;
        bool MenuShown = false;
        bool MenuEnabled = true;
        bool RetryShown = false;
        // Counts the times the menu button is to take the focus.
        quint64 MenuFocusRequests = 0;
    };

    static constexpr int PauseMs = 500;

    explicit AttemptEndPresenter(InputsSource inputs, QObject* parent = nullptr);

    // The screen has become active: rebuild the tables and show the outcome, sounds and all. Does
    // nothing while it runs.
    void Activate();
    bool IsActivating() const { return Running; }
    // The pause is over: the ways on.
    void EndPause();
    void ChooseMenu();
    void ChooseRetry();
    // The screen has gone: an activation that runs stops at its next pause.
    void Abandon() { Abandoned = true; }

    const Screen& Shown() const { return S; }
    // What the outcome is worked out from, for `in`.
    static AttemptOutcome::Facts FactsOf(const Inputs& in);

signals:
    void Changed();
    void ShowNow();
    void PauseStarted(int ms);
    // One activation has finished (or stopped at a fatal error).
    void Activated();
    void MenuChosen();
    void RetryChosen();
    void FatalErrorRaised(const QString& message);

private:
    // Renders and lets events run; false when the presenter is gone or abandoned.
    bool Pause();

    InputsSource Source;
    Screen S;
    bool Running = false;
    bool Abandoned = false;
};
