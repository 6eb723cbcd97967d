// The pixel editor: fitting, the grid, pressing and dragging, and the
// handler that can stop a press.
#include "panelwright/UnitScreenAspen.h"
#include "panelwright/UnitScreenAspenEdit.h"
#include "tests/panelwright/PanelwrightTestSupport.h"

#include <gtest/gtest.h>
#include <QPainter>

#include <cmath>

namespace ScreenAspenEditTest {

using Panelwright::TScreenAspen;
using Panelwright::TScreenAspenEdit;
using namespace PanelwrightTestSupport;

struct Fixture
{
    TScreenAspen Image{128, 64};
    TScreenAspenEdit Edit;
    std::vector<QPoint> Changes;
    explicit Fixture(QSize size = QSize(1000, 600))
    {
        Edit.resize(size);
        Edit.SetScreen(&Image);
        Edit.OnPixelChange = [this](TScreenAspenEdit *sender, int x, int y) {
            EXPECT_EQ(sender, &Edit);
            Changes.emplace_back(x, y);
        };
        Edit.Fit();
    }
    // The control coordinates of the middle of a pixel's cell.
    QPoint Cell(int x, int y) const
    {
        return Image.PixelCell(x, y, QRect(0, 0, Edit.DrawnWidth(), Edit.DrawnHeight())).center();
    }
    int OnCount() const
    {
        int n = 0;
        for (int y = 0; y < Image.Height(); ++y)
            for (int x = 0; x < Image.Width(); ++x)
                n += Image.PixelOn(x, y);
        return n;
    }
};

TEST(ScreenAspenEdit, FitsTheImageAndDrawsAGridOnlyWhenCellsAreLarge)
{
    struct Case
    {
        QSize Image, Control;
        int DW, DH;
        bool Grid;
    };
    const Case cases[] = {
        {{128, 64}, {463, 233}, 463, 232, false}, // 231.5 rounds to even: 232 < 233
        {{128, 64}, {1000, 600}, 1000, 500, true},
        {{128, 64}, {1000, 400}, 800, 400, true},  // height decides
        {{128, 128}, {600, 900}, 600, 600, false}, // 599 / 128 = 4.7 px cells
        {{128, 128}, {1000, 900}, 900, 900, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Image.width() << "x" << c.Image.height() << " in "
                                        << c.Control.width() << "x" << c.Control.height());
        TScreenAspen image(c.Image.width(), c.Image.height());
        TScreenAspenEdit edit;
        edit.resize(c.Control);
        edit.SetScreen(&image);
        edit.Fit();
        EXPECT_EQ(edit.DrawnWidth(), c.DW);
        EXPECT_EQ(edit.DrawnHeight(), c.DH);
        EXPECT_EQ(edit.CellsLarge(), c.Grid);
        // What the control paints: paper in a cell, grey on a grid line
        // where there is one, the control's colour beside the image.
        const QImage shot = edit.grab().toImage();
        const QRect area(0, 0, c.DW, c.DH);
        EXPECT_EQ(shot.pixelColor(image.PixelCell(3, 2, area).center()), QColor(Qt::white));
        const int lineX = int(std::nearbyint(double(c.DW - 1) / c.Image.width() * 5));
        const QColor onLine = shot.pixelColor(lineX, image.PixelCell(3, 2, area).center().y());
        EXPECT_EQ(onLine == QColor(0x80, 0x80, 0x80), c.Grid);
        if (c.DH < c.Control.height()) {
            EXPECT_EQ(shot.pixelColor(5, c.Control.height() - 1), edit.palette().color(edit.backgroundRole()));
        }
    }
}

TEST(ScreenAspenEdit, PixelUnderTheMouseTruncates)
{
    Fixture f; // 1000 x 500 drawn: 7.8125 px a column and a row
    EXPECT_EQ(f.Edit.PixelX(0), 0);
    EXPECT_EQ(f.Edit.PixelX(7), 0);
    EXPECT_EQ(f.Edit.PixelX(8), 1);
    EXPECT_EQ(f.Edit.PixelX(999), 127);
    EXPECT_EQ(f.Edit.PixelY(499), 63);
    EXPECT_EQ(f.Edit.PixelY(500), 64); // below the image
}

TEST(ScreenAspenEdit, PressTogglesAndADragPaintsWithTheNewState)
{
    Fixture f;
    for (int x = 10; x <= 20; x += 2)
        f.Image.SetPixel(x, 5, true); // every other pixel of the row on
    f.Image.SetPixel(8, 5, true);
    Press(&f.Edit, f.Cell(8, 5));
    EXPECT_FALSE(f.Image.PixelOn(8, 5));
    EXPECT_TRUE(f.Edit.Drawing());
    EXPECT_TRUE(f.Image.Modified);
    for (int x = 9; x <= 21; ++x)
        Move(&f.Edit, f.Cell(x, 5));
    Release(&f.Edit, f.Cell(21, 5));
    EXPECT_FALSE(f.Edit.Drawing());
    for (int x = 8; x <= 21; ++x)
        EXPECT_FALSE(f.Image.PixelOn(x, 5)) << x;
    EXPECT_EQ(f.OnCount(), 0);
    ASSERT_EQ(f.Changes.size(), 14u); // the press and 13 moves
    EXPECT_EQ(f.Changes.front(), QPoint(8, 5));
    EXPECT_EQ(f.Changes.back(), QPoint(21, 5));

    // From an off pixel the stroke paints ink; moves after release paint nothing.
    Press(&f.Edit, f.Cell(40, 30));
    Move(&f.Edit, f.Cell(41, 31));
    Release(&f.Edit, f.Cell(41, 31));
    Move(&f.Edit, f.Cell(42, 32), Qt::NoButton);
    EXPECT_TRUE(f.Image.PixelOn(40, 30));
    EXPECT_TRUE(f.Image.PixelOn(41, 31));
    EXPECT_FALSE(f.Image.PixelOn(42, 32));
    // The repaint shows the new ink in its cell.
    EXPECT_EQ(f.Edit.grab().toImage().pixelColor(f.Cell(40, 30)), QColor(Qt::black));
}

TEST(ScreenAspenEdit, HandlerThatClearsAllowPixelStopsThePress)
{
    Fixture f;
    int downs = 0;
    f.Edit.OnMouseDown = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y, bool &allow) {
        EXPECT_EQ(button, Qt::RightButton);
        EXPECT_EQ(QPoint(x, y), f.Cell(3, 3));
        ++downs;
        allow = false;
    };
    Press(&f.Edit, f.Cell(3, 3), Qt::RightButton);
    Move(&f.Edit, f.Cell(4, 3));
    Release(&f.Edit, f.Cell(4, 3), Qt::RightButton);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(f.OnCount(), 0);
    EXPECT_FALSE(f.Image.Modified);
    EXPECT_TRUE(f.Changes.empty());
}

