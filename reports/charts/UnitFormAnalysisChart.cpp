/*
 * Keeps a chart pane's checkable options, their settings and the drawing in step. A derived
 * constructor calls AddOption for each option and puts the returned action into PopupMenuChart
 * itself, which sets the menu's order. A click goes from action to setting to ApplyChartOptions,
 * and CheckOptionsFromSettings carries the stored values back to the ticks.
 */
#include "reports/charts/UnitFormAnalysisChart.h"

#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"
#include "platform/UnitResString.h"
#include "reports/charts/UnitChartView.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

TFormAnalysisChart::TFormAnalysisChart(QWidget *parent) : TFormAnalysisSub(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Chart = new TChartView(this);
    layout->addWidget(Chart);
    PopupMenuChart = new QMenu(this);
    PopupMenuChart->setObjectName(QStringLiteral("PopupMenuChart"));
    Chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuChart->popup(Chart->mapToGlobal(at)); });
}

QAction *TFormAnalysisChart::AddOption(const char *objectName, const TResStringRec &caption, const char *setting)
{
    auto *action = new QAction(LoadResString(caption), this);
    action->setObjectName(QLatin1String(objectName));
    action->setCheckable(true);
    const QString key = QLatin1String(setting);
    // Uses triggered, not toggled: setChecked does not emit it, so CheckOptionsFromSettings
    // neither writes settings nor redraws. The setting is stored first because the panes'
    // ApplyChartOptions reads it back.
    connect(action, &QAction::triggered, this, [this, key](bool checked) {
        Settings().GetSetting(key)->SetAsBoolean(checked);
        ApplyChartOptions();
    });
    FOptions.push_back({action, key});
    return action;
}

// Null when no option keeps that setting.
QAction *TFormAnalysisChart::OptionAction(const QString &setting) const
{
    for (const TOption &option : FOptions)
        if (option.Setting == setting)
            return option.Action;
    return nullptr;
}

void TFormAnalysisChart::CheckOptionsFromSettings()
{
    for (const TOption &option : FOptions)
        option.Action->setChecked(Settings().GetSetting(option.Setting)->GetAsBoolean());
}

bool TFormAnalysisChart::SettingBool(const char *setting)
{
    return Settings().GetSetting(QLatin1String(setting))->GetAsBoolean();
}

int TFormAnalysisChart::SettingInt(const char *setting)
{
    return Settings().GetSetting(QLatin1String(setting))->GetAsInteger();
}
