/*
 * Shows the batches of a file as a list and changes their order by buttons or by dragging.
 * BatchFile is the only source of truth: each accepted move changes it first, then the list is
 * rebuilt from it and the moved entry is selected again. The two actions and the drop all end in
 * MoveBatch, which checks the indexes. Cancel does not undo moves in BatchFile, so the caller must
 * copy the result back only after OK.
 */
#include "app/viewer/UnitFormReorderColumns.h"

#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "platform/UnitFormat.h"

#include <QAction>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace FormReorderColumnsImpl {

// Holds the first dialog made and does not own it; later dialogs leave it alone until that one is
// destroyed.
TFormReorderColumns *Instance = nullptr;

// The list accepts only its own drags; a drop moves the selected batch to
// the entry under the pointer.
class TReorderList : public QTreeWidget
{
public:
    // The list keeps a reference to the form, which is also its parent widget and so outlives it.
    TReorderList(TFormReorderColumns &form, QWidget *parent) : QTreeWidget(parent), FForm(form) {}

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // Only the target row is worked out here; the form knows the source, because the dragged entry
    // is the selected one. A drop on the empty space below the entries gives -1.
    void dropEvent(QDropEvent *event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        const QModelIndex index = indexAt(event->position().toPoint());
        // The form refills the list; the view must not move items itself.
        event->setDropAction(Qt::IgnoreAction);
        // Plain accept is needed: acceptProposedAction would put the proposed move back in place
        // of IgnoreAction, and the view would then remove the dragged row itself after the drag.
        event->accept();
        FForm.DropOnRow(index.isValid() ? index.row() : -1);
    }

private:
    TFormReorderColumns &FForm;
};

} // namespace FormReorderColumnsImpl

// The pointer is borrowed. The viewer makes a dialog of its own when this returns null.
TFormReorderColumns *FormReorderColumns()
{
    return FormReorderColumnsImpl::Instance;
}

