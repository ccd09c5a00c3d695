#pragma once
#include "roster/NameList.h"
#include "roster/NameTotals.h"
#include "roster/SignIn.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class Clock;
struct ResultTables;
struct RosterTables;

// The name screen without its widgets: the pupils of the chosen grade with the chosen totals, the
// name the pupil picked and the sign-in, worked out from the school and the session, and the
// user's actions taken as calls. The screen renders Shown() whenever Changed is announced, shows
// each MessageRaised in a box the pupil closes, and sounds the wrong cue on NobodyChosen.
class NameScreenPresenter : public QObject {
    Q_OBJECT
public:
    // What the name screen works from, as the school and the session stand when it asks.
    struct Inputs {
        // Every build of the list reads the roster file into this one.
        RosterTables* Roster = nullptr;
        const ResultTables* Results = nullptr;
        const Clock* TheClock = nullptr;
        QString DataRoot;
        int RosterOption = 0;
        int SchoolYearStartMonth = 0;
        QString ProgramTitle;
        // The development layout shows its mark and finds the program menu elsewhere.
        bool DevelopmentLayout = false;
        QString ProgramFolder;       // ends with "/"

        // Rebuilds the result tables from the score file as of now (throws FatalError).
        std::function<void()> ReloadResults;
        // Seeds the random draw that the drill's problems come from.
        std::function<void()> SeedRandom;
        // The grade the pupil chose, for the level menu to open on.
        std::function<void(const QString& gradeFilter)> GradeChosen;
        // The pupil who signed in, and when.
        std::function<void(const SignIn::Pupil& pupil)> SignedIn;
    };
    using InputsSource = std::function<Inputs()>;

    struct Screen {
        QString Title;
        QString ChosenName;
        // The dash row, then one row per pupil of the chosen grade.
        QStringList Rows;
        quint64 RowsVersion = 0;     // counts every new set of rows
        int CurrentRow = 0;
        NameTotals Totals = NameTotals::PointsTodayAndAllTime;
        QStringList GradeChoices;
        QString GradeText;
        bool OkButtonShown = true;
        // "Just a moment, please." over the screen while it opens and once a pupil signed in.
        bool WaitPanelShown = false;
        bool DevelopmentMarkShown = false;
        QString PendingText;
        bool PendingShown = false;
    };

    enum class Confirmation { SignedIn, NobodyChosen };

    explicit NameScreenPresenter(InputsSource inputs, QObject* parent = nullptr);

    // The screen as it first comes up, before its activation: the title, the wait panel, and the
    // random draw seeded.
    void Open();
    // The activation, whenever the screen comes to the front: every grade, the points of today
    // and all time, the list rebuilt and nobody chosen.
    void Refresh();

    // The user's actions.
    void ChooseTotals(NameTotals totals);
    // The grade selector's text as the user types it; the list reads it when it is next built.
    void EditGrade(const QString& text);
    // A grade chosen in the selector: the list is built again for it.
    void ChooseGrade(const QString& text);
    // A visible row clicked (or reached with the keys): row 0, the dash row, chooses nobody.
    void ClickRow(int row);
    // A visible row double-clicked: the pupil's name up to the totals, and the sign-in.
    void DoubleClickRow(int row);
    // Signs the chosen pupil in (PupilSignedIn), or announces NobodyChosen.
    Confirmation Confirm();
    // Nothing took over after a sign-in: the screen stays usable.
    void StayAfterSignIn();
    // The way out to the school's program menu (LeaveChosen).
    void Leave();
    // A key typed on the screen (its text); true when taken: 1 confirms while the O.K. button is
    // shown, 0 leaves.
    bool TakeKey(const QString& text);
    // How many attempts of this PC wait for the share; nothing is shown for none.
    void ShowPendingAttempts(int count);

    // The program menu started on leaving, its arguments, and what to say when it cannot start.
    QString ProgramMenuPath() const;
    QStringList ProgramMenuArguments() const;
    QString ProgramMenuFailure() const;

    const Screen& Shown() const { return S; }
    NameTotals Totals() const { return S.Totals; }
    // For visible row r ≥ 1, at r − 1: the row's text through "*" and the pupil number.
    const QStringList& PupilRowTexts() const { return Rows.PupilRows(); }
    // The pupil a confirmation would sign in; -1: nobody.
    int ChosenPupil() const { return Choice.ChosenPupil(); }

signals:
    void Changed();
    // A warning for the pupil to read and close: the roster is missing, or lines of it were skipped.
    void MessageRaised(const QString& message);
    // The chosen pupil is signed in (the session knows the pupil and the sign-in time).
    void PupilSignedIn();
    // A confirmation with nobody chosen.
    void NobodyChosen();
    void LeaveChosen();
    // The score file could not be read; the program cannot go on.
    void FatalErrorRaised(const QString& message);

private:
    // Rebuilds the result tables, the roster tables and the rows, and reports what the roster
    // load found. False (after FatalErrorRaised) when the score file cannot be read.
    bool ShowNames();
    void ChooseRow(int row, const QString& name);

    InputsSource Source;
    Screen S;
    NameList Rows;
    SignIn Choice;
    bool MissingReported = false;
};
