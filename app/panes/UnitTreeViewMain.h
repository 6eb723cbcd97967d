#pragma once
// The navigation tree's widget: a folder drag starts once the mouse has
// moved more than 9 pixels from a press that may start one; dragged files
// are offered to the main window, which decides the effect; the node under
// a drag is drawn highlighted, and a drag held near the top or bottom edge
// scrolls the tree.
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>

#include <functional>

class QMimeData;
class QTimer;

class TTreeViewMain : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TTreeViewMain(QWidget *parent = nullptr);

    // Whether a press on the selected node may start a folder drag.
    std::function<bool()> CanStartDrag;
    // The mouse moved far enough from such a press.
    std::function<void()> OnStartDrag;
    std::function<void(const QMimeData *)> OnDragEnter;
    // The effect for a drag at a viewport point; `scroll` asks the tree to scroll.
    std::function<Qt::DropAction(const QMimeData *, Qt::KeyboardModifiers, const QPoint &, Qt::DropActions,
                                 bool &scroll)>
        OnDragOver;
    std::function<void(const QMimeData *, const QPoint &, Qt::DropAction)> OnDrop;
    std::function<void()> OnDragLeave;

    QTreeWidgetItem *DropHighlight() const;
    void SetDropHighlight(QTreeWidgetItem *node);
    // Tree position of the press that may start a drag; (-1, -1) when none.
    QPoint DragStart = QPoint(-1, -1);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void DragOver(QDropEvent *event);
    void StopScrolling();

    QPersistentModelIndex FDropHighlight;
    QTimer *FScrollTimer;
    int FScrollStep = 0; // -1 up, 1 down, 0 none
};
