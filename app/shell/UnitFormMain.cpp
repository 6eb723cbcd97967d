/*
 * Builds the main window, starts and stops the background threads it owns, and loads gauges and
 * the navigation tree into it. The constructor lays out the widgets, opens the settings and starts
 * the batch saver and USB monitor; the first show event builds menus and toolbar, loads the tree
 * and with it starts the gauge monitors, then posts an event for work that may open dialogs. Other
 * threads and deferred steps reach the window as posted events, which event() sorts by type. Gauge
 * monitors are stopped before panels are freed or the storage root changes, and started again
 * afterwards. The destructor takes things down in a fixed order, so that nothing still running
 * reports to something already gone.
 */
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitActionTexts.h"
#include "controls/misc/UnitElidedLabel.h"
#include "controls/misc/UnitFileDragData.h"
#include "app/panes/UnitFileNameValidator.h"
#include "app/dialogs/UnitFormAbout.h"
#include "app/dialogs/UnitFormAdvert.h"
#include "app/panes/UnitPaneStandIns.h"
#include "app/shell/UnitFormMainImpl.h"
#include "app/commands/UnitArchiveRestore.h"
#include "app/dialogs/UnitFormPleaseWait.h"
#include "app/dialogs/UnitFormSplash.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "app/shell/UnitSettingsDefaults.h"
#include "app/shell/UnitStorageFolders.h"
#include "app/panes/UnitTreeViewMain.h"
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/monitors/UnitThreadBlueToothMonitor.h"
#include "comms/handheld/UnitThreadMobileDetect.h"
#include "comms/monitors/UnitThreadUSBMonitor.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "core/folders/UnitThreadDirectory.h"
#include "controls/UnitUIHelpers.h"
#include "platform/UnitLocale.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"
#include "platform/UnitThreadHandOver.h"
#include "platform/UnitTimeFormats.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace FormMainImpl {

// Set first thing in the constructor and cleared at the end of the destructor, so FormMain() still
// answers while the window's parts are being built or taken down.
TFormMain *Instance = nullptr;

// Both values lie in the range Qt leaves to applications, QEvent::User (1000) to QEvent::MaxUser
// (65535): 0x8001 is 32769. Another posted event type used with this window must not share them,
// because event() tells them apart by number alone.
constexpr QEvent::Type ShowPleaseWaitEvent = static_cast<QEvent::Type>(0x8001);
constexpr QEvent::Type AfterFirstShowEvent = static_cast<QEvent::Type>(0x8002);

// Matches a whole word after one leading '-' or '/', ignoring case: "/automation" matches
// AUTOMATION, while "--AUTOMATION" does not, since "-AUTOMATION" is left after the first
// character. The size test keeps a lone "-" and an empty argument out, and front() must not be
// called on an empty string.
bool HasSwitch(const QStringList &arguments, const QString &word)
{
    for (const QString &a : arguments)
        if (a.size() > 1 && (a.front() == u'-' || a.front() == u'/') && a.mid(1).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Edits of node texts go through the window, which renames on disk first.
class TTreeDelegate : public QStyledItemDelegate
{
public:
    // The parent has to be the QTreeWidget itself: setModelData casts parent() to it to find the
    // edited node, and drops the edit when that cast fails.
    TTreeDelegate(QObject *parent, std::function<void(QTreeWidgetItem *, const QString &)> edited)
        : QStyledItemDelegate(parent), FEdited(std::move(edited))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The validator is a child of the line edit, so it goes when the editor is destroyed.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new TFileNameValidator(line));
        return editor;
    }
    // Writes nothing to the model. The new text is only passed to the callback, so the node keeps
    // its old text until the rename has been dealt with; an unchanged text makes no call at all.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        auto *tree = qobject_cast<QTreeWidget *>(parent());
        if (!line || !tree)
            return;
        QTreeWidgetItem *node = tree->itemFromIndex(index);
        if (node && line->text() != node->text(0))
            FEdited(node, line->text());
    }

private:
    std::function<void(QTreeWidgetItem *, const QString &)> FEdited;
};

} // namespace FormMainImpl

using namespace FormMainImpl;

TFormMain *FormMain()
{
    return FormMainImpl::Instance;
}

