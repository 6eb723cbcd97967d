#pragma once
// Row and column geometry of a grid, apart from any widget: counts, fixed
// rows and columns, sizes, the scroll position (whole cells), where each
// cell lies and which cell a point hits. The grid engine keeps one and
// tests drive it directly.
#include "controls/UnitGridTypes.h"

#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

namespace GridEntries {

// Per-column and per-row entries are kept sparse: an empty vector means every
// entry has the default.
template <typename T>
inline T EntryOr(const std::vector<T> &entries, int index, T fallback)
{
    if (index >= 0 && index < static_cast<int>(entries.size()))
        return entries[index];
    return fallback;
}

// False when the index is out of range or the entry already has the value.
template <typename T>
inline bool SetEntry(std::vector<T> &entries, int count, T fallback, int index, T value)
{
    if (index < 0 || index >= count)
        return false;
    if (entries.empty())
        entries.assign(count, fallback);
    if (entries[index] == value)
        return false;
    entries[index] = value;
    return true;
}

} // namespace GridEntries

class TGridGeometry
{
public:
    struct TAxis
    {
        int FixedBoundary = 0; // end of the fixed cells, lines included
        int GridBoundary = 0;  // end of the last visible cell, lines included
        int LastFullVisibleCell = 0;
        int LineWidth = 0;
    };

    // The room the cells are drawn in (the grid's viewport).
    std::function<QSize()> ClientSize;

    int ColCount = 5;
    int RowCount = 5;
    int FixedCols = 1;
    int FixedRows = 1;
    TGridCoord TopLeft{1, 1}; // first scrolling column and row shown
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    int GridLineWidth = 1;
    bool VertLines = true; // lines between columns (fixed or not)
    bool HorzLines = true; // lines between rows
    // Kept sparse: an empty list means every entry has the default.
    std::vector<int> ColWidthList;
    std::vector<int> RowHeightList;

    int ColWidth(int index) const;
    int RowHeight(int index) const;
    // False when the index is out of range or the size is unchanged.
    bool SetColWidth(int index, int value);
    bool SetRowHeight(int index, int value);
    // New counts; stored sizes follow, the top-left cell stays in range.
    void Resize(int cols, int rows);
    // A stored size moves along with its column or row.
    void MoveColSize(int from, int to);
    void MoveRowSize(int from, int to);
    // Where an index ends up when the line at from moves to to.
    static int MovedIndex(int v, int from, int to);

    // One axis at a time: horz for columns, else rows.
    int Count(bool horz) const { return horz ? ColCount : RowCount; }
    int Fixed(bool horz) const { return horz ? FixedCols : FixedRows; }
    int First(bool horz) const { return horz ? TopLeft.X : TopLeft.Y; }
    int Extent(bool horz, int index) const { return horz ? ColWidth(index) : RowHeight(index); }
    int LineWidth(bool horz) const { return (horz ? VertLines : HorzLines) ? GridLineWidth : 0; }
    TAxis CalcAxis(bool horz) const;
    // Start of a cell along the axis; -1 when scrolled out of view.
    int CellStart(bool horz, int index) const;
    // The cell index at a position; -1 outside the cells.
    int CoordFromPos(bool horz, int pos) const;
    // The last first-scrolling index that still fills the room.
    int CalcMaxTopLeft(bool horz) const;
    // The first scrolling index that shows index whole: unchanged when it
    // already shows, index itself when it lies before the view.
    int FirstToShow(bool horz, int index) const;
    // Clamps a cell into the scrolling cells.
    TGridCoord ClampToScrolling(TGridCoord c) const;

    // The cell's rectangle in client coordinates; empty when out of view.
    QRect CellRect(int ACol, int ARow) const;
    // The cell under a point; (-1, -1) outside the cells.
    TGridCoord MouseCoord(int X, int Y) const;
    int VisibleColCount() const;
    int VisibleRowCount() const;

private:
    int Client(bool horz) const;
};
