// Shape, picture, readings overview and climate tile items: their settings,
// what they draw (pixels), and how the overview flows over output pages.
#include "ChartTestSupport.h"
#include "ReportTestSupport.h"

#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/pictures/UnitMetafilePainter.h"
#include "core/pictures/UnitVostGraphic.h"
#include "core/export/UnitWmfWriter.h"
#include "platform/UnitTickCount.h"
#include "reports/UnitReportOutput.h"
#include "reports/pages/UnitChartLinearViewMulti.h"
#include "reports/pages/UnitPageItemChartOverview.h"
#include "reports/pages/UnitPageItemClimate.h"
#include "reports/pages/UnitPageItemGraphic.h"
#include "reports/pages/UnitPageItemShape.h"
#include "reports/pages/UnitReport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace ReportItemsTest {

using namespace ChartTestSupport;
using namespace ReportTest;

// A 100 x 100 mm page drawn at 10 pixels per millimetre.
struct TCanvas
{
    // The image has 1000 pixels for the 100 mm set below, so a position in millimetres times ten
    // is its pixel. The checks in this unit rest on that scale.
    TCanvas() : Image(1000, 1000, QImage::Format_RGB32)
    {
        Page.Property(QStringLiteral("PaperSize")).SetAsInteger(0);
        Page.Property(QStringLiteral("PageWidth")).SetAsFloat(100);
        Page.Property(QStringLiteral("PageHeight")).SetAsFloat(100);
        // Without the footer the items are all that marks the page, so a white pixel means that no
        // item drew there.
        Page.Footer = false;
    }
    // Can be called again after a change: each drawing starts from a clean page, and tests rely on
    // pixels turning white again once an item draws less than before.
    void Draw() { DrawPageOnImage(Page, Image); }
    QColor At(int x, int y) const { return Image.pixelColor(x, y); }
    TPage Page;
    QImage Image;
};

// Creates an item on the page and sets its place and size in millimetres. The page holds the item;
// the pointer returned is for changing its settings before the next drawing.
template<class T>
T *Place(TPage &page, double l, double t, double w, double h)
{
    auto *item = page.CreateItem<T>();
    item->Property(QStringLiteral("Left")).SetAsFloat(l);
    item->Property(QStringLiteral("Top")).SetAsFloat(t);
    item->Property(QStringLiteral("Width")).SetAsFloat(w);
    item->Property(QStringLiteral("Height")).SetAsFloat(h);
    return item;
}

QStringList NamesOf(const TPropertyList &list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list[i]->Name();
    return names;
}

TEST(ShapeItem, NewShapeIsABlackOutlinedWhiteRectangle)
{
    TCanvas c;
    auto *shape = Place<TPageItemShape>(c.Page, 10, 10, 20, 10);
    EXPECT_EQ(shape->Name(), QStringLiteral("Shape1"));
    // The number in a new name comes from the items already on the page, so the second shape gets
    // 2.
    EXPECT_EQ(c.Page.CreateItem<TPageItemShape>()->Name(), QStringLiteral("Shape2"));
    EXPECT_EQ(shape->Property(QStringLiteral("LineWidth")).GetAsInteger(), 1);
    EXPECT_EQ(shape->Property(QStringLiteral("FillColor")).GetAsColor(), 0xFFFFFF);
    // The property is stored and looked up as FillColor, while its caption, the text for display,
    // is spelled FillColour. Code must use the first spelling.
    EXPECT_EQ(shape->Property(QStringLiteral("FillColor")).Caption(), QStringLiteral("FillColour"));
    QStringList sorted = NamesOf(shape->Properties());
    QStringList expected = sorted;
    // Compares without regard to case, the order the property list is expected to keep. Sorting a
    // copy and comparing shows that the list was in order already.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(sorted, expected);

    // Colour values hold red in the lowest byte, so 0x0000FF is red and not blue, as the check of
    // the fill shows.
    shape->Property(QStringLiteral("FillColor")).SetAsColor(0x0000FF);
    c.Draw();
    EXPECT_EQ(c.At(100, 150), QColor(Qt::black));   // left edge
    // The item runs from 10 to 30 mm, which is pixels 100 to 299. The right edge is drawn on the
    // last pixel inside, so neighbouring items don't overlap.
    EXPECT_EQ(c.At(299, 150), QColor(Qt::black));   // right edge, inside the item
    EXPECT_EQ(c.At(300, 150), QColor(Qt::white));   // past it
    EXPECT_EQ(c.At(200, 150), QColor(255, 0, 0));   // the fill
}

