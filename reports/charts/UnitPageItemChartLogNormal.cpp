/*
 * Puts a normal-probability chart on a report page. The constructor declares the properties and
 * Draw carries their current values into the one renderer the item owns. A property's name has to
 * be the same in both places.
 */
#include "reports/charts/UnitPageItemChartLogNormal.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitChartStrings.h"

namespace PageItemChartLogNormalImpl {

const TPageItemRegistration<TPageItemChartLogNormal> Registration(u"TPageItemChartLogNormal");

} // namespace PageItemChartLogNormalImpl

TPageItemChartLogNormal::TPageItemChartLogNormal(TPage &page) : TPageItem(page), FChart(std::make_unique<TChartLogNormal>())
{
    TPropertyList &list = Properties();
    AddCommonChartProperties(list);
    AddChartProperty(list, QStringLiteral("Grid"), pkBoolean, true);
    // The property is named PointColor, and Draw looks it up by that name; PointColour is passed
    // as a separate argument.
    AddChartProperty(list, QStringLiteral("PointColor"), pkColor, int(clSilver), QStringLiteral("PointColour"));
    AddChartProperty(list, QStringLiteral("ShowPercentages"), pkBoolean, true);
    SetUniqueName(LoadResStringCached(ChartStrings::SChartLogNormalPrefix));
    // Runs after the last property is added, as later ones would stand outside the sorted order.
    list.SortByName();
}

TPageItemChartLogNormal::~TPageItemChartLogNormal() = default;

void TPageItemChartLogNormal::Draw()
{
    TPageItem::Draw();
    TChartLogNormal &chart = *FChart;
    // The options are set inside the callback, afresh for every drawing, so nothing has to track
    // property changes.
    DrawItemChart(*this, chart, [&] {
        chart.Grid = Property(QStringLiteral("Grid")).GetAsBoolean();
        chart.PointColor = TChartColor(Property(QStringLiteral("PointColor")).GetAsColor());
        chart.ShowPercentages = Property(QStringLiteral("ShowPercentages")).GetAsBoolean();
    });
}
