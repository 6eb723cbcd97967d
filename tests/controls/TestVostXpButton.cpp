/*
 * Exercises TVostXpButton in a real window: painting with and without themes, speed button
 * clicking and grouping, and its link to a QAction. The drawing tests grab the button into an
 * image and compare it with a reference painted through ThemeServices, or count and sample single
 * colours. A TThemeGuard sets themed or classic drawing for its scope, so it is created before the
 * window whose button is grabbed. Several tests build on the state left by their earlier steps,
 * and a button needs a nonzero group index before SetDown has any effect.
 */
#include "controls/buttons/UnitVostXpButton.h"
#include "controls/themes/UnitGraphicsColors.h"
#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QEnterEvent>

namespace TestVostXpButton {

// The button gets the window's widget as its parent, and Qt deletes children with their parent, so
// no test deletes it. It is created before Show and so becomes visible with the window; a button
// added later needs its own show().
struct TButtonWindow : TTestWindow
{
    TVostXpButton *Button;
    TButtonWindow()
    {
        Button = new TVostXpButton(get());
        Button->setGeometry(10, 10, 60, 24);
        Show();
    }
};

// Paints the picture a grab should equal. The window background goes in first, because pixels the
// theme part leaves uncovered show that background in the grab too. The rectangle starts at (0, 0)
// since a grab uses the button's own coordinates, not its place at (10, 10).
QImage ExpectedThemed(TVostXpButton *b, TThemedState state)
{
    QImage img(b->size(), QImage::Format_RGB32);
    img.fill(TestBackground());
    QPainter p(&img);
    ThemeServices().DrawElement(p, {TThemedPart::ToolBarButton, state}, QRect(QPoint(0, 0), b->size()), b);
    return img;
}

TEST(VostXpButton, NewButtonHasTheSpeedButtonDefaults)
{
    TVostXpButton b;
    EXPECT_EQ(b.size(), QSize(23, 22));
    EXPECT_EQ(b.Margin(), -1);
    EXPECT_EQ(b.Spacing(), 4);
    EXPECT_EQ(b.Layout(), TButtonLayout::blGlyphLeft);
    EXPECT_TRUE(b.Transparent());
    EXPECT_FALSE(b.Flat());
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(b.GroupIndex(), 0);
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
}

TEST(VostXpButton, ThemedUpButtonLooksHotAndFlatMakesNoDifference)
{
    TThemeGuard themes(true);
    TButtonWindow w;
    // The expected state is Hot although no mouse event is sent: an up button looks hot by itself,
    // flat or not.
    for (bool flat : {false, true}) {
        w.Button->SetFlat(flat);
        EXPECT_EQ(w.Button->Flat(), flat);
        EXPECT_EQ(Grab(w.Button), ExpectedThemed(w.Button, TThemedState::Hot)) << "flat " << flat;
    }
    // The group index has to come first, because an ungrouped button ignores SetDown and would
    // still be drawn as up.
    w.Button->SetGroupIndex(1);
    w.Button->SetDown(true);
    EXPECT_EQ(Grab(w.Button), ExpectedThemed(w.Button, TThemedState::Pressed));
    // The button was down when it is disabled, so this also shows that the disabled look wins over
    // the pressed one.
    w.Button->SetEnabled(false);
    EXPECT_EQ(Grab(w.Button), ExpectedThemed(w.Button, TThemedState::Disabled));
}

TEST(VostXpButton, ThemedDownCaptionIsHighlightTextShiftedOneRight)
{
    TThemeGuard themes(true);
    TButtonWindow w;
    w.Button->SetGroupIndex(1);
    w.Button->SetAllowAllUp(true);
    // Finds the box of the caption by grabbing the button twice in the same state, without and
    // with text. Whatever differs is text, so the themed face cancels out.
    auto captionBox = [&](bool down, QImage *withText) {
        w.Button->SetDown(down);
        w.Button->SetCaption(QString());
        const QImage bare = Grab(w.Button);
        w.Button->SetCaption(QStringLiteral("Tag"));
        *withText = Grab(w.Button);
        return DiffBox(bare, *withText);
    };
    QImage upImage, downImage;
    const QRect up = captionBox(false, &upImage);
    const QRect down = captionBox(true, &downImage);
    ASSERT_FALSE(up.isEmpty());
    // Comparing whole rectangles also fixes the size and the vertical place: a box starting at x
    // 20 when up must start at 21 when down, with the same top, width and height.
    EXPECT_EQ(down, up.translated(1, 0));
    const QColor highlightText = ColorToRGB(clHighlightText);
    EXPECT_GT(CountColour(downImage, down, highlightText), 5);
    EXPECT_EQ(CountColour(upImage, up, highlightText), 0);
}

TEST(VostXpButton, ClassicDrawingShowsAFlatFrameOnlyWhenDown)
{
    TThemeGuard themes(false);
    TButtonWindow w;
    const QColor bg = TestBackground();
    const QRect all(QPoint(0, 0), w.Button->size());

    // Non-flat: a raised push-button face.
    QImage img = Grab(w.Button);
    EXPECT_TRUE(SameColour(img.pixelColor(0, 0), ColorToRGB(cl3DLight)));
    // QRect::right() and bottom() are the last pixels inside, so on this 60 by 24 button the
    // sample is at (59, 23).
    EXPECT_TRUE(SameColour(img.pixelColor(all.right(), all.bottom()), ColorToRGB(cl3DDkShadow)));

    // Flat cannot be switched on without themes.
    w.Button->SetFlat(true);
    EXPECT_FALSE(w.Button->Flat());
    {
        // The inner guard turns themes on just long enough for SetFlat to be accepted; when it
        // goes out of scope, classic drawing is back and the flag must survive.
        TThemeGuard on(true);
        w.Button->SetFlat(true);
    }
    EXPECT_TRUE(w.Button->Flat()) << "stays flat after themes go off";

    img = Grab(w.Button);
    // All 1440 pixels, 60 times 24, must still be background.
    EXPECT_EQ(CountColour(img, all, bg), all.width() * all.height()) << "flat and up: nothing drawn";
    // Mouse over it changes nothing either.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(w.Button, &enter);
    EXPECT_EQ(CountColour(Grab(w.Button), all, bg), all.width() * all.height());

    w.Button->SetGroupIndex(1);
    w.Button->SetDown(true);
    img = Grab(w.Button);
    EXPECT_TRUE(SameColour(img.pixelColor(0, 0), ColorToRGB(clBtnShadow))) << "sunken frame";
    EXPECT_TRUE(SameColour(img.pixelColor(all.right(), all.bottom()), ColorToRGB(clBtnHighlight)));
    // Stuck down: the dither of face and highlight inside.
    const QColor a = img.pixelColor(3, 3), b = img.pixelColor(4, 3);
    EXPECT_NE(a, b);
    const QColor face = ColorToRGB(clBtnFace), light = ColorToRGB(clBtnHighlight);
    EXPECT_TRUE((SameColour(a, face) && SameColour(b, light)) || (SameColour(b, face) && SameColour(a, light)));
}

TEST(VostXpButton, MouseEnterAndLeaveCauseNoRepaint)
{
    for (bool themed : {true, false}) {
        TThemeGuard themes(themed);
        TButtonWindow w;
        // Counting starts after the window has been shown, so the paints wanted here are those
        // caused by the mouse alone.
        TPaintCounter paints(w.Button);
        QTest::mouseMove(w.Button, QPoint(5, 5));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w.Button, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w.Button, &leave);
        QTest::mouseMove(w.get(), QPoint(200, 100));
        // QWidget::update() merely queues a paint. Without handling the queue here, a repaint
        // asked for by enter or leave could arrive after the count is read.
        QApplication::processEvents();
        EXPECT_EQ(paints.Count, 0) << "themed " << themed;
    }
}

