/*
 * Copies the histogram settings into the renderer, rebuilds its model for the shown batch and
 * hands that to the chart. RefreshAnalysis first sets the menu ticks from the settings; a click on
 * an option skips that step and goes straight to ApplyChartOptions.
 */
#include "reports/charts/UnitFormAnalysisHistogram.h"

#include "controls/UnitUIHelpers.h"
#include "reports/charts/UnitAnalysisStrings.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartView.h"

#include <QMenu>

TFormAnalysisHistogram::TFormAnalysisHistogram(QWidget *parent) : TFormAnalysisChart(parent)
{
    setObjectName(QStringLiteral("FormAnalysisHistogram"));
    ActionGrid = AddOption("ActionGrid", AnalysisStrings::SGrid, "AnalysisHistogramGrid");
    Action3D = AddOption("Action3D", AnalysisStrings::S3D, "AnalysisHistogram3D");
    ActionLegend = AddOption("ActionLegend", AnalysisStrings::SLegend, "AnalysisHistogramLegend");
    PopupMenuChart->addAction(Action3D);
    PopupMenuChart->addAction(ActionGrid);
    PopupMenuChart->addAction(ActionLegend);
    ApplyUIFont(this);
}

void TFormAnalysisHistogram::RefreshAnalysis()
{
    CheckOptionsFromSettings();
    ApplyChartOptions();
    Chart->Background = Qt::white;
}

void TFormAnalysisHistogram::ApplyChartOptions()
{
    Renderer.FontName = font().family();
    Renderer.View3D = SettingBool("AnalysisHistogram3D");
    Renderer.Grid = SettingBool("AnalysisHistogramGrid");
    Renderer.ShowLegend = SettingBool("AnalysisHistogramLegend");
    Renderer.BarColor = TChartColor(SettingInt("AnalysisHistogramBarColor"));
    Renderer.NumberOfSdev = ChartNumberOfSdev();
    Renderer.BarGap = true;
    Renderer.ShowMarkFrame = true;
    // Starts false and is set only inside the callback, so if the callback does not run, or
    // Refresh returns false, the chart gets a null model.
    bool any = false;
    WithShownBatch(Renderer.Batch, [&] { any = Renderer.Refresh(); }, &Renderer.SharedBins, &Renderer.Shown);
    Chart->SetModel(any ? &Renderer.Model() : nullptr);
}
