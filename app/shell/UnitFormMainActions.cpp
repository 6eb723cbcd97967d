// The main window's actions as far as its own steps need them (storage
// folder, rename, folder clipboard, back, preferences, add gauge, the view
// toggles), its menus, and the mouse-wheel routing of the whole window.
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitAppTexts.h"
#include "app/dialogs/UnitFormAbout.h"
#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/dialogs/UnitFormPreferences.h"
#include "app/shell/UnitPrompts.h"
#include "app/shell/UnitStorageFolders.h"
#include "app/panes/UnitTreeViewMain.h"
#include "controls/UnitMyDrawGrid.h"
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
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace FormMainActionsImpl {

const int AverageCounts[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 25, 30};

QAction *MakeAction(QObject *parent, const char *name, const QString &text, bool checkable = false)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
}

bool SettingBool(const char *name)
{
    return Settings().GetSetting(QLatin1String(name))->GetAsBoolean();
}

void SetSettingBool(const char *name, bool value)
{
    Settings().GetSetting(QLatin1String(name))->SetAsBoolean(value);
}

// A list view: a flat item view (the navigation tree is no list view).
bool IsListView(QWidget *w)
{
    if (qobject_cast<QListView *>(w))
        return true;
    auto *tree = qobject_cast<QTreeView *>(w);
    return tree && !qobject_cast<TTreeViewMain *>(w) && !tree->rootIsDecorated() && !tree->itemsExpandable();
}

} // namespace FormMainActionsImpl

using namespace FormMainActionsImpl;

void TFormMain::BuildActions()
{
    ActionChangeStorageDirectory =
        MakeAction(this, "ActionChangeStorageDirectory", QStringLiteral("Change Storage Directory..."));
    connect(ActionChangeStorageDirectory, &QAction::triggered, this, [this] { ActionChangeStorageDirectoryExecute(); });
    ActionRenameFolderFile = MakeAction(this, "ActionRenameFolderFile", QStringLiteral("Rename"));
    ActionRenameFolderFile->setShortcut(QKeySequence(Qt::Key_F2));
    connect(ActionRenameFolderFile, &QAction::triggered, this, [this] {
        if (TreeViewMain->hasFocus()) {
            if (QTreeWidgetItem *node = TreeViewMain->currentItem())
                TreeViewMain->editItem(node);
        } else if (FDocked) {
            FDocked->StartRename();
        }
    });
    // The tree's selected folder when the tree has the focus, else the
    // file pane's selection (cut, copy) or folder (paste).
    ActionCutFolderFile = MakeAction(this, "ActionCutFolderFile", LoadResString(SCut));
    ActionCutFolderFile->setShortcut(QKeySequence::Cut);
    connect(ActionCutFolderFile, &QAction::triggered, this, [this] {
        if (TreeViewMain->hasFocus())
            CutFolderToClipboard();
        else if (FDocked && FDocked->isVisible())
            FDocked->CopySelection(true);
    });
    ActionCopyFolderFile = MakeAction(this, "ActionCopyFolderFile", LoadResString(SCopy));
    ActionCopyFolderFile->setShortcut(QKeySequence::Copy);
    connect(ActionCopyFolderFile, &QAction::triggered, this, [this] {
        if (TreeViewMain->hasFocus())
            CopyFolderToClipboard();
        else if (FDocked && FDocked->isVisible())
            FDocked->CopySelection(false);
    });
    ActionPasteFolderFile = MakeAction(this, "ActionPasteFolderFile", LoadResString(SPaste));
    ActionPasteFolderFile->setShortcut(QKeySequence::Paste);
    connect(ActionPasteFolderFile, &QAction::triggered, this, [this] {
        if (TreeViewMain->hasFocus())
            PasteIntoFolder();
        else if (FDocked && FDocked->isVisible() && !FDocked->PasteFolder().isEmpty())
            PasteIntoFilePane();
    });
    ActionBack = MakeAction(this, "ActionBack", LoadResString(SBack));
    ActionBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    connect(ActionBack, &QAction::triggered, this, [this] {
        QTreeWidgetItem *node = TreeViewMain->currentItem();
        if (node && node->parent() && IsDataNode(node->parent()) && node != DataNode)
            TreeViewMain->setCurrentItem(node->parent());
    });
    ActionPreferences = MakeAction(this, "ActionPreferences", LoadResString(SPreferences));
    connect(ActionPreferences, &QAction::triggered, this, [this] { ActionPreferencesExecute(); });
    ActionAddGauge = MakeAction(this, "ActionAddGauge", LoadResString(SAddGauge));
    connect(ActionAddGauge, &QAction::triggered, this, [this] { ActionAddGaugeExecute(); });

    ActionCombineLinear = MakeAction(this, "ActionCombineLinear", LoadResString(SAnalyseAs1Batch), true);
    ActionCombineLinear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(ActionCombineLinear, &QAction::triggered, this, [this] { ActionCombineLinearExecute(); });
    ActionAverage = MakeAction(this, "ActionAverage", LoadResString(SAverageCount), true);
    connect(ActionAverage, &QAction::triggered, this, [this] { ActionAverageExecute(); });
    PopupMenuAverage = new QMenu(this);
    PopupMenuAverage->setObjectName(QStringLiteral("PopupMenuAverage"));
    auto *counts = new QActionGroup(PopupMenuAverage);
    for (const int count : AverageCounts) {
        QAction *item = PopupMenuAverage->addAction(QString::number(count));
        item->setCheckable(true);
        item->setData(count);
        counts->addAction(item);
        connect(item, &QAction::triggered, this, [this, count] { AverageCountChosen(count); });
    }
    connect(PopupMenuAverage, &QMenu::aboutToShow, this, [this] {
        const int current = Settings().GetSetting(QStringLiteral("AveragedCount"))->GetAsInteger();
        for (QAction *item : PopupMenuAverage->actions())
            item->setChecked(item->data().toInt() == current);
    });
    ActionAverage->setMenu(PopupMenuAverage);
    ActionSSPC = MakeAction(this, "ActionSSPC", LoadResString(SSSPC), true);
    connect(ActionSSPC, &QAction::triggered, this, [this] { ActionSSPCExecute(); });
    ActionDateAndTime = MakeAction(this, "ActionDateAndTime", LoadResString(SDateAndTime), true);
    connect(ActionDateAndTime, &QAction::triggered, this, [this] { ActionDateAndTimeExecute(); });
    ActionFind = MakeAction(this, "ActionFind", LoadResString(SFind), true);
    connect(ActionFind, &QAction::triggered, this, [this] { ActionFindExecute(); });
}

