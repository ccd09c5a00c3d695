/*
 * Keeps the state of the name screen in S and updates it as the user's actions come in. Each
 * action fetches fresh Inputs from Source, so the roster, results, clock and callbacks reflect the
 * session at that moment. ShowNames is the common rebuild: it reloads results, loads the roster
 * for the school year, builds and filters Rows, and resets the choice to nobody. Choice holds the
 * chosen pupil until Confirm signs them in. Every change that the screen must show ends in
 * Changed.
 */
#include "roster/NameScreenPresenter.h"
#include "base/Clock.h"
#include "base/FatalError.h"
#include "roster/RosterFile.h"
#include "roster/RosterTables.h"
#include <QDir>

namespace {
const QString AllGrades = QStringLiteral("全学年");
} // namespace

NameScreenPresenter::NameScreenPresenter(InputsSource inputs, QObject* parent)
    : QObject(parent), Source(std::move(inputs))
{
    // Until a pupil is chosen, the chosen-name line shows the prompt from SignIn and the selector
    // shows every grade.
    S.ChosenName = SignIn::ChooseName;
    S.GradeText = AllGrades;
}

void NameScreenPresenter::Open()
{
    const Inputs in = Source();
    // The drill's problems depend on this seed.
    if (in.SeedRandom)
        in.SeedRandom();
    S.Title = in.ProgramTitle;
    S.WaitPanelShown = true;
    S.CurrentRow = 0;
    emit Changed();
}

void NameScreenPresenter::Refresh()
{
    const Inputs in = Source();
    S.DevelopmentMarkShown = in.DevelopmentLayout;
    S.GradeChoices = RosterFile::SelectorTexts();
    // The activation always goes back to every grade and to today/all-time points, and the grade
    // callback hears of the reset too.
    S.GradeText = AllGrades;
    if (in.GradeChosen)
        in.GradeChosen(AllGrades);
    S.Totals = NameTotals::PointsTodayAndAllTime;
    ShowNames();
    S.ChosenName = SignIn::ChooseName;
    S.WaitPanelShown = false;
    emit Changed();
}

bool NameScreenPresenter::ShowNames()
{
    const Inputs in = Source();
    RosterTables& roster = *in.Roster;
    // The school year is set before the results reload and the roster load, and both of those read
    // it.
    roster.SchoolYear = RosterFile::SchoolYear(in.TheClock->Today(), in.SchoolYearStartMonth);
    try {
        in.ReloadResults();
    } catch (const FatalError& e) {
        emit FatalErrorRaised(e.Message);
        // A score file that cannot be read leaves the old rows and choice as they were.
        return false;
    }
    // Rows are built even when the roster file is not found, from whatever the roster tables hold.
    const bool found = RosterFile::LoadRoster(in.DataRoot, in.RosterOption, roster.SchoolYear, roster);
    Rows.Build(roster, *in.Results, S.Totals);
    Rows.Select(S.GradeText);
    S.Rows = Rows.VisibleRows();
    ++S.RowsVersion;
    // A new list starts on the dash row: nobody is chosen.
    S.CurrentRow = 0;
    Choice.Choose(-1);
    S.ChosenName = SignIn::ChooseName;
    emit Changed();

    if (!found) {
        // The missing roster is reported once for the presenter's life, however often the list is
        // rebuilt.
        if (!MissingReported) {
            MissingReported = true;
            emit MessageRaised(RosterFile::MissingMessage(in.DataRoot, roster));
        }
    } else if (!roster.SkippedLinesReported) {
        const QString skipped = RosterFile::SkippedMessage(in.DataRoot, roster);
        if (!skipped.isEmpty()) {
            // The flag lives in the roster tables and is set only when there was something to
            // report.
            roster.SkippedLinesReported = true;
            emit MessageRaised(skipped);
        }
    }
    return true;
}

void NameScreenPresenter::ChooseTotals(NameTotals totals)
{
    S.Totals = totals;
    ShowNames();
}

