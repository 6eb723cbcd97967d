#pragma once
// A normal-probability chart of the page's batch on a report page.
#include "reports/charts/UnitChartLogNormal.h"
#include "reports/pages/UnitPageItem.h"
#include <memory>

class TPageItemChartLogNormal : public TPageItem
{
public:
    explicit TPageItemChartLogNormal(TPage &page);
    ~TPageItemChartLogNormal() override;
    QString ClassName() const override { return QStringLiteral("TPageItemChartLogNormal"); }
    void Draw() override;
    const TChartLogNormal &Chart() const { return *FChart; }

private:
    std::unique_ptr<TChartLogNormal> FChart;
};