TFormMain::TFormMain(const QStringList &arguments, QWidget *parent) : QMainWindow(parent), FArguments(arguments)
{
    Instance = this;
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Tessaly"));
    resize(798, 570);
    // Either switch marks the window as hidden; in the constructor this leaves out the splash.
    FHidden = HasSwitch(arguments, QStringLiteral("AUTOMATION")) || HasSwitch(arguments, QStringLiteral("EMBEDDING"));

    // Layout: menus, the toolbar and the selected-folder bar in rows of
    // their own, tree | docked pane, status.
    BuildActions();
    ToolBarMain = addToolBar(QStringLiteral("Tools"));
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarMain->setFloatable(false);
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Without this policy a right click would bring up QMainWindow's own menu, where the user
    // could hide the toolbar.
    ToolBarMain->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBarMain->setIconSize(ToolImageSize(TToolImageSize::Small));
    addToolBarBreak();
    auto *folderBar = addToolBar(QStringLiteral("Folder"));
    folderBar->setObjectName(QStringLiteral("ToolBarFolder"));
    folderBar->setMovable(false);
    folderBar->setFloatable(false);
    folderBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ButtonBack = new QToolButton(folderBar);
    ButtonBack->setObjectName(QStringLiteral("ButtonBack"));
    // ActionBack has no initial value in the class, so BuildActions() must have run before this
    // line; the same holds for the other action pointers.
    ButtonBack->setDefaultAction(ActionBack);
    folderBar->addWidget(ButtonBack);
    ImageSelected = new QLabel(folderBar);
    ImageSelected->setFixedSize(20, 16);
    folderBar->addWidget(ImageSelected);
    // The caption takes the room the bar has and no more: a long path ends in "...".
    LabelSelected = new TElidedLabel(folderBar);
    LabelSelected->setObjectName(QStringLiteral("LabelSelected"));
    QFont bold = LabelSelected->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    LabelSelected->setFont(bold);
    folderBar->addWidget(LabelSelected);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    auto *bevel = new QFrame(central);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFixedHeight(2);
    centralLayout->addWidget(bevel);
    SplitterLeftMain = new QSplitter(Qt::Horizontal, central);
    SplitterLeftMain->setObjectName(QStringLiteral("SplitterLeftMain"));
    PanelLeft = new QWidget(SplitterLeftMain);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto *left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto *header = new QLabel(LoadResString(SFolderList), PanelLeft);
    // showEvent looks the label up by this object name to match its height to the file list's
    // header; a changed name has to change there too.
    header->setObjectName(QStringLiteral("LabelFolderList"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setContentsMargins(4, 2, 4, 2);
    TreeViewMain = new TTreeViewMain(PanelLeft);
    TreeViewMain->setObjectName(QStringLiteral("TreeViewMain"));
    TreeViewMain->setHeaderHidden(true);
    TreeViewMain->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeViewMain->setItemDelegate(new TTreeDelegate(TreeViewMain, [this](QTreeWidgetItem *node, const QString &text) {
        // After the editor has closed, so a failed rename can open it again.
        QTimer::singleShot(0, this, [this, node, text] { RenameTreeNode(node, text); });
    }));
    left->addWidget(header);
    left->addWidget(TreeViewMain);
    PanelInfoView = new QWidget(SplitterLeftMain);
    PanelInfoView->setObjectName(QStringLiteral("PanelInfoView"));
    auto *info = new QVBoxLayout(PanelInfoView);
    info->setContentsMargins(0, 0, 0, 0);
    SplitterLeftMain->addWidget(PanelLeft);
    SplitterLeftMain->addWidget(PanelInfoView);
    // Only the right side has a stretch factor, so a wider window gives the extra room to the
    // docked pane and the tree keeps its width. The sizes below add up to the initial window
    // width: 235 + 563 = 798.
    SplitterLeftMain->setStretchFactor(1, 1);
    SplitterLeftMain->setSizes({235, 563});
    centralLayout->addWidget(SplitterLeftMain, 1);
    setCentralWidget(central);
    StatusPanel0 = new TElidedLabel(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = new TElidedLabel(this);
    // The factors 1 and 2 share the status bar's free width, a third for the first text and two
    // thirds for the second.
    statusBar()->addWidget(StatusPanel0, 1);
    statusBar()->addWidget(StatusPanel1, 2);

    connect(TreeViewMain, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { TreeViewMainChange(current); });
    connect(TreeViewMain, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) { TreeViewMainExpanding(node); });

    // The dashboard is not built yet: it stands in with its title.
    FOwnedPanes.push_back(
        std::make_unique<TTitledPaneStandIn>(QStringLiteral("FormRowanMonitor"), LoadResString(SMyGauges)));
    // The window keeps ownership through FOwnedPanes, while the node table holds only a guarded
    // pointer. The destructor therefore clears the nodes before it empties FOwnedPanes.
    SetNodePane(TPaneNode::Gauges, FOwnedPanes.back().get());

    ApplyUIFont(this);
    SetTimeFormatFromLocale();
    // Centres the window in the area the taskbar leaves free. With 1920 x 1040 available and a 798
    // x 570 window, the centres are (959, 519) and (398, 284), so it moves to (561, 235).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // FormCreate.
    if (!FHidden) {
        auto splash = std::make_unique<TFormSplash>();
        splash->show();
        // The event loop is not serving the window yet, so the splash gets its chance to paint
        // here, before the slower loading below.
        QCoreApplication::processEvents();
        // The unique_ptr covers an exception up to this point; from here the QPointer tracks the
        // splash, and the first show event or the destructor deletes it.
        FSplash = splash.release();
    }
    FBatchSaver = std::make_unique<TThreadBatchSave>();
    // The pointer is handed out before the thread starts and is taken back in the destructor
    // before the saver is destroyed.
    SetBatchSaver(FBatchSaver.get());
    FBatchSaver->Start();
    PrepareStorageFolders();
    LoadBarReports();
    ReportBatch = std::make_unique<TBatchFile>();
    LoadReportBatch(*ReportBatch);
    Settings().AutoSave = true;
    try {
        // The path depends on the storage root, so PrepareStorageFolders comes first. A file that
        // cannot be opened is reported and start-up goes on; the defaults pass below still runs.
        Settings().Open(GetSettingsFolder() + QStringLiteral("settings.xml"));
    } catch (const ESettingsFileError &e) {
        ShowError(e.Message());
    }
    Set8020Parameters(Settings().GetSetting(QStringLiteral("8020PercentOfLimitWhich"))->GetAsInteger(),
                      Settings().GetSetting(QStringLiteral("8020PercentOfLow"))->GetAsFloat());
    // Has to follow Open, so that it works on the settings of this storage folder, and
    // BuildActions, since it also sets the toggle actions.
    ApplySettingsDefaults();
    StatusPanel0->setText(LoadResString(SPleaseWait));
    FTimerBlueToothMonitor = new QTimer(this);
    FTimerBlueToothMonitor->setInterval(1000);
    connect(FTimerBlueToothMonitor, &QTimer::timeout, this, [this] {
        StatusPanel0->setText(BlueToothStackName(DetectBlueToothStack()));
        // Gauge panels change state on their own: their actions follow within the second.
        ScheduleUpdateActions();
    });
    FTimerBlueToothMonitor->start();
    FUSBMonitor = std::make_unique<TThreadUSBMonitor>();
    // The monitor's own pointer: its last report may be served while the
    // window lets it go.
    FUSBMonitor->OnChange = [this, monitor = FUSBMonitor.get()] { USBMonitorChange(monitor->Gauges); };
    FUSBMonitor->Start();
    ConnectTreeDragAndDrop();
    // Wheel turns anywhere in the window pass through FormMouseWheel.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { FocusChanged(now); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
    // dataChanged reports later changes only, so what the clipboard already holds is read once
    // here, before UpdateActions judges the commands.
    FClipboardHasFiles = HasFileDropEffect(QGuiApplication::clipboard()->mimeData());
    BuildPopupMenus();
    UpdateActions();
}

TFormMain::~TFormMain()
{
    FArchiveRestore.reset(); // its threads stop before anything they report to goes
    qApp->removeEventFilter(this);
    DisconnectTreeDragAndDrop();
    // Panes the program made stay the program's: they are given back.
    Undock(FDocked);
    for (TPaneNode node : {TPaneNode::Gauges, TPaneNode::Reports, TPaneNode::Search, TPaneNode::Data})
        SetNodePane(node, nullptr);
    FreeGaugePanels();
    ReportBatch.reset();
    BarReports.Clear();
    StopFolderWatchers();
    StopGaugeMonitors();
    FUSBMonitor.reset();
    if (FBatchSaver) {
        FBatchSaver->TerminateAndWait(); // writes what is still queued
        // Comes after the wait, so the published pointer stays valid while the saver works off its
        // queue, and before the reset, so it never points to a deleted object.
        SetBatchSaver(nullptr);
        FBatchSaver.reset();
    }
    // Matters when the window was never shown. After a first show the QPointer is already null,
    // and deleting null does nothing.
    delete FSplash.data();
    FOwnedPanes.clear();
    // The new process starts only after the saver has finished and the threads are stopped, so the
    // two instances do not work on the same files. FWasMaximized was noted in closeEvent.
    if (RestartOnClose)
        ShellStartProgram(QCoreApplication::applicationFilePath(), {}, QString(), FWasMaximized);
    if (Instance == this)
        Instance = nullptr;
}

void TFormMain::ShowError(const QString &text)
{
    Prompts().Message(this, text, QString(), QMessageBox::Ok, TPromptKind::Error);
}

// ---- Storage folders --------------------------------------------------------

QString TFormMain::GetStorageRoot() const { return ::GetStorageRoot(); }
// The leading :: picks the free function. Without it the name would find this member and the call
// would recurse without end; the same goes for its neighbours.
QString TFormMain::GetDataFolder() const { return ::GetDataFolder(); }
QString TFormMain::GetSettingsFolder() const { return ::GetSettingsFolder(); }
QString TFormMain::GetReportsFolder() const { return ::GetReportsFolder(); }
QString TFormMain::GetBarReportsFolder() const { return ::GetBarReportsFolder(); }
QString TFormMain::GetCustomReportsFolder() const { return ::GetCustomReportsFolder(); }

void TFormMain::LoadBarReports()
{
    ::LoadBarReports(BarReports);
}

// The toggle states are applied through the callback, from within the defaults pass; the average
// caption is brought up to date once that pass has returned.
void TFormMain::ApplySettingsDefaults()
{
    ::ApplySettingsDefaults(GetSettingsFolder(), [this] { ApplyToggleStates(); });
    UpdateAverageCaption();
}

// Order matters here: monitors stop and panels go while the old root is still in force, then the
// root changes, and settings, reports, gauges and tree are read again from the new one. Cancelling
// the folder dialog leaves before anything is touched.
void TFormMain::ActionChangeStorageDirectoryExecute()
{
    QString start = GetStorageRoot();
    if (!QFileInfo::exists(start))
        start.clear();
    const QString chosen = Prompts().SelectFolder(this, LoadResString(SSelectStorageFolder), start);
    if (chosen.isEmpty())
        return;
    StopGaugeMonitors();
    // Brings the monitors back if a step below throws. On the normal path LoadGaugesAndTree has
    // already started them, so Done is set at the end to avoid stopping and starting them a second
    // time.
    struct TRestartMonitors
    {
        TFormMain *W;
        bool Done = false;
        ~TRestartMonitors()
        {
            if (!Done)
                W->StartGaugeMonitors();
        }
    } restart{this};
    FreeGaugePanels();
    ::SetStorageRoot(chosen);
    PrepareStorageFolders();
    Settings().AutoSave = true;
    try {
        Settings().Open(GetSettingsFolder() + QStringLiteral("settings.xml"));
    } catch (const ESettingsFileError &e) {
        ShowError(e.Message());
    }
    ApplySettingsDefaults();
    LoadBarReports();
    LoadGaugesAndTree();
    restart.Done = true;
}

// ---- Life cycle -------------------------------------------------------------

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event again after a hide, and the building below must happen once.
    if (FShown)
        return;
    FShown = true;
    TreeViewMain->DragStart = QPoint(-1, -1);
    ActionFindExecute(); // the search panel follows the saved setting
    BuildMainMenu();
    BuildToolbar();
    LoadGaugesAndTree();
    delete FSplash.data();
    TSettingsItem *small = Settings().GetSetting(QStringLiteral("SmallButtons"));
    // Only a setting nobody has stored yet is decided by screen width: at 1024 pixels or fewer it
    // becomes small buttons, and a choice already made stays. This comes before the posted
    // AfterFirstShow applies the toolbar images.
    if (small->IsUnset()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen && screen->geometry().width() <= 1024)
            small->SetAsBoolean(true);
    }
    // The headers above the tree and the file list line up.
    if (TDockedPane *pane = NodePane(TPaneNode::Data))
        if (const int height = pane->ListHeaderHeight(); height > 0)
            findChild<QLabel *>(QStringLiteral("LabelFolderList"))->setFixedHeight(height);
    // Posted rather than called, because AfterFirstShow can open modal dialogs, which would
    // otherwise hold up this handler in the middle of the show.
    QCoreApplication::postEvent(this, new QEvent(AfterFirstShowEvent));
}

