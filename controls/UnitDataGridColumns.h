#pragma once
// The data grid's columns. Adding or removing one changes the grid's column
// count, and the grid's column count changes the collection back.
#include "controls/UnitMyColumn.h"

#include <memory>
#include <vector>

class TDataGridColumns
{
public:
    explicit TDataGridColumns(TDataGrid *grid) : FGrid(grid) {}
    virtual ~TDataGridColumns();

    TDataGrid *Grid() const { return FGrid; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TMyColumn *Items(int index) const { return FItems.at(index).get(); }
    TMyColumn *operator[](int index) const { return Items(index); }
    int IndexOf(const TMyColumn *column) const;

    TMyColumn *Add();
    void Delete(int index);
    void Clear();
    void Move(int fromIndex, int toIndex);
    void Assign(const TDataGridColumns &source);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Item-changed notification: repaints the grid's current column.
    void Update(TMyColumn *item);

protected:
    virtual std::unique_ptr<TMyColumn> CreateItem();

private:
    TDataGrid *FGrid;
    std::vector<std::unique_ptr<TMyColumn>> FItems;
    int FUpdateCount = 0;
};
