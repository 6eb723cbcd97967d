// The chart page items: their properties, names, registration, and what
// they draw from the page's batches and the program settings.
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchList.h"
#include "core/xml/GmXml.h"
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/charts/UnitPageItemChartHistogram.h"
#include "reports/charts/UnitPageItemChartLogNormal.h"
#include "reports/charts/UnitPageItemChartPie.h"
#include "reports/charts/UnitPageItemChartRun.h"
#include "tests/reports/ChartTestSupport.h"
#include "tests/reports/ReportTestSupport.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace ChartTestSupport;

namespace TestChartPageItemsImpl {

// One property a chart item should have. The value sits in a QVariant because booleans, font
// names, colours and numbers share one list; Kind decides how ExpectProperties reads it back.
struct TExpected
{
    const char *name;
    TPropertyKind kind;
    QVariant value;
    const char *caption;
};

// Looks up each expected property by name and compares kind, value and caption. Properties missing
// from the list are not reported, so a test can check the shared ones and a chart's own ones in
// two calls.
void ExpectProperties(const TPageItem &item, const std::vector<TExpected> &expected)
{
    for (const TExpected &e : expected) {
        const TProperty *p = item.Properties().FindProperty(QString::fromLatin1(e.name));
        // The assertion leaves only this helper, before the null pointer would be read; the
        // calling test goes on with its next item.
        ASSERT_NE(p, nullptr) << item.ClassName().toStdString() << " " << e.name;
        EXPECT_EQ(p->Kind(), e.kind) << e.name;
        // Colours, list choices and plain integers share the last branch: 0xC0C0C0 and list index
        // 0 are both compared as integers.
        if (e.kind == pkBoolean)
            EXPECT_EQ(p->GetAsBoolean(), e.value.toBool()) << e.name;
        else if (e.kind == pkFontName)
            EXPECT_EQ(p->GetAsString(), e.value.toString()) << e.name;
        else
            EXPECT_EQ(p->GetAsInteger(), e.value.toInt()) << e.name;
        EXPECT_EQ(p->Caption(), QString::fromUtf8(e.caption)) << e.name;
    }
    // Sorted by name, without letter case.
    for (int i = 1; i < item.Properties().Count(); ++i)
        EXPECT_LE(item.Properties().GetItem(i - 1)->Name().compare(item.Properties().GetItem(i)->Name(), Qt::CaseInsensitive), 0)
            << item.Properties().GetItem(i)->Name().toStdString();
}

// A 200 x 150 mm page drawn at 4 pixels per millimetre, with its batches.
struct TChartPage
{
    TPage Page;
    TBatchList Batches;
    // 800 / 200 mm and 600 / 150 mm both give 4 pixels per millimetre. The tests turn millimetres
    // into pixel rectangles with that factor, so image size and page size must change together.
    QImage Image{800, 600, QImage::Format_RGB32};

