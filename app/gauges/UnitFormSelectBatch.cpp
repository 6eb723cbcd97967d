/*
 * Dialog for picking a batch file, with a folder tree on the left and the entries of the current
 * folder on the right. Changing the current tree node drives everything else: RefreshList reads
 * that folder into Files, the model displays Files by row, and the actions are enabled again from
 * the selection. Tree and list are kept in step by full folder paths with forward slashes, so
 * nodes and rows are looked up again by path after a rescan. Edited names come back through the
 * event loop once the editor has closed, and only then rename anything on disk. The focus side
 * that was used last decides whether Rename and Delete act on the tree or on the list.
 */
#include "app/gauges/UnitFormSelectBatch.h"

#include "app/shell/UnitAppTexts.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFileNameValidator.h"
#include "app/shell/UnitPrompts.h"
#include "app/shell/UnitStorageFolders.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "controls/UnitUIHelpers.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/batch/UnitClimateBatches.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/text/UnitUtilsNames.h"
#include "core/folders/UnitFolderTree.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace FormSelectBatchImpl {

// Turns backslashes into slashes and makes sure of a trailing one, so folder paths can be compared
// by prefix and extended by plain concatenation: "D:\Data" becomes "D:/Data/".
QString BatchFolder(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Drops one trailing slash but leaves a lone "/" alone. Folder entries carry the slash, and
// QFileInfo::fileName would return an empty name for them.
QString BatchPathNoSlash(QString path)
{
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

class TBatchFolderNode : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Orders without regard to case and falls back to an exact comparison on a tie, so "ABC" and
    // "abc" still have a fixed order and the ordering stays consistent with equality.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = text(0).compare(other.text(0), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text(0) < other.text(0);
    }
};

// Edited names refuse characters no file name can hold; a tree label's
// edit goes to the form (the list's goes through its model).
class TBatchNameDelegate : public QStyledItemDelegate
{
public:
    // Without a callback the edited text goes to the model as usual, which the list uses. With
    // one, the model is left untouched and the callback decides what happens to the text, which
    // the tree uses.
    TBatchNameDelegate(QObject *parent, std::function<void(const QModelIndex &, const QString &)> edited = {})
        : QStyledItemDelegate(parent), FEdited(std::move(edited))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The line edit owns the validator, so it goes away with the editor.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new TFileNameValidator(line));
        return editor;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (!FEdited) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // An unchanged name is dropped here, so closing an editor without typing never starts a
        // rename. The label keeps its old text until the rename on disk has succeeded.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->text() != index.data().toString())
            FEdited(index, line->text());
    }

private:
    std::function<void(const QModelIndex &, const QString &)> FEdited;
};

// Image 0 is the data folder at the root of the tree; every other number gives the plain folder
// icon.
QIcon BatchPickerImage(int image)
{
    return QApplication::style()->standardIcon(image == 0 ? QStyle::SP_DirHomeIcon : QStyle::SP_DirIcon);
}

void ShowPickerError(QWidget *parent, const QString &text)
{
    Prompts().Message(parent, text, QString(), QMessageBox::Ok, TPromptKind::Error);
}

} // namespace FormSelectBatchImpl

using namespace FormSelectBatchImpl;

namespace FormSelectBatchRegistry {
// The first dialog constructed, or null while there is none. It is not an owning pointer.
TFormSelectBatch *Instance = nullptr;
}

TFormSelectBatch *FormSelectBatch()
{
    return FormSelectBatchRegistry::Instance;
}

