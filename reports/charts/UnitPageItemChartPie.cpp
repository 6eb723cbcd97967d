#include "reports/charts/UnitPageItemChartPie.h"
#include "core/UnitPerformance.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/pages/UnitPage.h"
#include <QPainter>

namespace PageItemChartPieImpl {

const TPageItemRegistration<TPageItemChartPie> Registration(u"TPageItemChartPie");

} // namespace PageItemChartPieImpl

TPageItemChartPie::TPageItemChartPie(TPage &page) : TPageItem(page), FChart(std::make_unique<TChartPie>())
{
    TPropertyList &list = Properties();
    AddCommonChartProperties(list);
    AddChartProperty(list, QStringLiteral("ColourSegments"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("CirclePie"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("ShowLabels"), pkBoolean, true);
    SetUniqueName(LoadResStringCached(ChartStrings::SChartPiePrefix));
    list.SortByName();
}

TPageItemChartPie::~TPageItemChartPie() = default;

void TPageItemChartPie::Draw()
{
    TPageItem::Draw();
    TBatchItem *batch = GetBatch();
    QPainter *canvas = Page().Canvas();
    if (!batch || !canvas)
        return;
    const QRect r = Page().MmRectToPixels(Left(), Top(), Width(), Height()).ToQRect();
    TChartPie &chart = *FChart;
    chart.Batch.Assign(batch);
    chart.FontName = Property(QStringLiteral("FontName")).GetAsString();
    chart.View3D = Property(QStringLiteral("3D")).GetAsBoolean();
    chart.ShowLegend = Property(QStringLiteral("ShowLegend")).GetAsBoolean();
    chart.ColourSegments = Property(QStringLiteral("ColourSegments")).GetAsBoolean();
    chart.CirclePie = Property(QStringLiteral("CirclePie")).GetAsBoolean();
    chart.ShowLabels = Property(QStringLiteral("ShowLabels")).GetAsBoolean();
    chart.NumberOfSdev = ChartNumberOfSdev();
    try {
        chart.Draw(*canvas, r);
    } catch (...) {
        ForgetBatch(chart.Batch);
        throw;
    }
    ForgetBatch(chart.Batch);
}
