// The typed-column data grid: columns and the column count, row operations,
// column settings, drawing and the right-button menus.
#include "tests/controls/GridTestSupport.h"
#include "controls/UnitDataGrid.h"
#include "controls/UnitDataGridInplaceEdit.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace DataGridTest {

// Row 0 fixed, data rows 1..n with "r<row>c<col>" texts in every column.
void FillRows(TDataGrid &g, int rows)
{
    // The row count includes the fixed row, so rows = 3 gives grid rows 0 to 3. The loops fill the
    // fixed row and the fixed column as well, for example "r0c2" and "r2c0".
    g.SetRowCount(rows + 1);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, r, QStringLiteral("r%1c%2").arg(r).arg(c));
}

// Starts with the text of fixed row 0; callers that want data rows only drop it with mid(1).
QStringList ColumnTexts(TDataGrid &g, int c)
{
    QStringList out;
    for (int r = 0; r < g.RowCount(); ++r)
        out << g.Cells(c, r);
    return out;
}


TEST(DataGrid, ConstructorSettingsAndSmallProperties)
{
    TDataGrid g;
    EXPECT_EQ(g.DefaultRowHeight(), 20);
    // An exact comparison: goTabs and goAlwaysShowEditor are off by default, so tests that need
    // them add them.
    EXPECT_EQ(g.Options(), goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing);
    EXPECT_EQ(g.Columns().Count(), 5);
    EXPECT_EQ(g.UpdateCount(), 0);
    EXPECT_EQ(g.RowCountMin(), 0);
    EXPECT_FALSE(g.JustPickList());
    g.SetVersion(QStringLiteral("9.9"));
    // The setter leaves the version as it was.
    EXPECT_EQ(g.Version(), QStringLiteral("2.0"));
    // The selected index is the grid column itself, counted with the fixed column, and setting it
    // leaves the current row on the first data row.
    g.SetSelectedIndex(3);
    EXPECT_EQ(g.Col(), 3);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.SelectedIndex(), 3);
    // Every grid column has a column object, the fixed one included, so Columns()[1] belongs to
    // the first data column.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.Columns()[i]->InternalCol(), i);
}

// The collection and the grid's column count must agree whichever side is changed. Here the count
// goes 3, 6, then 5 after the deletion and 6 after the addition, and the added object gets the
// last index, 5.
TEST(DataGrid, ColumnObjectsFollowTheColumnCountAndTheOtherWayRound)
{
    TDataGrid g;
    g.SetColCount(3);
    EXPECT_EQ(g.Columns().Count(), 3);
    g.SetColCount(6);
    EXPECT_EQ(g.Columns().Count(), 6);
    g.Columns().Delete(0);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.Columns().Count(), 5);
    TMyColumn *added = g.Columns().Add();
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(added->InternalCol(), 5);
    // Copying a collection makes the count follow it.
    TDataGrid other;
    other.SetColCount(2);
    other.Columns()[1]->Title().SetCaption(QStringLiteral("Value"));
    // The receiving grid shrinks from six columns to two, and the captions come along.
    g.SetColumns(other.Columns());
    EXPECT_EQ(g.ColCount(), 2);
    EXPECT_EQ(g.Columns()[1]->Title().Caption(), QStringLiteral("Value"));
}

// A negative minimum becomes 0. Raising the minimum above the present count adds rows at once,
// while lowering it removes none: after 8 and then 3 the grid still has 8 rows.
TEST(DataGrid, MinimumRowCount)
{
    TDataGrid g;
    g.SetRowCountMin(-5);
    EXPECT_EQ(g.RowCountMin(), 0);
    g.SetRowCountMin(8);
    EXPECT_EQ(g.RowCount(), 8);
    g.SetRowCountMin(3);
    EXPECT_EQ(g.RowCount(), 8);
}

