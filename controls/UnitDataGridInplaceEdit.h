#pragma once
// The data grid's in-place editor: a text box, a box with an ellipsis button
// or a box with a drop-down pick list, chosen by the current cell's column;
// numbers and dates are normalised when the user leaves the text.
#include "controls/UnitInplaceEdit.h"
#include "controls/UnitPopupListbox.h"

#include <memory>

class TDataGrid;
class TMyColumn;

enum class TDataGridEditStyle { esSimple, esEllipsis, esPickList };

class TDataGridInplaceEdit : public TInplaceEdit
{
    Q_OBJECT

public:
    TDataGridInplaceEdit(TDataGrid *grid, bool justPickList);
    ~TDataGridInplaceEdit() override;

    TDataGrid *DataGrid() const { return FDataGrid; }
    TDataGridEditStyle EditStyle() const { return FEditStyle; }
    int ButtonWidth() const { return FButtonWidth; }
    bool ListVisible() const { return FListVisible; }
    bool Tracking() const { return FTracking; }
    bool Pressed() const { return FPressed; }
    QString OldText() const { return FOldText; }
    bool JustPickList() const { return FJustPickList; }
    TPopupListbox *PickList() const { return FPickList.get(); }
    TPopupListbox *ActiveList() const { return FActiveList; }
    QRect ButtonRect() const;

    void UpdateContents() override;
    void BoundsChanged() override;
    void KeyDown(int &Key, TShiftState Shift) override;
    void KeyPress(QChar &Key) override;
    virtual void CommitEdit();
    void CommitBeforeMove() override { CommitEdit(); }

    void DropDown();
    void CloseUp(bool Accept);

protected:
    bool CanPasteCutClear() const override;
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    TMyColumn *CurrentColumn() const;
    void SetEditStyle(TDataGridEditStyle value);
    bool DoDropDownKeys(int Key, TShiftState Shift);
    void TrackButton(int X, int Y);
    void StopTracking();
    void ListMouseUp(Qt::MouseButton Button, QPoint Pos);
    bool OverButton(const QPoint &p) const;

    TDataGrid *FDataGrid;
    int FButtonWidth;
    std::unique_ptr<TPopupListbox> FPickList;
    TPopupListbox *FActiveList = nullptr;
    TDataGridEditStyle FEditStyle = TDataGridEditStyle::esSimple;
    bool FListVisible = false;
    bool FTracking = false;
    bool FPressed = false;
    bool FCommitting = false;
    bool FForwardToList = false; // a drag from the arrow went on into the list
    QString FOldText;
    bool FJustPickList;
};
