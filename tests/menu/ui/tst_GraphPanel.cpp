// The graph panel of the level menu on the offscreen platform, over a real installation and score
// file; its bands painted into a picture, and its sheets printed to real PDF files.
#include "base/OleDate.h"
#include "menu/TimeGraph.h"
#include "menu/GraphPainter.h"
#include "menu/ui/GraphSurface.h"
#include "base/ui/SystemSheetPrinter.h"
#include "menu/ui/LevelMenu.h"
#include "records/ScoreRecord.h"
#include "support/TestScopes.h"
#include "support/AppCalls.h"
#include "support/MenuSchool.h"
#include "support/ManualClock.h"
#include "support/MessageWatch.h"
#include "support/ScriptedRandom.h"
#include "support/Screens.h"
#include "support/TestInstallation.h"
#include "support/SheetPages.h"
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QtTest>

namespace {
using MenuSchool::Now;
using MenuSchool::Record;
// Levels mirrors MenuSchool::GraphLevels, the number of levels the fixture gives attempts to, so
// that the print test can check every one of them against the pages.
const int Levels = MenuSchool::GraphLevels;

// The colour tests allow some spread: red needs red above 200 with green and blue under 80, so
// qRgb(230, 40, 30) counts as red but qRgb(230, 120, 30) does not; blue is the same rule with the
// channels swapped.
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool IsBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80; }
} // namespace

// Each test slot runs between init, which writes a fresh installation with graph attempts, and
// cleanup, which deletes every screen and resets the shared test scopes.
class TestGraphPanel : public QObject {
    Q_OBJECT
    ManualClock Clock{Now};
    // Handed to TestEnv in init, so the menu draws from this scripted source instead of a real
    // random one.
    ScriptedRandom Random;
    // init replaces this for every test, so the installation of the previous test is released when
    // the new one is assigned.
    std::unique_ptr<TestInstallation> Inst;
    // A QPointer turns null once the menu is destroyed, for example by DeleteAllScreens in
    // cleanup, so it never dangles between tests.
    QPointer<LevelMenu> Menu;

    // The menu on the pupil's own times, with the graph open.
    void OpenGraph()
    {
        // The tables are rebuilt before the menu is built, so the menu reads results for the
        // records this test's fixture wrote.
        AppCalls::ComputeResultTables();
        Menu = new LevelMenu(TestSchool(), TestSession(), TestEnv());
        Menu->ShowScreen();
        // QTRY_VERIFY keeps processing events until IsReady holds or its timeout passes, so work
        // the menu does after being shown has finished before the test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(Menu));
        QTRY_VERIFY(Menu->IsReady());
        auto* graphButton = Button("Command17");
        // On the opening view the graph button is hidden; choosing Option2_2, the pupil's own
        // times, is what makes it appear.
        QVERIFY(!graphButton->isVisible());
        Menu->findChild<QRadioButton*>(QStringLiteral("Option2_2"))->click();
        QTRY_VERIFY(graphButton->isVisible());
        graphButton->click();
        // The panel is checked straight after the click, with no QTRY wait, so opening it takes no
        // further event processing.
        QVERIFY(Panel()->isVisible());
    }
    // These lookups search by object name on every call, so they always follow the current Menu
    // and the widgets it holds now.
    QWidget* Panel() const { return Menu->findChild<QWidget*>(QStringLiteral("Picture11")); }
    GraphSurface* Surface() const { return Menu->findChild<GraphSurface*>(QStringLiteral("Picture12")); }
    QPushButton* Button(const char* name) const { return Menu->findChild<QPushButton*>(QLatin1String(name)); }
    QListView* List(const char* name) const { return Menu->findChild<QListView*>(QLatin1String(name)); }
    // The old selection is cleared first, then the rows are selected one at a time in the order
    // given, so the selection grows step by step; aFourthLevelClearsThePicture relies on that
    // order.
    void SelectRows(QListView* list, const QList<int>& rows)
    {
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    }
    // Lists the levels of the surface's bands in the order Bands holds them.
    QList<int> BandLevels() const
    {
        QList<int> levels;
        for (const GraphBand& b : Surface()->Bands())
            levels << b.Level;
        return levels;
    }
    // Returns the first row whose text ends in "/<pupil>", e.g. "小５ /  佐藤花子/2" for pupil 2, or -1
    // when no row matches; "/12" does not end in "/2", so pupil 12 is never taken for pupil 2.
    int PupilRow(int pupil) const
    {
        const QAbstractItemModel* m = List("List2")->model();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->index(row, 0).data().toString().endsWith(QStringLiteral("/%1").arg(pupil)))
                return row;
        return -1;
    }

