#pragma once
// Panes the tree docks whose windows are not built yet: a titled pane for
// the gauges dashboard and a gauge's connection panel. Each goes when its
// window lands.
#include "app/shell/UnitDockedPane.h"

class QLabel;

class TTitledPaneStandIn : public TDockedPane
{
    Q_OBJECT
public:
    TTitledPaneStandIn(const QString &objectName, const QString &title, QWidget *parent = nullptr);
    QLabel *Title;
};
