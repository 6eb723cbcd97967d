// The navigation tree of the main window: fixed nodes, gauge nodes, folder
// nodes that follow the disk, docking of the matching pane and the folder
// watchers.
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitAppTexts.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/panes/UnitPaneStandIns.h"
#include "app/shell/UnitFormMainImpl.h"
#include "app/shell/UnitPrompts.h"
#include "app/panes/UnitTreeViewMain.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/files/UnitUtilsFolders.h"
#include "core/folders/UnitThreadDirectory.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/UnitElidedLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

using namespace FormMainImpl;

// ---- Navigation tree ----------------------------------------------------------

void TFormMain::BuildTreeRoots()
{
    TreeViewMain->setUpdatesEnabled(false);
    TreeViewMain->blockSignals(true);
    // Signals are blocked only around clear(), so dropping the old items reports no selection
    // change while the node pointers below are still the old ones.
    TreeViewMain->clear();
    TreeViewMain->blockSignals(false);
    QString root = GetStorageRoot();
    // The storage root ends in a slash, and QFileInfo::fileName() is empty for such a path.
    // Without the last character "/x/store/" gives "store" as the text of the root node.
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

// Works in two passes: the nodes are made under the list's lock, the panels after it is released,
// because CreateGaugePanel takes the same lock itself and may wait for a download thread.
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
            // This pointer ties the gauge to its node; RenameTreeNode compares it to find the
            // gauge whose description must change.
            gauge->TreeNode = node;
        }
    }
    for (int i = 0; i < count; ++i)
        CreateGaugePanel(i);
    GaugesNode->setExpanded(true);
}

// Replaces the panel of one gauge. The list is locked only to copy the gauge's data and later to
// store the new panel; deleting the old panel and building the new one happen between the two
// locks. An index out of range does nothing.
void TFormMain::CreateGaugePanel(int index)
{
    TGaugeList &gauges = GaugeList();
    QObject *old = nullptr;
    QString description;
    QString typeId;
    std::int32_t key = 0;
    {
        std::lock_guard lock(gauges.LockObject());
        if (index < 0 || index >= gauges.Count())
            return;
        old = gauges.GetItem(index)->CommsForm;
        // Cleared under the lock before the panel is deleted, so code that reads CommsForm in the
        // meantime finds null and not a dying panel.
        gauges.GetItem(index)->CommsForm = nullptr;
        description = gauges.GetItem(index)->Description;
        typeId = gauges.GetItem(index)->GaugeTypeID;
        key = gauges.GetItem(index)->GaugeID;
    }
    // The docked panel has to leave the main window's layout, and FDocked has to be emptied,
    // before the object goes away.
    if (old && old == FDocked.data())
        Undock(FDocked);
    if (auto *pane = qobject_cast<TDockedPane *>(old))
        DetachPane(pane);
    delete old; // a panel stops its download thread and waits for it
    // The program's connection panel, given the gauge's key and type; a
    // stand-in with the gauge's name without one.
    TDockedPane *panel = GaugePanelFactory ? GaugePanelFactory(key, typeId) : nullptr;
    if (!panel)
        panel = new TTitledPaneStandIn(QStringLiteral("FormGaugeComms"), description);
    AttachPane(panel);
    {
        std::lock_guard lock(gauges.LockObject());
        // The list may have changed while it was unlocked. If the gauge at index 2 had key 7 and
        // another gauge has since moved to index 2, the keys differ and the new panel is discarded
        // instead of being given to the wrong gauge.
        if (index < gauges.Count() && gauges.GetItem(index)->GaugeID == key) {
            gauges.GetItem(index)->CommsForm = panel;
        } else {
            DetachPane(panel);
            delete panel;
            return;
        }
    }
    if (auto *link = dynamic_cast<IGaugePanelLink *>(panel))
        link->UpdateTreeIcon();
}

// Gathers the panels under the lock but deletes them outside it, since each deletion may wait for
// a thread. The gauges themselves are removed from the list last.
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
        if (panel == FDocked.data())
            Undock(FDocked);
        if (auto *pane = qobject_cast<TDockedPane *>(panel))
            DetachPane(pane);
        delete panel; // a panel stops its download thread and waits for it
    }
    std::lock_guard lock(gauges.LockObject());
    gauges.Clear();
}

// Climbs from the node to the root, so the data node counts as well as everything below it. A null
// node gives false.
bool TFormMain::IsDataNode(const QTreeWidgetItem *node) const
{
    for (; node; node = node->parent())
        if (node == DataNode)
            return true;
    return false;
}

