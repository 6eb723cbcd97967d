/*
 * Shows the folders below Root() as a tree that is read from disk piece by piece. ListSubFolders()
 * brings one node's children in step with the disk and runs on showing, on expanding a node and
 * after a folder is made. Nodes hold only their names: NodeFolder() turns a node into a path and
 * FindFolderNodeIn() turns a path back into a node, so both depend on the node texts matching the
 * disk. Making and renaming folders act on the disk first, then on the tree, and then report
 * through OnFolderChanged.
 */
#include "app/dialogs/UnitFormDownloadBatches.h"

#include "app/shell/UnitAppTexts.h"
#include "app/panes/UnitFileNameValidator.h"
#include "app/shell/UnitPrompts.h"
#include "app/shell/UnitStorageFolders.h"
#include "controls/UnitUIHelpers.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitFileList.h"
#include "core/text/UnitUtilsNames.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace FormDownloadBatchesImpl {

TFormDownloadBatches *PickerInstance = nullptr;

// Gives paths one form, with forward slashes and a closing one. The closing slash makes prefix
// tests respect whole names: "/d/ab/" does not start with "/d/a/". An empty path becomes "/".
QString PickerFolder(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Sibling folders in alphabetical order, letters of any case together.
class TPickerFolderNode : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int c = text(0).compare(other.text(0), Qt::CaseInsensitive);
        // Names that differ only in case, such as "Abc" and "abc", fall back to an exact
        // comparison, so their order is fixed.
        return c != 0 ? c < 0 : text(0) < other.text(0);
    }
};

// The edit of a node's text goes to the form, which renames on disk first;
// characters no file name can hold are refused with a beep.
class TPickerRenameDelegate : public QStyledItemDelegate
{
public:
    TPickerRenameDelegate(QTreeWidget *tree, std::function<void(QTreeWidgetItem *, const QString &)> edited)
        : QStyledItemDelegate(tree), FTree(tree), FEdited(std::move(edited))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new TFileNameValidator(line));
        return editor;
    }
    // Does not call the base class, so the node keeps its old text until the rename on disk has
    // succeeded. Unchanged text is not reported at all.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *node = FTree->itemFromIndex(index);
        if (line && node && line->text() != node->text(0))
            FEdited(node, line->text());
    }

private:
    QTreeWidget *FTree;
    std::function<void(QTreeWidgetItem *, const QString &)> FEdited;
};

QIcon PickerImage(int image)
{
    return QApplication::style()->standardIcon(image == 0 ? QStyle::SP_DirHomeIcon : QStyle::SP_DirIcon);
}

} // namespace FormDownloadBatchesImpl

using namespace FormDownloadBatchesImpl;

TFormDownloadBatches *FormDownloadBatches()
{
    return PickerInstance;
}

