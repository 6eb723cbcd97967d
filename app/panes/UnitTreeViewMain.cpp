/*
 * Adds two things to a tree widget: spotting the start of a folder drag, and showing where dragged
 * files would land. A press arms DragStart, a long enough move calls OnStartDrag, and a release
 * disarms it. Drag and drop events go to Drops, while the highlight is drawn apart from the
 * selection.
 */
#include "app/panes/UnitTreeViewMain.h"

#include "app/panes/UnitFileDropTarget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>

TTreeViewMain::TTreeViewMain(QWidget *parent) : QTreeWidget(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragEnabled(false); // folder drags are started by the window, not by the view
    setDropIndicatorShown(false);
    Drops = new TFileDropTarget(this);
}

QTreeWidgetItem *TTreeViewMain::DropHighlight() const
{
    // The index is persistent, so it turns invalid when its node is removed and the answer is null
    // rather than a dangling item.
    return FDropHighlight.isValid() ? itemFromIndex(FDropHighlight) : nullptr;
}

void TTreeViewMain::SetDropHighlight(QTreeWidgetItem *node)
{
    const QModelIndex index = node ? indexFromItem(node) : QModelIndex();
    // Setting the same node again costs no repaint; a null node clears the highlight.
    if (index == FDropHighlight)
        return;
    FDropHighlight = index;
    viewport()->update();
}

void TTreeViewMain::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (FDropHighlight.isValid() && index == FDropHighlight) {
        // A copy is altered, so the row looks selected without the selection changing.
        QStyleOptionViewItem highlighted(option);
        highlighted.state |= QStyle::State_Selected | QStyle::State_Active;
        QTreeWidget::drawRow(painter, highlighted, index);
        return;
    }
    QTreeWidget::drawRow(painter, option, index);
}

void TTreeViewMain::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    // The base class goes first, so the selection is already updated when CanStartDrag is asked.
    DragStart = event->button() == Qt::LeftButton && CanStartDrag && CanStartDrag() ? event->position().toPoint()
                                                                                   : QPoint(-1, -1);
}

void TTreeViewMain::mouseMoveEvent(QMouseEvent *event)
{
    if (DragStart == QPoint(-1, -1)) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // While a drag may start the selection stays on the pressed node.
    if (DragThresholdPassed(DragStart, event->position().toPoint())) {
        // Disarmed before the callback, so one press starts at most one drag even if more moves
        // arrive during it.
        DragStart = QPoint(-1, -1);
        if (OnStartDrag)
            OnStartDrag();
    }
}

void TTreeViewMain::mouseReleaseEvent(QMouseEvent *event)
{
    DragStart = QPoint(-1, -1);
    QTreeWidget::mouseReleaseEvent(event);
}

void TTreeViewMain::dragEnterEvent(QDragEnterEvent *event)
{
    Drops->DragEnter(event);
}

void TTreeViewMain::dragMoveEvent(QDragMoveEvent *event)
{
    Drops->DragMove(event);
}

void TTreeViewMain::dragLeaveEvent(QDragLeaveEvent *event)
{
    Drops->DragLeave(event);
}

void TTreeViewMain::dropEvent(QDropEvent *event)
{
    Drops->Drop(event);
}