TFormSelectBatch::TFormSelectBatch(QWidget *parent) : QDialog(parent)
{
    // A second dialog leaves the registered one in place, and the destructor clears the pointer
    // only for the dialog that set it.
    if (!FormSelectBatchRegistry::Instance)
        FormSelectBatchRegistry::Instance = this;
    setObjectName(QStringLiteral("FormSelectBatch"));
    setWindowTitle(LoadResString(SSelectBatchTitle));

    ActionOK = new QAction(LoadResString(SOK), this);
    ActionOK->setObjectName(QStringLiteral("ActionOK"));
    ActionNewFolder = new QAction(LoadResString(SNewFolder), this);
    ActionNewFolder->setObjectName(QStringLiteral("ActionNewFolder"));
    ActionNewBatch = new QAction(LoadResString(SNewBatch), this);
    ActionNewBatch->setObjectName(QStringLiteral("ActionNewBatch"));
    ActionDelete = new QAction(LoadResString(SDelete), this);
    ActionDelete->setObjectName(QStringLiteral("ActionDelete"));
    ActionRename = new QAction(LoadResString(SRename), this);
    ActionRename->setObjectName(QStringLiteral("ActionRename"));
    // The enabled state is worked out afresh at the moment of triggering, so the dialog closes
    // only if the selection is acceptable right now.
    connect(ActionOK, &QAction::triggered, this, [this] {
        ActionOKUpdate();
        if (ActionOK->isEnabled())
            accept();
    });
    connect(ActionNewFolder, &QAction::triggered, this, [this] { ActionNewFolderExecute(); });
    connect(ActionNewBatch, &QAction::triggered, this, [this] { ActionNewBatchExecute(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    connect(ActionRename, &QAction::triggered, this, [this] { ActionRenameExecute(); });
    PopupMenuSelect = new QMenu(this);
    PopupMenuSelect->setObjectName(QStringLiteral("PopupMenuSelect"));
    PopupMenuSelect->addAction(ActionDelete);
    PopupMenuSelect->addAction(ActionRename);
    PopupMenuSelect->addSeparator();
    PopupMenuSelect->addAction(ActionNewBatch);
    PopupMenuSelect->addAction(ActionNewFolder);
    PopupMenuNew = new QMenu(this);
    PopupMenuNew->setObjectName(QStringLiteral("PopupMenuNew"));
    PopupMenuNew->addAction(ActionNewBatch);
    PopupMenuNew->addAction(ActionNewFolder);

    TreeViewDownload = new QTreeWidget(this);
    TreeViewDownload->setObjectName(QStringLiteral("TreeViewDownload"));
    TreeViewDownload->setHeaderHidden(true);
    TreeViewDownload->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeViewDownload->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeViewDownload->setItemDelegate(
        new TBatchNameDelegate(TreeViewDownload, [this](const QModelIndex &index, const QString &text) {
            QTreeWidgetItem *node = TreeViewDownload->itemFromIndex(index);
            // Deferred until the editor has closed, because FolderNodeRenamed rescans the parent
            // folder and may open the editor again for a refused name.
            QTimer::singleShot(0, this, [this, node, text] {
                if (TreeViewDownload->indexFromItem(node).isValid())
                    FolderNodeRenamed(node, text);
            });
        }));
    RootNode = new QTreeWidgetItem(TreeViewDownload, {LoadResString(SData)});
    RootNode->setIcon(0, BatchPickerImage(0));
    // The root stands for the data folder itself, so its label cannot be edited into a rename.
    RootNode->setFlags(RootNode->flags() & ~Qt::ItemIsEditable);

    Model = new TFileListModel(Files, this);
    // False while RefreshList is changing Files, when the model's row count and the entries may
    // disagree.
    Model->IsReady = [this] { return ListReady; };
    // The gauge list stores batch files relative to its data folder, so the prefix is cut off
    // before the lookup: "D:/Data/Lab/a.tsb" is looked up as "Lab/a.tsb". A file outside that
    // folder has no linked gauge. The lock covers both the folder and the lookup.
    Model->LinkedGauge = [this](const QString &path) {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const QString data = gauges.DataFolder;
        return !data.isEmpty() && path.startsWith(data) ? gauges.GaugeNameOfBatchFile(path.mid(data.size()))
                                                        : QString();
    };
    Model->Rename = [this](int row, const QString &text) {
        // After the editor has closed, so that a refused name can reopen it.
        const QString path = row < Files.Count() ? Files.GetItem(row)->FileName : QString();
        // The path is captured instead of the row, because the list may be sorted or rescanned
        // before the timer fires. If the entry has gone by then, nothing is renamed.
        QTimer::singleShot(0, this, [this, path, text] {
            for (int i = 0; i < Files.Count(); ++i)
                if (Files.GetItem(i)->FileName == path) {
                    RenameEntry(i, text);
                    return;
                }
        });
        // Nothing has been renamed at this point; RenameEntry updates the entry and repaints the
        // list itself later.
        return false;
    };
    ListViewLocal = new QTreeView(this);
    ListViewLocal->setObjectName(QStringLiteral("ListViewLocal"));
    ListViewLocal->setModel(Model);
    ListViewLocal->setRootIsDecorated(false);
    ListViewLocal->setItemsExpandable(false);
    ListViewLocal->setUniformRowHeights(true);
    ListViewLocal->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewLocal->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewLocal->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ListViewLocal->setContextMenuPolicy(Qt::CustomContextMenu);
    ListViewLocal->setItemDelegate(new TBatchNameDelegate(ListViewLocal));
    const int widths[] = {175, 95, 120, 160};
    for (int c = 0; c < 4; ++c)
        ListViewLocal->setColumnWidth(c, widths[c]);

    ButtonPopUp = new QPushButton(LoadResString(SNew), this);
    ButtonPopUp->setObjectName(QStringLiteral("ButtonPopUp"));
    ButtonPopUp->setMenu(PopupMenuNew); // opens just below the button
    ButtonOK = new QPushButton(ActionOK->text(), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, ActionOK, &QAction::trigger);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(TreeViewDownload);
    splitter->addWidget(ListViewLocal);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 520});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonPopUp);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    // Each change of the current folder reloads the list, so code that sets the current item needs
    // no RefreshList of its own, unless that item was current already.
    connect(TreeViewDownload, &QTreeWidget::currentItemChanged, this, [this] {
        RefreshList();
        UpdateActions();
    });
    // Expanding rescans the folder and looks one level further down, so that the nodes now
    // becoming visible know whether they have children to expand.
    connect(TreeViewDownload, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { RefreshFolderNode(NodePath(node), true); });
    connect(TreeViewDownload, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuSelect->popup(TreeViewDownload->viewport()->mapToGlobal(pos)); });
    connect(ListViewLocal, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuSelect->popup(ListViewLocal->viewport()->mapToGlobal(pos)); });
    connect(ListViewLocal->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(ListViewLocal, &QAbstractItemView::doubleClicked, this, [this] { ListDoubleClicked(); });
    // Remembers which side was used last. Focus going to another window, such as a popup menu, or
    // to the New button leaves the memory as it is, while the other controls of the dialog reset
    // it and so disable Delete and Rename.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || now->window() != this)
            return;
        if (now == TreeViewDownload || TreeViewDownload->isAncestorOf(now))
            SetFocused(TFocus::Tree);
        else if (now == ListViewLocal || ListViewLocal->isAncestorOf(now))
            SetFocused(TFocus::List);
        else if (now != ButtonPopUp)
            SetFocused(TFocus::None);
    });
    resize(720, 420);
    ApplyUIFont(this);
    UpdateActions();
}

