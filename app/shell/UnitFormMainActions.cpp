// The main window's action table: every command with its caption, shortcut,
// image and execute; the view toggles; preferences and the add-gauge
// window; the enabling rules applied; and the mouse-wheel routing of the
// whole window.
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitActionTexts.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "app/shell/UnitAppTexts.h"
#include "app/dialogs/UnitFormAbout.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/dialogs/UnitFormPreferences.h"
#include "app/shell/UnitPrompts.h"
#include "app/shell/UnitStorageFolders.h"
#include "app/panes/UnitTreeViewMain.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "controls/UnitMyDrawGrid.h"
#include "controls/misc/UnitFileDragData.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchTags.h"
#include "core/text/UnitConversion.h"
#include "core/settings/UnitGaugeManage.h"
#include "platform/UnitLocale.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitThreadHandOver.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace FormMainActionsImpl {

// Each count becomes one checkable entry of the average popup, in this order. A stored
// AveragedCount that is not listed here leaves all the entries unchecked when the menu opens.
const int AverageCounts[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 25, 30};

// Reads the live setting by name on each call, so nothing here can go stale. The looked-up setting
// is dereferenced at once, so the name must be one the settings know.
bool SettingBool(const char *name)
{
    return Settings().GetSetting(QLatin1String(name))->GetAsBoolean();
}

// Counterpart of SettingBool, with the same demand on the name. It changes the setting only; the
// check mark of the matching action and the panes are up to the caller.
void SetSettingBool(const char *name, bool value)
{
    Settings().GetSetting(QLatin1String(name))->SetAsBoolean(value);
}

// A list view: a flat item view (the navigation tree is no list view).
bool IsListView(QWidget *w)
{
    if (qobject_cast<QListView *>(w))
        return true;
    // A tree view counts as flat when it shows no root decoration and its items cannot be
    // expanded. The navigation tree is ruled out by its type, whatever its look.
    auto *tree = qobject_cast<QTreeView *>(w);
    return tree && !qobject_cast<TTreeViewMain *>(w) && !tree->rootIsDecorated() && !tree->itemsExpandable();
}

// The new-batch actions: name, caption, hint and batch type (Tag).
struct TNewBatchSpec
{
    // Becomes the action's object name, which is what FindAction and the enabling rules go by.
    const char *Name;
    // Caption and Hint are references, so the resource records must live as long as this table.
    const TResStringRec &Caption;
    const TResStringRec &Hint;
    // Handed to ActionNewBatchExecute and kept as the action's data. It is not the row's position:
    // the second row has tag 3.
    int Tag;
};

// The row order is fixed by BuildActions, which assigns the resulting actions to their members by
// position. A row inserted in the middle shifts all the later members unless those indexes are
// changed too.
const TNewBatchSpec NewBatchSpecs[] = {
    {"ActionNewMiscellaneousBatch", SActionNewMiscellaneousBatch, SHintNewMiscellaneousBatch, 0},
    {"ActionNewCoatingBatch", SActionNewCoatingBatch, SHintNewCoatingBatch, 3},
    {"ActionNewProfileBatch", SActionNewProfileBatch, SHintNewProfileBatch, 4},
    {"ActionNewThicknessBatch", SActionNewThicknessBatch, SHintNewThicknessBatch, 5},
    {"ActionNewAppereanceBatch", SActionNewAppereanceBatch, SHintNewAppereanceBatch, 6},
    {"ActionNewSurfaceCleanlinessBatch", SActionNewSurfaceCleanlinessBatch, SHintNewSurfaceCleanlinessBatch, 7},
    {"ActionNewClimaticBatch", SActionNewClimaticBatch, SHintNewClimaticBatch, 8},
    {"ActionNewAdhesionBatch", SActionNewAdhesionBatch, SHintNewAdhesionBatch, 9},
    {"ActionNewDuctDepositBatch", SActionNewDuctDepositBatch, SHintNewDuctDepositBatch, 10},
    {"ActionNewCoatingQCBatch", SActionNewCoatingQCBatch, SHintNewCoatingQCBatch, 11},
};

} // namespace FormMainActionsImpl

using namespace FormMainActionsImpl;

