// The name screen's presenter without widgets, over a real roster file: the rows, the name chosen,
// the sign-in and the warnings, after each of the user's actions.
#include "roster/NameList.h"
#include "roster/NameScreenPresenter.h"
#include "roster/RosterFile.h"
#include "state/StateViews.h"
#include "support/ManualClock.h"
#include "support/SampleRoster.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include "support/TestScopes.h"
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Registers NameTotals with Qt's meta-type system, which QTest::addColumn and QFETCH need for a
// data column of that type.
Q_DECLARE_METATYPE(NameTotals)

namespace {
// Thursday 10 December 2026, school year 2026.
const QDateTime Start(QDate(2026, 12, 10), QTime(10, 0, 0, 600));
QString Fill(int n) { return QString(n, QChar(0x3000)); }
const QString F = QStringLiteral("　");
} // namespace

class TestNameScreenPresenter : public QObject {
    Q_OBJECT
    ManualClock Clock{Start};
    // Handed to SampleRoster::Install; the slots read its SeedCount and LastSeed to see how the
    // drill was seeded.
    ScriptedRandom Random;
    std::unique_ptr<TestInstallation> Inst;
    // Made anew by each slot and dropped in cleanup, so no presenter or its signal connections
    // outlive a slot.
    std::unique_ptr<NameScreenPresenter> Names;

    // The screen as it comes up: opened, then activated.
    NameScreenPresenter& Open()
    {
        // The presenter gets a function, not a snapshot: each call builds its inputs from the
        // current TestSchool, TestSession and TestEnv, so settings changed before Open, such as
        // DevelopmentLayout, are seen.
        Names = std::make_unique<NameScreenPresenter>(
            [] { return StateViews::NameScreenInputs(TestSchool(), TestSession(), TestEnv()); });
        Names->Open();
        Names->Refresh();
        return *Names;
    }
    const NameScreenPresenter::Screen& Shown() const { return Names->Shown(); }
    // The visible row of `pupil`; 0, the dash row, for pupil 0.
    int RowOf(int pupil) const
    {
        if (pupil == 0)
            return 0;
        // Pupil-row index r is visible row r + 1 because the dash row takes row 0; -1 means the
        // pupil is not listed.
        const QStringList& texts = Names->PupilRowTexts();
        for (int r = 0; r < texts.size(); ++r)
            if (NameList::PupilNumber(texts[r]) == pupil)
                return r + 1;
        return -1;
    }
    QList<int> ListedPupils() const
    {
        QList<int> numbers;
        for (const QString& text : Names->PupilRowTexts())
            numbers << NameList::PupilNumber(text);
        return numbers;
    }

private slots:
    // The clock goes back to Start because the confirm slot advances it; the sample installation
    // is set up with this clock and the scripted random source.
    void init()
    {
        Clock.Set(Start);
        Inst = std::make_unique<TestInstallation>();
        SampleRoster::Install(*Inst, Clock, Random);
    }
    void cleanup() { Names.reset(); }

    // Until the activation the wait panel stands over an empty list.
    void openingWaitsForTheActivation()
    {
        // Built by hand instead of with Open() so the state between Open and Refresh can be
        // checked.
        Names = std::make_unique<NameScreenPresenter>(
            [] { return StateViews::NameScreenInputs(TestSchool(), TestSession(), TestEnv()); });
        Names->Open();
        QCOMPARE(Shown().Title, QStringLiteral("ゾメ２"));
        QVERIFY(Shown().WaitPanelShown);
        QVERIFY(Shown().Rows.isEmpty());
        // The drill's problems are drawn from a seed of the time of day in milliseconds.
        QCOMPARE(Random.SeedCount, 1);
        // 36000600 = 10 × 3600 × 1000 + 600, the milliseconds from midnight to Start at
        // 10:00:00.600.
        QCOMPARE(Random.LastSeed, 36000600u);

        // Refresh hides the wait panel, builds the rows in points mode for every grade and stores
        // 全学年 in the session.
        Names->Refresh();
        QVERIFY(!Shown().WaitPanelShown);
        QVERIFY(Shown().OkButtonShown);
        QVERIFY(!Shown().DevelopmentMarkShown);
        QCOMPARE(Shown().Totals, NameTotals::PointsTodayAndAllTime);
        QCOMPARE(Shown().GradeChoices, RosterFile::SelectorTexts());
        QCOMPARE(Shown().GradeText, QStringLiteral("全学年"));
        QCOMPARE(TestSession().GradeFilterText, QStringLiteral("全学年"));
        // Nobody is chosen yet, so the prompt text is shown instead of a name and row 0, the dash
        // row, is current.
        QCOMPARE(Shown().ChosenName, QStringLiteral("名前を選びなさい"));
        QCOMPARE(Shown().CurrentRow, 0);
        QVERIFY(!Shown().PendingShown);
    }

