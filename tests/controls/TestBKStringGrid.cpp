// The sortable string grid: sort orders, blank rows, fixed columns, change
// reports and the switched-off mouse wheel.
#include "tests/controls/GridTestSupport.h"
#include "controls/UnitBKStringGrid.h"
#include "controls/UnitInplaceEdit.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QWheelEvent>

namespace BKStringGridTest {

// One fixed column (row labels) and one data column, one fixed row.
void Fill(TBKStringGrid &g, const QStringList &data)
{
    // The extra row is the fixed row 0, so data item i lands in grid row i + 1. The labels r1, r2
    // and so on make it visible whether column 0 moved with a sort.
    g.SetColCount(2);
    g.SetRowCount(data.size() + 1);
    for (int i = 0; i < data.size(); ++i) {
        g.SetCells(0, i + 1, QStringLiteral("r%1").arg(i + 1));
        g.SetCells(1, i + 1, data.at(i));
    }
}

// Reads one column from top to bottom, starting below the fixed rows, so the result compares
// directly with the list given to Fill.
QStringList Column(TBKStringGrid &g, int c)
{
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        out << g.Cells(c, r);
    return out;
}

// One sort of column 1: the texts put in, the three switches, and the order that must come out.
struct SortCase
{
    const char *Name;
    QStringList Data;
    bool Ascending;
    bool CaseSensitive;
    bool BlanksDown;
    QStringList Expected; // "A|a" when either order is right
};


TEST(BKStringGrid, SortOrders)
{
    // The underscore case pins the direction of folding: '_' is 95, above 'A' to 'Z' (65 to 90)
    // but below 'a' to 'z' (97 to 122). It comes after the letters only if they are compared as
    // capitals. The last case has a cell of DEL, space and tab, which must go to the bottom like
    // an empty one and keep its text.
    const std::vector<SortCase> cases = {
        {"ascending, blanks down", {"b", "A", "c", "", "a"}, true, false, true, {"A|a", "A|a", "b", "c", ""}},
        {"ascending, blanks stay up", {"b", "A", "c", "", "a"}, true, false, false, {"", "A|a", "A|a", "b", "c"}},
        {"descending", {"b", "A", "c", "", "a"}, false, false, true, {"c", "b", "A|a", "A|a", ""}},
        {"case-sensitive puts capitals first", {"b", "a", "B", "A"}, true, true, true, {"A", "B", "a", "b"}},
        {"ASCII folding puts _ after letters", {"_x", "b", "A"}, true, false, true, {"A", "b", "_x"}},
        {"blank counts control characters and DEL", {"z", QString(QChar(127)) + " \t", "y"}, true, false, true,
         {"y", "z", QString(QChar(127)) + " \t"}},
    };
    for (const SortCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new grid for each case, so neither the order nor the switches of the case before carry
        // over.
        TBKStringGrid g;
        Fill(g, c.Data);
        g.CaseSensitive = c.CaseSensitive;
        g.BlanksDown = c.BlanksDown;
        int asc = 0, desc = 0;
        // The sender is compared with the grid, so an event raised with another sender is not
        // counted.
        g.OnSortedAsc = [&](QObject *s) { asc += s == &g; };
        g.OnSortedDesc = [&](QObject *s) { desc += s == &g; };
        g.SortGrid(1, c.Ascending);
        const QStringList got = Column(g, 1);
        ASSERT_EQ(got.size(), c.Expected.size());
        for (int i = 0; i < got.size(); ++i) {
            // Without case sensitivity "A" and "a" compare equal and the sort promises no order
            // between them, so either is accepted in both places.
            if (c.Expected.at(i) == QLatin1String("A|a"))
                EXPECT_TRUE(got.at(i) == QLatin1String("A") || got.at(i) == QLatin1String("a")) << i;
            else
                EXPECT_EQ(got.at(i), c.Expected.at(i)) << i;
        }
        // The direction picks which event comes, and it comes exactly once per sort.
        EXPECT_EQ(asc, c.Ascending ? 1 : 0);
        EXPECT_EQ(desc, c.Ascending ? 0 : 1);
        // The fixed column keeps its rows.
        EXPECT_EQ(Column(g, 0), (QStringList{"r1", "r2", "r3", "r4", "r5"}).mid(0, c.Data.size()));
    }
}

// BlanksDown sends down only rows without text in their data cells. Row 2 is empty in the sort
// column but holds "keep" beside it, so it sorts as an empty string and comes first. The whole row
// moves, which is why "keep" ends up in row 1.
TEST(BKStringGrid, RowWithOtherTextsIsNotBlank)
{
    TBKStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(4);
    g.SetCells(1, 1, QStringLiteral("b"));
    g.SetCells(2, 2, QStringLiteral("keep")); // empty sort cell, other cell set
    g.SetCells(1, 3, QStringLiteral("a"));
    g.SortGrid(1, true);
    EXPECT_EQ(Column(g, 1), (QStringList{"", "a", "b"}));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("keep"));
}

