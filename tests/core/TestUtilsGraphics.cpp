/*
 * Checks bitmap shrinking, page thumbnails with their masks, and stretched drawing by reading
 * single pixels of the results. TFakePage stands in for a report page: it records the rectangle it
 * is given, which is in work bitmap pixels, and paints it red so the page area can be found again
 * on the thumbnail. Dividing that rectangle by four gives the thumbnail pixels where the frame
 * must lie.
 */
#include "core/pictures/UnitUtilsGraphics.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace TestUtilsGraphics {

// A page that fills its rectangle red and remembers where it was drawn.
class TFakePage : public IReportPage
{
public:
    TFakePage(double w, double h) : FWidth(w), FHeight(h) {}
    double PageWidth() const override { return FWidth; }
    double PageHeight() const override { return FHeight; }
    void Draw(QPainter &painter, const QRect &rect) override
    {
        ++Draws;
        Drawn = rect;
        painter.fillRect(rect, QColor(255, 0, 0));
    }
    // Stays 0 while the page has not been drawn, which is how the tests notice a skipped drawing.
    int Draws = 0;
    QRect Drawn;

private:
    double FWidth, FHeight;
};

TEST(ShrinkBitmap4x, AveragesEachFourByFourBlockRoundingDown)
{
    QImage src(8, 4, QImage::Format_RGB888);
    // Red runs from 0 to 15 in each block, which sums to 120. Green differs sharply between the
    // blocks, so mixing neighbours would show. Blue is 17 in the second block except for one 18,
    // giving 16 * 17 + 1 = 273.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            src.setPixelColor(x, y, QColor(y * 4 + (x % 4), x < 4 ? 255 : 0, x < 4 ? 16 : 17 + (x == 7 && y == 3)));
    const QImage dst = ShrinkBitmap4x(src);
    ASSERT_EQ(dst.size(), QSize(2, 1));
    EXPECT_EQ(dst.format(), QImage::Format_RGB888);
    EXPECT_EQ(dst.pixelColor(0, 0), QColor(7, 255, 16));  // 120 / 16 = 7.5 -> 7
    EXPECT_EQ(dst.pixelColor(1, 0), QColor(7, 0, 17));    // 273 / 16 = 17.06 -> 17
    QImage odd(7, 9, QImage::Format_RGB32); // other formats are converted; spare pixels dropped
    odd.fill(QColor(40, 50, 60));
    const QImage small = ShrinkBitmap4x(odd);
    // 7 / 4 = 1 and 9 / 4 = 2, so the last three columns and the last row are left out.
    ASSERT_EQ(small.size(), QSize(1, 2));
    EXPECT_EQ(small.pixelColor(0, 1), QColor(40, 50, 60));
}

struct ThumbCase
{
    double PageW, PageH;
    QSize Thumb;
    QRect Drawn; // on the work bitmap (four times the thumbnail)
};

