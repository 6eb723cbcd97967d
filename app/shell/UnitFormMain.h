#pragma once
// The main window: the navigation tree on the left, one docked pane on the
// right, the selected-folder bar and the status bar; owner of the program's
// long-lived background threads (batch saver, USB monitor, handheld
// detector, Bluetooth gauge monitor, the two folder watchers).
//
// The window serves its panes as their IPaneHost and talks to them only
// through TDockedPane's verbs (app/shell/UnitDockedPane.h): it includes no
// pane's header and writes no pane's fields. The program hands it the pane
// of each fixed node (SetNodePane); a gauge's node docks the gauge's panel.
#include "app/panes/UnitTreeViewMain.h"
#include "app/shell/UnitDockedPane.h"
#include "core/files/UnitFileList.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormPleaseWait;
class TFormAdvert;
class TFormAbout;
class TFormAddGaugeWizard;
class TFormPreferences;
class TThreadBatchSave;
class TThreadBlueToothMonitor;
class TThreadDirectory;
class TThreadMobileDetect;
class TThreadUSBMonitor;

// The fixed nodes of the tree that dock a pane of their own.
enum class TPaneNode { Gauges, Reports, Search, Data };

class TFormMain : public QMainWindow, public IPaneHost
{
    Q_OBJECT
public:
    // FormCreate: splash (unless hidden), batch saver, storage folders,
    // standard reports, sample batch, settings with their defaults, the
    // Bluetooth status timer and the USB monitor.
    explicit TFormMain(const QStringList &arguments, QWidget *parent = nullptr);
    // FormDestroy: gauge panels, watchers, monitors, USB monitor, saver.
    ~TFormMain() override;

    // Dialogs the window shows; set by the program before showing.
    TFormPleaseWait *FormPleaseWait = nullptr;
    TFormAdvert *FormAdvert = nullptr;
    TFormAbout *FormAbout = nullptr;
    TFormPreferences *FormPreferences = nullptr;
    TFormAddGaugeWizard *FormAddGaugeWizard = nullptr;

    // ---- Docked panes ----
    // The pane the node docks (the same pane may serve several nodes); the
    // window takes it as its host. Null gives the node's pane back: the
    // window undocks it and forgets it. The reports list and the dashboard
    // have stand-ins of the window's own until the program sets others.
    void SetNodePane(TPaneNode node, TDockedPane *pane);
    TDockedPane *NodePane(TPaneNode node) const;

    // ---- Storage folders ----
    QString GetStorageRoot() const override;
    QString GetDataFolder() const override;
    QString GetSettingsFolder() const override;
    QString GetReportsFolder() const override;
    QString GetBarReportsFolder() const;
    QString GetCustomReportsFolder() const override;
    void LoadBarReports();
    void ActionChangeStorageDirectoryExecute();
    void ApplySettingsDefaults();

    // ---- Life cycle ----
    void LoadGaugesAndTree();
    void StartGaugeMonitors();
    void StopGaugeMonitors();
    void SetPleaseWait(bool on) override;
    bool BrowsePanelsVisible() const override;
    void SetBrowsePanelsVisible(bool visible) override;
    bool RestartOnClose = false;
    int HandheldGaugeKey = -1;
    bool Hidden() const { return FHidden; }
    // Work after the first showing (start counter, first-run gauge wizard).
    void AfterFirstShow();
    // A language chosen in the Language menu: asks, stores it and restarts.
    void ActionLanguageExecute(std::uint32_t localeId);

    // ---- Actions the window's own steps use ----
    QAction *ActionChangeStorageDirectory;
    QAction *ActionRenameFolderFile;
    QAction *ActionCutFolderFile;
    QAction *ActionCopyFolderFile;
    QAction *ActionPasteFolderFile;
    QAction *ActionBack;
    QAction *ActionPreferences;
    QAction *ActionAddGauge;
    // View toggles, checked from their settings by the defaults pass.
    QAction *ActionCombineLinear;
    QAction *ActionAverage;
    QAction *ActionSSPC;
    QAction *ActionDateAndTime;
    QAction *ActionFind;
    QMenu *PopupMenuAverage; // counts 2 to 15, 20, 25, 30
    void ApplyToggleStates();
    void UpdateAverageCaption();
    void ActionCombineLinearExecute();
    void ActionAverageExecute();
    void AverageCountChosen(int count);
    void ActionSSPCExecute();
    void ActionDateAndTimeExecute();
    void ActionFindExecute();
    void ActionPreferencesExecute();
    void ActionAddGaugeExecute();
    // The batch views take the toggles again.
    void RefreshViews();
    // Enabled states that follow the tree's selection and the layout.
    void UpdateActions();

    // The mouse wheel over `under` goes to the nearest page designer,
    // scroll box, list view or draw grid holding it, whatever has the
    // focus; false (not handled) when there is none.
    bool FormMouseWheel(QWidget *under, int delta);

