// The data grid in a real window, driven through the X server by xdotool:
// clicks, typing, the wheel, Alt+Down and Esc arrive with the placement,
// focus and event order a person's do.
#include "controls/UnitDataGrid.h"
#include "controls/UnitDataGridInplaceEdit.h"
#include "tests/controls/GridTestSupport.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace GridInAWindowTest {

constexpr int Patience = 5000; // ms for the X server to deliver

bool Xdo(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(Patience))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The whole screen as the X server has it, pop-ups included.
void Screenshot(const char *name)
{
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(300); // let the window paint what the checks already saw
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + QLatin1String(name) + ".png");
}

constexpr TGridOptions AlwaysEditing = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                                       goEditing | goAlwaysShowEditor | goThumbTracking;

struct Fixture
{
    TGridHooksGuard Hooks;
    TLocaleGuard Locale;
    TDataGrid *Grid = new TDataGrid;
    std::unique_ptr<TGridTestWindow> Window;
    std::vector<int> ChangedRows;
    int DblClicks = 0;

    explicit Fixture(TGridOptions options = AlwaysEditing)
    {
        Grid->SetRowCount(30);
        Grid->SetOptions(options);
        for (int r = 1; r < 30; ++r)
            Grid->SetCells(1, r, QString::number(r));
        Grid->Columns()[1]->SetFormat(TColumnFormat::cfNumber);
        Grid->OnUserChanged = [this](QObject *) { ChangedRows.push_back(Grid->Row()); };
        Grid->OnDblClick = [this](QObject *) { ++DblClicks; };
    }
    ~Fixture() { Window.reset(); }
    void Show()
    {
        Window = std::make_unique<TGridTestWindow>(Grid, QSize(500, 300));
        Window->Window->move(0, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window->Window.get()));
        Window->Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Window->isActiveWindow(); }, Patience));
    }
    TDataGridInplaceEdit *Editor() const { return Grid->DataEditor(); }
    QPoint Global(int col, int row) const
    {
        return Grid->viewport()->mapToGlobal(Grid->CellRect(col, row).center());
    }
    void MoveTo(QPoint g) const
    {
        ASSERT_TRUE(Xdo({"mousemove", QString::number(g.x()), QString::number(g.y())}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == g; }, Patience));
    }
    void ClickCell(int col, int row, int button = 1, int repeat = 1) const
    {
        MoveTo(Global(col, row));
        ASSERT_TRUE(Xdo({"click", "--repeat", QString::number(repeat), "--delay", "60", QString::number(button)}));
    }
    void Keys(const QStringList &keys) const
    {
        QStringList args{"key", "--delay", "20"};
        args << keys;
        ASSERT_TRUE(Xdo(args));
    }
    void Type(const QString &text) const { ASSERT_TRUE(Xdo({"type", "--delay", "20", text})); }
    // Types a marker and waits for it: every X event sent before it has
    // been handled once it shows in the editor.
    void Flush() const
    {
        Type(QStringLiteral("#"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Editor() && Editor()->Text().endsWith(QLatin1Char('#')); }, Patience));
    }
};

TEST(GridInAWindow, EditorPlacementAndTheWheel)
{
    Fixture f;
    f.Grid->SetRow(4); // before the window shows
    f.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Editor() && f.Editor()->isVisible(); }, Patience));
    EXPECT_EQ(f.Editor()->geometry(), f.Grid->CellRect(1, 4));
    EXPECT_EQ(f.Editor()->Text(), QStringLiteral("4"));
    Screenshot("grid-editor-on-row-4");

    // Type a bad number into row 2, then turn the wheel: the edit is
    // refused in row 2 (beep, old text) and reported while row 2 is current.
    f.ClickCell(1, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Grid->Row() == 2 && f.Editor()->hasFocus(); }, Patience));
    f.Keys({"ctrl+a"});
    f.Type(QStringLiteral("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Grid->Cells(1, 2) == QStringLiteral("abc"); }, Patience));
    f.MoveTo(f.Global(1, 2));
    ASSERT_TRUE(Xdo({"click", "5"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Grid->Row() == 3; }, Patience));
    EXPECT_EQ(f.Grid->Cells(1, 2), QStringLiteral("2"));
    EXPECT_EQ(f.Hooks.Beeps, 1);
    EXPECT_EQ(f.ChangedRows, std::vector<int>{2});
    EXPECT_EQ(f.Editor()->geometry(), f.Grid->CellRect(1, 3));
    Screenshot("grid-after-wheel");
}

TEST(GridInAWindow, KeysTheEditorDoesNotUseStayInTheEditor)
{
    Fixture f(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goEditing);
    f.Show();
    f.ClickCell(2, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Grid->Row() == 3 && f.Grid->Col() == 2; }, Patience));
    f.Keys({"F2"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Editor() && f.Editor()->hasFocus(); }, Patience));
    f.Type(QStringLiteral("text"));
    f.Keys({"ctrl+Home", "ctrl+End", "alt+Left", "alt+Right"});
    f.Flush();
    EXPECT_EQ(f.Grid->Col(), 2);
    EXPECT_EQ(f.Grid->Row(), 3);
    EXPECT_TRUE(f.Editor()->isVisible());
}

TEST(GridInAWindow, DoubleClickAndThePickList)
{
    Fixture f;
    TMyColumn *c = f.Grid->Columns()[2];
    c->PickList() = QStringList{"red", "green", "blue"};
    c->SetLimitToList(true);
    f.Show();
    // A quick double click on another row of a read-only pick list: the
    // first click places the editor, the second opens the list.
    f.ClickCell(2, 5, 1, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Editor() && f.Editor()->ListVisible(); }, Patience));
    EXPECT_EQ(f.Grid->Row(), 5);
    EXPECT_EQ(f.DblClicks, 0);
    Screenshot("grid-pick-list-open");
    // Ctrl+Space in the open list keeps a choice; Enter writes it.
    f.Keys({"Down", "ctrl+space", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Editor()->ListVisible(); }, Patience));
    EXPECT_FALSE(f.Grid->Cells(2, 5).isEmpty());
    // Alt+Down opens it from the keyboard, Esc closes it without a pick.
    const QString before = f.Grid->Cells(2, 5);
    f.Keys({"alt+Down"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Editor()->ListVisible(); }, Patience));
    f.Keys({"Down", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Editor()->ListVisible(); }, Patience));
    EXPECT_EQ(f.Grid->Cells(2, 5), before);
}

TEST(GridInAWindow, TypingAfterAColumnMenuClosesReachesTheGrid)
{
    Fixture f;
    QMenu menu;
    menu.addAction(QStringLiteral("Something"));
    f.Grid->Columns()[3]->SetPopupMenu(&menu);
    f.Show();
    f.ClickCell(3, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Grid->Row() == 2 && f.Grid->Col() == 3; }, Patience));
    // Over another cell: over the editor the editor's own menu would open.
    f.ClickCell(3, 4, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, Patience));
    Screenshot("grid-column-menu");
    f.Keys({"Escape"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Editor() && f.Editor()->hasFocus(); }, Patience));
    f.Keys({"ctrl+a"});
    f.Type(QStringLiteral("typed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Grid->Cells(3, 2) == QStringLiteral("typed"); }, Patience));
}

} // namespace GridInAWindowTest
