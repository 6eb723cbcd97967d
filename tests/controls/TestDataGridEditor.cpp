// The data grid's in-place editor: commit rules per value type, the
// ellipsis button, first-letter choice, the pick list and its search.
#include "tests/controls/GridTestSupport.h"
#include "controls/UnitDataGrid.h"
#include "controls/UnitDataGridInplaceEdit.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QTest>

namespace DataGridEditorTest {

// A data grid with the editor always shown, focused on cell (1, 1).
struct EditorFixture
{
    // Both guards are declared ahead of the grid and the window, so they are in force before
    // either is created and are released after the fixture's other members.
    TGridHooksGuard Hooks;
    TLocaleGuard Locale;
    int UserChanged = 0;
    // The reports are expected from the editor, not from the grid, so the sender is kept for
    // comparison with the editor pointer.
    QObject *UserChangedSender = nullptr;
    int ButtonClicks = 0;
    std::vector<std::tuple<int, int, int, QString>> Picks; // row, col, index, cell text then
    int DropDowns = 0;
    // A plain pointer that the fixture never deletes. The constructor passes it to the window, and
    // the destructor only resets that window.
    TDataGrid *Grid = new TDataGrid;
    std::unique_ptr<TGridTestWindow> Window;

    explicit EditorFixture(bool justPickList = false)
    {
        Grid->SetJustPickList(justPickList);
        Grid->SetOptions(Grid->Options() | goAlwaysShowEditor);
        Grid->OnUserChanged = [this](QObject *s) {
            ++UserChanged;
            UserChangedSender = s;
        };
        // A click counts only when the sender is the grid itself. A report from another object
        // would leave the counter unchanged and fail the test that expects it to grow.
        Grid->OnEditButtonClick = [this](QObject *s) { ButtonClicks += s == Grid; };
        // The event names the row first, while Cells takes the column first. The text is read
        // inside the handler, so an entry of Picks shows what the cell held while the pick was
        // being reported.
        Grid->OnPickListPick = [this](int r, int c, int i) { Picks.emplace_back(r, c, i, Grid->Cells(c, r)); };
        Grid->OnDropDown = [this](QObject *s) { DropDowns += s == Grid->InplaceEditor(); };
        // The window comes last, so the options and handlers are already set when the grid is
        // first placed in it.
        Window = std::make_unique<TGridTestWindow>(Grid, QSize(500, 300));
    }
    ~EditorFixture()
    {
        Window.reset(); // the handlers above refer to this fixture
    }
    // Moves to the cell with the editor loaded for it.
    TDataGridInplaceEdit *Edit(int c, int r)
    {
        // The focus is set first, then the column and the row. Tests must finish setting up the
        // column and the cell before they call this, as the reload further down picks up what is
        // there at that moment. The result can be null, so several tests check it before use.
        Grid->setFocus();
        Grid->SetCol(c);
        Grid->SetRow(r);
        Grid->InvalidateEditor(); // load it for the column as the test set it up
        QApplication::processEvents();
        return Grid->DataEditor();
    }
    void Type(TDataGridInplaceEdit *e, const QString &text)
    {
        // With everything selected, the first key replaces the old text instead of adding to it.
        // An empty text would send no keys at all and leave the old value in place, so that case
        // deletes the selection.
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
};

// One edit: the cell starts as Old, the user enters Typed, and after the commit both the cell and
// the editor must show Expected. A value that is refused has Expected equal to Old and one beep.
struct CommitCase
{
    const char *Name;
    TColumnFormat Format;
    QString Old;
    QString Typed;
    QString Expected;
    int Beeps;
};


// Each case loads the editor with the old value, types the new one, checks that the raw text
// already stands in the cell, then sends a caret key to force the commit. The commit replaces the
// raw text: 007.50 typed over 1 becomes 7.5, while abc typed over 1 brings the 1 back with a beep.
TEST(DataGridEditor, CommitNormalisesNumbersAndDates)
{
    TLocaleGuard locale;
    // This text depends on the default locale at this point, before any fixture exists, which is
    // why the test holds a locale guard of its own above it.
    const QString today = QLocale().toString(QDate(2026, 3, 14), QLocale::ShortFormat);
    // Dates are read day first: 1/2/26 gives 01/02/2026 with the year widened to four digits, and
    // 31/02/2020 fails since February has no such day. A missing year is taken from the system's
    // current date. An emptied number is valid and stays empty, without a beep. Plain text keeps
    // its spaces and zeros.
    const std::vector<CommitCase> cases = {
        {"number with leading zeros", TColumnFormat::cfNumber, "1", "007.50", "7.5", 0},
        {"number with exponent", TColumnFormat::cfNumber, "1", "1.5e3", "1500", 0},
        {"number that does not convert", TColumnFormat::cfNumber, "1", "abc", "1", 1},
        {"number with a comma", TColumnFormat::cfNumber, "2", "2,5", "2", 1},
        {"emptied number stays empty", TColumnFormat::cfNumber, "1", "", "", 0},
        {"t is today", TColumnFormat::cfDate, "", "t", today, 0},
        {"Today is today", TColumnFormat::cfDate, "", "Today", today, 0},
        {"n is today", TColumnFormat::cfDate, "", "n", today, 0},
        {"h is today", TColumnFormat::cfDate, "", "h", today, 0},
        {"j is today", TColumnFormat::cfDate, "", "j", today, 0},
        {"d... is today", TColumnFormat::cfDate, "", "dzz", today, 0},
        {"short date", TColumnFormat::cfDate, "", "1/2/26", "01/02/2026", 0},
        {"date without year", TColumnFormat::cfDate, "", "5/6", QStringLiteral("05/06/%1").arg(QDate::currentDate().year()), 0},
        {"x is no date", TColumnFormat::cfDate, "01/01/2020", "x", "01/01/2020", 1},
        {"31/02 is no date", TColumnFormat::cfDate, "01/01/2020", "31/02/2020", "01/01/2020", 1},
        {"text unchanged", TColumnFormat::cfString, "a", " 007.50 ", " 007.50 ", 0},
    };
    for (const CommitCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case starts the beep and change counters at zero, so the exact
        // counts below belong to one edit.
        EditorFixture f;
        f.Grid->Columns()[2]->SetFormat(c.Format);
        f.Grid->SetCells(2, 1, c.Old);
        TDataGridInplaceEdit *e = f.Edit(2, 1);
        ASSERT_NE(e, nullptr);
        // The editor keeps the value it was loaded with. For the refused inputs this is the text
        // that must come back.
        EXPECT_EQ(e->OldText(), c.Old);
        f.Type(e, c.Typed);
        EXPECT_EQ(f.Grid->Cells(2, 1), c.Typed); // written through while typing
        // Right only moves the caret here, and commits first.
        QTest::keyClick(e, Qt::Key_Right);
        // The column is unchanged, so the commit cannot have come from leaving the cell.
        EXPECT_EQ(f.Grid->Col(), 2);
        EXPECT_EQ(f.Grid->Cells(2, 1), c.Expected);
        EXPECT_EQ(e->Text(), c.Expected);
        // The commit clears the modified state, and that is what lets the second key below pass
        // without another report.
        EXPECT_FALSE(e->Modified());
        EXPECT_EQ(f.Hooks.Beeps, c.Beeps);
        // This holds for refused values as well: the edit is reported once even when the old value
        // is put back.
        EXPECT_EQ(f.UserChanged, 1);
        EXPECT_EQ(f.UserChangedSender, e);
        // Nothing changed since: a second key commits nothing.
        QTest::keyClick(e, Qt::Key_Left);
        EXPECT_EQ(f.UserChanged, 1);
    }
}

// Keys that leave the cell commit the typed value before the move, so the
// value lands in the cell it was typed in.
TEST(DataGridEditor, KeysThatLeaveTheCellCommitFirst)
{
    // A refused move shows that the key itself commits, not the cell change.
    struct LeaveCase { const char *Name; Qt::Key Key; int Col, Row; bool Refused; };
    // Col and Row give the cell that must be current afterwards. In the refused cases that is
    // still (2, 1), yet the value must be committed all the same.
    for (const LeaveCase &c : {LeaveCase{"Tab", Qt::Key_Tab, 3, 1, false}, LeaveCase{"Down", Qt::Key_Down, 2, 2, false},
                               LeaveCase{"Page Down", Qt::Key_PageDown, 2, 4, false},
                               LeaveCase{"Tab, move refused", Qt::Key_Tab, 2, 1, true},
                               LeaveCase{"Down, move refused", Qt::Key_Down, 2, 1, true}}) {
        SCOPED_TRACE(c.Name);
        EditorFixture f;
        // Without this option Tab is not a key for moving between cells, and the first case
        // expects it to go from column 2 to column 3.
        f.Grid->SetOptions(f.Grid->Options() | goTabs);
        f.Grid->Columns()[2]->SetFormat(TColumnFormat::cfNumber);
        f.Grid->SetCells(2, 1, QStringLiteral("1"));
        // The cell below gets a value of its own. If Down moved first and committed afterwards,
        // 7.5 would replace this 2.
        f.Grid->SetCells(2, 2, QStringLiteral("2"));
        std::vector<std::pair<int, int>> committedAt; // the current cell when the value was committed
        // This replaces the fixture's counting handler, so UserChanged stays at zero here and the
        // list of positions does the counting.
        f.Grid->OnUserChanged = [&](QObject *) { committedAt.emplace_back(f.Grid->Col(), f.Grid->Row()); };
        TDataGridInplaceEdit *e = f.Edit(2, 1);
        ASSERT_NE(e, nullptr);
        // The refusal is installed only after the editor is loaded, because Edit itself has to
        // move to the cell.
        if (c.Refused)
            f.Grid->OnSelectCell = [](QObject *, int, int, bool &can) { can = false; };
        f.Type(e, QStringLiteral("007.50"));
        QTest::keyClick(e, c.Key);
        // One entry, made while (2, 1) was still current, proves both the order and that the key
        // and the cell change do not commit twice.
        EXPECT_EQ(committedAt, (std::vector<std::pair<int, int>>{{2, 1}}));
        // The handler refers to a local list that is destroyed before the fixture. It is removed
        // so that closing the window cannot call it with the list gone.
        f.Grid->OnUserChanged = nullptr;
        EXPECT_EQ(f.Grid->Col(), c.Col);
        EXPECT_EQ(f.Grid->Row(), c.Row);
        EXPECT_EQ(f.Grid->Cells(2, 1), QStringLiteral("7.5"));
        EXPECT_EQ(f.Grid->Cells(2, 2), QStringLiteral("2"));
    }
}

// No key is sent after the typing, so the loss of focus alone must turn 0.250 into 0.25 and report
// it once.
TEST(DataGridEditor, CommitRunsWhenTheEditorLosesTheFocus)
{
    EditorFixture f;
    f.Grid->Columns()[1]->SetFormat(TColumnFormat::cfNumber);
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    f.Type(e, QStringLiteral("0.250"));
    f.Window->Other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("0.25"));
    EXPECT_EQ(f.UserChanged, 1);
}

// Ctrl+Return stands for the button, while Return alone does not. With the mouse, the click is
// reported on the press, so the button no longer counts as pressed afterwards and the release adds
// nothing.
TEST(DataGridEditor, EllipsisButtonByKeyAndByPress)
{
    EditorFixture f;
    f.Grid->Columns()[1]->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    f.Grid->SetCells(1, 1, QStringLiteral("abc"));
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    ASSERT_EQ(e->EditStyle(), TDataGridEditStyle::esEllipsis);
    QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f.ButtonClicks, 1);
    // The key is taken as a command and leaves the text as it was.
    EXPECT_EQ(e->Text(), QStringLiteral("abc"));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(f.ButtonClicks, 1);
    const QPoint button = e->ButtonRect().center();
    QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(f.ButtonClicks, 2); // on the press
    EXPECT_FALSE(e->Pressed());
    QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(f.ButtonClicks, 2);
    QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(f.ButtonClicks, 2); // the text part is no button
}