// Column 0 is fixed, so sorting by it is refused until SortByFixedCol is set.
TEST(BKStringGrid, SortingByAFixedColumn)
{
    TBKStringGrid g;
    Fill(g, {"x", "y", "z"});
    g.SetCells(0, 1, QStringLiteral("c"));
    g.SetCells(0, 2, QStringLiteral("a"));
    g.SetCells(0, 3, QStringLiteral("b"));
    try {
        g.SortGrid(0, true);
        FAIL() << "no EWrongCol";
    } catch (const EWrongCol &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("You cannot sort by one of the fixed columns when the SortByFixedCol "
                                              "property is set to false."));
    }
    // The refused sort must leave no trace: the rows keep their order, painting is on and no wait
    // cursor remains.
    EXPECT_EQ(Column(g, 1), (QStringList{"x", "y", "z"}));
    EXPECT_TRUE(g.updatesEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    g.SortByFixedCol = true;
    g.SortGrid(0, true);
    EXPECT_EQ(Column(g, 0), (QStringList{"a", "b", "c"}));
    // Here the fixed column moves along with its rows, unlike in a sort by a data column: c-x,
    // a-y, b-z becomes a-y, b-z, c-x.
    EXPECT_EQ(Column(g, 1), (QStringList{"y", "z", "x"}));
}

TEST(BKStringGrid, UserEditIsReportedOnceWhenLeavingTheCell)
{
    std::vector<std::pair<TGridCoord, QString>> reports;
    // The window's layout takes the grid as a child, so the window deletes it. The reports list is
    // declared earlier and therefore outlives the handler that refers to it.
    auto *g = new TBKStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    // goEditing is what lets F2 open the in-place editor.
    g->SetOptions(goVertLine | goHorzLine | goEditing | goTabs);
    g->SetCells(1, 1, QStringLiteral("old"));
    g->OnUserChangedCell = [&](QObject *, int c, int r, QString &v) { reports.push_back({{c, r}, v}); };
    g->setFocus();
    QTest::keyClick(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode());
    TInplaceEdit *e = g->InplaceEditor();
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("new"));
    EXPECT_TRUE(reports.empty()); // nothing while typing
    // Moving down leaves the cell, and that is the moment the edit is reported and the text is in
    // the grid.
    QTest::keyClick(e, Qt::Key_Down);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, (TGridCoord{1, 1}));
    EXPECT_EQ(reports[0].second, QStringLiteral("new"));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("new"));
    // After a report the grid is ready to report the next edit.
    EXPECT_TRUE(g->ChangeReportArmed());
    // Retyping the text the cell had reports nothing.
    QTest::keyClick(g, Qt::Key_Up);
    QTest::keyClick(g, Qt::Key_F2);
    g->InplaceEditor()->selectAll();
    QTest::keyClicks(g->InplaceEditor(), QStringLiteral("new"));
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Down);
    // The count is still 1 because the text on leaving equals the text the cell had.
    EXPECT_EQ(reports.size(), 1u);
    // Enter in the same cell: reported through the write of the edited text.
    QTest::keyClick(g, Qt::Key_F2);
    g->InplaceEditor()->selectAll();
    QTest::keyClicks(g->InplaceEditor(), QStringLiteral("q"));
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
    ASSERT_EQ(reports.size(), 2u);
    // The Down key of the previous step left the grid on row 2, so this edit belongs to cell (1,
    // 2).
    EXPECT_EQ(reports[1].first, (TGridCoord{1, 2}));
    EXPECT_EQ(reports[1].second, QStringLiteral("q"));
}

