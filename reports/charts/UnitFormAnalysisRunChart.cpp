/*
 * Charts the shown batch, or all batches of the file, and ties the chart to the measurements grid
 * in both directions. ApplyChartOptions builds the model and records what was charted in FCharted,
 * FAllBatches, FColumn, FChartedCount and FTimeMode; the drawing and mouse code reads those
 * fields, so it must run first. ChartAfterDraw then paints the crosshair and a square on the
 * readings of the grid's current line. A mouse press goes the other way, from pixel to axis value
 * to grid line.
 */
#include "reports/charts/UnitFormAnalysisRunChart.h"

#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/settings/UnitSettings.h"
#include "reports/charts/UnitAnalysisHost.h"
#include "reports/charts/UnitAnalysisStrings.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartView.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace AnalysisRunChartImpl {

// Reading numbers: the nearest whole number, halves to even.
double RoundEven(double v)
{
    // nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

} // namespace AnalysisRunChartImpl

TFormAnalysisRunChart::TFormAnalysisRunChart(QWidget *parent) : TFormAnalysisChart(parent)
{
    setObjectName(QStringLiteral("FormAnalysisRunChart"));
    ActionGrid = AddOption("ActionGrid", AnalysisStrings::SGrid, "AnalysisRunChartGrid");
    Action3D = AddOption("Action3D", AnalysisStrings::S3D, "AnalysisRunChart3D");
    ActionLegend = AddOption("ActionLegend", AnalysisStrings::SLegend, "AnalysisRunChartLegend");
    ActionColour = AddOption("ActionColour", AnalysisStrings::SColour, "AnalysisRunChartColour");
    ActionMean = AddOption("ActionMean", AnalysisStrings::SMeanOption, "AnalysisRunChartMean");
    ActionShowAllBatches =
        AddOption("ActionShowAllBatches", AnalysisStrings::SShowAllBatches, "AnalysisRunChartShowAllBatches");
    ActionReasonableLimit =
        AddOption("ActionReasonableLimit", AnalysisStrings::SReasonableLimit, "AnalysisRunChartReasonable");
    PopupMenuChart->addAction(ActionShowAllBatches);
    PopupMenuChart->addAction(ActionMean);
    PopupMenuChart->addAction(Action3D);
    PopupMenuChart->addAction(ActionGrid);
    PopupMenuChart->addAction(ActionLegend);
    PopupMenuChart->addAction(ActionColour);
    MenuItemChartType = PopupMenuChart->addMenu(LoadResString(AnalysisStrings::SChartType));
    MenuItemChartType->setObjectName(QStringLiteral("MenuItemChartType"));
    PopupMenuChart->addAction(ActionReasonableLimit);

    Chart->OnAfterDraw = [this](QPainter &painter) { ChartAfterDraw(painter); };
    // Only asks for a repaint; the crosshair is drawn in ChartAfterDraw, which looks up the mouse
    // position itself.
    Chart->OnMouseMove = [this](QMouseEvent *) { Chart->update(); };
    Chart->OnMouseDown = [this](QMouseEvent *event) { ChartMouseDown(event->position().x()); };
}

void TFormAnalysisRunChart::RefreshAnalysis()
{
    // The chart type items are made again each time, one radio item per type.
    MenuItemChartType->clear();
    const int current = SettingInt("AnalysisRunChartType");
    auto *group = new QActionGroup(MenuItemChartType);
    for (int type = 0; type <= 1; ++type) {
        QAction *item = MenuItemChartType->addAction(ChartRunTypeName(type));
        item->setCheckable(true);
        item->setData(type);
        item->setChecked(type == current);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, type] { ChartTypeClick(type); });
    }
    CheckOptionsFromSettings();
    ApplyChartOptions();
    Chart->Background = Qt::white;
}

void TFormAnalysisRunChart::ChartTypeClick(int type)
{
    for (QAction *item : MenuItemChartType->actions())
        item->setChecked(item->data().toInt() == type);
    // Stored before the redraw, since ApplyChartOptions takes the type from the setting and not
    // from the menu.
    Settings().GetSetting(QStringLiteral("AnalysisRunChartType"))->SetAsInteger(type);
    ApplyChartOptions();
}

// The batch behind the i-th charted series, taken from the file the chart was built from. Null
// when no file is held or the index falls outside its list, so callers must test it.
const TBatchItem *TFormAnalysisRunChart::ChartedBatch(int i) const
{
    const int index = ChartedFileIndex(i);
    if (!FCharted || index < 0 || index >= FCharted->Batches->Count())
        return nullptr;
    return FCharted->Batches->GetItem(index);
}