// One counter runs through the whole test, so each step depends on the clicks before it. It
// belongs to the first button; the second has no handler and adds nothing.
TEST(VostXpButton, ClicksFollowTheSpeedButtonRules)
{
    TButtonWindow w;
    auto *other = new TVostXpButton(w.get());
    other->setGeometry(80, 10, 40, 24);
    other->show();
    int clicks = 0;
    w.Button->OnClick = [&](QObject *) { ++clicks; };

    // Ungrouped: clicks, never stays down, Down is ignored.
    w.Button->SetDown(true);
    EXPECT_FALSE(w.Button->Down());
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(w.Button->Down());
    // Released outside: no click.
    QTest::mousePress(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.Button->State(), TButtonState::bsDown);
    QTest::mouseRelease(w.Button, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(w.Button->State(), TButtonState::bsUp);
    // Right button does nothing.
    QTest::mouseClick(w.Button, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);

    // Grouped: going down releases the other button of the group; a down
    // button stays down unless all may be up.
    w.Button->SetGroupIndex(3);
    other->SetGroupIndex(3);
    other->SetDown(true);
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(w.Button->Down());
    EXPECT_FALSE(other->Down());
    EXPECT_EQ(clicks, 2);
    // Clicking a button that is already down leaves it down but still counts as a click, hence 3.
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(w.Button->Down());
    EXPECT_EQ(clicks, 3);
    w.Button->SetAllowAllUp(true);
    EXPECT_TRUE(other->AllowAllUp()) << "shared in the group";
    // This release is the fourth click; its count is checked below, where the disabled button must
    // leave it at 4.
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Button->Down());

    // Disabled: no state change, no click.
    w.Button->SetEnabled(false);
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 4);
    Grab(w.Button);
    EXPECT_EQ(w.Button->State(), TButtonState::bsDisabled);
}

