/*
 * Checks a tab strip that draws its tabs from small images, lets clicks or an index select one,
 * and shows a scroller when the tabs do not fit. Most tests ask the strip for TabLeft and TabWidth
 * instead of fixed positions, because both depend on the font. The scroller's position is the
 * first tab laid out, so it shifts the positions of those after it. Resizing and repainting work
 * through Qt events, so these are processed before the scroller or the paint count is read.
 */
#include "controls/tabs/UnitUpDown.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "controls/themes/UnitGraphicsColors.h"
#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace TestVostTab2003 {

// A window with a four-tab strip as its child, shown only once captions and geometry are set. The
// strip sits 20 pixels down, which leaves room for another widget above it, and its default height
// of 17 is that of the tab images.
struct TStripWindow : TTestWindow
{
    TVostTab2003 *Strip;
    explicit TStripWindow(int width = 400, int height = 17) : TTestWindow(QSize(500, 80))
    {
        Strip = new TVostTab2003(get());
        Strip->SetTabs({QStringLiteral("Header"), QStringLiteral("Image"), QStringLiteral("Analysis"),
                        QStringLiteral("Reports")});
        Strip->setGeometry(0, 20, width, height);
        Show();
    }
};

TEST(VostTab2003, TabImagesKeepTheirSizesAndColourRoles)
{
    const QColor magenta(255, 0, 255), red(255, 0, 0), grey(153, 153, 153);
    struct Case
    {
        const char *suffix;
        QColor highlight;
    };
    // The normal and the selected image set share one pixel table; only the highlight colour
    // differs between them.
    for (const Case &c : {Case{"", QColor(236, 233, 216)}, Case{"_SEL", QColor(255, 255, 255)}}) {
        const QString s = QString::fromLatin1(c.suffix);
        const QImage start = TVostTab2003::LoadTabImage(QStringLiteral("TAB_START") + s);
        const QImage mid = TVostTab2003::LoadTabImage(QStringLiteral("TAB_MID") + s);
        const QImage end = TVostTab2003::LoadTabImage(QStringLiteral("TAB_END") + s);
        EXPECT_EQ(start.size(), QSize(20, 17));
        EXPECT_EQ(mid.size(), QSize(1, 17));
        EXPECT_EQ(end.size(), QSize(5, 17));
        struct Pixel
        {
            const QImage *img;
            int x, y;
            QColor colour;
        };
        // Grey is the outline, magenta lies outside it and red inside. Row 3 of the start image
        // shows the order from left to right: magenta at 12, grey at 13, highlight at 14, red at
        // 15.
        const Pixel pixels[] = {
            {&start, 0, 16, grey},       {&start, 18, 0, grey},  {&start, 19, 0, grey},
            {&start, 16, 1, grey},       {&start, 15, 2, grey},  {&start, 13, 3, grey},
            {&start, 18, 1, c.highlight}, {&start, 16, 2, c.highlight}, {&start, 14, 3, c.highlight},
            {&start, 1, 16, c.highlight}, {&start, 0, 0, magenta}, {&start, 12, 3, magenta},
            {&start, 15, 3, red},        {&start, 19, 16, red},
            {&mid, 0, 0, grey},          {&mid, 0, 1, c.highlight}, {&mid, 0, 2, red}, {&mid, 0, 16, red},
            {&end, 2, 0, grey},          {&end, 3, 0, magenta},  {&end, 2, 1, c.highlight},
            {&end, 3, 1, grey},          {&end, 4, 1, magenta},  {&end, 2, 9, red},
            {&end, 3, 9, c.highlight},   {&end, 4, 16, grey},
        };
        for (const Pixel &p : pixels)
            EXPECT_TRUE(SameColour(p.img->pixelColor(p.x, p.y), p.colour))
                << c.suffix << " " << p.x << "," << p.y << " " << p.img->width();
    }
    // An unknown image name throws instead of returning an empty image.
    EXPECT_THROW(TVostTab2003::LoadTabImage(QStringLiteral("TAB_NONE")), EResNotFound);
}