void TFormMain::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(ActionChangeStorageDirectory);
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(ActionCutFolderFile);
    edit->addAction(ActionCopyFolderFile);
    edit->addAction(ActionPasteFolderFile);
    edit->addSeparator();
    edit->addAction(ActionRenameFolderFile);
    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(ActionCombineLinear);
    view->addAction(ActionAverage);
    QMenu *count = view->addMenu(QStringLiteral("Average Count"));
    count->addActions(PopupMenuAverage->actions());
    connect(count, &QMenu::aboutToShow, PopupMenuAverage, &QMenu::aboutToShow);
    view->addAction(ActionSSPC);
    view->addAction(ActionDateAndTime);
    view->addAction(ActionFind);
    QMenu *gauges = menuBar()->addMenu(QStringLiteral("&Gauges"));
    gauges->addAction(ActionAddGauge);
    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(ActionPreferences);
    QMenu *language = menuBar()->addMenu(QStringLiteral("&Language"));
    connect(language, &QMenu::aboutToShow, this, [this, language] {
        language->clear();
        for (const TLanguageInfo &info : Localizer().Languages()) {
            if (!info.Native && AnsiCodePageOfLCID(info.LocaleID) != SystemAnsiCodePage())
                continue;
            QAction *action = language->addAction(info.Name);
            action->setCheckable(true);
            action->setChecked(info.LocaleID == Localizer().CurrentLocale());
            connect(action, &QAction::triggered, this, [this, id = info.LocaleID] { ActionLanguageExecute(id); });
        }
    });
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *about = help->addAction(QStringLiteral("About..."));
    connect(about, &QAction::triggered, this, [this] {
        if (FormAbout)
            Prompts().ShowModal(*FormAbout);
    });
}

void TFormMain::BuildFilePanePopup()
{
    const QList<QAction *> actions = {ActionCutFolderFile, ActionCopyFolderFile, ActionPasteFolderFile, nullptr,
                                      ActionRenameFolderFile};
    for (TDockedPane *pane : NodePanes())
        pane->SetContextActions(actions);
}