    TChartPage()
    {
        Page.Property(QStringLiteral("PaperSize")).SetAsInteger(0);
        Page.Property(QStringLiteral("PageOrientation")).SetAsInteger(2);
        Page.Property(QStringLiteral("PageWidth")).SetAsFloat(200);
        Page.Property(QStringLiteral("PageHeight")).SetAsFloat(150);
        Page.Footer = false;
        Page.BatchList = &Batches;
    }
    // The count already includes the new batch when the name is made, so batch index 0 is "B1" and
    // index 1 is "B2". The run chart titles are checked against these names.
    TBatchItem *AddBatch(std::uint8_t units, const std::vector<double> &values)
    {
        TBatchItem *b = Batches.Add();
        FillBatch(*b, units, 0, values);
        b->Name = QStringLiteral("B%1").arg(Batches.Count());
        return b;
    }
    // Takes millimetres, as the page does: 10, 10, 90, 60 covers the pixels from (40, 40), 360
    // wide and 240 high. Tests keep the returned pointer to read the item's chart after Draw.
    template<class T>
    T *AddChart(double l, double t, double w, double h)
    {
        T *item = Page.CreateItem<T>();
        item->Property(QStringLiteral("Left")).SetAsFloat(l);
        item->Property(QStringLiteral("Top")).SetAsFloat(t);
        item->Property(QStringLiteral("Width")).SetAsFloat(w);
        item->Property(QStringLiteral("Height")).SetAsFloat(h);
        return item;
    }
    // With TESSALY_CHART_SHOTS set, a named drawing is saved there too.
    void Draw(const char *shot = nullptr)
    {
        // Magenta marks pixels that the page leaves unpainted; a test can then tell them from the
        // white of the paper.
        Image.fill(Qt::magenta);
        {
            // The inner block ends the painter before the image is saved or its pixels are read.
            QPainter p(&Image);
            Page.SetCanvas(&p);
            Page.SetPageRect({0, 0, 800, 600});
            Page.Draw();
            // The canvas is taken away while the painter still exists, so the page keeps no
            // pointer to a destroyed one.
            Page.SetCanvas(nullptr);
        }
        const QByteArray folder = qgetenv("TESSALY_CHART_SHOTS");
        if (shot && !folder.isEmpty())
            Image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(shot) + QStringLiteral(".png"));
    }
    // QRect's right() and bottom() are the last pixels inside, hence the <= in both loops: a 352 x
    // 232 rectangle gives at most 81664. Only exact matches count, so blended edge pixels are left
    // out. The rectangle must lie within the image.
    int CountColour(const QRect &r, QColor colour) const
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += Image.pixelColor(x, y) == colour ? 1 : 0;
        return n;
    }
};

// Sets a program setting for one scope, then empties it again.
struct TSettingScope
{
    // Changes a setting that the whole program shares, so it also reaches charts created earlier,
    // at their next drawing.
    TSettingScope(const char *name, int value) : FName(QString::fromLatin1(name))
    {
        Settings().GetSetting(FName)->SetAsInteger(value);
    }
    // Runs on an early return from a failed assertion too, so later tests do not inherit the
    // value. It writes an empty value, not the earlier one: use it for settings that start out
    // empty, and do not nest two scopes on one name.
    ~TSettingScope() { Settings().GetSetting(FName)->SetValue(TSettingsValue{}); }
    QString FName;
};

} // namespace TestChartPageItemsImpl

using namespace TestChartPageItemsImpl;