TFormSelectBatch::~TFormSelectBatch()
{
    if (FormSelectBatchRegistry::Instance == this)
        FormSelectBatchRegistry::Instance = nullptr;
}

// The folder the dialog works in, always with a trailing slash. DataFolder overrides the program's
// own data folder when it is set.
QString TFormSelectBatch::Root() const
{
    return BatchFolder(DataFolder.isEmpty() ? GetDataFolder() : DataFolder);
}

// Builds the path from the labels up to the root, so a label must equal the folder's name on disk.
// With the root at "D:/Data/", a node "Old" below "Lab" gives "D:/Data/Lab/Old/". Null and the
// root node both give the root path.
QString TFormSelectBatch::NodePath(const QTreeWidgetItem *node) const
{
    if (!node || node == RootNode || !node->parent())
        return Root();
    return NodePath(node->parent()) + node->text(0) + u'/';
}

// Walks down from the root one path part at a time, comparing names with case. Returns null for a
// path outside the root and also for a folder whose node has not been loaded yet, so callers
// refresh the parent first when they need the node. The root path gives RootNode.
QTreeWidgetItem *TFormSelectBatch::FindFolderNode(const QString &pathIn) const
{
    const QString path = BatchFolder(pathIn);
    const QString root = Root();
    if (!path.startsWith(root))
        return nullptr;
    QTreeWidgetItem *node = RootNode;
    for (const QString &part : path.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (node->child(i)->text(0) == part)
                next = node->child(i);
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

QString TFormSelectBatch::SelectedFolder() const
{
    const QTreeWidgetItem *node = TreeViewDownload->currentItem();
    return node ? NodePath(node) : QString();
}

// Brings the child nodes of one folder in line with the disk. Nodes whose folder still exists are
// kept and not rebuilt, so their expanded state, selection and own children survive. A folder
// without a node is ignored.
void TFormSelectBatch::RefreshFolderNode(const QString &folderIn, bool deep)
{
    const QString folder = BatchFolder(folderIn);
    QTreeWidgetItem *node = FindFolderNode(folder);
    if (!node)
        return;
    TFileList entries;
    ScanFolder(folder, entries);
    QStringList names;
    for (int i = 0; i < entries.Count(); ++i)
        if (entries.GetItem(i)->FileType == FileTypes::Folder)
            names << QFileInfo(BatchPathNoSlash(entries.GetItem(i)->FileName)).fileName();
    // Runs backwards because removing a child shifts the ones after it. Every match is struck from
    // names, leaving just the new folders: with nodes A, B, C and folders A, C, D on disk, B is
    // deleted and D remains to be added.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        const qsizetype found = names.indexOf(node->child(i)->text(0));
        if (found >= 0) {
            names.removeAt(found);
            continue;
        }
        QTreeWidgetItem *gone = node->child(i);
        // If the current item is the vanished node or lies below it, the surviving parent becomes
        // current before the delete. That reloads the list at once, while the old node is still a
        // child, so the reload sees a node with children and does not start another refresh of
        // this folder.
        for (QTreeWidgetItem *c = TreeViewDownload->currentItem(); c; c = c->parent())
            if (c == gone) {
                TreeViewDownload->setCurrentItem(node);
                break;
            }
        delete node->takeChild(i);
    }
    for (const QString &name : names) {
        auto *child = new TBatchFolderNode(node, {name});
        child->setIcon(0, BatchPickerImage(1));
        child->setFlags(child->flags() | Qt::ItemIsEditable);
    }
    // New nodes were appended at the end, so the order is restored once after all of them are in.
    node->sortChildren(0, Qt::AscendingOrder);
    if (deep)
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem *child = node->child(i);
            // A collapsed child gets its direct subfolders listed and no more, while an expanded
            // one is followed further. The scan therefore goes one level beyond what is open in
            // the tree, not through the whole disk tree.
            RefreshFolderNode(folder + child->text(0) + u'/', child->isExpanded());
        }
}

