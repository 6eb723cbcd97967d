// The grid engine: key navigation, the in-place editor's key table and
// write-through, mouse selection, sizing and moving, scrolling and drawing.
#include "tests/controls/GridTestSupport.h"
#include "controls/UnitInplaceEdit.h"
#include "controls/UnitMyStringGrid.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <vector>

namespace GridBaseTest {

// Drives a string grid with simulated key, mouse and resize events and checks the current cell,
// selection, scroll position, in-place editor, stored texts and painted pixels. Table-driven tests
// build a new grid for each row, so no state passes from one case to the next. Tests that need
// real focus or layout put the grid in a TGridTestWindow, whose Other widget holds the focus when
// the grid must not have it; the rest use a bare grid on the stack. Key events go to the grid or
// to its editor, mouse events to the viewport, because CellRect gives viewport coordinates.
struct KeyCase
{
    const char *Name;
    TGridOptions Options;
    TGridCoord Start;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    TGridCoord Expected;
};

// The option set a new grid starts with, as the defaults test confirms. Other tests add single
// flags to it, so a difference in behaviour comes from the added flag. It has neither goEditing
// nor goTabs.
TGridOptions Plain() { return goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect; }

// Fills every cell with "c,r" so moves of texts show.
void FillCells(TMyStringGrid &g)
{
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, r, QStringLiteral("%1,%2").arg(c).arg(r));
}

// Lets a test choose the edit limit that the grid asks for through the virtual GetEditLimit. A
// limit of -1 makes the cell unmodifiable: CanEditModify then returns false.
struct EditorGrid : TMyStringGrid
{
    int Limit = 0;
    int GetEditLimit() override { return Limit; }
};


// The grid is never shown here, so these values come from construction alone. Later tests build on
// them: End lands on column 4 because there are 5 columns, and a column dragged 20 pixels wider
// measures 64 + 20 = 84.
TEST(GridBase, DefaultsMatchTheStandardGrid)
{
    TMyStringGrid g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 24);
    EXPECT_EQ(g.GridLineWidth(), 1);
    EXPECT_EQ(g.Options(), Plain());
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(g.DefaultDrawing());
}