// Builds the path from the node texts, parent first, and always ends it with a slash: with the
// data folder "/s/Data/", node "b" under "a" gives "/s/Data/a/b/". A null parent also ends the
// climb at the data folder, so the result only makes sense for nodes that pass IsDataNode.
QString TFormMain::GetNodePath(const QTreeWidgetItem *node) const
{
    if (!node || node == DataNode)
        return GetDataFolder();
    return GetNodePath(node->parent()) + node->text(0) + u'/';
}

// Looks for the node of targetPath below `start`, which stands for basePath. It searches only
// nodes already in the tree and creates none, so a folder under a branch that was never expanded
// gives null.
QTreeWidgetItem *TFormMain::FindFolderNode(const QString &basePath, const QString &targetPath,
                                           QTreeWidgetItem *start) const
{
    if (!start)
        return nullptr;
    const QString base = FolderSlash(basePath);
    const QString target = FolderSlash(targetPath);
    // Comparing with the closing slash keeps siblings apart: "/d/ab/" does not start with "/d/a/".
    if (!target.startsWith(base))
        return nullptr;
    const QString relative = target.mid(base.size());
    if (relative.isEmpty())
        return start;
    const int slash = relative.indexOf(u'/');
    if (slash < 0)
        return nullptr;
    // One folder name is used up per call. For base "/d/" and target "/d/a/b/" the rest is "a/b/",
    // so child "a" is searched with base "/d/a/", then "b" with "/d/a/b/", where nothing is left
    // and that node is returned.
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

// Brings the children of one folder node in line with the disk. Nodes whose folder still exists
// are kept, so their expansion and selection survive; the others are removed and new folders
// added. With `recurse` the expanded children are synchronized too. A folder without a node in the
// tree is ignored.
void TFormMain::SyncFolderNode(const QString &pathIn, bool recurse)
{
    const QString path = FolderSlash(pathIn);
    QTreeWidgetItem *node = FindFolderNode(GetDataFolder(), path, DataNode);
    if (!node)
        return;
    TFileList entries;
    ScanFolder(path, entries);
    // The file types named here are taken out of the scan; every entry that remains becomes a
    // child node.
    entries.DeleteType(FileTypes::Other);
    entries.DeleteType(FileTypes::SingleBatch);
    entries.DeleteType(FileTypes::MultiBatch);
    entries.DeleteType(FileTypes::ClimateBatch);
    entries.DeleteType(FileTypes::Report);
    entries.Sort(0, 1);
    QStringList names;
    for (int i = 0; i < entries.Count(); ++i) {
        QString name = entries.GetItem(i)->FileName;
        // A closing slash must go first, because fileName() would return an empty string for such
        // a name.
        if (name.endsWith(u'/'))
            name.chop(1);
        names << QFileInfo(name).fileName();
    }
    TreeViewMain->setUpdatesEnabled(false);
    QTreeWidgetItem *current = TreeViewMain->currentItem();
    // Goes backwards, as taking a child out shifts the indexes of those after it.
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
            // Names that already have a node are struck off, so what is left after the loop is
            // new. With "a", "b", "c" on the disk and "a", "x" in the tree, "x" goes and "b" and
            // "c" are added.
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
    // New nodes are appended at the end, so an expanded node is sorted again. A collapsed one
    // shows no children and waits for a sync that finds it expanded.
    if (node->isExpanded())
        SortChildren(node);
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        if (child->data(0, PlaceholderRole).toBool())
            continue;
        const QString childPath = path + child->text(0) + u'/';
        // An expanded child already has its real children and is read again only on request. A
        // collapsed, empty child is merely asked whether subfolders exist, which spares reading
        // whole branches in advance.
        if (child->isExpanded()) {
            if (recurse)
                SyncFolderNode(childPath, true);
        } else if (child->childCount() == 0 && HasSubfolders(childPath)) {
            // The dummy child makes the tree draw an expand button. It has no flags, so it can't
            // be selected or edited, and TreeViewMainExpanding removes it before the real folders
            // are read.
            auto *placeholder = new QTreeWidgetItem(child);
            placeholder->setData(0, PlaceholderRole, true);
            placeholder->setFlags(Qt::NoItemFlags);
        }
    }
    TreeViewMain->setUpdatesEnabled(true);
}