// Reloads the list from the current tree folder. For the same folder the selection and scroll
// position are kept; a different folder starts clean. Without a current node the list is emptied.
void TFormSelectBatch::RefreshList()
{
    ListReady = false;
    int top = -1;
    if (Model->ItemCount() > 0) {
        // The row at the upper edge of the view is noted before the entries change, to be scrolled
        // back to if the row count changes.
        const QModelIndex first = ListViewLocal->indexAt(QPoint(1, 1));
        top = first.isValid() ? first.row() : 0;
    }
    const QTreeWidgetItem *node = TreeViewDownload->currentItem();
    const QString folder = node ? NodePath(node) : QString();
    const bool folderChanged = folder != Files.Folder;
    QStringList remembered;
    if (folderChanged) {
        Model->ResetIconCache();
    } else {
        // The selection is remembered by file name, since additions, deletions and sorting can
        // move an entry to another row.
        for (const QModelIndex &index : ListViewLocal->selectionModel()->selectedRows())
            if (index.row() < Files.Count())
                remembered << Files.GetItem(index.row())->FileName;
    }
    // Selected rows refer to the old entries, so they are dropped before Files is changed.
    ListViewLocal->selectionModel()->clearSelection();
    if (node) {
        Files.SetFolder(folder);
        // The cache is written only when comparing with the disk found a difference.
        if (Files.Reconcile())
            Files.SaveCache();
        Files.Sort(0, 1);
    } else {
        Files.Clear();
        Files.Folder.clear();
    }
    // A new folder resets the list, which closes a caption edit without
    // taking its text.
    if (folderChanged || Model->ItemCount() != Files.Count()) {
        // Skipped when folder and count are both unchanged. The rows then stay valid, an open
        // caption edit survives, and the repaint below shows any changed contents.
        Model->SetItemCount(Files.Count());
        if (!folderChanged && top >= 0 && top < Files.Count()) {
            ListViewLocal->scrollTo(Model->index(Files.Count() - 1, 0));
            ListViewLocal->scrollTo(Model->index(top, 0), QAbstractItemView::PositionAtTop);
        }
    }
    for (int i = 0; i < Files.Count(); ++i)
        if (remembered.contains(Files.GetItem(i)->FileName))
            ListViewLocal->selectionModel()->select(Model->index(i, 0), QItemSelectionModel::Select |
                                                                             QItemSelectionModel::Rows);
    ListReady = true;
    // Column widths are left alone while a caption editor is open in the list. Otherwise they are
    // only raised to the minimum, 175 for the first column and 95 for the others, so wider columns
    // set by the user stay.
    if (!ListViewLocal->viewport()->findChild<QLineEdit *>())
        for (int c = 0; c < 4; ++c)
            ListViewLocal->setColumnWidth(c, std::max(ListViewLocal->columnWidth(c), c == 0 ? 175 : 95));
    Model->RepaintAll();
    // A folder shown for the first time may have no child nodes yet although the list contains
    // subfolders; they are added here so the node can be expanded.
    if (folderChanged && node && node->childCount() == 0) {
        bool folders = false;
        for (int i = 0; i < Files.Count() && !folders; ++i)
            folders = Files.GetItem(i)->FileType == FileTypes::Folder;
        if (folders)
            RefreshFolderNode(folder, false);
    }
    UpdateActions();
}

// The topmost selected row, or -1. The selection model promises no order, so the smallest row is
// searched for. Rows beyond Files are skipped because the model may still hold the previous count
// while RefreshList is at work.
int TFormSelectBatch::SelectedIndex() const
{
    int first = -1;
    for (const QModelIndex &index : ListViewLocal->selectionModel()->selectedRows())
        if (index.row() < Files.Count() && (first < 0 || index.row() < first))
            first = index.row();
    return first;
}

// The path relative to the root, with its extension: "D:/Data/Lab/a.tsb" gives "Lab/a.tsb". Empty
// when nothing is selected or the entry lies outside the root.
QString TFormSelectBatch::SelectedBatchName() const
{
    const int index = SelectedIndex();
    if (index < 0)
        return {};
    const QString path = BatchPathNoSlash(Files.GetItem(index)->FileName);
    const QString root = Root();
    return path.startsWith(root) ? path.mid(root.size()) : QString();
}

// Selects the entry as the only one and, if asked, opens its caption editor. Both paths are
// compared without a trailing slash, so a folder is found with or without one. An entry that is
// not listed leaves the selection as it was.
void TFormSelectBatch::SelectEntry(const QString &path, bool edit)
{
    for (int i = 0; i < Files.Count(); ++i)
        if (BatchPathNoSlash(Files.GetItem(i)->FileName) == BatchPathNoSlash(path)) {
            const QModelIndex index = Model->index(i, 0);
            ListViewLocal->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
            ListViewLocal->scrollTo(index);
            if (edit)
                ListViewLocal->edit(index);
            return;
        }
}