TEST(GridBase, KeysMoveTheCurrentCell)
{
    const TGridOptions tabs = Plain() | goTabs;
    const TGridOptions rowSel = Plain() | goRowSelect;
    // Column 0 and row 0 are fixed, so the current cell stays within 1 to 4 both ways. Tab
    // therefore wraps from (4, 1) to (1, 2), and from (4, 4) back to (1, 1). With goRowSelect the
    // column no longer counts, so End moves down to row 4 instead of across.
    const std::vector<KeyCase> cases = {
        {"Right", Plain(), {1, 1}, Qt::Key_Right, Qt::NoModifier, {2, 1}},
        {"Left stops at the fixed column", Plain(), {1, 1}, Qt::Key_Left, Qt::NoModifier, {1, 1}},
        {"Down", Plain(), {2, 2}, Qt::Key_Down, Qt::NoModifier, {2, 3}},
        {"Up stops at the fixed row", Plain(), {2, 1}, Qt::Key_Up, Qt::NoModifier, {2, 1}},
        {"End goes to the last column", Plain(), {1, 2}, Qt::Key_End, Qt::NoModifier, {4, 2}},
        {"Home goes to the first data column", Plain(), {3, 2}, Qt::Key_Home, Qt::NoModifier, {1, 2}},
        {"Ctrl+End goes to the last cell", Plain(), {1, 1}, Qt::Key_End, Qt::ControlModifier, {4, 4}},
        {"Ctrl+Home goes to the first cell", Plain(), {3, 3}, Qt::Key_Home, Qt::ControlModifier, {1, 1}},
        {"Tab without goTabs leaves the cell", Plain(), {1, 1}, Qt::Key_Tab, Qt::NoModifier, {1, 1}},
        {"Tab with goTabs", tabs, {2, 1}, Qt::Key_Tab, Qt::NoModifier, {3, 1}},
        {"Tab wraps to the next row", tabs, {4, 1}, Qt::Key_Tab, Qt::NoModifier, {1, 2}},
        {"Tab wraps from the last cell to the first", tabs, {4, 4}, Qt::Key_Tab, Qt::NoModifier, {1, 1}},
        {"Shift+Tab wraps back", tabs, {1, 2}, Qt::Key_Backtab, Qt::ShiftModifier, {4, 1}},
        {"Row select: Right keeps the row", rowSel, {1, 2}, Qt::Key_Right, Qt::NoModifier, {1, 2}},
        {"Row select: End goes to the last row", rowSel, {1, 2}, Qt::Key_End, Qt::NoModifier, {1, 4}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *g = new TMyStringGrid;
        TGridTestWindow w(g, QSize(500, 300));
        g->SetOptions(c.Options);
        g->setFocus();
        g->SetCol(c.Start.X);
        g->SetRow(c.Start.Y);
        QTest::keyClick(g, c.Key, c.Mods);
        EXPECT_EQ(g->Col(), c.Expected.X);
        EXPECT_EQ(g->Row(), c.Expected.Y);
    }
}

// Page keys move by the rows in view; Ctrl+Up/Down scroll without moving the
// cell; Ctrl+Page Up/Down go to the top and bottom rows in view.
TEST(GridBase, PageAndCtrlVerticalKeysFollowTheRowsInView)
{
    // The number of rows in view is known only once the window exists, so -1 in a row field stands
    // for 1 + page and is replaced in the loop. With 10 rows in view a page is 9, and Page Down
    // goes from row 1 to row 10. Row is ignored when RowIsLastInView is set.
    struct PageCase
    {
        const char *Name;
        int StartTop, StartRow;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Top, Row; // in rows in view below the start's top row (v = rows in view)
        bool RowIsLastInView;
    };
    const std::vector<PageCase> cases = {
        {"Page Down moves cell and view by a page", 1, 1, Qt::Key_PageDown, Qt::NoModifier, -1, -1, false},
        {"Page Up moves them back", -1, -1, Qt::Key_PageUp, Qt::NoModifier, 1, 1, false},
        {"Ctrl+Down scrolls, the cell stays", 1, 2, Qt::Key_Down, Qt::ControlModifier, 2, 2, false},
        {"Ctrl+Up scrolls back, the cell stays", 3, 4, Qt::Key_Up, Qt::ControlModifier, 2, 4, false},
        {"Ctrl+Page Up goes to the top row in view", 3, 6, Qt::Key_PageUp, Qt::ControlModifier, 3, 3, false},
        {"Ctrl+Page Down goes to the last row in view", 3, 4, Qt::Key_PageDown, Qt::ControlModifier, 3, 0, true},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *g = new TMyStringGrid;
        TGridTestWindow w(g, QSize(300, 300));
        g->SetRowCount(60);
        g->setFocus();
        const int v = g->VisibleRowCount();
        // At least 4 rows must fit, since one case starts with top row 3 and current row 6, which
        // must be in view. The upper bound keeps a page move far from the end of the 60 rows,
        // where the top row would be held back.
        ASSERT_GT(v, 3);
        ASSERT_LT(v, 20);
        const int page = v - 1; // the last row in view becomes the first
        const int startTop = c.StartTop < 0 ? 1 + page : c.StartTop;
        const int startRow = c.StartRow < 0 ? 1 + page : c.StartRow;
        g->SetTopRow(startTop);
        g->SetRow(startRow);
        // Moving the current cell can scroll the view, so the top row is set once more after
        // SetRow. The assertion below stops the case if the view still doesn't start where the
        // table says.
        g->SetTopRow(startTop);
        ASSERT_EQ(g->TopRow(), startTop);
        QTest::keyClick(g, c.Key, c.Mods);
        EXPECT_EQ(g->TopRow(), c.Top < 0 ? 1 + page : c.Top);
        EXPECT_EQ(g->Row(), c.RowIsLastInView ? startTop + v - 1 : (c.Row < 0 ? 1 + page : c.Row));
        EXPECT_EQ(g->Col(), 1);
    }
}

// Ctrl with a letter reaches the grid's key press as its control character.
TEST(GridBase, CtrlLetterIsItsControlCharacter)
{
    // The expected code is the letter's place in the alphabet: A gives 1, V gives 22 and Z gives
    // 26.
    for (const auto &[key, expected] : std::vector<std::pair<Qt::Key, int>>{
             {Qt::Key_A, 1}, {Qt::Key_C, 3}, {Qt::Key_V, 22}, {Qt::Key_Z, 26}}) {
        SCOPED_TRACE(expected);
        auto *g = new TMyStringGrid;
        TGridTestWindow w(g, QSize(300, 300));
        std::vector<int> pressed;
        g->OnKeyPress = [&](QObject *, QChar &k) { pressed.push_back(k.unicode()); };
        g->setFocus();
        QTest::keyClick(g, key, Qt::ControlModifier);
        EXPECT_EQ(pressed, std::vector<int>{expected});
        // The handler captures pressed by reference, and pressed is declared after the window, so
        // it is destroyed first. Clearing the handler keeps a late key event from writing to a
        // dead vector.
        g->OnKeyPress = nullptr;
    }
}

// Right puts the anchor at (2, 1). The two Shift moves take the current cell to (3, 2) while the
// anchor stays, which gives columns 2 to 3 and rows 1 to 2. A plain Down then starts from the
// current cell, not the anchor, and shrinks the selection to (3, 3).
TEST(GridBase, ShiftArrowsExtendTheSelectionFromTheAnchor)
{
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Right);
    QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(g, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(g->Selection(), (TGridRect{2, 1, 3, 2}));
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->Selection(), (TGridRect{3, 3, 3, 3}));
}