void TFormMain::AfterFirstShow()
{
    ApplyToolbarImages();
    TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), false);
    const int count = user.ReadInteger(QStringLiteral("Settings"), QStringLiteral("AdvertCount"), 0);
    try {
        user.WriteInteger(QStringLiteral("Settings"), QStringLiteral("AdvertCount"), count + 1);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "start counter not written:" << e.what();
    }
    // Reads the stored value back instead of using count + 1, so a failed write does not count.
    // Starting from 0, the 20th start stores 20, sets the counter back to 0 and shows the dialog
    // if there is one.
    if (user.ReadInteger(QStringLiteral("Settings"), QStringLiteral("AdvertCount"), 0) >= 20) {
        try {
            user.WriteInteger(QStringLiteral("Settings"), QStringLiteral("AdvertCount"), 0);
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "start counter not written:" << e.what();
        }
        if (FormAdvert)
            Prompts().ShowModal(*FormAdvert);
    }
    TSettingsItem *selected = Settings().GetSetting(QStringLiteral("SelectedGauges"));
    if (selected->GetAsBoolean())
        return;
    // Stored before the wizard is triggered, so cancelling the wizard does not bring it up again
    // at the next start.
    selected->SetAsBoolean(true);
    TreeViewMain->setCurrentItem(GaugesNode);
    ActionAddGauge->trigger();
}