int TFormAnalysisRunChart::ChartedFileIndex(int i) const
{
    // With one batch charted i does not matter: if the viewer was on column 3, series 0 is batch 3
    // of the file.
    return FAllBatches ? i : FColumn;
}

void TFormAnalysisRunChart::ApplyChartOptions()
{
    // Noted at build time so that markers and clicks keep matching the drawn chart if BatchFile or
    // the viewer's column changes before the next build.
    FCharted = BatchFile;
    FAllBatches = SettingBool("AnalysisRunChartShowAllBatches");
    FColumn = ShownColumn();
    Renderer.Batches.Clear();
    Renderer.Shown.clear();
    TBatchItem *lentTo = nullptr;
    if (FAllBatches) {
        const TBatchList &all = *FCharted->Batches;
        bool inPlace = true;
        // One batch that cannot be read in place is enough to copy the whole list, so the series
        // come from either Shown or Batches, never from a mix.
        for (int i = 0; i < all.Count(); ++i)
            inPlace = inPlace && ReadableInPlace(*all.GetItem(i));
        if (inPlace)
            for (int i = 0; i < all.Count(); ++i)
                Renderer.Shown.push_back(all.GetItem(i));
        else
            Renderer.Batches.Assign(FCharted->Batches.get());
        FChartedCount = all.Count();
    } else if (const TBatchItem *shown = ShownBatch()) {
        if (ReadableInPlace(*shown))
            Renderer.Shown.push_back(shown);
        else
            lentTo = Renderer.Batches.Add();
        FChartedCount = 1;
    } else {
        FChartedCount = 0;
    }
    Renderer.FontName = font().family();
    Renderer.View3D = SettingBool("AnalysisRunChart3D");
    Renderer.Grid = SettingBool("AnalysisRunChartGrid");
    Renderer.ShowLegend = SettingBool("AnalysisRunChartLegend");
    Renderer.ColourLines = SettingBool("AnalysisRunChartColour");
    Renderer.ChartType = SettingInt("AnalysisRunChartType");
    Renderer.ShowMean = SettingBool("AnalysisRunChartMean");
    Renderer.ShowReasonable = SettingBool("AnalysisRunChartReasonable");
    Renderer.PercentOfLow = Chart8020PercentOfLow();
    Renderer.PercentOfValuesWhich = Chart8020PercentOfValuesWhich();
    Renderer.PercentOfLimitWhich = Chart8020PercentOfLimitWhich();
    // lentTo is an item added above but not filled there, so the time test and Refresh wait for
    // the callback of WithShownBatch.
    if (lentTo) {
        WithShownBatch(*lentTo, [&] {
            FTimeMode = Renderer.Batches.AllTimeStamped();
            Renderer.Refresh();
        });
    } else {
        // Time mode needs time stamps on every charted batch; one without them puts the chart on
        // reading numbers. An empty Shown passes the first test, leaving the copied list to
        // decide.
        FTimeMode = std::all_of(Renderer.Shown.begin(), Renderer.Shown.end(),
                                [](const TBatchItem *b) { return b->TimeStampedReadings; }) &&
                    Renderer.Batches.AllTimeStamped();
        Renderer.Refresh();
    }
    // The model holds what is painted; the markers read the snapshot.
    Renderer.Batches.Clear();
    Renderer.Shown.clear();
    Chart->SetModel(FChartedCount > 0 ? &Renderer.Model() : nullptr);
}

double TFormAnalysisRunChart::BottomValueAt(double x) const
{
    const TChartGeometry g = Chart->Geometry();
    if (g.Plot.width() <= 0)
        return 0;
    // Linear from pixel to axis: with the plot 400 wide from 50 and an axis of 0 to 20, x = 150
    // gives 5. Not clamped, so a pixel beside the plot gives a value beyond the axis.
    return g.BottomMin + (x - g.Plot.left()) / g.Plot.width() * (g.BottomMax - g.BottomMin);
}

double TFormAnalysisRunChart::LeftValueAt(double y) const
{
    const TChartGeometry g = Chart->Geometry();
    if (g.Plot.height() <= 0 || g.VerticalMin.empty())
        return 0;
    // Pixels grow downwards and values upwards, so the distance is measured from the plot's bottom
    // edge: top 10, height 200 and an axis of 0 to 50 turn y = 60 into 37.5.
    return g.VerticalMin[0] + (g.Plot.top() + g.Plot.height() - y) / g.Plot.height() * (g.VerticalMax[0] - g.VerticalMin[0]);
}

