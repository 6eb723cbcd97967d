// Files dragged onto the navigation tree, folders dragged out of it, and
// folders cut, copied and pasted through the clipboard.
#include "app/shell/UnitFormMain.h"

#include "app/shell/UnitFormMainImpl.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/shell/UnitLogApp.h"
#include "app/panes/UnitDropEffect.h"
#include "app/panes/UnitFileDropTarget.h"
#include "app/panes/UnitTreeViewMain.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/UnitFileDragData.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/text/UnitUtilsNames.h"
#include "core/folders/UnitFolderTree.h"
#include "platform/UnitException.h"

#include <QClipboard>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTreeWidget>

// Drags over the tree, drops on it and clipboard pastes end in one of two ways: files go to
// TransferFilesInto with a target folder, or a single batch file dropped on a live gauge's node is
// linked to that gauge. During a drag, the enter handler stores DragSourceFolder, and each move
// compares it with the folder under the cursor to choose the effect. The drop itself is queued, so
// it runs after the drag has ended. Folders leave the tree through the same mime data, whether
// dragged, copied or cut.
QTreeWidgetItem *TFormMain::DropHighlight() const
{
    return TreeViewMain->DropHighlight();
}

// The type id of the gauge whose node this is, when its type offers live
// readings; empty otherwise. The two locks are never held together.
QString TFormMain::LiveGaugeTypeOfNode(QTreeWidgetItem *node) const
{
    if (!node)
        return QString();
    QString typeId;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const int index = gauges.IndexOfTreeNode(node);
        if (index < 0)
            return QString();
        // Copied out as a string so that the gauge list's lock can end with this block before the
        // type list is locked.
        typeId = gauges.GetItem(index)->GaugeTypeID;
    }
    TGaugeTypeList &types = GaugeTypeList();
    std::lock_guard lock(types.LockObject());
    const TGaugeTypeItem *type = types.Find(typeId);
    return type && type->HasFlag(GaugeTypeFlags::LiveReadings) ? typeId : QString();
}

void TFormMain::DropFileTargetMainEnter(const QStringList &files)
{
    // The first file alone stands for the whole drag, so files gathered from several folders are
    // judged by where the first one lies.
    DragSourceFolder = files.isEmpty() ? QString() : FolderOfDroppedFile(files.first());
}

void TFormMain::DropFileTargetMainLeave()
{
    TreeViewMain->SetDropHighlight(nullptr);
}

Qt::DropAction TFormMain::DropFileTargetMainGetDropEffect(const QStringList &files, Qt::KeyboardModifiers keys,
                                                          const QPoint &pos, Qt::DropActions offered, bool &scroll)
{
    QTreeWidgetItem *node = TreeViewMain->itemAt(pos);
    TreeViewMain->SetDropHighlight(node);
    // The outer 15 pixels ask for scrolling: in a viewport 400 high, y below 15 or above 385. This
    // is set before the early returns, so the tree can scroll even where a drop is refused.
    scroll = pos.y() < 15 || pos.y() > TreeViewMain->viewport()->height() - 15;
    if (!node || files.isEmpty())
        return Qt::IgnoreAction;
    const QString liveType = LiveGaugeTypeOfNode(node);
    // Linking is tried before the folder rules because a gauge's node need not be a data folder.
    // It takes exactly one file, and the answer is a copy since the file stays where it is. A
    // "tse" file is offered to one gauge type only.
    if (!liveType.isEmpty() && files.size() == 1) {
        const QString ext = QFileInfo(files.first()).suffix().toLower();
        if (ext == QLatin1String("tsb") || (ext == QLatin1String("tse") && liveType == QLatin1String("VOSTREL_HOLLY")))
            return Qt::CopyAction;
    }
    if (!IsDataNode(node))
        return Qt::IgnoreAction;
    const QString target = GetNodePath(node);
    // Paths are compared as text. Files already in the target folder are refused, so dropping them
    // back where they came from does nothing.
    if (target == DragSourceFolder || DropIntoDraggedFolder(files, target))
        return Qt::IgnoreAction;
    return ChooseFileDropEffect(DragSourceFolder, target, keys, offered);
}