bool TFormMain::event(QEvent *event)
{
    HandOverReceived(event); // folder watchers post from their threads
    if (event->type() == AfterFirstShowEvent) {
        AfterFirstShow();
        return true;
    }
    // Not consumed: the rules are judged first, and the event then goes on to QMainWindow::event
    // at the end.
    if (event->type() == QEvent::ShortcutOverride)
        ShortcutKeyComing(*static_cast<QKeyEvent *>(event));
    if (event->type() == ShowPleaseWaitEvent) {
        // The request may have been withdrawn between posting and delivery; a short operation then
        // shows no dialog. A rejected dialog withdraws the request itself.
        if (FPleaseWaitRequested && FormPleaseWait) {
            if (Prompts().ShowModal(*FormPleaseWait) == QDialog::Rejected)
                SetPleaseWait(false);
        }
        return true;
    }
    if (event->type() == TFolderChangeEvent::EventType) {
        const int tag = static_cast<TFolderChangeEvent *>(event)->Tag();
        // An event can still be queued after its watcher has been stopped, so the slot is tested
        // for null as well as for range. Both tags refresh the tree node, but only tag 1, the
        // selected folder, concerns the file list.
        if (tag >= 0 && tag < 2 && FWatchers[tag]) {
            const QString path = FWatchers[tag]->GetPath();
            SyncFolderNode(path, false);
            if (TDockedPane *pane = NodePane(TPaneNode::Data); pane && tag == 1)
                pane->FolderChanged(path);
        }
        return true;
    }
    return QMainWindow::event(event);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // Noted now for the destructor, which passes it on when the program restarts.
    FWasMaximized = isMaximized();
    StopFolderWatchers();
    StopGaugeMonitors();
    QMainWindow::closeEvent(event);
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    // The docked pane lays itself out when the panel resizes it.
    QMainWindow::resizeEvent(event);
    FitToolbarCaptions();
}

