// The page designer controls driven by mouse events: placing, selecting,
// moving and sizing items, snapping, clipboard, zoom and rulers.
#include "reports/designer/UnitPageDesigner.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/designer/UnitPageRuler.h"
#include "reports/pages/UnitFocClipboard.h"
#include "tests/reports/ReportTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

using ReportTest::AddBox;

namespace TestPageDesignerImpl {

// A 100 x 100 mm page in a 450 x 450 editor: 4 pixels per millimetre from
// (25, 25).
struct TEditorFixture
{
    TPageEditor Editor;
    // Goes up with OnAddedItem, so a test can tell that one placement reports once and not on both
    // press and release.
    int Added = 0;
    int Selected = 0;
    TEditorFixture()
    {
        TPage &page = Editor.Page();
        // The paper is made custom before width and height are given, and the sizes must be in
        // place before UpdatePageRect, which works out the pixel rectangle from them and the
        // editor's size: 450 less two margins of 25 leaves 400 pixels for 100 mm.
        page.Property(QStringLiteral("PaperSize")).SetAsInteger(0);
        page.Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
        page.Property(QStringLiteral("PageWidth")).SetAsFloat(100);
        page.Property(QStringLiteral("PageHeight")).SetAsFloat(100);
        Editor.resize(450, 450);
        Editor.UpdatePageRect();
        // Both lambdas hold the fixture's address, so a fixture has to stay where it was built and
        // must not be copied or moved while its editor can still call them.
        Editor.OnAddedItem = [this] { ++Added; };
        Editor.OnSelectItem = [this] { ++Selected; };
    }
    // Truncates to whole pixels, so anything below a quarter millimetre is lost: 12.3 mm gives 25
    // + 49 = 74, which reads back as 12.25 mm.
    static int Px(double mm) { return 25 + static_cast<int>(mm * 4); }
    // Delivers the event at once, so a test can check the result on its next line without an event
    // loop. The buttons are the state after the event, which is why Press passes the left button
    // and Release passes none.
    void Send(QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {})
    {
        const QPointF local(x, y);
        // Qt move events name no causing button; the held buttons alone separate Move from Hover.
        QMouseEvent event(type, local, Editor.mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, mods);
        QApplication::sendEvent(&Editor, &event);
    }
    void Press(int x, int y, Qt::KeyboardModifiers mods = {}) { Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, mods); }
    void Move(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::LeftButton); }
    void Hover(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton); }
    void Release(int x, int y) { Send(QEvent::MouseButtonRelease, x, y, Qt::NoButton); }
    void Drag(int x0, int y0, int x1, int y1)
    {
        Press(x0, y0);
        Move(x1, y1);
        Release(x1, y1);
    }
};

// EXPECT rather than ASSERT, so a wrong rectangle reports all four values.
void ExpectRect(const TPageItem *item, double l, double t, double w, double h)
{
    EXPECT_DOUBLE_EQ(item->Left(), l);
    EXPECT_DOUBLE_EQ(item->Top(), t);
    EXPECT_DOUBLE_EQ(item->Width(), w);
    EXPECT_DOUBLE_EQ(item->Height(), h);
}

} // namespace TestPageDesignerImpl

using namespace TestPageDesignerImpl;

TEST(PageDesigner, PageRectangleKeepsTheAspectWithAMargin)
{
    struct Case
    {
        int W, H;
        TPixelRect Expected;
    };
    // The room left is the size less 25 on both sides. At 560 x 560 the height decides: 510 * 210
    // / 297 = 360.6, rounded to 361. At 560 x 2000 the width does: 510 * 297 / 210 = 721.3,
    // rounded to 721.
    const Case cases[] = {
        {560, 560, {25, 25, 25 + 361, 25 + 510}}, // A4: 510 wide would need 721 high
        {560, 2000, {25, 25, 25 + 510, 25 + 721}},
        {40, 300, {25, 25, 25, 25}},              // narrower than the margins: nothing, never negative
    };
    for (const Case &c : cases) {
        TPageEditor editor; // A4 by default
        editor.resize(c.W, c.H);
        // The editor is not shown and UpdatePageRect is not called, so GetPageRect has to reflect
        // the new size by itself.
        EXPECT_EQ(editor.GetPageRect(), c.Expected) << c.W << "x" << c.H;
    }
}

