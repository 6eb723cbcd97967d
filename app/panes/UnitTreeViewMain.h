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

class TFileDropTarget;

class TTreeViewMain : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TTreeViewMain(QWidget *parent = nullptr);

    // Whether a press on the selected node may start a folder drag.
    std::function<bool()> CanStartDrag;
    // The mouse moved far enough from such a press.
    std::function<void()> OnStartDrag;
    // Files dragged onto the tree are offered to the window through these hooks.
    TFileDropTarget *Drops;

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
    QPersistentModelIndex FDropHighlight;
};