TFormDownloadBatches::TFormDownloadBatches(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The first instance made is the registered one; later ones work but are not returned by
    // FormDownloadBatches().
    if (!PickerInstance)
        PickerInstance = this;
    setObjectName(QStringLiteral("FormDownloadBatches"));
    setWindowTitle(LoadResString(SSelectDataFolder));
    setModal(true);

    LabelDownload = new QLabel(this);
    LabelDownload->setObjectName(QStringLiteral("LabelDownload"));
    LabelDownload->setWordWrap(true);
    TreeViewDownload = new QTreeWidget(this);
    TreeViewDownload->setObjectName(QStringLiteral("TreeViewDownload"));
    TreeViewDownload->setHeaderHidden(true);
    TreeViewDownload->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewDownload->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeViewDownload->setItemDelegate(new TPickerRenameDelegate(TreeViewDownload, [this](QTreeWidgetItem *node,
                                                                                    const QString &text) {
        // After the editor has closed, so that a failed rename can reopen it.
        QTimer::singleShot(0, this, [this, node, text] {
            if (TreeViewDownload->indexFromItem(node).isValid())
                TreeViewDownloadEdited(node, text);
        });
    }));
    RootNode = new QTreeWidgetItem(TreeViewDownload, {LoadResString(SData)});
    RootNode->setIcon(0, PickerImage(0));
    RootNode->setFlags(RootNode->flags() & ~Qt::ItemIsEditable); // the root is never renamed

    ActionOK = new QAction(LoadResString(SOK), this);
    ActionOK->setObjectName(QStringLiteral("ActionOK"));
    // The button only triggers this action, so the action's enabled state decides whether the
    // dialog can be accepted.
    connect(ActionOK, &QAction::triggered, this, [this] {
        if (ActionOK->isEnabled())
            accept();
    });
    ActionNewFolder = new QAction(LoadResString(SNewFolder), this);
    ActionNewFolder->setObjectName(QStringLiteral("ActionNewFolder"));
    connect(ActionNewFolder, &QAction::triggered, this, [this] { ActionNewFolderExecute(); });
    ButtonOK = new QPushButton(ActionOK->text(), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, ActionOK, &QAction::trigger);
    connect(ActionOK, &QAction::changed, ButtonOK, [this] { ButtonOK->setEnabled(ActionOK->isEnabled()); });
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    ButtonNewFolder = new QPushButton(ActionNewFolder->text(), this);
    ButtonNewFolder->setObjectName(QStringLiteral("ButtonNewFolder"));
    // Keeps this button from becoming the default when it has the focus, so that Enter still means
    // OK.
    ButtonNewFolder->setAutoDefault(false);
    connect(ButtonNewFolder, &QPushButton::clicked, ActionNewFolder, &QAction::trigger);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelDownload);
    layout->addWidget(TreeViewDownload, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonNewFolder);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    connect(TreeViewDownload, &QTreeWidget::currentItemChanged, this, [this] { ActionOKUpdate(); });
    // Listing with recurse also fills the children's own children, so the newly visible nodes can
    // show whether they expand.
    connect(TreeViewDownload, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { ListSubFolders(NodeFolder(node), true); });
    setFixedSize(340, 400);
    ApplyUIFont(this);
    ActionOKUpdate();
}

TFormDownloadBatches::~TFormDownloadBatches()
{
    // Only the registered instance clears the pointer; destroying another one must leave it alone.
    if (PickerInstance == this)
        PickerInstance = nullptr;
}

QString TFormDownloadBatches::Root() const
{
    return PickerFolder(DataFolder.isEmpty() ? GetDataFolder() : DataFolder);
}

// Climbs to the root and adds one name per level on the way back: node "b" under "a" gives Root()
// + "a/b/". A null node counts as the root.
QString TFormDownloadBatches::NodeFolder(const QTreeWidgetItem *node) const
{
    if (!node || node == RootNode || !node->parent())
        return Root();
    return NodeFolder(node->parent()) + node->text(0) + u'/';
}

QString TFormDownloadBatches::GetSelectedFolder() const
{
    const QTreeWidgetItem *node = TreeViewDownload->currentItem();
    return node ? NodeFolder(node) : QString();
}

// Walks down one name per call. With base "/d/" and folder "/d/a/b/" the rest is "a/b/", so it
// finds child "a" and goes on with base "/d/a/"; when the rest is empty, the node is reached.
// Names are compared with case, and only nodes already in the tree are found.
QTreeWidgetItem *TFormDownloadBatches::FindFolderNodeIn(const QString &baseIn, const QString &folderIn,
                                                        QTreeWidgetItem *node) const
{
    if (!node)
        return nullptr;
    const QString base = PickerFolder(baseIn);
    const QString folder = PickerFolder(folderIn);
    if (!folder.startsWith(base))
        return nullptr;
    const QString relative = folder.mid(base.size());
    if (relative.isEmpty())
        return node;
    const qsizetype slash = relative.indexOf(u'/');
    // A leading slash in the rest means an empty name, as from a doubled slash, and no node has
    // that.
    if (slash <= 0)
        return nullptr;
    const QString first = relative.left(slash);
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == first)
            return FindFolderNodeIn(base + first + u'/', folder, node->child(i));
    return nullptr;
}

