/*
 * Builds the pie for the current chart size, because whether slice labels fit depends on it. An
 * option change and a refresh both go through ApplyChartOptions, which loads the settings and
 * calls Rebuild. A resize goes to ChartResize, which calls Rebuild only when the answer about the
 * labels changes, working with the options already in the renderer.
 */
#include "reports/charts/UnitFormAnalysisPie.h"

#include "controls/UnitUIHelpers.h"
#include "reports/charts/UnitAnalysisStrings.h"
#include "reports/charts/UnitChartSettings.h"
#include "reports/charts/UnitChartView.h"

#include <QMenu>

TFormAnalysisPie::TFormAnalysisPie(QWidget *parent) : TFormAnalysisChart(parent)
{
    setObjectName(QStringLiteral("FormAnalysisPie"));
    Action3D = AddOption("Action3D", AnalysisStrings::S3D, "AnalysisPie3D");
    ActionLegend = AddOption("ActionLegend", AnalysisStrings::SLegend, "AnalysisPieLegend");
    ActionColour = AddOption("ActionColour", AnalysisStrings::SColour, "AnalysisPieColour");
    ActionCircle = AddOption("ActionCircle", AnalysisStrings::SCircle, "AnalysisPieCircle");
    ActionLabels = AddOption("ActionLabels", AnalysisStrings::SLabels, "AnalysisPieLabels");
    PopupMenuChart->addAction(Action3D);
    PopupMenuChart->addAction(ActionColour);
    PopupMenuChart->addAction(ActionLegend);
    PopupMenuChart->addAction(ActionCircle);
    PopupMenuChart->addAction(ActionLabels);
    Chart->OnResize = [this] { ChartResize(); };
    ApplyUIFont(this);
}

void TFormAnalysisPie::RefreshAnalysis()
{
    CheckOptionsFromSettings();
    ApplyChartOptions();
    Chart->Background = palette().color(QPalette::Button);
}

void TFormAnalysisPie::ApplyChartOptions()
{
    Renderer.FontName = font().family();
    Renderer.View3D = SettingBool("AnalysisPie3D");
    Renderer.ShowLegend = SettingBool("AnalysisPieLegend");
    Renderer.ColourSegments = SettingBool("AnalysisPieColour");
    Renderer.CirclePie = SettingBool("AnalysisPieCircle");
    Renderer.ShowLabels = SettingBool("AnalysisPieLabels");
    Renderer.NumberOfSdev = ChartNumberOfSdev();
    Chart->SetModel(Rebuild() ? &Renderer.Model() : nullptr);
}

bool TFormAnalysisPie::Rebuild()
{
    // A chart with no width or no height is built as if it were 800 by 800. ChartResize uses the
    // same fallback, so both judge the labels by the same size.
    Renderer.ChartSize = Chart->size().isEmpty() ? QSize(800, 800) : Chart->size();
    bool any = false;
    WithShownBatch(Renderer.Batch, [&] { any = Renderer.Refresh(); }, &Renderer.SharedBins, &Renderer.Shown);
    return any;
}

void TFormAnalysisPie::ChartResize()
{
    // Labels and arrows follow the new size: a pie that shows slices is
    // built again when the size changes whether they fit.
    if (!Chart->Model())
        return;
    const QSize size = Chart->size().isEmpty() ? QSize(800, 800) : Chart->size();
    const bool marks = Renderer.ShowLabels && PieMarksAllowed(size.width(), size.height(), Renderer.ShowLegend);
    // Compares what the new size allows with what the last build did. If labels were visible and
    // still fit, the present model stays; if they no longer fit, the pie is built again.
    if (marks != Renderer.Slices().MarksVisible)
        Chart->SetModel(Rebuild() ? &Renderer.Model() : nullptr);
}
