#pragma once
// The connection panel of one registered gauge, docked by the main window
// while the gauge's node is selected. It owns the gauge's download thread
// while one runs, shows the connection state, the gauge's batches (download
// into batch files of a chosen folder) and the gauge's settings.
//
// What other windows use of it (all on the main thread):
//
//   panel->ConnectGauge(GaugeMode::Live, true);   // 0 download, 1 live readings
//   panel->DisconnectGauge(false);                // asks the thread to stop, returns
//   panel->DisconnectGauge(true);                 // stops it and waits (serving its events)
//   panel->ConnectionStatus();                    // 0 connecting, 1 connected, 2 disconnecting, 3 disconnected
//   panel->Thread();                              // the running download thread or null
//   panel->DownloadSelectedBatches(folder);       // the picked rows into batch files of folder
//   panel->GaugeConnectable();                    // RS-232, handheld, or Bluetooth with a stack
//   panel->UpdateTreeIcon(); panel->UpdateWelcomeImage();
//
// A failed connection (its thread reported an error) holds further
// connection requests off for 30 s (FTDI and maker-USB gauges excepted);
// the main window's Connect clears FailureCount first.
//
// The panel reaches its window only through its host (IPaneHost); without
// a host it still connects and downloads (no please-wait window, no tree).
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/shell/UnitDockedPane.h"
#include "core/batch/UnitBatchTags.h"

#include <cstdint>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class TAnimateBitmap;
class TThreadGaugeComms;
class TVostTab2003;

class TFormGaugeComms : public TDockedPane, public IGaugePanelLink
{
    Q_OBJECT
public:
    explicit TFormGaugeComms(QWidget *parent = nullptr);
    // Stops the download thread and waits for it.
    ~TFormGaugeComms() override;

    // Set by the main window right after creating the panel.
    std::int32_t GaugeID = 0;
    QString GaugeTypeID;

    bool ShowErrors = true;
    std::uint8_t Category = 0;
    bool HasBatchesPage = false;
    QString TargetFolder;   // ends with '/'
    TBatchTagList InitialTags;
    int FailureCount = 0;
    std::uint32_t LastFailureTick = 0;

    TThreadGaugeComms *Thread() const override { return FThread; }
    int ConnectionStatus() const override { return FConnectionStatus; }

    void ConnectGauge(int AMode, bool AShowErrors) override;
    void DisconnectGauge(bool AAtOnce) override;
    int GetFailureCount() const override { return FailureCount; }
    void SetFailureCount(int count) override { FailureCount = count; }
    bool HasSelectedBatches() const override;
    void RunDownloadAction() override;
    void SetDownloadCaption(const QString &caption) override;
    void DownloadSelectedBatches(const QString &AFolder);
    bool GaugeConnectable() override;
    // The main tree's image of a connection kind and status; another kind
    // raises "Invalid Gauge Type".
    static int GaugeStateImageIndex(std::uint8_t AKind, std::uint8_t AStatus);
    void UpdateTreeIcon() override;
    void UpdateWelcomeImage() override;

    // The page contents and their handlers.
    void RefreshGaugeInfo();
    void FillBatchList();
    // Without wait, a list the thread holds leaves the rows as they are.
    void FillBatchList(bool wait);
    void SetConnectionStatus(std::uint8_t status);
    void ShowDisconnected();
    void ActionDownloadExecute();
    void ActionViewBatchExecute();
    void ActionRemoveBatchLinkExecute();
    void ComboBoxComPortChange();
    void FillComPorts();
    // The thread's events, run on the main thread.
    void ThreadStatus();
    void ThreadError();
    void ThreadConnect();
    void ThreadConnected();
    void ThreadBatchList();
    void SaveDownloadedBatches();
    void ThreadDataIncoming();
    void ThreadDisconnect();
    void ThreadTerminate();
    void CancelDownload();
    void TimerForceBatchModeTimer();

    // Controls.
    TVostTab2003 *VostTabGaugeComms;
    QStackedWidget *NotebookGaugeComms;
    QTreeWidget *ListViewGauge;
    QWidget *PanelInstructions;
    QLabel *LabelInstructions;
    QWidget *PanelLinkedBatch;
    QLineEdit *EditLinkedBatchName;
    QWidget *PanelPinCode;
    QLineEdit *EditPinCode;
    QWidget *PanelComPort;
    QComboBox *ComboBoxComPort;
    QWidget *PanelBaudRate;
    QComboBox *ComboBoxBaudRate;
    QWidget *PanelGaugeUnits;
    QComboBox *ComboBoxGaugeUnits;
    QWidget *PanelAutoConnect;
    QCheckBox *CheckBoxAutoConnect;
    QWidget *PanelGaugeInfo;
    QLabel *ImageGauge;
    TAnimateBitmap *AnimateBitmapSearch;
    QLabel *ImageBlueTooth;
    QWidget *PanelWelcome;
    QLabel *ImageWelcome;
    QLabel *LabelGaugeTypeValue;
    QLabel *LabelConnectionValue;
    QLabel *LabelStatusValue;
    QLabel *LabelBatchTypeValue;
    QMenu *PopupMenuGaugeComms;
    QAction *ActionDownload;
    QAction *ActionViewBatch;
    QAction *ActionRemoveBatchLink;
    QTimer *TimerForceBatchMode;

    // The status texts ("Connnecting" is the program's own spelling).
    static QString StatusText(std::uint8_t status);

    // Docked: the batch list, the gauge's settings and the download mode;
    // undocked: live readings.
    void PaneShown() override;
    void PaneHidden() override;

private:
    struct TAlive;
    class TEventScope;
    void WireThread(TThreadGaugeComms &thread);
    void StartDownloadState();
    void SaveGauge(const std::function<void(class TGaugeItem &)> &change);
    void UpdateActions();

    TThreadGaugeComms *FThread = nullptr;
    std::uint8_t FConnectionStatus = 3;
    std::shared_ptr<TAlive> FAlive;
    int FEventDepth = 0;      // thread events of this panel on the stack
    bool FRefreshing = false; // controls being filled, not edited
};