// One key press in the editor over cell (3, 2). SelLength counts only when it is positive; with 0
// the caret is just placed at SelStart. ExpectedRow defaults to the starting row, so only a case
// that changes the row has to name it.
struct EditorKeyCase
{
    const char *Name;
    bool AlwaysShow;
    int SelStart; // -1: whole text selected
    int SelLength;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int ExpectedCol; // current column afterwards (start is 3)
    int ExpectedCaret; // -1: not checked
    int ExpectedRow = 2;
};

TEST(GridBase, EditorKeysGoToTheGridOrMoveTheCaret)
{
    // The text is "hello", so caret position 5 is its end. With goAlwaysShowEditor, Home and End
    // leave the editor only when the caret is already at that end or the whole text is selected; a
    // partial selection just moves the caret. Plain Left and Right stay in the editor even at the
    // ends and need Ctrl to reach the grid, where Ctrl+Left goes to column 1 and Ctrl+Right to
    // column 4.
    const std::vector<EditorKeyCase> cases = {
        {"Left at position 0 stays in the editor", true, 0, 0, Qt::Key_Left, Qt::NoModifier, 3, 0},
        {"Left moves the caret", true, 3, 0, Qt::Key_Left, Qt::NoModifier, 3, 2},
        {"Right at the end stays in the editor", true, 5, 0, Qt::Key_Right, Qt::NoModifier, 3, 5},
        {"Ctrl+Left goes to the grid", true, 3, 0, Qt::Key_Left, Qt::ControlModifier, 1, -1},
        {"Ctrl+Right goes to the grid", true, 0, 0, Qt::Key_Right, Qt::ControlModifier, 4, -1},
        {"Left without goAlwaysShowEditor never leaves", false, 0, 0, Qt::Key_Left, Qt::ControlModifier, 3, -1},
        {"End with the whole text selected", true, -1, 0, Qt::Key_End, Qt::NoModifier, 4, -1},
        {"End with the caret at the end", true, 5, 0, Qt::Key_End, Qt::NoModifier, 4, -1},
        {"End with the caret in the middle", true, 2, 0, Qt::Key_End, Qt::NoModifier, 3, 5},
        {"End with a part selected from 0", true, 0, 2, Qt::Key_End, Qt::NoModifier, 3, 5},
        {"Home with the caret at 0", true, 0, 0, Qt::Key_Home, Qt::NoModifier, 1, -1},
        {"Home with the whole text selected", true, -1, 0, Qt::Key_Home, Qt::NoModifier, 1, -1},
        {"Home with the caret in the middle", true, 2, 0, Qt::Key_Home, Qt::NoModifier, 3, 0},
        {"Ctrl+Home goes to the grid", true, 2, 0, Qt::Key_Home, Qt::ControlModifier, 1, -1, 1},
        {"End without goAlwaysShowEditor stays", false, 5, 0, Qt::Key_End, Qt::NoModifier, 3, 5},
        {"Insert goes to the grid", true, 2, 0, Qt::Key_Insert, Qt::NoModifier, 3, 2},
        {"F2 removes the selection", true, -1, 0, Qt::Key_F2, Qt::NoModifier, 3, 5},
    };
    for (const EditorKeyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto *g = new TMyStringGrid;
        TGridTestWindow w(g, QSize(500, 300));
        g->SetOptions(Plain() | goEditing | (c.AlwaysShow ? goAlwaysShowEditor : TGridOptions()));
        g->SetCells(3, 2, QStringLiteral("hello"));
        g->setFocus();
        g->SetCol(3);
        g->SetRow(2);
        // Without goAlwaysShowEditor, reaching the cell does not open the editor, so it is opened
        // explicitly. Both kinds of case then start from the same state.
        g->SetEditorMode(true);
        TInplaceEdit *e = g->InplaceEditor();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->isVisible());
        if (c.SelStart < 0)
            e->selectAll();
        else if (c.SelLength > 0)
            e->setSelection(c.SelStart, c.SelLength);
        else
            e->setCursorPosition(c.SelStart);
        QTest::keyClick(e, c.Key, c.Mods);
        EXPECT_EQ(g->Col(), c.ExpectedCol);
        EXPECT_EQ(g->Row(), c.ExpectedRow);
        // The caret is checked only where the key should stay in the editor or leave its text
        // alone. After a move to another cell the editor holds that cell's text, and the old
        // position means nothing.
        if (c.ExpectedCaret >= 0) {
            EXPECT_FALSE(e->hasSelectedText());
            EXPECT_EQ(e->cursorPosition(), c.ExpectedCaret);
        }
        // Navigation must not change the text of the cell it started from, whichever way the key
        // was handled.
        EXPECT_EQ(g->Cells(3, 2), QStringLiteral("hello"));
    }
}

