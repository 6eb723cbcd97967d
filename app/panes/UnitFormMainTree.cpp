// The navigation tree of the main window: fixed nodes, gauge nodes, folder
// nodes that follow the disk, docking of the matching pane and the folder
// watchers.
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitAppTexts.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMainImpl.h"
#include "app/shell/UnitPrompts.h"
#include "app/panes/UnitTreeViewMain.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/files/UnitUtilsFolders.h"
#include "core/folders/UnitThreadDirectory.h"
#include "controls/UnitUIHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

using namespace FormMainImpl;

// ---- Navigation tree ----------------------------------------------------------

void TFormMain::BuildTreeRoots()
{
    TreeViewMain->setUpdatesEnabled(false);
    TreeViewMain->blockSignals(true);
    TreeViewMain->clear();
    TreeViewMain->blockSignals(false);
    QString root = GetStorageRoot();
    root.chop(1);
    auto make = [](QTreeWidgetItem *parent, const QString &text, int image) {
        auto *node = new QTreeWidgetItem(parent, {text});
        node->setIcon(0, NodeIcon(image));
        node->setData(0, ImageRole, image);
        return node;
    };
    RootNode = make(nullptr, QFileInfo(root).fileName(), 0);
    TreeViewMain->addTopLevelItem(RootNode);
    GaugesNode = make(RootNode, LoadResString(SMyGauges), 1);
    ReportsNode = make(RootNode, LoadResString(SReports), 3);
    SearchNode = make(RootNode, LoadResString(SSearch), 11);
    DataNode = make(RootNode, LoadResString(SData), 4);
    TreeViewMain->setUpdatesEnabled(true);
}

void TFormMain::BuildGaugeNodes()
{
    qDeleteAll(GaugesNode->takeChildren());
    int count = 0;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        count = gauges.Count();
        for (int i = 0; i < count; ++i) {
            TGaugeItem *gauge = gauges.GetItem(i);
            auto *node = new QTreeWidgetItem(GaugesNode, {gauge->Description});
            node->setIcon(0, NodeIcon(1));
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            gauge->TreeNode = node;
        }
    }
    for (int i = 0; i < count; ++i)
        CreateGaugePanel(i);
    GaugesNode->setExpanded(true);
}

void TFormMain::CreateGaugePanel(int index)
{
    TGaugeList &gauges = GaugeList();
    QObject *old = nullptr;
    QString description;
    {
        std::lock_guard lock(gauges.LockObject());
        if (index < 0 || index >= gauges.Count())
            return;
        old = gauges.GetItem(index)->CommsForm;
        gauges.GetItem(index)->CommsForm = nullptr;
        description = gauges.GetItem(index)->Description;
    }
    delete old;
    // The connection panel stands in with the gauge's name until it exists.
    auto *panel = new QLabel(description);
    panel->setObjectName(QStringLiteral("FormGaugeComms"));
    panel->setAlignment(Qt::AlignCenter);
    std::lock_guard lock(gauges.LockObject());
    if (index < gauges.Count())
        gauges.GetItem(index)->CommsForm = panel;
    else
        delete panel;
}

void TFormMain::FreeGaugePanels()
{
    TGaugeList &gauges = GaugeList();
    std::vector<QObject *> panels;
    {
        std::lock_guard lock(gauges.LockObject());
        for (int i = 0; i < gauges.Count(); ++i)
            if (gauges.GetItem(i)->CommsForm)
                panels.push_back(gauges.GetItem(i)->CommsForm);
    }
    for (QObject *panel : panels) {
        if (panel == FDocked)
            Undock(FDocked);
        delete panel;
    }
    std::lock_guard lock(gauges.LockObject());
    gauges.Clear();
}

bool TFormMain::IsDataNode(const QTreeWidgetItem *node) const
{
    for (; node; node = node->parent())
        if (node == DataNode)
            return true;
    return false;
}

QString TFormMain::GetNodePath(const QTreeWidgetItem *node) const
{
    if (!node || node == DataNode)
        return GetDataFolder();
    return GetNodePath(node->parent()) + node->text(0) + u'/';
}

QTreeWidgetItem *TFormMain::FindFolderNode(const QString &basePath, const QString &targetPath,
                                           QTreeWidgetItem *start) const
{
    if (!start)
        return nullptr;
    const QString base = FolderSlash(basePath);
    const QString target = FolderSlash(targetPath);
    if (!target.startsWith(base))
        return nullptr;
    const QString relative = target.mid(base.size());
    if (relative.isEmpty())
        return start;
    const int slash = relative.indexOf(u'/');
    if (slash < 0)
        return nullptr;
    const QString first = relative.left(slash);
    for (int i = 0; i < start->childCount(); ++i) {
        QTreeWidgetItem *child = start->child(i);
        if (child->text(0) == first && !child->data(0, PlaceholderRole).toBool())
            if (QTreeWidgetItem *found = FindFolderNode(base + first + u'/', target, child))
                return found;
    }
    return nullptr;
}