TEST(ChartPageItems, PropertiesAndNames)
{
    TPage page;
    // Checked on each of the four chart classes; what a class adds is listed at its own call
    // below.
    const std::vector<TExpected> common = {
        {"FontName", pkFontName, QStringLiteral("Arial"), "FontName"},
        {"3D", pkBoolean, true, "3D"},
        {"ShowLegend", pkBoolean, true, "ShowLegend"},
    };
    auto *histogram = page.CreateItem<TPageItemChartHistogram>();
    ExpectProperties(*histogram, common);
    ExpectProperties(*histogram, {{"Grid", pkBoolean, true, "Grid"},
                                  {"BarColor", pkColor, 0xC0C0C0, "BarColor"},
                                  {"BarGap", pkBoolean, true, "BarGap"},
                                  {"ShowMarkFrame", pkBoolean, true, "ShowMarkFrame"},
                                  {"BatchColumnNumber", pkInteger, 1, "BatchColumnNumber"}});
    auto *logNormal = page.CreateItem<TPageItemChartLogNormal>();
    ExpectProperties(*logNormal, common);
    ExpectProperties(*logNormal, {{"Grid", pkBoolean, true, "Grid"},
                                  {"PointColor", pkColor, 0xC0C0C0, "PointColour"},
                                  {"ShowPercentages", pkBoolean, true, "ShowPercentages"}});
    auto *pie = page.CreateItem<TPageItemChartPie>();
    ExpectProperties(*pie, common);
    ExpectProperties(*pie, {{"ColourSegments", pkBoolean, true, "ColourSegments"},
                            {"CirclePie", pkBoolean, true, "CirclePie"},
                            {"ShowLabels", pkBoolean, true, "ShowLabels"}});
    // The pie has no axes to draw a grid on, so the property must be absent, not merely false.
    EXPECT_EQ(pie->Properties().FindProperty(QStringLiteral("Grid")), nullptr);
    auto *run = page.CreateItem<TPageItemChartRun>();
    ExpectProperties(*run, common);
    ExpectProperties(*run, {{"Grid", pkBoolean, true, "Grid"},
                            {"ChartType", pkList, 0, "ChartType"},
                            {"ColourLines", pkBoolean, true, "ColourLines"},
                            {"ShowMean", pkBoolean, true, "ShowMean"},
                            {"ChartAllPageBatches", pkBoolean, false, "ChartAllPageBatches"},
                            {"ShowReasonable", pkBoolean, true, "Reasonable Limit"}});
    // The stored value is an index into this list, so the order matters: 0 is "Line" and 1 is
    // "Bar". Swapping them would change the meaning of saved pages.
    EXPECT_EQ(run->Property(QStringLiteral("ChartType")).Options(), (QStringList{QStringLiteral("Line"), QStringLiteral("Bar")}));

    // Numbering runs separately for each class: four charts on one page, and each is number 1.
    EXPECT_EQ(histogram->Name(), QStringLiteral("ChartHistogram1"));
    EXPECT_EQ(logNormal->Name(), QStringLiteral("ChartLogNormal1"));
    EXPECT_EQ(pie->Name(), QStringLiteral("ChartPie1"));
    EXPECT_EQ(run->Name(), QStringLiteral("ChartRun1"));
    // Numbers 1 and 3 taken: the next is 4.
    page.CreateItem<TPageItemChartHistogram>()->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("ChartHistogram3"));
    // The gap at 2 is not filled, and the number is not simply the item count plus one, which
    // would give 3 and clash with the renamed chart.
    EXPECT_EQ(page.CreateItem<TPageItemChartHistogram>()->Name(), QStringLiteral("ChartHistogram4"));
}

TEST(ChartPageItems, RegisteredByClassName)
{
    // Must come before the lookups, which find the classes by their registered names.
    RegisterChartPageItems();
    TPage page;
    for (const char *name : {"TPageItemChartHistogram", "TPageItemChartLogNormal", "TPageItemChartPie", "TPageItemChartRun"}) {
        ASSERT_TRUE(IsPageItemClassRegistered(QString::fromLatin1(name))) << name;
        TPageItem *item = CreatePageItem(QString::fromLatin1(name), page);
        EXPECT_EQ(item->ClassName(), QString::fromLatin1(name));
    }
    // The page keeps its items in creation order, so index 3 is the last name of the loop. The
    // cast checks the real type, where ClassName() only checks the text.
    EXPECT_NE(dynamic_cast<TPageItemChartRun *>(page.GetItem(3)), nullptr);
}