// ---- View toggles -------------------------------------------------------------

void TFormMain::ApplyToggleStates()
{
    ActionDateAndTime->setChecked(SettingBool("ShowTimeStamp"));
    ActionCombineLinear->setChecked(SettingBool("CombineToggle"));
    ActionFind->setChecked(SettingBool("Find"));
    ActionAverage->setChecked(SettingBool("Averaged"));
    ActionSSPC->setChecked(SettingBool("SSPC"));
}

void TFormMain::UpdateAverageCaption()
{
    ActionAverage->setText(LoadResString(SAverageCount).replace(
        QLatin1String("%d"), QString::number(Settings().GetSetting(QStringLiteral("AveragedCount"))->GetAsInteger())));
}

void TFormMain::RefreshViews()
{
    setUpdatesEnabled(false);
    for (TDockedPane *pane : NodePanes())
        pane->RefreshView();
    setUpdatesEnabled(true);
}

void TFormMain::ActionCombineLinearExecute()
{
    SetSettingBool("CombineToggle", ActionCombineLinear->isChecked());
    RefreshViews();
}

void TFormMain::ActionAverageExecute()
{
    SetSettingBool("Averaged", ActionAverage->isChecked());
    if (ActionAverage->isChecked()) {
        SetSettingBool("SSPC", false);
        ActionSSPC->setChecked(false);
    }
    RefreshViews();
}

void TFormMain::AverageCountChosen(int count)
{
    Settings().GetSetting(QStringLiteral("AveragedCount"))->SetAsInteger(count);
    UpdateAverageCaption();
    if (SettingBool("Averaged"))
        RefreshViews();
}

void TFormMain::ActionSSPCExecute()
{
    SetSettingBool("SSPC", ActionSSPC->isChecked());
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
    const bool visible = ActionFind->isChecked() && BrowsePanelsVisible();
    for (TDockedPane *pane : NodePanes())
        pane->SetFindPanelVisible(visible);
}

// ---- Preferences and gauges ---------------------------------------------------