TFormSelectBatch::TFocus TFormSelectBatch::Focused() const
{
    return FFocused;
}

// Records the side without moving the keyboard focus. Callers use it after setFocus, which reports
// no change while the window is inactive.
void TFormSelectBatch::SetFocused(TFocus focus)
{
    FFocused = focus;
    UpdateActions();
}

// OK needs a current folder and a selected entry of the wanted type. Only the topmost selected row
// is looked at.
void TFormSelectBatch::ActionOKUpdate()
{
    const int index = SelectedIndex();
    const bool enabled = TreeViewDownload->currentItem() && index >= 0 &&
                         Files.GetItem(index)->FileType == WantedFileType;
    ActionOK->setEnabled(enabled);
    ButtonOK->setEnabled(enabled);
}

void TFormSelectBatch::UpdateActions()
{
    ActionOKUpdate();
    const QTreeWidgetItem *node = TreeViewDownload->currentItem();
    // Delete and Rename need something on the side used last, and the data folder itself is
    // excluded. The two New actions just need a folder to create in.
    const bool enabled = (FFocused == TFocus::Tree && node && node != RootNode) ||
                         (FFocused == TFocus::List && SelectedIndex() >= 0);
    ActionDelete->setEnabled(enabled);
    ActionRename->setEnabled(enabled);
    ActionNewBatch->setEnabled(node != nullptr);
    ActionNewFolder->setEnabled(node != nullptr);
}

// Loads the tree and opens it at CurrentFile. The root, CurrentFile and the wanted type must
// therefore be set before the dialog is shown.
void TFormSelectBatch::FormShow()
{
    const QString root = Root();
    RefreshFolderNode(root, true);
    RootNode->setExpanded(true);
    RefreshList();
    // The way down to the current file's folder, one level at a time.
    QString folder = CurrentFile.isEmpty() ? root : QFileInfo(CurrentFile).path() + u'/';
    // A trailing slash marks CurrentFile as a folder, which is opened itself and without selecting
    // an entry in the list.
    if (CurrentFile.endsWith(u'/'))
        folder = BatchFolder(CurrentFile);
    QTreeWidgetItem *select = RootNode;
    if (folder.startsWith(root)) {
        QString base = root;
        for (const QString &part : folder.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
            // Each level is scanned before its child is looked up, since deeper nodes may not
            // exist yet. For "D:/Data/Lab/Old/a.tsb" the root is scanned to find Lab, then Lab to
            // find Old. If a folder is missing, the deepest one found is selected.
            RefreshFolderNode(base, false);
            base += part + u'/';
            QTreeWidgetItem *node = FindFolderNode(base);
            if (!node)
                break;
            select = node;
        }
    }
    for (QTreeWidgetItem *p = select->parent(); p; p = p->parent())
        p->setExpanded(true);
    // Setting the item that is already current sends no signal, so the list has to be reloaded by
    // hand in that case.
    if (TreeViewDownload->currentItem() == select)
        RefreshList();
    else
        TreeViewDownload->setCurrentItem(select);
    if (!CurrentFile.isEmpty() && !CurrentFile.endsWith(u'/')) {
        SelectEntry(CurrentFile, false);
        ListViewLocal->setFocus();
    }
    UpdateActions();
}

// Runs on every show, so a dialog that is kept and shown again picks up changes made on disk
// meanwhile.
void TFormSelectBatch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Writes a batch named after its file, with limits preset to 0 and 1 but none of them applied. The
// resolution is asked for once type and units are filled in. Errors raised while saving reach the
// message in ActionNewBatchExecute.
void TFormSelectBatch::WriteNewStandardBatch(const QString &path, std::uint8_t batchType)
{
    TBatchItem batch;
    batch.Name = ExtractFileNameNoExt(path);
    batch.CreationDate = Now();
    batch.UpdateDate = batch.CreationDate;
    batch.MeasureType = 0;
    batch.SetHighLimit(1.0);
    batch.SetNominal(0);
    batch.SetLowLimit(0);
    batch.GaugeHighLimit = 1.0;
    batch.GaugeLowLimit = 0;
    batch.SetHighLimitApplied(false);
    batch.SetNominalApplied(false);
    batch.SetLowLimitApplied(false);
    batch.GaugeTypeID = QStringLiteral("NO_GAUGE");
    batch.BatchType = batchType;
    batch.BatchUnits = std::uint8_t(Settings().GetSetting(QStringLiteral("BatchUnits"))->GetAsInteger());
    batch.BatchResolution = batch.DefaultResolution();
    batch.Tags.Assign(&BatchTagList());
    batch.SaveToFile(path);
}