// Synchronizes each folder below basePath down to targetPath, but not basePath itself. For "/d/"
// and "/d/a/b/" these are "/d/a/" and then "/d/a/b/". The order is needed because SyncFolderNode
// skips a folder whose node doesn't exist yet, and the step above creates it.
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
    // Placeholders go before the sync, which then fills the node with the folders found on the
    // disk.
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (node->child(i)->data(0, PlaceholderRole).toBool())
            delete node->takeChild(i);
    SyncFolderNode(GetNodePath(node), true);
    SetScreenCursor(previous);
}

// Renames a data folder on the disk or a gauge in the list, and returns true only when the new
// name was taken over. The fixed nodes, the data node among them, can't be renamed here; empty or
// unchanged text is refused as well.
bool TFormMain::RenameTreeNode(QTreeWidgetItem *node, const QString &text)
{
    if (!node || text.isEmpty() || text == node->text(0))
        return false;
    if (IsDataNode(node) && node != DataNode) {
        // Must be read before setText, since GetNodePath derives the path from the node texts.
        QString oldPath = GetNodePath(node);
        oldPath.chop(1);
        // Only the last part changes: "/s/Data/a/b" renamed to "c" becomes "/s/Data/a/c".
        const QString newPath = QFileInfo(oldPath).path() + u'/' + text;
        // The disk comes first. When the target exists or the rename fails, the node keeps its old
        // text and its editor is opened again for another try.
        if (QFileInfo::exists(newPath) || !QDir().rename(oldPath, newPath)) {
            ShowError(LoadResString(SFolderExists));
            TreeViewMain->setCurrentItem(node);
            TreeViewMain->editItem(node);
            return false;
        }
        node->setText(0, text);
        if (node->parent())
            SortChildren(node->parent());
        // Every attached pane is told, gauge panels included, so that paths held under the old
        // folder can follow.
        for (TDockedPane *pane : AttachedPanes())
            pane->FolderRenamed(oldPath + u'/', newPath + u'/');
        TreeViewMain->scrollToItem(node);
        TreeViewMain->setCurrentItem(node);
        // Shows the folder under its new path and points the watchers at it.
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
        // A failed save is reported but doesn't undo the rename: the description and the node keep
        // the new text, and the result is still true.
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

// Returns -1 when nothing or no gauge node is selected. The lock ends with the call, so the index
// holds only as long as the list isn't changed.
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
    // Moving between data folders leaves the docked data pane where it is, which avoids a hide and
    // show for each folder; only its folder changes further down.
    TDockedPane *data = NodePane(TPaneNode::Data);
    if (!(data && FDocked == data && IsDataNode(node)))
        DockPanelForNode();
    // The search and data nodes may share one pane. Remembering the panes already told keeps
    // SetSearchMode to one call for each.
    QList<TDockedPane *> told;
    for (TPaneNode kind : {TPaneNode::Search, TPaneNode::Data})
        if (TDockedPane *pane = NodePane(kind); pane && !told.contains(pane)) {
            pane->SetSearchMode(node && node == SearchNode);
            told << pane;
        }
    // The toolbar shows the node's own buttons.
    if (node == GaugesNode)
        ShowGaugesTools();
    else if (node == ReportsNode)
        ShowReportsTools();
    else if (node && (node == SearchNode || IsDataNode(node)))
        ShowFolderTools();
    else if (node && SelectedGaugeIndex() >= 0)
        ShowGaugeTools();
    else
        ShowRootTools();
    // Comes after docking, so the data pane is already in place when it is given the folder.
    if (node && IsDataNode(node))
        SelectDataFolder(node);
    UpdateActions();
    setUpdatesEnabled(true);
}

// ---- Docked panes ---------------------------------------------------------------

void TFormMain::SetNodePane(TPaneNode node, TDockedPane *pane)
{
    // One pane may serve several nodes. The slot is therefore changed first, and the old pane is
    // released only if no other slot still holds it.
    QPointer<TDockedPane> &slot = FNodePanes[static_cast<int>(node)];
    TDockedPane *old = slot.data();
    if (old == pane)
        return;
    slot = pane;
    if (pane) {
        AttachPane(pane);
        if (PopupMenuLocal)
            BuildFilePanePopup();
        // The node is captured, so a pane shared by two nodes refreshes the tools of both.
        // DetachPane cuts this connection too, as the form is its context object.
        connect(pane, &TDockedPane::PaneActionsChanged, this, [this, node] {
            AttachPaneTools(node);
            if (FShown)
                BuildMainMenu();
        });
    }
    AttachPaneTools(node);
    if (old && !NodePanes().contains(old)) {
        // Noted before Undock, which empties FDocked; the value is needed again below to put the
        // new pane in the old one's place.
        const bool wasDocked = old == FDocked.data();
        if (wasDocked)
            Undock(old);
        DetachPane(old);
        // Only panes held in FOwnedPanes are released here; for others the form merely lets go of
        // the connection.
        for (auto it = FOwnedPanes.begin(); it != FOwnedPanes.end(); ++it)
            if (it->get() == old) {
                FOwnedPanes.erase(it);
                break;
            }
        if (wasDocked && pane)
            DockPanelForNode();
    }
}

TDockedPane *TFormMain::NodePane(TPaneNode node) const
{
    // The slot is a QPointer, so a pane deleted elsewhere reads as null here.
    return FNodePanes[static_cast<int>(node)].data();
}

QList<TDockedPane *> TFormMain::NodePanes() const
{
    QList<TDockedPane *> panes;
    for (const QPointer<TDockedPane> &pane : FNodePanes)
        if (pane && !panes.contains(pane.data()))
            panes << pane.data();
    return panes;
}

// Node panes and gauge panels together, each listed once. The pointers are handed out after the
// lock is released, so use them at once and don't store them.
QList<TDockedPane *> TFormMain::AttachedPanes() const
{
    QList<TDockedPane *> panes = NodePanes();
    TGaugeList &gauges = GaugeList();
    std::lock_guard lock(gauges.LockObject());
    for (int i = 0; i < gauges.Count(); ++i)
        if (auto *panel = qobject_cast<TDockedPane *>(gauges.GetItem(i)->CommsForm); panel && !panes.contains(panel))
            panes << panel;
    return panes;
}

// May be called again for a pane that already serves another node; the unique connections keep its
// signals from arriving twice.
void TFormMain::AttachPane(TDockedPane *pane)
{
    pane->SetHost(this);
    connect(pane, &TDockedPane::SelectionChanged, this, &TFormMain::UpdateActions, Qt::UniqueConnection);
    connect(pane, &TDockedPane::FolderRequested, this, &TFormMain::PaneFolderRequested, Qt::UniqueConnection);
    connect(pane, &TDockedPane::FilesChanged, this, &TFormMain::PaneFilesChanged, Qt::UniqueConnection);
    connect(pane, &TDockedPane::PaneRenamedFolder, this, &TFormMain::PaneRenamedFolder, Qt::UniqueConnection);
}

void TFormMain::DetachPane(TDockedPane *pane)
{
    disconnect(pane, nullptr, this, nullptr);
    pane->SetHost(nullptr);
}

// Shows one pane at a time in the info panel. A null pane changes nothing, so callers can pass an
// empty node slot directly.
void TFormMain::Dock(TDockedPane *pane)
{
    if (!pane || FDocked == pane)
        return;
    Undock(FDocked);
    pane->setParent(PanelInfoView);
    PanelInfoView->layout()->addWidget(pane);
    pane->show();
    FDocked = pane;
    // Called last, when the pane is visible and FDocked already names it.
    pane->PaneShown();
}

void TFormMain::Undock(TDockedPane *pane)
{
    if (!pane)
        return;
    pane->hide();
    PanelInfoView->layout()->removeWidget(pane);
    // Without a parent the pane no longer belongs to the info panel and isn't deleted along with
    // it.
    pane->setParent(nullptr);
    if (FDocked == pane)
        FDocked = nullptr;
    pane->PaneHidden();
}

// Clears the info panel, then docks the pane of the current node. Gauge panels are looked up
// first, then the fixed nodes; the root node has no pane and leaves the panel empty.
void TFormMain::DockPanelForNode()
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    Undock(FDocked);
    if (!node)
        return;
    TDockedPane *panel = nullptr;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const int index = gauges.IndexOfTreeNode(node);
        if (index >= 0)
            panel = qobject_cast<TDockedPane *>(gauges.GetItem(index)->CommsForm);
    }
    if (panel)
        Dock(panel);
    else if (node == GaugesNode)
        Dock(NodePane(TPaneNode::Gauges));
    else if (node == ReportsNode)
        Dock(NodePane(TPaneNode::Reports));
    else if (node == SearchNode)
        Dock(NodePane(TPaneNode::Search));
    else if (IsDataNode(node))
        Dock(NodePane(TPaneNode::Data));
}

