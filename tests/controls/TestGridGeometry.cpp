// Row and column geometry without a widget: where cells lie, which cell a
// point hits, how far the view may scroll and where it must scroll to.
#include "controls/UnitGridGeometry.h"

#include <gtest/gtest.h>

namespace GridGeometryTest {

// 5 columns of 50 and 5 rows of 20 in a 160 x 70 room; one fixed of each.
TGridGeometry Small(QSize room = QSize(160, 70))
{
    TGridGeometry g;
    g.DefaultColWidth = 50;
    g.DefaultRowHeight = 20;
    g.ClientSize = [room] { return room; };
    return g;
}

TEST(GridGeometry, CellRectanglesAndHits)
{
    TGridGeometry g = Small();
    // Each cell is followed by a one-pixel line.
    EXPECT_EQ(g.CellRect(0, 0), QRect(0, 0, 50, 20));
    EXPECT_EQ(g.CellRect(1, 1), QRect(51, 21, 50, 20));
    EXPECT_EQ(g.CellRect(2, 2), QRect(102, 42, 50, 20));
    // Starting beyond the room: out of view.
    EXPECT_TRUE(g.CellRect(4, 1).isEmpty());
    EXPECT_TRUE(g.CellRect(5, 1).isEmpty()); // no such column

    struct Hit
    {
        int X, Y;
        TGridCoord Cell;
    };
    const std::vector<Hit> hits = {
        {0, 0, {0, 0}},    {49, 19, {0, 0}},  {50, 20, {0, 0}}, // the line belongs to the cell before it
        {51, 21, {1, 1}},  {101, 41, {1, 1}}, {102, 42, {2, 2}},
        {-1, 5, {-1, -1}}, {5, -1, {-1, -1}}, {400, 5, {-1, -1}}, // outside every cell
    };
    for (const Hit &h : hits) {
        SCOPED_TRACE(testing::Message() << h.X << "," << h.Y);
        EXPECT_EQ(g.MouseCoord(h.X, h.Y), h.Cell);
    }

    // Scrolled by two columns: the fixed column stays, column 3 follows it.
    g.TopLeft = {3, 1};
    EXPECT_EQ(g.CellRect(3, 1), QRect(51, 21, 50, 20));
    EXPECT_TRUE(g.CellRect(1, 1).isEmpty());
    EXPECT_EQ(g.MouseCoord(60, 25), (TGridCoord{3, 1}));

    // Without lines the cells touch; a wider column moves its neighbours.
    g = Small();
    g.VertLines = false;
    g.HorzLines = false;
    ASSERT_TRUE(g.SetColWidth(1, 30));
    EXPECT_FALSE(g.SetColWidth(1, 30)); // unchanged
    EXPECT_FALSE(g.SetColWidth(7, 30)); // out of range
    EXPECT_EQ(g.CellRect(2, 1), QRect(80, 20, 50, 20));
}

TEST(GridGeometry, ScrollLimitsAndTheFirstCellToShow)
{
    TGridGeometry g = Small(QSize(160, 70));
    g.ColCount = 10;
    g.RowCount = 10;
    // Room after the fixed cells: 109 px across (two 51-px columns), 49 down (two 21-px rows).
    EXPECT_EQ(g.VisibleColCount(), 2);
    EXPECT_EQ(g.VisibleRowCount(), 2);
    EXPECT_EQ(g.CalcMaxTopLeft(true), 8);
    EXPECT_EQ(g.CalcMaxTopLeft(false), 8);

    struct Show
    {
        int First, Index, Expected;
    };
    const std::vector<Show> cases = {
        {1, 0, 1}, // a fixed cell never scrolls
        {1, 1, 1}, {1, 2, 1}, // already whole in view
        {1, 3, 2},            // just past the view: scrolls one
        {1, 9, 8},            // the last cell ends the view
        {5, 2, 2},            // before the view: becomes the first
    };
    for (const Show &c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " -> " << c.Index);
        g.TopLeft = {c.First, 1};
        EXPECT_EQ(g.FirstToShow(true, c.Index), c.Expected);
    }

    // A column wider than the room is shown from its own start.
    ASSERT_TRUE(g.SetColWidth(6, 500));
    g.TopLeft = {1, 1};
    EXPECT_EQ(g.FirstToShow(true, 6), 6);
}

TEST(GridGeometry, ResizingAndMovingKeepSizesInStep)
{
    TGridGeometry g = Small();
    g.ColCount = 6;
    ASSERT_TRUE(g.SetColWidth(2, 11));
    ASSERT_TRUE(g.SetColWidth(4, 44));
    g.TopLeft = {5, 4};
    g.Resize(4, 3);
    EXPECT_EQ(g.ColWidthList.size(), 4u);
    EXPECT_EQ(g.TopLeft, (TGridCoord{3, 2})); // back within the scrolling cells
    g.Resize(6, 3);
    EXPECT_EQ(g.ColWidth(4), 50); // a new column has the default
    EXPECT_EQ(g.ColWidth(2), 11);

    // Moving column 2 to 4: its size goes along, the others close up.
    g.MoveColSize(2, 4);
    EXPECT_EQ(g.ColWidth(4), 11);
    EXPECT_EQ(g.ColWidth(2), 50);
    struct Moved
    {
        int V, From, To, Expected;
    };
    for (const Moved &m : std::vector<Moved>{{2, 2, 4, 4}, {3, 2, 4, 2}, {4, 2, 4, 3}, {5, 2, 4, 5},
                                             {1, 2, 4, 1}, {4, 4, 2, 2}, {2, 4, 2, 3}, {3, 4, 2, 4}}) {
        SCOPED_TRACE(testing::Message() << m.V << ": " << m.From << " -> " << m.To);
        EXPECT_EQ(TGridGeometry::MovedIndex(m.V, m.From, m.To), m.Expected);
    }
}

} // namespace GridGeometryTest