// Writes one batch for each climate position into a single file, all with the same name and time
// stamp. Returns whether saving succeeded.
bool TFormSelectBatch::WriteNewClimateBatch(const QString &path)
{
    auto batches = std::make_unique<TBatchList>();
    const TDateTime now = Now();
    const auto temperatureUnits = std::uint8_t(Settings().GetSetting(QStringLiteral("BatchUnitsTemp"))->GetAsInteger());
    for (int position = 0; position < ClimateBatch::Count; ++position) {
        TBatchItem *batch = batches->Add();
        batch->Name = ExtractFileNameNoExt(path);
        batch->Description = ClimateBatch::Description(position);
        batch->BatchType = ClimateBatch::BatchType(position);
        batch->CreationDate = now;
        batch->UpdateDate = now;
        batch->TimeStampedReadings = true;
        batch->SetLowLimitApplied(false);
        batch->SetHighLimitApplied(false);
        batch->GaugeTypeID = QStringLiteral("NO_GAUGE");
        switch (position) {
        case ClimateBatch::RH:
            batch->BatchMiscUnits = MiscUnitShortName(batch->BatchType, 3);
            batch->BatchMiscUnitsDesc = MiscUnitLongName(batch->BatchType, 3);
            batch->BatchResolution = 1;
            // This continues the loop over the positions, not just the switch, so the resolution
            // of 1 set above is not replaced by the default one below.
            continue;
        case ClimateBatch::SH: batch->BatchUnits = 7; break;
        // Falls through on purpose: this position has no offset column but shares the temperature
        // units with the remaining ones.
        case ClimateBatch::DeltaT: batch->NoOffsetColumn = true; [[fallthrough]];
        default: batch->BatchUnits = temperatureUnits; break;
        }
        batch->BatchResolution = batch->DefaultResolution();
    }
    TFileItem item;
    item.FileName = path;
    item.FileType = FileTypes::ClimateBatch;
    item.SetBatches(std::move(batches));
    // The batches were built in memory, so the item is marked as loaded before it is saved.
    item.LoadState = LoadStates::Loaded;
    return item.Save();
}

// Creates a batch of the wanted kind under a free name in the current folder, then opens its
// caption so the user can name it.
void TFormSelectBatch::ActionNewBatchExecute()
{
    if (!TreeViewDownload->currentItem())
        return;
    const QString folder = SelectedFolder();
    const bool climate = WantedFileType == FileTypes::ClimateBatch;
    QString path;
    try {
        path = MakeUniqueName(folder, LoadResString(SNewBatch), climate ? QStringLiteral(".tse") : QStringLiteral(".tsb"));
        if (climate) {
            // The climate writer reports failure by its result and the standard one by an
            // exception; throwing here lets one handler show both.
            if (!WriteNewClimateBatch(path))
                throw Exception(LoadResString(SCannotWriteBatch).arg(QDir::toNativeSeparators(path)));
        } else {
            WriteNewStandardBatch(path, NewBatchType);
        }
    } catch (const std::exception &e) {
        ShowPickerError(this, QString::fromUtf8(e.what()));
        return;
    }
    // The new file needs a row before it can be selected and edited.
    RefreshList();
    ListViewLocal->setFocus();
    SetFocused(TFocus::List);
    SelectEntry(path, true);
}

void TFormSelectBatch::ActionNewFolderExecute()
{
    QTreeWidgetItem *node = TreeViewDownload->currentItem();
    if (!node)
        return;
    const QString folder = NodePath(node);
    QString made;
    try {
        // Finding a free name may throw, while mkpath reports failure by its result, so each has
        // its own message.
        made = MakeUniqueName(folder, LoadResString(SNewFolder), QString());
    } catch (const std::exception &e) {
        ShowPickerError(this, QString::fromUtf8(e.what()));
        return;
    }
    if (!QDir().mkpath(made)) {
        ShowPickerError(this, LoadResString(SCannotCreateFolder).arg(QDir::toNativeSeparators(made)));
        return;
    }
    RefreshFolderNode(folder, true);
    // Looked up again by path, because the refresh may have changed the tree.
    node = FindFolderNode(folder);
    if (!node)
        return;
    node->setExpanded(true);
    TreeViewDownload->setFocus();
    // With the focus in the tree, the new folder becomes current and its label is edited there. If
    // the tree did not get the focus, for example in an inactive window, the parent stays current
    // and the name is edited in the list.
    if (TreeViewDownload->hasFocus()) {
        if (QTreeWidgetItem *added = FindFolderNode(made)) {
            TreeViewDownload->setCurrentItem(added);
            TreeViewDownload->scrollToItem(added);
            TreeViewDownload->editItem(added);
        }
    } else {
        RefreshList();
        SelectEntry(made, true);
    }
}

// Only opens an editor. The rename itself follows when the editor closes, through
// FolderNodeRenamed for the tree and RenameEntry for the list. With several rows selected, the
// topmost one is edited.
void TFormSelectBatch::ActionRenameExecute()
{
    UpdateActions();
    if (!ActionRename->isEnabled())
        return;
    if (FFocused == TFocus::Tree) {
        QTreeWidgetItem *node = TreeViewDownload->currentItem();
        if (node && node != RootNode)
            TreeViewDownload->editItem(node);
    } else if (FFocused == TFocus::List) {
        const int index = SelectedIndex();
        if (index >= 0) {
            ListViewLocal->setCurrentIndex(Model->index(index, 0));
            ListViewLocal->edit(Model->index(index, 0));
        }
    }
}