// One keyboard case: the grid's state before the key, the key, and the state afterwards. Rows in
// StartRow and ExpectedRow are grid rows, so 1 is the first data row.
struct RowOpCase
{
    const char *Name;
    TDataGridOptions Ops;
    // Counts data rows only, unlike RowCountMin, which includes the fixed row: 3 data rows with a
    // minimum of 4 are exactly at the minimum.
    int DataRows;
    int RowCountMin;
    int StartRow;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int ExpectedRows; // data rows afterwards
    int ExpectedRow;  // current row afterwards
    // Compared as a whole list, so it needs exactly ExpectedRows entries.
    QStringList Column1; // texts of column 1 from row 1 on
    // Inserts and Deletes count the BeforeInsert and BeforeDelete calls. A deletion that only
    // empties the row still counts as one.
    int Inserts;
    int Deletes;
};

TEST(DataGrid, KeyboardRowOperations)
{
    const TDataGridOptions all = dgoAppendRow | dgoInsertRow | dgoDeleteRow;
    // Inserting at row 3 of 5 pushes rows 3 to 5 down and leaves the current row on the new empty
    // one. Deleting row 2 of 3 pulls row 3 up and the current row stays 2, while deleting the last
    // row, 3, moves it back to 2. At the minimum, or with one data row left, the row is emptied in
    // place and nothing moves up.
    const std::vector<RowOpCase> cases = {
        {"Down on the last row appends", all, 3, 0, 3, Qt::Key_Down, Qt::NoModifier, 4, 4, {"r1c1", "r2c1", "r3c1", ""}, 1, 0},
        {"Shift+Down appends too", all, 3, 0, 3, Qt::Key_Down, Qt::ShiftModifier, 4, 4, {"r1c1", "r2c1", "r3c1", ""}, 1, 0},
        {"Ctrl+Down appends too", all, 3, 0, 3, Qt::Key_Down, Qt::ControlModifier, 4, 4, {"r1c1", "r2c1", "r3c1", ""}, 1, 0},
        {"Down without dgoAppendRow", dgoInsertRow, 3, 0, 3, Qt::Key_Down, Qt::NoModifier, 3, 3, {"r1c1", "r2c1", "r3c1"}, 0, 0},
        {"Down above the last row only moves", all, 3, 0, 2, Qt::Key_Down, Qt::NoModifier, 3, 3, {"r1c1", "r2c1", "r3c1"}, 0, 0},
        {"Ctrl+Insert opens an empty row", all, 5, 0, 3, Qt::Key_Insert, Qt::ControlModifier, 6, 3,
         {"r1c1", "r2c1", "", "r3c1", "r4c1", "r5c1"}, 1, 0},
        {"Ctrl+Insert without dgoInsertRow", dgoDeleteRow, 5, 0, 3, Qt::Key_Insert, Qt::ControlModifier, 5, 3,
         {"r1c1", "r2c1", "r3c1", "r4c1", "r5c1"}, 0, 0},
        {"Ctrl+Delete removes the row", all, 3, 0, 2, Qt::Key_Delete, Qt::ControlModifier, 2, 2, {"r1c1", "r3c1"}, 0, 1},
        {"Ctrl+Delete on the only data row empties it", all, 1, 0, 1, Qt::Key_Delete, Qt::ControlModifier, 1, 1, {""}, 0, 1},
        {"Ctrl+Delete at the minimum empties the row", all, 3, 4, 2, Qt::Key_Delete, Qt::ControlModifier, 3, 2,
         {"r1c1", "", "r3c1"}, 0, 1},
        {"Ctrl+Delete on the last row", all, 3, 0, 3, Qt::Key_Delete, Qt::ControlModifier, 2, 2, {"r1c1", "r2c1"}, 0, 1},
    };
    for (const RowOpCase &c : cases) {
        SCOPED_TRACE(c.Name);
        int inserts = 0, deletes = 0;
        auto *g = new TDataGrid;
        TGridTestWindow w(g, QSize(500, 400));
        FillRows(*g, c.DataRows);
        // Set after the filling, so that the minimum meets the final row count. A minimum above
        // that count would add rows and spoil the expected texts.
        g->SetRowCountMin(c.RowCountMin);
        g->SetDataGridOptions(c.Ops);
        // Counts a call only when the grid passes itself as the sender, so a wrong sender shows up
        // as a missing call.
        g->BeforeInsert = [&](QObject *s) { inserts += s == g; };
        g->BeforeDelete = [&](QObject *s) { deletes += s == g; };
        g->setFocus();
        g->SetRow(c.StartRow);
        QTest::keyClick(g, c.Key, c.Mods);
        EXPECT_EQ(g->RowCount() - 1, c.ExpectedRows);
        EXPECT_EQ(g->Row(), c.ExpectedRow);
        EXPECT_EQ(ColumnTexts(*g, 1).mid(1), c.Column1);
        EXPECT_EQ(inserts, c.Inserts);
        EXPECT_EQ(deletes, c.Deletes);
        // Name is a plain char pointer, so one side is made a std::string to compare the
        // characters and not the addresses.
        if (c.Name == std::string("Ctrl+Insert opens an empty row")) {
            EXPECT_EQ(g->Cells(0, 3), QString()); // fixed column moved too
        }
        if (c.Name == std::string("Ctrl+Delete on the only data row empties it")) {
            EXPECT_EQ(g->Cells(0, 1), QStringLiteral("r1c0")); // fixed cells stay
        }
        // The handlers refer to this pass's local counters, so they are taken off before those go
        // out of scope.
        g->BeforeInsert = nullptr;
        g->BeforeDelete = nullptr;
    }
}

