// The graph panel's presenter without widgets, as the level menu drives it, over a real
// installation and score file: which bands of whose graph the screen gets, and what printing tells.
#include "base/OleDate.h"
#include "menu/GraphPresenter.h"
#include "menu/LevelMenuPresenter.h"
#include "records/ScoreRecord.h"
#include "support/AppCalls.h"
#include "support/MenuSchool.h"
#include "support/ManualClock.h"
#include "support/TestInstallation.h"
#include "support/TestScopes.h"
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Lets a list of PrintOutcome values be a QTest data column in printReport_data.
Q_DECLARE_METATYPE(std::vector<GraphPresenter::PrintOutcome>)

namespace {
using MenuSchool::Now;
using MenuSchool::Record;
const int Levels = MenuSchool::GraphLevels;
// Band tops are 5% of the screen height, so 45 on this screen.
const QSizeF Screen(1000, 900);

// A print that reached where, with no error.
GraphPresenter::PrintOutcome Printed(const QString& where) { return {true, where, QString()}; }
// A failed print that carries only its error text.
GraphPresenter::PrintOutcome Failed(const QString& error) { return {false, QString(), error}; }
} // namespace

class TestGraphPresenter : public QObject {
    Q_OBJECT
    ManualClock Clock{Now};
    std::unique_ptr<TestInstallation> Inst;
    std::unique_ptr<LevelMenuPresenter> Menu;

    // The menu on the pupil's own times, with the graph open.
    void OpenGraph()
    {
        // The time-history view is what shows the graph button; the screen size is given before
        // opening so the first bands are placed on it.
        Menu = MenuSchool::NewMenu();
        Menu->Refresh();
        Menu->ChooseView(MenuView::TimeHistory);
        QVERIFY(Menu->Shown().GraphButtonShown);
        Graph().ResizeScreen(Screen);
        Menu->OpenGraph();
        QVERIFY(Graph().IsOpen());
    }
    GraphPresenter& Graph() { return Menu->Graph(); }
    QList<int> BandLevels()
    {
        QList<int> levels;
        for (const GraphBand& b : Graph().Bands())
            levels << b.Level;
        return levels;
    }
    int PupilRow(int pupil)
    {
        // Row of a pupil in the pupil list, or -1 when the pupil is not listed.
        const std::vector<TimeGraph::PupilChoice>& rows = Graph().PupilRows();
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (rows[row].Pupil == pupil)
                return int(row);
        return -1;
    }

private slots:
    void init()
    {
        Inst = std::make_unique<TestInstallation>();
        // Fills the installation with attempts on the graph levels; every test starts from this.
        QVERIFY(MenuSchool::GraphLevelsWithAttempts(*Inst, Clock));
    }
    void cleanup()
    {
        // The menu goes before the scopes are reset.
        Menu.reset();
        ResetTestScopes();
    }

