// The file pane's drag and drop: its selected entries dragged out to the
// tree, to itself or to other programs, and files dragged in from anywhere
// copied or moved into the listed folder or into a folder entry. The copy
// or move itself is the window's (TransferFiles): on a thread with the
// please-wait window and Cancel, the folder watchers stopped meanwhile.
#include "app/panes/UnitFormLocal.h"

#include "app/panes/UnitDropEffect.h"
#include "app/panes/UnitFileDropTarget.h"
#include "app/panes/UnitFileListModel.h"
#include "controls/misc/UnitFileDragData.h"

#include <QDrag>
#include <QMimeData>

namespace FormLocalDropImpl {

// The folder a drop on `entry` goes to (trailing '/'): the entry's own
// folder when it is a folder entry, else `listed`.
QString DropFolderOf(const TFileItem *entry, const QString &listed)
{
    if (!entry || entry->FileType != FileTypes::Folder)
        return listed;
    return entry->FileName.endsWith(u'/') ? entry->FileName : entry->FileName + u'/';
}

} // namespace FormLocalDropImpl

using FormLocalDropImpl::DropFolderOf;

QStringList TFormLocal::SelectedPaths() const
{
    QStringList paths;
    for (int row : SelectedRows()) {
        QString path = FileList.GetItem(row)->FileName;
        if (path.endsWith(u'/'))
            path.chop(1);
        paths << path;
    }
    return paths;
}

void TFormLocal::ConnectListDragAndDrop()
{
    ListViewLocal->OnStartDrag = [this] { StartFilesDrag(); };
    TFileDropTarget *drops = ListViewLocal->Drops;
    drops->OnDragEnter = [this](const QMimeData *data) { DropFileTargetLocalEnter(FilesOfMimeData(data)); };
    drops->OnDragOver = [this](const QMimeData *data, Qt::KeyboardModifiers keys, const QPoint &pos,
                               Qt::DropActions offered, bool &scroll) {
        return DropFileTargetLocalGetDropEffect(FilesOfMimeData(data), keys, pos, offered, scroll);
    };
    drops->OnDragLeave = [this] { DropFileTargetLocalLeave(); };
    drops->OnDrop = [this](const QMimeData *data, const QPoint &pos, Qt::DropAction effect) {
        // After the drag has ended: the drop may ask questions and move files.
        const QStringList files = FilesOfMimeData(data);
        const QStringList names = DropNamesOfMimeData(data);
        QMetaObject::invokeMethod(
            this, [this, files, names, pos, effect] { DropFileTargetLocalDrop(files, pos, effect, names); },
            Qt::QueuedConnection);
    };
}

void TFormLocal::StartFilesDrag()
{
    Ready = false;
    const QStringList paths = SelectedPaths();
    Ready = true;
    if (paths.isEmpty())
        return;
    auto *drag = new QDrag(ListViewLocal);
    drag->setMimeData(MakeFileMimeData(paths));
    // What the target does reaches the pane through the folder watcher.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

void TFormLocal::DropFileTargetLocalEnter(const QStringList &files)
{
    DragSourceFolder = files.isEmpty() ? QString() : FolderOfDroppedFile(files.first());
}

void TFormLocal::DropFileTargetLocalLeave()
{
    ListViewLocal->SetDropHighlightRow(-1);
}

Qt::DropAction TFormLocal::DropFileTargetLocalGetDropEffect(const QStringList &files, Qt::KeyboardModifiers keys,
                                                            const QPoint &pos, Qt::DropActions offered,
                                                            bool &scroll)
{
    scroll = pos.y() < 15 || pos.y() > ListViewLocal->viewport()->height() - 15;
    const QModelIndex index = ListViewLocal->indexAt(pos);
    const TFileItem *over = index.isValid() ? Entry(index.row()) : nullptr;
    Qt::DropAction effect = Qt::IgnoreAction;
    if (!FSearchMode && !files.isEmpty() && !FFolder.isEmpty()) {
        const QString target = DropFolderOf(over, FFolder);
        if (target != DragSourceFolder && !DropIntoDraggedFolder(files, target))
            effect = ChooseFileDropEffect(DragSourceFolder, target, keys, offered);
    }
    ListViewLocal->SetDropHighlightRow(over && effect != Qt::IgnoreAction ? index.row() : -1);
    return effect;
}

void TFormLocal::DropFileTargetLocalDrop(const QStringList &files, const QPoint &pos, Qt::DropAction effect,
                                         const QStringList &names)
{
    ListViewLocal->SetDropHighlightRow(-1);
    const QModelIndex index = ListViewLocal->indexAt(pos);
    DropFiles(index.isValid() ? index.row() : -1, effect, files, names);
}

void TFormLocal::DropFiles(int index, Qt::DropAction effect, const QStringList &files, const QStringList &names)
{
    if (files.isEmpty() || !Host() || FSearchMode)
        return;
    const QString folder = DropFolderOf(Entry(index), FFolder);
    if (folder.isEmpty())
        return;
    Host()->TransferFiles(files, names, folder, effect);
}
