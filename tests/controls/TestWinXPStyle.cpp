/*
 * Tests the Windows XP look of action bars, from its colour map and style registration to the
 * controls it chooses and how these paint and react. The bar tests add actions to a bar's Items,
 * call RecreateControls to turn them into controls, show the window and then reach the controls by
 * index, in item order. Looks are checked by grabbing a control and counting or sampling colours,
 * with hot, selected or dragging states set by direct calls. Two fixtures hold the window,
 * manager, bar and actions that menu and combo tests share.
 */
#include "controls/actionbars/WinXPActnCtrls.h"
#include "controls/actionbars/WinXPStyleActnCtrls.h"
#include "controls/actionbars/WinXpActnColorMaps.h"
#include "controls/combos/UnitActionCombos.h"
#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace TestWinXPStyle {

TEST(WinXPStyle, ColourMapHoldsSystemColours)
{
    TWinXPColorMap map;
    map.Color = clRed; // a refresh puts every colour back
    // Has to run before the table below is filled, because the table copies the colours; the red
    // set above would otherwise show up in the first row.
    map.UpdateColors();
    struct Case
    {
        const char *name;
        // Both sides stay TColor values and are not resolved to RGB, so the map must hold the
        // system constants themselves. A map with resolved colours would fail even if it looked
        // the same on screen.
        TColor actual, expect;
    };
    const Case cases[] = {
        {"Color", map.Color, clBtnFace},
        {"MenuColor", map.MenuColor, clWindow},
        {"BtnFrameColor", map.BtnFrameColor, clHighlight},
        {"BtnSelectedColor", map.BtnSelectedColor, clHighlightText},
        {"BtnSelectedFont", map.BtnSelectedFont, clHighlightText},
        {"DisabledColor", map.DisabledColor, clGray},
        {"DisabledFontColor", map.DisabledFontColor, clGrayText},
        {"DisabledFontShadow", map.DisabledFontShadow, clBtnHighlight},
        {"FontColor", map.FontColor, clWindowText},
        {"FrameTopLeftInner", map.FrameTopLeftInner, clWhite},
        {"FrameBottomRightInner", map.FrameBottomRightInner, clWhite},
        {"FrameTopLeftOuter", map.FrameTopLeftOuter, clBtnShadow},
        {"FrameBottomRightOuter", map.FrameBottomRightOuter, clBtnShadow},
        {"HighlightColor", map.HighlightColor, clHighlight},
        {"HotColor", map.HotColor, clDefault},
        {"HotFontColor", map.HotFontColor, clDefault},
        {"SelectedColor", map.SelectedColor, clHighlight},
        {"SelectedFontColor", map.SelectedFontColor, clHighlightText},
        {"ShadowColor", map.ShadowColor, cl3DDkShadow},
        {"UnusedColor", map.UnusedColor, clHighlight},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expect) << c.name;
    EXPECT_EQ(ColorToRGB(clGray), QColor(128, 128, 128));
}

TEST(WinXPStyle, IsRegisteredAsTheDefaultStyle)
{
    TActionManager named, unnamed;
    named.SetStyleName(QStringLiteral("Windows XP Style"));
    ASSERT_NE(named.Style(), nullptr);
    EXPECT_EQ(named.Style()->GetStyleName(), QStringLiteral("Windows XP Style"));
    // A manager that was given no style name must hand out the very same style object, not just an
    // equal one, since the pointers are compared.
    EXPECT_EQ(unnamed.Style(), named.Style());
    EXPECT_EQ(TActionBarStyles::DefaultStyleName(), QStringLiteral("Windows XP Style"));
    // The style is already registered at this point, as the lookups above show. Calling this again
    // must not add a second entry to the names.
    InitWinXPStyle();
    EXPECT_EQ(TActionBarStyles::Names().count(QStringLiteral("Windows XP Style")), 1);
    EXPECT_NE(dynamic_cast<TWinXPColorMap *>(named.Style()->CreateColorMap().get()), nullptr);
}

