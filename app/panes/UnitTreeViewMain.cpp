#include "app/panes/UnitTreeViewMain.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

TTreeViewMain::TTreeViewMain(QWidget *parent) : QTreeWidget(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragEnabled(false); // folder drags are started by the window, not by the view
    setDropIndicatorShown(false);
    FScrollTimer = new QTimer(this);
    FScrollTimer->setInterval(50);
    connect(FScrollTimer, &QTimer::timeout, this, [this] {
        if (FScrollStep != 0)
            verticalScrollBar()->triggerAction(FScrollStep < 0 ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
    });
}

QTreeWidgetItem *TTreeViewMain::DropHighlight() const
{
    return FDropHighlight.isValid() ? itemFromIndex(FDropHighlight) : nullptr;
}

void TTreeViewMain::SetDropHighlight(QTreeWidgetItem *node)
{
    const QModelIndex index = node ? indexFromItem(node) : QModelIndex();
    if (index == FDropHighlight)
        return;
    FDropHighlight = index;
    viewport()->update();
}

void TTreeViewMain::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (FDropHighlight.isValid() && index == FDropHighlight) {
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
    const QPoint moved = event->position().toPoint() - DragStart;
    if (std::abs(moved.x()) > 9 || std::abs(moved.y()) > 9) {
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
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    if (OnDragEnter)
        OnDragEnter(event->mimeData());
    DragOver(event);
    // Accepted even when nothing may be dropped here: the effect changes
    // as the drag moves over other nodes.
    event->accept();
}

void TTreeViewMain::dragMoveEvent(QDragMoveEvent *event)
{
    DragOver(event);
}

void TTreeViewMain::DragOver(QDropEvent *event)
{
    bool scroll = false;
    const QPoint pos = event->position().toPoint();
    const Qt::DropAction effect = OnDragOver ? OnDragOver(event->mimeData(), event->modifiers(), pos,
                                                          event->possibleActions(), scroll)
                                             : Qt::IgnoreAction;
    if (scroll) {
        FScrollStep = pos.y() < viewport()->height() / 2 ? -1 : 1;
        if (!FScrollTimer->isActive())
            FScrollTimer->start();
    } else {
        StopScrolling();
    }
    if (effect == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void TTreeViewMain::dragLeaveEvent(QDragLeaveEvent *event)
{
    StopScrolling();
    if (OnDragLeave)
        OnDragLeave();
    event->accept();
}

void TTreeViewMain::dropEvent(QDropEvent *event)
{
    StopScrolling();
    bool scroll = false;
    const QPoint pos = event->position().toPoint();
    const Qt::DropAction effect = OnDragOver ? OnDragOver(event->mimeData(), event->modifiers(), pos,
                                                          event->possibleActions(), scroll)
                                             : Qt::IgnoreAction;
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        if (OnDragLeave)
            OnDragLeave();
        return;
    }
    event->setDropAction(effect);
    event->accept();
    if (OnDrop)
        OnDrop(event->mimeData(), pos, effect);
}

void TTreeViewMain::StopScrolling()
{
    FScrollStep = 0;
    FScrollTimer->stop();
}