// The editor takes its style and read-only state from the column when it is loaded for a cell.
// After each change of the column the test therefore moves to column 2 and back before it looks.
TEST(DataGridEditor, EditStyleFollowsTheColumn)
{
    EditorFixture f;
    TMyColumn *c = f.Grid->Columns()[1];
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    EXPECT_EQ(e->EditStyle(), TDataGridEditStyle::esSimple);
    c->PickList() << QStringLiteral("a");
    f.Grid->SetCol(2);
    f.Grid->SetCol(1);
    EXPECT_EQ(e->EditStyle(), TDataGridEditStyle::esPickList);
    EXPECT_FALSE(e->ReadOnly());
    // Limiting the column to its list makes the text read-only but keeps the pick list style, so a
    // value can still be chosen.
    c->SetLimitToList(true);
    f.Grid->SetCol(2);
    f.Grid->SetCol(1);
    EXPECT_TRUE(e->ReadOnly());
    c->SetReadOnly(true); // a read-only column gets no arrow
    f.Grid->SetCol(2);
    f.Grid->SetCol(1);
    EXPECT_EQ(e->EditStyle(), TDataGridEditStyle::esSimple);
    EXPECT_TRUE(e->ReadOnly());
    // The items are still in the list and the column can be edited again, but this button style
    // takes precedence and keeps the editor simple.
    c->SetButtonStyle(TColumnButtonStyle::cbsNone);
    c->SetReadOnly(false);
    f.Grid->SetCol(2);
    f.Grid->SetCol(1);
    EXPECT_EQ(e->EditStyle(), TDataGridEditStyle::esSimple);
}