void TFormSelectBatch::ActionDeleteExecute()
{
    UpdateActions();
    if (!ActionDelete->isEnabled())
        return;
    if (FFocused == TFocus::Tree) {
        QTreeWidgetItem *node = TreeViewDownload->currentItem();
        if (!node || node == RootNode)
            return;
        if (Prompts().Message(this, FormatText(LoadResString(SDeleteFolderQuestion), {node->text(0)}), QString(),
                              QMessageBox::Yes | QMessageBox::No, TPromptKind::Question) != QMessageBox::Yes)
            return;
        // Paths and parent are taken now, because the refresh below deletes the node once its
        // folder is gone.
        const QString path = BatchPathNoSlash(NodePath(node));
        QTreeWidgetItem *parentNode = node->parent();
        const QString parentFolder = NodePath(parentNode);
        const Qt::CursorShape previous = SetScreenCursor(Qt::WaitCursor);
        QString failure;
        try {
            DeleteTree(path, QStringLiteral("*.*"));
        } catch (const std::exception &e) {
            // The message waits until the cursor is restored and both views are reloaded, so
            // behind it they show what is really left after a partial deletion.
            failure = QString::fromUtf8(e.what());
        }
        SetScreenCursor(previous);
        // The deleted folder must not stay current, so the selection moves to its parent before
        // the rescan.
        TreeViewDownload->setCurrentItem(parentNode);
        RefreshFolderNode(parentFolder, true);
        RefreshList();
        if (!failure.isEmpty())
            ShowPickerError(this, failure);
        return;
    }
    QList<int> rows;
    for (const QModelIndex &index : ListViewLocal->selectionModel()->selectedRows())
        if (index.row() < Files.Count())
            rows << index.row();
    if (rows.isEmpty())
        return;
    // Puts the rows into list order, so that deletion runs from top to bottom and a failure leaves
    // the lower entries.
    std::sort(rows.begin(), rows.end());
    QString question;
    if (rows.size() > 1) {
        question = FormatText(LoadResString(SDeleteItemsQuestion), {int(rows.size())});
    } else {
        const TFileItem *item = Files.GetItem(rows.front());
        const QString name = QFileInfo(BatchPathNoSlash(item->FileName)).fileName();
        question = item->FileType == FileTypes::Folder ? FormatText(LoadResString(SDeleteFolderQuestion), {name})
                                                       : FormatText(LoadResString(SDeleteFileQuestion), {name});
    }
    if (Prompts().Message(this, question, QString(), QMessageBox::Yes | QMessageBox::No, TPromptKind::Question) !=
        QMessageBox::Yes)
        return;
    // Copied out before anything is deleted, so the loop does not depend on rows or entries any
    // more.
    QStringList paths;
    for (const int row : rows)
        paths << BatchPathNoSlash(Files.GetItem(row)->FileName);
    const Qt::CursorShape previous = SetScreenCursor(Qt::WaitCursor);
    QString failure;
    for (const QString &path : paths) {
        try {
            DeleteTree(path, QStringLiteral("*.*"));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            // Stops at the first failure; entries deleted before it stay deleted and the later
            // ones are not touched.
            break;
        }
    }
    SetScreenCursor(previous);
    ListViewLocal->selectionModel()->clearSelection();
    // Deleted entries may have been folders, whose nodes have to leave the tree as well.
    RefreshFolderNode(SelectedFolder(), true);
    RefreshList();
    if (!failure.isEmpty())
        ShowPickerError(this, failure);
}

// Renames the folder on disk and then its node, and returns true only if that happened. Empty or
// unchanged text and the root are refused silently; any other failure is shown and the label
// opened for editing again.
bool TFormSelectBatch::FolderNodeRenamed(QTreeWidgetItem *node, const QString &text)
{
    if (!node || node == RootNode || !node->parent() || text.isEmpty() || text == node->text(0))
        return false;
    const QString parentFolder = NodePath(node->parent());
    // Both paths are built while the node still has its old label, since NodePath reads the
    // labels.
    const QString oldPath = BatchPathNoSlash(NodePath(node));
    const QString newPath = parentFolder + text;
    const bool plain = text != QLatin1String(".") && text != QLatin1String("..");
    // QFileInfo::exists follows links and is false for a broken one, so links are tested
    // separately to keep their names from being taken.
    const bool renamed = plain && !QFileInfo::exists(newPath) && !QFileInfo(newPath).isSymLink() &&
                         QDir().rename(oldPath, newPath);
    if (renamed) {
        node->setText(0, text);
        node->parent()->sortChildren(0, Qt::AscendingOrder);
        TreeViewDownload->scrollToItem(node);
        // The new label changes the path of the current folder, so the list still holds entries
        // under the old one and is reloaded.
        if (TreeViewDownload->currentItem() == node)
            RefreshList();
    } else {
        ShowPickerError(this, LoadResString(SFolderExists));
        QTimer::singleShot(0, this, [this, node] {
            if (TreeViewDownload->indexFromItem(node).isValid()) {
                TreeViewDownload->setCurrentItem(node);
                TreeViewDownload->editItem(node);
            }
        });
    }
    RefreshFolderNode(parentFolder, true);
    return renamed;
}