void TFormMain::SortChildren(QTreeWidgetItem *node)
{
    // Taking the children out and back would move the selection to the
    // parent and select it: the tree would show another folder.
    node->sortChildren(0, Qt::AscendingOrder);
}

void TFormMain::SyncFolderNode(const QString &pathIn, bool recurse)
{
    const QString path = FolderSlash(pathIn);
    QTreeWidgetItem *node = FindFolderNode(GetDataFolder(), path, DataNode);
    if (!node)
        return;
    TFileList entries;
    ScanFolder(path, entries);
    entries.DeleteType(FileTypes::Other);
    entries.DeleteType(FileTypes::SingleBatch);
    entries.DeleteType(FileTypes::MultiBatch);
    entries.DeleteType(FileTypes::ClimateBatch);
    entries.DeleteType(FileTypes::Report);
    entries.Sort(0, 1);
    QStringList names;
    for (int i = 0; i < entries.Count(); ++i) {
        QString name = entries.GetItem(i)->FileName;
        if (name.endsWith(u'/'))
            name.chop(1);
        names << QFileInfo(name).fileName();
    }
    TreeViewMain->setUpdatesEnabled(false);
    QTreeWidgetItem *current = TreeViewMain->currentItem();
    for (int i = node->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *child = node->child(i);
        const int found = child->data(0, PlaceholderRole).toBool() ? -1 : names.indexOf(child->text(0));
        if (found < 0) {
            if (child->data(0, PlaceholderRole).toBool() && !recurse && node->isExpanded() == false)
                continue; // a collapsed node keeps its expand button
            bool holdsCurrent = false;
            for (QTreeWidgetItem *c = current; c; c = c->parent())
                holdsCurrent |= c == child;
            if (holdsCurrent)
                TreeViewMain->setCurrentItem(node);
            delete node->takeChild(i);
        } else {
            names.removeAt(found);
        }
    }
    for (const QString &name : names) {
        auto *child = new TFolderNode(node, {name});
        child->setIcon(0, NodeIcon(5));
        child->setData(0, ImageRole, 5);
        child->setFlags(child->flags() | Qt::ItemIsEditable);
    }
    // A folder node without a placeholder or real children shows no button.
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (node->child(i)->data(0, PlaceholderRole).toBool() && node->childCount() > 1)
            delete node->takeChild(i);
    if (node->isExpanded())
        SortChildren(node);
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        if (child->data(0, PlaceholderRole).toBool())
            continue;
        const QString childPath = path + child->text(0) + u'/';
        if (child->isExpanded()) {
            if (recurse)
                SyncFolderNode(childPath, true);
        } else if (child->childCount() == 0 && HasSubfolders(childPath)) {
            auto *placeholder = new QTreeWidgetItem(child);
            placeholder->setData(0, PlaceholderRole, true);
            placeholder->setFlags(Qt::NoItemFlags);
        }
    }
    TreeViewMain->setUpdatesEnabled(true);
}

void TFormMain::SyncFolderPath(const QString &basePath, const QString &targetPath)
{
    QString base = FolderSlash(basePath);
    const QString target = FolderSlash(targetPath);
    while (target.startsWith(base)) {
        const QString relative = target.mid(base.size());
        const int slash = relative.indexOf(u'/');
        if (slash < 0)
            break;
        base += relative.left(slash) + u'/';
        SyncFolderNode(base, false);
    }
}

void TFormMain::TreeViewMainExpanding(QTreeWidgetItem *node)
{
    if (!IsDataNode(node))
        return;
    const Qt::CursorShape previous = SetScreenCursor(Qt::WaitCursor);
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (node->child(i)->data(0, PlaceholderRole).toBool())
            delete node->takeChild(i);
    SyncFolderNode(GetNodePath(node), true);
    SetScreenCursor(previous);
}

bool TFormMain::RenameTreeNode(QTreeWidgetItem *node, const QString &text)
{
    if (!node || text.isEmpty() || text == node->text(0))
        return false;
    if (IsDataNode(node) && node != DataNode) {
        QString oldPath = GetNodePath(node);
        oldPath.chop(1);
        const QString newPath = QFileInfo(oldPath).path() + u'/' + text;
        if (QFileInfo::exists(newPath) || !QDir().rename(oldPath, newPath)) {
            ShowError(LoadResString(SFolderExists));
            TreeViewMain->setCurrentItem(node);
            TreeViewMain->editItem(node);
            return false;
        }
        node->setText(0, text);
        if (node->parent())
            SortChildren(node->parent());
        TreeViewMain->scrollToItem(node);
        TreeViewMain->setCurrentItem(node);
        SelectDataFolder(node);
        UpdateSelectedCaption();
        return true;
    }
    if (node->parent() == GaugesNode) {
        {
            TGaugeList &gauges = GaugeList();
            std::lock_guard lock(gauges.LockObject());
            for (int i = 0; i < gauges.Count(); ++i)
                if (gauges.GetItem(i)->TreeNode == node)
                    gauges.GetItem(i)->Description = text;
        }
        try {
            SaveGauges();
        } catch (const std::exception &e) {
            ShowError(QString::fromUtf8(e.what()));
        }
        node->setText(0, text);
        UpdateSelectedCaption();
        return true;
    }
    return false;
}

