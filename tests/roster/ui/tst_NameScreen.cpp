/*
 * Drives a name-selection screen through its widgets, looked up by object name, and checks the
 * rows it lists, its labels and what it writes into the test session. Each test function gets a
 * fresh installation with the sample roster from `init`, opens a new screen with `Open`, and has
 * it deleted in `cleanup`. `Open` connects the screen's sign-in and leave signals to counters,
 * standing in for the screen flow that would open the level menu or end. The clock is fixed and
 * the random source is scripted, so row texts, login times and seeds are exact. Messages the code
 * shows are collected by `MessageWatch`.
 */
#include "roster/NameList.h"
#include "roster/RosterFile.h"
#include "roster/ui/NameScreen.h"
#include "support/TestScopes.h"
#include "support/ManualClock.h"
#include "support/MessageWatch.h"
#include "support/SampleRoster.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// Pads names with n ideographic spaces (U+3000), as the expected row texts are written.
QString Fill(int n) { return QString(n, QChar(0x3000)); }
const QString F = QStringLiteral("　");
} // namespace

class TestNameScreen : public QObject {
    Q_OBJECT
    ManualClock Clock{QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0, 600))};
    ScriptedRandom Random;
    // Rebuilt in every `init`, so each test starts from the sample roster, with no files left by
    // an earlier test.
    std::unique_ptr<TestInstallation> Inst;
    // A QPointer turns null once the screen is deleted, which lets tests see that the level menu
    // took over.
    QPointer<NameScreen> Screen;
    QWidget LevelMenuStandIn;
    std::unique_ptr<MessageWatch> Watch;
    // Counts of `PupilSignedIn` and `LeaveRequested`, set back to zero in `init`.
    int LevelCalls = 0;
    int EndCalls = 0;
    // When false, signing in only counts, and the screen stays open for further checks.
    bool LevelMenuOpens = true;

    NameScreen* Open()
    {
        // The screen is created fresh each time; `cleanup` or the test deletes it.
        Screen = new NameScreen(TestSchool(), TestSession(), TestEnv());
        // The screen flow's part: the level menu (here a stand-in) takes over from the name screen.
        connect(Screen, &NameScreen::PupilSignedIn, this, [this] {
            ++LevelCalls;
            if (LevelMenuOpens) {
                LevelMenuStandIn.show();
                Screen->close();
            }
        });
        connect(Screen, &NameScreen::LeaveRequested, this, [this] { ++EndCalls; });
        return Screen;
    }
    const QStringList& Messages() const { return Watch->Texts; }
    // "List1" is the list widget; row 0 is always `NameList::DashRow`, and pupils follow it.
    QListWidget* List() const { return Screen->findChild<QListWidget*>("List1"); }
    QLabel* Label(const char* name) const { return Screen->findChild<QLabel*>(name); }
    QPushButton* Button(const char* name) const { return Screen->findChild<QPushButton*>(name); }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i)
            rows << List()->item(i)->text();
        return rows;
    }
    // Clicks the centre of the row's rectangle in the viewport, because mouse events for list
    // items go to the viewport, not the list.
    void ClickRow(int row)
    {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // A pupil's double click: press, release, double click, release.
    void DoubleClickRow(int row)
    {
        QListWidget* list = List();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // The double click may sign the pupil in and delete the screen, so the last release is
        // sent only while it still exists.
        if (Screen)
            QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, at);
    }
    // Returns the list row of a pupil number, or -1 if it is not listed. `PupilRowTexts` leaves
    // out the dash row, so its index r is list row r + 1.
    int RowOf(int pupil) const
    {
        for (int r = 0; r < Screen->Presenter().PupilRowTexts().size(); ++r)
            if (NameList::PupilNumber(Screen->Presenter().PupilRowTexts()[r]) == pupil)
                return r + 1;
        return -1;
    }
    void WriteMenu(const QString& path, const QString& argsFile)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes its argument count and then each argument, one per line. With one
        // argument "001" the file holds "1\n001\n", and with no arguments "0\n".
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\n").arg(argsFile).toUtf8());
        f.close();
        // Without the execute bits the program could not start the script.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