TEST(ShapeItem, LinesByShapeAndWidth)
{
    // Each case names one pixel that must be black and one that must stay white. The item covers
    // pixels 100 to 599 across and 200 to 299 down, so its middle lines lie at x = 350 and y =
    // 250. At width 3 the line reaches y = 251 but not 247.
    struct Case
    {
        int Shape;
        int Width;
        QPoint Black;
        QPoint White;
    } cases[] = {
        {1, 1, {200, 250}, {200, 248}}, // 10 mm high at 20 mm: the line 5 mm below the top
        {1, 3, {200, 251}, {200, 247}},
        {2, 1, {350, 220}, {340, 220}}, // vertical through the middle of 50 mm from 10 mm
        {3, 1, {595, 201}, {105, 201}}, // rising: top right to bottom left
        {4, 1, {105, 201}, {595, 201}}, // falling: top left to bottom right
        {7, 1, {-1, -1}, {350, 250}},   // no such shape: nothing
    };
    for (const Case &k : cases) {
        TCanvas c;
        auto *shape = Place<TPageItemShape>(c.Page, 10, 20, 50, 10);
        shape->Property(QStringLiteral("Shape")).SetAsInteger(k.Shape);
        shape->Property(QStringLiteral("LineWidth")).SetAsInteger(k.Width);
        c.Draw();
        // A negative x marks a case without a black pixel, used for the shape number that draws
        // nothing.
        if (k.Black.x() >= 0)
            EXPECT_EQ(c.At(k.Black.x(), k.Black.y()), QColor(Qt::black)) << k.Shape << " " << k.Width;
        EXPECT_EQ(c.At(k.White.x(), k.White.y()), QColor(Qt::white)) << k.Shape << " " << k.Width;
    }
}

// Fills the whole image with one blue, which can't be mistaken for the white page or for black
// lines.
QImage TwoColourImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    return image;
}

// Puts the zero byte for a bitmap in front of the BMP data, the form LoadFromText takes; metafiles
// below use a 2 in the same place.
QByteArray PictureText(const QImage &image)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return QByteArray(1, '\0') + bmp;
}

void SetPicture(TPageItem &item, const QByteArray &text)
{
    TVostGraphic picture;
    picture.LoadFromText(text);
    item.Property(QStringLiteral("Graphic")).SetGraphic(picture);
}

// A placeable header in front of what our writer makes: 1 inch = 1000 units.
QByteArray Placeable(const QByteArray &wmf, int w, int h)
{
    // The header has 22 bytes. Left and top of the frame stay zero, as does the reserved field, so
    // just the key, right, bottom and the units per inch are filled in.
    QByteArray b(22, '\0');
    qToLittleEndian<quint32>(0x9AC6CDD7u, b.data());
    qToLittleEndian<qint16>(qint16(w), b.data() + 10);
    qToLittleEndian<qint16>(qint16(h), b.data() + 12);
    qToLittleEndian<quint16>(1000, b.data() + 14);
    // The checksum is the exclusive or of the ten 16-bit words before it, so it must be worked out
    // after the other fields are in place.
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(b.constData() + 2 * i);
    qToLittleEndian<quint16>(sum, b.data() + 20);
    return b + wmf;
}

