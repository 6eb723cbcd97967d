#pragma once
// The file-drop side shared by the navigation tree and the file pane's
// list: a drag that carries files is offered to the owner, which decides
// the effect for the point under the pointer; a drag held near the top or
// bottom edge scrolls the view. The drop is handed on with the effect the
// owner chose for it.
#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractItemView;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QTimer;

class TFileDropTarget : public QObject
{
public:
    explicit TFileDropTarget(QAbstractItemView *view);

    std::function<void(const QMimeData *)> OnDragEnter;
    // The effect for a drag at a viewport point; `scroll` asks the view to scroll.
    std::function<Qt::DropAction(const QMimeData *, Qt::KeyboardModifiers, const QPoint &, Qt::DropActions,
                                 bool &scroll)>
        OnDragOver;
    std::function<void(const QMimeData *, const QPoint &, Qt::DropAction)> OnDrop;
    std::function<void()> OnDragLeave;

    // Takes and drops the hooks; the view then refuses drags.
    void Clear();

    // The view's drag events, passed on from its overrides.
    void DragEnter(QDragEnterEvent *event);
    void DragMove(QDragMoveEvent *event);
    void DragLeave(QDragLeaveEvent *event);
    void Drop(QDropEvent *event);

private:
    Qt::DropAction Effect(QDropEvent *event, bool &scroll) const;
    void StopScrolling();

    QAbstractItemView *FView;
    QTimer *FScrollTimer;
    int FScrollStep = 0; // -1 up, 1 down, 0 none
};

// A press becomes a drag once the pointer is more than 9 pixels away from
// it across or down.
inline bool DragThresholdPassed(const QPoint &press, const QPoint &now)
{
    const QPoint moved = now - press;
    return moved.x() > 9 || moved.x() < -9 || moved.y() > 9 || moved.y() < -9;
}