TEST(PageDesigner, AClickPlacesATenthOfThePageAndADragSizesIt)
{
    for (const bool snap : {false, true}) {
        SCOPED_TRACE(snap);
        TEditorFixture f;
        f.Editor.Page().Snap = snap;
        f.Editor.BeginPlacement(QStringLiteral("TPageItemTestBox"));
        EXPECT_EQ(f.Editor.PlacementState(), TPageEditor::TPlacementState::Armed);
        // The press already puts the item on the page, marked Placing; the release settles its
        // size. Without movement that is a tenth of the 100 mm page, 10 x 10.
        f.Press(f.Px(12.3), f.Px(31));
        EXPECT_EQ(f.Editor.PlacementState(), TPageEditor::TPlacementState::Dragging);
        ASSERT_EQ(f.Editor.Page().Count(), 1);
        EXPECT_TRUE(f.Editor.Page().GetItem(0)->Placing);
        f.Release(f.Px(12.3), f.Px(31));
        TPageItem *item = f.Editor.Page().GetItem(0);
        // 12.3 and 31 snap to 15 and 35 (multiples of 5 mm, away from zero).
        ExpectRect(item, snap ? 15 : 12.25, snap ? 35 : 31, 10, 10);
        EXPECT_FALSE(item->Placing);
        EXPECT_TRUE(item->Selected());
        EXPECT_EQ(f.Editor.PlacementState(), TPageEditor::TPlacementState::Idle);
        EXPECT_EQ(f.Added, 1);
    }
    TEditorFixture f;
    f.Editor.BeginPlacement(QStringLiteral("TPageItemTestBox"));
    // The ends of the drag become opposite corners: (10, 20) to (40, 25) is 30 wide and 5 high.
    f.Drag(f.Px(10), f.Px(20), f.Px(40), f.Px(25));
    ExpectRect(f.Editor.Page().GetItem(0), 10, 20, 30, 5);

    // Cancelled while dragging out: the item goes again.
    f.Editor.BeginPlacement(QStringLiteral("TPageItemTestBox"));
    // This press brings the page to two items; cancelling has to leave the first, finished one
    // alone.
    f.Press(f.Px(50), f.Px(50));
    f.Editor.CancelPlacement();
    EXPECT_EQ(f.Editor.Page().Count(), 1);
}

TEST(PageDesigner, HandlesSizeTheSelectedItemEvenUnderAnother)
{
    TEditorFixture f;
    TPage &page = f.Editor.Page();
    auto *a = AddBox(page, 10, 10, 40, 40);
    auto *b = AddBox(page, 45, 20, 20, 20); // covers a's right edge
    f.Editor.SelectItem(a);
    // Press on a's right edge band, inside b: a is resized, b stays.
    f.Drag(f.Px(50) - 2, f.Px(30), f.Px(50) - 2 + 20, f.Px(30));
    // The edge goes to the pointer, not by the distance dragged: pixel 243 is (243 - 25) / 4 =
    // 54.5 mm, less the left edge at 10 gives 44.5, where adding the 5 mm dragged would give 45.
    ExpectRect(a, 10, 10, 44.5, 40);
    ExpectRect(b, 45, 20, 20, 20);
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected());
}

TEST(PageDesigner, MovesStartAfterFivePixels)
{
    TEditorFixture f;
    auto *a = AddBox(f.Editor.Page(), 10, 10, 40, 40);
    const int x = f.Px(30), y = f.Px(30);
    f.Press(x, y);
    EXPECT_TRUE(a->Selected());
    // Four pixels on both axes is still no move, though the straight distance is about 5.7: the
    // threshold applies to the axes separately.
    f.Move(x + 4, y - 4);
    ExpectRect(a, 10, 10, 40, 40);
    // Five pixels on one axis start the move, and the whole way from the press counts, not just
    // the part beyond the threshold: 5 / 4 = 1.25 mm.
    f.Move(x + 5, y);
    ExpectRect(a, 11.25, 10, 40, 40);
    f.Move(x + 4, y + 4); // once moving, small moves count
    ExpectRect(a, 11, 11, 40, 40);
    f.Release(x + 4, y + 4);
}