TFormReorderColumns::TFormReorderColumns(QWidget *parent) : QDialog(parent), BatchFile(std::make_unique<TBatchFile>())
{
    if (!FormReorderColumnsImpl::Instance)
        FormReorderColumnsImpl::Instance = this;
    setObjectName(QStringLiteral("FormReorderColumns"));
    setWindowTitle(LoadResString(SReorderColumnsTitle));
    ListViewReorder = new FormReorderColumnsImpl::TReorderList(*this, this);
    ListViewReorder->setObjectName(QStringLiteral("ListViewReorder"));
    ListViewReorder->setColumnCount(1);
    ListViewReorder->setHeaderLabels({LoadResString(SReorderBatchId)});
    ListViewReorder->setColumnWidth(0, 260);
    ListViewReorder->setRootIsDecorated(false);
    ListViewReorder->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewReorder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewReorder->setDragEnabled(true);
    ListViewReorder->setAcceptDrops(true);
    ListViewReorder->viewport()->setAcceptDrops(true);
    ListViewReorder->setDragDropMode(QAbstractItemView::DragDrop);
    ListViewReorder->setDefaultDropAction(Qt::MoveAction);

    ActionMoveUp = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), LoadResString(SReorderMoveUp), this);
    ActionMoveUp->setObjectName(QStringLiteral("ActionMoveUp"));
    ActionMoveDown = new QAction(style()->standardIcon(QStyle::SP_ArrowDown), LoadResString(SReorderMoveDown), this);
    ActionMoveDown->setObjectName(QStringLiteral("ActionMoveDown"));
    connect(ActionMoveUp, &QAction::triggered, this, [this] { ActionMoveUpExecute(); });
    connect(ActionMoveDown, &QAction::triggered, this, [this] { ActionMoveDownExecute(); });
    SpeedButtonMoveUp = new QToolButton(this);
    SpeedButtonMoveUp->setObjectName(QStringLiteral("SpeedButtonMoveUp"));
    SpeedButtonMoveUp->setDefaultAction(ActionMoveUp);
    SpeedButtonMoveDown = new QToolButton(this);
    SpeedButtonMoveDown->setObjectName(QStringLiteral("SpeedButtonMoveDown"));
    SpeedButtonMoveDown->setDefaultAction(ActionMoveDown);
    ButtonOK = new QPushButton(LoadResString(SReorderOK), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(LoadResString(SReorderCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Selecting another entry changes which moves are possible, so the two actions are worked out
    // again.
    connect(ListViewReorder, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    auto *moves = new QVBoxLayout;
    moves->addWidget(SpeedButtonMoveUp);
    moves->addWidget(SpeedButtonMoveDown);
    moves->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(ListViewReorder, 1);
    top->addLayout(moves);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    setFixedSize(340, 300);
    UpdateActions();
}

// Only the registered dialog clears the pointer; a temporary one that is destroyed leaves the
// program's dialog in place.
TFormReorderColumns::~TFormReorderColumns()
{
    if (FormReorderColumnsImpl::Instance == this)
        FormReorderColumnsImpl::Instance = nullptr;
}

// Clearing destroys the old entries, so item pointers taken before this call are dangling
// afterwards, and the selection is lost.
void TFormReorderColumns::FillReorderList()
{
    ListViewReorder->setUpdatesEnabled(false);
    ListViewReorder->clear();
    const TBatchList &batches = *BatchFile->Batches;
    for (int i = 0; i < batches.Count(); ++i) {
        const TBatchItem *batch = batches.GetItem(i);
        auto *item = new QTreeWidgetItem(ListViewReorder);
        item->setText(0, FormatText(QStringLiteral("%s (%s)"), {batch->Description, batch->GetUnitsShort()}));
        // Entries can be dragged but carry no drop flag; the list's own drop handler decides what
        // a drop on them means.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    ListViewReorder->setUpdatesEnabled(true);
    UpdateActions();
}

// Returns -1 when nothing is selected, a value that the callers treat as no move.
int TFormReorderColumns::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = ListViewReorder->selectedItems();
    return selected.isEmpty() ? -1 : ListViewReorder->indexOfTopLevelItem(selected.first());
}

// With 3 batches the valid indexes are 0 to 2, so a move from 2 to 3 is ignored and the list stays
// untouched.
void TFormReorderColumns::MoveBatch(int from, int to)
{
    const int count = BatchFile->Batches->Count();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    BatchFile->Batches->Move(from, to);
    FillReorderList();
    // The entry is fetched only now, because the refill replaced it. Selecting it lets the user
    // press Move Up or Move Down repeatedly on the same batch.
    QTreeWidgetItem *item = ListViewReorder->topLevelItem(to);
    ListViewReorder->setCurrentItem(item);
    item->setSelected(true);
    ListViewReorder->scrollToItem(item);
    UpdateActions();
}

void TFormReorderColumns::ActionMoveUpExecute()
{
    const int row = SelectedRow();
    if (row > 0)
        MoveBatch(row, row - 1);
}

void TFormReorderColumns::ActionMoveDownExecute()
{
    const int row = SelectedRow();
    if (row >= 0 && row < BatchFile->Batches->Count() - 1)
        MoveBatch(row, row + 1);
}

// Dropping an entry on itself passes the same index twice and leaves it selected.
void TFormReorderColumns::DropOnRow(int row)
{
    const int from = SelectedRow();
    if (row < 0 || from < 0)
        return;
    MoveBatch(from, row);
}

// With three entries, the first can only go down, the last only up, the middle one both ways;
// without a selection both actions are off.
void TFormReorderColumns::UpdateActions()
{
    const int row = SelectedRow();
    ActionMoveUp->setEnabled(row > 0);
    ActionMoveDown->setEnabled(row >= 0 && row < ListViewReorder->topLevelItemCount() - 1);
}

void TFormReorderColumns::showEvent(QShowEvent *event)
{
    // Refilled on each showing, so a BatchFile assigned while the dialog was hidden is what the
    // user sees.
    FillReorderList();
    // The size is fixed at 340 by 300, so the centre of the dialog is (169, 149). On a free area
    // of 1920 by 1080 starting at the origin, the corner lands at (790, 390).
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