private slots:
    // The menu's own message box closing leaves the graph open; the menu is built anew only when it
    // becomes the active screen again after another of the program's screens.
    void graphStaysOpenAfterTheMenusOwnBox()
    {
        OpenGraph();
        // The menu has to be the active window before the box opens, so that focus returning to it
        // afterwards is a real reactivation.
        Menu->activateWindow();
        QTRY_VERIFY(Menu->isActiveWindow());
        {
            // The watch lives only inside this block, so it stops collecting message boxes once
            // the box has been counted.
            MessageWatch boxes;
            // The blocking QMessageBox::information is opened from a zero timer, so it runs inside
            // the event loop that QTRY_COMPARE spins, and the watch can collect its text there.
            QTimer::singleShot(0, Menu, [this] { QMessageBox::information(Menu, QStringLiteral("ゾメ２"), QStringLiteral("印刷しました。")); });
            QTRY_COMPARE(boxes.Texts.size(), 1);
        }
        // Back to the menu, as a window manager (or a click) gives it.
        Menu->activateWindow();
        QTRY_VERIFY(Menu->isActiveWindow());
        // A fixed wait, not a QTRY, gives any rebuild the reactivation might trigger time to
        // happen; a QTRY check would pass at once, before such a rebuild could hide the panel.
        QTest::qWait(100);
        QVERIFY(Panel()->isVisible());
        QCOMPARE(Menu->Presenter().View(), MenuView::TimeHistory);

        // Another screen of the program comes and goes: the opening view is built again.
        ScaledForm other;
        other.setObjectName(QStringLiteral("OtherScreen"));
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        other.hide();
        Menu->activateWindow();
        // The rebuild runs on the activation events, so both the closing of the panel and
        // readiness are polled.
        QTRY_VERIFY(!Panel()->isVisible());
        QTRY_VERIFY(Menu->IsReady());
        QCOMPARE(Menu->Presenter().Display(), ResultLists::PointsDisplay);
    }

    void init()
    {
        Inst = std::make_unique<TestInstallation>();
        // QVERIFY inside init fails the test that follows if the graph fixture cannot be written.
        QVERIFY(MenuSchool::GraphLevelsWithAttempts(*Inst, Clock));
        TestEnv().Random = &Random;
        // Windowed is set for every test and put back to false in cleanup.
        TestEnv().Windowed = true;
    }
    void cleanup()
    {
        // The screens are deleted first, while TestEnv still points at this fixture's Random and
        // printer, and only then are the scopes reset.
        DeleteAllScreens();
        TestEnv().Windowed = false;
        ResetTestScopes();
    }

    void opensOnTheFirstThreeLevels()
    {
        OpenGraph();
        // With nothing chosen, the graph shows levels 1 to 3 for the signed-in pupil.
        QCOMPARE(BandLevels(), (QList<int>{1, 2, 3}));
        const GraphBand& first = Surface()->Bands().front();
        QCOMPARE(first.Pupil, 1);
        // Pupil 1's first band has three dots, two of them records: the 50 s, 45 s and 48 s
        // attempts that theBandAsPainted checks by colour.
        QCOMPARE(int(first.Dots.size()), 3);
        QCOMPARE(int(first.Records.size()), 2);
        QVERIFY(!List("List2")->isVisible());
        QVERIFY(Button("Command25")->isVisible());
        // The print button stays hidden for an ordinary pupil; teacherPrintsSheets shows it
        // appearing for the name "先生".
        QVERIFY(!Button("Command24_1")->isVisible());
        QCOMPARE(Menu->Presenter().View(), MenuView::TimeHistory);
        // What the bands say is there for a screen reader.
        const QString description = Surface()->accessibleDescription();
        // The attempt count is written into the description with fixed full-width and half-width
        // padding, so the check includes the exact spacing.
        QVERIFY2(description.contains(QStringLiteral("回数　　　　　　　  3回")), qPrintable(description));
        QVERIFY(description.contains(QStringLiteral("山田太郎")));

        // Command18 closes the panel.
        Button("Command18")->click();
        QVERIFY(!Panel()->isVisible());
    }

    // A fourth level starts a new page: only its band stays on the screen.
    void aFourthLevelClearsThePicture()
    {
        OpenGraph();
        SelectRows(List("List3"), {0, 1, 2, 3});
        QCOMPARE(BandLevels(), QList<int>{4});
        // The lone band sits at the top slot of a fresh page, 5% down the surface; for a
        // 300-pixel-tall surface that is 15.
        QCOMPARE(Surface()->Bands().front().Top, 0.05 * Surface()->height());
        // Two levels fit on one page, so levels 2 and 5 both stay as bands.
        SelectRows(List("List3"), {1, 4});
        QCOMPARE(BandLevels(), (QList<int>{2, 5}));
    }

    // The pupil list reads the roster when the time history is shown: a pupil added or renamed
    // since sign-in is there, and the graph names them.
    void pupilListReadsTheRoster()
    {
        // The roster is rewritten after init and before the menu opens: pupil 2 renamed and pupil
        // 5 added, which the sign-in roster does not have.
        Inst->WriteRoster(QStringLiteral("1,2015,0,0,山田太郎,0,,\n2,2015,0,0,佐藤春子,0,,\n3,2014,0,0,鈴木一郎,0,,\n"
                                         "4,1980,0,0,先生,0,,\n5,2016,0,0,高橋新,0,,\n"));
        OpenGraph();
        Button("Command25")->click();
        QListView* pupils = List("List2");
        QCOMPARE(pupils->model()->index(PupilRow(2), 0).data().toString(), QStringLiteral("小５ /  佐藤春子/2"));
        QCOMPARE(pupils->model()->index(PupilRow(5), 0).data().toString(), QStringLiteral("小４ /  高橋新/5"));
        const QModelIndex sato = pupils->model()->index(PupilRow(2), 0);
        // The click lands at the centre of the row's visual rectangle, so the pupil is chosen
        // through the view as a mouse user would choose it.
        QTest::mouseClick(pupils->viewport(), Qt::LeftButton, {}, pupils->visualRect(sato).center());
        QCOMPARE(Surface()->Bands().front().Pupil, 2);
        QVERIFY2(Surface()->accessibleDescription().contains(QStringLiteral("佐藤春子")),
                 qPrintable(Surface()->accessibleDescription()));
        // The name screen's list of pupils is the one of sign-in.
        QCOMPARE(TestSchool().Roster.ListedCount, 4);
    }

    void anotherPupilsGraph()
    {
        OpenGraph();
        Button("Command25")->click();
        // Command25 hides itself once the pupil list is shown in its place.
        QVERIFY(!Button("Command25")->isVisible());
        QListView* pupils = List("List2");
        QVERIFY(pupils->isVisible());
        // Without a rewritten roster, pupil 2 keeps the fixture's name, unlike in
        // pupilListReadsTheRoster.
        QCOMPARE(pupils->model()->index(PupilRow(2), 0).data().toString(), QStringLiteral("小５ /  佐藤花子/2"));
        const QModelIndex sato = pupils->model()->index(PupilRow(2), 0);
        QTest::mouseClick(pupils->viewport(), Qt::LeftButton, {}, pupils->visualRect(sato).center());
        QCOMPARE(Surface()->Bands().front().Pupil, 2);
        // Pupil 2 has one attempt on level 1 in the fixture, so the band holds a single dot.
        QCOMPARE(int(Surface()->Bands().front().Dots.size()), 1);
        QCOMPARE(Menu->Presenter().Graph().Pupil(), 2);
    }

    void theBandAsPainted()
    {
        OpenGraph();
        // The image starts black, so the white check further on only passes if the page painting
        // itself paints white there.
        QImage image(Surface()->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            Surface()->PaintPage(painter);
        }
        const GraphBand& band = Surface()->Bands().front();
        // 50 s (a record), 45 s (a record), 48 s (not one).
        QVERIFY(band.Dots[0].Record && band.Dots[1].Record && !band.Dots[2].Record);
        QVERIFY(IsRed(image.pixel(band.Dots[0].At.toPoint())));
        QVERIFY(IsBlue(image.pixel(band.Dots[2].At.toPoint())));
        // Clear of the drawing, the picture is white.
        const QPoint empty(int(0.95 * image.width()), int(band.Top + 0.7 * image.height() / 3));
        QCOMPARE(image.pixel(empty), qRgb(255, 255, 255));
    }

    // A teacher prints seven levels for three pupils: three documents of three pages each, every
    // page headed by its pupil's name; with no printer they are PDF files.
    void teacherPrintsSheets()
    {
        // The temporary folder and the PDF files in it are removed when the test ends.
        QTemporaryDir pdfs;
        SystemSheetPrinter printer(SystemSheetPrinter::Output::PdfFiles);
        printer.SetPdfFolder(pdfs.path());
        // TestEnv keeps a pointer to this local printer; cleanup resets the scopes before the
        // printer goes out of scope at the end of the slot.
        TestEnv().Printer = &printer;
        // Making the current pupil "先生" is what shows the print button checked on the next line.
        TestSession().CurrentPupil = 4;
        TestSession().CurrentPupilName = QStringLiteral("先生");
        OpenGraph();
        QVERIFY(Button("Command24_1")->isVisible());
        Button("Command25")->click();
        SelectRows(List("List3"), {0, 1, 2, 3, 4, 5, 6});
        // Three pupils with seven levels each give three documents, one per pupil.
        SelectRows(List("List2"), {PupilRow(1), PupilRow(2), PupilRow(3)});
        MessageWatch watch;
        Button("Command24_1")->click();
        // One message reports the whole print, and it names every file written.
        QCOMPARE(watch.Texts.size(), 1);
        QVERIFY2(watch.Texts[0].contains(QStringLiteral("PDF")), qPrintable(watch.Texts[0]));

        const QStringList files = QDir(pdfs.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 3);
        const QString names[] = {QStringLiteral("山田太郎"), QStringLiteral("佐藤花子"), QStringLiteral("鈴木一郎")};
        for (int i = 0; i < 3; ++i) {
            // Each file name carries the clock's day, then the index i + 1 (which is also that
            // pupil's number here), then the pupil's name.
            const QString file = QStringLiteral("20261210_%1_%2.pdf").arg(i + 1).arg(names[i]);
            QVERIFY2(files.contains(file), qPrintable(files.join(u' ')));
            QVERIFY(watch.Texts[0].contains(file));
            QString problem;
            const QStringList pages = SheetPages::Read(QDir(pdfs.path()).filePath(file), &problem);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QCOMPARE(pages.size(), 3);
            for (int p = 0; p < 3; ++p) {
                // The page text and the expected title both go through Squeezed, so they are
                // compared in the same form.
                const QString page = SheetPages::Squeezed(pages[p]);
                QVERIFY2(page.contains(names[i]), qPrintable(pages[p]));
                for (int level = 1; level <= Levels; ++level) {
                    // Three levels fit on a page: levels 1–3 belong on page 0, 4–6 on page 1 and 7
                    // on page 2; for example, level 5 gives 4 / 3 = 1.
                    const bool here = (level - 1) / 3 == p;
                    const QString title = SheetPages::Squeezed(
                        QStringLiteral("ゾメ２ ") + TestSchool().Catalogue.LevelName[std::size_t(level)]);
                    QVERIFY2(page.contains(title) == here, qPrintable(QStringLiteral("level %1 on page %2:\n%3")
                                                                         .arg(level).arg(p + 1).arg(pages[p])));
                }
                // This label is expected on every page, whatever levels the page holds.
                QVERIFY(page.contains(QStringLiteral("本人/塾全体")));
            }
        }
    }

    void printingFailsAloud()
    {
        QTemporaryDir dir;
        // An ordinary file is created so that the PDF folder, set beneath it on the next lines, is
        // a path that cannot be made into a folder.
        QFile blocker(dir.filePath(QStringLiteral("file.txt")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SystemSheetPrinter printer(SystemSheetPrinter::Output::PdfFiles);
        printer.SetPdfFolder(dir.filePath(QStringLiteral("file.txt/sub")));
        TestEnv().Printer = &printer;
        // The teacher's name makes the print button available, so the click on the next lines
        // reaches the printer.
        TestSession().CurrentPupilName = QStringLiteral("先生");
        OpenGraph();
        MessageWatch watch;
        Button("Command24_1")->click();
        QCOMPARE(watch.Texts.size(), 1);
        // The single message names the folder that could not be used.
        QVERIFY2(watch.Texts[0].contains(QStringLiteral("file.txt/sub")), qPrintable(watch.Texts[0]));
    }
};

// QTEST_MAIN builds a full application object, which the widgets under test need.
QTEST_MAIN(TestGraphPanel)
#include "tst_GraphPanel.moc"
