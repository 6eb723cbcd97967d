#pragma once
// The add-gauge window as far as it is built: it works on a copy of the
// registered gauges that the main window hands it, lists them and removes
// the chosen one; the main window applies the copy when it closes with OK.
#include "core/settings/UnitGaugeList.h"

#include <QDialog>

class QListWidget;
class QPushButton;

class TFormAddGaugeWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAddGaugeWizard(QWidget *parent = nullptr);

    TGaugeList Gauges;
    QListWidget *ListGauges;
    QPushButton *ButtonRemove;

    void LoadControls();
    // Removes the gauge at `row` of the list from the copy.
    void RemoveGauge(int row);

protected:
    void showEvent(QShowEvent *event) override;
};