void TFormMain::PaneFolderRequested(const QString &folderIn)
{
    const QString folder = FolderSlash(folderIn);
    // For "/s/Data/a/b/" this gives "/s/Data/a/"; the last slash is cut first, or path() would
    // return the folder itself.
    QString parent = folder;
    parent.chop(1);
    parent = QFileInfo(parent).path() + u'/';
    // Expanding the parent's node first gives it its children from the disk.
    if (QTreeWidgetItem *up = FindFolderNode(GetDataFolder(), parent, DataNode))
        up->setExpanded(true);
    if (QTreeWidgetItem *node = FindFolderNode(GetDataFolder(), folder, DataNode))
        TreeViewMain->setCurrentItem(node);
}

void TFormMain::PaneFilesChanged(const QString &folder)
{
    SyncFolderNode(folder, false);
}

// Only updates the tree and the other panes; nothing is renamed on the disk here.
void TFormMain::PaneRenamedFolder(const QString &from, const QString &to)
{
    if (QTreeWidgetItem *node = FindFolderNode(GetDataFolder(), from, DataNode)) {
        QString name = FolderSlash(to);
        name.chop(1);
        node->setText(0, QFileInfo(name).fileName());
        if (node->parent() && IsDataNode(node->parent()))
            SortChildren(node->parent());
    }
    // The pane that sent the signal is left out of the round. On a direct call sender() is null
    // and all panes are told.
    auto *renamer = qobject_cast<TDockedPane *>(sender());
    for (TDockedPane *pane : AttachedPanes())
        if (pane != renamer)
            pane->FolderRenamed(FolderSlash(from), FolderSlash(to));
}