int TFormMain::SelectedGaugeIndex() const
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node)
        return -1;
    TGaugeList &gauges = GaugeList();
    std::lock_guard lock(gauges.LockObject());
    return gauges.IndexOfTreeNode(node);
}

void TFormMain::TreeViewMainChange(QTreeWidgetItem *node)
{
    setUpdatesEnabled(false);
    UpdateSelectedCaption();
    if (!(FormLocal && FDocked == FormLocal && IsDataNode(node)))
        DockPanelForNode();
    if (FormLocal)
        FormLocal->SetSearchMode(node && node == SearchNode);
    if (node && IsDataNode(node))
        SelectDataFolder(node);
    UpdateActions();
    setUpdatesEnabled(true);
}

void TFormMain::Dock(QWidget *form)
{
    if (!form || FDocked == form)
        return;
    Undock(FDocked);
    form->setParent(PanelInfoView);
    PanelInfoView->layout()->addWidget(form);
    form->show();
    FDocked = form;
}

void TFormMain::Undock(QWidget *form)
{
    if (!form)
        return;
    form->hide();
    PanelInfoView->layout()->removeWidget(form);
    form->setParent(nullptr);
    if (FDocked == form)
        FDocked = nullptr;
}

void TFormMain::DockPanelForNode()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    Undock(FDocked);
    if (!node)
        return;
    QWidget *panel = nullptr;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const int index = gauges.IndexOfTreeNode(node);
        if (index >= 0)
            panel = qobject_cast<QWidget *>(gauges.GetItem(index)->CommsForm);
    }
    if (panel)
        Dock(panel);
    else if (node == GaugesNode)
        Dock(FormRowanMonitor);
    else if (node == ReportsNode)
        Dock(FormReports);
    else if ((node == SearchNode || IsDataNode(node)) && FormLocal)
        Dock(FormLocal);
}

void TFormMain::RefreshReportsList()
{
    auto *list = static_cast<QListWidget *>(FormReports);
    list->clear();
    for (int i = 0; i < BarReports.Count(); ++i)
        list->addItem(QFileInfo(BarReports.GetItem(i)->FileName).completeBaseName());
    const QDir custom(GetCustomReportsFolder());
    for (const QString &name : custom.entryList({QStringLiteral("*.tsr")}, QDir::Files, QDir::Name))
        list->addItem(QFileInfo(name).completeBaseName());
}

void TFormMain::SelectDataFolder(QTreeWidgetItem *node)
{
    const QString parent = node == DataNode ? GetStorageRoot() : GetNodePath(node->parent());
    const QString folder = GetNodePath(node);
    if (FormLocal) {
        FormLocal->Folder = folder;
        FormLocal->ReloadFileList();
    }
    WatchFolders(parent, folder);
    // What changes before a new watch is open is seen by one more reload.
    if (FormLocal)
        FormLocal->ReloadPending = true;
}

void TFormMain::WatchFolders(const QString &parentFolder, const QString &selectedFolder)
{
    const QString paths[2] = {parentFolder, selectedFolder};
    for (int tag = 0; tag < 2; ++tag) {
        if (FWatchers[tag]) {
            // Re-targeting restarts the watch; the same folder keeps its own.
            if (FWatchers[tag]->GetPath() != paths[tag])
                FWatchers[tag]->SetPath(paths[tag]);
        } else {
            FWatchers[tag] = std::make_unique<TThreadDirectory>(this, paths[tag], tag);
            FWatchers[tag]->Start();
        }
    }
}

void TFormMain::StopFolderWatchers()
{
    for (auto &watcher : FWatchers) {
        if (watcher) {
            watcher->Terminate();
            watcher->Wake();
            watcher->WaitFor();
            watcher.reset();
        }
    }
}

TThreadDirectory *TFormMain::FolderWatcher(int tag) const
{
    return tag >= 0 && tag < 2 ? FWatchers[tag].get() : nullptr;
}

QString TFormMain::SelectedCaption() const
{
    return LabelSelected->text();
}

void TFormMain::UpdateSelectedCaption()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node) {
        LabelSelected->clear();
        ImageSelected->clear();
        return;
    }
    const QIcon icon = node->icon(0);
    if (icon.isNull())
        ImageSelected->clear();
    else
        ImageSelected->setPixmap(icon.pixmap(16, 16));
    if (IsDataNode(node) && node != DataNode) {
        QString relative = GetNodePath(node).mid(GetStorageRoot().size());
        relative.chop(1);
        LabelSelected->setText(relative);
    } else {
        LabelSelected->setText(node->text(0));
    }
}

QObject *TFormMain::SelectedGaugePanel() const
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node)
        return nullptr;
    TGaugeList &gauges = GaugeList();
    std::lock_guard lock(gauges.LockObject());
    const int index = gauges.IndexOfTreeNode(node);
    return index >= 0 ? gauges.GetItem(index)->CommsForm : nullptr;
}