// In a read-only pick list a typed letter chooses an item instead of entering text. The match
// ignores case and takes the first item in list order, so b gives Banana and not berry. A letter
// without a match, such as z, leaves the cell alone.
TEST(DataGridEditor, FirstLetterChoiceInAReadOnlyPickList)
{
    EditorFixture f;
    TMyColumn *c = f.Grid->Columns()[1];
    c->PickList() = QStringList{"apple", "Banana", "berry"};
    c->SetLimitToList(true);
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    ASSERT_TRUE(e->ReadOnly());
    QTest::keyClicks(e, QStringLiteral("b"));
    EXPECT_EQ(e->Text(), QStringLiteral("Banana"));
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("Banana"));
    // The choice is written to the cell at once but still counts as an edit to be committed. The
    // Down key below does that and causes the single report.
    EXPECT_TRUE(e->Modified());
    QTest::keyClicks(e, QStringLiteral("z"));
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("Banana"));
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(f.UserChanged, 1);
}

// The attempts cover typing, deleting, both paste keys and cutting; none may alter the text. The
// same editor must still accept a value from the list.
TEST(DataGridEditor, JustPickListRefusesTypingButAcceptsPicks)
{
    EditorFixture f(true);
    TMyColumn *c = f.Grid->Columns()[1];
    c->PickList() = QStringList{"one", "two", "three"};
    f.Grid->SetCells(1, 1, QStringLiteral("one"));
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    ASSERT_TRUE(e->JustPickList());
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // The caret goes behind the last letter of one, so Backspace would have something to delete.
    e->setCursorPosition(3);
    QTest::keyClicks(e, QStringLiteral("xyz"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    // Cutting needs a selection; without one the key would do nothing in any editor and the check
    // would prove nothing.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), QStringLiteral("one"));
    QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    // The list opens on the item equal to the text, one, so a single step down reaches two.
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("two"));
}

// The cell holds 2.50, so the list opens at row 1 and Down moves it to row 2. Return picks 3.50,
// which reaches the cell exactly as it is written in the list. Only the next commit applies the
// number format and makes it 3.5.
TEST(DataGridEditor, PickListOpensPicksAndReportsBeforeTheCellChanges)
{
    EditorFixture f;
    TMyColumn *c = f.Grid->Columns()[1];
    c->SetFormat(TColumnFormat::cfNumber);
    c->PickList() = QStringList{"1.50", "2.50", "3.50"};
    f.Grid->SetCells(1, 1, QStringLiteral("2.50"));
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    ASSERT_EQ(e->EditStyle(), TDataGridEditStyle::esPickList);
    QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(f.DropDowns, 1);
    EXPECT_EQ(e->PickList()->currentRow(), 1); // the item equal to the text
    // The focus stays in the editor while the list is open, and so the test goes on sending its
    // keys there.
    EXPECT_TRUE(e->hasFocus());
    QTest::keyClick(e, Qt::Key_Down); // goes to the list
    EXPECT_EQ(e->PickList()->currentRow(), 2);
    // The key was used by the list, so the grid did not move down a row.
    EXPECT_EQ(f.Grid->Row(), 1);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(e->ListVisible());
    ASSERT_EQ(f.Picks.size(), 1u);
    // Row 1, column 1, item 2, and the text still held by the cell at that moment: the old 2.50
    // shows that the pick is reported before the new value is written.
    EXPECT_EQ(f.Picks[0], std::make_tuple(1, 1, 2, QStringLiteral("2.50")));
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("3.50"));
    EXPECT_TRUE(e->Modified());
    QTest::keyClick(e, Qt::Key_Home); // the next commit normalises
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("3.5"));
    EXPECT_EQ(f.UserChanged, 1);
    // Esc closes without a pick; Alt+Up opens and accepts.
    QTest::keyClick(e, Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(f.Picks.size(), 1u);
    // Accepting with no item selected writes an empty text and reports -1.
    QTest::keyClick(e, Qt::Key_Up, Qt::AltModifier);
    // The selection is removed by hand to reach the case in which there is nothing to accept.
    e->PickList()->clearSelection();
    QTest::keyClick(e, Qt::Key_Up, Qt::AltModifier);
    ASSERT_EQ(f.Picks.size(), 2u);
    EXPECT_EQ(std::get<2>(f.Picks[1]), -1);
    EXPECT_EQ(f.Grid->Cells(1, 1), QString());
}