// Existing nodes whose folders are still there are kept rather than rebuilt, so their expansion
// and the selection survive. A folder without a node in the tree is ignored.
void TFormDownloadBatches::ListSubFolders(const QString &folderIn, bool recurse)
{
    const QString folder = PickerFolder(folderIn);
    QTreeWidgetItem *node = FindFolderNodeIn(Root(), folder, RootNode);
    if (!node)
        return;
    // The former state is restored at the end instead of plain true, because nested calls run
    // while the outer one still holds painting off.
    const bool updates = TreeViewDownload->updatesEnabled();
    TreeViewDownload->setUpdatesEnabled(false);
    TFileList entries;
    ScanFolder(folder, entries);
    QStringList names;
    for (int i = 0; i < entries.Count(); ++i) {
        const TFileItem *entry = entries.GetItem(i);
        if (entry->FileType != FileTypes::Folder)
            continue;
        QString name = entry->FileName;
        // QFileInfo::fileName() is empty for a path that ends with a slash, so the slash has to go
        // first.
        if (name.endsWith(u'/'))
            name.chop(1);
        names << QFileInfo(name).fileName();
    }
    // Runs backwards so that taking out a child does not shift those still to be checked. Each
    // name that already has a node is struck from the list, which leaves just the new folders for
    // the next loop.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        const qsizetype found = names.indexOf(node->child(i)->text(0));
        if (found < 0) {
            QTreeWidgetItem *gone = node->child(i);
            // If the current item is the vanished node or lies below it, the selection moves to
            // the parent before the node is deleted.
            for (QTreeWidgetItem *c = TreeViewDownload->currentItem(); c; c = c->parent())
                if (c == gone) {
                    TreeViewDownload->setCurrentItem(node);
                    break;
                }
            delete node->takeChild(i);
        } else {
            names.removeAt(found);
        }
    }
    for (const QString &name : names) {
        auto *child = new TPickerFolderNode(node, {name});
        child->setIcon(0, PickerImage(1));
        child->setFlags(child->flags() | Qt::ItemIsEditable);
    }
    node->sortChildren(0, Qt::AscendingOrder);
    // The flag passed down is the child's expansion, so the descent goes one level below the last
    // expanded node and does not read the whole disk tree.
    if (recurse)
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem *child = node->child(i);
            ListSubFolders(folder + child->text(0) + u'/', child->isExpanded());
        }
    TreeViewDownload->setUpdatesEnabled(updates);
}

void TFormDownloadBatches::FormShow()
{
    LabelDownload->setText(Prompt);
    const QString root = Root();
    ListSubFolders(root, true);
    RootNode->setExpanded(true);
    // The folders on the way to the initial one are listed level by level,
    // so that a folder deep down is found too.
    QTreeWidgetItem *select = RootNode;
    const QString initial = InitialFolder.isEmpty() ? QString() : PickerFolder(InitialFolder);
    if (initial.startsWith(root)) {
        QString base = root;
        const QStringList parts = initial.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            ListSubFolders(base, false);
            base += part + u'/';
            if (!FindFolderNodeIn(root, base, RootNode))
                break;
        }
        // An initial folder that is missing or outside the root leaves the root selected.
        if (QTreeWidgetItem *node = FindFolderNodeIn(root, initial, RootNode)) {
            select = node;
            for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
                p->setExpanded(true);
        }
    }
    TreeViewDownload->setCurrentItem(select);
    TreeViewDownload->scrollToItem(select);
    ActionOKUpdate();
}

