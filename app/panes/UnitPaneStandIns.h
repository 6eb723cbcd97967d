#pragma once
// Panes the tree docks whose windows are not built yet: the reports list
// (standard and own reports by name) and a titled pane for the gauges
// dashboard and a gauge's connection panel. Each goes when its window lands.
#include "app/shell/UnitDockedPane.h"

class QLabel;
class QListWidget;

class TReportsListStandIn : public TDockedPane
{
    Q_OBJECT
public:
    explicit TReportsListStandIn(QWidget *parent = nullptr);
    // The standard reports and then the user's own, by name.
    void Reload() override;
    QListWidget *List;
};

class TTitledPaneStandIn : public TDockedPane
{
    Q_OBJECT
public:
    TTitledPaneStandIn(const QString &objectName, const QString &title, QWidget *parent = nullptr);
    QLabel *Title;
};