TEST(DataGrid, TabOnTheLastCellAppendsAndRowOperationsWorkFromTheEditor)
{
    auto *g = new TDataGrid;
    TGridTestWindow w(g, QSize(500, 400));
    FillRows(*g, 2);
    // goTabs lets Tab move between cells, and goAlwaysShowEditor keeps an editor open to receive
    // the keys.
    g->SetOptions(g->Options() | goTabs | goAlwaysShowEditor);
    g->SetDataGridOptions(dgoAppendRow | dgoDeleteRow);
    g->setFocus();
    // Row 2 and column 4 are the last cell of a grid with two data rows and five columns, the
    // place where Tab has no next cell.
    g->SetRow(2);
    g->SetCol(4);
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
    // The key goes to the editor, not the grid, so the editor has to hand it on. A row is
    // appended, giving 4 rows with the fixed one, and the cursor lands in its first data column.
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Tab);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->Col(), 1);
    g->SetRow(1);
    // Deleting row 1 moves the old row 2 up. The current cell stays (1, 1), so the open editor has
    // to fetch the new text although the cell did not change.
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("r2c1"));
    EXPECT_EQ(g->InplaceEditor()->Text(), QStringLiteral("r2c1")); // reloaded
}

// A column answers with the grid's value until its own is set. From then on its own value wins, is
// marked in AssignedValues(), and later changes to the grid no longer reach it.
TEST(DataGrid, DerivedColumnValuesAndTheirSetters)
{
    TDataGrid g;
    g.SetColor(QColor(250, 250, 200));
    TMyColumn *c = g.Columns()[1];
    EXPECT_EQ(c->Color(), QColor(250, 250, 200));
    EXPECT_FALSE(c->ReadOnly()); // goEditing is on
    // ReadOnly is derived as the opposite of goEditing, so switching editing off makes the column
    // read-only without touching it.
    g.SetOptions(g.Options() & ~TGridOptions(goEditing));
    EXPECT_TRUE(c->ReadOnly());
    c->SetReadOnly(false);
    EXPECT_FALSE(c->ReadOnly());
    EXPECT_TRUE(c->AssignedValues() & cvReadOnly);
    EXPECT_EQ(c->Alignment(), TAlignment::taLeftJustify);
    c->SetColor(Qt::yellow);
    g.SetColor(Qt::white);
    EXPECT_EQ(c->Color(), QColor(Qt::yellow));
    // Format clears the display mask; the pick list appears when read.
    c->SetDisplayMask(QStringLiteral("0.00"));
    // Because setting the format drops the mask, code that wants both has to set the format first.
    c->SetFormat(TColumnFormat::cfDate);
    EXPECT_EQ(c->DisplayMask(), QString());
    // HasPickList() only asks and does not create the list, whereas the PickList() call below
    // does. Setting a null list removes it again.
    EXPECT_FALSE(c->HasPickList());
    c->PickList() << QStringLiteral("a");
    EXPECT_TRUE(c->HasPickList());
    c->SetPickList(nullptr);
    EXPECT_FALSE(c->HasPickList());
    // Defaults back.
    c->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    c->Title().SetCaption(QStringLiteral("T"));
    // Clears the assigned marks together with the button style and the caption, so the colour is
    // the grid's white again and no longer yellow.
    c->RestoreDefaults();
    EXPECT_EQ(c->AssignedValues(), TColumnValues());
    EXPECT_EQ(c->ButtonStyle(), TColumnButtonStyle::cbsAuto);
    EXPECT_EQ(c->Title().Caption(), QString());
    EXPECT_EQ(c->Color(), QColor(Qt::white));
}