// The press on the arrow opens the list and starts tracking the button. The release ends the
// tracking but must leave the list open, or a normal click would show it only for a moment.
TEST(DataGridEditor, PickListByMouse)
{
    EditorFixture f;
    TMyColumn *c = f.Grid->Columns()[1];
    c->PickList() = QStringList{"red", "green", "blue"};
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    const QPoint arrow = e->ButtonRect().center();
    QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, arrow);
    ASSERT_TRUE(e->ListVisible());
    EXPECT_TRUE(e->Tracking());
    EXPECT_TRUE(e->Pressed());
    QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, arrow);
    EXPECT_FALSE(e->Tracking());
    EXPECT_TRUE(e->ListVisible());
    // A click on an item picks it.
    TPopupListbox *list = e->PickList();
    // The rectangle is in the coordinates of the list's viewport, so the click is sent to the
    // viewport and not to the list.
    const QRect item = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("blue"));
    // A press on the arrow while the list is open closes it without a pick.
    QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, arrow);
    QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, arrow);
    ASSERT_TRUE(e->ListVisible());
    QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, arrow);
    EXPECT_FALSE(e->ListVisible());
    // The one pick is the click on blue; closing by the arrow added none.
    EXPECT_EQ(f.Picks.size(), 1u);
}