private slots:
    // QtTest runs this before every test function, and each data row counts as a run.
    void init()
    {
        Inst = std::make_unique<TestInstallation>();
        SampleRoster::Install(*Inst, Clock, Random);
        // Checked as the screen's window colour in `opensOnPointsForEveryGrade`.
        TestSchool().SeasonColour = QColor(0, 192, 192);
        Watch = std::make_unique<MessageWatch>();
        LevelCalls = 0;
        EndCalls = 0;
        LevelMenuOpens = true;
    }
    void cleanup()
    {
        // Deleting a null pointer does nothing, so this also covers tests where the level menu
        // already took the screen away.
        delete Screen.data();
        LevelMenuStandIn.hide();
        Watch.reset();
    }

    void opensOnPointsForEveryGrade()
    {
        Open();
        QCOMPARE(Rows(), (QStringList{
                             NameList::DashRow,
                             "幼2 小林" + Fill(4) + "  " + F + "/       ",
                             "小5 山田太郎" + Fill(2) + "  42/   5678",
                             "中1 鈴木一郎" + Fill(2) + "  " + F + "/       ",
                             "中2 佐藤花子" + Fill(2) + "  " + F + "/      7",
                         }));
        // The dash row starts current, so no pupil is chosen until one is clicked.
        QCOMPARE(List()->currentRow(), 0);
        QCOMPARE(Screen->Presenter().Totals(), NameTotals::PointsTodayAndAllTime);
        QVERIFY(Screen->findChild<QRadioButton*>("Option1_1")->isChecked());
        QCOMPARE(Screen->findChild<QRadioButton*>("Option1_1")->text(), QStringLiteral("ポイント（今日／今まで）"));
        auto* combo = Screen->findChild<QComboBox*>("Combo1");
        QVERIFY(combo->isEditable());
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, RosterFile::SelectorTexts());
        QCOMPARE(combo->currentText(), QStringLiteral("全学年"));
        QCOMPARE(TestSession().GradeFilterText, QStringLiteral("全学年"));
        QCOMPARE(Label("Label1")->text(), QStringLiteral("名前を選びなさい"));
        QCOMPARE(Label("Label4")->text(), QStringLiteral("ゾメ２"));
        QVERIFY(Label("Picture5")->isHidden());
        QVERIFY(Label("Picture8")->isHidden());
        QVERIFY(Screen->isVisible());
        QCOMPARE(Screen->palette().color(QPalette::Window), QColor(0, 192, 192));
        QCOMPARE(QFontInfo(List()->font()).family(), QStringLiteral("IPAGothic"));
        // Opening seeds the random source once. 36000600 equals 10:00:00.600 counted in
        // milliseconds: 10 × 3600 × 1000 + 600.
        QCOMPARE(Random.SeedCount, 1);
        QCOMPARE(Random.LastSeed, 36000600u);
        QVERIFY(Messages().isEmpty());
    }

    void developmentLayoutShowsItsMark()
    {
        TestSchool().DevelopmentLayout = true;
        Open();
        QVERIFY(!Label("Picture8")->isHidden());
        QCOMPARE(Label("Picture8")->text(), QStringLiteral("開発中"));
    }

    void totalsChoice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("row"); // pupil 1
        // Each mode is the index of its option button "Option1_<mode>" and the value of
        // `NameTotals`. Mode 1 is the default.
        QTest::newRow("回数") << 0 << "小5 山田太郎" + Fill(2) + " 12回/  345回";
        QTest::newRow("ポイント") << 1 << "小5 山田太郎" + Fill(2) + "  42/   5678";
        QTest::newRow("本日") << 2 << "小5 山田太郎" + Fill(2) + "  42/ 12回";
        QTest::newRow("今まで") << 3 << "小5 山田太郎" + Fill(2) + "   5678/  345回";
    }
    void totalsChoice()
    {
        QFETCH(int, mode);
        QFETCH(QString, row);
        Open();
        // Option1_1 is already checked on opening, so another option is chosen first to make the
        // click on it a real change.
        if (mode == 1)
            QTest::mouseClick(Screen->findChild<QRadioButton*>("Option1_0"), Qt::LeftButton);
        QTest::mouseClick(Screen->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(mode)), Qt::LeftButton);
        QCOMPARE(Screen->Presenter().Totals(), NameTotals(mode));
        QCOMPARE(List()->item(RowOf(1))->text(), row);
        // Kindergarten rows are wider except with points of today and all time.
        QCOMPARE(List()->item(RowOf(5))->text().count(QChar(0x3000)) >= (mode == 1 ? 4 : 6), true);
    }

    void gradeSelectorNarrowsTheList()
    {
        Open();
        auto* combo = Screen->findChild<QComboBox*>("Combo1");
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        // Item 1 of the popup is the one the check below expects as the filter text, and it keeps
        // only the two pupils after the dash row.
        const QModelIndex index = view->model()->index(1, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QCOMPARE(TestSession().GradeFilterText, QStringLiteral("中学生全体"));
        QCOMPARE(Rows(), (QStringList{NameList::DashRow, "中1 鈴木一郎" + Fill(2) + "  " + F + "/       ",
                                      "中2 佐藤花子" + Fill(2) + "  " + F + "/      7"}));
        QCOMPARE(Screen->Presenter().PupilRowTexts().size(), 2);
        QCOMPARE(NameList::PupilNumber(Screen->Presenter().PupilRowTexts()[1]), 2);

        // Typed text outside the vocabulary lists nobody.
        combo->lineEdit()->setText(QStringLiteral("高"));
        // Return commits the edited text. The filter takes any text, and a text no pupil matches
        // leaves only the dash row.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(TestSession().GradeFilterText, QStringLiteral("高"));
        QCOMPARE(Rows(), QStringList{NameList::DashRow});
    }

    void confirms_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("pupil");
        // Each row names the way of confirming after a click, and a pupil to choose.
        QTest::newRow("click, then 1") << "1" << 1;
        QTest::newRow("click, then Enter on the list") << "enter" << 2;
        QTest::newRow("click, then space on the list") << "space" << 3;
        QTest::newRow("click, then O.K.") << "ok" << 5;
        QTest::newRow("double-click") << "double" << 1;
    }
    void confirms()
    {
        QFETCH(QString, how);
        QFETCH(int, pupil);
        Open();
        const int row = RowOf(pupil);
        QVERIFY(row > 0);
        QListWidget* list = List();
        if (how == "double") {
            DoubleClickRow(row);
        } else {
            ClickRow(row);
            // A single click only shows the row's first ten characters, trimmed, in Label1. It
            // does not sign in.
            QCOMPARE(Label("Label1")->text(), RosterFile::TrimBlanks(list->item(row)->text().left(10)));
            QCOMPARE(LevelCalls, 0);
            if (how == "1")
                QTest::keyClick(list, '1');
            else if (how == "enter")
                QTest::keyClick(list, Qt::Key_Return);
            else if (how == "space")
                QTest::keyClick(list, Qt::Key_Space);
            else
                QTest::mouseClick(Button("Command14"), Qt::LeftButton);
        }
        QCOMPARE(LevelCalls, 1);
        QCOMPARE(TestSession().CurrentPupil, qint16(pupil));
        QCOMPARE(TestSession().CurrentPupilName, TestSchool().Roster.PupilName[pupil]);
        // The stored name keeps the roster's padding to 20 characters.
        QCOMPARE(TestSession().CurrentPupilName.size(), 20);
        QCOMPARE(TestSession().CurrentGradeLabel, TestSchool().Roster.PupilGradeLabel[pupil]);
        QCOMPARE(TestSession().LoginTime, 36001); // 10:00:00.6 rounded
        // The level menu took over: the name screen is gone.
        QTRY_VERIFY(Screen.isNull());
    }

    void doubleClickShowsNameUpToTotals()
    {
        LevelMenuOpens = false;
        Open();
        const int row = RowOf(1);
        DoubleClickRow(row);
        // With the level menu held back, the label keeps the row text up to today's points (42)
        // and drops the all-time part.
        QCOMPARE(Label("Label1")->text(), "小5 山田太郎" + Fill(2) + "  42");
        QCOMPARE(TestSession().CurrentPupil, qint16(1));
        // Nothing opened: the screen stays usable.
        QVERIFY(!Screen.isNull());
        QVERIFY(!Button("Command14")->isHidden());
        QVERIFY(Label("Picture5")->isHidden());
    }

    void noPupilChosen_data()
    {
        QTest::addColumn<bool>("clickDashRow");
        QTest::addColumn<bool>("useKey");
        QTest::newRow("O.K. before any click") << false << false;
        QTest::newRow("dash row, then O.K.") << true << false;
        QTest::newRow("dash row, then 1") << true << true;
    }
    void noPupilChosen()
    {
        QFETCH(bool, clickDashRow);
        QFETCH(bool, useKey);
        Open();
        if (clickDashRow) {
            // Choosing a pupil and then the dash row must undo the choice, not keep the earlier
            // pupil.
            ClickRow(RowOf(1));
            ClickRow(0);
        }
        if (useKey)
            QTest::keyClick(List(), '1');
        else
            QTest::mouseClick(Button("Command14"), Qt::LeftButton);
        // With no pupil chosen, neither O.K. nor '1' signs in, and the session keeps pupil 0 and
        // login time 0.
        QCOMPARE(LevelCalls, 0);
        QCOMPARE(TestSession().CurrentPupil, qint16(0));
        QCOMPARE(TestSession().LoginTime, 0);
        QCOMPARE(Label("Label1")->text(), QStringLiteral("名前を選びなさい"));
        QVERIFY(!Button("Command14")->isHidden());
        QVERIFY(!Screen.isNull());
    }

    void leavesForProgramMenu_data()
    {
        QTest::addColumn<bool>("development");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("installed") << false << "1\n001\n";
        // The installed menu gets one argument; the development menu gets none. See `WriteMenu`
        // for the file format.
        QTest::newRow("development") << true << "0\n";
    }
    void leavesForProgramMenu()
    {
        QFETCH(bool, development);
        QFETCH(QString, arguments);
        const QString argsFile = Inst->Root + "args.txt";
        if (development) {
            // The development layout sits two folders below the menu's folder.
            TestSchool().DevelopmentLayout = true;
            TestSchool().ProgramFolder = Inst->Root + "KD0311/prog/";
            QDir().mkpath(TestSchool().ProgramFolder);
            WriteMenu(Inst->Root + QStringLiteral("起動/起動/プログラムメニュー.exe"), argsFile);
        } else {
            WriteMenu(Inst->Root + QStringLiteral("起動/プログラムメニューc.exe"), argsFile);
        }
        Open();
        // '0' on the list asks to leave and start the program menu.
        QTest::keyClick(List(), '0');
        QCOMPARE(EndCalls, 1);
        QVERIFY2(Messages().isEmpty(), qPrintable(Messages().join('\n')));
        // The menu runs as a separate process, so its output file is waited for, not read at once.
        QTRY_VERIFY(QFileInfo(argsFile).size() > 0);
        QFile f(argsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), arguments);
    }

    void missingProgramMenuStillEnds()
    {
        Open();
        // No menu script was written here, so the start fails. It is reported by one message
        // naming the expected file, and the leave request is still sent.
        QTest::mouseClick(Button("Command7"), Qt::LeftButton);
        QCOMPARE(EndCalls, 1);
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages()[0].contains(QStringLiteral("プログラムメニューc.exe")));
        QVERIFY(Messages()[0].contains(QStringLiteral("起動できませんでした")));
    }

    void missingRosterSaysSoOnce()
    {
        QFile::remove(Inst->DataRoot + QStringLiteral("新名簿.txt"));
        Open();
        QCOMPARE(Rows(), QStringList{NameList::DashRow});
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages()[0].contains(QStringLiteral("新名簿.txt")));
        // Changing the totals rebuilds the list, but the missing roster is not reported again.
        QTest::mouseClick(Screen->findChild<QRadioButton*>("Option1_0"), Qt::LeftButton);
        QCOMPARE(Messages().size(), 1);
        // With an empty roster, O.K. signs nobody in.
        QTest::mouseClick(Button("Command14"), Qt::LeftButton);
        QCOMPARE(LevelCalls, 0);
    }

    void skippedLinesReportedOncePerRun()
    {
        // The two lines appended after the sample lines are unreadable, and both are named in one
        // message by their line numbers.
        Inst->WriteRoster(SampleRoster::Lines() + QStringLiteral("abc,2015,0,0,X,0,,\n6,2015\n"));
        Open();
        QCOMPARE(Messages().size(), 1);
        QVERIFY(Messages()[0].contains(QStringLiteral("6行目")));
        QVERIFY(Messages()[0].contains(QStringLiteral("7行目")));
        // Dash row plus the four readable pupils.
        QCOMPARE(List()->count(), 5); // the readable pupils are all there
        QTest::mouseClick(Screen->findChild<QRadioButton*>("Option1_3"), Qt::LeftButton);
        delete Screen.data();
        // A second screen in the same run reads the roster again but adds no new message, so the
        // report is made once per run.
        Open();
        QCOMPARE(Messages().size(), 1);
    }

    // The title asks for the version dialog; the screen flow opens it.
    void titleAsksForTheVersion()
    {
        Open();
        QSignalSpy asked(Screen.data(), &NameScreen::VersionRequested);
        // Clicking the title label only emits the signal; the screen opens no dialog itself.
        QTest::mouseClick(Label("Label4"), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
    }

    // Coming back to the front runs the activation again: the totals choice and the grade
    // selector start over and the list is rebuilt.
    void activationRunsAgainWhenTheScreenComesBack()
    {
        Open();
        // Activation only counts once the window is really active, so this waits for it before
        // changing the totals.
        QVERIFY(QTest::qWaitForWindowActive(Screen));
        QTest::mouseClick(Screen->findChild<QRadioButton*>("Option1_3"), Qt::LeftButton);
        QCOMPARE(Screen->Presenter().Totals(), NameTotals::AllTimePointsAndCount);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.hide();
        Screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Screen));
        // Activation runs through window events, so the reset to the default totals is polled, not
        // checked at once.
        QTRY_COMPARE(Screen->Presenter().Totals(), NameTotals::PointsTodayAndAllTime);
        QVERIFY(Screen->findChild<QRadioButton*>("Option1_1")->isChecked());
        QCOMPARE(Label("Label1")->text(), QStringLiteral("名前を選びなさい"));
    }
};

// Builds the application and runs every private slot, with `init` and `cleanup` around each one.
// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestNameScreen)
#include "tst_NameScreen.moc"