TEST(ChartPageItems, DrawTheirBatchIntoTheirRectangle)
{
    TChartPage cp;
    cp.AddBatch(buMicrons, {95, 100, 105, 101, 99});
    auto *histogram = cp.AddChart<TPageItemChartHistogram>(10, 10, 90, 60);
    auto *logNormal = cp.AddChart<TPageItemChartLogNormal>(105, 10, 90, 60);
    auto *pie = cp.AddChart<TPageItemChartPie>(10, 80, 90, 60);
    auto *run = cp.AddChart<TPageItemChartRun>(105, 80, 90, 60);
    // With the automatic colours off, the pie paints its slices in fixed greys, which the pixel
    // counts below can look for.
    pie->Property(QStringLiteral("ColourSegments")).SetAsBoolean(false);
    run->Property(QStringLiteral("ColourLines")).SetAsBoolean(false);
    cp.Draw("page-charts");
    // Millimetres times 4: the pie's top of 80 mm becomes 320 and its width of 90 mm becomes 360.
    const QRect histogramRect(40, 40, 360, 240), pieRect(40, 320, 360, 240);
    // Silver bars inside the histogram's rectangle, the pie's greys in its.
    EXPECT_GT(cp.CountColour(histogramRect, QColor(192, 192, 192)), 500);
    // 240 is the first grey, given to the largest slice.
    EXPECT_GT(cp.CountColour(pieRect, QColor(240, 240, 240)), 500);
    // Charts stay inside their rectangles: the page between them is white.
    EXPECT_EQ(cp.Image.pixelColor(410, 300), QColor(Qt::white));
    EXPECT_EQ(cp.CountColour(QRect(0, 0, 800, 600), QColor(Qt::magenta)), 0);
    for (const TPageItem *item : {static_cast<TPageItem *>(histogram), static_cast<TPageItem *>(logNormal),
                                  static_cast<TPageItem *>(pie), static_cast<TPageItem *>(run)})
        EXPECT_TRUE(item->Complete);
    // The models were built from the batch; no batch data stays behind.
    EXPECT_EQ(int(histogram->Chart().Model().Series[0].Points.size()), ComputeBinLayout(*cp.Batches.GetItem(0), 3)->BinCount);
    EXPECT_EQ(histogram->Chart().Batch.Rows, 0);
    EXPECT_TRUE(histogram->Chart().Batch.Name.isEmpty());
    EXPECT_EQ(logNormal->Chart().Batch.Rows, 0);
    EXPECT_EQ(pie->Chart().Batch.Rows, 0);
    EXPECT_EQ(run->Chart().Batches.Count(), 0);
    EXPECT_EQ(run->Chart().Model().Series[0].Points.size(), 5u);
    EXPECT_EQ(run->Chart().PixelsPerInch, 102); // 800 / 200 mm * 25.4 = 101.6
    // The pie judged its labels on its 800 x 533 canvas.
    EXPECT_TRUE(pie->Chart().Slices().MarksVisible);
}

TEST(ChartPageItems, ColumnOutsideTheBatchRangeDrawsOnlyThePlacingOutline)
{
    TChartPage cp;
    cp.AddBatch(buMicrons, {95, 100, 105});
    auto *histogram = cp.AddChart<TPageItemChartHistogram>(10, 10, 90, 60);
    // Columns count from 1, so 2 asks for a second batch where the page has one.
    histogram->Property(QStringLiteral("BatchColumnNumber")).SetAsInteger(2);
    auto *run = cp.AddChart<TPageItemChartRun>(105, 10, 90, 60);
    run->Property(QStringLiteral("BatchColumnNumber")).SetAsInteger(5);
    histogram->Placing = true;
    cp.Draw();
    // The item's rectangle of (40, 40), 360 x 240, less 4 pixels on each side, so that the placing
    // outline is not counted.
    const QRect inside(44, 44, 352, 232);
    EXPECT_EQ(cp.CountColour(inside, QColor(Qt::white)), inside.width() * inside.height());
    EXPECT_EQ(cp.Image.pixelColor(40, 100), QColor(Qt::black)) << "the outline while placing";
    const QRect runInside(424, 44, 352, 232);
    EXPECT_EQ(cp.CountColour(runInside, QColor(Qt::white)), runInside.width() * runInside.height());
    // An item with nothing to show still counts as complete.
    EXPECT_TRUE(histogram->Complete);

    // A page without a batch list: nothing either.
    TChartPage bare;
    bare.Page.BatchList = nullptr;
    bare.AddChart<TPageItemChartPie>(10, 10, 90, 60);
    bare.Draw();
    // White and not magenta: the page itself is still painted, and the chart adds nothing to it.
    EXPECT_EQ(bare.CountColour(QRect(0, 0, 800, 600), QColor(Qt::white)), 800 * 600);
}