TEST(DataGridEditor, PickListSizeAndPlacementOnTheScreen)
{
    // A height or width of zero in Screen is a marker: the test replaces it once the editor's
    // position is known, to leave a little room below the editor or to its right.
    struct PlaceCase
    {
        const char *Name;
        QRect Screen;
        bool Above;
        bool ShiftedLeft;
    };
    const std::vector<PlaceCase> cases = {
        {"room below", QRect(0, 0, 5000, 5000), false, false},
        {"near the bottom", QRect(0, 0, 5000, 0), true, false},
        {"near the right edge", QRect(0, 0, 0, 5000), false, true},
    };
    for (const PlaceCase &pc : cases) {
        SCOPED_TRACE(pc.Name);
        EditorFixture f;
        TMyColumn *c = f.Grid->Columns()[1];
        // Twenty items are far more than the five rows allowed below, so the height is set by the
        // row limit and not by the number of items.
        for (int i = 0; i < 20; ++i)
            c->PickList() << QStringLiteral("a rather longer item %1").arg(i);
        c->SetDropDownRows(5);
        TDataGridInplaceEdit *e = f.Edit(1, 1);
        // The list is placed in global coordinates, so the editor's corner is converted before the
        // two are compared.
        const QPoint top = e->mapToGlobal(QPoint(0, 0));
        QRect screen = pc.Screen;
        // The screen ends 10 pixels below the editor. Five rows do not fit there, so the list has
        // to open upwards.
        if (screen.height() == 0)
            screen.setHeight(top.y() + e->height() + 10);
        if (screen.width() == 0)
            screen.setWidth(top.x() + e->width() + 10);
        // The hook must be replaced before the list opens, since the placement uses the rectangle
        // it returns.
        TGridHooks::Instance().ScreenRect = [screen](const QWidget *) { return screen; };
        QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
        TPopupListbox *list = e->PickList();
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(list->height(), list->ItemHeight() * 5 + 4);
        // The list has to be more than 10 pixels wider than the editor. Otherwise it would fit
        // beside the right edge and the case for that edge would test nothing.
        EXPECT_GT(list->width(), e->width() + 10); // grown to the widest item
        // Above, the bottom of the list touches the top of the editor; below, its top touches the
        // editor's bottom. Neither covers the text.
        if (pc.Above)
            EXPECT_EQ(list->y() + list->height(), top.y());
        else
            EXPECT_EQ(list->y(), top.y() + e->height());
        // The screen starts at zero, so its width is also its right edge, and the list is moved
        // left just far enough to end there.
        if (pc.ShiftedLeft)
            EXPECT_EQ(list->x() + list->width(), screen.width());
        else
            EXPECT_EQ(list->x(), top.x());
        QTest::keyClick(e, Qt::Key_Escape);
    }
}

