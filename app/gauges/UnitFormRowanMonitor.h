#pragma once
// "My Gauges": one climate tile per registered gauge on a select-only page,
// each following the batch file linked to its gauge through its own batch
// monitor, with the latest readings and a warning (blinking, and the
// taskbar alert while the window is minimized) once a newer reading lies
// outside its batch's applied limits. Below the page: the selected gauge's
// details and the statistics of its linked batch. The gauge actions reach a
// gauge's connection panel through IGaugePanelLink.
//
// Tiles and monitors live only while the pane is shown: built by PaneShown
// (and after a gauge is removed), stopped and waited for by PaneHidden and
// the destructor, so no monitor outlives its tile.
#include "app/shell/UnitDockedPane.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;
class IGaugePanelLink;
class TFileItem;
class TPageDesigner;
class TPageEditor;
class TPageItemClimate;
class TPageRuler;
class TThreadBatchMonitor;

class TFormRowanMonitor : public TDockedPane
{
    Q_OBJECT
public:
    explicit TFormRowanMonitor(QWidget *parent = nullptr);
    ~TFormRowanMonitor() override;

    // ---- Grid of tiles (millimetres) ----
    static constexpr double PageWidthMm = 200;
    static constexpr double PageHeightMm = 300;
    static constexpr double CellWidth = 198.0 / 5;
    static constexpr double CellHeight = 298.0 / 9;

    std::int32_t SelectedGaugeID = -1;
    // The gauge types as they were when the pane was shown; read without a lock.
    TGaugeTypeList GaugeTypes;

    TPageDesigner *PageDesignerMain;
    TPageEditor *PageEditorMain;
    TPageRuler *PageRulerTop;
    TPageRuler *PageRulerLeft;
    QToolBar *ToolBarMain;
    QWidget *PanelGaugeInfo;
    QWidget *PanelGaugeDetails;
    QLabel *LabelGaugeNameValue;
    QLabel *LabelConnectionValue;
    QLabel *LabelStatusValue;
    QLabel *LabelBatchTypeValue;
    QLineEdit *EditLinkedBatchName;
    QLineEdit *EditLocation;
    QWidget *PanelGaugeClimate;
    QLabel *LabelLogging;
    QTableWidget *StringGridStats;
    QTimer *TimerUpdateGaugeDetails; // 250 ms while shown
    QTimer *TimerFlashWindow;        // 2 s, always
    QMenu *PopupMenuZoom;

    QAction *ActionConnectGauges;
    QAction *ActionDisconnectGauges;
    QAction *ActionConnect;
    QAction *ActionDisconnect;
    QAction *ActionSelectBatch;
    QAction *ActionViewBatch;
    QAction *ActionRemoveBatch;
    QAction *ActionStart;
    QAction *ActionStop;
    QAction *ActionFitToWidth;
    QAction *ActionShowAll;
    QAction *ActionClearWarning;
    QAction *ActionRemoveGauge;

    // ---- Hooks the program sets ----
    // The window's Add Gauge action, offered first on the page's menu.
    void SetAddGaugeAction(QAction *action);
    // Double click: the gauge's node in the window's tree (docks its panel).
    std::function<void(std::int32_t gaugeId)> OnShowGauge;
    // View Linked Batch, without a host: shows the file (the host's
    // ShowBatchFile otherwise).
    std::function<void(const QString &file)> OnViewBatch;
    // Remove Gauge: frees the gauge's panel (stopping its thread) and tree
    // node; without it the dashboard deletes both itself.
    std::function<void(std::int32_t key, QObject *panel, void *node)> OnFreeGauge;
    // A gauge was removed from the list.
    std::function<void()> OnGaugesChanged;
    // The taskbar alert; QApplication::alert on the pane's window unless set.
    std::function<void()> OnFlashWindow;
    // The connection panel of a gauge (from its CommsForm unless set).
    std::function<IGaugePanelLink *(QObject *commsForm)> PanelOf;

    // ---- The docked pane ----
    void PaneShown() override;
    void PaneHidden() override;
    QAction *PaneAction(TPaneAction role) const override;

    // ---- Work ----
    void BuildGaugeTiles();
    void StopMonitors();
    // A monitor's news: `item` is the linked file just re-read.
    void LinkedBatchChanged(TFileItem *item, std::int32_t gaugeId);
    void UpdateGaugeDetailsTimer();
    void FlashWindowTimer();
    void PageSelectItem();
    void PageDblClick();
    void RefreshGaugeDetails();
    void RefreshStatistics();
    void UpdateActions();
    QList<TPageItemClimate *> Tiles() const;
    TPageItemClimate *SelectedTile() const;
    // Monitors running (for tests).
    int MonitorCount() const { return int(FMonitors.size()); }
    TThreadBatchMonitor *MonitorOf(std::int32_t gaugeId) const;

    // ---- Actions ----
    void ActionConnectGaugesExecute();
    void ActionDisconnectGaugesExecute();
    void ActionConnectExecute();
    void ActionDisconnectExecute();
    void ActionSelectBatchExecute();
    void ActionViewBatchExecute();
    void ActionRemoveBatchExecute();
    void ActionStartExecute();
    void ActionStopExecute();
    void ActionFitToWidthExecute();
    void ActionShowAllExecute();
    void ActionClearWarningExecute();
    void ActionRemoveGaugeExecute();
    void EditLocationChange();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IGaugePanelLink *Panel(QObject *commsForm) const;
    QImage StateIcon(std::uint8_t kind, QObject *commsForm) const;
    void ConnectKeys(bool connect, bool selectedOnly);
    QString DataFolder() const;

    std::vector<std::unique_ptr<TThreadBatchMonitor>> FMonitors;
    QPointer<QAction> FAddGauge;
    bool FShown = false;
    bool FUpdatingLocation = false;
};