    void opensOnTheFirstThreeLevelsOfThePupil()
    {
        OpenGraph();
        QCOMPARE(Graph().LevelRows(), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
        // Opening chooses level rows 0 to 2, so the bands are levels 1 to 3 of pupil 1, the first
        // band having three dots and two records.
        QCOMPARE(Graph().ChosenLevelRows(), (std::vector<int>{0, 1, 2}));
        QCOMPARE(BandLevels(), (QList<int>{1, 2, 3}));
        QCOMPARE(Graph().Pupil(), 1);
        const GraphBand& first = Graph().Bands().front();
        QCOMPARE(first.Pupil, 1);
        QCOMPARE(int(first.Dots.size()), 3);
        QCOMPARE(int(first.Records.size()), 2);
        QCOMPARE(first.Top, 0.05 * Screen.height());
        QVERIFY(!Graph().OtherPupilsShown());
        QVERIFY(Graph().ChosenPupilRows().empty());
        QVERIFY(Menu->Shown().OrderPanelEnabled);

        // Another display closes the graph.
        Menu->ChooseDisplay(MenuDisplay::Times);
        QVERIFY(!Graph().IsOpen());
        QVERIFY(!Menu->Shown().GraphButtonShown);
    }

    // The chosen levels, three bands to a page: only the last page stays on the screen.
    void levelsChosen_data()
    {
        QTest::addColumn<std::vector<int>>("rows");
        QTest::addColumn<QList<int>>("bands");
        QTest::newRow("one") << std::vector<int>{0} << QList<int>{1};
        // Four chosen levels fill a first page of three, so only level 4 stays on screen; with all
        // seven, only level 7 stays.
        QTest::newRow("a fourth starts a page") << std::vector<int>{0, 1, 2, 3} << QList<int>{4};
        QTest::newRow("in their order, whatever the order chosen") << std::vector<int>{4, 1} << QList<int>{2, 5};
        QTest::newRow("all seven") << std::vector<int>{6, 5, 4, 3, 2, 1, 0} << QList<int>{7};
        QTest::newRow("none") << std::vector<int>{} << QList<int>{};
    }
    void levelsChosen()
    {
        QFETCH(std::vector<int>, rows);
        QFETCH(QList<int>, bands);
        OpenGraph();
        Graph().ChooseLevelRows(rows);
        Graph().ShowChosenLevelsOfChosenPupils(TimeGraph::Surface::Screen);
        QCOMPARE(BandLevels(), bands);
    }

    // Another pupil's graph; of several chosen, the screen keeps the last in the list.
    void pupilsChosen_data()
    {
        QTest::addColumn<QList<int>>("pupils");
        QTest::addColumn<int>("shown");
        // An empty choice falls back to pupil 1, whose first band has three dots.
        QTest::addColumn<int>("dots");  // on level 1
        QTest::newRow("佐藤花子") << QList<int>{2} << 2 << 1;
        QTest::newRow("two, the last in the list stays") << QList<int>{2, 1} << 2 << 1;
        QTest::newRow("none: the pupil's own") << QList<int>{} << 1 << 3;
    }
    void pupilsChosen()
    {
        QFETCH(QList<int>, pupils);
        QFETCH(int, shown);
        QFETCH(int, dots);
        OpenGraph();
        Graph().ShowOtherPupils();
        QVERIFY(Graph().OtherPupilsShown());
        std::vector<int> rows;
        for (const int pupil : pupils)
            rows.push_back(PupilRow(pupil));
        Graph().ChoosePupilRows(rows);
        Graph().ShowChosenLevelsOfChosenPupils(TimeGraph::Surface::Screen);
        QCOMPARE(Graph().Pupil(), shown);
        QCOMPARE(Graph().Bands().front().Pupil, shown);
        QCOMPARE(int(Graph().Bands().front().Dots.size()), dots);
    }

    // A new size places the bands shown again, of the same pupil and levels.
    void resizedScreen()
    {
        OpenGraph();
        Graph().ShowOtherPupils();
        Graph().ChoosePupilRows({PupilRow(2)});
        Graph().ShowChosenLevelsOfChosenPupils(TimeGraph::Surface::Screen);
        Graph().ResizeScreen(QSizeF(500, 300));
        QCOMPARE(BandLevels(), (QList<int>{1, 2, 3}));
        QCOMPARE(Graph().Bands().front().Pupil, 2);
        // Top follows the new height: 0.05 × 300 = 15.
        QCOMPARE(Graph().Bands().front().Top, 0.05 * 300);
    }

    // Without a printer nothing is printed, and the teacher is told why.
    void noPrinter()
    {
        TestSession().CurrentPupil = 4;
        TestSession().CurrentPupilName = QStringLiteral("先生");
        OpenGraph();
        // Printing is allowed for this pupil, so the report below comes from the missing printer.
        QVERIFY(Graph().PrintAllowed());
        QSignalSpy reported(&Graph(), &GraphPresenter::PrintingReported);
        Graph().ShowChosenLevelsOfChosenPupils(TimeGraph::Surface::Paper);
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported[0][0].toString(), QStringLiteral("この機械では印刷できません（印刷先が設定されていません）。"));
        // The second argument marks the report as a problem.
        QVERIFY(reported[0][1].toBool());
    }

    // What the teacher is told after printing for one pupil or several.
    void printReport_data()
    {
        QTest::addColumn<std::vector<GraphPresenter::PrintOutcome>>("outcomes");
        QTest::addColumn<bool>("files");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("problem");
        // files marks the outcomes as PDF saves, listed one path per line. Paper prints are
        // counted per destination. A failure adds its error after a blank line and sets said.
        QTest::newRow("PDF files") << std::vector{Printed("/pdf/1.pdf"), Printed("/pdf/2.pdf")} << true
                                   << "プリンターがないため、PDFファイルに保存しました。\n/pdf/1.pdf\n/pdf/2.pdf" << false;
        QTest::newRow("on paper") << std::vector{Printed("教室"), Printed("教室")} << false
                                  << "教室 に 2 部を印刷しました。" << false;
        QTest::newRow("the second failed") << std::vector{Printed("教室"), Failed("紙がありません。")} << false
                                           << "教室 に 1 部を印刷しました。\n\n紙がありません。" << true;
        QTest::newRow("the first failed") << std::vector{Failed("印刷できませんでした。")} << true
                                          << "印刷できませんでした。" << true;
    }
    void printReport()
    {
        QFETCH(std::vector<GraphPresenter::PrintOutcome>, outcomes);
        QFETCH(bool, files);
        QFETCH(QString, text);
        QFETCH(bool, problem);
        bool said = false;
        // said tells whether the report speaks of a problem.
        QCOMPARE(GraphPresenter::PrintReport(outcomes, files, &said), text);
        QCOMPARE(said, problem);
    }
};

QTEST_GUILESS_MAIN(TestGraphPresenter)
#include "tst_GraphPresenter.moc"
