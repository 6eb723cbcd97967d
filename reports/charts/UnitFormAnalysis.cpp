/*
 * Runs the analysis tab: a tool bar of checkable actions decides which chart panes, statistics and
 * measurement grid are shown, and TilePanes places them by hand. SetBatchFile restores the stored
 * choice and passes the file to the checked panes; later clicks go through the same handlers,
 * which then also tile and save. The Loading flag separates the two cases. Sizes, tiling direction
 * and selection live in the program settings, so they are read back from there rather than kept in
 * fields.
 */
#include "reports/charts/UnitFormAnalysis.h"

#include "controls/UnitUIHelpers.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitSettings.h"
#include "reports/charts/UnitAnalysisHost.h"
#include "reports/charts/UnitAnalysisIcons.h"
#include "reports/charts/UnitAnalysisStrings.h"
#include "reports/charts/UnitChartView.h"
#include "reports/charts/UnitFormAnalysisBrantel.h"
#include "reports/charts/UnitFormAnalysisHistogram.h"
#include "reports/charts/UnitFormAnalysisLogNormal.h"
#include "reports/charts/UnitFormAnalysisPie.h"
#include "reports/charts/UnitFormAnalysisRunChart.h"
#include "reports/charts/UnitFormAnalysisStatistics.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace AnalysisTabImpl {

// A bar between the grid and the charts that the user drags to size the grid.
class TPaneSplitter : public QWidget
{
public:
    TPaneSplitter(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), FOrientation(orientation)
    {
        setCursor(orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    std::function<void(int)> OnMoved; // pixels towards the right or the bottom

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        FFrom = event->globalPosition().toPoint();
        // Set on every press, so pressing another button during a drag cancels it.
        FDragging = event->button() == Qt::LeftButton;
    }
    // The move is reported once, at the release, not while dragging. Global coordinates keep the
    // distance independent of the bar's own position: from x = 300 to x = 340 gives 40, and a
    // release where it was pressed reports nothing.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!FDragging)
            return;
        FDragging = false;
        const QPoint to = event->globalPosition().toPoint();
        const int delta = FOrientation == Qt::Horizontal ? to.x() - FFrom.x() : to.y() - FFrom.y();
        if (delta != 0 && OnMoved)
            OnMoved(delta);
    }

private:
    Qt::Orientation FOrientation;
    QPoint FFrom;
    bool FDragging = false;
};

constexpr int SplitterSize = 4;
constexpr int BevelSize = 2;

// Reads the stored list leniently: blanks around a number are trimmed, while empty and non-numeric
// parts are dropped. "1, x,,3" gives 1 and 3, and an empty text gives no tags.
QList<int> TagsOf(const QString &commaText)
{
    QList<int> tags;
    for (const QString &part : commaText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int tag = part.trimmed().toInt(&ok);
        if (ok)
            tags << tag;
    }
    return tags;
}

} // namespace AnalysisTabImpl