TEST(VostTab2003, UnselectedFaceIsFixedWhenTheStripIsMade)
{
    const QColor face = ColorToRGB(clBtnFace);
    // Each strip is made under its own theme setting, and both guards have ended before the first
    // check. What the strips show afterwards must therefore have been settled in the constructor.
    std::unique_ptr<TVostTab2003> themed, classic;
    {
        TThemeGuard on(true);
        themed = std::make_unique<TVostTab2003>();
    }
    {
        TThemeGuard off(false);
        classic = std::make_unique<TVostTab2003>();
    }
    const QImage &strip = themed->BackgroundStrip();
    ASSERT_EQ(strip.size(), QSize(1, 17));
    EXPECT_TRUE(SameColour(strip.pixelColor(0, 0), Qt::white));
    EXPECT_TRUE(SameColour(strip.pixelColor(0, 16), face));
    // The themed strip fades from white in row 0 to the button face in row 16. Row 8 is half of
    // each, cut to a whole number: a face red of 200 would give 227.5 and so 227.
    const double t = 8 / 16.0;
    EXPECT_EQ(strip.pixelColor(0, 8).red(), int(face.red() * t + 255 * (1 - t)));
    for (int n = 0; n < 17; ++n)
        EXPECT_TRUE(SameColour(classic->BackgroundStrip().pixelColor(0, n), face)) << n;
}

TEST(VostTab2003, SelectionRaisesChangingAndChange)
{
    TStripWindow w;
    EXPECT_EQ(w.Strip->TabIndex(), -1);
    std::vector<std::pair<QString, int>> events;
    bool allow = true;
    // Called before the change with the index asked for; setting the flag to false refuses it, and
    // OnChange is then not raised.
    w.Strip->OnChanging = [&](QObject *, int to, bool &a) {
        events.push_back({QStringLiteral("changing"), to});
        a = allow;
    };
    w.Strip->OnChange = [&](QObject *s) { events.push_back({QStringLiteral("change"), w.Strip->TabIndex()}); };
    TPaintCounter paints(w.Strip);

    w.Strip->SetTabIndex(1);
    w.Strip->SetTabIndex(1); // same value: nothing, not even a repaint
    w.Strip->SetTabIndex(4); // past the end: accepted
    // Repaints are queued, so they have to be delivered here before the count means anything.
    QApplication::processEvents();
    using E = std::vector<std::pair<QString, int>>;
    // OnChange records TabIndex itself, so these pairs also prove that the new index is in place
    // before it is raised.
    EXPECT_EQ(events, (E{{"changing", 1}, {"change", 1}, {"changing", 4}, {"change", 4}}));
    EXPECT_EQ(w.Strip->TabIndex(), 4);

    events.clear();
    allow = false;
    paints.Count = 0;
    w.Strip->SetTabIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(events, (E{{"changing", 0}}));
    EXPECT_EQ(w.Strip->TabIndex(), 4);
    EXPECT_GE(paints.Count, 1) << "refused change still repaints";
    paints.Count = 0;
    // The index is already 4 after the refusal, so this call returns without a repaint.
    w.Strip->SetTabIndex(4);
    QApplication::processEvents();
    EXPECT_EQ(paints.Count, 0);
}

TEST(VostTab2003, LeftClicksSelectTheTabUnderThePoint)
{
    TStripWindow w;
    // Positions come from this strip but the clicks go to fresh ones; both are built alike, so the
    // layout is the same.
    const int left1 = w.Strip->TabLeft(1), width1 = w.Strip->TabWidth(1);
    const int left3 = w.Strip->TabLeft(3), width3 = w.Strip->TabWidth(3);
    struct Case
    {
        const char *what;
        Qt::MouseButton button;
        QPoint at;
        int expect;
        bool focus;
    };
    // A hit needs a row of 5 or more and an x strictly between the tab's left and right edges.
    // Every left click takes the focus, even one that selects nothing; a right click does neither.
    const Case cases[] = {
        {"inside tab 1", Qt::LeftButton, QPoint(left1 + 5, 10), 1, true},
        {"top five rows", Qt::LeftButton, QPoint(left1 + 5, 4), -1, true},
        {"row 5", Qt::LeftButton, QPoint(left1 + 5, 5), 1, true},
        {"shared edge belongs to neither tab", Qt::LeftButton, QPoint(left1, 10), -1, true},
        {"right edge excluded", Qt::LeftButton, QPoint(left3 + width3, 10), -1, true},
        {"just inside the end", Qt::LeftButton, QPoint(left1 + width1 - 1, 10), 1, true},
        {"before the first tab", Qt::LeftButton, QPoint(2, 10), -1, true},
        {"beyond the last tab", Qt::LeftButton, QPoint(left3 + width3 + 20, 10), -1, true},
        {"right button", Qt::RightButton, QPoint(left1 + 5, 10), -1, false},
    };
    for (const Case &c : cases) {
        // A new window per case starts without a selection, and the focus is parked on another
        // widget so that hasFocus() shows what the click did.
        TStripWindow fresh;
        auto *other = new QWidget(fresh.get());
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(0, 0, 10, 10);
        other->show();
        other->setFocus();
        QApplication::processEvents();
        QTest::mouseClick(fresh.Strip, c.button, {}, c.at);
        EXPECT_EQ(fresh.Strip->TabIndex(), c.expect) << c.what;
        EXPECT_EQ(fresh.Strip->hasFocus(), c.focus) << c.what;
    }
    // A disabled strip takes no clicks.
    w.Strip->setEnabled(false);
    // The loop clicked only on the fresh strips, so this one still has no selection and -1 means
    // the click was ignored.
    QTest::mouseClick(w.Strip, Qt::LeftButton, {}, QPoint(left1 + 5, 10));
    EXPECT_EQ(w.Strip->TabIndex(), -1);
}