// Keys sent to the editor build up a search text in the open list. The clock is a hook that the
// test moves forward itself, so no real waiting is needed.
TEST(DataGridEditor, TypingInTheOpenListSearches)
{
    EditorFixture f;
    TMyColumn *c = f.Grid->Columns()[1];
    c->PickList() = QStringList{"alpha", "abacus", "abbey", "beta", "bravo"};
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
    TPopupListbox *list = e->PickList();
    QTest::keyClicks(e, QStringLiteral("a"));
    EXPECT_EQ(list->currentRow(), 0);
    // A pause of 1500 still continues the search. The text grows from a to abb, which passes over
    // alpha and abacus and stops at abbey, row 2.
    f.Hooks.Tick += 1500;
    QTest::keyClicks(e, QStringLiteral("bb"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("abb"));
    EXPECT_EQ(list->currentRow(), 2);
    f.Hooks.Tick += 2001; // a pause starts a new search
    QTest::keyClicks(e, QStringLiteral("b"));
    EXPECT_EQ(list->SearchText(), QStringLiteral("b"));
    // The search text is only b now, so the first item with that letter, beta, is chosen. Had the
    // old text been kept, abbb would match nothing.
    EXPECT_EQ(list->currentRow(), 3);
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(list->SearchText(), QString());
    // Forty letters are typed, but the search text stops growing at 32.
    QTest::keyClicks(e, QString(40, QLatin1Char('z')));
    EXPECT_EQ(list->SearchText().size(), 32);
    EXPECT_EQ(e->Text(), QString()); // the editor saw none of it
}

// A maximum length of -1 closes the column to changes. Typing, pasting, cutting and deleting are
// all refused in silence, without a beep.
TEST(DataGridEditor, UnmodifiableColumnRefusesEdits)
{
    EditorFixture f;
    f.Grid->Columns()[1]->SetMaxLength(-1);
    f.Grid->SetCells(1, 1, QStringLiteral("keep"));
    TDataGridInplaceEdit *e = f.Edit(1, 1);
    EXPECT_FALSE(f.Grid->CanEditModify());
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(e, QStringLiteral("xy"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    // The selection gives both Cut and Delete something to remove, so the unchanged cell shows a
    // real refusal.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("keep"));
    EXPECT_EQ(f.Hooks.Beeps, 0);
    // The next column is editable again.
    TDataGridInplaceEdit *e2 = f.Edit(2, 1);
    QTest::keyClicks(e2, QStringLiteral("ok"));
    EXPECT_EQ(f.Grid->Cells(2, 1), QStringLiteral("ok"));
}

} // namespace DataGridEditorTest
