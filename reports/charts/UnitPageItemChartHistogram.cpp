/*
 * Puts a histogram on a report page and lets the user's properties steer it. The constructor
 * declares the properties with their defaults, and Draw reads them back by the same names into the
 * renderer, which lives as long as the item.
 */
#include "reports/charts/UnitPageItemChartHistogram.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitChartStrings.h"

namespace PageItemChartHistogramImpl {

// Constructed during static initialisation, before any page asks for it. The text matches
// ClassName().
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
    // Sorting comes last so that the common properties and the chart's own end up in one order.
    list.SortByName();
}

TPageItemChartHistogram::~TPageItemChartHistogram() = default;

void TPageItemChartHistogram::Draw()
{
    TPageItem::Draw();
    TChartHistogram &chart = *FChart;
    // The callback copies the options at each drawing, so an edited property takes effect at the
    // next one.
    DrawItemChart(*this, chart, [&] {
        chart.Grid = Property(QStringLiteral("Grid")).GetAsBoolean();
        chart.BarColor = TChartColor(Property(QStringLiteral("BarColor")).GetAsColor());
        chart.BarGap = Property(QStringLiteral("BarGap")).GetAsBoolean();
        chart.ShowMarkFrame = Property(QStringLiteral("ShowMarkFrame")).GetAsBoolean();
    });
}
