#include "reports/charts/UnitPageItemChartLogNormal.h"
#include "core/UnitPerformance.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/pages/UnitPage.h"
#include <QPainter>

namespace PageItemChartLogNormalImpl {

const TPageItemRegistration<TPageItemChartLogNormal> Registration(u"TPageItemChartLogNormal");

} // namespace PageItemChartLogNormalImpl

TPageItemChartLogNormal::TPageItemChartLogNormal(TPage &page) : TPageItem(page), FChart(std::make_unique<TChartLogNormal>())
{
    TPropertyList &list = Properties();
    AddCommonChartProperties(list);
    AddChartProperty(list, QStringLiteral("Grid"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("PointColor"), pkColor, int(clSilver), QStringLiteral("PointColour"));
    AddChartProperty(list, QStringLiteral("ShowPercentages"), pkBoolean, true);
    SetUniqueName(LoadResStringCached(ChartStrings::SChartLogNormalPrefix));
    list.SortByName();
}

TPageItemChartLogNormal::~TPageItemChartLogNormal() = default;

void TPageItemChartLogNormal::Draw()
{
    TPageItem::Draw();
    TBatchItem *batch = GetBatch();
    QPainter *canvas = Page().Canvas();
    if (!batch || !canvas)
        return;
    const QRect r = Page().MmRectToPixels(Left(), Top(), Width(), Height()).ToQRect();
    TChartLogNormal &chart = *FChart;
    chart.Batch.Assign(batch);
    chart.FontName = Property(QStringLiteral("FontName")).GetAsString();
    chart.View3D = Property(QStringLiteral("3D")).GetAsBoolean();
    chart.ShowLegend = Property(QStringLiteral("ShowLegend")).GetAsBoolean();
    chart.Grid = Property(QStringLiteral("Grid")).GetAsBoolean();
    chart.PointColor = TChartColor(Property(QStringLiteral("PointColor")).GetAsColor());
    chart.ShowPercentages = Property(QStringLiteral("ShowPercentages")).GetAsBoolean();
    chart.NumberOfSdev = ChartNumberOfSdev();
    try {
        chart.Draw(*canvas, r);
    } catch (...) {
        ForgetBatch(chart.Batch);
        throw;
    }
    ForgetBatch(chart.Batch);
}