// The same item gets a different control depending on the bar. An item with children is a
// drop-down button on a tool bar, a menu button on the main menu bar and a menu item in a popup; a
// list action is a combo on a tool bar but a plain button on an Other bar.
TEST(WinXPStyle, ControlClassFollowsBarAndItem)
{
    TActionClientItem plain(new QAction(QStringLiteral("Plain")));
    TActionClientItem withItems(new QAction(QStringLiteral("Zoom")));
    withItems.Add(new QAction(QStringLiteral("100%")));
    TActionClientItem staticList(new TCustomListAction(nullptr, false));
    TActionClientItem virtualList(new TCustomListAction(nullptr, true));
    TActionClientItem addRemove;
    addRemove.AddRemove = true;
    using C = TItemControlClass;
    using B = TActionBarKind;
    struct Case
    {
        B bar;
        const TActionClientItem *item;
        C expect;
    };
    const Case cases[] = {
        {B::ToolBar, &withItems, C::DropDownButton},  {B::ToolBar, &staticList, C::ComboControl},
        {B::ToolBar, &virtualList, C::ComboControl},  {B::ToolBar, &plain, C::Button},
        {B::MainMenuBar, &withItems, C::MenuButton},  {B::MainMenuBar, &plain, C::MenuButton},
        {B::CustomizeBar, &addRemove, C::AddRemoveItem}, {B::CustomizeBar, &plain, C::MenuItem},
        {B::PopupMenu, &withItems, C::MenuItem},      {B::Other, &staticList, C::Button},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WinXPStyle()->GetControlClass(c.bar, *c.item), c.expect) << int(c.bar);
    // These actions were created without a parent, so the test deletes them itself. The loop does
    // not reach the action of the item nested in withItems, which gets its own delete, and
    // addRemove was given no action.
    for (auto *item : {&plain, &withItems, &staticList, &virtualList})
        delete item->Action.data();
    delete withItems.Items[0]->Action.data();
}

// A popup menu with one item, shown, for drawing checks.
struct TMenuFixture
{
    TTestWindow Window{QSize(300, 200)};
    TActionManager Manager;
    TCustomImageList Images{32, 16};
    // Created with the window's widget as parent, so the fixture does not delete it.
    TActionPopupMenu *Bar;
    // Owns the actions through pointers, so the address that Act returns stays valid when the
    // vector grows. As the last member it is destroyed first, before the manager and the window.
    std::vector<std::unique_ptr<QAction>> Actions;

    TMenuFixture() { Bar = new TActionPopupMenu(&Manager, Window.get()); }
    QAction *Act(const QString &text, bool enabled = true)
    {
        Actions.push_back(std::make_unique<QAction>(text));
        Actions.back()->setEnabled(enabled);
        return Actions.back().get();
    }
    // Call it after the items have been added: the controls that the tests index are made here
    // from the bar's Items.
    void Build()
    {
        Bar->RecreateControls();
        Window.Show();
    }
};

TEST(WinXPStyle, MenuItemsAreTwentyHighAndSeparatorsThreeFromTheLeftEdge)
{
    TMenuFixture f;
    f.Bar->Items().Add(f.Act(QStringLiteral("Open")));
    // An item with no action and a single dash as caption becomes a separator.
    f.Bar->Items().Add()->Caption = QStringLiteral("-");
    f.Bar->Items().Add(f.Act(QStringLiteral("Close")));
    f.Build();
    EXPECT_EQ(f.Bar->Controls(0)->height(), 20);
    EXPECT_EQ(f.Bar->Controls(1)->height(), 3);
    const QImage sep = Grab(f.Bar->Controls(1));
    const QColor line = ColorToRGB(clGrayText);
    // The separator has rows 0 to 2 and its line is in the middle one. Sampling the first and last
    // column shows that it spans the full width, while row 0 keeps the menu colour.
    EXPECT_TRUE(SameColour(sep.pixelColor(0, 1), line)) << "line starts at the left edge";
    EXPECT_TRUE(SameColour(sep.pixelColor(sep.width() - 1, 1), line));
    EXPECT_TRUE(SameColour(sep.pixelColor(5, 0), ColorToRGB(clWindow)));
    // No glyph gutter: an unselected item is all menu colour left of the text.
    const QImage item = Grab(f.Bar->Controls(0));
    EXPECT_EQ(CountColour(item, QRect(0, 0, 20, 20), ColorToRGB(clWindow)), 400);
}

