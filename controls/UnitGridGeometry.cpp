/*
 * Works out where cells start and end along one axis at a time, then pairs the two results into
 * rectangles and cell coordinates. Positions run from zero through the fixed cells and then go on
 * with the first scrolling cell in TopLeft, each cell taking its extent plus the line width.
 * CalcAxis does the walk that the hit test and the scroll calculations build on. Nothing is
 * cached, so a change to counts, sizes or TopLeft shows in the next call.
 */
#include "controls/UnitGridGeometry.h"

#include <algorithm>

namespace GridGeometryImpl {

void MoveSize(std::vector<int> &sizes, int from, int to)
{
    // An empty list stands for all defaults, so there is nothing to move. Otherwise both indexes
    // must lie within the list, as neither is checked. The erase comes first, so to is the place
    // in the final order: {10, 20, 30} with from 0 and to 2 becomes {20, 30, 10}.
    if (sizes.empty())
        return;
    const int size = sizes[from];
    sizes.erase(sizes.begin() + from);
    sizes.insert(sizes.begin() + to, size);
}

} // namespace GridGeometryImpl

int TGridGeometry::ColWidth(int index) const
{
    return GridEntries::EntryOr(ColWidthList, index, DefaultColWidth);
}

int TGridGeometry::RowHeight(int index) const
{
    return GridEntries::EntryOr(RowHeightList, index, DefaultRowHeight);
}

bool TGridGeometry::SetColWidth(int index, int value)
{
    return GridEntries::SetEntry(ColWidthList, ColCount, DefaultColWidth, index, value);
}

bool TGridGeometry::SetRowHeight(int index, int value)
{
    return GridEntries::SetEntry(RowHeightList, RowCount, DefaultRowHeight, index, value);
}

void TGridGeometry::Resize(int cols, int rows)
{
    ColCount = cols;
    RowCount = rows;
    // An empty list stays empty and so keeps following the default size; a filled one is cut or
    // padded to the new count.
    if (!ColWidthList.empty())
        ColWidthList.resize(ColCount, DefaultColWidth);
    if (!RowHeightList.empty())
        RowHeightList.resize(RowCount, DefaultRowHeight);
    // Has to come after the new counts are stored, because the clamp reads them.
    TopLeft = ClampToScrolling(TopLeft);
}

void TGridGeometry::MoveColSize(int from, int to)
{
    GridGeometryImpl::MoveSize(ColWidthList, from, to);
}

void TGridGeometry::MoveRowSize(int from, int to)
{
    GridGeometryImpl::MoveSize(RowHeightList, from, to);
}

// With from 1 and to 3, index 1 becomes 3, 2 becomes 1 and 3 becomes 2; indexes outside that span
// stay as they are.
int TGridGeometry::MovedIndex(int v, int from, int to)
{
    if (v == from)
        return to;
    if (from < to && v > from && v <= to)
        return v - 1;
    if (from > to && v >= to && v < from)
        return v + 1;
    return v;
}

int TGridGeometry::Client(bool horz) const
{
    // A default QSize is -1 by -1, so without a ClientSize function CalcAxis walks no scrolling
    // cell.
    const QSize s = ClientSize ? ClientSize() : QSize();
    return horz ? s.width() : s.height();
}

TGridGeometry::TAxis TGridGeometry::CalcAxis(bool horz) const
{
    TAxis a;
    a.LineWidth = LineWidth(horz);
    const int fixed = Fixed(horz);
    const int count = Count(horz);
    const int client = Client(horz);
    int pos = 0;
    for (int i = 0; i < fixed; ++i)
        pos += Extent(horz, i) + a.LineWidth;
    a.FixedBoundary = pos;
    const int first = First(horz);
    a.LastFullVisibleCell = first - 1;
    int i = first;
    for (; i < count && pos < client; ++i) {
        pos += Extent(horz, i) + a.LineWidth;
        // The line after a cell may be cut off and the cell still counts as whole. With room for
        // 200, sizes of 64, lines of 1 and one fixed cell, cells 1 and 2 end at 129 and 194 and
        // are whole; cell 3 would end at 259.
        if (pos - a.LineWidth <= client)
            a.LastFullVisibleCell = i;
    }
    a.GridBoundary = pos;
    // A first cell larger than the room still counts as visible.
    if (a.LastFullVisibleCell < first)
        a.LastFullVisibleCell = std::min(first, count - 1);
    return a;
}

