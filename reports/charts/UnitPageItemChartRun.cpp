/*
 * Draws a run chart of one batch or of the page's whole range of batches on a report page. Draw
 * copies the batches into the renderer, sets the resolution and options from page, properties and
 * 80/20 settings, draws, and drops the copies again. The copies are thus held only during a
 * drawing, and every way out of Draw clears them.
 */
#include "reports/charts/UnitPageItemChartRun.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/pages/UnitPage.h"
#include <QPainter>

namespace PageItemChartRunImpl {

const TPageItemRegistration<TPageItemChartRun> Registration(u"TPageItemChartRun");

} // namespace PageItemChartRunImpl

TPageItemChartRun::TPageItemChartRun(TPage &page) : TPageItem(page), FChart(std::make_unique<TChartRun>())
{
    TPropertyList &list = Properties();
    AddCommonChartProperties(list);
    AddChartProperty(list, QStringLiteral("Grid"), pkBoolean, true);
    TProperty *type = AddChartProperty(list, QStringLiteral("ChartType"), pkList, 0);
    // The order of the options matters: the property's value is the index into this list, and Draw
    // passes it on as ChartType.
    type->SetOptions(QStringList{ChartRunTypeName(0), ChartRunTypeName(1)});
    AddChartProperty(list, QStringLiteral("ColourLines"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("ShowMean"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("ChartAllPageBatches"), pkBoolean, false);
    TProperty *reasonable = AddChartProperty(list, QStringLiteral("ShowReasonable"), pkBoolean, true);
    // Only the caption is taken from the resources; the name used for lookup stays ShowReasonable.
    reasonable->SetCaption(LoadResStringCached(ChartStrings::SReasonableLimit));
    SetUniqueName(LoadResStringCached(ChartStrings::SChartRunPrefix));
    list.SortByName();
}

TPageItemChartRun::~TPageItemChartRun() = default;

void TPageItemChartRun::Draw()
{
    TPageItem::Draw();
    TChartRun &chart = *FChart;
    chart.Batches.Clear();
    TPage &page = Page();
    if (Property(QStringLiteral("ChartAllPageBatches")).GetAsBoolean()) {
        if (TBatchList *list = page.BatchList) {
            // Both ends are held within the list: with 5 batches, a range of -1 to 9 charts 0 to
            // 4. An empty list gives a last index of -1, so the loop doesn't run.
            const int last = std::min(page.LastBatchIndex, list->Count() - 1);
            for (int i = std::max(0, page.FirstBatchIndex); i <= last; ++i)
                chart.Batches.Add()->Assign(list->GetItem(i));
        }
    } else if (TBatchItem *batch = GetBatch()) {
        // The renderer gets a copy, so the batch itself isn't touched by the drawing.
        chart.Batches.Add()->Assign(batch);
    }
    QPainter *canvas = page.Canvas();
    if (chart.Batches.Count() == 0 || !canvas) {
        chart.Batches.Clear();
        return;
    }
    const TPixelRect pixels = page.MmRectToPixels(Left(), Top(), Width(), Height());
    // Pixels per millimetre times 25.4 is pixels per inch: 2100 pixels across 210 mm give 254. A
    // page without width would divide by zero, so the renderer then keeps its former resolution.
    if (page.PageWidth() > 0)
        chart.PixelsPerInch = RoundHalfAway(page.PageRect().Width() / page.PageWidth() * 25.4);
    chart.FontName = Property(QStringLiteral("FontName")).GetAsString();
    chart.View3D = Property(QStringLiteral("3D")).GetAsBoolean();
    chart.Grid = Property(QStringLiteral("Grid")).GetAsBoolean();
    chart.ShowLegend = Property(QStringLiteral("ShowLegend")).GetAsBoolean();
    chart.ChartType = Property(QStringLiteral("ChartType")).GetAsInteger();
    chart.ColourLines = Property(QStringLiteral("ColourLines")).GetAsBoolean();
    chart.ShowMean = Property(QStringLiteral("ShowMean")).GetAsBoolean();
    chart.ShowReasonable = Property(QStringLiteral("ShowReasonable")).GetAsBoolean();
    chart.PercentOfLow = Chart8020PercentOfLow();
    chart.PercentOfValuesWhich = Chart8020PercentOfValuesWhich();
    chart.PercentOfLimitWhich = Chart8020PercentOfLimitWhich();
    // A failed drawing must not leave the copies in the renderer, so they are dropped before the
    // exception goes on to the caller.
    try {
        chart.Draw(*canvas, pixels.ToQRect(), true);
    } catch (...) {
        chart.Batches.Clear();
        throw;
    }
    chart.Batches.Clear();
}
