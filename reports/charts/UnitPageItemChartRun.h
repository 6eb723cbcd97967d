#pragma once
// A run chart of the page's batch, or of all its batches, on a report page.
#include "reports/charts/UnitChartRun.h"
#include "reports/pages/UnitPageItem.h"
#include <memory>

class TPageItemChartRun : public TPageItem
{
public:
    explicit TPageItemChartRun(TPage &page);
    ~TPageItemChartRun() override;
    QString ClassName() const override { return QStringLiteral("TPageItemChartRun"); }
    void Draw() override;
    const TChartRun &Chart() const { return *FChart; }

private:
    std::unique_ptr<TChartRun> FChart;
};