// Renames a list entry on disk and carries the change through to gauge links, tree node, cache and
// selection. The text comes without the extension for batch files, which is added back by type:
// "Oven" for a single batch becomes "Oven.tsb". Folders and other files use the text as typed.
bool TFormSelectBatch::RenameEntry(int row, const QString &text)
{
    if (row < 0 || row >= Files.Count() || text.isEmpty())
        return false;
    TFileItem *item = Files.GetItem(row);
    if (text == TFileListModel::Caption(*item))
        return false;
    const bool isFolder = item->FileType == FileTypes::Folder;
    // With the slash left on, QFileInfo would give the folder itself and not the one containing
    // it.
    const QString oldPath = BatchPathNoSlash(item->FileName);
    const QString folder = QFileInfo(oldPath).path() + u'/';
    QString newPath = folder + text;
    switch (item->FileType) {
    case FileTypes::SingleBatch: newPath += QStringLiteral(".tsb"); break;
    case FileTypes::MultiBatch: newPath += QStringLiteral(".tsd"); break;
    case FileTypes::ClimateBatch: newPath += QStringLiteral(".tse"); break;
    case FileTypes::Folder:
    case FileTypes::Other: break;
    default: ShowPickerError(this, LoadResString(SCannotRenameUnknown)); return false;
    }
    const bool plain = text != QLatin1String(".") && text != QLatin1String("..");
    const bool renamed = plain && !QFileInfo::exists(newPath) && !QFileInfo(newPath).isSymLink() &&
                         QDir().rename(oldPath, newPath);
    if (!renamed) {
        ShowPickerError(this, LoadResString(isFolder ? SFolderExists : SFileExists));
        Model->RepaintAll();
        ListViewLocal->setFocus();
        // The path is copied into the timer's function, which finds the entry again by name and
        // reopens its editor. The rename did not happen, so the old name still applies.
        QTimer::singleShot(0, this, [this, path = item->FileName] { SelectEntry(path, true); });
        return false;
    }
    if (!isFolder) {
        bool relinked = false;
        {
            // A gauge linked to this file must follow it to the new name. Links are relative to
            // the gauge data folder, so the same prefix is cut from both paths, and files outside
            // it are skipped. The lock is released before the gauges are saved.
            TGaugeList &gauges = GaugeList();
            std::lock_guard lock(gauges.LockObject());
            const QString data = gauges.DataFolder;
            relinked = !data.isEmpty() && oldPath.startsWith(data) &&
                       gauges.RenameBatchFile(oldPath.mid(data.size()), newPath.mid(data.size()));
        }
        if (relinked) {
            try {
                SaveGauges();
            } catch (const std::exception &e) {
                // A failed save is reported, but the file has its new name already and the steps
                // below still have to run.
                ShowPickerError(this, QString::fromUtf8(e.what()));
            }
        }
    } else if (QTreeWidgetItem *node = FindFolderNode(oldPath)) {
        // The same folder may also have a node in the tree, whose label must follow or the paths
        // built from it would point to the old name.
        node->setText(0, text);
        if (node->parent())
            node->parent()->sortChildren(0, Qt::AscendingOrder);
    }
    // Folder entries keep their trailing slash, as the rest of the dialog expects.
    item->FileName = isFolder ? newPath + u'/' : newPath;
    if (item->IsBatchFile())
        item->Load();
    Files.Sort(0, 1);
    Files.SaveCache();
    Model->RepaintAll();
    // Sorting may have moved the entry, so it is found again by its new name and not by row.
    SelectEntry(item->FileName, false);
    return true;
}

// Opens a folder in the tree when it is the only selected entry. Double clicking a batch does
// nothing here.
void TFormSelectBatch::ListDoubleClicked()
{
    const QModelIndexList rows = ListViewLocal->selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.front().row() >= Files.Count())
        return;
    const TFileItem *item = Files.GetItem(rows.front().row());
    if (item->FileType != FileTypes::Folder)
        return;
    const QString target = BatchFolder(item->FileName);
    QTreeWidgetItem *current = TreeViewDownload->currentItem();
    if (!current)
        return;
    // The target may have no node yet if the tree was not expanded this far, so the current folder
    // is scanned before the lookup. Making the node current then loads the list.
    RefreshFolderNode(NodePath(current), false);
    current->setExpanded(true);
    if (QTreeWidgetItem *node = FindFolderNode(target))
        TreeViewDownload->setCurrentItem(node);
}