void TFormMain::ActionPreferencesExecute()
{
    StopGaugeMonitors();
    struct TRestartMonitors
    {
        TFormMain *W;
        ~TRestartMonitors() { W->StartGaugeMonitors(); }
    } restart{this};
    if (!FormPreferences)
        return;
    FormPreferences->SettingsCopy.Assign(Settings());
    FormPreferences->BatchTagsCopy.Assign(&BatchTagList());
    FormPreferences->ReportTagsCopy.Assign(&ReportTagList());
    if (Prompts().ShowModal(*FormPreferences) != QDialog::Accepted)
        return;
    Settings().Assign(FormPreferences->SettingsCopy); // one save
    BatchTagList().Assign(&FormPreferences->BatchTagsCopy);
    ReportTagList().Assign(&FormPreferences->ReportTagsCopy);
    Set8020Parameters(Settings().GetSetting(QStringLiteral("8020PercentOfLimitWhich"))->GetAsInteger(),
                      Settings().GetSetting(QStringLiteral("8020PercentOfLow"))->GetAsFloat());
    try {
        BatchTagList().SaveToFile(GetSettingsFolder() + QStringLiteral("tags.xml"));
        ReportTagList().SaveToFile(GetSettingsFolder() + QStringLiteral("report_tags.xml"));
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    SetReportUnits(Settings().GetSetting(QStringLiteral("ReportUnits"))->GetAsInteger());
    for (TDockedPane *pane : NodePanes())
        pane->SettingsChanged();
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (node && !IsDataNode(node) && node != SearchNode)
        TreeViewMainChange(node);
}

void TFormMain::ActionAddGaugeExecute()
{
    StopGaugeMonitors();
    struct TRestartMonitors
    {
        TFormMain *W;
        ~TRestartMonitors() { W->StartGaugeMonitors(); }
    } restart{this};
    TGaugeList &gauges = GaugeList();
    TGaugeList working;
    working.Assign(gauges);
    QList<std::int32_t> added;
    if (FormAddGaugeWizard) {
        FormAddGaugeWizard->Gauges.Assign(working);
        if (Prompts().ShowModal(*FormAddGaugeWizard) == QDialog::Accepted) {
            working.Assign(FormAddGaugeWizard->Gauges);
            for (int i = 0; i < working.Count(); ++i)
                if (working.GetItem(i)->GaugeID == 0) {
                    working.GetItem(i)->GaugeID = working.NextGaugeID();
                    added << working.GetItem(i)->GaugeID;
                }
        }
    }
    // Gauges the wizard removed: their panels are freed outside the lock.
    struct TGone
    {
        std::int32_t Id;
        QObject *Panel;
        void *Node;
    };
    std::vector<TGone> gone;
    {
        std::lock_guard lock(gauges.LockObject());
        for (int i = 0; i < gauges.Count(); ++i)
            if (!working.FindByGaugeID(gauges.GetItem(i)->GaugeID))
                gone.push_back({gauges.GetItem(i)->GaugeID, gauges.GetItem(i)->CommsForm, gauges.GetItem(i)->TreeNode});
    }
    for (const TGone &g : gone) {
        auto *node = static_cast<QTreeWidgetItem *>(g.Node);
        for (QTreeWidgetItem *c = TreeViewMain->currentItem(); c && node; c = c->parent())
            if (c == node) {
                TreeViewMain->setCurrentItem(GaugesNode);
                break;
            }
        delete node;
        if (g.Panel && g.Panel == DockedForm())
            Undock(DockedForm());
        delete g.Panel;
    }
    std::int32_t select = 0;
    {
        std::lock_guard lock(gauges.LockObject());
        for (const TGone &g : gone)
            for (int i = gauges.Count() - 1; i >= 0; --i)
                if (gauges.GetItem(i)->GaugeID == g.Id)
                    gauges.Delete(i);
        for (int i = 0; i < working.Count(); ++i)
            if (!gauges.FindByGaugeID(working.GetItem(i)->GaugeID))
                select = working.GetItem(i)->GaugeID;
        gauges.Assign(working);
    }
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    for (const std::int32_t id : added) {
        int index = -1;
        {
            std::lock_guard lock(gauges.LockObject());
            for (int i = 0; i < gauges.Count(); ++i)
                if (gauges.GetItem(i)->GaugeID == id)
                    index = i;
            if (index < 0)
                continue;
            auto *node = new QTreeWidgetItem(GaugesNode, {gauges.GetItem(index)->Description});
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            gauges.GetItem(index)->TreeNode = node;
        }
        CreateGaugePanel(index);
    }
    QTreeWidgetItem *selectNode = nullptr;
    {
        std::lock_guard lock(gauges.LockObject());
        if (TGaugeItem *gauge = select ? gauges.FindByGaugeID(select) : nullptr)
            selectNode = static_cast<QTreeWidgetItem *>(gauge->TreeNode);
    }
    if (selectNode)
        TreeViewMain->setCurrentItem(selectNode);
}

void TFormMain::UpdateActions()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    const bool folder = node && IsDataNode(node) && node != DataNode;
    ActionChangeStorageDirectory->setEnabled(node && node == RootNode);
    ActionBack->setEnabled(folder && BrowsePanelsVisible());
    ActionPreferences->setEnabled(BrowsePanelsVisible());
}

// ---- Mouse wheel ----------------------------------------------------------------

bool TFormMain::FormMouseWheel(QWidget *under, int delta)
{
    for (QWidget *w = under; w; w = w->parentWidget()) {
        if (auto *grid = dynamic_cast<TMyDrawGrid *>(w)) {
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
            bar->setValue(bar->value() - delta); // the bar keeps it in range
            return true;
        }
        if (IsListView(w)) {
            auto *view = static_cast<QAbstractItemView *>(w);
            if (view->model() && view->model()->rowCount(view->rootIndex()) > 0) {
                int step = 3;
                if (view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
                    const QModelIndex top = view->indexAt(QPoint(1, 1));
                    step = 3 * (top.isValid() ? view->visualRect(top).height() : view->sizeHintForRow(0));
                }
                QScrollBar *bar = view->verticalScrollBar();
                bar->setValue(bar->value() + (delta <= 0 ? step : -step));
            }
            return true;
        }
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
        if (target && target->window() == this && wheel->angleDelta().y() != 0) {
            QWidget *under = QApplication::widgetAt(wheel->globalPosition().toPoint());
            if (!under || under->window() != this)
                under = target;
            if (FormMouseWheel(under, wheel->angleDelta().y()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