void TFormMain::DropFileTargetMainDrop(const QStringList &files, const QPoint &pos, Qt::DropAction effect,
                                       const QStringList &names)
{
    // Looked up afresh from the position, because this runs queued and a node kept from the drag
    // might be gone by now. It is null over empty space, which both paths below accept.
    QTreeWidgetItem *node = TreeViewMain->itemAt(pos);
    if (files.size() == 1 && !LiveGaugeTypeOfNode(node).isEmpty()) {
        const QString ext = QFileInfo(files.first()).suffix().toLower();
        if (ext == QLatin1String("tsb") || ext == QLatin1String("tse")) {
            LinkDroppedBatchFile(node, files.first());
            return;
        }
    }
    DropFilesOnFolder(node, files, effect, names);
}

// Returns whether the link was set, not whether it was saved. A "tse" file is accepted by its
// extension alone, while a "tsb" file must load and have standard units; one that can't be read is
// logged and not linked.
bool TFormMain::LinkDroppedBatchFile(QTreeWidgetItem *node, const QString &file)
{
    bool canLink = false;
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("tse")) {
        canLink = true;
    } else if (ext == QLatin1String("tsb")) {
        try {
            TBatchItem batch;
            batch.LoadFromFile(file);
            canLink = batch.HasStandardUnits();
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "dropped batch not read:" << e.what();
        }
    }
    QObject *panel = nullptr;
    bool linked = false;
    if (canLink) {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const int index = gauges.IndexOfTreeNode(node);
        const QString data = gauges.DataFolder;
        // Only files of the Data folder can be linked: a link holds a path below it.
        if (index >= 0 && !data.isEmpty() && file.startsWith(data)) {
            // With a data folder of "C:/Data/", "C:/Data/Lab/a.tsb" is stored as "Lab/a.tsb".
            const QString relative = file.mid(data.size());
            // Comes before the assignment below; the other way round, it could take the new link
            // off again.
            gauges.UnlinkBatchFile(relative);
            gauges.GetItem(index)->BatchFileName = relative;
            panel = gauges.GetItem(index)->CommsForm;
            linked = true;
        }
    }
    // Runs after the gauge list's lock is released, so connecting doesn't hold up others who need
    // the list. Without a link panel is null, the cast gives null and this is passed over.
    if (auto *link = dynamic_cast<IGaugePanelLink *>(panel)) {
        if (link->ConnectionStatus() == 1) {
            if (TThreadGaugeComms *thread = link->Thread())
                thread->SetRequestedMode(1);
        } else if (link->GaugeConnectable()) {
            link->ConnectGauge(1, true);
        }
    }
    // A failed save is shown to the user, but the link stays set in memory and the refresh below
    // still happens.
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    TreeViewMain->SetDropHighlight(nullptr);
    if (TDockedPane *pane = NodePane(TPaneNode::Data)) {
        pane->Reload();
        pane->RefreshView();
    }
    return linked;
}

void TFormMain::DropFilesOnFolder(QTreeWidgetItem *node, const QStringList &files, Qt::DropAction effect,
                                  const QStringList &names)
{
    if (node && IsDataNode(node)) {
        TransferFilesInto(GetNodePath(node), files, names, effect, true);
        return;
    }
    // No folder was hit: the mark is removed and the current folder, if there is one, is selected
    // again.
    TreeViewMain->SetDropHighlight(nullptr);
    if (QTreeWidgetItem *selected = TreeViewMain->currentItem(); selected && IsDataNode(selected))
        SelectDataFolder(selected);
}

// The tree's focus goes first and gives its current item, whatever kind of node that is. Otherwise
// the docked pane's selected folder is searched for from the data node down; null means no folder
// has the focus.
QTreeWidgetItem *TFormMain::FocusedFolderNode() const
{
    if (TreeHasFocus())
        return TreeViewMain->currentItem();
    if (FDocked && FDocked->HasSelectionFocus()) {
        const QString folder = FDocked->SelectedFolder();
        return folder.isEmpty() ? nullptr : FindFolderNode(GetDataFolder(), folder, DataNode);
    }
    return nullptr;
}