TEST(GridBase, EditorHandsVerticalKeysToTheGridAndKeepsDelete)
{
    // Declared before the window, so the count still exists while the grid and its handler are
    // being destroyed.
    int gridKeys = 0;
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    g->SetOptions(Plain() | goEditing | goAlwaysShowEditor);
    g->SetCells(1, 1, QStringLiteral("alpha beta"));
    g->setFocus();
    TInplaceEdit *e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    // Counts Delete alone, so other keys that reach the handler, such as Ctrl or the arrows, do
    // not disturb the number.
    g->OnKeyDown = [&](QObject *, int &key, TShiftState) {
        if (key == Qt::Key_Delete)
            ++gridKeys;
    };
    e->setCursorPosition(0);
    // With the caret at 0, Ctrl+Delete removes the first word and the space after it, so "alpha
    // beta" becomes "beta". The cell is read while the editor is still open.
    QTest::keyClick(e, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("beta")); // written through at once
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(gridKeys, 1); // the editor's key event, not the grid's navigation
    // The same editor object follows the current cell, so the pointer stays usable after the row
    // changes. Page Up then stops at row 1, the first row below the fixed one.
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 2);
    QTest::keyClick(e, Qt::Key_PageUp);
    EXPECT_EQ(g->Row(), 1);
}