TEST(PageDesigner, CtrlAddsToTheSelectionAndTheDragMovesAll)
{
    TEditorFixture f;
    TPage &page = f.Editor.Page();
    auto *a = AddBox(page, 10, 10, 20, 20);
    auto *b = AddBox(page, 50, 50, 20, 20);
    f.Press(f.Px(20), f.Px(20));
    f.Release(f.Px(20), f.Px(20));
    f.Press(f.Px(60), f.Px(60), Qt::ControlModifier);
    f.Release(f.Px(60), f.Px(60));
    EXPECT_EQ(f.Editor.GetSelectedCount(), 2);
    EXPECT_EQ(f.Editor.GetSelectedItem(), b);
    // Several selected: only moves, never resize cursors.
    EXPECT_EQ(f.Editor.HitTestSelection(f.Px(10), f.Px(20)), HitInside);
    // A press without Ctrl on an item already selected keeps the selection, otherwise this drag
    // would move b alone. 40 and 20 pixels are 10 and 5 mm for both.
    f.Drag(f.Px(60), f.Px(60), f.Px(60) + 40, f.Px(60) + 20);
    ExpectRect(a, 20, 15, 20, 20);
    ExpectRect(b, 60, 55, 20, 20);
    // Ctrl on a selected item takes it out again.
    f.Press(f.Px(30), f.Px(25), Qt::ControlModifier);
    f.Release(f.Px(30), f.Px(25));
    // The drag took a to (20, 15), so the press at (30, 25) fell in its middle.
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
}

TEST(PageDesigner, SnappedMovesPutTheLastSelectedItemOnTheGrid)
{
    TEditorFixture f;
    TPage &page = f.Editor.Page();
    page.Snap = true;
    auto *a = AddBox(page, 11, 12, 10, 10);
    auto *b = AddBox(page, 31, 41, 10, 10);
    f.Editor.SelectItem(a);
    f.Press(f.Px(35), f.Px(45), Qt::ControlModifier); // b last selected
    f.Release(f.Px(35), f.Px(45));
    f.Drag(f.Px(35), f.Px(45), f.Px(35) + 27, f.Px(45) + 9); // 6.75 mm, 2.25 mm
    // b: 37.75 -> 40, 43.25 -> 45; a keeps its offset to b.
    ExpectRect(b, 40, 45, 10, 10);
    // a gets the same 9 and 4 mm that the snap gave b: 11 + 9 = 20 and 12 + 4 = 16. Snapped by
    // itself, its top would have gone from 14.25 to 15.
    ExpectRect(a, 20, 16, 10, 10);
}

TEST(PageDesigner, AnEdgeDraggedAcrossTheOtherTakesItsRole)
{
    TEditorFixture f;
    auto *a = AddBox(f.Editor.Page(), 10, 10, 20, 20);
    f.Editor.SelectItem(a);
    const int y = f.Px(20);
    // One pixel inside the left edge, so the press falls in its band.
    f.Press(f.Px(10) + 1, y);
    EXPECT_EQ(f.Editor.EdgeCode(), HitLeft);
    // The right edge at 30 mm is the fixed line. Once the pointer passes it, 30 becomes the left
    // side and 40 the right, and the edge code changes with them, so the next move goes on sizing
    // from the same line.
    f.Move(f.Px(40), y);
    ExpectRect(a, 30, 10, 10, 20);
    EXPECT_EQ(f.Editor.EdgeCode(), HitRight);
    f.Move(f.Px(50), y);
    ExpectRect(a, 30, 10, 20, 20);
    f.Release(f.Px(50), y);
    // The same with the bottom edge dragged above the top.
    f.Press(f.Px(40), f.Px(30) - 1);
    EXPECT_EQ(f.Editor.EdgeCode(), HitBottom);
    // Here the top at 10 mm is the fixed line, and the pointer at 5 mm leaves a height of 5 above
    // it.
    f.Move(f.Px(40), f.Px(5));
    ExpectRect(a, 30, 5, 20, 5);
    EXPECT_EQ(f.Editor.EdgeCode(), HitTop);
    f.Release(f.Px(40), f.Px(5));
}

