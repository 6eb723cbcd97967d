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
#include "app/shell/UnitActionRules.h"
#include "app/shell/UnitToolbarImages.h"
#include "app/shell/UnitDockedPane.h"
#include "core/files/UnitFileList.h"
#include "app/commands/UnitTreeOperation.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TElidedLabel;
class TFormPleaseWait;
class TFormAdvert;
class TArchiveRestore;
struct TCommandContext;
class TFormAbout;
class TFormAddGaugeWizard;
class IGaugePanelLink;
class TGaugeList;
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
    // window undocks it and forgets it. The dashboard has a stand-in of the
    // window's own until the program sets another.
    void SetNodePane(TPaneNode node, TDockedPane *pane);
    TDockedPane *NodePane(TPaneNode node) const;

    // ---- Storage folders ----
    QString GetStorageRoot() const override;
    QString GetDataFolder() const override;
    QString GetSettingsFolder() const override;
    QString GetReportsFolder() const override;
    QString GetBarReportsFolder() const override;
    QString GetCustomReportsFolder() const override;
    void LoadBarReports() override;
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

    // ---- The action table (UnitFormMainActions.cpp) ----
    // Every command of the window is one of these actions, named as in the
    // manual; menus, toolbar and popups show the same objects, and each is
    // enabled by the rules of app/shell/UnitActionRules.h.
    QAction *ActionHelpFile;
    QAction *ActionAbout;
    QAction *ActionImportMobile;
    QAction *ActionChangeStorageDirectory;
    QAction *ActionPreferences;
    QAction *ActionExit;
    QAction *ActionNewFolder;
    QAction *ActionNewFolderMenu;
    QAction *ActionDeleteFolderFile;
    QAction *ActionRenameFolderFile;
    QAction *ActionPasteFolderFile;
    QAction *ActionCutFolderFile;
    QAction *ActionCopyFolderFile;
    QAction *ActionSelectAll;
    QAction *ActionBack;
    QAction *ActionCreateCombineColumns; // Tag 1
    QAction *ActionCreateCombineLinear;  // Tag 0
    QAction *ActionAddGauge;
    QAction *ActionConnect;
    QAction *ActionDisconnect;
    QAction *ActionRemoveGauge;
    QAction *ActionDownload;
    QAction *ActionExportTo; // opens the export menu
    QAction *ActionExportToExcel;
    QAction *ActionExportToCsv;
    QAction *ActionImport;
    QAction *ActionNewMiscellaneousBatch;
    QAction *ActionNewCoatingBatch;
    QAction *ActionNewProfileBatch;
    QAction *ActionNewThicknessBatch;
    QAction *ActionNewAppereanceBatch;
    QAction *ActionNewSurfaceCleanlinessBatch;
    QAction *ActionNewClimaticBatch;
    QAction *ActionNewAdhesionBatch;
    QAction *ActionNewDuctDepositBatch;
    QAction *ActionNewCoatingQCBatch; // never shown
    QAction *ActionFullClimaticBatch;
    QAction *ActionArchiveToZip;
    QAction *ActionRestoreFromZip;
    QAction *ActionWelcomeScreen;
    QAction *ActionClearMeasurements;
    QAction *ActionNew; // opens the New menu
    QAction *ActionSeperator1;
    QAction *ActionSeperator2;
    QAction *ActionSeperator3;
    QAction *ActionSeperator4;
    QAction *ActionSeperator5;
    // View toggles, checked from their settings by the defaults pass.
    QAction *ActionCombineLinear;
    QAction *ActionAverage;
    QAction *ActionSSPC;
    QAction *ActionDateAndTime;
    QAction *ActionFind;
    // The new-batch actions in the order of the New menu (Tag = batch type).
    QList<QAction *> NewBatchActions;
    // Every action of the window but the language actions; by object name.
    QList<QAction *> Actions() const { return FActions; }
    QAction *FindAction(const QString &name) const;

    // Popup menus.
    QMenu *PopupMenuAverage = nullptr; // counts 2 to 15, 20, 25, 30
    QMenu *PopupMenuNew = nullptr;
    QMenu *PopupMenuExport = nullptr;
    QMenu *PopupMenuTree = nullptr;
    QMenu *PopupMenuLocal = nullptr; // the file pane's, handed to it
    QMenu *MenuLanguage = nullptr;

    // ---- Executes ----
    void ActionHelpFileExecute();
    void ActionAboutExecute();
    void ActionNewFolderExecute();
    void ActionNewBatchExecute(int batchType);
    void ActionFullClimaticBatchExecute();
    void ActionDeleteFolderFileExecute();
    void ActionRenameFolderFileExecute();
    void ActionCopyFolderFileExecute();
    void ActionCutFolderFileExecute();
    void ActionPasteFolderFileExecute();
    void ActionSelectAllExecute();
    void ActionImportExecute();
    void ActionBackExecute();
    void ActionCombineLinearExecute();
    void ActionAverageExecute();
    void AverageCountChosen(int count);
    void ActionSSPCExecute();
    void ActionDateAndTimeExecute();
    void ActionFindExecute();
    void ActionPreferencesExecute();

    // ---- Gauges (app/gauges/UnitFormMainGauges.cpp) ----
    // Makes a gauge's connection panel (set by the program); without one a
    // gauge's node docks a stand-in with the gauge's name.
    std::function<TDockedPane *(std::int32_t key, const QString &typeId)> GaugePanelFactory;
    // Opens the welcome-screen wizard of a screen (64 or 128 rows) for a
    // connected gauge, and closes open ones; set where the wizards are made.
    std::function<void(IGaugePanelLink &link, int pageBase)> ShowWelcomeScreenWizard;
    std::function<void()> OnCloseWelcomeScreenWizards;
    std::function<void()> OnGaugeConnectionEnded;
    void ActionAddGaugeExecute();
    // Handheld import, exports, archive and restore (UnitFormMainZipExport.cpp).
    void ActionImportMobileExecute();
    void ActionExportToExcelExecute();
    void ActionExportToCsvExecute();
    void ActionArchiveToZipExecute();
    void ActionRestoreFromZipExecute();
    // What a command of app/commands needs of the window.
    TCommandContext CommandContext();
    // The window's one archive and one restore thread, with their events.
    TArchiveRestore &ArchiveRestore();
    // Commands built elsewhere (UnitFormMainPendingActions.cpp until then).
    void ActionCreateCombineLinearExecute(bool linear);
    void ActionClearMeasurementsExecute();

    void ApplyToggleStates();
    void UpdateAverageCaption();
    // Gauge commands of the selected gauge's connection panel.
    void ActionRemoveGaugeExecute();
    void ActionConnectExecute();
    void ActionDisconnectExecute();
    void ActionDownloadExecute();
    void ActionWelcomeScreenExecute();
    // A gauge's panel (its thread stopped) and node go; the tree's selection
    // moves to "My Gauges" when it was on the node.
    void FreeGaugePanelAndNode(std::int32_t key, QObject *panel, void *node);
    // The monitors' reports: present gauges are connected (live readings,
    // errors only counted); the handheld comes and goes as a transient gauge.
    void BlueToothMonitorUpdate(const TGaugeList &present);
    void USBMonitorChange(const TGaugeList &present);
    void MobileDetectChange(bool attached);
    // The selected gauge's panel, or null.
    IGaugePanelLink *SelectedGaugeLink() const;
    // The batch views take the toggles again.
    void RefreshViews();

    // ---- Enabling ----
    // What the rules look at, as the window sees it now.
    TActionContext ActionContext() const;
    // Applies the rules now; ScheduleUpdateActions once after the events
    // in hand (selection, focus, clipboard and tree changes call it).
    void UpdateActions();
    void ScheduleUpdateActions();
    // A key on its way to the shortcuts: when it is one of the window's,
    // the rules are judged first, so a key pressed right after a click (or
    // after a reload of the list) acts on what is shown, never dropped on
    // a state the rules have not seen yet.
    void ShortcutKeyComing(const QKeyEvent &key);
    // Which of the tree and the file list had the keyboard focus last
    // (menus and toolbar buttons leave it as it was).
    bool TreeHasFocus() const { return FFocusSide == TFocusSide::Tree; }
    bool FileListHasFocus() const { return FFocusSide == TFocusSide::FileList; }

    // ---- Menus, toolbar and language (UnitFormMainMenus.cpp, UnitFormMainToolbar.cpp) ----
    void BuildMainMenu();
    void BuildToolbar();
    void BuildPopupMenus();
    QToolBar *ToolBarMain = nullptr;
    // The buttons of one action (several for a separator action only once).
    QList<QToolButton *> ToolButtonsOf(const QAction *action) const;
    void ShowToolButton(const QAction *action, bool visible);
    bool SetToolButtonCaption(const QAction *action, bool show);
    void ShowRootTools();
    void ShowGaugesTools();
    void ShowGaugeTools();
    void ShowReportsTools();
    void ShowFolderTools();
    void RelayoutToolbar();
    int ToolbarTextWidth() const;
    void FitToolbarCaptions();
    void ApplyToolbarImages();
    // The actions whose buttons show, left to right.
    QList<QAction *> VisibleToolActions() const;
    const TToolbarImageList &ToolbarImages() const { return *FToolbarImages; }
    // The language of a language action (its locale id): asks, stores it
    // and restarts. Nothing for the current language.
    void ActionLanguageExecute(std::uint32_t localeId);
    void ChangeLanguage(QAction *sender);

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
    void DropFileTargetMainDrop(const QStringList &files, const QPoint &pos, Qt::DropAction effect,
                                const QStringList &names = {});
    void DropFileTargetMainLeave();
    // Links a batch file dropped on a live-capable gauge's node and starts
    // its live readings; true when it was linked.
    bool LinkDroppedBatchFile(QTreeWidgetItem *node, const QString &file);
    // Moves or copies dropped or pasted files into a Data node's folder (see
    // TransferFiles); `names` are names the drop brought along.
    void DropFilesOnFolder(QTreeWidgetItem *node, const QStringList &files, Qt::DropAction effect,
                           const QStringList &names = {});
    // A copy, move or delete runs (on its thread, the please-wait window up).
    bool FileOperationRunning() const { return FOperation != nullptr; }
    // Runs the steps on a thread with the please-wait window and Cancel;
    // `finished` then runs on the main thread whatever happened. False (and
    // nothing runs) while another operation runs.
    bool RunTreeOperation(std::vector<TTreeStep> steps, std::function<void(const TTreeOperation &)> finished);
    QTreeWidgetItem *FocusedFolderNode() const;
    void CopyFolderToClipboard();
    void CutFolderToClipboard();
    void PasteIntoFolder();
    // The clipboard's files into the docked pane's folder.
    void PasteIntoFilePane();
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
    TFileList &StandardReports() override { return BarReports; }
    std::int32_t SelectedGaugeKey() const override;
    bool FindChecked() const override;
    void ToggleFind() override;
    void SelectSearchNode() override;
    void TransferFiles(const QStringList &files, const QStringList &names, const QString &folder,
                       Qt::DropAction effect) override;
    void SetPleaseWaitProgress(const QString &text, int percent) override;
    void SetPleaseWaitCancel(std::function<void()> cancel) override;
    void SetGaugeNodeImage(std::int32_t key, int image) override;
    void GaugeRenamed(std::int32_t key, const QString &name) override;
    void ShowBatchFile(const QString &path) override;
    void CloseWelcomeScreenWizards() override;
    void GaugeConnectionEnded() override;

    TElidedLabel *StatusPanel0;
    TElidedLabel *StatusPanel1;
    QToolButton *ButtonBack;
    QLabel *ImageSelected;
    TElidedLabel *LabelSelected;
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
    enum class TFocusSide { Other, Tree, FileList };
    // A button of the toolbar: the window's own action, or the action the
    // node's pane offers for a role (set when the pane is known).
    struct TToolRow
    {
        QAction *Own = nullptr;
        int Role = -1;            // TPaneAction of the pane of PaneNode, when not Own
        TPaneNode PaneNode = TPaneNode::Data;
        unsigned Sets = 0;        // node sets that show it (ToolSet bits)
        bool Separator = false;
        QToolButton *Button = nullptr;
        QWidget *SeparatorWidget = nullptr;
        QAction *Holder = nullptr; // the toolbar's action that shows or hides the widget
        QAction *Action() const;
    };

    void BuildActions();
    QAction *MakeAction(const char *name, const TResStringRec &caption, int image = -1, bool checkable = false);
    void FocusChanged(QWidget *now);
    void ClipboardChanged();
    void ShowToolSet(unsigned set);
    void SyncToolButtonEnabled(const TToolRow &row);
    // Buttons of the pane actions of a node, after its pane changed.
    void AttachPaneTools(TPaneNode node);
    void ApplyActionImages();
    void BuildFilePanePopup();
    void TransferFilesInto(const QString &folder, const QStringList &files, const QStringList &names,
                           Qt::DropAction effect, bool recurse);
    // The pane's caption of an entry: batch files without their extension.
    static QString EntryCaption(const TFileItem &item);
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
    QTreeWidgetItem *AddGaugeNode(const QString &description);
    QTreeWidgetItem *GaugeNode(std::int32_t key) const;
    void ConnectPresentGauges(const TGaugeList &present, bool blueToothOrSerial);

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
    QPointer<TTreeOperation> FOperation;
    std::unique_ptr<TArchiveRestore> FArchiveRestore;
    QList<QAction *> FActions;
    QList<QAction *> FLanguageActions;
    TFocusSide FFocusSide = TFocusSide::Other;
    bool FUpdateActionsQueued = false;
    bool FClipboardHasFiles = false;
    std::vector<TToolRow> FToolRows;
    unsigned FToolSet = 0;
    std::unique_ptr<TToolbarImageList> FToolbarImages;
    std::unique_ptr<TToolbarImageList> FMenuImages; // the small list, for menus
};

// The program's main window while it exists (null otherwise).
TFormMain *FormMain();
