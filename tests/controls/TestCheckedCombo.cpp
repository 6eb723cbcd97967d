/*
 * Drives a combo box with a tickable list through its methods, keys and mouse, and checks its
 * summary text, its popup and a bound data set. TComboWindow places the combo beside a second
 * control that can take the focus, and records the text at each OnChange. Ticks are set through
 * SetChecked, clicks on the check boxes or Space, and read back through GetChecked and
 * CheckedCount. The screen rectangle hook is shared by the whole program, so the test that
 * replaces it puts the default back before it ends.
 */
#include "controls/combos/RUDCheckedCombo.h"
#include "controls/themes/UnitGraphicsColors.h"
#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace TestCheckedCombo {

// The texts count from 0, so "Item 2" is the item at index 2.
QStringList Numbered(int n)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("Item %1").arg(i);
    return items;
}

// The window owns both controls as children, so the pointers are valid as long as this object is.
struct TComboWindow : TTestWindow
{
    TAEGCheckedCombo *Combo;
    QLineEdit *Other;
    std::vector<QString> Changes; // text at each OnChange
    explicit TComboWindow(int items = 10) : TTestWindow(QSize(300, 200))
    {
        Other = new QLineEdit(get());
        Other->setGeometry(10, 150, 100, 20);
        Combo = new TAEGCheckedCombo(get());
        Combo->move(10, 10);
        Combo->SetItems(Numbered(items));
        // Attached after the items are set, so Changes holds only what happens from here on.
        Combo->OnChange = [this](QObject *) { Changes.push_back(Combo->Text()); };
        Show();
        Combo->setFocus();
        QApplication::processEvents();
    }
    // Runs before the base part destroys the window, so the list is closed while the combo still
    // exists.
    ~TComboWindow() { Combo->CloseUp(); }
    // Clicks item i of the open list on its check box.
    void ClickCheckBox(int i, Qt::KeyboardModifiers mods = {})
    {
        TAEGPopupGrid *popup = Combo->Popup();
        // The rectangle is that of the item as currently laid out, so the list must be open. Three
        // pixels from its left edge is inside the check box.
        const QRect r = popup->visualItemRect(popup->item(i));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, mods, QPoint(r.left() + 3, r.center().y()));
    }
    // Walks the items in order, so the result is ascending whatever the order of the clicks.
    std::vector<int> Ticked() const
    {
        std::vector<int> t;
        for (int i = 0; i < Combo->Items().size(); ++i)
            if (Combo->GetChecked(i))
                t.push_back(i);
        return t;
    }
};

