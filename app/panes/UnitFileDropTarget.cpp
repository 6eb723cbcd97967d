/*
 * Turns a view's drag events into calls of the owner's hooks and answers Qt with the effect
 * OnDragOver returns. An enter runs the same path as a move, which also starts or stops the scroll
 * timer; leave and drop stop it. A drop asks for the effect again instead of reusing the last
 * move's, since keys or position may differ by then.
 */
#include "app/panes/UnitFileDropTarget.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>

TFileDropTarget::TFileDropTarget(QAbstractItemView *view) : QObject(view), FView(view)
{
    FScrollTimer = new QTimer(this);
    FScrollTimer->setInterval(50);
    // The step is read at each tick, so crossing to the other half turns the scrolling round
    // without restarting the timer.
    connect(FScrollTimer, &QTimer::timeout, this, [this] {
        if (FScrollStep != 0)
            FView->verticalScrollBar()->triggerAction(FScrollStep < 0 ? QAbstractSlider::SliderSingleStepSub
                                                                      : QAbstractSlider::SliderSingleStepAdd);
    });
}

// With OnDragOver empty, DragEnter ignores the event and Effect gives IgnoreAction, so events that
// still arrive reach no hook.
void TFileDropTarget::Clear()
{
    StopScrolling();
    OnDragEnter = nullptr;
    OnDragOver = nullptr;
    OnDragLeave = nullptr;
    OnDrop = nullptr;
}

Qt::DropAction TFileDropTarget::Effect(QDropEvent *event, bool &scroll) const
{
    scroll = false;
    return OnDragOver ? OnDragOver(event->mimeData(), event->modifiers(), event->position().toPoint(),
                                   event->possibleActions(), scroll)
                      : Qt::IgnoreAction;
}

void TFileDropTarget::DragEnter(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls() || !OnDragOver) {
        event->ignore();
        return;
    }
    if (OnDragEnter)
        OnDragEnter(event->mimeData());
    DragMove(event);
    // Accepted even when nothing may be dropped here: the effect changes
    // as the drag moves over other entries.
    event->accept();
}

void TFileDropTarget::DragMove(QDragMoveEvent *event)
{
    bool scroll = false;
    const Qt::DropAction effect = Effect(event, scroll);
    if (scroll) {
        // The viewport's half gives the direction: at height 400, y 10 scrolls up and y 390 down.
        FScrollStep = event->position().y() < FView->viewport()->height() / 2 ? -1 : 1;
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

void TFileDropTarget::DragLeave(QDragLeaveEvent *event)
{
    StopScrolling();
    if (OnDragLeave)
        OnDragLeave();
    event->accept();
}

void TFileDropTarget::Drop(QDropEvent *event)
{
    StopScrolling();
    bool scroll = false;
    const Qt::DropAction effect = Effect(event, scroll);
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        // Qt sends no leave event after a drop, so the owner learns here that a refused drag is
        // over.
        if (OnDragLeave)
            OnDragLeave();
        return;
    }
    event->setDropAction(effect);
    event->accept();
    if (OnDrop)
        OnDrop(event->mimeData(), event->position().toPoint(), effect);
}

void TFileDropTarget::StopScrolling()
{
    FScrollStep = 0;
    FScrollTimer->stop();
}
