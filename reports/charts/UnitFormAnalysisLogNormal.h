/*
 * Joins the chart pane's option menu to a TChartLogNormal renderer that the pane owns, so the
 * renderer's options and model last between refreshes.
 */
#pragma once
// The normal-probability ("Lognormal") pane of the analysis tab.
#include "reports/charts/UnitChartLogNormal.h"
#include "reports/charts/UnitFormAnalysisChart.h"

class TFormAnalysisLogNormal : public TFormAnalysisChart
{
    Q_OBJECT
public:
    explicit TFormAnalysisLogNormal(QWidget *parent = nullptr);

    QAction *ActionGrid;
    QAction *Action3D;
    QAction *ActionLegend;
    QAction *ActionPercentages;
    TChartLogNormal Renderer;

    void RefreshAnalysis() override;
    void ApplyChartOptions() override;
};
