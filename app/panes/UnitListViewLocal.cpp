/*
 * Sorts out presses, moves and releases on a tree view so that a click selects and a longer pull
 * starts a drag. A press records a start point, a move past the threshold calls OnStartDrag once,
 * and a release clears the state. Incoming drags go to the drop helper, and the target row is
 * painted as if selected.
 */
#include "app/panes/UnitListViewLocal.h"

#include "app/panes/UnitFileDropTarget.h"

#include <QDragEnterEvent>
#include <QMouseEvent>

TListViewLocal::TListViewLocal(QWidget *parent) : QTreeView(parent)
{
    setDragEnabled(false); // drags are started here, with the pane's file list
    setDropIndicatorShown(false);
    Drops = new TFileDropTarget(this);
}

void TListViewLocal::SetDropHighlightRow(int row)
{
    // Kept as a persistent index, which follows its entry when rows are inserted or removed.
    const QModelIndex index = row >= 0 && model() ? model()->index(row, 0) : QModelIndex();
    if (index == QModelIndex(FDropHighlight))
        return;
    FDropHighlight = index;
    viewport()->update();
}

void TListViewLocal::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the row number is compared, which suits a flat list without child rows.
    if (FDropHighlight.isValid() && index.row() == FDropHighlight.row()) {
        QStyleOptionViewItem highlighted(option);
        highlighted.state |= QStyle::State_Selected | QStyle::State_Active;
        QTreeView::drawRow(painter, highlighted, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

void TListViewLocal::mousePressEvent(QMouseEvent *event)
{
    DragStart = QPoint(-1, -1);
    FPressDeferred = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onSelected = index.isValid() && selectionModel()->isRowSelected(index.row(), index.parent());
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && onSelected &&
        selectionModel()->selectedRows().size() > 1) {
        FPressDeferred = true;
        // Moves the current entry without touching the selection.
        selectionModel()->setCurrentIndex(index.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
    } else {
        QTreeView::mousePressEvent(event);
    }
    // Checked after the base class has handled the press, so an entry selected by this very press
    // can be dragged too.
    if (event->button() == Qt::LeftButton && index.isValid() &&
        selectionModel()->isRowSelected(index.row(), index.parent()))
        DragStart = event->position().toPoint();
}

void TListViewLocal::mouseMoveEvent(QMouseEvent *event)
{
    if (DragStart == QPoint(-1, -1) || !(event->buttons() & Qt::LeftButton)) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // While a drag may start the selection stays as it is.
    if (DragThresholdPassed(DragStart, event->position().toPoint())) {
        // Reset before the callback, so further moves don't start a second drag.
        DragStart = QPoint(-1, -1);
        FPressDeferred = false;
        if (OnStartDrag)
            OnStartDrag();
    }
}

void TListViewLocal::mouseReleaseEvent(QMouseEvent *event)
{
    DragStart = QPoint(-1, -1);
    if (FPressDeferred) {
        // No drag came of the press: it selects the entry alone after all.
        FPressDeferred = false;
        // The released button is passed as the pressed state too, since a release event no longer
        // lists it in buttons().
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                          event->globalPosition(), event->button(), event->button(), event->modifiers());
        QTreeView::mousePressEvent(&press);
    }
    QTreeView::mouseReleaseEvent(event);
}

void TListViewLocal::dragEnterEvent(QDragEnterEvent *event)
{
    Drops->DragEnter(event);
}

void TListViewLocal::dragMoveEvent(QDragMoveEvent *event)
{
    Drops->DragMove(event);
}

void TListViewLocal::dragLeaveEvent(QDragLeaveEvent *event)
{
    Drops->DragLeave(event);
}

void TListViewLocal::dropEvent(QDropEvent *event)
{
    Drops->Drop(event);
}
