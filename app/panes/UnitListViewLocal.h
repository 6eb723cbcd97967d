#pragma once
// The file pane's list: its selected entries are dragged out once the
// mouse has moved more than 9 pixels from a press on one of them (a press
// on an entry of a larger selection keeps that selection for the drag and
// selects the entry alone only when released without one); files dragged
// in are offered to the pane through `Drops`, and the entry under a drag
// is drawn as the drop target.
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeView>

#include <functional>

class TFileDropTarget;

class TListViewLocal : public QTreeView
{
    Q_OBJECT
public:
    explicit TListViewLocal(QWidget *parent = nullptr);

    // The mouse moved far enough from a press on a selected entry.
    std::function<void()> OnStartDrag;
    TFileDropTarget *Drops;

    // Row drawn as the drop target; -1 none.
    int DropHighlightRow() const { return FDropHighlight.isValid() ? FDropHighlight.row() : -1; }
    void SetDropHighlightRow(int row);
    // Viewport position of the press that may start a drag; (-1, -1) when none.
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
    // A plain press on an already selected entry: the selection waits for
    // the release, so that the whole selection can be dragged.
    bool FPressDeferred = false;
};