TEST(GridBase, TypingWritesThroughAndSetEditTextIsRaised)
{
    std::vector<QString> written; // outlives the grid's handlers
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    g->SetOptions(Plain() | goEditing);
    g->SetCells(2, 1, QStringLiteral("old"));
    // Records only writes to cell (2, 1). The test looks at the last value and not at the number
    // of calls, so raising the event once per character is fine.
    g->OnSetEditText = [&](QObject *, int c, int r, const QString &v) {
        if (c == 2 && r == 1)
            written.push_back(v);
    };
    g->setFocus();
    g->SetCol(2);
    // A character typed into the grid opens the editor and replaces the text.
    QTest::keyClicks(g, QStringLiteral("n"));
    // The first character goes to the grid and the next ones to the editor it opened. If the mode
    // were still off, there might be no editor to receive them.
    ASSERT_TRUE(g->EditorMode());
    QTest::keyClicks(g->InplaceEditor(), QStringLiteral("ew"));
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("new"));
    // Calling back() on an empty vector is undefined, so the test stops here if no write was
    // reported.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), QStringLiteral("new"));
    // Enter without goAlwaysShowEditor closes the editor; again opens it.
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_FALSE(g->InplaceEditor()->isVisible());
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_TRUE(g->EditorMode());
    EXPECT_EQ(g->InplaceEditor()->Text(), QStringLiteral("new"));
    // Reopening with Enter selects the whole text, so the next typed character would replace it,
    // as it does when typing opens the editor.
    EXPECT_EQ(g->InplaceEditor()->selectedText(), QStringLiteral("new"));
}

// The editor sits on (1, 1), the starting cell. A write to (2, 1) must leave the typed text alone,
// while a write to (1, 1) replaces it, selects it and clears the modified flag, because the editor
// then matches the stored cell again.
TEST(GridBase, WritingTheCurrentCellReloadsTheEditor)
{
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    g->SetOptions(Plain() | goEditing | goAlwaysShowEditor);
    g->setFocus();
    TInplaceEdit *e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, QStringLiteral("typed"));
    g->SetCells(2, 1, QStringLiteral("elsewhere"));
    EXPECT_EQ(e->Text(), QStringLiteral("typed"));
    g->SetCells(1, 1, QStringLiteral("from code"));
    EXPECT_EQ(e->Text(), QStringLiteral("from code"));
    EXPECT_EQ(e->selectedText(), QStringLiteral("from code"));
    EXPECT_FALSE(e->Modified());
}

TEST(GridBase, UnmodifiableCellRefusesTypingPasteAndDelete)
{
    auto *g = new EditorGrid;
    // Set before the grid is shown and before goAlwaysShowEditor opens the editor, so the limit
    // already holds when the editor first loads the cell.
    g->Limit = -1;
    TGridTestWindow w(g, QSize(500, 300));
    g->SetOptions(Plain() | goEditing | goAlwaysShowEditor);
    g->SetCells(1, 1, QStringLiteral("fixed"));
    g->setFocus();
    TInplaceEdit *e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(g->CanEditModify());
    QApplication::clipboard();
    // With the caret at 2 in "fixed" there is a character on either side, so both Delete and
    // Backspace would change the text if they got through.
    e->setCursorPosition(2);
    QTest::keyClicks(e, QStringLiteral("xy"));
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClick(e, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    // Cut needs a selection to have any effect, so everything is selected before Ctrl+X.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), QStringLiteral("fixed"));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("fixed"));
}

// The order matters to code that reacts to entering the grid: it must already see the clicked cell
// as current. Focus is first given to the other control, since a grid that already had it would
// raise no enter event.
TEST(GridBase, ClickMovesTheCellBeforeTheGridTakesTheFocus)
{
    std::vector<std::string> log;
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    g->OnSelectCell = [&](QObject *, int c, int r, bool &) { log.push_back("select " + std::to_string(c) + "," + std::to_string(r)); };
    g->OnEnter = [&](QObject *) { log.push_back("enter"); };
    w.Other->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.Other->hasFocus());
    const QRect r = g->CellRect(3, 2);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_TRUE(g->IsActiveControl());
    // The size is asserted first, so the two index reads below stay in range and a repeated event
    // also fails the test.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "select 3,2");
    EXPECT_EQ(log[1], "enter");
}

TEST(GridBase, RefusedCellKeepsTheCurrentCell)
{
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    // Refuses column 2 in every row. Right from column 1 is then cancelled and does not skip on to
    // column 3, while a direct move to column 3 is allowed.
    g->OnSelectCell = [](QObject *, int c, int, bool &can) { can = c != 2; };
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(g->Col(), 1);
    g->SetCol(3);
    EXPECT_EQ(g->Col(), 3);
}

