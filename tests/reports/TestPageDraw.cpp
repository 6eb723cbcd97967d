// Pages drawn into images at two resolutions: positions in millimetres land
// on the pixels that truncation gives, whatever the resolution.
#include "core/pictures/UnitUtilsGraphics.h"
#include "tests/reports/ReportTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ReportTest::AddBox;

namespace TestPageDrawImpl {

const QRgb PageRed = qRgb(255, 0, 0);
const QRgb PageBlue = qRgb(0, 0, 255);
const QRgb PageWhite = qRgb(255, 255, 255);

// A custom 100 x 80 mm page with two boxes: red at (10, 20) 30 x 15, blue at
// (55.5, 40.25) 20.3 x 10.7.
void MakePage(TPage &page)
{
    page.Property(QStringLiteral("PaperSize")).SetAsInteger(0);
    page.Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    page.Property(QStringLiteral("PageWidth")).SetAsFloat(100);
    page.Property(QStringLiteral("PageHeight")).SetAsFloat(80);
    AddBox(page, 10, 20, 30, 15);
    AddBox(page, 55.5, 40.25, 20.3, 10.7)->Property(QStringLiteral("FillColour")).SetAsColor(0x00FF0000);
    page.Footer = false;
}

// Every pixel inside [l, r) x [t, b) has the colour, and the ring of pixels
// just outside does not.
void ExpectBox(const QImage &image, int l, int t, int r, int b, QRgb colour)
{
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            ASSERT_EQ(image.pixel(x, y), colour) << x << "," << y;
    for (int x = l; x < r; ++x) {
        EXPECT_NE(image.pixel(x, t - 1), colour) << x;
        EXPECT_NE(image.pixel(x, b), colour) << x;
    }
    for (int y = t; y < b; ++y) {
        EXPECT_NE(image.pixel(l - 1, y), colour) << y;
        EXPECT_NE(image.pixel(r, y), colour) << y;
    }
}

} // namespace TestPageDrawImpl

using namespace TestPageDrawImpl;

TEST(PageDraw, ItemsLandOnTruncatedPixelsAtTwoResolutions)
{
    struct Case
    {
        double PixelsPerMm;
        int Offset; // the page's corner inside the image
    };
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    for (const Case c : {Case{4.0, 0}, Case{300 / 25.4, 7}}) {
        SCOPED_TRACE(c.PixelsPerMm);
        TPage page;
        MakePage(page);
        const int w = static_cast<int>(100 * c.PixelsPerMm);
        const int h = static_cast<int>(80 * c.PixelsPerMm);
        QImage image(w + 2 * c.Offset, h + 2 * c.Offset, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            page.Draw(painter, QRect(c.Offset, c.Offset, w, h));
        }
        // Through a PNG file, as a page exported as an image is seen.
        const QString png = Dir.filePath(QStringLiteral("page-%1.png").arg(w));
        ASSERT_TRUE(image.save(png));
        ASSERT_TRUE(image.load(png));
        const double sx = double(w) / 100;
        const double sy = double(h) / 80;
        auto px = [&](double mm) { return c.Offset + static_cast<int>(mm * sx); };
        auto py = [&](double mm) { return c.Offset + static_cast<int>(mm * sy); };
        ExpectBox(image, px(10), py(20), px(40), py(35), PageRed);
        ExpectBox(image, px(55.5), py(40.25), px(55.5 + 20.3), py(40.25 + 10.7), PageBlue);
        // The page is white to its edges and not beyond.
        EXPECT_EQ(image.pixel(c.Offset, c.Offset), PageWhite);
        EXPECT_EQ(image.pixel(c.Offset + w - 1, c.Offset + h - 1), PageWhite);
        if (c.Offset > 0) {
            EXPECT_EQ(image.pixel(c.Offset - 1, c.Offset), qRgb(0, 0, 0));
            EXPECT_EQ(image.pixel(c.Offset + w, c.Offset + h - 1), qRgb(0, 0, 0));
        }
        EXPECT_TRUE(page.AllComplete()); // drawing completes the items
        EXPECT_EQ(page.Canvas(), nullptr);
    }
}

TEST(PageDraw, GridFooterAndSelection)
{
    TPage page;
    MakePage(page);
    page.Footer = true;
    page.SetGrid(true);
    page.SetGridSpacing(10);
    page.GetItem(0)->SetSelected(true);
    QImage image(400, 320, QImage::Format_RGB32); // 4 pixels per millimetre
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        page.Draw(painter, image.rect());
    }
    const QRgb silver = qRgb(192, 192, 192);
    // Grid lines every 10 mm, under the items.
    EXPECT_EQ(image.pixel(0, 5), silver);
    EXPECT_EQ(image.pixel(200, 5), silver);
    EXPECT_EQ(image.pixel(5, 40), silver);
    EXPECT_EQ(image.pixel(1, 5), PageWhite);
    // Handles invert what lies under them: red becomes cyan at the corners.
    EXPECT_EQ(image.pixel(40, 80), qRgb(0, 255, 255));
    EXPECT_EQ(image.pixel(159, 139), qRgb(0, 255, 255));
    EXPECT_EQ(image.pixel(100, 100), PageRed);
    // The footer: grey text on a white box around the line 10 mm above the bottom.
    int grey = 0;
    for (int y = 240; y < 300; ++y)
        for (int x = 100; x < 300; ++x)
            grey += image.pixel(x, y) == qRgb(128, 128, 128);
    EXPECT_GT(grey, 20);
}

// The thumbnail helper of the folder lists draws real pages through the
// page interface.
TEST(PageDraw, ThumbnailsShowThePage)
{
    TPage page;
    MakePage(page); // 100 x 80 mm: 25 x 20 pixels centred in a 50 x 50 thumbnail
    QImage thumbnail(50, 50, QImage::Format_RGB888);
    QImage mask(50, 50, QImage::Format_RGB888);
    DrawPageThumbnail(page, 0, thumbnail, mask);
    // Red box at 10..40 mm across, 20..35 mm down: pixels 15..22 x 20..23.
    EXPECT_EQ(thumbnail.pixel(18, 21), PageRed);
    EXPECT_EQ(thumbnail.pixel(34, 18), PageWhite);
    EXPECT_EQ(mask.pixel(25, 25), qRgb(0, 0, 0));
    EXPECT_EQ(mask.pixel(25, 2), qRgb(255, 255, 255));
    EXPECT_EQ(page.Canvas(), nullptr); // no painter left behind
}
