#pragma once
// "Select Gauge": picks the gauge whose individual readings go into the
// batch shown in the batch viewer, or no gauge. Only gauges whose type has
// every flag of RequiredFlags are offered (0x10 live readings, 0x40 climate
// logging); the handheld never is.
//
//   dlg.SelectedGaugeID = linkedKey;          // -1: none linked now
//   dlg.RequiredFlags = GaugeTypeFlags::LiveReadings;
//   if (Prompts().ShowModal(dlg) == QDialog::Accepted) key = dlg.SelectedGaugeID;   // -1: no gauge
#include "core/settings/UnitGaugeList.h"

#include <QDialog>

#include <cstdint>

class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormSelectGauge : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSelectGauge(QWidget *parent = nullptr);
    ~TFormSelectGauge() override;

    std::int32_t SelectedGaugeID = -1;
    std::uint8_t RequiredFlags = 0;
    TGaugeList Gauges; // the dialog's own copy of the registered gauges

    QTreeWidget *TreeViewGauge;
    QTreeWidgetItem *MyGaugesNode = nullptr;
    QTreeWidgetItem *NoGaugeNode = nullptr;
    QAction *ActionOK;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // Fills the tree from a fresh copy of the registered gauges.
    void FormShow();
    void ActionOKUpdate();
    void ActionOKExecute();
    // The tree image of a gauge node: by connection kind and whether its
    // panel is connected (-1: none, maker USB).
    static int GaugeImageIndex(std::uint8_t kind, bool connected);

protected:
    void showEvent(QShowEvent *event) override;
};

// The program's one instance (the first one made), or null.
TFormSelectGauge *FormSelectGauge();