TEST(GraphicItem, FitsThePictureByAspectAndAlignment)
{
    // A 200 x 100 picture is halved to 100 x 50 to fit the square. Alignment 0 puts it at the top,
    // 4 in the middle with (100 - 50) / 2 = 25 pixels above it, and 8 at the bottom right, where
    // the tall picture of 50 x 100 starts at x = 50.
    const TPixelRect box{0, 0, 100, 100};
    EXPECT_EQ(FitKeepingAspect(box, 200, 100, 0), (TPixelRect{0, 0, 100, 50}));
    EXPECT_EQ(FitKeepingAspect(box, 200, 100, 4), (TPixelRect{0, 25, 100, 75}));
    EXPECT_EQ(FitKeepingAspect(box, 100, 200, 8), (TPixelRect{50, 0, 100, 100}));

    TCanvas c;
    auto *g = Place<TPageItemGraphic>(c.Page, 10, 10, 10, 10); // 100 x 100 pixels
    EXPECT_EQ(g->Name(), QStringLiteral("Graphic1"));
    c.Draw();
    EXPECT_EQ(c.At(150, 150), QColor(Qt::white)); // no picture: nothing
    SetPicture(*g, PictureText(TwoColourImage(200, 100)));
    g->Property(QStringLiteral("Alignment")).SetAsInteger(4);
    c.Draw();
    EXPECT_EQ(c.At(150, 130), QColor(0, 0, 255));
    EXPECT_EQ(c.At(150, 120), QColor(Qt::white)); // 25 pixels below the top: white above
    EXPECT_EQ(c.At(150, 180), QColor(Qt::white));
    // With this setting the picture no longer keeps its proportions and fills the whole item, so
    // places that were white a moment ago turn blue.
    g->Property(QStringLiteral("AspectRatio")).SetAsInteger(1);
    c.Draw();
    EXPECT_EQ(c.At(150, 105), QColor(0, 0, 255));
    EXPECT_EQ(c.At(150, 195), QColor(0, 0, 255));
}

TEST(GraphicItem, BatchPicturesAndThePlaceholderMode)
{
    TCanvas c;
    TBatchList batches;
    auto *g = Place<TPageItemGraphic>(c.Page, 10, 10, 10, 10);
    // Type 1 takes the picture from the page's batch and not from the item's own Graphic. As the
    // page has no batch list yet, the item draws nothing.
    g->Property(QStringLiteral("GraphicType")).SetAsInteger(1);
    c.Draw();
    EXPECT_EQ(c.At(150, 150), QColor(Qt::white)); // no batch: nothing

    TBatchItem *b = batches.Add();
    b->Picture->LoadFromText(PictureText(TwoColourImage(10, 10)));
    c.Page.BatchList = &batches;
    c.Draw();
    EXPECT_EQ(c.At(150, 150), QColor(0, 0, 255));

    // The placeholder takes the place of the batch picture even though there is one. The item
    // covers pixels 100 to 199: its diagonals cross at 150, and at x = 130 they pass y = 130 and
    // 170, so the point at y = 150 stays white.
    c.Page.PlaceholderMode = true;
    c.Draw();
    EXPECT_EQ(c.At(150, 150), QColor(0xC0, 0xC0, 0xC0)); // the crossing diagonals
    EXPECT_EQ(c.At(100, 130), QColor(0xC0, 0xC0, 0xC0)); // the frame
    EXPECT_EQ(c.At(130, 150), QColor(Qt::white));
}

