#pragma once
// The readings of the page's batches as a table (the "Readings" item). It
// remembers how far it got, so that a long batch flows over as many output
// pages as it needs: one batch column per page uses TChartLinearView, more
// use TChartLinearViewMulti with the rows aligned across all the page's
// batches.
#include "reports/pages/UnitChartLinearView.h"
#include "reports/pages/UnitChartLinearViewMulti.h"
#include "reports/pages/UnitPageItem.h"

#include <memory>
#include <vector>

inline constexpr TResStringRec SChartOverviewPrefix{30435, "SChartOverviewPrefix", "ChartOverview"};

class TPageItemChartOverview : public TPageItem
{
public:
    explicit TPageItemChartOverview(TPage &page);
    ~TPageItemChartOverview() override;
    QString ClassName() const override { return QStringLiteral("TPageItemChartOverview"); }

    void Assign(const TPersistent &source) override;
    void Draw() override;
    void ResetPages() override;
    void CompletePage() override;

    // One-column pages: first batch row of the current page; several
    // columns: reading (or time) rows shown so far.
    int Progress = 0;
    std::vector<int> Cursors; // next row of each batch of the page's list

private:
    void SizeCursors();
    void CopySettings(TChartLinearCells &view) const;

    std::unique_ptr<TChartLinearView> FView;
    std::unique_ptr<TChartLinearViewMulti> FMultiView;
};
