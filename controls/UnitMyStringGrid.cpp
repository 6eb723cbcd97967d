/*
 * Keeps a text and an object per cell in sparse rows and feeds the texts to painting and to the
 * in-place editor. A write goes through SetCells or SetObjects into the store and then to Update,
 * which repaints the cell and may reload the editor. Two counters hold Update back: FUpdating
 * during a batch, FEditUpdate while the editor's own text is being stored. The row and column
 * views hold no cell data; they turn an index into a cell address and call the grid.
 */
#include "controls/UnitMyStringGrid.h"

#include "controls/UnitInplaceEdit.h"

int TMyStringGridStrings::Count() const
{
    return FIsRow ? FGrid->ColCount() : FGrid->RowCount();
}

QString TMyStringGridStrings::Strings(int i) const
{
    return FIsRow ? FGrid->Cells(i, FIndex) : FGrid->Cells(FIndex, i);
}

void TMyStringGridStrings::SetStrings(int i, const QString &s)
{
    if (FIsRow)
        FGrid->SetCells(i, FIndex, s);
    else
        FGrid->SetCells(FIndex, i, s);
}

QObject *TMyStringGridStrings::Objects(int i) const
{
    return FIsRow ? FGrid->Objects(i, FIndex) : FGrid->Objects(FIndex, i);
}

void TMyStringGridStrings::SetObjects(int i, QObject *o)
{
    if (FIsRow)
        FGrid->SetObjects(i, FIndex, o);
    else
        FGrid->SetObjects(FIndex, i, o);
}

// Covers the whole line whatever the length of the list: with Count() 4 and two strings, entries 0
// and 1 get them and 2 and 3 become empty. Surplus strings are ignored, and every object of the
// line is reset.
void TMyStringGridStrings::Assign(const QStringList &list)
{
    FGrid->BeginUpdate();
    for (int i = 0; i < Count(); ++i) {
        SetStrings(i, i < list.size() ? list.at(i) : QString());
        SetObjects(i, nullptr);
    }
    FGrid->EndUpdate();
}

void TMyStringGridStrings::Clear()
{
    Assign({});
}

QStringList TMyStringGridStrings::ToStringList() const
{
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        out << Strings(i);
    return out;
}

TMyStringGrid::TMyStringGrid(QWidget *parent) : TMyDrawGrid(parent) {}

QString TMyStringGrid::Cells(int ACol, int ARow) const
{
    const TStringSparseList *row = FData.Row(ARow);
    return row ? row->Get(ACol) : QString();
}

void TMyStringGrid::SetCells(int ACol, int ARow, const QString &Value)
{
    // Only negative indices are refused; a cell beyond the current counts is still stored.
    if (ACol < 0 || ARow < 0)
        return;
    FData.EnsureRow(ARow).Put(ACol, Value);
    Update(ACol, ARow);
}

QObject *TMyStringGrid::Objects(int ACol, int ARow) const
{
    const TStringSparseList *row = FData.Row(ARow);
    return row ? row->GetObject(ACol) : nullptr;
}

void TMyStringGrid::SetObjects(int ACol, int ARow, QObject *Value)
{
    if (ACol < 0 || ARow < 0)
        return;
    FData.EnsureRow(ARow).PutObject(ACol, Value);
    Update(ACol, ARow);
}

void TMyStringGrid::EndUpdate()
{
    // Batches nest, and only the outermost end repaints. An unmatched call leaves the counter at
    // zero.
    if (FUpdating > 0 && --FUpdating == 0) {
        InvalidateGrid();
        if (InplaceEditor() && !InplaceEditor()->isHidden() && FEditUpdate == 0)
            InvalidateEditor();
    }
}

void TMyStringGrid::Update(int ACol, int ARow)
{
    if (FUpdating > 0)
        return;
    InvalidateCell(ACol, ARow);
    if (FEditUpdate == 0 && ACol == Col() && ARow == Row())
        InvalidateEditor();
}

// Does not call the inherited method, which would start from an empty string; here the handler
// receives the stored text and may replace it.
QString TMyStringGrid::GetEditText(int ACol, int ARow)
{
    QString result = Cells(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, result);
    return result;
}

void TMyStringGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    // While this is above zero, Update does not reload the editor whose text is being stored.
    ++FEditUpdate;
    if (Value != Cells(ACol, ARow))
        SetCells(ACol, ARow, Value);
    --FEditUpdate;
    // Runs after the counter has dropped, so a handler that rewrites the current cell does reload
    // the editor. It is called even when the text did not change.
    TMyDrawGrid::SetEditText(ACol, ARow, Value);
}

void TMyStringGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    if (DefaultDrawing())
        Canvas().TextRect(ARect, ARect.left() + 2, ARect.top() + 2, Cells(ACol, ARow));
    // The handler comes after the default text, so what it paints lies on top.
    TMyDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TMyStringGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    // A column has no storage of its own, so its move is repeated inside each stored row.
    FData.ForEachRow([&](int, TStringSparseList &row) { row.Move(FromIndex, ToIndex); });
    InvalidateGrid();
    TMyDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TMyStringGrid::RowMoved(int FromIndex, int ToIndex)
{
    FData.Move(FromIndex, ToIndex);
    InvalidateGrid();
    TMyDrawGrid::RowMoved(FromIndex, ToIndex);
}