TEST(ChartPageItems, RunChartOfAllPageBatches)
{
    TChartPage cp;
    cp.AddBatch(buMicrons, {1, 2, 3});
    cp.AddBatch(buMicrons, {100, 120, 110, 130});
    cp.AddBatch(buMils, {4, 5});
    cp.AddBatch(buMils, {6, 7, 8});
    cp.AddBatch(buMicrons, {9, 9});
    // Both ends are included: indexes 1 to 3 take in B2, B3 and B4, while B1 and B5 stay out.
    cp.Page.FirstBatchIndex = 1;
    cp.Page.LastBatchIndex = 3;
    auto *run = cp.AddChart<TPageItemChartRun>(10, 10, 180, 120);
    run->Property(QStringLiteral("ChartAllPageBatches")).SetAsBoolean(true);
    cp.Draw();
    // Read before the next Draw, which builds the model anew.
    const TChartModel &m = run->Chart().Model();
    ASSERT_EQ(m.VerticalAxes.size(), 2u) << "one axis per unit";
    // The batches' own lines come first in the series, in page order, and the means follow them.
    EXPECT_EQ(m.Series[0].Title, QStringLiteral("B2 (µm)"));
    EXPECT_EQ(m.Series[1].Title, QStringLiteral("B3 (mils)"));
    EXPECT_EQ(m.Series[2].Title, QStringLiteral("B4 (mils)"));
    EXPECT_EQ(m.Series.size(), 6u) << "three batches and their means, no limit lines";

    // Without the switch only the item's own column: batch index 1.
    run->Property(QStringLiteral("ChartAllPageBatches")).SetAsBoolean(false);
    cp.Draw();
    // The column is counted from the page's first batch: first index 1 plus column 1 less 1 gives
    // index 1, which is "B2".
    EXPECT_EQ(run->Chart().Model().Series[0].Title, QStringLiteral("B2 (µm)"));
    EXPECT_EQ(run->Chart().Model().Series.size(), 7u) << "one batch, its mean and five limit lines";
}

TEST(ChartPageItems, StoredChartTypeAndSettingsReachTheDrawing)
{
    // A page saved with "ChartType" 1 and read back draws bars.
    TChartPage cp;
    cp.AddBatch(buMicrons, {95, 100, 105});
    cp.AddChart<TPageItemChartRun>(10, 10, 90, 60)->Property(QStringLiteral("ChartType")).SetAsInteger(1);
    cp.AddChart<TPageItemChartHistogram>(105, 10, 90, 60);
    cp.AddChart<TPageItemChartPie>(10, 80, 90, 60);
    TGmXML doc;
    cp.Page.SaveToXml(doc.Nodes(), false);
    TChartPage loaded;
    // The batches belong to the test's page holder and not to the page, so the loaded page needs
    // its own before it can draw.
    loaded.AddBatch(buMicrons, {95, 100, 105});
    loaded.Page.LoadFromXml(doc.Nodes(), true, false);
    ASSERT_EQ(loaded.Page.Count(), 3);
    auto *run = dynamic_cast<TPageItemChartRun *>(loaded.Page.GetItem(0));
    ASSERT_NE(run, nullptr);
    // Drawing comes first because it builds the model that the next check reads.
    loaded.Draw();
    EXPECT_EQ(run->Chart().Model().Series[0].Kind, TChartSeriesKind::Bar);

    // "NumberOfSdev" moves the sigma lines and the bin range at the next drawing.
    auto *histogram = dynamic_cast<TPageItemChartHistogram *>(loaded.Page.GetItem(1));
    auto *pie = dynamic_cast<TPageItemChartPie *>(loaded.Page.GetItem(2));
    ASSERT_NE(histogram, nullptr);
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(histogram->Chart().Model().Series[TChartHistogram::Labels].Points[0].Mark, QStringLiteral("+3x"));
    // Kept as a copy, since the next drawing replaces the slice texts.
    const QString pieRange = pie->Chart().Slices().Points[0].Text;
    {
        TSettingScope sdev("NumberOfSdev", 1);
        // Nothing is set on the items themselves; drawing again is enough to pick up the new
        // value.
        loaded.Draw();
        EXPECT_EQ(histogram->Chart().Model().Series[TChartHistogram::Labels].Points[0].Mark, QStringLiteral("+1x"));
        EXPECT_NE(pie->Chart().Slices().Points[0].Text, pieRange);
    }
    // The scope has emptied the setting, so the default of 3 applies again.
    loaded.Draw();
    EXPECT_EQ(histogram->Chart().Model().Series[TChartHistogram::Labels].Points[0].Mark, QStringLiteral("+3x"));
}