TEST(MetafilePictures, OurRecordsAndBitmapsDrawOthersShowAFrameAndKeepTheirBytes)
{
    TWmfWriter wmf(1000, 1000);
    // No pen, so the rectangle is pure fill and no outline falls on the pixels checked.
    wmf.SetPen(Qt::black, 0, Qt::NoPen);
    wmf.SetBrush(QColor(255, 0, 0));
    wmf.Rectangle(QRect(0, 0, 500, 1000));
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    // The left half is a drawn rectangle and the right half a stretched bitmap, one of each kind
    // of record. On the item, pixels 100 to 299, the two meet at 200, so the checks at 150 and 250
    // lie well inside each half.
    wmf.StretchDIBits(QRect(500, 0, 500, 1000), green);
    const QByteArray good = Placeable(wmf.Bytes(), 1000, 1000);
    EXPECT_TRUE(CanDrawMetafile(good));

    TCanvas c;
    auto *g = Place<TPageItemGraphic>(c.Page, 10, 10, 20, 20);
    g->Property(QStringLiteral("AspectRatio")).SetAsInteger(1);
    SetPicture(*g, QByteArray(1, '\2') + good);
    ASSERT_TRUE(g->Picture() && g->Picture()->IsMetafile());
    c.Draw();
    EXPECT_EQ(c.At(150, 200), QColor(255, 0, 0));
    EXPECT_EQ(c.At(250, 200), QColor(0, 255, 0));

    // An arc record, which is not drawn: a grey frame instead, same bytes.
    QByteArray other = good;
    // The record's size is counted in 16-bit words: 22 bytes make 11, two for the size, one for
    // the function and eight for the arguments.
    QByteArray arc(22, '\0');
    qToLittleEndian<quint32>(11, arc.data());
    qToLittleEndian<quint16>(0x0817, arc.data() + 4);
    // The last six bytes are the record that ends the metafile. The arc has to go before it, or it
    // would lie past the end and not be met.
    other.insert(other.size() - 6, arc);
    EXPECT_FALSE(CanDrawMetafile(other));
    SetPicture(*g, QByteArray(1, '\2') + other);
    // Read before drawing, so that the comparison afterwards shows drawing left the stored picture
    // alone.
    const QByteArray stored = g->Property(QStringLiteral("Graphic")).GetGraphic()->SaveToText();
    c.Draw();
    EXPECT_EQ(c.At(100, 200), QColor(128, 128, 128));
    EXPECT_EQ(c.At(150, 110), QColor(Qt::white));
    EXPECT_EQ(g->Property(QStringLiteral("Graphic")).GetGraphic()->SaveToText(), stored);
    // Leaves out the leading kind byte; the rest must be the metafile exactly as it was given.
    EXPECT_EQ(stored.mid(1), other);
}

// ---- Readings overview ----------------------------------------------------

void FillReadings(TBatchItem &b, int readings, int dateRowsAfter = 0)
{
    // Makes the given number of readings with values from 100 to 149 in turn, followed by rows
    // that hold a date and no reading.
    std::vector<double> values;
    for (int i = 0; i < readings; ++i)
        values.push_back(100 + i % 50);
    FillBatch(b, 0, 0, values);
    // The row count must be taken before the batch grows, as it tells the loop where the added
    // rows begin.
    const int first = b.Rows;
    b.SetRowCount(first + dateRowsAfter);
    for (int i = first; i < b.Rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtDateTime});
        b.SetReading(i, 46000.5);
    }
}

// Lays out the template and gives the Progress of each overview found, in page order: the number
// of the reading each page starts from. One entry stands for one overview on one output page, so
// the length of the result also tells how far the layout went.
std::vector<int> ProgressOfPages(TReport &Template)
{
    TReport out;
    out.Expand(Template);
    // The range includes its last index, hence Count - 1. The items are looked at after the pages
    // have been built.
    out.MaterialisePages(Template, 0, out.Count() - 1);
    std::vector<int> progress;
    for (int i = 0; i < out.Count(); ++i)
        for (int k = 0; k < out.GetPage(i)->Count(); ++k)
            if (auto *o = dynamic_cast<TPageItemChartOverview *>(out.GetPage(i)->GetItem(k)))
                progress.push_back(o->Progress);
    return progress;
}