// Two items with the same text, one disabled and one enabled, so a difference in text colour comes
// from the enabled state and not from the letters.
TEST(WinXPStyle, SelectedDisabledItemIsAHighlightBarWithGreyText)
{
    TMenuFixture f;
    f.Bar->Items().Add(f.Act(QStringLiteral("Paste"), false));
    f.Bar->Items().Add(f.Act(QStringLiteral("Paste"), true));
    f.Build();
    const QColor highlight = ColorToRGB(clHighlight), grey = ColorToRGB(clGrayText);
    f.Bar->Controls(0)->SetSelected(true);
    const QImage img = Grab(f.Bar->Controls(0));
    // Leaves out the one-pixel frame, which is checked separately at (0, 0).
    const QRect inside = img.rect().adjusted(1, 1, -1, -1);
    // Starts where the caption starts and stops before the right frame column: in an item 100 wide
    // the last column is 98. Rows 1 to 18 leave out the top and bottom frame of the 20 high item.
    const QRect text(TWinXPStyleMenuItem::TextLeft, 1, img.width() - TWinXPStyleMenuItem::TextLeft - 1, 18);
    // More than half is enough, since the text covers part of the bar.
    EXPECT_GT(CountColour(img, inside, highlight), inside.width() * inside.height() / 2);
    EXPECT_GT(CountColour(img, text, grey), 10);
    EXPECT_TRUE(SameColour(img.pixelColor(0, 0), ColorToRGB(clHighlight))) << "frame in the frame colour";
    // The enabled twin writes in the selected font colour instead.
    f.Bar->Controls(1)->SetSelected(true);
    const QImage on = Grab(f.Bar->Controls(1));
    EXPECT_EQ(CountColour(on, text, grey), 0);
    EXPECT_GT(CountColour(on, text, ColorToRGB(clHighlightText)), 10);
    // While something is dragged over the bar, no selection is drawn.
    f.Bar->SetDragging(true);
    f.Bar->Controls(1)->update();
    EXPECT_EQ(CountColour(Grab(f.Bar->Controls(1)), inside, highlight), 0);
}

// In a list 32 wide the left 16 columns are red and the right 16 blue; an enabled item must show
// the red half and a disabled one the blue half. A list 16 wide has no right half, so a disabled
// item falls back to the same red glyph.
TEST(WinXPStyle, MenuGlyphsComeFromTheLeftOrRightHalf)
{
    struct Case
    {
        int listWidth;
        bool enabled;
        QColor expect;
    };
    const QColor red(255, 0, 0), blue(0, 0, 255);
    for (const Case &c : {Case{32, true, red}, Case{32, false, blue}, Case{16, true, red}, Case{16, false, red}}) {
        TMenuFixture f;
        TCustomImageList images(c.listWidth, 16);
        QImage glyph(c.listWidth, 16, QImage::Format_ARGB32);
        glyph.fill(red);
        if (c.listWidth == 32)
            for (int y = 0; y < 16; ++y)
                for (int x = 16; x < 32; ++x)
                    glyph.setPixelColor(x, y, blue);
        images.Add(glyph);
        f.Manager.Images = &images;
        QAction *a = f.Act(QStringLiteral("Print"), c.enabled);
        SetActionImageIndex(a, 0);
        f.Bar->Items().Add(a);
        f.Build();
        const QImage img = Grab(f.Bar->Controls(0));
        const QRect glyphArea(TWinXPStyleMenuItem::GlyphLeft, TWinXPStyleMenuItem::GlyphTop, 16, 16);
        // 256 is the full 16 by 16 area, so a glyph shifted by a single pixel would already fail.
        EXPECT_EQ(CountColour(img, glyphArea, c.expect), 256) << c.listWidth << c.enabled;
        EXPECT_EQ(CountColour(img, QRect(19, 2, 4, 16), c.expect), 0) << "16 columns only";
    }
}

