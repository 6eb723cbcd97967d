/*
 * Checks a bar made of bands: its defaults, the style flags a band gets, when grippers show, and
 * how bands flow into rows or columns. Bands are made by Bands().Add(), and changes to the bar are
 * followed through two counters, one for rebuilding the bands and one for recreating the whole
 * bar. A library version shared by all bars decides whether a gripper can be switched off, so
 * tests change it only through a scoped guard. Layout, click and drawing tests need a shown
 * window; the others use a bar on its own.
 */
#include "controls/bars/UnitVostCoolBar.h"
#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace TestVostCoolBar {

// Sets the shared library version for one scope. The destructor always sets 600, not the value it
// found, so an inner guard would also end the setting of an outer one.
struct TComCtlGuard
{
    explicit TComCtlGuard(int v) { TVostCoolBar::SetComCtlVersion(v); }
    ~TComCtlGuard() { TVostCoolBar::SetComCtlVersion(600); }
};

TEST(VostCoolBar, NewBarAndBandHaveThePlatformDefaults)
{
    TVostCoolBar bar;
    EXPECT_EQ(bar.size(), QSize(150, 75));
    EXPECT_EQ(bar.Align(), TAlign::alTop);
    EXPECT_FALSE(bar.AutoSize());
    EXPECT_EQ(bar.BandBorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(bar.BandMaximize(), TVostCoolBandMaximize::bmClick);
    EXPECT_EQ(bar.EdgeBorders(), unsigned(ebLeft | ebTop | ebRight | ebBottom));
    EXPECT_EQ(bar.EdgeInner(), TEdgeStyle::esRaised);
    EXPECT_EQ(bar.EdgeOuter(), TEdgeStyle::esLowered);
    EXPECT_FALSE(bar.FixedOrder());
    EXPECT_FALSE(bar.FixedSize());
    EXPECT_TRUE(bar.ShowGripper());
    EXPECT_TRUE(bar.ShowText());
    EXPECT_FALSE(bar.Vertical());

    TVostCoolBand *b = bar.Bands().Add();
    EXPECT_EQ(b->BorderStyle(), TBorderStyle::bsNone);
    EXPECT_TRUE(b->Break());
    EXPECT_EQ(b->Color(), clBtnFace);
    EXPECT_TRUE(b->FixedBackground());
    EXPECT_FALSE(b->FixedSize());
    EXPECT_FALSE(b->HorizontalOnly());
    EXPECT_EQ(b->ImageIndex(), -1);
    EXPECT_EQ(b->MinHeight(), 25);
    EXPECT_EQ(b->MinWidth(), 0);
    EXPECT_TRUE(b->ParentBitmap());
    EXPECT_TRUE(b->ParentColor());
    // The stored state mirrors ParentColor: false while the colour comes from the bar, true once
    // SetColor has given the band its own.
    EXPECT_FALSE(b->IsColorStored());
    EXPECT_TRUE(b->Visible());
    EXPECT_EQ(b->Width(), 40);
    // Band setters that clear another property.
    b->SetFixedSize(true);
    // A new band starts with Break on, so this shows that fixing the size cleared it.
    EXPECT_FALSE(b->Break());
    b->SetColor(clWindow);
    EXPECT_FALSE(b->ParentColor());
    EXPECT_TRUE(b->IsColorStored());
    b->SetBitmap(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(b->ParentBitmap());
}

TEST(VostCoolBar, BandStyleLeavesGrippersToTheBarUnlessTheyAreSwitchedOff)
{
    struct Case
    {
        const char *what;
        bool brk, fixedSize, single, fixedBackground, showGripper, fixedOrder;
        int comctl;
        unsigned expect;
    };
    // Each flag follows from one property, and fixed order adds none. The no-gripper flag also
    // needs a library of at least 4.71: the last two rows differ only in the version, and 470
    // yields 0.
    const Case cases[] = {
        {"plain new band", true, false, false, true, true, false, 600, RBBS_BREAK | RBBS_FIXEDBMP},
        {"fixed-size band, gripper on", false, true, false, true, true, false, 600, RBBS_FIXEDSIZE | RBBS_FIXEDBMP},
        {"first band of fixed order", true, false, false, false, true, true, 600, RBBS_BREAK},
        {"child edge", false, false, true, false, true, false, 600, RBBS_CHILDEDGE},
        {"gripper off", true, false, false, true, false, true, 600, RBBS_BREAK | RBBS_FIXEDBMP | RBBS_NOGRIPPER},
        {"gripper off, version 4.71", false, false, false, false, false, false, 471, RBBS_NOGRIPPER},
        {"gripper off, version 4.70", false, false, false, false, false, false, 470, 0},
    };
    for (const Case &c : cases) {
        // Declared before the bar, so the version is in place when the bar is made and goes back
        // to 600 after the bar is gone.
        TComCtlGuard version(c.comctl);
        TVostCoolBar bar;
        bar.SetShowGripper(c.showGripper);
        bar.SetFixedOrder(c.fixedOrder);
        TVostCoolBand *b = bar.Bands().Add();
        // SetFixedSize(true) clears Break, so it runs before SetBreak and the band ends up with
        // the value of the case.
        b->SetFixedSize(c.fixedSize);
        b->SetBreak(c.brk);
        b->SetBorderStyle(c.single ? TBorderStyle::bsSingle : TBorderStyle::bsNone);
        b->SetFixedBackground(c.fixedBackground);
        EXPECT_EQ(bar.BandStyle(*b), c.expect) << c.what;
        // That flag would give even a lone band a gripper, so it must stay out of the style.
        EXPECT_EQ(bar.BandStyle(*b) & RBBS_GRIPPERALWAYS, 0u) << c.what;
    }
}

TEST(VostCoolBar, GrippersShowByTheBarsRuleAndNeverWhenSwitchedOff)
{
    TVostCoolBar bar;
    TVostCoolBand *a = bar.Bands().Add();
    EXPECT_FALSE(bar.GripperShown(*a)) << "a single band has none";
    TVostCoolBand *b = bar.Bands().Add();
    // Adding a second band gives the first one a gripper too, as the rule looks at the whole bar.
    EXPECT_TRUE(bar.GripperShown(*a));
    EXPECT_TRUE(bar.GripperShown(*b));
    b->SetFixedSize(true);
    EXPECT_FALSE(bar.GripperShown(*b)) << "fixed-size bands have none";
    bar.SetFixedOrder(true);
    EXPECT_TRUE(bar.GripperShown(*a)) << "fixed order changes nothing";
    bar.SetShowGripper(false);
    EXPECT_FALSE(bar.GripperShown(*a));
    EXPECT_FALSE(bar.GripperShown(*b));
    {
        // ShowGripper is still off here, but version 4.70 has no flag to say so and the gripper
        // comes back. Band b has a fixed size, so only a can show this.
        TComCtlGuard old(470);
        EXPECT_TRUE(bar.GripperShown(*a)) << "old library: no gripper flag at all";
    }
}

TEST(VostCoolBar, AlignSetsOrientationAndShapePropertiesRecreate)
{
    struct AlignCase
    {
        TAlign align;
        bool startVertical, expectVertical;
        int recreates;
    };
    // Left and right turn the bar vertical and bottom turns it horizontal, while client, none and
    // custom keep what was set. The bar is recreated only where the orientation really changes.
    const AlignCase aligns[] = {
        {TAlign::alLeft, false, true, 1},      {TAlign::alRight, false, true, 1},
        {TAlign::alBottom, true, false, 1},    {TAlign::alClient, false, false, 0},
        {TAlign::alNone, true, true, 0},       {TAlign::alCustom, true, true, 0},
    };
    for (const AlignCase &c : aligns) {
        TVostCoolBar bar;
        bar.SetVertical(c.startVertical);
        // Read after SetVertical, which can recreate the bar itself and would spoil the
        // difference.
        const int before = bar.RecreateCount();
        bar.SetAlign(c.align);
        EXPECT_EQ(bar.Vertical(), c.expectVertical) << int(c.align);
        EXPECT_EQ(bar.RecreateCount() - before, c.recreates) << int(c.align);
    }
    TVostCoolBar bar;
    struct Prop
    {
        const char *what;
        std::function<void()> set;
        bool recreates;
    };
    // All setters act on the same bar in turn, so each entry must move its property away from the
    // current value; otherwise there would be no change to count.
    const Prop props[] = {
        {"BandBorderStyle", [&] { bar.SetBandBorderStyle(TBorderStyle::bsNone); }, true},
        {"BandMaximize", [&] { bar.SetBandMaximize(TVostCoolBandMaximize::bmDblClick); }, true},
        {"FixedOrder", [&] { bar.SetFixedOrder(true); }, true},
        {"FixedSize", [&] { bar.SetFixedSize(true); }, true},
        {"Vertical", [&] { bar.SetVertical(true); }, true},
        {"ShowText", [&] { bar.SetShowText(false); }, false},
        {"ShowGripper", [&] { bar.SetShowGripper(false); }, false},
    };
    for (const Prop &p : props) {
        const int recreate = bar.RecreateCount(), rebuild = bar.RebuildCount();
        p.set();
        EXPECT_EQ(bar.RecreateCount() - recreate, p.recreates ? 1 : 0) << p.what;
        EXPECT_EQ(bar.RebuildCount() - rebuild, 1) << p.what;
    }
}

TEST(VostCoolBar, WhileLoadingOnlyTheValuesChange)
{
    TVostCoolBar bar;
    bar.Bands().Add();
    bar.Bands().Add();
    bar.BeginLoading();
    // Read after the two bands were added, so only the setters below can move the counters.
    const int rebuilds = bar.RebuildCount(), recreates = bar.RecreateCount();
    bar.SetShowGripper(false);
    bar.SetShowGripper(true);
    bar.SetShowGripper(false);
    bar.SetAlign(TAlign::alLeft); // read from a form: orientation untouched
    EXPECT_FALSE(bar.ShowGripper());
    EXPECT_FALSE(bar.Vertical());
    EXPECT_EQ(bar.RebuildCount(), rebuilds);
    EXPECT_EQ(bar.RecreateCount(), recreates);
    // One rebuild makes up for all the setter calls made while loading, and it uses the last
    // value, gripper off.
    bar.Loaded();
    EXPECT_EQ(bar.RebuildCount(), rebuilds + 1);
    EXPECT_FALSE(bar.GripperShown(*bar.Bands().Items(0)));
}

TEST(VostCoolBar, BandsFlowInRowsAndHoldTheirControls)
{
    TTestWindow w(QSize(400, 200));
    auto *bar = new TVostCoolBar(w.get());
    bar->setGeometry(0, 0, 400, 75);
    // Without edges and grippers the band rectangles start at 0 and hold nothing but the sizes set
    // below.
    bar->SetEdgeInner(TEdgeStyle::esNone);
    bar->SetEdgeOuter(TEdgeStyle::esNone);
    bar->SetShowGripper(false);
    bar->SetAutoSize(true);
    // The labels start without a parent; SetControl puts them into the bar, which then owns them
    // as Qt children.
    auto *menu = new QLabel(QStringLiteral("menu"));
    auto *tools = new QLabel(QStringLiteral("tools"));
    auto *options = new QLabel(QStringLiteral("options"));
    TVostCoolBand *b0 = bar->Bands().Add();
    b0->SetControl(menu);
    b0->SetMinHeight(22);
    TVostCoolBand *b1 = bar->Bands().Add();
    b1->SetControl(tools);
    b1->SetMinHeight(30);
    b1->SetWidth(150);
    TVostCoolBand *b2 = bar->Bands().Add();
    b2->SetControl(options);
    b2->SetBreak(false); // same row as the tool bar
    b2->SetMinHeight(20);
    w.Show();

    EXPECT_EQ(menu->parentWidget(), bar);
    // Row one is 22 high, and a 2-pixel border puts row two at 24. Its height is the larger of 30
    // and 20. Band 2 starts at 150 + 2 = 152 and takes the remaining 400 - 152 = 248.
    EXPECT_EQ(bar->BandRect(0), QRect(0, 0, 400, 22));
    EXPECT_EQ(bar->BandRect(1), QRect(0, 24, 150, 30)) << "second row below the band border";
    EXPECT_EQ(bar->BandRect(2), QRect(152, 24, 248, 30)) << "last band fills its row";
    EXPECT_EQ(tools->geometry(), bar->BandRect(1));
    EXPECT_EQ(bar->height(), 22 + 2 + 30) << "auto size";

    // A control sits in one band only.
    b2->SetControl(tools);
    EXPECT_EQ(b1->Control(), nullptr);
    EXPECT_EQ(b2->Control(), tools);

    // Vertical: rows become columns; horizontal-only bands hide.
    b0->SetHorizontalOnly(true);
    bar->SetAlign(TAlign::alLeft);
    EXPECT_TRUE(bar->Vertical());
    EXPECT_FALSE(b0->Visible());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(bar->BandRect(0).isEmpty());
    // The hidden band takes no room, so band 1 moves up to the origin.
    EXPECT_EQ(bar->BandRect(1).left(), 0);
    EXPECT_EQ(bar->BandRect(1).top(), 0);
    // MinHeight now measures across the bar: bands 1 and 2 share a column, and the larger of 30
    // and 20 sets its width.
    EXPECT_EQ(bar->width(), 30) << "auto size across the columns";
}

TEST(VostCoolBar, ClickOnABandHeaderMaximizesTheBandInItsRow)
{
    TTestWindow w(QSize(400, 100));
    auto *bar = new TVostCoolBar(w.get());
    bar->setGeometry(0, 0, 400, 40);
    TVostCoolBand *a = bar->Bands().Add();
    a->SetText(QStringLiteral("Tools"));
    a->SetWidth(200);
    TVostCoolBand *b = bar->Bands().Add();
    // Both bands must share a row, as maximizing one takes the room from its neighbours there.
    b->SetBreak(false);
    b->SetText(QStringLiteral("View"));
    int changes = 0;
    bar->OnChange = [&](QObject *) { ++changes; };
    w.Show();
    const QRect header = bar->BandHeaderRect(1);
    ASSERT_FALSE(header.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, header.center());
    EXPECT_EQ(changes, 1);
    // The clicked band gets most of the 400 pixels, while the other shrinks until just its header
    // is left.
    EXPECT_GT(bar->BandRect(1).width(), 300);
    EXPECT_EQ(bar->BandRect(0).width(), bar->BandHeaderRect(0).width());

    bar->SetBandMaximize(TVostCoolBandMaximize::bmNone);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->BandHeaderRect(0).center());
    // With bmNone the same kind of click does nothing, so the count stays at 1.
    EXPECT_EQ(changes, 1);
}

TEST(VostCoolBar, GripperDrawingFollowsShowGripper)
{
    TTestWindow w(QSize(400, 100));
    auto *bar = new TVostCoolBar(w.get());
    bar->setGeometry(0, 0, 400, 40);
    bar->Bands().Add()->SetWidth(150);
    // The second band stays in the row and starts after 150 pixels and the 2-pixel border, at 152.
    bar->Bands().Add()->SetBreak(false);
    w.Show();
    const QImage with = Grab(bar);
    bar->SetShowGripper(false);
    const QImage without = Grab(bar);
    const QRect diff = DiffBox(with, without);
    // An empty box would pass the two limits below without any gripper having been drawn.
    ASSERT_FALSE(diff.isEmpty());
    EXPECT_LT(diff.left(), 12) << "first gripper at the band's left";
    EXPECT_LT(diff.right(), 152 + 12) << "nothing but the grippers changed";
}

} // namespace TestVostCoolBar
