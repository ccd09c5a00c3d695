/*
 * A panel widget that mirrors a GraphPresenter: clicks and selections in its lists and buttons
 * become presenter calls, and the presenter's Changed signal runs Render, which pulls lists,
 * selections, visibility, bands and open state back. Render compares the presenter's version
 * counters with the last ones it showed, so list models and the surface are rebuilt only when the
 * matching version moves. The Selecting flag marks selection changes that Render makes itself, so
 * the selectionChanged handlers do not send them back as user choices. Printing outcomes arrive
 * through PrintingReported and are shown as message boxes.
 */
#include "menu/ui/GraphPanel.h"
#include "base/ui/ScaledForm.h"
#include "menu/GraphPainter.h"
#include "menu/ui/GraphSurface.h"
#include "state/School.h"
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>

namespace {
// Row numbers of the selected indexes, in the order the selection model returns them.
std::vector<int> SelectedRows(const QListView* list)
{
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    return rows;
}

// Makes the selection exactly `rows`; clearing and each select emit selectionChanged, which is why
// Render sets Selecting around its calls.
void SelectRows(QListView* list, const std::vector<int>& rows)
{
    list->clearSelection();
    for (const int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
}
} // namespace

GraphPanel::GraphPanel(School& school, ScaledForm* form, GraphPresenter& graph)
    : QWidget(form), TheSchool(school), Graph(graph), Form(form)
{
    setObjectName(QStringLiteral("Picture11"));
    setAutoFillBackground(true);
    Place(this, 120, 1740, 15120, 9720);

    Surface = new GraphSurface(form, this);
    Surface->setObjectName(QStringLiteral("Picture12"));
    Place(Surface, 0, 0, 11280, 9720);
    // Each resize of the surface hands its new size to the presenter, so bands are laid out for
    // what is on screen.
    connect(Surface, &GraphSurface::Resized, this, [this] { Graph.ResizeScreen(QSizeF(Surface->size())); });

    LevelHeader = ScaledForm::NewLabel(this, QStringLiteral("Label27"), QStringLiteral("ﾚﾍﾞﾙ"), Qt::AlignCenter);
    Place(LevelHeader, 11400, 0, 900, 360, 10);
    Levels = new QStringListModel(this);
    LevelList = ScaledForm::NewList(this, QStringLiteral("List3"), Levels);
    LevelList->setSelectionMode(QAbstractItemView::MultiSelection);
    Place(LevelList, 11400, 390, 900, 4200, 11);
    // A user change sends the chosen rows, then redraws on screen only while the panel is visible;
    // a change made by Render returns early.
    connect(LevelList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (Selecting)
            return;
        Graph.ChooseLevelRows(SelectedRows(LevelList));
        if (isVisible())
            Graph.ShowChosenLevelsOfChosenPupils(TimeGraph::Surface::Screen);
    });

    // Index 0 draws on Screen, index 1 on Paper; `output` is captured by value so each button's
    // lambda keeps its own surface.
    const QString drawCaptions[2] = {QStringLiteral("表示"), QStringLiteral("印刷")};
    const TimeGraph::Surface outputs[2] = {TimeGraph::Surface::Screen, TimeGraph::Surface::Paper};
    for (int i = 0; i < 2; ++i) {
        DrawChosen[std::size_t(i)] = ScaledForm::NewButton(this, QStringLiteral("Command24_%1").arg(i), drawCaptions[i]);
        Place(DrawChosen[std::size_t(i)], 12420 + i * 1380, 390, 1260, 540, 11);
        const TimeGraph::Surface output = outputs[i];
        connect(DrawChosen[std::size_t(i)], &QPushButton::clicked, this,
                [this, output] { Graph.ShowChosenLevelsOfChosenPupils(output); });
    }
    // The print button stays hidden until Render finds PrintAllowed.
    DrawChosen[1]->hide();

    OtherPupilsButton = ScaledForm::NewButton(this, QStringLiteral("Command25"), QStringLiteral("他の人のデータを見る"));
    Place(OtherPupilsButton, 12420, 1050, 2640, 540, 10);
    connect(OtherPupilsButton, &QPushButton::clicked, this, [this] { Graph.ShowOtherPupils(); });

