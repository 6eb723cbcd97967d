#pragma once
// A pie of the page's batch bins on a report page.
#include "reports/charts/UnitChartPie.h"
#include "reports/pages/UnitPageItem.h"
#include <memory>

class TPageItemChartPie : public TPageItem
{
public:
    explicit TPageItemChartPie(TPage &page);
    ~TPageItemChartPie() override;
    QString ClassName() const override { return QStringLiteral("TPageItemChartPie"); }
    void Draw() override;
    const TChartPie &Chart() const { return *FChart; }

private:
    std::unique_ptr<TChartPie> FChart;
};