int TGridGeometry::CellStart(bool horz, int index) const
{
    const int lw = LineWidth(horz);
    const int fixed = Fixed(horz);
    int pos = 0;
    if (index < fixed) {
        for (int i = 0; i < index; ++i)
            pos += Extent(horz, i) + lw;
        return pos;
    }
    const int first = First(horz);
    if (index < first)
        return -1;
    for (int i = 0; i < fixed; ++i)
        pos += Extent(horz, i) + lw;
    const int client = Client(horz);
    for (int i = first; i < index; ++i) {
        pos += Extent(horz, i) + lw;
        if (pos >= client)
            return -1;
    }
    return pos;
}

int TGridGeometry::CoordFromPos(bool horz, int pos) const
{
    const TAxis a = CalcAxis(horz);
    const int fixed = Fixed(horz);
    const int count = Count(horz);
    if (pos < 0)
        return -1;
    int start = 0;
    if (pos < a.FixedBoundary) {
        for (int i = 0; i < fixed; ++i) {
            start += Extent(horz, i) + a.LineWidth;
            if (pos < start)
                return i;
        }
        return -1;
    }
    start = a.FixedBoundary;
    for (int i = First(horz); i < count; ++i) {
        // The line after a cell belongs to that cell: with a size of 64 and a line of 1, the cell
        // covers 65 positions.
        start += Extent(horz, i) + a.LineWidth;
        if (pos < start)
            return i;
    }
    return -1;
}

int TGridGeometry::CalcMaxTopLeft(bool horz) const
{
    const TAxis a = CalcAxis(horz);
    const int fixed = Fixed(horz);
    const int count = Count(horz);
    const int room = Client(horz) - a.FixedBoundary;
    int used = 0;
    int result = count - 1;
    // Walks back from the last cell while the cells still fit beside the fixed ones. Five cells of
    // 64 with lines of 1, one of them fixed, in 200 leave room for 135: cells 4 and 3 need 129,
    // cell 2 would make it 194, so the result is 3.
    for (int i = count - 1; i >= fixed; --i) {
        used += Extent(horz, i) + a.LineWidth;
        if (used - a.LineWidth > room)
            break;
        result = i;
    }
    return std::max(result, fixed);
}

int TGridGeometry::FirstToShow(bool horz, int index) const
{
    const int fixed = Fixed(horz);
    const int first = First(horz);
    if (index < fixed)
        return first;
    if (index < first)
        return index;
    const TAxis a = CalcAxis(horz);
    if (index <= a.LastFullVisibleCell)
        return first;
    const int room = Client(horz) - a.FixedBoundary;
    int used = 0;
    int f = index;
    // Packs cells backwards from index so that it ends up last in view. If index alone is too
    // large for the room, f stays at index and the cell is shown from its start.
    for (int i = index; i >= fixed; --i) {
        used += Extent(horz, i) + a.LineWidth;
        if (used - a.LineWidth > room)
            break;
        f = i;
    }
    return f;
}

TGridCoord TGridGeometry::ClampToScrolling(TGridCoord c) const
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow, when there are no scrolling cells.
    c.X = std::clamp(c.X, FixedCols, std::max(FixedCols, ColCount - 1));
    c.Y = std::clamp(c.Y, FixedRows, std::max(FixedRows, RowCount - 1));
    return c;
}

QRect TGridGeometry::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ARow < 0 || ACol >= ColCount || ARow >= RowCount)
        return {};
    const int x = CellStart(true, ACol);
    const int y = CellStart(false, ARow);
    if (x < 0 || y < 0)
        return {};
    return QRect(x, y, ColWidth(ACol), RowHeight(ARow));
}

TGridCoord TGridGeometry::MouseCoord(int X, int Y) const
{
    TGridCoord c{CoordFromPos(true, X), CoordFromPos(false, Y)};
    if (c.X < 0 || c.Y < 0)
        c = {-1, -1};
    return c;
}

int TGridGeometry::VisibleColCount() const
{
    return std::max(0, CalcAxis(true).LastFullVisibleCell - TopLeft.X + 1);
}

int TGridGeometry::VisibleRowCount() const
{
    return std::max(0, CalcAxis(false).LastFullVisibleCell - TopLeft.Y + 1);
}