// Starts with an empty batch file, so BatchFile is never null before the first SetBatchFile. All
// panes are created here and stay hidden until their action is checked; the buttons stay disabled
// until a file with batches arrives.
TFormAnalysis::TFormAnalysis(QWidget *parent) : QWidget(parent), BatchFile(std::make_shared<TBatchFile>())
{
    using namespace AnalysisTabImpl;
    setObjectName(QStringLiteral("FormAnalysis"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool bars' width is no least width of the tab: a narrow tab cuts
    // them off rather than pushing the panes out of sight.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    PanelOptions = new QWidget(this);
    PanelOptions->setObjectName(QStringLiteral("PanelOptions"));
    PanelOptions->setMinimumWidth(415);
    auto *options = new QHBoxLayout(PanelOptions);
    options->setContentsMargins(2, 1, 2, 1);
    ToolBarAnalysis = new QToolBar(PanelOptions);
    ToolBarAnalysis->setObjectName(QStringLiteral("ToolBarAnalysis"));
    ToolBarAnalysis->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarAnalysis->setIconSize(QSize(16, 16));
    ToolBarView = new QToolBar(PanelOptions);
    ToolBarView->setObjectName(QStringLiteral("ToolBarView"));
    ToolBarView->setIconSize(QSize(16, 16));
    options->addWidget(ToolBarAnalysis);
    options->addStretch(1);
    options->addWidget(ToolBarView);
    layout->addWidget(PanelOptions);

    PanelClient = new QWidget(this);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    // The children of this panel have no layout, so its resizes have to reach TilePanes through
    // eventFilter.
    PanelClient->installEventFilter(this);
    layout->addWidget(PanelClient, 1);
    PanelAnalysis = new QWidget(PanelClient);
    PanelAnalysis->setObjectName(QStringLiteral("PanelAnalysis"));
    auto *left = new TPaneSplitter(Qt::Horizontal, PanelClient);
    left->setObjectName(QStringLiteral("SplitterMeasurementsLeft"));
    left->OnMoved = [this](int delta) { SplitterMoved(delta); };
    SplitterMeasurementsLeft = left;
    auto *bottom = new TPaneSplitter(Qt::Vertical, PanelClient);
    bottom->setObjectName(QStringLiteral("SplitterMeasurementsBottom"));
    bottom->OnMoved = [this](int delta) { SplitterMoved(delta); };
    SplitterMeasurementsBottom = bottom;
    BevelSplitterLeft = new QFrame(PanelClient);
    BevelSplitterLeft->setObjectName(QStringLiteral("BevelSplitterLeft"));
    BevelSplitterLeft->setFrameShape(QFrame::VLine);
    BevelSplitterLeft->setFrameShadow(QFrame::Sunken);
    BevelSplitterBottom = new QFrame(PanelClient);
    BevelSplitterBottom->setObjectName(QStringLiteral("BevelSplitterBottom"));
    BevelSplitterBottom->setFrameShape(QFrame::HLine);
    BevelSplitterBottom->setFrameShadow(QFrame::Sunken);

    // Panes in tool-bar order: that is the order they tile in.
    FormHistogram = new TFormAnalysisHistogram(PanelAnalysis);
    FormRunChart = new TFormAnalysisRunChart(PanelAnalysis);
    FormLogNormal = new TFormAnalysisLogNormal(PanelAnalysis);
    FormPie = new TFormAnalysisPie(PanelAnalysis);
    FormBrantel = new TFormAnalysisBrantel(PanelAnalysis);
    // A child of PanelClient, not of PanelAnalysis, so TilePanes does not count it among the tiled
    // charts.
    FormStatistics = new TFormAnalysisStatistics(PanelClient);
    for (TFormAnalysisSub *pane : {static_cast<TFormAnalysisSub *>(FormHistogram),
                                   static_cast<TFormAnalysisSub *>(FormRunChart),
                                   static_cast<TFormAnalysisSub *>(FormLogNormal), static_cast<TFormAnalysisSub *>(FormPie),
                                   static_cast<TFormAnalysisSub *>(FormBrantel),
                                   static_cast<TFormAnalysisSub *>(FormStatistics)})
        pane->hide();

    // The second argument is the tag written to the settings. It is independent of the button
    // order, and renumbering one would make stored selections open a different pane.
    ActionMeasurements = AddPaneAction("ActionMeasurements", 1, int(TAnalysisIcon::Measurements), AnalysisStrings::SMeasurements);
    ToolBarAnalysis->addSeparator();
    ActionHistogram = AddPaneAction("ActionHistogram", 2, int(TAnalysisIcon::Histogram), AnalysisStrings::SHistogram);
    ActionRunChart = AddPaneAction("ActionRunChart", 3, int(TAnalysisIcon::RunChart), AnalysisStrings::SIndividuals);
    ActionNormalProbability = AddPaneAction("ActionNormalProbability", 4, int(TAnalysisIcon::LogNormal), AnalysisStrings::SLognormal);
    ActionPie = AddPaneAction("ActionPie", 6, int(TAnalysisIcon::Pie), AnalysisStrings::SPie);
    ActionTopBot = AddPaneAction("ActionTopBot", 0, int(TAnalysisIcon::TopBot), AnalysisStrings::STopBot);
    ToolBarAnalysis->addSeparator();
    ActionStatistics = AddPaneAction("ActionStatistics", 5, int(TAnalysisIcon::Statistics), AnalysisStrings::SStatistics);
    // The Top/Bot pane has no button: it shows only when a stored choice
    // asks. A bar shows the button of every visible action (hiding the
    // button alone lasts only until the bar lays itself out).
    ActionTopBot->setVisible(false);
    // Connected to triggered, which a user's click emits but setChecked does not. Code that checks
    // an action itself therefore has to call the handler too, as SetBatchFile does.
    for (QAction *action : BarActions()) {
        if (action == ActionMeasurements)
            connect(action, &QAction::triggered, this, [this] { MeasurementsExecute(); });
        else
            connect(action, &QAction::triggered, this, [this, action] { PaneActionExecute(action); });
    }
    // The filter lets eventFilter see a Ctrl press on a chart button before the button handles it.
    for (QAction *chart : {ActionHistogram, ActionRunChart, ActionNormalProbability, ActionPie})
        if (QToolButton *button = ButtonOf(chart))
            button->installEventFilter(this);

    // An action group is exclusive by default, so checking one tiling direction unchecks the
    // other.
    auto *tiling = new QActionGroup(this);
    ActionTileVertical = new QAction(AnalysisIcon(TAnalysisIcon::TileVertical), LoadResString(AnalysisStrings::STileVertical), tiling);
    ActionTileVertical->setObjectName(QStringLiteral("ActionTileVertical"));
    ActionTileVertical->setCheckable(true);
    ActionTileVertical->setChecked(true);
    ActionTileHorizontal =
        new QAction(AnalysisIcon(TAnalysisIcon::TileHorizontal), LoadResString(AnalysisStrings::STileHorizontal), tiling);
    ActionTileHorizontal->setObjectName(QStringLiteral("ActionTileHorizontal"));
    ActionTileHorizontal->setCheckable(true);
    ToolBarView->addAction(ActionTileVertical);
    ToolBarView->addAction(ActionTileHorizontal);
    connect(ActionTileVertical, &QAction::triggered, this, [this] { TileExecute(); });
    connect(ActionTileHorizontal, &QAction::triggered, this, [this] { TileExecute(); });

    for (QAction *action : BarActions())
        action->setEnabled(false);
    ApplyUIFont(this);
}

TFormAnalysis::~TFormAnalysis()
{
    // The grid belongs to the viewer: it is handed back, not destroyed here.
    if (Measurements && Measurements->parentWidget() == PanelClient) {
        Measurements->hide();
        // Without a parent the grid is no longer among the children that Qt deletes together with
        // PanelClient.
        Measurements->setParent(nullptr);
    }
}

// Creates a checkable action, keeps its tag in the action's data for saving and restoring the
// selection, and puts it on the analysis bar. The action has to be on the bar before ButtonOf can
// find its button.
QAction *TFormAnalysis::AddPaneAction(const char *name, int tag, int icon, const TResStringRec &caption)
{
    auto *action = new QAction(AnalysisIcon(TAnalysisIcon(icon)), LoadResString(caption), this);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    action->setData(tag);
    ToolBarAnalysis->addAction(action);
    // mid(6) cuts the leading "Action", so "ActionPie" names its button "ToolButtonPie". Names
    // passed in have to start with that six-letter prefix.
    if (QToolButton *button = ButtonOf(action))
        button->setObjectName(QStringLiteral("ToolButton") + QLatin1String(name).mid(6));
    return action;
}

// Looks on both bars, and returns null for an action that is on neither or is not shown by a tool
// button.
QToolButton *TFormAnalysis::ButtonOf(QAction *action) const
{
    for (QToolBar *bar : {ToolBarAnalysis, ToolBarView})
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            return button;
    return nullptr;
}

// The actions in bar order. Loops over this list enable, restore and save the selection, so an
// action left out of it would take no part in any of these.
std::vector<QAction *> TFormAnalysis::BarActions() const
{
    return {ActionMeasurements, ActionHistogram, ActionRunChart, ActionNormalProbability,
            ActionPie,          ActionTopBot,    ActionStatistics};
}

// Null for ActionMeasurements, because the grid is a foreign widget and not a pane. Callers
// looping over BarActions have to test the result.
TFormAnalysisSub *TFormAnalysis::PaneOf(QAction *action) const
{
    if (action == ActionHistogram)
        return FormHistogram;
    if (action == ActionRunChart)
        return FormRunChart;
    if (action == ActionNormalProbability)
        return FormLogNormal;
    if (action == ActionPie)
        return FormPie;
    if (action == ActionTopBot)
        return FormBrantel;
    if (action == ActionStatistics)
        return FormStatistics;
    return nullptr;
}

void TFormAnalysis::SetHost(IAnalysisHost *host)
{
    FHost = host;
    for (QAction *action : BarActions())
        if (TFormAnalysisSub *pane = PaneOf(action))
            pane->Host = host;
}

// A null grid is accepted: the pointer is cleared and TilePanes then leaves out the grid with its
// splitter and bevel.
void TFormAnalysis::SetMeasurements(QWidget *grid, IMeasurementLines *lines)
{
    Measurements = grid;
    FormRunChart->Lines = lines;
    if (grid) {
        // setParent hides a widget, so the visibility has to be set after it.
        grid->setParent(PanelClient);
        grid->setVisible(ActionMeasurements->isChecked());
    }
    TilePanes();
}

// Switches the tab to another file in a fixed order: enable the buttons, hand out the working
// copy, restore and refresh the checked panes, tile, and only then release the copy. A null file
// is replaced by an empty one, so the rest needs no null test.
void TFormAnalysis::SetBatchFile(std::shared_ptr<const TBatchFile> file)
{
    BatchFile = file ? std::move(file) : std::make_shared<TBatchFile>();
    FitBarCaptions();
    const bool any = BatchFile->Batches->Count() > 0;
    for (QAction *action : BarActions())
        action->setEnabled(any);
    // While this is set, the handlers called below neither tile nor save. Otherwise each of them
    // would lay out and store a selection that is only partly restored.
    Loading = true;
    // One working copy of the shown batch serves the chart panes.
    auto work = std::make_shared<TAnalysisWorkBatch>();
    for (QAction *action : BarActions())
        if (TFormAnalysisSub *pane = PaneOf(action))
            pane->Work = work;
    const QList<int> tags =
        AnalysisTabImpl::TagsOf(Settings().GetSetting(QStringLiteral("SelectedAnalysisCharts"))->GetAsString());
    for (QAction *action : BarActions()) {
        // Both checked and unchecked actions run their handler, so a pane left over from the
        // previous file is hidden when the stored choice does not include it.
        action->setChecked(tags.contains(action->data().toInt()));
        if (action == ActionMeasurements)
            MeasurementsExecute();
        else
            PaneActionExecute(action);
    }
    const bool vertical = Settings().GetSetting(QStringLiteral("AnalysisVerticalView"))->GetAsBoolean();
    // Setting the state this way does not emit triggered, so TileExecute does not run and the
    // setting just read is not written back.
    ActionTileVertical->setChecked(vertical);
    ActionTileHorizontal->setChecked(!vertical);
    Loading = false;
    // Tiled while the panes still share the working copy: a pane rebuilt for
    // its new size borrows it instead of copying the batch again.
    TilePanes();
    for (QAction *action : BarActions())
        if (TFormAnalysisSub *pane = PaneOf(action))
            pane->Work.reset();
}

// A pane gets the current file and is refreshed only when its action is checked. An unchecked one
// is merely hidden, keeps its old content and catches up the next time it is switched on.
void TFormAnalysis::PaneActionExecute(QAction *action)
{
    TFormAnalysisSub *pane = PaneOf(action);
    if (!pane)
        return;
    if (action->isChecked()) {
        QWidget *parent = action == ActionStatistics ? PanelClient : PanelAnalysis;
        // A pane that was moved elsewhere is brought back to its place before it is shown, since
        // TilePanes looks for chart panes only among the children of PanelAnalysis.
        if (pane->parentWidget() != parent)
            pane->setParent(parent);
        pane->BatchFile = BatchFile;
        pane->RefreshAnalysis();
    }
    pane->setVisible(action->isChecked());
    if (!Loading) {
        TilePanes();
        SaveSelectedCharts();
    }
}

// The grid's counterpart to PaneActionExecute: it takes the grid back if another widget has become
// its parent, but refreshes nothing. Without a grid the choice is still saved.
void TFormAnalysis::MeasurementsExecute()
{
    if (Measurements) {
        if (Measurements->parentWidget() != PanelClient)
            Measurements->setParent(PanelClient);
        Measurements->setVisible(ActionMeasurements->isChecked());
    }
    if (!Loading) {
        TilePanes();
        SaveSelectedCharts();
    }
}

// Writes the tags of the checked actions in bar order: measurements, histogram and statistics give
// "1,2,5". Reading them back only tests whether a tag is contained, so their order does not
// matter.
void TFormAnalysis::SaveSelectedCharts()
{
    QStringList tags;
    for (QAction *action : BarActions())
        if (action->isChecked())
            tags << QString::number(action->data().toInt());
    Settings().GetSetting(QStringLiteral("SelectedAnalysisCharts"))->SetAsString(tags.join(QLatin1Char(',')));
}

void TFormAnalysis::TileExecute()
{
    Settings().GetSetting(QStringLiteral("AnalysisVerticalView"))->SetAsBoolean(ActionTileVertical->isChecked());
    if (!Loading)
        TilePanes();
}

// The lower bound of 320 is applied first and the available room last, so a narrow tab wins. With
// a panel of 1000 and statistics of 300, a stored 900 becomes 700 and a stored 200 becomes 320;
// the result is never negative.
int TFormAnalysis::GridWidth() const
{
    int width = std::max(320, Settings().GetSetting(QStringLiteral("ViewMeasurementsWidth"))->GetAsInteger());
    const int room = PanelClient->width() - (ActionStatistics->isChecked() ? FormStatistics->GetPreferredWidth() : 0);
    return std::max(0, std::min(width, room));
}

// Only the lower bound of 150 is kept here; TilePanes cuts the height to the room it has.
int TFormAnalysis::GridHeight() const
{
    return std::max(150, Settings().GetSetting(QStringLiteral("ViewMeasurementsHeight"))->GetAsInteger());
}

// Works from the size the grid has now, not from the stored one, which may have been cut to fit.
// At the bottom a drag downwards makes the grid smaller: height 300 and delta 40 give 260. At the
// left a drag to the right makes it wider: 400 becomes 440. The bounds are applied on reading, in
// GridWidth and GridHeight.
void TFormAnalysis::SplitterMoved(int delta)
{
    if (!Measurements)
        return;
    if (ActionTileVertical->isChecked())
        Settings().GetSetting(QStringLiteral("ViewMeasurementsHeight"))->SetAsInteger(Measurements->height() - delta);
    else
        Settings().GetSetting(QStringLiteral("ViewMeasurementsWidth"))->SetAsInteger(Measurements->width() + delta);
    if (!Loading)
        TilePanes();
}

// Cuts the statistics, the grid, the bevel and the splitter off one rectangle in turn and gives
// the chart panel what is left, then divides that evenly among the shown panes. The order matters,
// as each step starts from the edge the previous one left.
void TFormAnalysis::TilePanes()
{
    using namespace AnalysisTabImpl;
    // Vertical tiling means panes stacked in rows with the grid below them; otherwise they stand
    // side by side with the grid at the left.
    const bool rows = ActionTileVertical->isChecked();
    const bool grid = ActionMeasurements->isChecked() && Measurements;
    SplitterMeasurementsLeft->setVisible(!rows && grid);
    BevelSplitterLeft->setVisible(!rows && grid);
    SplitterMeasurementsBottom->setVisible(rows && grid);
    BevelSplitterBottom->setVisible(rows && grid);

    // The statistics pane stands at the right; the grid at the left or the
    // bottom of what is left, its splitter and bevel beside it, the chart
    // panel in the rest.
    QRect room = PanelClient->rect();
    if (ActionStatistics->isChecked()) {
        const int w = std::min(room.width(), FormStatistics->GetPreferredWidth());
        // QRect's right() is left + width - 1, hence the + 1. In a room 1000 wide with w = 300,
        // right() is 999, the pane starts at 700 and the room then ends at 699.
        FormStatistics->setGeometry(room.right() - w + 1, room.top(), w, room.height());
        room.setRight(room.right() - w);
    }
    if (grid) {
        if (rows) {
            // For a height of 600 and h = 200 the grid starts at 400, the bevel at 398 and the
            // splitter at 394, which leaves 394 pixels for the charts.
            const int h = std::min(GridHeight(), room.height());
            Measurements->setGeometry(room.left(), room.bottom() - h + 1, room.width(), h);
            room.setBottom(room.bottom() - h);
            BevelSplitterBottom->setGeometry(room.left(), room.bottom() - BevelSize + 1, room.width(), BevelSize);
            room.setBottom(room.bottom() - BevelSize);
            SplitterMeasurementsBottom->setGeometry(room.left(), room.bottom() - SplitterSize + 1, room.width(),
                                                    SplitterSize);
            room.setBottom(room.bottom() - SplitterSize);
        } else {
            const int w = std::min(GridWidth(), room.width());
            Measurements->setGeometry(room.left(), room.top(), w, room.height());
            room.setLeft(room.left() + w);
            BevelSplitterLeft->setGeometry(room.left(), room.top(), BevelSize, room.height());
            room.setLeft(room.left() + BevelSize);
            SplitterMeasurementsLeft->setGeometry(room.left(), room.top(), SplitterSize, room.height());
            room.setLeft(room.left() + SplitterSize);
        }
    }
    // In a small tab the pieces cut off can use up the room or more, so the charts get an empty
    // rectangle instead of a negative size.
    PanelAnalysis->setGeometry(room.width() > 0 && room.height() > 0 ? room : QRect(room.topLeft(), QSize(0, 0)));

    // The children come in the order they were added, which gives the tiling order. isHidden asks
    // whether a pane itself was hidden, so panes also count while the whole tab is not on screen
    // yet.
    std::vector<QWidget *> shown;
    for (QObject *child : PanelAnalysis->children())
        if (auto *pane = qobject_cast<TFormAnalysisSub *>(child); pane && !pane->isHidden())
            shown.push_back(pane);
    const int n = int(shown.size());
    const int W = PanelAnalysis->width();
    const int H = PanelAnalysis->height();
    // Whole-number division may leave a few pixels over at the end: H = 500 with three panes gives
    // 166 each and 2 unused. With no pane shown the loop does not run, so nothing is divided by
    // zero.
    for (int i = 0; i < n; ++i) {
        if (rows)
            shown[size_t(i)]->setGeometry(0, (H / n) * i, W, H / n);
        else
            shown[size_t(i)]->setGeometry((W / n) * i, 0, W / n, H);
    }
}

// Only asks the chart to paint itself again; the pane's analysis is not refreshed.
void TFormAnalysis::RedrawRunChart()
{
    FormRunChart->Chart->update();
}

void TFormAnalysis::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitBarCaptions();
    TilePanes();
}

// Chooses between captions with icons and icons alone. The captioned width can be measured only
// while captions are shown, so it is remembered in FCaptionedBarWidth; comparing the narrower icon
// width instead would bring the captions back too early.
void TFormAnalysis::FitBarCaptions()
{
    // Captions change only with the language or the font, at a restart.
    if (ToolBarAnalysis->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
        FCaptionedBarWidth = ToolBarAnalysis->sizeHint().width();
    const QLayout *options = PanelOptions->layout();
    const QMargins margins = options->contentsMargins();
    // The room for the analysis bar is the tab's width less the margins, two gaps and the view
    // bar. A width of 800 with margins of 2 and 2, a spacing of 6 and a view bar of 60 leaves 724.
    // A negative spacing counts as 0.
    const int room = width() - margins.left() - margins.right() - 2 * std::max(0, options->spacing()) -
                     ToolBarView->sizeHint().width();
    const Qt::ToolButtonStyle style =
        FCaptionedBarWidth <= room ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    if (ToolBarAnalysis->toolButtonStyle() != style)
        ToolBarAnalysis->setToolButtonStyle(style);
    // Comes after the style is set, because the bar's size hint depends on it.
    PanelOptions->setMinimumWidth(std::max(415, ToolBarAnalysis->sizeHint().width() + ToolBarView->sizeHint().width()));
}

// Switches off the other charts when one is pressed with Ctrl; the grid and the statistics stay as
// they are. It neither tiles nor saves, because the click that follows triggers the pressed
// action, and PaneActionExecute does both.
void TFormAnalysis::ChartButtonCtrlDown(QAction *pressed)
{
    std::vector<QAction *> others;
    if (pressed == ActionHistogram)
        others = {ActionRunChart, ActionNormalProbability, ActionPie};
    else if (pressed == ActionRunChart)
        others = {ActionHistogram, ActionNormalProbability, ActionPie, ActionTopBot};
    else if (pressed == ActionNormalProbability)
        others = {ActionHistogram, ActionRunChart, ActionPie, ActionTopBot};
    else if (pressed == ActionPie)
        others = {ActionHistogram, ActionRunChart, ActionNormalProbability, ActionTopBot};
    for (QAction *action : others) {
        action->setChecked(false);
        if (TFormAnalysisSub *pane = PaneOf(action))
            pane->hide();
    }
}

// Neither case consumes the event: the panel still handles its resize, and the button still gets
// the Ctrl press it needs to turn into a click.
bool TFormAnalysis::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanelClient && event->type() == QEvent::Resize) {
        TilePanes();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->modifiers() & Qt::ControlModifier)
            for (QAction *chart : {ActionHistogram, ActionRunChart, ActionNormalProbability, ActionPie})
                if (watched == ButtonOf(chart))
                    ChartButtonCtrlDown(chart);
    }
    return QWidget::eventFilter(watched, event);
}
