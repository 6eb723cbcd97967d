#include "reports/charts/UnitPageItemChartHistogram.h"
#include "core/UnitPerformance.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/pages/UnitPage.h"
#include <QPainter>

namespace PageItemChartHistogramImpl {

const TPageItemRegistration<TPageItemChartHistogram> Registration(u"TPageItemChartHistogram");

} // namespace PageItemChartHistogramImpl

TPageItemChartHistogram::TPageItemChartHistogram(TPage &page) : TPageItem(page), FChart(std::make_unique<TChartHistogram>())
{
    TPropertyList &list = Properties();
    AddCommonChartProperties(list);
    AddChartProperty(list, QStringLiteral("Grid"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("BarColor"), pkColor, int(clSilver));
    AddChartProperty(list, QStringLiteral("BarGap"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("ShowMarkFrame"), pkBoolean, true);
    SetUniqueName(LoadResStringCached(ChartStrings::SChartHistogramPrefix));
    list.SortByName();
}

TPageItemChartHistogram::~TPageItemChartHistogram() = default;

void TPageItemChartHistogram::Draw()
{
    TPageItem::Draw();
    TBatchItem *batch = GetBatch();
    QPainter *canvas = Page().Canvas();
    if (!batch || !canvas)
        return;
    const QRect r = Page().MmRectToPixels(Left(), Top(), Width(), Height()).ToQRect();
    TChartHistogram &chart = *FChart;
    chart.Batch.Assign(batch);
    chart.FontName = Property(QStringLiteral("FontName")).GetAsString();
    chart.View3D = Property(QStringLiteral("3D")).GetAsBoolean();
    chart.ShowLegend = Property(QStringLiteral("ShowLegend")).GetAsBoolean();
    chart.Grid = Property(QStringLiteral("Grid")).GetAsBoolean();
    chart.BarColor = TChartColor(Property(QStringLiteral("BarColor")).GetAsColor());
    chart.BarGap = Property(QStringLiteral("BarGap")).GetAsBoolean();
    chart.ShowMarkFrame = Property(QStringLiteral("ShowMarkFrame")).GetAsBoolean();
    chart.NumberOfSdev = ChartNumberOfSdev();
    try {
        chart.Draw(*canvas, r);
    } catch (...) {
        ForgetBatch(chart.Batch);
        throw;
    }
    ForgetBatch(chart.Batch);
}
