/*
 * Puts a pie chart on a report page, with its options held as item properties. They are declared
 * once in the constructor and copied to the renderer at each drawing, so the renderer's own option
 * values don't outlast a change of property.
 */
#include "reports/charts/UnitPageItemChartPie.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitChartStrings.h"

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
    // Sorted once the list is complete, so the common and the pie's own properties are mixed by
    // name.
    list.SortByName();
}

TPageItemChartPie::~TPageItemChartPie() = default;

void TPageItemChartPie::Draw()
{
    TPageItem::Draw();
    TChartPie &chart = *FChart;
    // The lambda captures by reference, and the names it looks up must be those declared in the
    // constructor.
    DrawItemChart(*this, chart, [&] {
        chart.ColourSegments = Property(QStringLiteral("ColourSegments")).GetAsBoolean();
        chart.CirclePie = Property(QStringLiteral("CirclePie")).GetAsBoolean();
        chart.ShowLabels = Property(QStringLiteral("ShowLabels")).GetAsBoolean();
    });
}