// Assign() first restores the target's defaults, then copies the values set on the source. Format,
// edit mask, maximum length, limit to list and display mask are left out and stay at their
// defaults in the target.
TEST(DataGrid, AssignCopiesOnlyWhatWasSetAndNotTheValueSettings)
{
    TDataGrid g;
    TMyColumn *src = g.Columns()[1];
    TMyColumn *dst = g.Columns()[2];
    src->SetColor(Qt::red);
    src->SetAlignment(TAlignment::taRightJustify);
    src->Title().SetCaption(QStringLiteral("Depth"));
    src->SetDropDownRows(3);
    src->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    src->SetFormat(TColumnFormat::cfNumber);
    src->SetEditMask(QStringLiteral("000"));
    src->SetMaxLength(4);
    src->SetLimitToList(true);
    // Set after the format, which would have cleared it. The source thus really has a mask, and
    // the empty one in the target shows that it was not copied.
    src->SetDisplayMask(QStringLiteral("0.0"));
    QMenu menu;
    src->SetPopupMenu(&menu);
    dst->SetReadOnly(true); // cleared by the restore of defaults
    dst->Assign(*src);
    EXPECT_EQ(dst->Color(), QColor(Qt::red));
    EXPECT_EQ(dst->Alignment(), TAlignment::taRightJustify);
    EXPECT_FALSE(dst->AssignedValues() & cvReadOnly);
    // The source never had a font of its own, so the target must not be marked as having one.
    EXPECT_FALSE(dst->AssignedValues() & cvFont);
    EXPECT_EQ(dst->Title().Caption(), QStringLiteral("Depth"));
    EXPECT_EQ(dst->DropDownRows(), 3u);
    EXPECT_EQ(dst->ButtonStyle(), TColumnButtonStyle::cbsEllipsis);
    // No list was ever set on the source. Copying reads PickList(), which creates an empty one on
    // both sides.
    EXPECT_TRUE(dst->HasPickList());
    EXPECT_TRUE(src->HasPickList()); // made on the source as it was copied
    EXPECT_EQ(dst->PopupMenu(), &menu);
    EXPECT_EQ(dst->Format(), TColumnFormat::cfString);
    EXPECT_EQ(dst->EditMask(), QString());
    EXPECT_EQ(dst->MaxLength(), 0);
    EXPECT_FALSE(dst->LimitToList());
    EXPECT_EQ(dst->DisplayMask(), QString());
}

// Columns point to a menu without owning it, and several may share one. When the menu is
// destroyed, each of them has to drop its pointer.
TEST(DataGrid, DestroyedPopupMenuLeavesEveryColumn)
{
    TDataGrid g;
    auto menu = std::make_unique<QMenu>();
    g.Columns()[1]->SetPopupMenu(menu.get());
    g.Columns()[3]->SetPopupMenu(menu.get());
    menu.reset();
    EXPECT_EQ(g.Columns()[1]->PopupMenu(), nullptr);
    EXPECT_EQ(g.Columns()[3]->PopupMenu(), nullptr);
}

TEST(DataGrid, RightClickShowsTheColumnsMenu)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Sort"));
    auto *g = new TDataGrid;
    TGridTestWindow w(g, QSize(500, 300));
    g->Columns()[2]->SetPopupMenu(&menu);
    // Column 1 has no menu, so nothing opens. What decides is the column under the pointer.
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::NoModifier, g->CellRect(1, 2).center());
    EXPECT_FALSE(menu.isVisible());
    QTest::mouseClick(g->viewport(), Qt::RightButton, Qt::NoModifier, g->CellRect(2, 2).center());
    EXPECT_TRUE(menu.isVisible());
    // The menu carries the grid in this property, so a handler shared by several grids can tell
    // where it was opened. The test gets this far with the menu still open, so showing it does not
    // block.
    EXPECT_EQ(menu.property("PopupComponent").value<QObject *>(), g);
    menu.hide();
}