TEST(ScreenAspenEdit, PressBesideTheImageChangesNoPixelButMarksModified)
{
    Fixture f; // the image ends at y = 500 in a 600 px control
    Press(&f.Edit, QPoint(20, 560));
    EXPECT_EQ(f.OnCount(), 0);
    EXPECT_TRUE(f.Image.Modified);
    ASSERT_EQ(f.Changes.size(), 1u);
    EXPECT_EQ(f.Changes[0], QPoint(2, 71));
    Release(&f.Edit, QPoint(20, 560));
}

TEST(ScreenAspenEdit, WithoutAnImageTheMouseIsIgnored)
{
    TScreenAspenEdit edit;
    edit.resize(300, 200);
    int downs = 0, changes = 0;
    edit.OnMouseDown = [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int, bool &) { ++downs; };
    edit.OnPixelChange = [&](TScreenAspenEdit *, int, int) { ++changes; };
    Press(&edit, QPoint(10, 10));
    Move(&edit, QPoint(20, 20));
    Release(&edit, QPoint(20, 20));
    EXPECT_EQ(downs, 1); // the handler hears the press, nothing else happens
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(edit.Drawing());
    const QImage shot = edit.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 100), edit.palette().color(edit.backgroundRole()));
    // An image of no size is the same as none.
    TScreenAspen empty(0, 0);
    edit.SetScreen(&empty);
    Press(&edit, QPoint(10, 10));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(empty.Modified);
}

} // namespace ScreenAspenEditTest