// Widths are kept from paint to paint: a strip that changed its font or
// its captions measures as a strip made with them.
TEST(VostTab2003, TabsMeasureAsAFreshStripAfterAFontOrCaptionChange)
{
    TStripWindow w;
    // Flattens the layout into one list, the one-tab width first and then left and width of each
    // tab, so two strips compare with a single ==.
    auto layout = [](TVostTab2003 &s) {
        std::vector<int> v{s.OneTabWidth()};
        for (int i = 0; i < int(s.Tabs().size()); ++i)
            v.insert(v.end(), {s.TabLeft(i), s.TabWidth(i)});
        return v;
    };
    const std::vector<int> before = layout(*w.Strip);
    QFont large = w.Strip->font();
    // A font set in points reports a pixel size of -1, so the real size is taken from QFontInfo.
    large.setPixelSize(2 * QFontInfo(large).pixelSize());
    const QStringList longer{QStringLiteral("Header and more"), QStringLiteral("Image"), QStringLiteral("A"),
                             QStringLiteral("Reports")};
    struct TCase
    {
        const char *What;
        bool Large;
        bool Longer;
    };
    // The cases run on the same strip in this order, so each one starts with widths kept from the
    // case before, and the last must find its way back to the first layout.
    for (const TCase c : {TCase{"larger font", true, false}, TCase{"longer captions", false, true},
                          TCase{"both", true, true}, TCase{"back to the first", false, false}}) {
        SCOPED_TRACE(c.What);
        // The font is copied before the temporary window goes away at the end of the statement.
        const QFont font = c.Large ? large : TStripWindow().Strip->font();
        const QStringList tabs = c.Longer ? longer : TStripWindow().Strip->Tabs();
        w.Strip->setFont(font);
        w.Strip->SetTabs(tabs);
        TStripWindow fresh;
        fresh.Strip->setFont(font);
        fresh.Strip->SetTabs(tabs);
        EXPECT_EQ(layout(*w.Strip), layout(*fresh.Strip));
        // Equal layouts alone could mean that neither strip reacted, so the one-tab width must
        // also have grown, or be back at its first value in the last case.
        if (!c.Large && !c.Longer)
            EXPECT_EQ(layout(*w.Strip), before);
        else
            EXPECT_GT(layout(*w.Strip)[0], before[0]);
    }
}

TEST(VostTab2003, ScrollerShowsOnlyWhileTheTabsDoNotFit)
{
    TStripWindow w(400);
    TVostTab2003 *s = w.Strip;
    EXPECT_FALSE(s->Scroller()->isVisible());
    // The width all four tabs need: the lead-in and tail, measured as "MW ", plus each tab's own
    // width.
    int all = QFontMetrics(s->font()).horizontalAdvance(QStringLiteral("MW "));
    for (int i = 0; i < 4; ++i)
        all += s->TabWidth(i);

    const QFontMetrics fm(s->font());
    // Wide enough for tabs 2 and 3 but not for all four, so the scroller must appear and can reach
    // position 2.
    const int lastTwo = fm.horizontalAdvance(QStringLiteral("MW ")) + s->TabWidth(2) + s->TabWidth(3);
    s->resize(lastTwo + 5, 17);
    QApplication::processEvents();
    EXPECT_TRUE(s->Scroller()->isVisible());
    EXPECT_EQ(s->Scroller()->x(), s->width() - 30);
    EXPECT_EQ(s->Scroller()->Min(), 0);
    ASSERT_GE(s->Scroller()->Max(), 2);

    s->Scroller()->ClickButton(TUDBtnType::btNext);
    s->Scroller()->ClickButton(TUDBtnType::btNext);
    ASSERT_EQ(s->Scroller()->Position(), 2);
    EXPECT_EQ(s->TabLeft(1), -1) << "tabs before the first shown are not laid out";
    // The first tab shown starts one "M" from the left, whichever tab it is.
    EXPECT_EQ(s->TabLeft(2), fm.horizontalAdvance(QStringLiteral("M")));

    // Widening brings back one tab at a time, each only when it fits.
    s->resize(all - 1, 17);
    QApplication::processEvents();
    // One pixel short of the full width, tabs 1 to 3 fit and tab 0 does not, so the position goes
    // from 2 to 1 and the scroller stays.
    EXPECT_EQ(s->Scroller()->Position(), 1);
    EXPECT_TRUE(s->Scroller()->isVisible());
    s->resize(all + 200, 17);
    QApplication::processEvents();
    EXPECT_EQ(s->Scroller()->Position(), 0);
    EXPECT_FALSE(s->Scroller()->isVisible());
}