    void developmentLayoutShowsItsMark()
    {
        // Set before Open so the inputs the presenter reads already carry it.
        TestSchool().DevelopmentLayout = true;
        Open();
        QVERIFY(Shown().DevelopmentMarkShown);
    }

    void rows_data()
    {
        QTest::addColumn<NameTotals>("totals");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("pupils");
        const QString dash = NameList::DashRow;
        // The sample roster's pupils in list order: 5 in kindergarten, 1 in fifth grade, then 3
        // and 2 in the first and second years of junior high.
        const QList<int> all{5, 1, 3, 2};
        // Pupil 1 has 12 attempts today and 345 in all, 42 points today and 5678 in all; pupil 2
        // has 7 points in all and no count; the others have nothing.
        QTest::newRow("counts, every grade")
            << NameTotals::CountsTodayAndAllTime << "全学年"
            << QStringList{dash, "幼2 小林" + Fill(6) + "     /     " + F, "小5 山田太郎" + Fill(2) + " 12回/  345回",
                           "中1 鈴木一郎" + Fill(2) + "     /     " + F, "中2 佐藤花子" + Fill(2) + "     /     " + F}
            << all;
        // Only with points of today and all time are the kindergarten's rows as narrow as the others.
        QTest::newRow("points, every grade")
            << NameTotals::PointsTodayAndAllTime << "全学年"
            << QStringList{dash, "幼2 小林" + Fill(4) + "  " + F + "/       ", "小5 山田太郎" + Fill(2) + "  42/   5678",
                           "中1 鈴木一郎" + Fill(2) + "  " + F + "/       ", "中2 佐藤花子" + Fill(2) + "  " + F + "/      7"}
            << all;
        // 中学生全体 keeps pupils 3 and 2; mode 2 ends each row with today's count, blank here.
        QTest::newRow("today, junior high")
            << NameTotals::TodayPointsAndCount << "中学生全体"
            << QStringList{dash, "中1 鈴木一郎" + Fill(2) + "  " + F + "/     ", "中2 佐藤花子" + Fill(2) + "  " + F + "/     "}
            << QList<int>{3, 2};
        // The selector uses the full-width digit, 小５, while the rows show 小5.
        QTest::newRow("today, fifth grade")
            << NameTotals::TodayPointsAndCount << "小５"
            << QStringList{dash, "小5 山田太郎" + Fill(2) + "  42/ 12回"} << QList<int>{1};
        QTest::newRow("all time, primary")
            << NameTotals::AllTimePointsAndCount << "小学生全体"
            << QStringList{dash, "小5 山田太郎" + Fill(2) + "   5678/  345回"} << QList<int>{1};
        QTest::newRow("all time, second year of junior high")
            << NameTotals::AllTimePointsAndCount << "中２"
            << QStringList{dash, "中2 佐藤花子" + Fill(2) + "      7/     " + F} << QList<int>{2};
        // A grade text that is not one of the choices still becomes the session's filter and lists
        // only the dash row.
        QTest::newRow("text outside the choices") << NameTotals::PointsTodayAndAllTime << "高" << QStringList{dash}
                                                  << QList<int>{};
    }
    void rows()
    {
        QFETCH(NameTotals, totals);
        QFETCH(QString, grade);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, pupils);
        Open();
        // ChooseTotals comes second, so the rows are checked after a build that has both choices.
        Names->ChooseGrade(grade);
        QCOMPARE(TestSession().GradeFilterText, grade);
        Names->ChooseTotals(totals);
        QCOMPARE(Shown().Totals, totals);
        QCOMPARE(Shown().Rows, rows);
        QCOMPARE(ListedPupils(), pupils);
        // Every build leaves the dash row current.
        QCOMPARE(Shown().CurrentRow, 0);
    }

    // Text typed in the grade selector counts when the list is next built, without becoming the
    // grade chosen.
    void typedGradeCountsOnTheNextBuild()
    {
        Open();
        // RowsVersion shows whether a build happened; editing the grade text must leave it
        // unchanged.
        const quint64 built = Shown().RowsVersion;
        Names->EditGrade(QStringLiteral("中学生全体"));
        QCOMPARE(Shown().RowsVersion, built);
        QCOMPARE(ListedPupils(), (QList<int>{5, 1, 3, 2}));
        Names->ChooseTotals(NameTotals::CountsTodayAndAllTime);
        // The next build, caused by ChooseTotals, uses the typed text, yet the session keeps 全学年
        // as the chosen grade.
        QCOMPARE(ListedPupils(), (QList<int>{3, 2}));
        QCOMPARE(TestSession().GradeFilterText, QStringLiteral("全学年"));
    }

    // Every new list starts over on the dash row with nobody chosen.
    void rebuildingForgetsTheChoice()
    {
        Open();
        Names->ClickRow(RowOf(1));
        QCOMPARE(Names->ChosenPupil(), 1);
        // Changing the totals builds the list again and drops pupil 1, so ChosenPupil becomes -1.
        Names->ChooseTotals(NameTotals::AllTimePointsAndCount);
        QCOMPARE(Names->ChosenPupil(), -1);
        QCOMPARE(Shown().CurrentRow, 0);
        QCOMPARE(Shown().ChosenName, QStringLiteral("名前を選びなさい"));
    }

    void chosenName_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<int>("pupil"); // 0: the dash row
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("signsIn");
        // A click shows the grade label and the padded name; a double click also appends
        // today's-points column and signs the pupil in.
        QTest::newRow("click") << false << 1 << "小5 山田太郎" + Fill(2) << false;
        QTest::newRow("double click") << true << 1 << "小5 山田太郎" + Fill(2) + "  42" << true;
        QTest::newRow("click, kindergarten") << false << 5 << "幼2 小林" + Fill(4) << false;
        // The kindergarten name is padded to 9 because the screen opens in points mode; its zero
        // points show as two blanks and a full-width space.
        QTest::newRow("double click, kindergarten") << true << 5 << "幼2 小林" + Fill(4) + "  " + F << true;
        QTest::newRow("click on the dash row") << false << 0 << "名前を選びなさい" << false;
        // Unlike a confirmation, a double click there sounds nothing.
        QTest::newRow("double click on the dash row") << true << 0 << "名前を選びなさい" << false;
    }
    void chosenName()
    {
        QFETCH(bool, doubleClick);
        QFETCH(int, pupil);
        QFETCH(QString, name);
        QFETCH(bool, signsIn);
        Open();
        QSignalSpy signedIn(Names.get(), &NameScreenPresenter::PupilSignedIn);
        QSignalSpy nobody(Names.get(), &NameScreenPresenter::NobodyChosen);
        // A pupil chosen before: the dash row chooses nobody.
        Names->ClickRow(RowOf(2));
        // RowOf(0) is the dash row, so the last two cases click or double-click row 0.
        const int row = RowOf(pupil);
        if (doubleClick)
            Names->DoubleClickRow(row);
        else
            Names->ClickRow(row);
        QCOMPARE(Shown().ChosenName, name);
        QCOMPARE(Shown().CurrentRow, row);
        QCOMPARE(Names->ChosenPupil(), pupil == 0 ? -1 : pupil);
        QCOMPARE(signedIn.count(), signsIn ? 1 : 0);
        // NobodyChosen stays silent for clicks and double clicks alike; the confirm slot shows it
        // raised by a confirmation.
        QCOMPARE(nobody.count(), 0);
        // Within this slot the session's pupil changes only on a sign-in; otherwise it stays 0.
        QCOMPARE(TestSession().CurrentPupil, qint16(signsIn ? pupil : 0));
    }

    void confirm_data()
    {
        QTest::addColumn<int>("pupil"); // -1: no row clicked; 0: the dash row
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("gradeLabel");
        // With nothing clicked, both Confirm and key 1 report that nobody was chosen.
        QTest::newRow("nothing clicked") << -1 << false << QString() << QString();
        QTest::newRow("nothing clicked, key 1") << -1 << true << QString() << QString();
        QTest::newRow("the dash row") << 0 << false << QString() << QString();
        QTest::newRow("a pupil") << 1 << false << QStringLiteral("山田太郎") << QStringLiteral("小５");
        // The session's grade label uses the full-width digit, 中２, not the rows' 中2.
        QTest::newRow("a pupil, key 1") << 2 << true << QStringLiteral("佐藤花子") << QStringLiteral("中２");
    }
    void confirm()
    {
        QFETCH(int, pupil);
        QFETCH(bool, byKey);
        QFETCH(QString, name);
        QFETCH(QString, gradeLabel);
        Open();
        QSignalSpy signedIn(Names.get(), &NameScreenPresenter::PupilSignedIn);
        QSignalSpy nobody(Names.get(), &NameScreenPresenter::NobodyChosen);
        if (pupil >= 0)
            Names->ClickRow(RowOf(pupil));
        // One second later the sign-in time is 10:00:01.600, 36001.6 seconds, which LoginTime
        // holds as 36002.
        Clock.AdvanceMs(1000);
        const bool signsIn = pupil > 0;
        // Key 1 acts as the O.K. button while that button is shown, giving the same signals as
        // Confirm.
        if (byKey)
            QVERIFY(Names->TakeKey(QStringLiteral("1")));
        else
            QCOMPARE(Names->Confirm(), signsIn ? NameScreenPresenter::Confirmation::SignedIn
                                               : NameScreenPresenter::Confirmation::NobodyChosen);
        QCOMPARE(signedIn.count(), signsIn ? 1 : 0);
        QCOMPARE(nobody.count(), signsIn ? 0 : 1);
        // Confirming nobody leaves the session empty and the screen ready: the O.K. button stays
        // and no wait panel appears.
        if (!signsIn) {
            QCOMPARE(TestSession().CurrentPupil, qint16(0));
            QCOMPARE(TestSession().LoginTime, 0);
            QVERIFY(Shown().OkButtonShown);
            QVERIFY(!Shown().WaitPanelShown);
            return;
        }
        QCOMPARE(TestSession().CurrentPupil, qint16(pupil));
        // The roster's name keeps its 20 characters.
        QCOMPARE(TestSession().CurrentPupilName, name + QString(20 - name.size(), u' '));
        QCOMPARE(TestSession().CurrentGradeLabel, gradeLabel);
        QCOMPARE(TestSession().LoginTime, 36002); // 10:00:01.6 rounded
        // After a sign-in the O.K. button is hidden and the wait panel shown until StayAfterSignIn
        // restores them.
        QVERIFY(!Shown().OkButtonShown);
        QVERIFY(Shown().WaitPanelShown);
        // With the O.K. button gone, 1 is no confirmation.
        QVERIFY(!Names->TakeKey(QStringLiteral("1")));
        QCOMPARE(signedIn.count(), 1);

        // Nothing took over: the screen is usable again.
        Names->StayAfterSignIn();
        QVERIFY(Shown().OkButtonShown);
        QVERIFY(!Shown().WaitPanelShown);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("leaves");
        // Key 0 is taken and raises LeaveChosen once; key 1 is taken as a confirmation without
        // leaving; keys 2 and a are not taken.
        QTest::newRow("0 leaves") << "0" << true << 1;
        QTest::newRow("1 confirms") << "1" << true << 0;
        QTest::newRow("2") << "2" << false << 0;
        QTest::newRow("a") << "a" << false << 0;
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(bool, taken);
        QFETCH(int, leaves);
        Open();
        QSignalSpy left(Names.get(), &NameScreenPresenter::LeaveChosen);
        QCOMPARE(Names->TakeKey(key), taken);
        QCOMPARE(left.count(), leaves);
    }

    void programMenu_data()
    {
        QTest::addColumn<bool>("development");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("installed") << false << QStringLiteral("../起動/プログラムメニューc.exe") << QStringList{"001"};
        // The installed layout starts the menu with the argument 001; the development layout uses
        // a path one level further up and no arguments.
        QTest::newRow("development") << true << QStringLiteral("../../起動/起動/プログラムメニュー.exe") << QStringList{};
    }
    void programMenu()
    {
        QFETCH(bool, development);
        QFETCH(QString, path);
        QFETCH(QStringList, arguments);
        TestSchool().DevelopmentLayout = development;
        // ProgramFolder ends with '/', so the relative paths are appended directly.
        TestSchool().ProgramFolder = Inst->Root + QStringLiteral("KD0311/prog/");
        Open();
        // The path is returned as joined, '..' included, while the failure text holds the form
        // QDir::cleanPath gives.
        QCOMPARE(Names->ProgramMenuPath(), TestSchool().ProgramFolder + path);
        QCOMPARE(Names->ProgramMenuArguments(), arguments);
        const QString failure = Names->ProgramMenuFailure();
        QVERIFY2(failure.contains(QDir::cleanPath(TestSchool().ProgramFolder + path)), qPrintable(failure));
        QVERIFY(failure.contains(QStringLiteral("起動できませんでした")));
    }

    void missingRosterSaysSoOnce()
    {
        QFile::remove(Inst->DataRoot + QStringLiteral("新名簿.txt"));
        // Built by hand so the message spy is connected before Open and Refresh, whichever of them
        // reports the missing roster.
        Names = std::make_unique<NameScreenPresenter>(
            [] { return StateViews::NameScreenInputs(TestSchool(), TestSession(), TestEnv()); });
        QSignalSpy messages(Names.get(), &NameScreenPresenter::MessageRaised);
        Names->Open();
        Names->Refresh();
        QCOMPARE(Shown().Rows, QStringList{NameList::DashRow});
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages[0][0].toString().contains(QStringLiteral("新名簿.txt")));
        // A rebuild and a second Refresh raise no further message.
        Names->ChooseTotals(NameTotals::CountsTodayAndAllTime);
        Names->Refresh();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(Names->Confirm(), NameScreenPresenter::Confirmation::NobodyChosen);
    }

    // Skipped lines are told once per run, however often the roster is read again.
    void skippedLinesToldOncePerRun()
    {
        // The two appended lines cannot be read: the first has a non-numeric number, the second
        // only two fields. They are the roster's sixth and seventh lines.
        Inst->WriteRoster(SampleRoster::Lines() + QStringLiteral("abc,2015,0,0,X,0,,\n6,2015\n"));
        QStringList told;
        for (int screen = 0; screen < 2; ++screen) {
            Names = std::make_unique<NameScreenPresenter>(
                [] { return StateViews::NameScreenInputs(TestSchool(), TestSession(), TestEnv()); });
            // The handler collects into told, which lives across both presenters; connecting with
            // this as context ties the connection to the test object.
            connect(Names.get(), &NameScreenPresenter::MessageRaised, this, [&told](const QString& m) { told << m; });
            Names->Open();
            Names->Refresh();
            Names->ChooseTotals(NameTotals::AllTimePointsAndCount);
            // The readable pupils are all there.
            QCOMPARE(ListedPupils(), (QList<int>{5, 1, 3, 2}));
        }
        // Two presenters read the roster, yet one message names both lines, so the once-per-run
        // record lives outside any single presenter.
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].contains(QStringLiteral("6行目")));
        QVERIFY(told[0].contains(QStringLiteral("7行目")));
    }

    // A score file that cannot be read ends the program: nothing is listed and nothing else told.
    void damagedScoreFileIsFatal()
    {
        // WriteAll writes the installation's files; a folder is then made under the score file's
        // name, so that path exists but cannot be read as a file.
        Inst->WriteAll();
        QVERIFY(QDir().mkpath(TestSchool().DataFolder + QStringLiteral("成績累積データ.dat")));
        Names = std::make_unique<NameScreenPresenter>(
            [] { return StateViews::NameScreenInputs(TestSchool(), TestSession(), TestEnv()); });
        QSignalSpy fatal(Names.get(), &NameScreenPresenter::FatalErrorRaised);
        QSignalSpy messages(Names.get(), &NameScreenPresenter::MessageRaised);
        Names->Open();
        Names->Refresh();
        QCOMPARE(fatal.count(), 1);
        // The single fatal message names the score file; its text is printed if the check fails.
        QVERIFY2(fatal[0][0].toString().contains(QStringLiteral("成績累積データ.dat")), qPrintable(fatal[0][0].toString()));
        // The failure stops the build: the rows stay empty, not even the dash row is listed.
        QVERIFY(Shown().Rows.isEmpty());
        QCOMPARE(messages.count(), 0);
    }

    void pendingAttempts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown");
        // A count of zero hides the notice; the text, with the count in it, is checked only when
        // shown.
        QTest::newRow("none") << 0 << false;
        QTest::newRow("two") << 2 << true;
    }
    void pendingAttempts()
    {
        QFETCH(int, count);
        QFETCH(bool, shown);
        Open();
        Names->ShowPendingAttempts(count);
        QCOMPARE(Shown().PendingShown, shown);
        if (shown)
            QCOMPARE(Shown().PendingText,
                     QStringLiteral("このパソコンに、まだ共有フォルダに書き込めていない成績が 2 回分あります。"
                                    "共有フォルダに戻ったら書き込みます。"));
    }
};

QTEST_GUILESS_MAIN(TestNameScreenPresenter)
#include "tst_NameScreenPresenter.moc"