void TFormMain::LoadGaugesAndTree()
{
    // On the first load there is nothing to stop; on a reload this keeps the monitors from
    // reporting on gauges whose panels are being freed. The guard below starts them on leaving,
    // even by an exception, when the tree has been rebuilt.
    StopGaugeMonitors();
    struct TRestartMonitors
    {
        TFormMain *W;
        ~TRestartMonitors() { W->StartGaugeMonitors(); }
    } restart{this};
    FreeGaugePanels();
    if (TDockedPane *reports = NodePane(TPaneNode::Reports))
        reports->Reload(); // the user's own reports may differ under a new root
    {
        // The list is shared with other threads. The inner block releases the lock before
        // LoadGauges runs.
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().DataFolder = GetDataFolder();
    }
    try {
        // A failed load is shown and the tree is still built, so the user can reach the data
        // folder.
        LoadGauges();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Must come first: the steps below use the root nodes it creates. Making DataNode current at
    // the end then runs TreeViewMainChange through the signal.
    BuildTreeRoots();
    BuildGaugeNodes();
    SyncFolderNode(GetDataFolder(), false);
    RootNode->setExpanded(true);
    DataNode->setExpanded(true);
    TreeViewMain->setCurrentItem(DataNode);
}

void TFormMain::StartGaugeMonitors()
{
    // Makes the call repeatable: a second start replaces the threads instead of running two of a
    // kind. ConstantScan is passed in at construction, so a changed setting needs this call to
    // take effect.
    StopGaugeMonitors();
    FMobileDetect = std::make_unique<TThreadMobileDetect>();
    // Captures the thread directly because unique_ptr::reset clears the member before it deletes
    // the object, and a report served at that moment would find null there.
    FMobileDetect->OnChange = [this, detector = FMobileDetect.get()] { MobileDetectChange(detector->Connected()); };
    FMobileDetect->Start();
    FBlueToothMonitor =
        std::make_unique<TThreadBlueToothMonitor>(Settings().GetSetting(QStringLiteral("ConstantScan"))->GetAsBoolean());
    FBlueToothMonitor->OnUpdate = [this, monitor = FBlueToothMonitor.get()] {
        BlueToothMonitorUpdate(monitor->Gauges);
    };
    FBlueToothMonitor->Start();
}

// May be called at any time and repeatedly, as closing does from both closeEvent and the
// destructor. Each thread is waited for before its object is destroyed.
void TFormMain::StopGaugeMonitors()
{
    if (FMobileDetect) {
        FMobileDetect->TerminateAndWait();
        FMobileDetect.reset();
    }
    if (FBlueToothMonitor) {
        FBlueToothMonitor->TerminateAndWait();
        FBlueToothMonitor.reset();
    }
}

void TFormMain::SetPleaseWait(bool on)
{
    FPleaseWaitRequested = on;
    if (on) {
        // Showing the dialog blocks until it closes, so it is left to the event loop and the
        // caller can first carry on and start its work.
        QCoreApplication::postEvent(this, new QEvent(ShowPleaseWaitEvent));
    } else if (FormPleaseWait) {
        // Accepted marks an end by the program: event() treats only Rejected as the user's cancel,
        // so this does not lead to a second call.
        FormPleaseWait->done(QDialog::Accepted);
        FormPleaseWait->hide();
    }
}

// True only when the tree, its splitter handle and the browse panels of the node panes are all
// showing; one hidden part is enough for false. isVisibleTo asks about the state within the
// window, so the answer also holds while the window itself is hidden.
bool TFormMain::BrowsePanelsVisible() const
{
    if (!PanelLeft->isVisibleTo(this) || !SplitterLeftMain->handle(1)->isVisibleTo(this))
        return false;
    for (TDockedPane *pane : NodePanes())
        if (!pane->BrowsePanelsVisible())
            return false;
    return true;
}

void TFormMain::SetBrowsePanelsVisible(bool visible)
{
    setUpdatesEnabled(false);
    PanelLeft->setVisible(visible);
    // Handle 1 is the one between the two panels; QSplitter keeps handle 0 hidden at the left
    // edge.
    SplitterLeftMain->handle(1)->setVisible(visible);
    // The state of the find toggle goes along, so a pane can tell whether its search panel belongs
    // among those shown again. Updates are off meanwhile, so the window repaints once at the end
    // instead of panel by panel.
    for (TDockedPane *pane : NodePanes())
        pane->SetBrowsePanelsVisible(visible, ActionFind->isChecked());
    UpdateActions();
    setUpdatesEnabled(true);
}
