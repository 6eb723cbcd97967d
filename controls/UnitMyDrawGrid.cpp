/*
 * Turns the virtual hooks of the grid engine into calls of optional event handlers. Each override
 * first checks that its handler is set, then passes the grid itself and the hook's arguments to
 * it. With no handler, notices go nowhere and the queries return their starting value.
 */
#include "controls/UnitMyDrawGrid.h"

TMyDrawGrid::TMyDrawGrid(QWidget *parent) : TMyCustomGrid(parent) {}

bool TMyDrawGrid::SelectCell(int ACol, int ARow)
{
    // Selection is allowed unless the handler turns it down, so a grid without a handler accepts
    // every cell.
    bool result = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, result);
    return result;
}

QString TMyDrawGrid::GetEditMask(int ACol, int ARow)
{
    QString result;
    if (OnGetEditMask)
        OnGetEditMask(this, ACol, ARow, result);
    return result;
}

QString TMyDrawGrid::GetEditText(int ACol, int ARow)
{
    QString result;
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, result);
    return result;
}

void TMyDrawGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

void TMyDrawGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TMyDrawGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, FromIndex, ToIndex);
}

void TMyDrawGrid::RowMoved(int FromIndex, int ToIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

void TMyDrawGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}