// Settings and cell texts have to move together, otherwise the caption would end up above another
// column's data.
TEST(DataGrid, ColumnMoveTakesTheColumnObjectAlong)
{
    TDataGrid g;
    g.Columns()[1]->Title().SetCaption(QStringLiteral("A"));
    g.SetCells(1, 1, QStringLiteral("a"));
    g.MoveColumn(1, 3);
    EXPECT_EQ(g.Columns()[3]->Title().Caption(), QStringLiteral("A"));
    EXPECT_EQ(g.Cells(3, 1), QStringLiteral("a"));
}

TEST(DataGrid, EditorShownWhileTheGridHasTheFocus)
{
    auto *g = new TDataGrid;
    TGridTestWindow w(g, QSize(500, 300));
    g->SetOptions(g->Options() | goAlwaysShowEditor);
    g->setFocus();
    w.Other->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(g->InplaceEditor());
    // Losing the focus hides the editor but keeps the object, which is why the pointer is checked
    // first and the visibility after it.
    EXPECT_FALSE(g->InplaceEditor()->isVisible());
    g->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(g->InplaceEditor());
    EXPECT_TRUE(g->InplaceEditor()->isVisible());
    // Focus given to the grid is passed on to the editor, so typing goes straight into the cell.
    EXPECT_TRUE(g->InplaceEditor()->hasFocus());
    w.Other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(g->InplaceEditor()->isVisible());
    EXPECT_FALSE(g->EditorMode());
}

// --------------------------------------------------------------- drawing

QImage CellImage(TDataGrid &g, int c, int r)
{
    // Pending events are handled first so that the grab shows the latest state. CellRect() is in
    // viewport coordinates, as is the grab. QImage comparison needs equal formats, hence the
    // conversion to the format that Expected() uses.
    QApplication::processEvents();
    return g.viewport()->grab().toImage().copy(g.CellRect(c, r)).convertToFormat(QImage::Format_RGB32);
}

// Paints by hand what a cell should look like, for a comparison pixel by pixel. The point is the
// top left corner of the text; drawText() wants the baseline, so the font's ascent is added.
QImage Expected(const QSize &size, const QColor &bg, const QFont &font, const QColor &fg, QPoint at, const QString &s)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(bg);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QPoint(at.x(), at.y() + QFontMetrics(font).ascent()), s);
    return img;
}