TEST(PageDesigner, ReadOnlyAndSelectOnly)
{
    TEditorFixture f;
    auto *a = AddBox(f.Editor.Page(), 10, 10, 20, 20);
    f.Editor.ReadOnly = true;
    f.Press(f.Px(20), f.Px(20));
    f.Release(f.Px(20), f.Px(20));
    EXPECT_FALSE(a->Selected());
    f.Editor.ReadOnly = false;
    f.Editor.SelectOnly = true;
    // 80 pixels is far beyond the move threshold, so it is SelectOnly that holds the item in
    // place.
    f.Drag(f.Px(20), f.Px(20), f.Px(40), f.Px(40));
    EXPECT_TRUE(a->Selected());
    ExpectRect(a, 10, 10, 20, 20);
}

TEST(PageDesigner, CutAndPasteAddOnTopSelected)
{
    TEditorFixture f;
    TPage &page = f.Editor.Page();
    auto *a = AddBox(page, 10, 10, 20, 20);
    AddBox(page, 50, 50, 20, 20);
    f.Editor.SelectItem(a);
    // Cutting leaves Box2 alone on the page and frees the name Box1 for the first paste.
    f.Editor.CutSelection();
    EXPECT_EQ(page.Count(), 1);
    ASSERT_TRUE(f.Editor.CanPaste());
    // Pasting does not use up the clipboard, so it can be repeated; new items go to the end of the
    // list.
    f.Editor.Paste();
    f.Editor.Paste();
    ASSERT_EQ(page.Count(), 3);
    EXPECT_EQ(page.GetItem(1)->Name(), QStringLiteral("Box1"));
    EXPECT_EQ(page.GetItem(2)->Name(), QStringLiteral("Box3")); // Box1 taken by then
    EXPECT_FALSE(page.GetItem(0)->Selected());
    EXPECT_TRUE(page.GetItem(2)->Selected());
    ExpectRect(page.GetItem(2), 10, 10, 20, 20);
    f.Editor.DeleteSelection(); // the last paste is what is selected
    EXPECT_EQ(page.Count(), 2);
}

TEST(PageDesigner, CursorsForEdges)
{
    struct Case
    {
        int Code;
        Qt::CursorShape Hover, Drag;
    };
    // Left and right together occur when an item is so narrow that its edge bands overlap. During
    // a drag an edge shows the cross, while moving keeps the cursor it had on hover.
    const Case cases[] = {
        {0, Qt::ArrowCursor, Qt::ArrowCursor},
        {HitInside, Qt::SizeAllCursor, Qt::SizeAllCursor},
        {HitLeft | HitTop, Qt::SizeFDiagCursor, Qt::CrossCursor},
        {HitRight | HitBottom, Qt::SizeFDiagCursor, Qt::CrossCursor},
        {HitTop | HitRight, Qt::SizeBDiagCursor, Qt::CrossCursor},
        {HitLeft | HitBottom, Qt::SizeBDiagCursor, Qt::CrossCursor},
        {HitLeft | HitRight, Qt::SizeHorCursor, Qt::CrossCursor},
        {HitBottom, Qt::SizeVerCursor, Qt::CrossCursor},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TPageEditor::CursorForEdges(std::uint8_t(c.Code), false), c.Hover) << c.Code;
        EXPECT_EQ(TPageEditor::CursorForEdges(std::uint8_t(c.Code), true), c.Drag) << c.Code;
    }
    TEditorFixture f;
    auto *a = AddBox(f.Editor.Page(), 10, 10, 20, 20);
    f.Editor.SelectItem(a);
    // No button is down, so the hover cursors apply at the corner of the selected item.
    f.Hover(f.Px(10), f.Px(10));
    EXPECT_EQ(f.Editor.cursor().shape(), Qt::SizeFDiagCursor);
    f.Hover(f.Px(20), f.Px(20));
    EXPECT_EQ(f.Editor.cursor().shape(), Qt::SizeAllCursor);
}

