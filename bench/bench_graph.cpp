// The time graph for a pupil with 500 attempts in a 20000-record file (in the page cache) of 600
// pupils, offscreen: one band computed and painted on the screen, the panel redrawn for one level
// as a click on the level list does, and nine levels printed to PDF (three pages). Figures only.
#include "BenchFigures.h"
#include "base/OleDate.h"
#include "base/ui/SystemSheetPrinter.h"
#include "menu/TimeGraph.h"
#include "menu/GraphPainter.h"
#include "menu/ui/GraphSurface.h"
#include "menu/ui/LevelMenu.h"
#include "records/ScoreRecord.h"
#include "support/TestScopes.h"
#include "records/ScoreRecordCodec.h"
#include "support/AppCalls.h"
#include "support/ManualClock.h"
#include "support/ScriptedRandom.h"
#include "support/Screens.h"
#include "support/TestInstallation.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace BenchFigures;

namespace {
// The ManualClock is set to this moment and the scores are dated from its day, so every run sees
// the same dates.
const QDateTime Now(QDate(2026, 12, 10), QTime(15, 0, 0));
constexpr int Pupils = 600;
constexpr int Levels = 9;
// The pupil whose graph is drawn. WriteScores gives every fortieth record to this pupil.
constexpr int Pupil = 7;

// All 20000 records are built in memory and written in one call to the score file of the test
// scopes.
void WriteScores()
{
    QByteArray bytes;
    const double today = OleDate::FromDate(Now.date());
    for (int i = 0; i < 20000; ++i) {
        ScoreRecord r;
        // Four hundred records per day, oldest first: record 0 gets today − 49 (19999 / 400 in
        // integers), and records 19600 to 19999 get today.
        r.Date = today - (19999 - i) / 400;
        // A fraction of the day from 0.3 (i % 400 = 0) up to 0.4995 (i % 400 = 399).
        r.TimeOfDay = 0.3 + (i % 400) / 2000.0;
        // Every fortieth record is the pupil's: 500 attempts, spread over the levels.
        r.Pupil = qint16(i % 40 == 0 ? Pupil : 1 + (i * 7) % Pupils);
        // The pupil's records are all on level 1. The others cycle through levels 1 to 9.
        r.Level = qint16(i % 40 == 0 ? 1 : 1 + i % Levels);
        // Every ninety-seventh record takes 99999 seconds and the rest 40 to 339. Some of the
        // pupil's own records get 99999 too, where i is a multiple of both 40 and 97 (0, 3880,
        // 7760 …).
        r.Seconds = i % 97 == 0 ? 99999 : 40 + (i * 13) % 300;
        bytes += ScoreRecordCodec::Encode(r);
    }
    AppCalls::WriteScoreBytes(bytes);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv().Windowed = true;

    TestInstallation inst;
    inst.WriteAll();
    // The scopes are reset before ApplyTo, so the roster, criteria and scores written next go to
    // the folders applied to the fresh scopes.
    ResetTestScopes();
    inst.ApplyTo(TestSchool());
    inst.WriteNumberedRoster(Pupils);
    inst.WriteUniformCriteria(Levels);
    WriteScores();

    ManualClock clock(Now);
    ScriptedRandom random({0.3});
    QTemporaryDir pdfs;
    SystemSheetPrinter printer(SystemSheetPrinter::Output::PdfFiles);
    printer.SetPdfFolder(pdfs.path());
    TestEnv().TheClock = &clock;
    TestEnv().Random = &random;
    TestEnv().Printer = &printer;
    // Waits return at once, so no pause ends up in a timing.
    TestEnv().Wait = [](int) {};
    TestSchool().ProgramTitle = QStringLiteral("ゾメ２");
    TestSchool().Catalogue.Build();
    // After Build, levels 4 to 9 are named, marked in use and counted, so all nine levels the
    // scores use are in the catalogue.
    for (int l = 4; l <= Levels; ++l) {
        TestSchool().Catalogue.LevelName[std::size_t(l)] = QStringLiteral("レベル%1").arg(l);
        TestSchool().Catalogue.LevelInUse[std::size_t(l)] = true;
    }
    TestSchool().Catalogue.LevelCount = Levels;
    AppCalls::LoadPassCriteria(Levels);
    AppCalls::LoadRoster();
    TestSession().CurrentPupil = Pupil;
    // The teacher, who prints.
    TestSession().CurrentPupilName = QStringLiteral("生徒7先生");
    TestSession().GradeFilterText = QStringLiteral("全学年");
    AppCalls::ComputeResultTables();

    auto* menu = new LevelMenu(TestSchool(), TestSession(), TestEnv());
    menu->ShowScreen();
    // Events are run until the menu reports ready, before anything on it is clicked.
    while (!menu->IsReady())
        QCoreApplication::processEvents();
    menu->findChild<QRadioButton*>(QStringLiteral("Option2_2"))->click();
    menu->OpenGraph();
    auto* surface = menu->findChild<GraphSurface*>(QStringLiteral("Picture12"));
    auto* levels = menu->findChild<QListView*>(QStringLiteral("List3"));

    std::printf("bench_graph: %d listed pupils, 20000 score records, the pupil's 500 attempts on level 1\n", Pupils);
    constexpr int Runs = 15;
    // The records are read once, outside the timing, so the first figure leaves out the file read
    // that the second figure includes.
    const std::vector<ScoreRecord> records = AppCalls::File().ReadLastRecords(TimeGraph::Window);
    TimeGraph::Inputs in;
    in.Lists.Roster = &TestSchool().Roster;
    in.Lists.Scores = &TestSchool().Scores;
    in.Lists.Results = &TestSchool().Results;
    in.Lists.Criteria = &TestSchool().Criteria;
    in.Lists.Catalogue = &TestSchool().Catalogue;
    in.Lists.LevelCount = Levels;
    in.Lists.CurrentPupil = Pupil;
    in.Lists.GradeFilterText = QStringLiteral("全学年");
    in.Lists.Now = Now;
    in.ProgramTitle = TestSchool().ProgramTitle;
    // The image has the surface's size, so the band is laid out as it is on the screen.
    QImage picture(surface->size(), QImage::Format_RGB32);
    int dots = 0;
    Print("one band: rankings, band computed and painted", Collect(Runs, [&] {
              return Timed([&] {
                  // Each run computes the time and points rankings for level 1, the pupil's
                  // standing from them, then the band, and paints it over a white fill.
                  const TimeGraph::Standing standing = TimeGraph::StandingIn(
                      TimeGraph::TimeRanking(1, in), TimeGraph::PointsRanking(1, in), 1, Pupil, in);
                  const GraphBand band = TimeGraph::Band(records, 1, Pupil, standing, in, QSizeF(picture.size()),
                                                         {1, 0, 0.05}, TimeGraph::Surface::Screen);
                  // The point count of the last run is kept for the line printed after the figure.
                  dots = int(band.Dots.size());
                  QPainter painter(&picture);
                  picture.fill(Qt::white);
                  GraphPainter::Paint(painter, QRectF(picture.rect()), band, GraphPainter::ScreenStyle(menu->Scale()));
              });
          }), "16 ms");
    std::printf("  (the band holds %d points)\n", dots);
    Print("the panel redrawn for level 1 (file read, band, screen paint)", Collect(Runs, [&] {
              return Timed([&] {
                  // Clearing first makes selecting row 0 a change each run. repaint() draws at
                  // once, so the redraw falls inside the timing.
                  levels->clearSelection();
                  levels->selectionModel()->select(levels->model()->index(0, 0), QItemSelectionModel::Select);
                  surface->repaint();
              });
          }), "16 ms");

    // Nine levels to PDF: three pages. The time runs until the box that tells where the file is.
    for (int row = 0; row < Levels; ++row)
        levels->selectionModel()->select(levels->model()->index(row, 0), QItemSelectionModel::Select);
    auto* print = menu->findChild<QPushButton*>(QStringLiteral("Command24_1"));
    Print("three pages printed to PDF", Collect(7, [&] {
              QElapsedTimer t;
              double ms = 0;
              QTimer watch;
              // The click runs the printing, and the modal box after it, in nested event loops.
              // This zero-interval timer checks for the box on each turn and closes it, so click()
              // returns.
              QObject::connect(&watch, &QTimer::timeout, [&] {
                  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                      // Only the first box seen sets the time. If no box appears, that run returns
                      // 0.
                      if (ms == 0)
                          ms = t.nsecsElapsed() / 1e6;
                      box->done(QMessageBox::Ok);
                  }
              });
              watch.start(0);
              t.start();
              print->click();
              return ms;
          }), "300 ms");
    // The menu and the screens it opened are removed before the application object ends.
    DeleteAllScreens();
    return 0;
}
