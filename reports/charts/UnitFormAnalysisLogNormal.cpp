/*
 * Feeds the probability chart's renderer from the settings and shows its model. Each run of
 * ApplyChartOptions reads all of the pane's settings again, so an option click needs to store just
 * its own value before calling it. RefreshAnalysis adds the step of ticking the menu to match.
 */
#include "reports/charts/UnitFormAnalysisLogNormal.h"

#include "controls/UnitUIHelpers.h"
#include "reports/charts/UnitAnalysisStrings.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartView.h"

#include <QMenu>

TFormAnalysisLogNormal::TFormAnalysisLogNormal(QWidget *parent) : TFormAnalysisChart(parent)
{
    setObjectName(QStringLiteral("FormAnalysisLogNormal"));
    ActionGrid = AddOption("ActionGrid", AnalysisStrings::SGrid, "AnalysisLogNormalGrid");
    Action3D = AddOption("Action3D", AnalysisStrings::S3D, "AnalysisLogNormal3D");
    ActionLegend = AddOption("ActionLegend", AnalysisStrings::SLegend, "AnalysisLogNormalLegend");
    ActionPercentages = AddOption("ActionPercentages", AnalysisStrings::SPercentages, "AnalysisLogNormalPercentages");
    // The menu follows the order of these calls, not of the AddOption calls above.
    PopupMenuChart->addAction(Action3D);
    PopupMenuChart->addAction(ActionGrid);
    PopupMenuChart->addAction(ActionLegend);
    PopupMenuChart->addAction(ActionPercentages);
    ApplyUIFont(this);
}

void TFormAnalysisLogNormal::RefreshAnalysis()
{
    CheckOptionsFromSettings();
    ApplyChartOptions();
    Chart->Background = Qt::white;
}

void TFormAnalysisLogNormal::ApplyChartOptions()
{
    Renderer.FontName = font().family();
    Renderer.View3D = SettingBool("AnalysisLogNormal3D");
    Renderer.Grid = SettingBool("AnalysisLogNormalGrid");
    Renderer.ShowLegend = SettingBool("AnalysisLogNormalLegend");
    Renderer.ShowPercentages = SettingBool("AnalysisLogNormalPercentages");
    Renderer.PointColor = TChartColor(SettingInt("AnalysisLogNormalPointColor"));
    Renderer.NumberOfSdev = ChartNumberOfSdev();
    bool any = false;
    // Refresh runs through the callback, with the renderer's own Batch, SharedBins and Shown
    // passed for WithShownBatch to work on. Its result comes out through any.
    WithShownBatch(Renderer.Batch, [&] { any = Renderer.Refresh(); }, &Renderer.SharedBins, &Renderer.Shown);
    Chart->SetModel(any ? &Renderer.Model() : nullptr);
}