TEST(ReadingsOverview, DefaultsAndGridLimits)
{
    TPage page;
    auto *o = page.CreateItem<TPageItemChartOverview>();
    EXPECT_EQ(o->Name(), QStringLiteral("ChartOverview1"));
    EXPECT_EQ(o->Property(QStringLiteral("ColumnsPerPage")).GetAsInteger(), 5);
    EXPECT_EQ(o->Property(QStringLiteral("RowsPerPage")).GetAsInteger(), 20);
    EXPECT_EQ(o->Property(QStringLiteral("CellFontSize")).GetAsInteger(), 8);
    EXPECT_EQ(o->Property(QStringLiteral("FontName")).GetAsString(), QStringLiteral("Arial"));
    EXPECT_TRUE(o->Property(QStringLiteral("ShowReadingNumber")).GetAsBoolean());
    // Values outside the range are brought to the nearest limit as they are set: 0 rows become 1
    // and 5000 columns become 1000. Reading the property back gives the limited value.
    o->Property(QStringLiteral("RowsPerPage")).SetAsInteger(0);
    o->Property(QStringLiteral("ColumnsPerPage")).SetAsInteger(5000);
    EXPECT_EQ(o->Property(QStringLiteral("RowsPerPage")).GetAsInteger(), 1);
    EXPECT_EQ(o->Property(QStringLiteral("ColumnsPerPage")).GetAsInteger(), 1000);
}

TEST(ReadingsOverview, OneBatchFlowsOverPagesOfItsGrid)
{
    // The default grid holds 5 x 20 = 100 readings, so 230 of them start pages at 0, 100 and 200.
    // A batch without readings still gets its one page.
    struct Case
    {
        int Readings;
        int DateRowsAfter;
        std::vector<int> Progress;
    } cases[] = {
        {230, 0, {0, 100, 200}},
        {100, 10, {0}}, // date rows after the last reading make no page
        {0, 0, {0}},
    };
    for (const Case &k : cases) {
        TBatchList batches;
        FillReadings(*batches.Add(), k.Readings, k.DateRowsAfter);
        TReport Template;
        TPage *t = Template.AddPage();
        t->BatchList = &batches;
        Place<TPageItemChartOverview>(*t, 10, 10, 150, 200);
        EXPECT_EQ(ProgressOfPages(Template), k.Progress) << k.Readings;
    }
}

TEST(ReadingsOverview, SeveralBatchColumnsRepeatUntilTheLongestIsShown)
{
    TBatchList batches;
    for (int n : {30, 25, 40})
        FillReadings(*batches.Add(), n);
    TReport Template;
    TPage *t = Template.AddPage();
    t->BatchList = &batches;
    t->Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(3);
    // The index of the last batch counts from 0, so 2 takes in all three batches.
    t->LastBatchIndex = 2;
    Place<TPageItemChartOverview>(*t, 10, 10, 150, 200);
    // With three batch columns a page shows 20 rows of each batch, not 100 readings of one. The
    // longest batch has 40 readings and needs two pages, starting at 0 and 20.
    EXPECT_EQ(ProgressOfPages(Template), (std::vector<int>{0, 20}));
}

