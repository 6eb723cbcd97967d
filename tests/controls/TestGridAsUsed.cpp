// The grids as a person uses them: where the editor sits after moves,
// scrolls and sizing; commits when the wheel or code moves the cell; keys
// handled once; what counts as a double click; the open pick list's choice;
// the focus after a column menu.
#include "tests/controls/GridTestSupport.h"
#include "controls/UnitDataGrid.h"
#include "controls/UnitDataGridInplaceEdit.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

namespace GridAsUsedTest {

// A complete set that replaces the grid's own options. It has no goTabs, and its editor is open
// without being asked for.
constexpr TGridOptions AlwaysEditing = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                                       goEditing | goAlwaysShowEditor | goThumbTracking;

// A data grid of 30 rows; the handlers record what the user would see.
struct Fixture
{
    // As the first members, the guards are in place before the grid exists and stay until the
    // other members are gone.
    TGridHooksGuard Hooks;
    TLocaleGuard Locale;
    TDataGrid *Grid = new TDataGrid;
    std::unique_ptr<TGridTestWindow> Window;
    std::vector<int> ChangedRows; // the current row when each edit was reported
    std::vector<int> KeyDowns; // keys the grid's OnKeyDown saw
    int DblClicks = 0;

    // With show set to false, a test can prepare the grid first and call Show itself, to check
    // what the editor does when the window appears.
    explicit Fixture(TGridOptions options = AlwaysEditing, bool show = true)
    {
        // Row 0 holds the titles, so the data rows run from 1 to 29.
        Grid->SetRowCount(30);
        Grid->SetOptions(options);
        Grid->OnUserChanged = [this](QObject *) { ChangedRows.push_back(Grid->Row()); };
        Grid->OnKeyDown = [this](QObject *, int &key, TShiftState) { KeyDowns.push_back(key); };
        Grid->OnDblClick = [this](QObject *) { ++DblClicks; };
        if (show)
            Show();
    }
    // The lists that the handlers fill are declared after the window and would be destroyed before
    // it. Closing the window here keeps them alive for anything reported on the way down.
    ~Fixture() { Window.reset(); }
    void Show() { Window = std::make_unique<TGridTestWindow>(Grid, QSize(500, 300)); }
    TDataGridInplaceEdit *Editor() const { return Grid->DataEditor(); }
    // The editor sits over the current cell, shown.
    void ExpectEditorOnCurrentCell() const
    {
        // A failure here leaves only this helper and not the calling test. Tests that go on to use
        // the editor directly therefore check the pointer again.
        ASSERT_NE(Editor(), nullptr);
        EXPECT_TRUE(Editor()->isVisible());
        EXPECT_EQ(Editor()->geometry(), Grid->CellRect(Grid->Col(), Grid->Row()));
    }
    void Wheel(int steps)
    {
        const QPoint at = Grid->CellRect(1, 1).center();
        // A wheel notch is 120 units, and a negative value turns the wheel towards the user. One
        // step is expected to take the current cell from row 1 to row 2.
        QWheelEvent w(at, Grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Grid->viewport(), &w);
    }
};

TEST(GridAsUsed, EditorFollowsTheCurrentCellThroughMovesScrollsAndSizing)
{
    // Set up before the window is shown: the editor opens on the row set.
    {
        // The grid is not shown yet, so moving to row 4 and filling its cell happen before there
        // is an editor on screen.
        Fixture f(AlwaysEditing, false);
        f.Grid->SetRow(4);
        f.Grid->SetCells(1, 4, QStringLiteral("four"));
        f.Show();
        f.ExpectEditorOnCurrentCell();
        EXPECT_EQ(f.Editor()->Text(), QStringLiteral("four"));
    }
    // Scrolled away and back: the editor and the focus come back with it.
    {
        Fixture f;
        f.Grid->setFocus();
        QApplication::processEvents();
        f.Grid->SetRow(2);
        f.ExpectEditorOnCurrentCell();
        // Row 2 is now out of view and the editor must hide, although the current cell has not
        // changed.
        f.Grid->SetTopRow(20);
        EXPECT_FALSE(f.Editor()->isVisible());
        f.Grid->SetTopRow(1);
        f.ExpectEditorOnCurrentCell();
        // Hiding a widget takes the focus from it, so the grid has to give it back when the editor
        // reappears.
        EXPECT_TRUE(f.Editor()->hasFocus());
    }
    // Sizing the column of the edited cell with the mouse.
    {
        Fixture f;
        f.Grid->setFocus();
        QApplication::processEvents();
        const QRect title = f.Grid->CellRect(1, 0);
        // The right side of a QRect is its last pixel, so one more is the line after the title,
        // which is where a column is dragged.
        const QPoint line(title.right() + 1, title.center().y());
        QTest::mousePress(f.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        QTest::mouseMove(f.Grid->viewport(), line + QPoint(40, 0));
        // This move states in the event itself that the left button is held, as in a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(line + QPoint(40, 0)), f.Grid->viewport()->mapToGlobal(QPointF(line + QPoint(40, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Grid->viewport(), &move);
        QTest::mouseRelease(f.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, line + QPoint(40, 0));
        // Checked first, as an editor that fits an unchanged column would prove nothing.
        ASSERT_GT(f.Grid->ColWidths(1), f.Grid->DefaultColWidth());
        f.ExpectEditorOnCurrentCell();
        EXPECT_TRUE(f.Editor()->hasFocus());
    }
}

// Neither the wheel nor a call to SetRow sends a key to the editor, so the commit has to be part
// of the cell change itself. The typed value must end in row 1, normalised or refused, before row
// 2 becomes current.
TEST(GridAsUsed, AnEditIsCommittedToItsOwnCellWhateverMovesTheCurrentCell)
{
    struct Case
    {
        const char *Name;
        QString Typed;
        QString Expected; // in row 1 afterwards
        int Beeps;
        // The action that takes the current cell from row 1 to row 2, run while the typed text is
        // not yet committed.
        std::function<void(Fixture &)> Move;
    };
    const std::vector<Case> cases = {
        {"wheel, good number", "007.50", "7.5", 0, [](Fixture &f) { f.Wheel(1); }},
        {"wheel, bad number", "abc", "1", 1, [](Fixture &f) { f.Wheel(1); }},
        {"code, good number", "007.50", "7.5", 0, [](Fixture &f) { f.Grid->SetRow(2); }},
        {"code, bad number", "abc", "1", 1, [](Fixture &f) { f.Grid->SetRow(2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture f;
        f.Grid->Columns()[1]->SetFormat(TColumnFormat::cfNumber);
        f.Grid->SetCells(1, 1, QStringLiteral("1"));
        f.Grid->setFocus();
        QApplication::processEvents();
        TDataGridInplaceEdit *e = f.Editor();
        ASSERT_NE(e, nullptr);
        e->selectAll();
        QTest::keyClicks(e, c.Typed);
        c.Move(f);
        // A refused value does not hold the cell back: abc is replaced by the old 1 with a beep,
        // and the move goes on.
        EXPECT_EQ(f.Grid->Row(), 2);
        EXPECT_EQ(f.Grid->Cells(1, 1), c.Expected);
        // Row 2 was empty and must stay so; text here would mean that the edit had followed the
        // cell.
        EXPECT_EQ(f.Grid->Cells(1, 2), QString());
        EXPECT_EQ(f.Hooks.Beeps, c.Beeps);
        EXPECT_EQ(f.ChangedRows, std::vector<int>{1}); // reported while row 1 was current
        f.ExpectEditorOnCurrentCell();
    }
}

// A key event that a widget ignores is passed by Qt to its parent. The editor also hands keys to
// the grid, so the same key could reach the grid's handler twice.
TEST(GridAsUsed, KeysTheLineEditDoesNotUseAreHandledOnce)
{
    struct Case
    {
        const char *Name;
        TGridOptions Options;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    };
    // The editor is not always shown with these options, so each case opens it with ShowEditor.
    const TGridOptions editing = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing;
    const std::vector<Case> cases = {
        {"Ctrl+Home", editing, Qt::Key_Home, Qt::ControlModifier},
        {"Ctrl+End", editing, Qt::Key_End, Qt::ControlModifier},
        {"Alt+Left", editing, Qt::Key_Left, Qt::AltModifier},
        {"Alt+Right", editing, Qt::Key_Right, Qt::AltModifier},
        {"Alt+Left, editor always shown", AlwaysEditing, Qt::Key_Left, Qt::AltModifier},
        {"Ctrl+Delete", AlwaysEditing, Qt::Key_Delete, Qt::ControlModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture f(c.Options);
        f.Grid->SetCells(2, 2, QStringLiteral("middle"));
        f.Grid->setFocus();
        f.Grid->SetCol(2);
        f.Grid->SetRow(2);
        f.Grid->ShowEditor();
        QApplication::processEvents();
        TDataGridInplaceEdit *e = f.Editor();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->hasFocus());
        // The caret stands inside the word, between mid and dle, and so not at an end of the text.
        e->setCursorPosition(3);
        f.KeyDowns.clear();
        QTest::keyClick(e, c.Key, c.Modifiers);
        // The grid sees the key but must not act on it: Ctrl+Home, for one, may not jump to
        // another cell while the editor is open.
        EXPECT_EQ(f.Grid->Col(), 2);
        EXPECT_EQ(f.Grid->Row(), 2);
        EXPECT_EQ(std::count(f.KeyDowns.begin(), f.KeyDowns.end(), int(c.Key)), 1);
        EXPECT_TRUE(e->isVisible());
    }
}

TEST(GridAsUsed, ADoubleClickIsTwoClicksInTheEditorOrTwoInACell)
{
    // What the window system delivers for the second click of a pair.
    auto secondClick = [](QWidget *w, QPoint at) {
        // The second press of a pair arrives as a double-click event in place of a press, so it is
        // built by hand and followed by a release.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &dbl);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    };
    {
        Fixture f;
        const QPoint cell = f.Grid->CellRect(2, 3).center();
        // This click lands on the grid and brings the editor to the cell. The second click of the
        // pair then falls on the editor, not on the grid.
        QTest::mouseClick(f.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        ASSERT_EQ(f.Grid->Row(), 3);
        f.ExpectEditorOnCurrentCell();
        // The first click placed the editor: the second is an ordinary click.
        secondClick(f.Editor(), f.Editor()->rect().center());
        EXPECT_EQ(f.DblClicks, 0);
        // Two clicks in the editor are a double click.
        QTest::mousePress(f.Editor(), Qt::LeftButton, Qt::NoModifier, f.Editor()->rect().center());
        QTest::mouseRelease(f.Editor(), Qt::LeftButton, Qt::NoModifier, f.Editor()->rect().center());
        secondClick(f.Editor(), f.Editor()->rect().center());
        EXPECT_EQ(f.DblClicks, 1);
    }
    {
        // Two clicks in a cell of a grid without an editor.
        Fixture f(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
        const QPoint cell = f.Grid->CellRect(2, 3).center();
        QTest::mouseClick(f.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        secondClick(f.Grid->viewport(), cell);
        EXPECT_EQ(f.DblClicks, 1);
    }
    {
        // On a read-only pick-list row the second click opens the list.
        Fixture f;
        TMyColumn *c = f.Grid->Columns()[1];
        c->PickList() = QStringList{"red", "green", "blue"};
        // The limit makes the editor read-only, and that is the condition under which the second
        // click opens the list.
        c->SetLimitToList(true);
        QTest::mouseClick(f.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, f.Grid->CellRect(1, 4).center());
        ASSERT_EQ(f.Grid->Row(), 4);
        ASSERT_TRUE(f.Editor()->ReadOnly());
        EXPECT_FALSE(f.Editor()->ListVisible());
        secondClick(f.Editor(), f.Editor()->rect().center());
        EXPECT_TRUE(f.Editor()->ListVisible());
        // The click was used to open the list and is not reported as a double click as well.
        EXPECT_EQ(f.DblClicks, 0);
    }
}

// Return picks the chosen item, so the list must not lose its choice through the keys and clicks
// that would normally switch a selection off.
TEST(GridAsUsed, TheOpenPickListAlwaysHasOneChosenItem)
{
    Fixture f;
    TMyColumn *c = f.Grid->Columns()[1];
    c->PickList() = QStringList{"red", "green", "blue"};
    c->SetLimitToList(true);
    f.Grid->SetCells(1, 1, QStringLiteral("green"));
    f.Grid->setFocus();
    QApplication::processEvents();
    TDataGridInplaceEdit *e = f.Editor();
    ASSERT_NE(e, nullptr);
    QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e->ListVisible());
    TPopupListbox *list = e->PickList();
    ASSERT_EQ(list->selectedItems().size(), 1);
    // Ctrl+Space and Ctrl+click would each leave the list without a choice.
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 1);
    const QPoint item = list->visualItemRect(list->currentItem()).center();
    // Only the press is sent, because a complete click on an item picks it and closes the list.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ControlModifier, item);
    EXPECT_EQ(list->selectedItems().size(), 1);
    // The choice is moved to blue and tested again, so that the final pick differs from the green
    // the cell started with.
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), 1);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(f.Grid->Cells(1, 1), QStringLiteral("blue"));
}

TEST(GridAsUsed, FocusReturnsToTheGridWhenAColumnMenuCloses)
{
    Fixture f;
    QMenu menu;
    menu.addAction(QStringLiteral("Something"));
    f.Grid->Columns()[1]->SetPopupMenu(&menu);
    f.Grid->setFocus();
    QApplication::processEvents();
    const QPoint cell = f.Grid->CellRect(1, 2).center();
    // The column's menu is requested with the right button on a data cell, not on the title.
    QTest::mousePress(f.Grid->viewport(), Qt::RightButton, Qt::NoModifier, cell);
    QTest::mouseRelease(f.Grid->viewport(), Qt::RightButton, Qt::NoModifier, cell);
    // The menu opens and closes through the event loop, so these steps wait for the state with a
    // limit of two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 2000));
    QTest::keyClick(&menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Grid->IsActiveControl(); }, 2000));
    ASSERT_NE(f.Editor(), nullptr);
    EXPECT_TRUE(f.Editor()->hasFocus());
    f.Editor()->selectAll();
    // The keys go to whatever widget has the focus now, not to the editor by name. This shows
    // where a person's typing would end up.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    // The current cell is asked for, so the check does not depend on whether the right click moved
    // it.
    EXPECT_EQ(f.Grid->Cells(f.Grid->Col(), f.Grid->Row()), QStringLiteral("typed"));
}

} // namespace GridAsUsedTest