TEST(CheckedCombo, NewComboShowsNoneAndHasItsSize)
{
    TAEGCheckedCombo combo;
    EXPECT_EQ(combo.Text(), QStringLiteral("None"));
    // The height is 21 unless the font needs more.
    EXPECT_EQ(combo.height(), qMax(21, combo.MinHeight()));
    EXPECT_FALSE(combo.Sorted());
    EXPECT_EQ(combo.Columns(), 0);
    EXPECT_EQ(combo.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(combo.ButtonHolder()->width(), 17);
    EXPECT_EQ(combo.ButtonHolder()->x(), combo.width() - 17);
    EXPECT_FALSE(combo.DroppedDown());
    // Text margin: a quarter of the smaller text height.
    const int h = qMin(QFontMetrics(QApplication::font()).height(), QFontMetrics(combo.font()).height());
    EXPECT_EQ(combo.TextMargin(), h / 4);
    combo.resize(100, 3);
    // A height below the minimum is raised to it.
    EXPECT_EQ(combo.height(), combo.MinHeight());
}

TEST(CheckedCombo, SummaryFollowsTheTicksWithOneChangeEach)
{
    TComboWindow w;
    struct Step
    {
        int index;
        bool tick;
        const char *text;
    };
    // The summary is the item's text for one tick, "Multiple" for several and "None" for none.
    // Unticking 2 while 5 is ticked therefore gives "Item 5".
    const Step steps[] = {
        {2, true, "Item 2"}, {5, true, "Multiple"}, {2, false, "Item 5"}, {5, false, "None"},
    };
    for (const Step &s : steps) {
        // Cleared at each step, so the comparison below demands exactly one change, already
        // carrying the new text.
        w.Changes.clear();
        w.Combo->SetChecked(s.index, s.tick);
        EXPECT_EQ(w.Combo->Text(), QString::fromLatin1(s.text));
        EXPECT_EQ(w.Changes, std::vector<QString>{QString::fromLatin1(s.text)}) << s.text;
    }
    for (int i = 0; i < 10; ++i)
        w.Combo->SetChecked(i, true);
    // With all ten ticked the summary is "All" instead of "Multiple".
    EXPECT_EQ(w.Combo->Text(), QStringLiteral("All"));
    EXPECT_EQ(w.Combo->CheckedCount(), 10);

    // Nothing happens for indexes outside the list or unchanged ticks.
    w.Changes.clear();
    w.Combo->SetChecked(10, false);
    w.Combo->SetChecked(-1, false);
    w.Combo->SetChecked(3, true);
    EXPECT_TRUE(w.Changes.empty());
    EXPECT_FALSE(w.Combo->GetChecked(10));
    EXPECT_FALSE(w.Combo->GetChecked(-1));

    // New items clear every tick.
    w.Combo->SetItems({QStringLiteral("Only")});
    EXPECT_EQ(w.Combo->Text(), QStringLiteral("None"));
    EXPECT_EQ(w.Combo->CheckedCount(), 0);
    w.Combo->SetChecked(0, true);
    EXPECT_EQ(w.Combo->Text(), QStringLiteral("Only")) << "one of one is the item, not All";
}

TEST(CheckedCombo, SelectedTextHandlerMayFixTheTextAndChangeStillComes)
{
    TComboWindow w;
    w.Combo->OnSelectedText = [](QObject *, QString &text) { text = QStringLiteral("Search Parameters"); };
    // The handler's text is the same for one, two and three ticks, yet each tick must still raise
    // OnChange.
    for (int i : {1, 4, 7}) {
        w.Changes.clear();
        w.Combo->SetChecked(i, true);
        EXPECT_EQ(w.Changes, std::vector<QString>{QStringLiteral("Search Parameters")});
    }
}

TEST(CheckedCombo, SortedSortsAndClearsTheTicks)
{
    TComboWindow w;
    w.Combo->SetItems({QStringLiteral("pear"), QStringLiteral("Apple"), QStringLiteral("fig")});
    // Index 0 is "pear" now and "Apple" after sorting. The tick is dropped, neither staying on the
    // index nor following the text.
    w.Combo->SetChecked(0, true);
    w.Combo->SetSorted(true);
    EXPECT_EQ(w.Combo->Items(), (QStringList{QStringLiteral("Apple"), QStringLiteral("fig"), QStringLiteral("pear")}));
    EXPECT_EQ(w.Combo->CheckedCount(), 0);
    EXPECT_EQ(w.Combo->Popup()->item(0)->text(), QStringLiteral("Apple"));
}

TEST(CheckedCombo, PopupColumnsAndRowsFollowTheItemCount)
{
    struct Case
    {
        int items, columns, rows;
        bool scrollBar;
    };
    // Up to 20 items make a plain list, reported as 0 columns. 21 items go into two columns of 11
    // rows and 45 into three of 15. 65 would need 22 rows in three columns, but only 20 are shown
    // and the rest is scrolled to.
    const Case cases[] = {
        {5, 0, 5, false}, {20, 0, 20, false}, {21, 2, 11, true}, {45, 3, 15, true}, {65, 3, 20, true},
    };
    for (const Case &c : cases) {
        TComboWindow w(c.items);
        w.Combo->DropDown();
        EXPECT_EQ(w.Combo->Columns(), c.columns) << c.items;
        EXPECT_EQ(w.Combo->Rows(), c.rows) << c.items;
        EXPECT_EQ(w.Combo->Popup()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.scrollBar) << c.items;
        const int itemHeight = w.Combo->Popup()->sizeHintForRow(0);
        // The part beyond the rows is 18 pixels when there are columns and 4 in a plain list.
        EXPECT_EQ(w.Combo->Popup()->height(), itemHeight * c.rows + (c.columns ? 18 : 4)) << c.items;
        // The popup is at least as wide as the box for each of its columns.
        EXPECT_GE(w.Combo->Popup()->width(), w.Combo->width() * qMax(1, c.columns)) << c.items;
        EXPECT_TRUE(w.Combo->hasFocus()) << "the box keeps the focus";
    }
}

TEST(CheckedCombo, PopupOpensBelowOrAboveWhenTheScreenEndsBelow)
{
    // A pretended screen makes the position independent of the real one.
    TGridHooks::Instance().ScreenRect = [](const QWidget *) { return QRect(0, 0, 1000, 1000); };
    TComboWindow w(5);
    w->move(0, 300);
    QApplication::processEvents();
    const QPoint origin = w.Combo->mapToGlobal(QPoint(0, 0));
    w.Combo->DropDown();
    // With room below, the popup sits 2 pixels to the left of the box and 2 below it.
    EXPECT_EQ(w.Combo->Popup()->pos(), QPoint(origin.x() - 2, origin.y() + w.Combo->height() + 2));
    w.Combo->CloseUp();

    const int popupHeight = w.Combo->Popup()->height();
    // The screen now ends exactly one popup height below the box. The 2 pixels of distance no
    // longer fit, so the list has to open upwards.
    TGridHooks::Instance().ScreenRect = [&](const QWidget *) {
        return QRect(0, 0, 1000, origin.y() + w.Combo->height() + popupHeight);
    };
    w.Combo->DropDown();
    // The popup's height and one more pixel are taken off the top of the box.
    EXPECT_EQ(w.Combo->Popup()->y(), origin.y() - popupHeight - 1);
    // The hook refers to local variables of this test, so it must be gone before they are.
    TGridHooks::Instance() = TGridHooks();
}

TEST(CheckedCombo, ShiftClickTicksTheRangeFromTheAnchorEitherWay)
{
    struct Case
    {
        const char *what;
        std::vector<int> plainClicks;
        int shiftClick;
        std::vector<int> expect;
    };
    // The last plain click sets the anchor, whether it ticked or unticked its item. In the fourth
    // case item 5 is already ticked and the Shift click must not toggle it off. In the last, two
    // clicks leave item 4 unticked but still the anchor, and the range ticks it again.
    const Case cases[] = {
        {"forwards", {2}, 7, {2, 3, 4, 5, 6, 7}},
        {"backwards", {7}, 2, {2, 3, 4, 5, 6, 7}},
        {"no anchor yet starts at 0", {}, 3, {0, 1, 2, 3}},
        {"ticked clicked item stays ticked", {5, 2}, 5, {2, 3, 4, 5}},
        {"anchor unticked by its click is ticked again", {4, 4}, 6, {4, 5, 6}},
    };
    for (const Case &c : cases) {
        TComboWindow w;
        w.Combo->DropDown();
        for (int i : c.plainClicks)
            w.ClickCheckBox(i);
        w.ClickCheckBox(c.shiftClick, Qt::ShiftModifier);
        EXPECT_EQ(w.Ticked(), c.expect) << c.what;
        EXPECT_EQ(w.Combo->CheckedCount(), int(c.expect.size())) << c.what;
        EXPECT_TRUE(w.Combo->DroppedDown()) << c.what;
        EXPECT_TRUE(w.Combo->hasFocus()) << c.what;
    }
}

TEST(CheckedCombo, ClickBesideTheCheckBoxOnlySelects)
{
    TComboWindow w;
    w.Combo->DropDown();
    TAEGPopupGrid *popup = w.Combo->Popup();
    const QRect r = popup->visualItemRect(popup->item(3));
    // Five pixels past the check box, so this hits the text of the item.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, QPoint(r.left() + popup->CheckBoxWidth() + 5, r.center().y()));
    EXPECT_EQ(popup->currentRow(), 3);
    EXPECT_EQ(w.Combo->CheckedCount(), 0);
    // The right button does not tick, even on the check box.
    QTest::mouseClick(popup->viewport(), Qt::RightButton, {}, QPoint(r.left() + 3, r.center().y()));
    EXPECT_EQ(w.Combo->CheckedCount(), 0);
}

TEST(CheckedCombo, KeysMoveTickOpenAndClose)
{
    TComboWindow w(45);
    std::vector<int> keysSeen;
    w.Combo->OnKeyDown = [&](QObject *, int &key, TShiftState) { keysSeen.push_back(key); };
    TAEGPopupGrid *popup = w.Combo->Popup();

    // The first Down only opens the list; the next one selects row 0.
    QTest::keyClick(w.Combo, Qt::Key_Down);
    ASSERT_TRUE(w.Combo->DroppedDown());
    // 45 items make three columns of 15, so Left and Right move by 15.
    ASSERT_EQ(w.Combo->ItemsPerColumn(), 15);
    struct Step
    {
        Qt::Key key;
        int row;
    };
    // Right goes from 1 to 16 and 31, and then to 44, the last item, since 46 does not exist. Left
    // from there gives 44 - 15 = 29. At either end further moves stay put.
    const Step steps[] = {
        {Qt::Key_Down, 0},  {Qt::Key_Down, 1}, {Qt::Key_Right, 16}, {Qt::Key_Right, 31}, {Qt::Key_Right, 44},
        {Qt::Key_Left, 29}, {Qt::Key_Up, 28},  {Qt::Key_Home, 0},   {Qt::Key_Up, 0},     {Qt::Key_Left, 0},
        {Qt::Key_End, 44},  {Qt::Key_Down, 44},
    };
    for (const Step &s : steps) {
        QTest::keyClick(w.Combo, s.key);
        EXPECT_EQ(popup->currentRow(), s.row) << s.key;
    }
    QTest::keyClick(w.Combo, Qt::Key_Space);
    EXPECT_TRUE(w.Combo->GetChecked(44));
    EXPECT_EQ(w.Combo->Text(), QStringLiteral("Item 44"));
    QTest::keyClick(w.Combo, Qt::Key_Space);
    EXPECT_FALSE(w.Combo->GetChecked(44));
    EXPECT_TRUE(keysSeen.empty()) << "moving keys and Space are consumed";
    QTest::keyClick(w.Combo, Qt::Key_Escape);
    EXPECT_FALSE(w.Combo->DroppedDown());
    EXPECT_TRUE(w.Combo->hasFocus());
    QTest::keyClick(w.Combo, Qt::Key_Space); // closed: the edit's own handling
    QTest::keyClick(w.Combo, Qt::Key_A);
    // Escape is missing from the list as well, so closing the popup consumes it too.
    EXPECT_EQ(keysSeen, (std::vector<int>{Qt::Key_Space, Qt::Key_A}));
    EXPECT_EQ(w.Combo->CheckedCount(), 0);
}

TEST(CheckedCombo, MouseOpensAndClosesAndOtherControlsCloseIt)
{
    TComboWindow w;
    int downs = 0;
    w.Combo->OnMouseDown = [&](QObject *, Qt::MouseButton, TShiftState, int, int) { ++downs; };
    // The focus starts elsewhere, so the click has to bring it to the box as well as open the
    // list.
    w.Other->setFocus();
    QTest::mouseClick(w.Combo, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(w.Combo->DroppedDown());
    EXPECT_TRUE(w.Combo->hasFocus());
    EXPECT_EQ(downs, 1);
    QTest::mouseClick(w.Combo, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_FALSE(w.Combo->DroppedDown());

    // The drop-down button toggles it too.
    QTest::mouseClick(w.Combo->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(w.Combo->DroppedDown());
    QTest::mouseClick(w.Combo->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Combo->DroppedDown());

    // A click on another control closes it; so does losing the focus.
    w.Combo->DropDown();
    QTest::mouseClick(w.Other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Combo->DroppedDown());
    w.Combo->setFocus();
    w.Combo->DropDown();
    // Moving the focus by code, without a click, must close the list too.
    w.Other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(w.Combo->DroppedDown());
    EXPECT_TRUE(w.Other->hasFocus());

    // A disabled box does nothing.
    w.Combo->setEnabled(false);
    QTest::mouseClick(w.Combo->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Combo->DroppedDown());
    EXPECT_FALSE(w.Combo->Button()->isEnabled());
}

TEST(CheckedCombo, FocusedClosedBoxDrawsItsTextHighlighted)
{
    TComboWindow w;
    w.Combo->resize(150, 21);
    const QColor highlight = ColorToRGB(clHighlight);
    // Leaves out the one-pixel frame and a small strip before the button.
    const QRect textArea(1, 1, w.Combo->ButtonHolder()->x() - 3, w.Combo->height() - 2);
    QImage img = Grab(w.Combo);
    // The letters cover part of the highlight, so more than half of the area is asked for, not all
    // of it.
    EXPECT_GT(CountColour(img, textArea, highlight), textArea.width() * textArea.height() / 2);
    EXPECT_TRUE(SameColour(img.pixelColor(5, 0), ColorToRGB(clWindow))) << "top row not highlighted";

    w.Combo->DropDown();
    img = Grab(w.Combo);
    // While the list is open the box keeps the focus but shows no highlight.
    EXPECT_EQ(CountColour(img, textArea, highlight), 0);
    w.Combo->CloseUp();

    w.Other->setFocus();
    w.Combo->setEnabled(false);
    img = Grab(w.Combo);
    EXPECT_TRUE(SameColour(img.pixelColor(w.Combo->ButtonHolder()->x() - 3, 3), ColorToRGB(clBtnFace)));
    // Counting an exact colour works because the test window's font is not smoothed.
    EXPECT_GT(CountColour(img, textArea, ColorToRGB(clGrayText)), 5);
}

// A data set held in a string list. It counts the calls that switch bound controls off and on, and
// remembers the last record it was moved to.
class TFakeDataSet : public TComboDataSet
{
public:
    QStringList Rows;
    bool Open = true;
    // Stays at -1 until the combo moves the data set, so -1 means it was left alone.
    int RecNo = -1;
    int Disabled = 0, Enabled = 0;
    bool Active() const override { return Open; }
    int RecordCount() const override { return int(Rows.size()); }
    QString FieldText(int record, const QString &field) const override
    {
        // Only the field "Name" has texts; another field, or a record outside the list, gives an
        // empty string.
        return field == QStringLiteral("Name") ? Rows.value(record) : QString();
    }
    void SetRecNo(int record) override { RecNo = record; }
    void DisableControls() override { ++Disabled; }
    void EnableControls() override { ++Enabled; }
};

TEST(CheckedCombo, SingleTickMovesABoundDataSetToTheMatchingRecord)
{
    TComboWindow w;
    TFakeDataSet data;
    // Record 0 differs only in case and records 1 and 2 are equal, so landing on 1 proves both an
    // exact comparison and that the first match wins.
    data.Rows = {QStringLiteral("item 3"), QStringLiteral("Item 3"), QStringLiteral("Item 3")};
    w.Combo->SetDataSource(&data);
    w.Combo->SetChecked(3, true); // no field yet
    EXPECT_EQ(data.RecNo, -1);
    w.Combo->SetChecked(3, false);
    w.Combo->SetDataField(QStringLiteral("Name"));
    w.Combo->SetChecked(3, true);
    EXPECT_EQ(data.RecNo, 1) << "first exact, case-sensitive match";
    // The controls are switched off and on once each, as a pair, around the one move.
    EXPECT_EQ(data.Disabled, 1);
    EXPECT_EQ(data.Enabled, 1);
    w.Combo->SetDataSource(nullptr); // keeps the binding
    EXPECT_EQ(w.Combo->DataSource(), &data);
    data.Open = false;
    data.RecNo = -1;
    w.Combo->SetChecked(3, false);
    w.Combo->SetChecked(3, true);
    EXPECT_EQ(data.RecNo, -1) << "closed data set is left alone";
}

} // namespace TestCheckedCombo