TEST(ReadingsOverview, RowsAlignByReadingOrByTime)
{
    // Layout 1: a date row in one batch gets a grid row of its own.
    TBatchList plain;
    FillReadings(*plain.Add(), 4);
    TBatchItem *withDate = plain.Add();
    FillReadings(*withDate, 4);
    withDate->SetReadingType(2, TReadingTypeSet{rtDateTime});
    // One cursor for each batch, counting the rows already taken. The list starts empty and is
    // passed back in unchanged for every step, as it is what carries the walk forward.
    std::vector<int> cursors;
    bool reading = false;
    std::vector<bool> kinds;
    std::vector<std::vector<int>> after;
    while (TChartLinearViewMulti::StepByReading(plain, cursors, reading)) {
        kinds.push_back(reading);
        after.push_back(cursors);
    }
    EXPECT_EQ(kinds, (std::vector<bool>{true, true, false, true, true}));
    // In the third step the second batch moves past its date row while the first one waits, giving
    // 2 and 3. The readings after it then share grid rows again, and the last step shows the first
    // batch's fourth reading alone.
    EXPECT_EQ(after[2], (std::vector<int>{2, 3}));

    // Layout 2: 10:00 and 10:01 in one, 10:01 in the other.
    TBatchList timed;
    // Times are counted in days, so ten hours are 10/24 and one minute is 1/1440.
    const TDateTime ten = 46000 + 10.0 / 24;
    const TDateTime tenOne = ten + 1.0 / 1440;
    for (const std::vector<TDateTime> &times : {std::vector<TDateTime>{ten, tenOne}, std::vector<TDateTime>{tenOne}}) {
        TBatchItem *b = timed.Add();
        FillReadings(*b, int(times.size()));
        b->TimeStampedReadings = true;
        for (size_t i = 0; i < times.size(); ++i)
            b->SetTimeStamp(int(i), times[i]);
    }
    // The cursors still stand at the end of the first walk; emptying them starts a new one for
    // other batches.
    cursors.clear();
    TDateTime t = 0;
    ASSERT_TRUE(TChartLinearViewMulti::StepByTime(timed, cursors, t));
    EXPECT_EQ(t, ten);
    // The first step takes the earliest time, which the first batch alone has, so the other cursor
    // stays at 0. The next time is found in both, and both move on.
    EXPECT_EQ(cursors, (std::vector<int>{1, 0}));
    ASSERT_TRUE(TChartLinearViewMulti::StepByTime(timed, cursors, t));
    EXPECT_EQ(t, tenOne);
    EXPECT_EQ(cursors, (std::vector<int>{2, 1}));
    EXPECT_FALSE(TChartLinearViewMulti::StepByTime(timed, cursors, t));
}

TEST(ReadingsOverview, CellColoursFollowTheLimits)
{
    TBatchList batches;
    TBatchItem *b = batches.Add();
    // Three counted readings followed by a cancelled one. At 400 it lies above the limit of 200,
    // so its white cell shows that cancelled rows are left out of the colouring, not that the
    // value was within.
    FillBatch(*b, 0, 0, {100, 300, 150}, {400});
    SetShownLimits(*b, false, 0, true, 200);
    TCanvas c;
    c.Page.BatchList = &batches;
    auto *o = Place<TPageItemChartOverview>(c.Page, 0, 0, 100, 50); // 1000 x 500 pixels
    o->Property(QStringLiteral("ColumnsPerPage")).SetAsInteger(1);
    o->Property(QStringLiteral("RowsPerPage")).SetAsInteger(4);
    o->Property(QStringLiteral("CellColor")).SetAsBoolean(true);
    c.Draw();
    // Rows of 100 pixels under a 100-pixel header; the value area's right part.
    EXPECT_EQ(c.At(980, 150), QColor(0, 255, 0));
    EXPECT_EQ(c.At(980, 250), QColor(255, 0, 0));
    EXPECT_EQ(c.At(980, 350), QColor(0, 255, 0));
    EXPECT_EQ(c.At(980, 450), QColor(Qt::white)); // cancelled: not coloured
    EXPECT_EQ(c.At(0, 300), QColor(Qt::black));   // the frame
}

// ---- Climate tile ---------------------------------------------------------

TEST(ClimateTile, RowsByTheNewestCountedReading)
{
    // A cancelled reading is added after the shown ones and is therefore the newest row. In the
    // case of 25 and a cancelled 5, the 5 would be within the limit of 20, but it is skipped and
    // the 25 decides. Without a counted reading the batch is within its limits.
    struct Case
    {
        std::vector<double> Shown;
        std::vector<double> Cancelled;
        bool HighApplied;
        bool Ok;
    } cases[] = {
        {{10, 20}, {}, true, true},    // equal to the limit at resolution: within
        {{10, 21}, {}, true, false},
        {{25, 10}, {}, true, true},    // only the newest counts
        {{25}, {5}, true, false},      // a cancelled newest row is skipped
        {{}, {}, true, true},
        {{99}, {}, false, true},       // no limits applied: always within
    };
    for (const Case &k : cases) {
        TBatchItem b;
        FillBatch(b, 0, 0, k.Shown, k.Cancelled);
        SetShownLimits(b, false, 0, k.HighApplied, 20);
        EXPECT_EQ(TPageItemClimate::BatchWithinLimits(b), k.Ok) << k.Shown.size();
    }
}