TEST(VostTab2003, AStripOneTabWideScrollsToTheLastTabAndNoFurther)
{
    TStripWindow w(400);
    TVostTab2003 *s = w.Strip;
    s->resize(s->OneTabWidth(), 17);
    QApplication::processEvents();
    ASSERT_TRUE(s->Scroller()->isVisible());
    const int count = int(s->Tabs().size());
    // Two clicks more than there are tabs; the position must stop at the last one, 3.
    for (int k = 0; k < count + 2; ++k)
        s->Scroller()->ClickButton(TUDBtnType::btNext);
    EXPECT_EQ(s->Scroller()->Position(), count - 1);
    // Each tab, shown first, is drawn whole left of the scroller.
    for (int i = 0; i < count; ++i) {
        s->Scroller()->SetPosition(i);
        // The right end of the tab: the "M" margin plus the caption in bold with its "W" padding
        // on both sides. It must not reach past the scroller's left edge.
        const int drawn = QFontMetrics(s->font()).horizontalAdvance(QStringLiteral("M")) +
                          QFontMetrics([&] { QFont f = s->font(); f.setBold(true); return f; }())
                              .horizontalAdvance(QStringLiteral("W ") + s->Tabs()[i] + QStringLiteral(" W"));
        EXPECT_EQ(s->TabLeft(i), QFontMetrics(s->font()).horizontalAdvance(QStringLiteral("M")));
        EXPECT_LE(drawn, s->Scroller()->x()) << i;
    }
}

TEST(VostTab2003, OnlyTheSelectedTabIsDrawnInTheWindowColourAtTheBottom)
{
    // At 30 high, the 17-pixel tabs leave 13 rows of plain face above them.
    TStripWindow w(400, 30);
    QPalette pal = w.Strip->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 250)); // clWindow, unlike anything else
    w.Strip->setPalette(pal);
    const QColor window(255, 255, 250);

    const QImage none = Grab(w.Strip);
    EXPECT_EQ(CountColour(none, none.rect(), window), 0);
    // Tabs sit on the bottom edge: the upper rows are the panel's face.
    const QColor face = w.Strip->palette().color(QPalette::Window);
    EXPECT_EQ(CountColour(none, QRect(0, 0, 400, 13), face), 400 * 13);

    w.Strip->SetTabIndex(2);
    const QImage sel = Grab(w.Strip);
    // The bounding box of all pixels in the window colour. It works by exact match, as the grab
    // with no tab selected contained none of them.
    const QRect box = [&] {
        QRect r;
        for (int y = 0; y < sel.height(); ++y)
            for (int x = 0; x < sel.width(); ++x)
                if (sel.pixel(x, y) == window.rgb())
                    r |= QRect(x, y, 1, 1);
        return r;
    }();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(box.top(), 30 - 17);
    EXPECT_GE(box.left(), w.Strip->TabLeft(2));
    EXPECT_LE(box.right(), w.Strip->TabLeft(2) + QFontMetrics(TestFont()).horizontalAdvance(QStringLiteral("W Analysis W")) + 5);

    // A disabled strip writes its captions in the shadow colour.
    w.Strip->setEnabled(false);
    const QImage off = Grab(w.Strip);
    // A lower limit instead of an exact count, because the number of full-colour glyph pixels
    // depends on the font and its smoothing.
    EXPECT_GT(CountColour(off, off.rect(), ColorToRGB(clBtnShadow)), 20);
}

} // namespace TestVostTab2003