TEST(DataGrid, CellTextOffsetsAlignmentsAndColumnColour)
{
    // The masked number below is expected as "7.50", with a point, so the result depends on the
    // locale.
    TLocaleGuard locale;
    auto *g = new TDataGrid;
    TGridTestWindow w(g, QSize(500, 300));
    w.Other->setFocus();
    // The current cell is moved to (4, 3), away from the compared cells, so that none of them is
    // drawn as selected.
    g->SetCol(4);
    g->SetRow(3);
    const QFont font = g->font();
    const QFontMetrics fm(font);
    TMyColumn *right = g->Columns()[1];
    right->SetAlignment(TAlignment::taRightJustify);
    right->SetColor(QColor(255, 255, 200));
    TMyColumn *centre = g->Columns()[2];
    centre->SetAlignment(TAlignment::taCenter);
    TMyColumn *masked = g->Columns()[3];
    masked->SetFormat(TColumnFormat::cfNumber);
    masked->SetDisplayMask(QStringLiteral("0.00"));
    g->SetCells(1, 1, QStringLiteral("12.5"));
    g->SetCells(2, 1, QStringLiteral("mid"));
    g->SetCells(3, 1, QStringLiteral("7.5"));
    // A text that is not a number is drawn unchanged, even in a column with a number mask.
    g->SetCells(3, 2, QStringLiteral("n/a"));
    centre->Title().SetCaption(QStringLiteral("Title"));
    centre->Title().SetAlignment(TAlignment::taRightJustify);
    g->SetCells(2, 0, QStringLiteral("hidden by the caption"));

    const QSize cell(64, 20);
    // Right-aligned text ends 3 pixels before the cell's edge: a text 24 pixels wide starts at 64
    // - 24 - 3 = 37.
    EXPECT_EQ(CellImage(*g, 1, 1),
              Expected(cell, QColor(255, 255, 200), font, Qt::black, QPoint(64 - fm.horizontalAdvance("12.5") - 3, 2), "12.5"));
    // The centring uses whole pixels: a text 21 pixels wide starts at 32 - 10 = 22.
    EXPECT_EQ(CellImage(*g, 2, 1),
              Expected(cell, Qt::white, font, Qt::black, QPoint(32 - fm.horizontalAdvance("mid") / 2, 2), "mid"));
    EXPECT_EQ(CellImage(*g, 3, 1), Expected(cell, Qt::white, font, Qt::black, QPoint(2, 2), "7.50"));
    EXPECT_EQ(CellImage(*g, 3, 2), Expected(cell, Qt::white, font, Qt::black, QPoint(2, 2), "n/a"));
    // The title replaces the fixed cell's text and has its own alignment;
    // the raised edge of fixed cells is left out of the comparison.
    const QImage title = CellImage(*g, 2, 0).copy(1, 1, 62, 18);
    const QImage expectedTitle =
        Expected(cell, g->FixedColor(), font, Qt::black, QPoint(64 - fm.horizontalAdvance("Title") - 3, 2), "Title")
            .copy(1, 1, 62, 18);
    EXPECT_EQ(title, expectedTitle);
}

TEST(DataGrid, BackgroundImageTilesUnderDataCellsAndInvertsWhenSelected)
{
    auto *g = new TDataGrid;
    QPalette pal = g->palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 200));
    g->setPalette(pal);
    TGridTestWindow w(g, QSize(500, 300));
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(QColor(0, 128, 0));
    // One red pixel in the corner of the green tile makes its position visible, so a shifted
    // tiling would be noticed.
    tile.setPixelColor(0, 0, QColor(255, 0, 0));
    g->SetBGImage(tile);
    w.Other->setFocus();
    g->SetCol(2);
    g->SetRow(2); // drawn selected while the grid has no focus
    QApplication::processEvents();
    const QImage img = g->viewport()->grab().toImage();
    // An unselected empty data cell shows the tiles from the client origin.
    const QRect plain = g->CellRect(3, 3);
    for (QPoint p : {QPoint(plain.left() + 5, plain.top() + 5), QPoint(plain.center())}) {
        // Tiles start at (0, 0) of the viewport and not at the cell, so red is due only where both
        // coordinates are multiples of 10: (200, 70) would be red, (197, 68) green.
        const QColor expected = (p.x() % 10 == 0 && p.y() % 10 == 0) ? QColor(255, 0, 0) : QColor(0, 128, 0);
        EXPECT_EQ(img.pixelColor(p), expected) << p.x() << "," << p.y();
    }
    const QRect sel = g->CellRect(2, 2);
    const QPoint sp(sel.left() + 3, sel.bottom() - 2);
    // Each channel is 255 minus the tile's: (0, 128, 0) becomes (255, 127, 255). The highlight
    // colour set above plays no part in it.
    EXPECT_EQ(img.pixelColor(sp), QColor(255, 127, 255)); // inverted green
    // Beyond the last column the image is drawn as well.
    const int right = g->CellRect(4, 1).right() + 10;
    // Skipped when the point is outside the viewport, where there is no pixel to read. Since 15 %
    // 10 is 5, the expected colour is green for every x.
    if (right < g->viewport()->width()) {
        EXPECT_EQ(img.pixelColor(right, 15), (right % 10 == 0 && 15 % 10 == 0) ? QColor(255, 0, 0) : QColor(0, 128, 0));
    }
    // Fixed cells keep their own colour.
    EXPECT_EQ(img.pixelColor(g->CellRect(0, 2).center()), g->FixedColor());
}

} // namespace DataGridTest
