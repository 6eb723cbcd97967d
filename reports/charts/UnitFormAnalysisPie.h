#pragma once
// The pie pane of the analysis tab: how the readings spread over the bins.
#include "reports/charts/UnitChartPie.h"
#include "reports/charts/UnitFormAnalysisChart.h"

class TFormAnalysisPie : public TFormAnalysisChart
{
    Q_OBJECT
public:
    explicit TFormAnalysisPie(QWidget *parent = nullptr);

    QAction *Action3D;
    QAction *ActionLegend;
    QAction *ActionColour;
    QAction *ActionCircle;
    QAction *ActionLabels;
    TChartPie Renderer;

    void RefreshAnalysis() override;
    void ApplyChartOptions() override;
    // The chart's new size decides whether slice labels fit.
    void ChartResize();

private:
    bool Rebuild();
};