void NameScreenPresenter::EditGrade(const QString& text)
{
    S.GradeText = text;
}

void NameScreenPresenter::ChooseGrade(const QString& text)
{
    S.GradeText = text;
    const Inputs in = Source();
    if (in.GradeChosen)
        in.GradeChosen(text);
    ShowNames();
}

void NameScreenPresenter::ChooseRow(int row, const QString& name)
{
    // The dash row and any row past the end both mean nobody.
    if (row <= 0 || row >= S.Rows.size()) {
        S.CurrentRow = 0;
        Choice.Choose(-1);
        S.ChosenName = SignIn::ChooseName;
        return;
    }
    S.CurrentRow = row;
    S.ChosenName = name;
    // value() gives an empty text for an index out of range, and PupilNumber turns that into -1.
    Choice.Choose(NameList::PupilNumber(Rows.PupilRows().value(row - 1)));
}

void NameScreenPresenter::ClickRow(int row)
{
    ChooseRow(row, SignIn::ClickedName(S.Rows.value(row)));
    emit Changed();
}

void NameScreenPresenter::DoubleClickRow(int row)
{
    ChooseRow(row, SignIn::DoubleClickedName(S.Rows.value(row)));
    emit Changed();
    // Only a real pupil row goes on to sign in.
    if (row > 0 && row < S.Rows.size())
        Confirm();
}

NameScreenPresenter::Confirmation NameScreenPresenter::Confirm()
{
    const Inputs in = Source();
    const std::optional<SignIn::Pupil> pupil = Choice.Confirm(*in.Roster, in.TheClock->SecondsSinceMidnight());
    if (!pupil) {
        emit NobodyChosen();
        return Confirmation::NobodyChosen;
    }
    if (in.SignedIn)
        in.SignedIn(*pupil);
    // Hiding the O.K. button also makes TakeKey ignore "1", so a second sign-in waits for
    // StayAfterSignIn.
    S.OkButtonShown = false;
    S.WaitPanelShown = true;
    emit Changed();
    // Whoever takes over may close the screen and this with it: nothing here is touched after.
    emit PupilSignedIn();
    return Confirmation::SignedIn;
}

void NameScreenPresenter::StayAfterSignIn()
{
    S.WaitPanelShown = false;
    S.OkButtonShown = true;
    emit Changed();
}

void NameScreenPresenter::Leave()
{
    emit LeaveChosen();
}

bool NameScreenPresenter::TakeKey(const QString& text)
{
    if (text == QStringLiteral("1") && S.OkButtonShown) {
        Confirm();
        return true;
    }
    if (text == QStringLiteral("0")) {
        Leave();
        return true;
    }
    return false;
}

void NameScreenPresenter::ShowPendingAttempts(int count)
{
    S.PendingText = QStringLiteral("このパソコンに、まだ共有フォルダに書き込めていない成績が %1 回分あります。"
                                   "共有フォルダに戻ったら書き込みます。").arg(count);
    // The text is set even for zero, but it is shown only for a positive count.
    S.PendingShown = count > 0;
    emit Changed();
}

QString NameScreenPresenter::ProgramMenuPath() const
{
    const Inputs in = Source();
    // ProgramFolder ends with "/", so these relative parts join directly onto it.
    if (in.DevelopmentLayout)
        return in.ProgramFolder + QStringLiteral("../../起動/起動/プログラムメニュー.exe");
    return in.ProgramFolder + QStringLiteral("../起動/プログラムメニューc.exe");
}

QStringList NameScreenPresenter::ProgramMenuArguments() const
{
    if (Source().DevelopmentLayout)
        return {};
    // The installed menu gets one argument and the development menu gets none.
    return {QStringLiteral("001")};
}

QString NameScreenPresenter::ProgramMenuFailure() const
{
    // cleanPath resolves the ".." parts before the path is shown.
    return QStringLiteral("プログラムメニュー「%1」を起動できませんでした。\nこのプログラムは終了します。")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(ProgramMenuPath())));
}