    // ---- Navigation tree ----
    TTreeViewMain *TreeViewMain;
    QTreeWidgetItem *RootNode = nullptr;
    QTreeWidgetItem *GaugesNode = nullptr;
    QTreeWidgetItem *ReportsNode = nullptr;
    QTreeWidgetItem *SearchNode = nullptr;
    QTreeWidgetItem *DataNode = nullptr;
    void BuildTreeRoots();
    void BuildGaugeNodes();
    void CreateGaugePanel(int index);
    void FreeGaugePanels();
    bool IsDataNode(const QTreeWidgetItem *node) const;
    QString GetNodePath(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *FindFolderNode(const QString &basePath, const QString &targetPath, QTreeWidgetItem *start) const;
    void SyncFolderNode(const QString &path, bool recurse);
    void SyncFolderPath(const QString &basePath, const QString &targetPath);
    void SelectDataFolder(QTreeWidgetItem *node);
    void WatchFolders(const QString &parentFolder, const QString &selectedFolder);
    void StopFolderWatchers() override;
    void UpdateSelectedCaption();
    void DockPanelForNode();
    void SortChildren(QTreeWidgetItem *node);
    // An edited node text: a folder is renamed on disk, a gauge renamed.
    // False (message shown, editing reopened) when the folder rename failed.
    bool RenameTreeNode(QTreeWidgetItem *node, const QString &text);
    int SelectedGaugeIndex() const;
    TDockedPane *DockedForm() const { return FDocked; }
    QString SelectedCaption() const;
    // The watcher of a tag (0 parent, 1 selected folder), or null.
    TThreadDirectory *FolderWatcher(int tag) const;
    QObject *SelectedGaugePanel() const;

    // ---- Files dragged onto the tree, folders dragged out of it ----
    QString DragSourceFolder; // folder of the first file of a drag that entered the tree
    QTreeWidgetItem *DropHighlight() const;
    void DropFileTargetMainEnter(const QStringList &files);
    // The effect of dropping `files` at a point of the tree's viewport;
    // `scroll` is set near the top and bottom edges.
    Qt::DropAction DropFileTargetMainGetDropEffect(const QStringList &files, Qt::KeyboardModifiers keys,
                                                   const QPoint &pos, Qt::DropActions offered, bool &scroll);
    void DropFileTargetMainDrop(const QStringList &files, const QPoint &pos, Qt::DropAction effect);
    void DropFileTargetMainLeave();
    // Links a batch file dropped on a live-capable gauge's node and starts
    // its live readings; true when it was linked.
    bool LinkDroppedBatchFile(QTreeWidgetItem *node, const QString &file);
    void DropFilesOnFolder(QTreeWidgetItem *node, const QStringList &files, Qt::DropAction effect);
    QTreeWidgetItem *FocusedFolderNode() const;
    void CopyFolderToClipboard();
    void CutFolderToClipboard();
    void PasteIntoFolder();
    // The clipboard's files into the docked pane's folder.
    void PasteIntoFilePane();
    // The panes' context menu, made of this window's actions.
    void BuildFilePanePopup();
    void StartFolderDrag();

    // Monitors (for tests).
    TThreadMobileDetect *MobileDetect() const { return FMobileDetect.get(); }
    TThreadBlueToothMonitor *BlueToothMonitor() const { return FBlueToothMonitor.get(); }
    TThreadUSBMonitor *USBMonitor() const { return FUSBMonitor.get(); }

    TFileList BarReports;
    std::unique_ptr<TBatchFile> ReportBatch;

    // ---- What the panes may ask (IPaneHost) ----
    TThreadBatchSave *BatchSaver() const override { return FBatchSaver.get(); }
    bool TreeHasSelection() const override;
    void SyncTreeFolder(const QString &folder, bool onlyWhenBare) override;
    void RestartFolderWatchers() override;
    TBatchFile &ReportSampleBatch() override { return *ReportBatch; }
    const TFileList &StandardReports() const override { return BarReports; }
    std::int32_t SelectedGaugeKey() const override;

    QLabel *StatusPanel0;
    QLabel *StatusPanel1;
    QToolButton *ButtonBack;
    QLabel *ImageSelected;
    QLabel *LabelSelected;
    QWidget *PanelLeft;
    QWidget *PanelInfoView;
    QSplitter *SplitterLeftMain;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildActions();
    void BuildMenus();
    void ConnectTreeDragAndDrop();
    void DisconnectTreeDragAndDrop();
    QString LiveGaugeTypeOfNode(QTreeWidgetItem *node) const;
    void TreeViewMainChange(QTreeWidgetItem *node);
    void TreeViewMainExpanding(QTreeWidgetItem *node);
    // The one way a pane goes into PanelInfoView, and out of it.
    void Dock(TDockedPane *pane);
    void Undock(TDockedPane *pane);
    // A pane the window serves: host set, signals connected; and back.
    void AttachPane(TDockedPane *pane);
    void DetachPane(TDockedPane *pane);
    // Each node pane once (a pane may serve several nodes).
    QList<TDockedPane *> NodePanes() const;
    // Every pane the window serves: node panes and gauge panels.
    QList<TDockedPane *> AttachedPanes() const;
    // Signals of the panes.
    void PaneFolderRequested(const QString &folder);
    void PaneFilesChanged(const QString &folder);
    void PaneRenamedFolder(const QString &from, const QString &to);
    void ShowError(const QString &text);

    QStringList FArguments;
    bool FHidden = false;
    bool FShown = false;
    bool FPleaseWaitRequested = false;
    bool FEditingNode = false;
    bool FWasMaximized = false;
    QPointer<QWidget> FSplash;
    QPointer<TDockedPane> FDocked;
    QPointer<TDockedPane> FNodePanes[4];
    std::vector<std::unique_ptr<TDockedPane>> FOwnedPanes; // stand-ins of the window's own
    QTimer *FTimerBlueToothMonitor;
    std::unique_ptr<TThreadBatchSave> FBatchSaver;
    std::unique_ptr<TThreadUSBMonitor> FUSBMonitor;
    std::unique_ptr<TThreadMobileDetect> FMobileDetect;
    std::unique_ptr<TThreadBlueToothMonitor> FBlueToothMonitor;
    std::unique_ptr<TThreadDirectory> FWatchers[2];
};

// The program's main window while it exists (null otherwise).
TFormMain *FormMain();