// Creates an action owned by the window and enters it in FActions. That list is what FindAction,
// the shortcut check and the final addAction loop of BuildActions work on, so an action made any
// other way takes no part in them. A negative image leaves the ImageIndex property unset.
QAction *TFormMain::MakeAction(const char *name, const TResStringRec &caption, int image, bool checkable)
{
    auto *action = new QAction(LoadResString(caption), this);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    // The resource behind the caption, so a language change can be checked.
    action->setProperty("CaptionName", QLatin1String(caption.Name));
    if (image >= 0)
        action->setProperty("ImageIndex", image);
    FActions << action;
    return action;
}

// Linear search by exact object name. The separators and the popup's count entries are not in
// FActions, so they are not found here; an unknown name gives null, which UpdateActions relies on
// to skip it.
QAction *TFormMain::FindAction(const QString &name) const
{
    for (QAction *action : FActions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// Fills the action members, which the other methods dereference without a check, so this has to
// run before any of them. A second run would enter every action in FActions and NewBatchActions
// twice.
void TFormMain::BuildActions()
{
    // Connects to triggered, which Qt emits for a click, a shortcut or trigger(), but not for
    // setChecked(). Code can therefore set a check mark without running the execute. For a
    // checkable action Qt has already flipped the state by the time the execute reads it.
    auto on = [this](QAction *action, auto execute) { connect(action, &QAction::triggered, this, execute); };

    ActionHelpFile = MakeAction("ActionHelpFile", SActionHelpFile, ToolImage::Help);
    on(ActionHelpFile, [this] { ActionHelpFileExecute(); });
    ActionAbout = MakeAction("ActionAbout", SAbout);
    on(ActionAbout, [this] { ActionAboutExecute(); });
    ActionImportMobile = MakeAction("ActionImportMobile", SActionImportMobile, ToolImage::Import);
    on(ActionImportMobile, [this] { ActionImportMobileExecute(); });
    ActionChangeStorageDirectory =
        MakeAction("ActionChangeStorageDirectory", SActionChangeStorageDirectory, ToolImage::ChangeStorage);
    on(ActionChangeStorageDirectory, [this] { ActionChangeStorageDirectoryExecute(); });
    ActionPreferences = MakeAction("ActionPreferences", SPreferences, ToolImage::Preferences);
    on(ActionPreferences, [this] { ActionPreferencesExecute(); });
    ActionExit = MakeAction("ActionExit", SActionExit);
    on(ActionExit, [this] { close(); });

    ActionNewFolder = MakeAction("ActionNewFolder", SActionNewFolder, ToolImage::NewFolder);
    on(ActionNewFolder, [this] { ActionNewFolderExecute(); });
    // Shares its execute with ActionNewFolder but has a caption and an object name of its own, so
    // enabling can treat the two separately.
    ActionNewFolderMenu = MakeAction("ActionNewFolderMenu", SActionNewFolderMenu, ToolImage::NewFolder);
    on(ActionNewFolderMenu, [this] { ActionNewFolderExecute(); });
    ActionDeleteFolderFile = MakeAction("ActionDeleteFolderFile", SActionDelete, ToolImage::Delete);
    ActionDeleteFolderFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    on(ActionDeleteFolderFile, [this] { ActionDeleteFolderFileExecute(); });
    ActionRenameFolderFile = MakeAction("ActionRenameFolderFile", SActionRename, ToolImage::Rename);
    on(ActionRenameFolderFile, [this] { ActionRenameFolderFileExecute(); });
    ActionPasteFolderFile = MakeAction("ActionPasteFolderFile", SPaste, ToolImage::Paste);
    ActionPasteFolderFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    on(ActionPasteFolderFile, [this] { ActionPasteFolderFileExecute(); });
    ActionCutFolderFile = MakeAction("ActionCutFolderFile", SCut, ToolImage::Cut);
    ActionCutFolderFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    on(ActionCutFolderFile, [this] { ActionCutFolderFileExecute(); });
    ActionCopyFolderFile = MakeAction("ActionCopyFolderFile", SCopy, ToolImage::Copy);
    ActionCopyFolderFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    on(ActionCopyFolderFile, [this] { ActionCopyFolderFileExecute(); });
    ActionSelectAll = MakeAction("ActionSelectAll", SActionSelectAll);
    ActionSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    on(ActionSelectAll, [this] { ActionSelectAllExecute(); });
    ActionBack = MakeAction("ActionBack", SBack);
    ActionBack->setToolTip(LoadResString(SBack));
    ActionBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    on(ActionBack, [this] { ActionBackExecute(); });

    ActionCreateCombineColumns = MakeAction("ActionCreateCombineColumns", SActionColumnBatch, ToolImage::Combine);
    // The data and the execute's flag run opposite ways: columns has data 1 and passes false,
    // linear has data 0 and passes true.
    ActionCreateCombineColumns->setData(1);
    on(ActionCreateCombineColumns, [this] { ActionCreateCombineLinearExecute(false); });
    ActionCreateCombineLinear = MakeAction("ActionCreateCombineLinear", SActionLinearBatch, ToolImage::Combine);
    ActionCreateCombineLinear->setData(0);
    on(ActionCreateCombineLinear, [this] { ActionCreateCombineLinearExecute(true); });
    ActionCombineLinear = MakeAction("ActionCombineLinear", SAnalyseAs1Batch, ToolImage::Combine, true);
    ActionCombineLinear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    on(ActionCombineLinear, [this] { ActionCombineLinearExecute(); });

    ActionAddGauge = MakeAction("ActionAddGauge", SAddGauge, ToolImage::AddGauge);
    on(ActionAddGauge, [this] { ActionAddGaugeExecute(); });
    ActionConnect = MakeAction("ActionConnect", SActionConnect, ToolImage::Connect);
    on(ActionConnect, [this] { ActionConnectExecute(); });
    ActionDisconnect = MakeAction("ActionDisconnect", SActionDisconnect, ToolImage::Disconnect);
    on(ActionDisconnect, [this] { ActionDisconnectExecute(); });
    ActionRemoveGauge = MakeAction("ActionRemoveGauge", SActionRemoveGauge, ToolImage::RemoveGauge);
    on(ActionRemoveGauge, [this] { ActionRemoveGaugeExecute(); });
    ActionDownload = MakeAction("ActionDownload", SActionDownload, ToolImage::Download);
    on(ActionDownload, [this] { ActionDownloadExecute(); });

    ActionExportTo = MakeAction("ActionExportTo", SActionExport, ToolImage::Export);
    ActionExportToExcel = MakeAction("ActionExportToExcel", SActionExcel, ToolImage::Excel);
    on(ActionExportToExcel, [this] { ActionExportToExcelExecute(); });
    ActionExportToCsv = MakeAction("ActionExportToCsv", SActionCsv, ToolImage::Csv);
    on(ActionExportToCsv, [this] { ActionExportToCsvExecute(); });
    ActionFind = MakeAction("ActionFind", SFind, ToolImage::Find, true);
    on(ActionFind, [this] { ActionFindExecute(); });
    ActionImport = MakeAction("ActionImport", SActionImport, ToolImage::Import);
    on(ActionImport, [this] { ActionImportExecute(); });

    for (const TNewBatchSpec &spec : NewBatchSpecs) {
        QAction *action = MakeAction(spec.Name, spec.Caption, ToolImage::NewBatch);
        action->setToolTip(LoadResString(spec.Hint));
        action->setStatusTip(LoadResString(spec.Hint));
        // Keeps the resource name of the hint next to CaptionName, because the loaded text alone
        // does not tell which resource it came from.
        action->setProperty("HintName", QLatin1String(spec.Hint.Name));
        action->setData(spec.Tag);
        const int tag = spec.Tag;
        on(action, [this, tag] { ActionNewBatchExecute(tag); });
        NewBatchActions << action;
    }
    // The named members point to the same actions as the list, picked by row of NewBatchSpecs:
    // index 0 is the first row, index 9 the tenth and last.
    ActionNewMiscellaneousBatch = NewBatchActions[0];
    ActionNewCoatingBatch = NewBatchActions[1];
    ActionNewProfileBatch = NewBatchActions[2];
    ActionNewThicknessBatch = NewBatchActions[3];
    ActionNewAppereanceBatch = NewBatchActions[4];
    ActionNewSurfaceCleanlinessBatch = NewBatchActions[5];
    ActionNewClimaticBatch = NewBatchActions[6];
    ActionNewAdhesionBatch = NewBatchActions[7];
    ActionNewDuctDepositBatch = NewBatchActions[8];
    ActionNewCoatingQCBatch = NewBatchActions[9];
    // Hidden, yet still made and listed, so index 9 stays valid and the action can still be found
    // by name.
    ActionNewCoatingQCBatch->setVisible(false);
    ActionFullClimaticBatch = MakeAction("ActionFullClimaticBatch", SActionFullClimaticBatch, ToolImage::FullClimatic);
    ActionFullClimaticBatch->setToolTip(LoadResString(SHintFullClimaticBatch));
    ActionFullClimaticBatch->setStatusTip(LoadResString(SHintFullClimaticBatch));
    ActionFullClimaticBatch->setProperty("HintName", QLatin1String(SHintFullClimaticBatch.Name));
    on(ActionFullClimaticBatch, [this] { ActionFullClimaticBatchExecute(); });

    ActionArchiveToZip = MakeAction("ActionArchiveToZip", SActionArchiveToZip, ToolImage::Archive);
    on(ActionArchiveToZip, [this] { ActionArchiveToZipExecute(); });
    ActionRestoreFromZip = MakeAction("ActionRestoreFromZip", SActionRestoreFromZip, ToolImage::Restore);
    on(ActionRestoreFromZip, [this] { ActionRestoreFromZipExecute(); });
    ActionWelcomeScreen = MakeAction("ActionWelcomeScreen", SActionWelcomeScreen, ToolImage::WelcomeScreen);
    on(ActionWelcomeScreen, [this] { ActionWelcomeScreenExecute(); });

    ActionAverage = MakeAction("ActionAverage", SActionAverage, ToolImage::Average, true);
    on(ActionAverage, [this] { ActionAverageExecute(); });
    PopupMenuAverage = new QMenu(this);
    PopupMenuAverage->setObjectName(QStringLiteral("PopupMenuAverage"));
    // The group is exclusive by default, so choosing one count clears the previous one. It belongs
    // to the menu and is destroyed with it.
    auto *counts = new QActionGroup(PopupMenuAverage);
    for (const int count : AverageCounts) {
        QAction *item = PopupMenuAverage->addAction(QString::number(count));
        item->setCheckable(true);
        item->setData(count);
        counts->addAction(item);
        // The count is captured by value because the loop variable is gone by the time the entry
        // is chosen.
        connect(item, &QAction::triggered, this, [this, count] { AverageCountChosen(count); });
    }
    // The check marks are set from the setting each time the menu opens, since the count can also
    // change elsewhere, for instance when the preferences are assigned. With 5 stored, only the
    // entry whose data is 5 is checked.
    connect(PopupMenuAverage, &QMenu::aboutToShow, this, [this] {
        const int current = Settings().GetSetting(QStringLiteral("AveragedCount"))->GetAsInteger();
        for (QAction *item : PopupMenuAverage->actions())
            item->setChecked(item->data().toInt() == current);
    });
    ActionAverage->setMenu(PopupMenuAverage);
    ActionDateAndTime = MakeAction("ActionDateAndTime", SDateAndTime, ToolImage::DateAndTime, true);
    on(ActionDateAndTime, [this] { ActionDateAndTimeExecute(); });
    ActionSSPC = MakeAction("ActionSSPC", SSSPC, ToolImage::Average, true);
    on(ActionSSPC, [this] { ActionSSPCExecute(); });
    ActionClearMeasurements = MakeAction("ActionClearMeasurements", SActionClear, ToolImage::Clear);
    on(ActionClearMeasurements, [this] { ActionClearMeasurementsExecute(); });
    ActionNew = MakeAction("ActionNew", SActionNew, ToolImage::New);

    // Addresses of the members, so the loop can fill them: i = 0 sets ActionSeperator1 and gives
    // it that same name. They bypass MakeAction and so stay out of FActions and the enabling
    // rules.
    QAction **separators[] = {&ActionSeperator1, &ActionSeperator2, &ActionSeperator3, &ActionSeperator4,
                              &ActionSeperator5};
    for (int i = 0; i < 5; ++i) {
        *separators[i] = new QAction(this);
        (*separators[i])->setObjectName(QStringLiteral("ActionSeperator%1").arg(i + 1));
        (*separators[i])->setSeparator(true);
    }
    // The window's shortcuts work wherever the focus is inside it.
    for (QAction *action : FActions)
        addAction(action);
    // Comes last, when all the actions carry their ImageIndex.
    ApplyActionImages();
}

// ---- View toggles -------------------------------------------------------------

void TFormMain::ApplyToggleStates()
{
    // Copies the stored toggles to the check marks. As setChecked() does not emit triggered, no
    // execute runs, so nothing is written back and no pane is refreshed.
    ActionDateAndTime->setChecked(SettingBool("ShowTimeStamp"));
    ActionCombineLinear->setChecked(SettingBool("CombineToggle"));
    ActionFind->setChecked(SettingBool("Find"));
    ActionAverage->setChecked(SettingBool("Averaged"));
    ActionSSPC->setChecked(SettingBool("SSPC"));
}

// Puts the stored count in place of %d in the caption, so it has to be called again whenever
// AveragedCount changes. With 10 stored, the %d becomes 10.
void TFormMain::UpdateAverageCaption()
{
    ActionAverage->setText(LoadResString(SAverageCount).replace(
        QLatin1String("%d"), QString::number(Settings().GetSetting(QStringLiteral("AveragedCount"))->GetAsInteger())));
}

void TFormMain::RefreshViews()
{
    // Painting is held back while the panes rebuild, so the window repaints once at the end
    // instead of after each pane.
    setUpdatesEnabled(false);
    for (TDockedPane *pane : NodePanes())
        pane->RefreshView();
    setUpdatesEnabled(true);
}

void TFormMain::ActionCombineLinearExecute()
{
    // The setting is stored before the refresh, so a pane that reads it while rebuilding gets the
    // new state.
    SetSettingBool("CombineToggle", ActionCombineLinear->isChecked());
    RefreshViews();
}

void TFormMain::ActionAverageExecute()
{
    SetSettingBool("Averaged", ActionAverage->isChecked());
    // Averaging and SSPC exclude each other. If SSPC is on and averaging is switched on, Averaged
    // becomes true, SSPC false, and both settings are in place before the single refresh.
    // Switching averaging off does not bring SSPC back, so both can be off.
    if (ActionAverage->isChecked()) {
        SetSettingBool("SSPC", false);
        // Only the check mark changes here; the SSPC execute does not run, which would store and
        // refresh a second time.
        ActionSSPC->setChecked(false);
    }
    RefreshViews();
}

void TFormMain::AverageCountChosen(int count)
{
    Settings().GetSetting(QStringLiteral("AveragedCount"))->SetAsInteger(count);
    UpdateAverageCaption();
    // Choosing a count does not switch averaging on. While it is off, the new count is just stored
    // and shown in the caption, and the panes need no refresh.
    if (SettingBool("Averaged"))
        RefreshViews();
}

void TFormMain::ActionSSPCExecute()
{
    SetSettingBool("SSPC", ActionSSPC->isChecked());
    // Mirror image of ActionAverageExecute: switching SSPC on clears averaging in both the setting
    // and the check mark, before the one refresh.
    if (ActionSSPC->isChecked()) {
        SetSettingBool("Averaged", false);
        ActionAverage->setChecked(false);
    }
    RefreshViews();
}

void TFormMain::ActionDateAndTimeExecute()
{
    SetSettingBool("ShowTimeStamp", ActionDateAndTime->isChecked());
    RefreshViews();
}

void TFormMain::ActionFindExecute()
{
    SetSettingBool("Find", ActionFind->isChecked());
    // The setting keeps what the user chose, while the panel also needs the browse panels to be
    // visible. Find can thus be checked with no find panel on screen.
    const bool visible = ActionFind->isChecked() && BrowsePanelsVisible();
    for (TDockedPane *pane : NodePanes())
        pane->SetFindPanelVisible(visible);
}

bool TFormMain::FindChecked() const
{
    return ActionFind->isChecked();
}

void TFormMain::ToggleFind()
{
    // Goes through the action, so the check mark, the setting and the panels change together. Qt
    // ignores the trigger while the action is disabled.
    ActionFind->trigger();
}

void TFormMain::SelectSearchNode()
{
    if (TreeViewMain->currentItem() != SearchNode)
        TreeViewMain->setCurrentItem(SearchNode);
}

// ---- Preferences and gauges ---------------------------------------------------

void TFormMain::ActionPreferencesExecute()
{
    // The gauge monitors are stopped for as long as the dialog is open and the settings are being
    // replaced.
    StopGaugeMonitors();
    // Restarts the monitors when the method is left, by whichever path: no dialog, cancelled,
    // accepted or an exception. It is set up before the first return so that none of them leaves
    // the monitors stopped.
    struct TRestartMonitors
    {
        TFormMain *W;
        ~TRestartMonitors() { W->StartGaugeMonitors(); }
    } restart{this};
    if (!FormPreferences)
        return;
    // The dialog edits copies, filled anew for each showing. Cancelling therefore leaves the live
    // settings and tag lists untouched, and edits from an earlier cancelled showing do not come
    // back.
    FormPreferences->SettingsCopy.Assign(Settings());
    FormPreferences->BatchTagsCopy.Assign(&BatchTagList());
    FormPreferences->ReportTagsCopy.Assign(&ReportTagList());
    if (Prompts().ShowModal(*FormPreferences) != QDialog::Accepted)
        return;
    Settings().Assign(FormPreferences->SettingsCopy); // one save
    BatchTagList().Assign(&FormPreferences->BatchTagsCopy);
    ReportTagList().Assign(&FormPreferences->ReportTagsCopy);
    // These values, and the report units below, are passed on explicitly from the newly assigned
    // settings, so the calls must stay after the Assign.
    Set8020Parameters(Settings().GetSetting(QStringLiteral("8020PercentOfLimitWhich"))->GetAsInteger(),
                      Settings().GetSetting(QStringLiteral("8020PercentOfLow"))->GetAsFloat());
    // The lists in memory already hold the new tags. A failed save is reported and the method
    // carries on, so the units, the images and the panes are still brought up to date.
    try {
        BatchTagList().SaveToFile(GetSettingsFolder() + QStringLiteral("tags.xml"));
        ReportTagList().SaveToFile(GetSettingsFolder() + QStringLiteral("report_tags.xml"));
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    SetReportUnits(Settings().GetSetting(QStringLiteral("ReportUnits"))->GetAsInteger());
    ApplyToolbarImages(); // "small buttons" may have changed
    for (TDockedPane *pane : NodePanes())
        pane->SettingsChanged();
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    // Runs the change handling again for the current node, as if it had just been selected. Data
    // nodes and the search node are left out, and without a current node there is nothing to do.
    if (node && !IsDataNode(node) && node != SearchNode)
        TreeViewMainChange(node);
}

// ---- Enabling -------------------------------------------------------------------

TActionContext TFormMain::ActionContext() const
{
    // Collects in one snapshot everything the enabling rules look at, so that all the rules judge
    // the same state. Fields whose source is absent, such as the data pane or a gauge panel, keep
    // their defaults.
    TActionContext c;
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    // Set only by the gauge test in the chain below, which assigns and compares in one go. It is
    // used later only when the node is a gauge, so it is never negative there.
    int gaugeIndex = -1;
    if (!node)
        c.Node = TNodeKind::None;
    else if (node == RootNode)
        c.Node = TNodeKind::Root;
    else if (node == GaugesNode)
        c.Node = TNodeKind::Gauges;
    else if (node == ReportsNode)
        c.Node = TNodeKind::Reports;
    else if (node == SearchNode)
        c.Node = TNodeKind::Search;
    else if (node == DataNode)
        c.Node = TNodeKind::DataRoot;
    else if (IsDataNode(node))
        c.Node = TNodeKind::DataFolder;
    else if ((gaugeIndex = SelectedGaugeIndex()) >= 0)
        c.Node = TNodeKind::Gauge;
    else
        c.Node = TNodeKind::Root; // a node of no set counts as the root's
    c.Browsing = BrowsePanelsVisible();
    c.TreeFocus = TreeHasFocus();
    c.FileListFocus = FileListHasFocus();
    // The selection always comes from the data pane, whichever node is current.
    if (TDockedPane *pane = NodePane(TPaneNode::Data)) {
        const TPaneSelection selection = pane->Selection();
        c.SelectedEntries = selection.Entries;
        c.SingleBatchFiles = selection.SingleBatchFiles;
        c.MultiBatchFiles = selection.MultiBatchFiles;
        c.SearchResultsShown = selection.SearchResults;
        c.FileListShown = pane->BrowsePanelsVisible();
    }
    // Uses the answer remembered by ClipboardChanged, so the clipboard is not read on every
    // update.
    c.ClipboardHasFiles = FClipboardHasFiles;
    if (c.Node == TNodeKind::Gauge) {
        QObject *panel = nullptr;
        {
            TGaugeList &gauges = GaugeList();
            // The lock covers only the copying of the two values; the panel is questioned after it
            // is released.
            std::lock_guard lock(gauges.LockObject());
            // The index was found before the lock was taken, so it is checked again: index 2 with
            // only two gauges left is skipped, and the panel stays null.
            if (gaugeIndex < gauges.Count()) {
                c.GaugeTransient = gauges.GetItem(gaugeIndex)->Transient;
                panel = gauges.GetItem(gaugeIndex)->CommsForm;
            }
        }
        c.GaugeHasPanel = panel != nullptr;
        // The cast gives null both for a missing panel and for one without this interface, and the
        // connection fields then keep their defaults.
        if (auto *link = dynamic_cast<IGaugePanelLink *>(panel)) {
            TThreadGaugeComms *thread = link->Thread();
            c.GaugeConnectable = link->GaugeConnectable();
            c.GaugeHasThread = thread != nullptr;
            c.GaugeConnectionStatus = link->ConnectionStatus();
            c.GaugeBatchesSelected = link->HasSelectedBatches();
            // Mode and screen support can only be asked of a running link's thread object; without
            // one these fields stay at their defaults.
            if (thread) {
                c.GaugeThreadDownloading = thread->GetCurrentMode() == GaugeMode::Download;
                c.GaugeCanStoreWelcomeScreen = thread->GetScreenSupported();
                c.WelcomeScreenWizards = bool(ShowWelcomeScreenWizard);
            }
        }
    }
    return c;
}

void TFormMain::UpdateActions()
{
    // Cleared first, so an update still waiting in the timer finds nothing left to do.
    FUpdateActionsQueued = false;
    const TActionContext context = ActionContext();
    // Rule names without an action of that name are passed over, and actions no rule names keep
    // their enabled state.
    for (const auto &[name, enabled] : EvaluateActionRules(context))
        if (QAction *action = FindAction(QString::fromStdString(name)))
            action->setEnabled(enabled);
    // The combine and average pictures have disabled twins of their own.
    for (QAction *action : {ActionCombineLinear, ActionCreateCombineLinear, ActionCreateCombineColumns})
        action->setProperty("ImageIndex", action->isEnabled() ? ToolImage::Combine : ToolImage::CombineDisabled);
    // Chosen after the rules have run, because the picture depends on the enabled state they have
    // just set. SSPC shares the average pictures.
    for (QAction *action : {ActionAverage, ActionSSPC})
        action->setProperty("ImageIndex", action->isEnabled() ? ToolImage::Average : ToolImage::AverageDisabled);
    // The current language's action is never enabled.
    for (QAction *language : FLanguageActions)
        language->setEnabled(language->data().toUInt() != Localizer().CurrentLocale());
}

// Merges a burst of requests into one update, run when control is back in the event loop. If focus
// and clipboard both change before that, the second call finds the flag set and returns.
void TFormMain::ScheduleUpdateActions()
{
    if (FUpdateActionsQueued)
        return;
    FUpdateActionsQueued = true;
    QTimer::singleShot(0, this, [this] {
        // UpdateActions may have been called directly in the meantime and have cleared the flag;
        // the work is then already done.
        if (FUpdateActionsQueued)
            UpdateActions();
    });
}

// To be called before Qt acts on the key. Qt does not run the shortcut of a disabled action, so a
// queued update would come too late: with Ctrl+D, the delete action must be enabled or disabled
// for the selection of this very moment.
void TFormMain::ShortcutKeyComing(const QKeyEvent &key)
{
    const QKeySequence pressed(key.keyCombination());
    for (const QAction *action : std::as_const(FActions))
        if (action->shortcut() == pressed) {
            UpdateActions();
            return;
        }
}

void TFormMain::FocusChanged(QWidget *now)
{
    // Menus, toolbar buttons, dialogs and other windows leave it as it was.
    if (!now || now->window() != this)
        return;
    if (now == TreeViewMain)
        FFocusSide = TFocusSide::Tree;
    else if (TDockedPane *pane = NodePane(TPaneNode::Data); pane && pane->HasSelectionFocus())
        FFocusSide = TFocusSide::FileList;
    else
        FFocusSide = TFocusSide::Other;
    // Queued rather than run at once, so several focus moves in a row cost one update.
    ScheduleUpdateActions();
}

void TFormMain::ClipboardChanged()
{
    // Evaluated once per clipboard change; ActionContext reads only the remembered flag.
    FClipboardHasFiles = HasFileDropEffect(QGuiApplication::clipboard()->mimeData());
    ScheduleUpdateActions();
}

// ---- Mouse wheel ----------------------------------------------------------------

bool TFormMain::FormMouseWheel(QWidget *under, int delta)
{
    // Climbs from the widget under the pointer towards the window, and the first grid, scroll area
    // or list view met takes the wheel. An inner view therefore wins over a scroll box around it.
    for (QWidget *w = under; w; w = w->parentWidget()) {
        if (auto *grid = dynamic_cast<TMyDrawGrid *>(w)) {
            // Moves three rows per event, whatever the size of delta; a negative delta goes down.
            // With 100 rows, 20 visible and 1 fixed, top row 79 goes to min(82, 80) = 80, and
            // upwards top row 2 goes to max(-1, 1) = 1. If all rows fit, the lower bound wins and
            // the top stays at the first row after the fixed ones.
            int top = grid->TopRow();
            if (delta <= 0)
                top = std::min(top + 3, std::max(grid->FixedRows(), grid->RowCount() - grid->VisibleRowCount()));
            else
                top = std::max(top - 3, grid->FixedRows());
            grid->SetTopRow(top);
            return true;
        }
        if (qobject_cast<QScrollArea *>(w)) { // a scroll box, the page designer among them
            QScrollBar *bar = static_cast<QAbstractScrollArea *>(w)->verticalScrollBar();
            // Here delta is used as it is, in scroll bar units: -120 adds 120 to the value and
            // scrolls down.
            bar->setValue(bar->value() - delta); // the bar keeps it in range
            return true;
        }
        if (IsListView(w)) {
            auto *view = static_cast<QAbstractItemView *>(w);
            if (view->model() && view->model()->rowCount(view->rootIndex()) > 0) {
                int step = 3;
                // The scroll bar counts rows in per-item mode, so 3 is enough there. In per-pixel
                // mode it counts pixels, so the step is three row heights: 54 for rows of 18
                // pixels.
                if (view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
                    // Measures the row at the top of the view, and falls back to the size hint of
                    // row 0 when no item lies at that point.
                    const QModelIndex top = view->indexAt(QPoint(1, 1));
                    step = 3 * (top.isValid() ? view->visualRect(top).height() : view->sizeHintForRow(0));
                }
                QScrollBar *bar = view->verticalScrollBar();
                bar->setValue(bar->value() + (delta <= 0 ? step : -step));
            }
            // An empty list takes the wheel as well, so a scroll box around it does not move
            // instead.
            return true;
        }
        // The search ends at the window itself. False leaves the event to Qt's normal handling.
        if (w == this)
            break;
    }
    return false;
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    HandOverReceived(event); // sees the watchers' events before the window does
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        auto *target = qobject_cast<QWidget *>(watched);
        // Only wheel events for widgets of this window with a vertical part are routed; a purely
        // horizontal turn goes on as usual.
        if (target && target->window() == this && wheel->angleDelta().y() != 0) {
            // The view under the pointer scrolls, not the one that has the focus. If the pointer
            // is over no widget of this window, the widget the event was sent to is used instead.
            QWidget *under = QApplication::widgetAt(wheel->globalPosition().toPoint());
            if (!under || under->window() != this)
                under = target;
            // Returning true stops the event here, so the widget does not scroll a second time by
            // itself.
            if (FormMouseWheel(under, wheel->angleDelta().y()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