TEST(VostXpButton, ActionCheckedDrivesDownOfAGroupedButtonInStep)
{
    struct Case
    {
        int group;
        bool allowAllUp;
        bool expectDown;
    };
    const Case cases[] = {
        {1, false, true}, // AllowAllUp plays no part
        {1, true, true},
        {0, false, false}, // an ungrouped button cannot be down
    };
    // Every row starts with a fresh window and action. Group and AllowAllUp are set before the
    // action is attached, so the link sees the final grouping when the action is checked.
    for (const Case &c : cases) {
        TButtonWindow w;
        QAction action(QStringLiteral("&Live"));
        action.setCheckable(true);
        w.Button->SetGroupIndex(c.group);
        w.Button->SetAllowAllUp(c.allowAllUp);
        w.Button->SetAction(&action);
        EXPECT_EQ(w.Button->Caption(), QStringLiteral("&Live"));
        EXPECT_EQ(w.Button->ActionLink()->IsCheckedLinked(), c.group != 0);
        action.setChecked(true);
        EXPECT_EQ(w.Button->Down(), c.expectDown) << c.group << c.allowAllUp;
        action.setEnabled(false);
        EXPECT_FALSE(w.Button->isEnabled());
    }
    // Out of step (the button went down by itself) the link does not hold;
    // once the action catches up, it drives the button again.
    TButtonWindow w;
    QAction action;
    action.setCheckable(true);
    w.Button->SetGroupIndex(1);
    w.Button->SetAllowAllUp(true);
    w.Button->SetAction(&action);
    // The button is now down while the action is unchecked, so the two disagree and the link
    // reports false. Checking the action makes both true again, after which unchecking it lifts
    // the button.
    w.Button->SetDown(true);
    EXPECT_FALSE(w.Button->ActionLink()->IsCheckedLinked());
    action.setChecked(true);
    EXPECT_TRUE(w.Button->ActionLink()->IsCheckedLinked());
    action.setChecked(false);
    EXPECT_FALSE(w.Button->Down());
}

TEST(VostXpButton, ClickTriggersTheActionAndTheAcceleratorClicks)
{
    TButtonWindow w;
    QAction action(QStringLiteral("&Add Custom Tag"));
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    w.Button->SetAction(&action);
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(triggered, 1);
    // The ampersand before the A makes Alt+A the accelerator. The key goes to the window, as the
    // button takes no focus by default, and must trigger the action exactly once more.
    QTest::keyClick(w.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(triggered, 2);
}

} // namespace TestVostXpButton