void TFormDownloadBatches::showEvent(QShowEvent *event)
{
    // The tree is filled and the selection set before the window appears, so each showing reflects
    // the current disk state, Prompt and InitialFolder.
    FormShow();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TFormDownloadBatches::ActionOKUpdate()
{
    ActionOK->setEnabled(TreeViewDownload->currentItem() != nullptr);
    // Set directly as well, since the action's changed signal fires only when its state really
    // changes.
    ButtonOK->setEnabled(ActionOK->isEnabled());
}

void TFormDownloadBatches::FolderChanged(const QString &folder, bool recurse)
{
    if (OnFolderChanged)
        OnFolderChanged(folder, recurse);
}

// Makes the folder under the current node, or under the root without one, and opens its label for
// editing so that the user can name it at once. The name offered first comes from
// MakeUniqueName(), whose exceptions are shown as a message.
void TFormDownloadBatches::ActionNewFolderExecute()
{
    QTreeWidgetItem *node = TreeViewDownload->currentItem();
    if (!node)
        node = RootNode;
    const QString folder = NodeFolder(node);
    QString made;
    try {
        made = MakeUniqueName(folder, LoadResString(SNewFolder), QString());
    } catch (const std::exception &e) {
        Prompts().Message(this, QString::fromUtf8(e.what()), QString(), QMessageBox::Ok, TPromptKind::Error);
        return;
    }
    if (!QDir().mkpath(made)) {
        Prompts().Message(this, LoadResString(SCannotCreateFolder).arg(QDir::toNativeSeparators(made)), QString(),
                          QMessageBox::Ok, TPromptKind::Error);
        return;
    }
    ListSubFolders(folder, true);
    FolderChanged(folder, true);
    // Looked up afresh instead of reusing the pointer held across the relisting and the callback.
    node = FindFolderNodeIn(Root(), folder, RootNode);
    if (!node)
        return;
    // Expanding lists the folder again through itemExpanded, so the new node is looked up only
    // after this.
    node->setExpanded(true);
    QTreeWidgetItem *added = FindFolderNodeIn(Root(), PickerFolder(made), RootNode);
    if (!added)
        return;
    TreeViewDownload->setCurrentItem(added);
    TreeViewDownload->scrollToItem(added);
    TreeViewDownload->setFocus();
    TreeViewDownload->editItem(added);
}

// The root, an empty text or an unchanged one returns false without a message or a report.
bool TFormDownloadBatches::TreeViewDownloadEdited(QTreeWidgetItem *node, const QString &text)
{
    if (!node || node == RootNode || !node->parent() || text.isEmpty() || text == node->text(0))
        return false;
    // Both paths are taken before the node's text changes, because NodeFolder() builds them from
    // the texts.
    const QString parentFolder = NodeFolder(node->parent());
    QString oldPath = NodeFolder(node);
    oldPath.chop(1);
    const QString newPath = parentFolder + text;
    // A slash or a dot name would make the rename point to another folder instead of giving this
    // one a new name.
    const bool plain = text != QLatin1String(".") && text != QLatin1String("..") && !text.contains(u'/');
    bool renamed = false;
    if (plain && !QFileInfo::exists(newPath))
        renamed = QDir().rename(oldPath, newPath);
    if (renamed) {
        node->setText(0, text);
        node->parent()->sortChildren(0, Qt::AscendingOrder);
        TreeViewDownload->scrollToItem(node);
    } else {
        Prompts().Message(this, LoadResString(SFolderExists), QString(), QMessageBox::Ok, TPromptKind::Error);
        TreeViewDownload->setFocus();
        QTimer::singleShot(0, this, [this, node] {
            if (TreeViewDownload->indexFromItem(node).isValid()) {
                TreeViewDownload->setCurrentItem(node);
                TreeViewDownload->editItem(node);
            }
        });
    }
    // Called whether or not the rename worked, so a listener should reread the folder and not
    // assume a change. The folder passed is the parent, whose list of children is what a rename
    // affects.
    FolderChanged(parentFolder, false);
    return renamed;
}
