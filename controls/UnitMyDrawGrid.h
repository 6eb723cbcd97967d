#pragma once
// The grid engine with its events published: cells drawn by the owner, cell
// selection that the owner may refuse, edit texts and masks supplied by the
// owner, and notice of moved rows, columns and scrolling.
#include "controls/UnitMyCustomGrid.h"

class TMyDrawGrid : public TMyCustomGrid
{
    Q_OBJECT

public:
    explicit TMyDrawGrid(QWidget *parent = nullptr);

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditMask;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TMovedEvent OnColumnMoved;
    TMovedEvent OnRowMoved;
    TNotifyEvent OnTopLeftChanged;

    bool SelectCell(int ACol, int ARow) override;
    QString GetEditMask(int ACol, int ARow) override;
    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;
    void TopLeftChanged() override;
};