TEST(DrawPageThumbnail, CentresThePageAndFramesItOnThumbnailAndMask)
{
    // A QRect made from two points includes both corners. The first case is thus 200 wide and 282
    // high around the centre (200, 200): 200 * 297 / 210 = 282.9, half of it cut to 141, giving
    // rows 59 to 340. For landscape, 200 * 210 / 297 = 141.4 gives a half of 70 and rows 130 to
    // 269.
    const ThumbCase cases[] = {
        // A4 portrait on a square thumbnail: 400x400 work, page half the width.
        {210, 297, QSize(100, 100), QRect(QPoint(100, 59), QPoint(299, 340))},
        // A4 landscape.
        {297, 210, QSize(100, 100), QRect(QPoint(100, 130), QPoint(299, 269))},
        // A very tall page on a square thumbnail is fitted by height.
        {100, 500, QSize(100, 100), QRect(QPoint(180, 100), QPoint(219, 299))},
        // Portrait on a wide thumbnail: fitting by width would leave the bitmap.
        {210, 297, QSize(100, 40), QRect(QPoint(172, 40), QPoint(227, 119))},
    };
    for (const ThumbCase &c : cases) {
        // Both qualities must place the page and its frame alike.
        for (int quality : {0, 1}) {
            TFakePage page(c.PageW, c.PageH);
            QImage thumb(c.Thumb, QImage::Format_RGB888);
            thumb.fill(Qt::green);
            QImage mask(c.Thumb, QImage::Format_RGB888);
            // The thumbnail starts green and the mask unfilled, so the white expected around the
            // page has to come from this call.
            DrawPageThumbnail(page, quality, thumb, mask, QColor(Qt::white));
            ASSERT_EQ(page.Draws, 1);
            EXPECT_EQ(page.Drawn, c.Drawn) << c.PageW << 'x' << c.PageH << " q" << quality;
            EXPECT_TRUE(QRect(QPoint(0, 0), c.Thumb * 4).contains(page.Drawn));
            const int l = c.Drawn.left() / 4, t = c.Drawn.top() / 4;
            // right() and bottom() are inclusive, so one is added to make r and b exclusive. In
            // the first case l = 25, t = 14, r = 75 and b = 85, and the last framed pixel is (74,
            // 84).
            const int r = (c.Drawn.right() + 1) / 4, b = (c.Drawn.bottom() + 1) / 4;
            // The frame: black on the edge, page red inside, window colour outside.
            EXPECT_EQ(thumb.pixelColor(l, t), QColor(Qt::black));
            EXPECT_EQ(thumb.pixelColor(r - 1, b - 1), QColor(Qt::black));
            EXPECT_EQ(thumb.pixelColor((l + r) / 2, b - 1), QColor(Qt::black));
            EXPECT_EQ(thumb.pixelColor((l + r) / 2, (t + b) / 2), QColor(255, 0, 0));
            EXPECT_EQ(thumb.pixelColor(0, 0), QColor(Qt::white));
            EXPECT_EQ(mask.pixelColor(l, t), QColor(Qt::black));
            EXPECT_EQ(mask.pixelColor(r - 1, b - 1), QColor(Qt::black));
            // pixelColor needs a position inside the image, so the neighbours of the frame are
            // read only where they exist.
            if (r < c.Thumb.width()) {
                EXPECT_EQ(mask.pixelColor(r, t), QColor(Qt::white));
            }
            if (l > 0) {
                EXPECT_EQ(mask.pixelColor(l - 1, t), QColor(Qt::white));
            }
        }
    }
}

TEST(DrawPageThumbnail, QualityTwoAndSizelessPagesOnlyClearTheMask)
{
    // One case has a good size but quality 2; the others have a zero width and a negative height
    // at qualities that otherwise draw.
    for (const auto &[w, h, quality] : {std::tuple{210.0, 297.0, 2}, std::tuple{0.0, 297.0, 0},
                                        std::tuple{210.0, -1.0, 1}}) {
        TFakePage page(w, h);
        QImage thumb(20, 20, QImage::Format_RGB888);
        thumb.fill(Qt::green);
        QImage mask(20, 20, QImage::Format_RGB888);
        // Black differs from the window colour passed in, so the check below proves that the mask
        // was cleared.
        mask.fill(Qt::black);
        DrawPageThumbnail(page, quality, thumb, mask, QColor(10, 20, 30));
        EXPECT_EQ(page.Draws, 0);
        EXPECT_EQ(mask.pixelColor(10, 10), QColor(10, 20, 30));
        // Only quality 2 is required to leave the thumbnail as it was; for sizeless pages its
        // content is not checked.
        if (quality == 2) {
            EXPECT_EQ(thumb.pixelColor(10, 10), QColor(Qt::green));
        }
    }
}

TEST(StretchDrawAsMetafile, DrawsTheBitmapStretchedIntoTheRectangle)
{
    QImage bitmap(2, 2, QImage::Format_RGB888);
    bitmap.fill(Qt::red);
    QImage canvas(40, 40, QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas pixels are read.
        QPainter p(&canvas);
        // The target covers x 10 to 29 and y 10 to 19, and the 2x2 bitmap must fill it although
        // the size passed last is 100x50.
        StretchDrawAsMetafile(p, QRect(10, 10, 20, 10), bitmap, QSize(100, 50));
    }
    // The red probes lie one pixel inside opposite corners, so rounding at the very edge does not
    // matter; the white ones lie above left, below and to the right.
    EXPECT_EQ(canvas.pixelColor(11, 11), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(28, 18), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(15, 25), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(35, 15), QColor(Qt::white));
}

} // namespace TestUtilsGraphics