// The cell where the button goes down stays current and the drag moves only the far corner. This
// differs from Shift with the arrows, where the current cell itself moves.
TEST(GridBase, MouseDragSelectsARange)
{
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(1, 1).center());
    QTest::mouseMove(g->viewport(), g->CellRect(3, 3).center());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(3, 3).center());
    EXPECT_EQ(g->Selection(), (TGridRect{1, 1, 3, 3}));
    EXPECT_EQ(g->Col(), 1);
}

TEST(GridBase, ColumnSizingAndMovingWithTheMouse)
{
    int movedFrom = -1, movedTo = -1;
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    FillCells(*g);
    g->SetOptions(Plain() | goColSizing | goColMoving);
    g->OnColumnMoved = [&](QObject *, int f, int t) {
        movedFrom = f;
        movedTo = t;
    };
    // Focus starts outside the grid, so the check after the sizing drag can show that the grid did
    // not take it.
    w.Other->setFocus();
    QApplication::processEvents();
    // Drag the line after column 2 by 20 pixels.
    const QRect c2 = g->CellRect(2, 0);
    // QRect::right() is the last pixel inside the cell, so one more is the grid line that has to
    // be grabbed. The row is the fixed title row.
    const QPoint line(c2.right() + 1, c2.center().y());
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, line);
    QTest::mouseMove(g->viewport(), line + QPoint(20, 0));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, line + QPoint(20, 0));
    EXPECT_EQ(g->ColWidths(2), 84);
    EXPECT_EQ(g->ColWidths(1), 64);
    EXPECT_TRUE(w.Other->hasFocus()); // sizing leaves the focus where it was
    // Drag the title of column 1 onto column 3.
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(1, 0).center());
    QTest::mouseMove(g->viewport(), g->CellRect(3, 0).center());
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(3, 0).center());
    EXPECT_EQ(movedFrom, 1);
    EXPECT_EQ(movedTo, 3);
    // Column 1 lands at index 3 and columns 2 and 3 each move one to the left, so row 2 reads 0,
    // 2, 3, 1, 4 by its original column numbers. The former column 2, now at index 1, brings its
    // width of 84 with it.
    EXPECT_EQ(g->Rows(2).ToStringList(), (QStringList{"0,2", "2,2", "3,2", "1,2", "4,2"}));
    EXPECT_EQ(g->ColWidths(1), 84); // the width went with its column
}

TEST(GridBase, ScrollsByWholeCellsToKeepTheCurrentCellInView)
{
    auto *g = new TMyStringGrid;
    g->SetRowCount(30);
    TGridTestWindow w(g, QSize(300, 150));
    g->setFocus();
    const int visible = g->VisibleRowCount();
    ASSERT_GT(visible, 1);
    // There are 29 scrolling rows. If they all fitted, nothing would scroll and the loop below
    // would run past the last row.
    ASSERT_LT(visible, 29);
    // Starting at row 1, as many steps as there are rows in view end one row beyond the view. The
    // grid then scrolls by exactly one, from top row 1 to 2.
    for (int i = 0; i < visible; ++i)
        QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 1 + visible);
    EXPECT_EQ(g->TopRow(), 2);
    EXPECT_TRUE(g->CellRect(1, 1).isEmpty());
    // The first scrolling row sits right under the fixed row.
    EXPECT_EQ(g->CellRect(1, 2).top(), g->DefaultRowHeight() + 1);
    // The scroll bar counts in rows: its value is the index of the top row, not a pixel offset.
    EXPECT_EQ(g->verticalScrollBar()->value(), 2);
    // -2 is neither a cell nor the -1 that marks a point outside the cells, so an output left
    // unset would be noticed.
    int c = -2, r = -2;
    g->MouseToCell(g->CellRect(2, 5).center().x(), g->CellRect(2, 5).center().y(), c, r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 5);
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g->Row(), 29);
    // After the jump the last row is whole at the bottom: the top row plus the rows in view, less
    // one, gives 29.
    EXPECT_EQ(g->TopRow() + g->VisibleRowCount() - 1, 29);
}