namespace FormMainDropImpl {
QString SelectedFolderPath(const TFormMain &main)
{
    QTreeWidgetItem *node = main.TreeViewMain->currentItem();
    // The top data node is left out, so the whole data folder can't be copied, cut or dragged.
    // Callers take an empty path as nothing to do.
    if (!node || !main.IsDataNode(node) || node == main.DataNode)
        return QString();
    QString path = main.GetNodePath(node);
    // Node paths end in a slash, which is cut off here: "C:/Data/Lab/" becomes "C:/Data/Lab".
    path.chop(1);
    return path;
}
} // namespace FormMainDropImpl

using FormMainDropImpl::SelectedFolderPath;

void TFormMain::CopyFolderToClipboard()
{
    const QString path = SelectedFolderPath(*this);
    if (!path.isEmpty())
        QGuiApplication::clipboard()->setMimeData(MakeFileMimeData({path}, false));
}

// Nothing on disk changes yet: the flag only marks the clipboard data as cut, and the paste asks
// PasteEffectOfMimeData what to do with it.
void TFormMain::CutFolderToClipboard()
{
    const QString path = SelectedFolderPath(*this);
    if (!path.isEmpty())
        QGuiApplication::clipboard()->setMimeData(MakeFileMimeData({path}, true));
}

void TFormMain::PasteIntoFolder()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QStringList files = FilesOfMimeData(data);
    if (files.isEmpty())
        return;
    DropFilesOnFolder(TreeViewMain->currentItem(), files, PasteEffectOfMimeData(data));
}

void TFormMain::PasteIntoFilePane()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QStringList files = FilesOfMimeData(data);
    TDockedPane *pane = NodePane(TPaneNode::Data);
    // Empty while the pane shows search results, which belong to no single folder, so pasting
    // there does nothing.
    const QString folder = pane ? pane->PasteFolder() : QString();
    if (files.isEmpty() || folder.isEmpty())
        return;
    TransferFilesInto(FormMainImpl::FolderSlash(folder), files, {}, PasteEffectOfMimeData(data), false);
}

void TFormMain::StartFolderDrag()
{
    const QString path = SelectedFolderPath(*this);
    if (path.isEmpty())
        return;
    // Not deleted here: Qt owns the drag object once it has run, and the drag owns its mime data.
    auto *drag = new QDrag(TreeViewMain);
    drag->setMimeData(MakeFileMimeData({path}));
    // The target moves or copies the folder itself; nothing is left to do here.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

void TFormMain::ConnectTreeDragAndDrop()
{
    TreeViewMain->CanStartDrag = [this] {
        // The same conditions as in SelectedFolderPath, so a drag that is allowed to start also
        // finds a path.
        QTreeWidgetItem *node = TreeViewMain->currentItem();
        return node && IsDataNode(node) && node != DataNode;
    };
    TreeViewMain->OnStartDrag = [this] { StartFolderDrag(); };
    TreeViewMain->Drops->OnDragEnter = [this](const QMimeData *data) { DropFileTargetMainEnter(FilesOfMimeData(data)); };
    TreeViewMain->Drops->OnDragOver = [this](const QMimeData *data, Qt::KeyboardModifiers keys, const QPoint &pos,
                                      Qt::DropActions offered, bool &scroll) {
        return DropFileTargetMainGetDropEffect(FilesOfMimeData(data), keys, pos, offered, scroll);
    };
    TreeViewMain->Drops->OnDragLeave = [this] { DropFileTargetMainLeave(); };
    TreeViewMain->Drops->OnDrop = [this](const QMimeData *data, const QPoint &pos, Qt::DropAction effect) {
        // After the drag has ended: the drop may ask questions and move folders.
        const QStringList files = FilesOfMimeData(data);
        // Files and names are read now, because the mime data belongs to the drag and may be gone
        // when the queued call runs.
        const QStringList names = DropNamesOfMimeData(data);
        QMetaObject::invokeMethod(
            this, [this, files, names, pos, effect] { DropFileTargetMainDrop(files, pos, effect, names); },
            Qt::QueuedConnection);
    };
}

// Both the tree and its viewport stop accepting drops, since a scroll area receives them through
// its viewport. This comes before the handlers, which hold a pointer to this window, are cleared.
void TFormMain::DisconnectTreeDragAndDrop()
{
    TreeViewMain->setAcceptDrops(false);
    TreeViewMain->viewport()->setAcceptDrops(false);
    TreeViewMain->Drops->Clear();
}
