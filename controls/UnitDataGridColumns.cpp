/*
 * Owns the grid's column objects and tells the grid about each one added or removed, once the
 * vector has already changed. BeginUpdate calls nest, and the EndUpdate that brings the counter
 * back to zero repaints the grid's current column. The counter holds back only that repaint: Add
 * and Delete still report to the grid at once.
 */
#include "controls/UnitDataGridColumns.h"

#include "controls/UnitDataGrid.h"

TDataGridColumns::~TDataGridColumns() = default;

int TDataGridColumns::IndexOf(const TMyColumn *column) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == column)
            return i;
    return -1;
}

std::unique_ptr<TMyColumn> TDataGridColumns::CreateItem()
{
    return std::make_unique<TMyColumn>(this);
}

TMyColumn *TDataGridColumns::Add()
{
    FItems.push_back(CreateItem());
    TMyColumn *c = FItems.back().get();
    // The index is set before the grid hears of the column, so ColumnCreated can already rely on
    // it.
    c->SetInternalCol(Count() - 1);
    if (FGrid)
        FGrid->ColumnCreated(c);
    return c;
}

void TDataGridColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    FItems.erase(FItems.begin() + index);
    if (FGrid)
        FGrid->ColumnDestroyed();
}

void TDataGridColumns::Clear()
{
    BeginUpdate();
    // Deleting from the end keeps the index of the remaining columns unchanged throughout.
    while (Count() > 0)
        Delete(Count() - 1);
    EndUpdate();
}

void TDataGridColumns::Move(int fromIndex, int toIndex)
{
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= Count() || toIndex >= Count())
        return;
    // toIndex is the final position: with A, B, C, moving 0 to 2 gives B, C, A.
    auto item = std::move(FItems[fromIndex]);
    FItems.erase(FItems.begin() + fromIndex);
    FItems.insert(FItems.begin() + toIndex, std::move(item));
}

void TDataGridColumns::Assign(const TDataGridColumns &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        Add()->Assign(*source.Items(i));
    EndUpdate();
}

void TDataGridColumns::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update(nullptr);
}

void TDataGridColumns::Update(TMyColumn *)
{
    if (FUpdateCount > 0 || !FGrid)
        return;
    FGrid->InvalidateCol(FGrid->Col());
}