// ---- Services for the panes -------------------------------------------------------

bool TFormMain::TreeHasSelection() const
{
    return TreeViewMain->currentItem() != nullptr;
}

void TFormMain::SyncTreeFolder(const QString &folder, bool onlyWhenBare)
{
    QTreeWidgetItem *node = FindFolderNode(GetDataFolder(), folder, DataNode);
    // With onlyWhenBare a node that has any child, even a placeholder, is left alone.
    if (node && (!onlyWhenBare || node->childCount() == 0))
        SyncFolderNode(folder, false);
}

// Goes through SelectDataFolder, so the data pane reloads as well. A watcher still running on the
// same folder is kept; one that was stopped is created anew.
void TFormMain::RestartFolderWatchers()
{
    if (QTreeWidgetItem *selected = TreeViewMain->currentItem(); selected && IsDataNode(selected))
        SelectDataFolder(selected);
}

// Gives the gauge's own key, which, unlike its index, doesn't shift when the list changes; -1 when
// no gauge is selected.
std::int32_t TFormMain::SelectedGaugeKey() const
{
    QTreeWidgetItem *node = TreeViewMain->currentItem();
    if (!node)
        return -1;
    TGaugeList &gauges = GaugeList();
    std::lock_guard lock(gauges.LockObject());
    const int index = gauges.IndexOfTreeNode(node);
    return index >= 0 ? gauges.GetItem(index)->GaugeID : -1;
}

void TFormMain::SelectDataFolder(QTreeWidgetItem *node)
{
    // The data node's parent in the tree isn't a data folder, so the storage root is watched in
    // its place.
    const QString parent = node == DataNode ? GetStorageRoot() : GetNodePath(node->parent());
    const QString folder = GetNodePath(node);
    TDockedPane *pane = NodePane(TPaneNode::Data);
    if (pane)
        pane->ShowFolder(folder);
    WatchFolders(parent, folder);
    // What changes before a new watch is open is seen by one more reload.
    if (pane)
        pane->FolderChanged(folder);
}

void TFormMain::WatchFolders(const QString &parentFolder, const QString &selectedFolder)
{
    // Tag 0 watches the parent, tag 1 the folder itself. Going from "/s/Data/a/" to "/s/Data/b/"
    // keeps tag 0 on "/s/Data/" and re-targets only tag 1.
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
            // The order matters: the thread is asked to end, then woken so it can notice, and
            // waited for before its object is destroyed. The emptied slot lets WatchFolders start
            // a new one later.
            watcher->Terminate();
            watcher->Wake();
            watcher->WaitFor();
            watcher.reset();
        }
    }
}

TThreadDirectory *TFormMain::FolderWatcher(int tag) const
{
    // Null for a tag other than 0 and 1, and also while no watcher is running.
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
        // Shown relative to the storage root: with the root "/s/", the folder "/s/Data/a/" reads
        // "Data/a".
        QString relative = GetNodePath(node).mid(GetStorageRoot().size());
        relative.chop(1);
        LabelSelected->setText(relative);
    } else {
        LabelSelected->setText(node->text(0));
    }
}

// Null when no gauge is selected or the gauge has no panel at the moment.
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