QList<QPointF> TFormAnalysisRunChart::MarkerPositions() const
{
    QList<QPointF> markers;
    if (!Lines || !Chart->Model() || FChartedCount == 0)
        return markers;
    const int line = Lines->CurrentLine();
    if (line < 0 || line >= Lines->LineCount())
        return markers;
    const TChartGeometry g = Chart->Geometry();
    if (g.Plot.width() <= 0 || g.Plot.height() <= 0)
        return markers;
    if (FTimeMode) {
        // The time of the grid's line: with every batch charted this is the
        // merged time stamp of that line; with one batch it keeps the marker
        // on the line the grid shows rather than on that batch's own n-th time.
        const TDateTime t = Lines->GetRowTime(line);
        const double x = g.XPixel(t);
        for (int i = 0; i < FChartedCount; ++i) {
            const TBatchItem *batch = ChartedBatch(i);
            if (!batch)
                continue;
            // Each batch gives its own nearest reading, but the marker keeps the x of the line's
            // time: for a line at 10:05, a reading taken at 10:04 is still marked at 10:05.
            const int r = batch->IndexOfNearestTime(t);
            if (r < 0)
                continue;
            markers << QPointF(x, g.YPixel(Renderer.GetBatchAxis(i), batch->ToDisplayUnits(batch->GetReading(r))));
        }
        return markers;
    }
    for (int i = 0; i < FChartedCount; ++i) {
        const int b = ChartedFileIndex(i);
        const TBatchItem *batch = ChartedBatch(i);
        if (!batch || line >= Lines->LastReadingRow(b))
            continue;
        const int r = Lines->GetReadingIndex(b, line);
        if (r == -1 || r >= batch->Rows)
            continue;
        // Row sequences count from 0 and the axis from 1, so sequence 0 is marked at 1.
        // LineOfValue takes the 1 off again.
        const double x = g.XPixel(Lines->GetRowSequence(line) + 1);
        markers << QPointF(x, g.YPixel(Renderer.GetBatchAxis(i), batch->ToDisplayUnits(batch->GetReading(r))));
    }
    return markers;
}

void TFormAnalysisRunChart::ChartAfterDraw(QPainter &painter)
{
    if (!Chart->Model())
        return;
    const TChartGeometry g = Chart->Geometry();
    if (g.Plot.width() <= 0 || g.Plot.height() <= 0 || g.VerticalMin.empty())
        return;
    painter.save();
    const QPoint p = Chart->MousePosition();
    if (p.x() >= 0) {
        double x = BottomValueAt(p.x());
        const double y = LeftValueAt(p.y());
        if (!FTimeMode)
            x = AnalysisRunChartImpl::RoundEven(x);
        // Tested after rounding, which can leave the axis: on one that starts at 0.5, a pointer at
        // 0.5 rounds to 0 and gets no crosshair.
        if (x >= g.BottomMin && x <= g.BottomMax && y >= g.VerticalMin[0] && y <= g.VerticalMax[0]) {
            painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DashLine));
            const double px = g.XPixel(x);
            const double py = g.YPixel(0, y);
            painter.drawLine(QPointF(px, g.YPixel(0, g.VerticalMin[0])), QPointF(px, g.YPixel(0, g.VerticalMax[0])));
            painter.drawLine(QPointF(g.XPixel(g.BottomMin), py), QPointF(g.XPixel(g.BottomMax), py));
        }
    }
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.setBrush(Qt::NoBrush);
    for (const QPointF &m : MarkerPositions())
        painter.drawRect(QRectF(m.x() - 5, m.y() - 5, 10, 10));
    painter.restore();
}

int TFormAnalysisRunChart::LineAt(double x) const
{
    if (!Lines || !Chart->Model())
        return -1;
    return LineOfValue(BottomValueAt(x));
}

int TFormAnalysisRunChart::LineOfValue(double v) const
{
    if (!Lines)
        return -1;
    const int count = Lines->LineCount();
    if (!FTimeMode) {
        // A click at 4.4 rounds to 4 and looks for sequence 3. If no line has that sequence the
        // result is -1, not a neighbour.
        const double n = AnalysisRunChartImpl::RoundEven(v) - 1;
        for (int line = 0; line < count; ++line)
            if (Lines->GetRowSequence(line) == n)
                return line;
        return -1;
    }
    int best = -1;
    double bestDistance = 0;
    for (int line = 0; line < count; ++line) {
        const double distance = std::fabs(Lines->GetRowTime(line) - v);
        // The strict comparison keeps the earlier line on a tie: lines at times 10 and 12 with a
        // click at 11 give the first.
        if (best < 0 || distance < bestDistance) {
            best = line;
            bestDistance = distance;
        }
    }
    return best;
}

void TFormAnalysisRunChart::ChartMouseDown(double x)
{
    const int line = LineAt(x);
    // A result of -1 leaves the grid's selection as it is.
    if (line >= 0 && Lines)
        Lines->SelectLine(line);
}