TEST(GridBase, SparseStorageMovesRowsAndKeepsObjects)
{
    TMyStringGrid g;
    // A local object that is destroyed before the grid, so the grid must keep only its address and
    // never delete it.
    QObject tag;
    g.SetCells(4, 3, QStringLiteral("x"));
    g.SetObjects(4, 3, &tag);
    EXPECT_EQ(g.Cells(0, 0), QString());
    g.MoveRow(3, 1);
    EXPECT_EQ(g.Cells(4, 1), QStringLiteral("x"));
    EXPECT_EQ(g.Objects(4, 1), &tag);
    EXPECT_EQ(g.Cells(4, 3), QString());
    // Assigning fewer strings than there are rows leaves the remaining cells empty: two texts for
    // five rows give three empty ones.
    g.Cols(2).Assign({"a", "b"});
    EXPECT_EQ(g.Cols(2).ToStringList(), (QStringList{"a", "b", "", "", ""}));
}

TEST(GridBase, DrawsTextAtTwoPixelsInAndSelectionInHighlight)
{
    auto *g = new TMyStringGrid;
    QPalette pal = g->palette();
    // Fixed colours make the pixel comparison independent of the system theme. The expected image
    // below uses the same values.
    pal.setColor(QPalette::Highlight, QColor(0, 0, 200));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    g->setPalette(pal);
    g->SetColor(Qt::white);
    TGridTestWindow w(g, QSize(500, 300));
    g->SetCells(2, 2, QStringLiteral("Wg"));
    w.Other->setFocus(); // unfocused grid: the current cell draws selected
    g->SetCol(2);
    g->SetRow(2);
    QApplication::processEvents();
    const QImage img = g->viewport()->grab().toImage();
    const QRect cell = g->CellRect(2, 2);
    // Expected: the cell filled with the highlight and the text at (2, 2).
    QImage expected(cell.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(0, 0, 200));
    {
        // The inner block ends the painter before the image is compared. The font is the grid's
        // own, so the glyphs can match pixel for pixel.
        QPainter p(&expected);
        p.setFont(g->font());
        p.setPen(Qt::white);
        // drawText takes the baseline and not the top edge, so the ascent is added to place the
        // top of the text 2 pixels down.
        p.drawText(QPoint(2, 2 + QFontMetrics(g->font()).ascent()), QStringLiteral("Wg"));
    }
    // Both images must have the same format before they are compared, or equal colours could still
    // count as different.
    const QImage actual = img.copy(cell).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(actual, expected);
    // A plain data cell next to it is white with a silver line after it.
    const QRect other = g->CellRect(3, 2);
    EXPECT_EQ(img.pixelColor(other.center()), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(other.right() + 1, other.center().y()), QColor(192, 192, 192));
}

} // namespace GridBaseTest

namespace GridBaseTest {

// Row 7 is out of view in the low window, so selecting it scrolls. Eight rows of 24 pixels plus
// their lines need 200 pixels, which fit after the resize, so the top row must return to 1 while
// the current row stays.
TEST(GridBase, GrowingWindowScrollsBackCellsThatNowFit)
{
    auto *g = new TMyStringGrid;
    g->SetRowCount(8);
    TGridTestWindow w(g, QSize(300, 120));
    g->SetRow(7);
    ASSERT_GT(g->TopRow(), 1);
    w.Window->resize(300, 400);
    QApplication::processEvents();
    EXPECT_EQ(g->TopRow(), 1);
    EXPECT_EQ(g->Row(), 7);
}

// Two cells hold the same text: the current cell (1, 1) is covered by the editor and (1, 2) is
// painted by the grid. Equal pixels mean the text does not jump when the editor opens.
TEST(GridBase, EditorTextSitsWhereTheCellDrawsIt)
{
    auto *g = new TMyStringGrid;
    g->SetColor(Qt::white);
    TGridTestWindow w(g, QSize(500, 300));
    g->SetCells(1, 1, QStringLiteral("Text"));
    g->SetCells(1, 2, QStringLiteral("Text"));
    g->SetOptions(Plain() | goEditing | goAlwaysShowEditor);
    // A selection would paint a highlight that the plain cell below does not have.
    g->InplaceEditor()->Deselect();
    g->InplaceEditor()->setCursorPosition(0);
    w.Other->setFocus(); // no caret in the picture
    QApplication::processEvents();
    const QImage img = g->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Compare the text part, left of where a caret could be drawn.
    const QRect edited = g->CellRect(1, 1).adjusted(2, 1, -20, -2);
    const QRect drawn = g->CellRect(1, 2).adjusted(2, 1, -20, -2);
    EXPECT_EQ(img.copy(edited), img.copy(drawn));
}

} // namespace GridBaseTest