    Pupils = new QStandardItemModel(this);
    PupilList = ScaledForm::NewList(this, QStringLiteral("List2"), Pupils);
    PupilList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PupilList->setToolTip(QStringLiteral("Ctrlキーを押しながらクリックすると、何人でも選べます"));
    // Same left, top and width as OtherPupilsButton: Render shows exactly one of the two,
    // depending on OtherPupilsShown.
    Place(PupilList, 12420, 1050, 2640, 7800, 10);
    PupilList->hide();
    // Selection only records the chosen pupils; the redraw comes from clicked below, which
    // programmatic selection by Render does not emit.
    connect(PupilList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!Selecting)
            Graph.ChoosePupilRows(SelectedRows(PupilList));
    });
    connect(PupilList, &QListView::clicked, this,
            [this] { Graph.ShowChosenLevelsOfChosenPupils(TimeGraph::Surface::Screen); });

    BackButton = ScaledForm::NewButton(this, QStringLiteral("Command18"), QStringLiteral("戻る"));
    Place(BackButton, 12420, 9060, 2640, 600, 12);
    connect(BackButton, &QPushButton::clicked, this, [this] { Graph.Close(); });

    // Paper output is painted with a style derived from the painter's own device.
    Graph.SetPaperPainter([](QPainter& painter, const QRectF& page, const GraphBand& band) {
        GraphPainter::Paint(painter, page, band, GraphPainter::PaperStyle(*painter.device()));
    });
    connect(&Graph, &GraphPresenter::Changed, this, &GraphPanel::Render);
    connect(&Graph, &GraphPresenter::PrintingReported, this, &GraphPanel::Report);
    Graph.ResizeScreen(QSizeF(Surface->size()));
    // Stays hidden until a Render sees the presenter open.
    hide();
}

void GraphPanel::Place(QWidget* widget, int left, int top, int width, int height, double pointSize)
{
    Form->Place(widget, left, top, width, height, pointSize);
}

// The size is sent again before Open so the presenter lays out for the current surface even if no
// resize happened since construction.
void GraphPanel::Open()
{
    Graph.ResizeScreen(QSizeF(Surface->size()));
    Graph.Open();
}

void GraphPanel::Render()
{
    // Resetting the string list, clearing the item model and SelectRows all emit selectionChanged;
    // with Selecting set, the handlers ignore them.
    Selecting = true;
    // For example, ListsShown 3 and ListsVersion 4 rebuild both models; equal versions leave them
    // and their selections untouched.
    if (Graph.ListsVersion() != ListsShown) {
        ListsShown = Graph.ListsVersion();
        Levels->setStringList(Graph.LevelRows());
        Pupils->clear();
        for (const TimeGraph::PupilChoice& choice : Graph.PupilRows()) {
            auto* item = new QStandardItem(choice.Row);
            item->setEditable(false);
            Pupils->appendRow(item);
        }
    }
    if (Graph.ChoiceVersion() != ChoiceShown) {
        ChoiceShown = Graph.ChoiceVersion();
        SelectRows(PupilList, Graph.ChosenPupilRows());
        SelectRows(LevelList, Graph.ChosenLevelRows());
    }
    Selecting = false;

    OtherPupilsButton->setVisible(!Graph.OtherPupilsShown());
    PupilList->setVisible(Graph.OtherPupilsShown());
    DrawChosen[1]->setVisible(Graph.PrintAllowed());
    if (Graph.BandsVersion() != BandsShown) {
        BandsShown = Graph.BandsVersion();
        Surface->Clear();
        for (const GraphBand& band : Graph.Bands())
            Surface->AddBand(band);
    }
    // Raises only when RaiseVersion moved since the last Render; RaisedShown is updated even while
    // closed, so a raise asked for while closed is not replayed on a later open.
    if (Graph.IsOpen()) {
        if (Graph.RaiseVersion() != RaisedShown)
            raise();
        show();
    } else {
        hide();
    }
    RaisedShown = Graph.RaiseVersion();
}

// `problem` chooses a warning box over an information box; both are titled with the school's
// program title.
void GraphPanel::Report(const QString& text, bool problem)
{
    if (problem)
        QMessageBox::warning(this, TheSchool.ProgramTitle, text);
    else
        QMessageBox::information(this, TheSchool.ProgramTitle, text);
}