TEST(BKStringGrid, CodeWriteThroughSetEditTextMayBeReplaced)
{
    TBKStringGrid g;
    int calls = 0;
    // The handler gets the text by reference, and what it leaves there is what the cell stores:
    // "abc" becomes "ABC".
    g.OnUserChangedCell = [&](QObject *, int, int, QString &v) {
        ++calls;
        v = v.toUpper();
    };
    g.SetEditText(2, 2, QStringLiteral("abc"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("ABC"));
    g.SetEditText(2, 3, QString()); // equal to the last edit text: no report
    EXPECT_EQ(calls, 1);
}

// The editor stands open on the first data cell with "b" when the sort starts. Its text goes
// through the handler first and becomes "cb", and only then are the rows sorted, giving "a", "cb".
// Sorting first would leave the changed text out of the comparison.
TEST(BKStringGrid, SortFirstPassesTheOpenEditorsTextThroughTheEvent)
{
    auto *g = new TBKStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    Fill(*g, {"b", "a"});
    g->OnUserChangedCell = [](QObject *, int, int, QString &v) { v = QStringLiteral("c") + v; };
    // Set after Fill and the handler, so the editor opens on a cell that already has its text.
    g->SetOptions(goEditing | goAlwaysShowEditor);
    ASSERT_TRUE(g->EditorMode());
    g->SortGrid(1, true);
    EXPECT_EQ(Column(*g, 1), (QStringList{"a", "cb"}));
}

TEST(BKStringGrid, WheelMovesNothingAndRaisesNothing)
{
    int wheelEvents = 0;
    auto *g = new TBKStringGrid;
    // Thirty rows do not fit into a window 150 pixels high, so there is something the wheel could
    // scroll.
    g->SetRowCount(30);
    TGridTestWindow w(g, QSize(300, 150));
    g->OnMouseWheelDown = [&](QObject *, TShiftState, QPoint, bool &) { ++wheelEvents; };
    g->OnMouseWheelUp = [&](QObject *, TShiftState, QPoint, bool &) { ++wheelEvents; };
    // One notch is 120. Two notches down and one up do not cancel out, so a grid that did scroll
    // would not end where it began.
    for (int dy : {-120, 120, -120}) {
        const QPointF pos = g->viewport()->rect().center();
        QWheelEvent ev(pos, g->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &ev);
    }
    // Row 1 is the first row below the fixed one, where a new grid starts.
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->TopRow(), 1);
    EXPECT_EQ(wheelEvents, 0);
}

TEST(BKStringGrid, StoredSettingsAndTheEncryptionKey)
{
    TBKStringGrid g;
    EXPECT_EQ(g.Filename, QStringLiteral("TBKStringGrid.txt"));
    EXPECT_TRUE(g.Encryption);
    EXPECT_TRUE(g.BlanksDown);
    EXPECT_EQ(g.EncryptionComponent().Key(), TKeelEncryption::DefaultKey());
    EXPECT_EQ(TKeelEncryption::DefaultKey().size(), 8);
    g.EncryptionKey = QStringLiteral("other"); // set after construction: not passed on
    EXPECT_EQ(g.EncryptionComponent().Key(), TKeelEncryption::DefaultKey());
    // The component stands on its encrypting action from the start, without a call that selects
    // it.
    EXPECT_EQ(g.EncryptionComponent().Action(), TActionType::atEncryption);
}

} // namespace BKStringGridTest
