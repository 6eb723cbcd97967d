#pragma once
// A histogram of the page's batch on a report page.
#include "reports/charts/UnitChartHistogram.h"
#include "reports/pages/UnitPageItem.h"
#include <memory>

class TPageItemChartHistogram : public TPageItem
{
public:
    explicit TPageItemChartHistogram(TPage &page);
    ~TPageItemChartHistogram() override;
    QString ClassName() const override { return QStringLiteral("TPageItemChartHistogram"); }
    void Draw() override;
    // The renderer, with the model of the last drawing.
    const TChartHistogram &Chart() const { return *FChart; }

private:
    std::unique_ptr<TChartHistogram> FChart;
};