TEST(PageDesigner, ZoomSizesTheEditorAndKeepsTheScrolledShare)
{
    TPageDesigner designer;
    designer.resize(400, 300);
    auto *editor = new TPageEditor;
    designer.SetPageEditor(editor);
    // The viewport gets its real size from the layout, so the designer is shown and events are run
    // before a width is read.
    designer.show();
    QApplication::processEvents();
    const int cw = designer.viewport()->width();
    designer.SetZoomType(TZoomType::ztFullPage);
    EXPECT_EQ(editor->width(), cw);
    designer.SetZoomType(TZoomType::ztPercentage);
    designer.SetZoomValue(2.0);
    // The viewport width is read again, since a vertical scroll bar that comes up with the zoom
    // can narrow it.
    EXPECT_EQ(editor->width(), static_cast<int>(designer.viewport()->width() * 2.0));
    QScrollBar *bar = designer.verticalScrollBar();
    // Stops the test when nothing can scroll, as the shares below divide by the maximum.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const double share = double(bar->value()) / bar->maximum();
    designer.SetZoomValue(4.0);
    // The bar's range grows with the zoom, so its value has to change for the share to stay. Bar
    // values are whole numbers, hence the tolerance.
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), share, 0.01);
    designer.SetZoomType(TZoomType::ztPageWidth);
    EXPECT_EQ(editor->height(), static_cast<int>(297.0 * designer.viewport()->width() / 210.0));
}

// A second editor replaces the first (which setWidget deletes) and stays the
// designer's; the designer's own end leaves its editor nothing to call.
TEST(PageDesigner, ASecondEditorReplacesTheFirst)
{
    auto designer = std::make_unique<TPageDesigner>();
    designer->SetPageEditor(new TPageEditor);
    auto *second = new TPageEditor;
    designer->SetPageEditor(second);
    EXPECT_EQ(designer->PageEditor(), second);
    EXPECT_EQ(second->Designer(), designer.get());
    designer->SetZoomType(TZoomType::ztPageWidth); // lays out the editor it has
    // The editor goes with the designer, so second must not be used after this.
    designer.reset();
}

TEST(PageDesigner, RulerDivisionsKeepTicksApart)
{
    struct Case
    {
        int Step, LabelWidth;
        int Subdivision, LabelEvery;
    };
    // Step is the pixels in one grid step, Subdivision the ticks in it, and LabelEvery the ticks
    // from label to label. Step 20 takes 5 parts of 4 pixels, as 10 parts would be 2 apart. Labels
    // keep to whole steps and need their width: at step 8, four steps are 32 pixels, enough for
    // 25, and hold 4 * 2 = 8 ticks; at step 2, 13 ticks are 26 pixels.
    const Case cases[] = {
        {40, 25, 10, 10}, {40, 45, 10, 20}, {20, 25, 5, 10}, {8, 25, 2, 8}, {2, 25, 1, 13},
    };
    for (const Case &c : cases) {
        const TRulerDivisions d = RulerDivisions(c.Step, c.LabelWidth);
        EXPECT_EQ(d.Subdivision, c.Subdivision) << c.Step;
        EXPECT_EQ(d.LabelEvery, c.LabelEvery) << c.Step;
    }
}

TEST(PageDesigner, RulersDrawTicksAtTheGridSteps)
{
    TPageDesigner designer;
    designer.resize(500, 500);
    auto *editor = new TPageEditor;
    designer.SetPageEditor(editor);
    TPageRuler top;
    top.resize(500, 20);
    designer.SetTopRuler(&top);
    designer.show();
    QApplication::processEvents();
    // The image has the ruler's size, so its rows are the ruler's: ticks rise from the base line
    // in row 19, and row 10 is reached by the long tick but not by the short one.
    QImage image(top.size(), QImage::Format_RGB32);
    top.render(&image);
    TPage &page = editor->Page();
    // A4 is 318 pixels wide here: 15 pixels per 10 mm step, so a tick every
    // 2 mm. A long tick at 0 mm, short ones between the labels.
    const int x0 = page.MmToPixelX(0) + editor->x();
    EXPECT_EQ(image.pixel(x0, 10), qRgb(0, 0, 0));
    // MmToPixelX counts from the editor's left side; adding editor->x() turns that into a column
    // of the ruler.
    const int x1 = page.MmToPixelX(2) + editor->x();
    EXPECT_EQ(image.pixel(x1, 18), qRgb(0, 0, 0));
    EXPECT_NE(image.pixel(x1, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(250, 19), qRgb(0, 0, 0)); // base line
}
