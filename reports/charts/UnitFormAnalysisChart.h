#pragma once
// What the four chart panes of the analysis tab share: a chart filling the
// pane, a pop-up menu of checkable options, each remembered in a setting.
#include "reports/charts/UnitFormAnalysisSub.h"

#include <vector>

class QAction;
class QMenu;
class TChartView;
struct TResStringRec;

class TFormAnalysisChart : public TFormAnalysisSub
{
    Q_OBJECT
public:
    explicit TFormAnalysisChart(QWidget *parent = nullptr);

    TChartView *Chart;
    QMenu *PopupMenuChart;

    // Copies the settings into the renderer and redraws.
    virtual void ApplyChartOptions() = 0;
    // The option actions, each with the setting it keeps.
    QAction *OptionAction(const QString &setting) const;

protected:
    // A checkable action in the pop-up menu: executing it stores its new
    // checked state in the setting and applies the options.
    QAction *AddOption(const char *objectName, const TResStringRec &caption, const char *setting);
    // Every option action checked as its setting says.
    void CheckOptionsFromSettings();
    static bool SettingBool(const char *setting);
    static int SettingInt(const char *setting);

private:
    struct TOption
    {
        QAction *Action;
        QString Setting;
    };
    std::vector<TOption> FOptions;
};