TEST(ClimateTile, ColumnsBandsAndFrame)
{
    TCanvas c;
    // 24 mm = 240 pixels wide: a left column of 80, rows over the other 160.
    auto *tile = Place<TPageItemClimate>(c.Page, 10, 10, 24, 40);
    // The tile shows the batches of its own file item, not the page's batch list as the overview
    // does, so they are added here.
    TBatchList *batches = tile->FileItem->Batches();
    TBatchItem *humidity = batches->Add();
    FillBatch(*humidity, 0, 0, {50});
    humidity->Description = QStringLiteral("RH");
    TBatchItem *air = batches->Add();
    FillBatch(*air, 0, 0, {30});
    // The reading of 30 lies above the limit of 20. Humidity gets no limits here and stays within,
    // so the tile has one row of each kind.
    SetShownLimits(*air, false, 0, true, 20);
    tile->LastUpdate = GetTickCount32() - 10000;
    c.Draw();
    // The page has 10 pixels per millimetre, which is 254 per inch. The band is twice the
    // truncated value of 254 x 6 / 72 = 21.17, so 42 pixels, and the first row is checked at y =
    // 144.
    const int q = 2 * static_cast<int>(std::trunc(254.0 * 6 / 72)); // header band at 254 pixels per inch
    const int rowTop = 100 + q + 2;
    EXPECT_EQ(c.At(100 + 80, rowTop), QColor(0, 128, 0));       // green band starts at the column
    EXPECT_EQ(c.At(100 + 79, rowTop), QColor(Qt::white));
    const QColor end = c.At(100 + 80 + 127, rowTop);
    // The green fades from left to right. A tolerance of 6 allows for small rounding differences
    // in the colour steps.
    EXPECT_NEAR(end.red(), 163, 6);
    EXPECT_NEAR(end.green(), 231, 6);
    // Two bands of 42 come off the height of 400, and the rest is shared by two rows of 158
    // pixels. The second row thus begins at 300 and is checked at 302.
    const int secondRow = 100 + q + (400 - 2 * q) / 2 + 2;
    EXPECT_EQ(c.At(100 + 80, secondRow), QColor(255, 0, 0)); // out of limits: red
    // One batch out of limits is enough to turn the frame red, even though the first row is green.
    EXPECT_EQ(c.At(100 + 120, 100), QColor(255, 0, 0));      // so the frame is red
    EXPECT_EQ(tile->Name(), QStringLiteral("Memo1"));
}

// The state icon's fuchsia is its transparent colour: the header band shows
// through it, and only the picture drawn on it is seen.
TEST(ClimateTile, TheStateIconsKeyColourIsSeeThrough)
{
    TCanvas c;
    auto *tile = Place<TPageItemClimate>(c.Page, 10, 10, 24, 40);
    tile->LastUpdate = GetTickCount32() - 10000;
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(QColor(255, 0, 255));
    // Paints a black square on a quarter of the icon. The temporary painter ends with the
    // statement, so the image is finished before it is handed to the tile.
    QPainter(&icon).fillRect(0, 0, 8, 8, Qt::black);
    tile->StateIcon = icon;
    c.Draw();
    const int q = 2 * static_cast<int>(std::trunc(254.0 * 6 / 72));
    int fuchsia = 0, black = 0;
    for (int y = 100; y < 100 + q; ++y)
        for (int x = 100; x < 100 + 80; ++x) {
            const QColor px = c.At(x, y);
            // Tests for a range of colours, not the exact key, so that pixels blended while the
            // icon is scaled count as well.
            fuchsia += px.red() > 200 && px.green() < 80 && px.blue() > 200;
            black += px == QColor(Qt::black);
        }
    EXPECT_EQ(fuchsia, 0);
    // Some black must be there; otherwise an icon that was not drawn at all would pass the check
    // for fuchsia.
    EXPECT_GT(black, 20);
}

} // namespace ReportItemsTest