TEST(WinXPStyle, CheckedItemWithoutGlyphShowsACheckMark)
{
    TMenuFixture f;
    QAction *a = f.Act(QStringLiteral("Grid"));
    a->setCheckable(true);
    f.Bar->Items().Add(a);
    f.Build();
    const QRect mark(6, 3, 9, 10);
    const QColor text = ColorToRGB(clWindowText);
    EXPECT_EQ(CountColour(Grab(f.Bar->Controls(0)), mark, text), 0);
    // The controls are not rebuilt after this, so the second grab shows that the existing control
    // reads the checked state from its action.
    a->setChecked(true);
    EXPECT_GT(CountColour(Grab(f.Bar->Controls(0)), mark, text), 8);
}

// Covers the three tool bar control types on one bar: a plain action gives a button, an item with
// a child gives a drop-down button and a list action gives a combo.
TEST(WinXPStyle, ToolBarBuildsItsControlsAndButtonsLightUp)
{
    TTestWindow w(QSize(500, 60));
    TActionManager manager;
    manager.SetStyleName(QStringLiteral("Windows XP Style"));
    auto *bar = new TActionToolBar(&manager, w.get());
    QAction save(QStringLiteral("Save"));
    QAction zoom(QStringLiteral("Zoom"));
    QAction zoom100(QStringLiteral("100%"));
    TCustomListAction units;
    units.Items = {{QStringLiteral("Metric"), -1, int(clRed)}, {QStringLiteral("Imperial"), -1, int(clBlue)}};
    bar->Items().Add(&save);
    bar->Items().Add(&zoom)->Add(&zoom100);
    bar->Items().Add(&units);
    bar->RecreateControls();
    w.Show();
    // Moves the pointer to the far corner and then clears the hot flag of each control, so that
    // where the cursor happened to be cannot light a button and spoil the first samples.
    QTest::mouseMove(w.get(), QPoint(490, 55));
    for (int i = 0; i < bar->ControlCount(); ++i)
        bar->Controls(i)->SetHot(false);
    ASSERT_EQ(bar->ControlCount(), 3);
    EXPECT_NE(dynamic_cast<TWinXPStyleButton *>(bar->Controls(0)), nullptr);
    auto *drop = dynamic_cast<TWinXPStyleDropDownBtn *>(bar->Controls(1));
    ASSERT_NE(drop, nullptr);
    EXPECT_NE(dynamic_cast<TCustomComboControlDS *>(bar->Controls(2)), nullptr);

    const QColor selected = ColorToRGB(clHighlight), face = ColorToRGB(clBtnFace);
    const QPoint middle(bar->Controls(0)->width() / 2, 3);
    EXPECT_TRUE(SameColour(Grab(bar->Controls(0)).pixelColor(middle), face));
    bar->Controls(0)->SetHot(true);
    EXPECT_TRUE(SameColour(Grab(bar->Controls(0)).pixelColor(middle), selected));

    // The drop-down button stays lit while its menu is down.
    const QPoint arrowPart(drop->width() - 3, 3);
    EXPECT_TRUE(SameColour(Grab(drop).pixelColor(arrowPart), face));
    drop->DropDown();
    ASSERT_TRUE(drop->DroppedDown());
    // With the mouse not in the control, the lit arrow sampled next must come from the open menu
    // and not from hovering.
    EXPECT_FALSE(drop->MouseInControl());
    EXPECT_TRUE(SameColour(Grab(drop).pixelColor(arrowPart), selected));
    EXPECT_EQ(drop->Popup()->ControlCount(), 1);
    drop->CloseUp();

    int triggered = 0;
    QObject::connect(&save, &QAction::triggered, [&] { ++triggered; });
    QTest::mouseClick(bar->Controls(0), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(triggered, 1);
}

// Inside and outside the menu loop different flags fill the button: hot works outside, selected
// works inside. The manager gets no style name here, so this also runs on the default style.
TEST(WinXPStyle, MainMenuButtonIsFilledWhileHotOrSelectedInTheMenuLoop)
{
    TTestWindow w(QSize(300, 60));
    TActionManager manager;
    auto *bar = new TActionMainMenuBar(&manager, w.get());
    QAction file(QStringLiteral("&File"));
    bar->Items().Add(&file);
    bar->RecreateControls();
    w.Show();
    QTest::mouseMove(w.get(), QPoint(290, 55));
    TCustomActionControl *c = bar->Controls(0);
    c->SetHot(false);
    const QColor selected = ColorToRGB(clHighlight);
    EXPECT_TRUE(SameColour(Grab(c).pixelColor(1, 1), ColorToRGB(clBtnFace)));
    c->SetHot(true);
    EXPECT_TRUE(SameColour(Grab(c).pixelColor(1, 1), selected));
    c->SetHot(false);
    bar->SetInMenuLoop(true);
    c->SetSelected(true);
    EXPECT_TRUE(SameColour(Grab(c).pixelColor(1, 1), selected));
    // Selection is cleared while the bar is still in the menu loop, which leaves hot as the one
    // flag that could fill the button.
    c->SetSelected(false);
    c->SetHot(true); // hot counts only outside the menu loop
    EXPECT_TRUE(SameColour(Grab(c).pixelColor(1, 1), ColorToRGB(clBtnFace)));
}

// The popup has its controls straight after construction, without a RecreateControls call. The
// count of 1 covers the used item but not the expand button, which is reached separately.
TEST(WinXPStyle, PopupHidesUnusedItemsBehindTheExpandButton)
{
    TActionManager manager;
    TActionClientItem parent;
    QAction a(QStringLiteral("Often")), b(QStringLiteral("Rarely"));
    parent.Add(&a);
    parent.Add(&b)->Unused = true;
    TWinXPStylePopupMenu popup(&manager, &parent);
    EXPECT_EQ(popup.ControlCount(), 1);
    ASSERT_NE(popup.ExpandButton(), nullptr);
    // Expanding brings the count to 2 and removes the button, so a pointer to it must not be kept
    // across this call; the test asks for it anew each time.
    popup.ExpandButton()->Click();
    EXPECT_TRUE(popup.Expanded());
    EXPECT_EQ(popup.ControlCount(), 2);
    EXPECT_EQ(popup.ExpandButton(), nullptr);
}

// A tool bar with a single list action. Items and index are set before RecreateControls so that
// the combo starts out with them, and Control stays null if the bar made some other kind of
// control.
struct TComboFixture
{
    TTestWindow Window{QSize(400, 80)};
    TActionManager Manager;
    TActionToolBar *Bar;
    TCustomListAction Units;
    TCustomComboControlDS *Control = nullptr;
    TComboFixture()
    {
        Bar = new TActionToolBar(&Manager, Window.get());
        Units.setText(QStringLiteral("Units"));
        Units.Items = {{QStringLiteral("Metric"), -1, int(clRed)}, {QStringLiteral("Imperial"), -1, int(clBlue)}};
        Units.SetItemIndex(0);
        Bar->Items().Add(&Units);
        Bar->RecreateControls();
        Control = dynamic_cast<TCustomComboControlDS *>(Bar->Controls(0));
        Window.Show();
    }
};

TEST(WinXPStyle, ListActionComboFollowsTheBarHeight)
{
    struct Case
    {
        int height, fontHeight, itemHeight;
    };
    // In these rows the item height is the control height less 5: 22 gives 17 and 30 gives 25. The
    // font height does not change with every step, as 22 and 20 both give -11.
    for (const Case &c : {Case{22, -11, 17}, Case{30, -16, 25}, Case{26, -13, 21}, Case{20, -11, 15}}) {
        TComboFixture f;
        ASSERT_NE(f.Control, nullptr);
        f.Control->setGeometry(0, 0, 195, c.height);
        // Lets queued resize and layout work finish before the sizes are read.
        QApplication::processEvents();
        EXPECT_EQ(f.Control->ComboFontHeight(), c.fontHeight) << c.height;
        EXPECT_EQ(f.Control->ComboItemHeight(), c.itemHeight) << c.height;
        const QRect combo = f.Control->ComboBox()->geometry();
        // Integer division rounds the gap down: a combo 21 high in a control of 26 has 5 pixels to
        // spare and sits at 2.
        EXPECT_EQ(combo.top(), (c.height - combo.height()) / 2) << "centred";
        EXPECT_EQ(combo.width(), 195);
    }
    TComboFixture f;
    EXPECT_EQ(f.Control->CalcSize().width(), 195);
    f.Control->SetShowCaption(true);
    // Measured with the control's own font, so the expected width holds whichever font the machine
    // supplies.
    const int caption = QFontMetrics(f.Control->font()).horizontalAdvance(QStringLiteral("Units"));
    EXPECT_EQ(f.Control->CalcSize().width(), 195 + caption);
    f.Control->setGeometry(0, 0, 195 + caption, 22);
    QApplication::processEvents();
    EXPECT_EQ(f.Control->ComboBox()->x(), caption + 5);
}

TEST(WinXPStyle, ListActionComboRunsTheActionOnChangeAndDrawsItemColours)
{
    TComboFixture f;
    TCustomActionComboDS *combo = f.Control->ComboBox();
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0) << "from the action";
    EXPECT_EQ(combo->Colors().Get(0)->Color, clRed);
    EXPECT_EQ(combo->Colors().Get(1)->Color, clBlue);
    int selected = -1, triggered = 0;
    f.Units.OnItemSelected = [&](QObject *, int index) { selected = index; };
    QObject::connect(&f.Units, &QAction::triggered, [&] { ++triggered; });
    combo->setFocus();
    // Moving down by key goes from index 0 to 1, and this one step must report the item, store the
    // index in the action and trigger it once.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(f.Units.ItemIndex(), 1);
    EXPECT_EQ(triggered, 1);
    // The other direction: setting the index on the action moves the combo but must not trigger
    // the action again, so the count stays at 1.
    f.Units.SetItemIndex(0);
    EXPECT_EQ(combo->currentIndex(), 0) << "the action's index drives the combo";
    EXPECT_EQ(triggered, 1);

    // Items: two pixels in, in the colour list's colour; selected in highlight text.
    QImage img(100, 17, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Paints one item through the combo's delegate straight into the image, with no popup open.
    // The inner lambda builds the style option on the spot, and this temporary lives until paint
    // returns.
    auto draw = [&](int index, bool sel) {
        img.fill(Qt::white);
        QPainter p(&img);
        combo->itemDelegate()->paint(&p, [&] {
            QStyleOptionViewItem o;
            o.rect = img.rect();
            o.state = sel ? QStyle::State_Selected : QStyle::State_None;
            return o;
        }(), combo->model()->index(index, 0));
    };
    draw(1, false);
    EXPECT_GT(CountColour(img, img.rect(), QColor(0, 0, 255)), 5);
    // Compares with an empty row in clWindow; the leftmost column that differs must be 2, so
    // columns 0 and 1 hold nothing but background.
    EXPECT_EQ(DiffBox(img, [&] { QImage b(100, 17, QImage::Format_RGB32); b.fill(ColorToRGB(clWindow)); return b; }()).left(), 2);
    // Item 0 has red as its own colour, so the absence of red shows that selection overrides the
    // item's colour.
    draw(0, true);
    EXPECT_GT(CountColour(img, img.rect(), ColorToRGB(clHighlightText)), 5);
    EXPECT_EQ(CountColour(img, img.rect(), QColor(255, 0, 0)), 0);

    // Design mode and automatic dragging switch the combo off.
    f.Control->SetDragAutomatic(true);
    EXPECT_FALSE(combo->isEnabled());
    f.Control->SetDragAutomatic(false);
    EXPECT_TRUE(combo->isEnabled());
    f.Bar->SetDesignMode(true);
    // The bar builds its controls again for design mode, so the combo is looked up afresh instead
    // of using the earlier pointer.
    f.Bar->RecreateControls();
    auto *designed = dynamic_cast<TCustomComboControlDS *>(f.Bar->Controls(0));
    EXPECT_FALSE(designed->ComboBox()->isEnabled());
}

TEST(WinXPStyle, EnhancedComboKeepsItsColourAcrossDisable)
{
    TTestWindow w;
    auto *box = new TCustomEnhComboBox(w.get());
    box->setGeometry(10, 10, 120, 22);
    box->addItems({QStringLiteral("short"), QStringLiteral("a very much longer item text")});
    w.Show();
    EXPECT_TRUE(box->Flat());
    box->SetColor(clInfoBk);
    // Disabling switches the box to its parent's colour; enabling must bring back both its own
    // clInfoBk and ParentColor false.
    box->setEnabled(false);
    EXPECT_TRUE(box->ParentColor());
    EXPECT_TRUE(SameColour(box->DrawColour(), TestBackground())) << "the parent's colour";
    box->setEnabled(true);
    EXPECT_EQ(box->Color(), clInfoBk);
    EXPECT_FALSE(box->ParentColor());

    box->SetFlat(false);
    EXPECT_TRUE(box->Ctl3D());
    box->SetFlat(true);
    EXPECT_FALSE(box->Ctl3D());
    // An index of -1, which Qt combos use for no selection, gives an empty size.
    EXPECT_EQ(box->ItemExtent(-1), QSize(0, 0));
    // With no width set, the drop-down is as wide as the box, 120.
    EXPECT_EQ(box->DropDownWidth(), 120);
    box->SetDropDownWidth(300);
    EXPECT_EQ(box->DropDownWidth(), 300);
    box->AutoDropDownWidth = true;
    // The automatic width is worked out by the time the popup is shown and replaces the 300 set by
    // hand. It follows the longest item plus 8: a text 150 wide would give 158.
    box->showPopup();
    EXPECT_EQ(box->DropDownWidth(), box->ItemExtent(1).width() + 8);
    box->hidePopup();
    box->ShowLongItemsAsHint = true;
    box->setCurrentIndex(1);
    QTest::mouseMove(box, QPoint(5, 5));
    EXPECT_EQ(box->toolTip(), QStringLiteral("a very much longer item text"));
    box->setCurrentIndex(0);
    // One pixel further than the first move, so that the pointer really moves and the box gets a
    // new event. The short text needs no hint, so the old one must be cleared.
    QTest::mouseMove(box, QPoint(6, 5));
    EXPECT_TRUE(box->toolTip().isEmpty());
}

TEST(WinXPStyle, EnhancedComboFrameShowsItsActiveLook)
{
    TTestWindow w;
    auto *other = new QWidget(w.get());
    other->setFocusPolicy(Qt::StrongFocus);
    auto *box = new TCustomEnhComboBox(w.get());
    box->setGeometry(10, 10, 120, 22);
    w.Show();
    // Gives the focus to another widget, so that the first row sees the box without it.
    other->setFocus();
    struct Case
    {
        const char *what;
        bool alwaysActive, dragAutomatic;
        QColor corner;
    };
    const Case cases[] = {
        {"inactive", false, false, ColorToRGB(clBtnFace)},
        {"always active", true, false, ColorToRGB(clBtnShadow)},
        {"dragging", false, true, ColorToRGB(clWindow)},
    };
    // One box serves all rows, so each row sets both flags and none inherits a look from the row
    // before.
    for (const Case &c : cases) {
        box->AlwaysActive = c.alwaysActive;
        box->SetDragAutomatic(c.dragAutomatic);
        EXPECT_TRUE(SameColour(Grab(box).pixelColor(0, 0), c.corner)) << c.what;
    }
}

} // namespace TestWinXPStyle
