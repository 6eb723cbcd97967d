/*
 * Holds its TChartHistogram renderer by value, so ApplyChartOptions reuses one renderer and its
 * model for the life of the pane.
 */
#pragma once
// The histogram pane of the analysis tab.
#include "reports/charts/UnitChartHistogram.h"
#include "reports/charts/UnitFormAnalysisChart.h"

class TFormAnalysisHistogram : public TFormAnalysisChart
{
    Q_OBJECT
public:
    explicit TFormAnalysisHistogram(QWidget *parent = nullptr);

    QAction *ActionGrid;
    QAction *Action3D;
    QAction *ActionLegend;
    TChartHistogram Renderer;

    void RefreshAnalysis() override;
    void ApplyChartOptions() override;
};