namespace GridBaseTest {

TEST(GridBase, DoubleClickInACellAndInTheEditor)
{
    int dbl = 0;
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    // Adds one only when the sender is the grid itself, so a double click in the editor must also
    // be reported in the grid's name.
    g->OnDblClick = [&](QObject *s) { dbl += s == g; };
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(2, 2).center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->CellRect(2, 2).center());
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(g->Col(), 2);
    // Both clicks in the editor: the grid's event all the same.
    g->SetOptions(Plain() | goEditing | goAlwaysShowEditor);
    TInplaceEdit *e = g->InplaceEditor();
    ASSERT_TRUE(e && e->isVisible());
    // These points are relative to the editor and not to the viewport, because the editor receives
    // the events directly.
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseDClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(dbl, 2);
}

} // namespace GridBaseTest

namespace GridBaseTest {

TEST(GridBase, TabEntersTheGridsEditorAndShiftTabLeavesTheGrid)
{
    auto *g = new TMyStringGrid;
    TGridTestWindow w(g, QSize(500, 300));
    // Created last, so it follows the grid in the tab order: Other, grid, after.
    auto *after = new QLineEdit(w.Window.get());
    w.Window->layout()->addWidget(after);
    g->SetOptions(Plain() | goEditing | goAlwaysShowEditor);
    w.Other->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w.Other, Qt::Key_Tab);
    ASSERT_NE(g->InplaceEditor(), nullptr);
    EXPECT_TRUE(g->InplaceEditor()->hasFocus());
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    // Focus given to the grid passes to its visible editor. Shift+Tab from there must go to the
    // previous control, not back to the grid, which would return it to the editor.
    g->setFocus();
    EXPECT_TRUE(g->InplaceEditor()->hasFocus());
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(w.Other->hasFocus());
}

} // namespace GridBaseTest

// A move shifts the rows between source and target by one, and the current row follows its
// content. Moving 3 to 1 turns current row 1 into 2, while moving 1 to 3 turns current row 3 into
// 2.
TEST(GridBase, MovingARowCarriesTheCurrentRowAndTheRowHeight)
{
    struct Case { int from, to, current, expected; };
    const Case cases[] = {
        {3, 1, 3, 1}, // the current row itself moves
        {3, 1, 1, 2}, // rows between shift down
        {3, 1, 2, 3},
        {1, 3, 3, 2}, // rows between shift up
        {1, 3, 2, 1},
        {1, 3, 4, 4}, // rows outside stay
        {2, 5, 6, 6},
    };
    for (const Case &c : cases) {
        TMyStringGrid g;
        // The cases use row numbers up to 6, which the default of 5 rows would not hold.
        g.SetRowCount(8);
        g.SetRowHeights(c.from, 40);
        g.SetRow(c.current);
        g.MoveRow(c.from, c.to);
        EXPECT_EQ(g.Row(), c.expected) << c.from << "->" << c.to << " current " << c.current;
        EXPECT_EQ(g.RowHeights(c.to), 40) << c.from << "->" << c.to;
        // A neighbour of default height has moved into the source position, so the height of 40
        // must not stay behind.
        EXPECT_EQ(g.RowHeights(c.from), g.DefaultRowHeight()) << c.from << "->" << c.to;
    }
}
