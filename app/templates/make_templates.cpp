// Writes the templates installed with Tessaly: the standard reports of each
// language and the first contents of a new storage root (sample batches and
// the report sample batch), all made with the program's own model.
//
//   tessaly_make_templates <Template folder>
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTags.h"
#include "platform/UnitDateTime.h"
#include "reports/charts/UnitChartPageItems.h"
#include "reports/pages/UnitPageItem.h"
#include "reports/pages/UnitReport.h"

#include <QDir>
#include <QStringList>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>

namespace MakeTemplatesImpl {

// One entry of a page layout: the class to create, by name, and its rectangle. ClassName is a bare
// pointer and is not copied, so it should point to a string literal.
struct TPlacedItem
{
    const char *ClassName;
    double Left, Top, Width, Height;
};

// Creates the item from its class name and sets the rectangle through named properties, so the
// same code serves memos and charts. The item is returned so that MakeReport can go on to set text
// and font on it.
TPageItem *Place(TPage &page, const TPlacedItem &placed)
{
    TPageItem *item = CreatePageItem(QLatin1String(placed.ClassName), page);
    item->Property(QStringLiteral("Left")).SetAsFloat(placed.Left);
    item->Property(QStringLiteral("Top")).SetAsFloat(placed.Top);
    item->Property(QStringLiteral("Width")).SetAsFloat(placed.Width);
    item->Property(QStringLiteral("Height")).SetAsFloat(placed.Height);
    return item;
}

// An inner page (one per batch) headed by the batch's title and its
// figures, then the charts below.
void MakeReport(const QString &fileName, std::initializer_list<TPlacedItem> charts)
{
    TReport report;
    TPage *page = report.AddPage();
    page->Property(QStringLiteral("PageType")).SetAsInteger(1);
    // The rectangles are stacked by hand. The title covers 12 to 20, the figures 22 to 36, and the
    // charts passed in by Write cover 42 to 152 and 160 to 270. Making one taller means moving
    // those below it.
    TPageItem *title = Place(*page, {"TPageItemMemo", 15, 12, 180, 8});
    title->Property(QStringLiteral("Text")).SetAsString(QStringLiteral("[BatchID]"));
    title->Property(QStringLiteral("FontSize")).SetAsInteger(12);
    title->Property(QStringLiteral("Bold")).SetAsBoolean(true);
    TPageItem *figures = Place(*page, {"TPageItemMemo", 15, 22, 180, 14});
    figures->Property(QStringLiteral("Text"))
        .SetAsString(QStringLiteral("Readings: [Readings]    Mean: [MeanAverage]    Std. Dev.: [StandardDeviation]\r\n"
                                    "Min: [Min]    Max: [Max]    Low Limit: [LowLimit]    High Limit: [HighLimit]"));
    figures->Property(QStringLiteral("FontSize")).SetAsInteger(9);
    figures->Property(QStringLiteral("WordWrap")).SetAsBoolean(true);
    for (const TPlacedItem &placed : charts)
        Place(*page, placed);
    report.SaveToFile(fileName);
}

// A coating batch of `count` readings around `mean` (micrometres), spread
// evenly over the day, with limits. Batches keep millimetres.
void FillBatch(TBatchItem &batch, const QString &description, int count, double mean, double spread,
               double low, double high, int seed)
{
    // The limits arrive in micrometres like the mean and are divided by 1000, so 200 and 300 are
    // stored as 0.2 and 0.3.
    batch.Description = description;
    batch.BatchType = 3;
    batch.BatchUnits = 0;
    batch.BatchResolution = 1;
    batch.LowLimit = low / 1000.0;
    batch.HighLimit = high / 1000.0;
    batch.LowLimitApplied = true;
    batch.HighLimitApplied = true;
    batch.CreationDate = EncodeDateTime(2026, 3, 2, 9, 0, 0, 0);
    batch.UpdateDate = batch.CreationDate;
    batch.TimeStampedReadings = true;
    // The rows have to exist before the loop below fills them by index.
    batch.SetRowCount(count);
    for (int i = 0; i < count; ++i) {
        // A fixed, smooth pattern: the same files on every build.
        const double wobble = std::sin(0.9 * (i + seed)) + 0.5 * std::sin(2.3 * (i + 2 * seed));
        // The reading is rounded to a tenth of a micrometre and turned into millimetres in one
        // step. For i = 0, seed 1, mean 250 and spread 12 the wobble is about 0.286, which gives
        // 253.44, then 2534 after rounding, and 0.2534 is stored. The wobble stays within 1.5
        // either way, so Tank 1 lies between 232 and 268, inside its limits of 200 and 300.
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, std::round((mean + spread * wobble) * 10.0) / 10000.0);
        // A day has 1440 minutes, so successive stamps are one minute apart: 24 readings run from
        // 09:00 to 09:23.
        batch.SetTimeStamp(i, batch.CreationDate + i / 1440.0);
    }
    batch.Readings = count;
}

// Returns false only when a folder cannot be made; an exception thrown while a file is built or
// saved passes through to main. The sample batches go under EN alone, while the reports are made
// for both languages.
bool Write(const QString &root)
{
    const QString code = QStringLiteral("EN");
    const QString data = root + QStringLiteral("/Data/") + code + QStringLiteral("/Data/");
    const QString settings = root + QStringLiteral("/Data/") + code + QStringLiteral("/Settings/");
    // mkpath also succeeds for a folder that is already there, so the tool can run again over an
    // earlier result.
    for (const QString &folder : QStringList{data + QStringLiteral("Samples/"), settings})
        if (!QDir().mkpath(folder))
            return false;

    // The standard reports of each shipped language, under its own names: a
    // language without them would have no report to print.
    const struct
    {
        const char *Code, *Histogram, *Distribution;
    } languages[] = {{"EN", "Histogram and Run Chart", "Distribution Charts"},
                     {"DE", "Histogramm und Verlaufskurve", "Verteilungsdiagramme"}};
    for (const auto &language : languages) {
        const QString reports = root + QStringLiteral("/Reports/") + QLatin1String(language.Code);
        if (!QDir().mkpath(reports + QStringLiteral("/Bar")) || !QDir().mkpath(reports + QStringLiteral("/Custom")))
            return false;
        // Both languages get the same charts in the same places; only the file names differ. The
        // Custom folder is created but left empty.
        MakeReport(reports + QStringLiteral("/Bar/") + QLatin1String(language.Histogram) + QStringLiteral(".tsr"),
                   {{"TPageItemChartHistogram", 15, 42, 180, 110}, {"TPageItemChartRun", 15, 160, 180, 110}});
        MakeReport(reports + QStringLiteral("/Bar/") + QLatin1String(language.Distribution) + QStringLiteral(".tsr"),
                   {{"TPageItemChartLogNormal", 15, 42, 180, 110}, {"TPageItemChartPie", 15, 160, 180, 110}});
    }

    TBatchItem first;
    FillBatch(first, QStringLiteral("Tank 1, outer wall"), 24, 250, 12, 200, 300, 1);
    first.SaveToFile(data + QStringLiteral("Samples/Tank 1.tsb"));
    TBatchItem second;
    FillBatch(second, QStringLiteral("Tank 2, outer wall"), 30, 265, 20, 200, 300, 4);
    second.SaveToFile(data + QStringLiteral("Samples/Tank 2.tsb"));

    TBatchList sample;
    FillBatch(*sample.Add(), QStringLiteral("Report sample, first coat"), 20, 120, 8, 100, 150, 2);
    FillBatch(*sample.Add(), QStringLiteral("Report sample, second coat"), 20, 240, 10, 200, 300, 3);
    // Both batches get the same Name, so the Description is what tells the two coats apart.
    for (int i = 0; i < sample.Count(); ++i)
        sample.GetItem(i)->Name = QStringLiteral("Report Batch");
    sample.SaveToFile(settings + QStringLiteral("Report Batch.tsd"), false);
    return true;
}

} // namespace MakeTemplatesImpl

// Exit code 2 means wrong usage, 1 a failure while writing and 0 success, so a build step can stop
// on anything but 0.
int main(int argc, char **argv)
{
    // Page items measure fonts when made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform plugin while this object is constructed, so the variable must be set
    // before it. Qt also takes the options it knows out of argc, which is why the count is checked
    // afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaly_make_templates <Template folder>\n");
        return 2;
    }
    // Both registrations come before Write, which creates its page items from class names.
    RegisterReportFileModel();
    RegisterChartPageItems();
    try {
        if (!MakeTemplatesImpl::Write(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "tessaly_make_templates: cannot create the folders\n");
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tessaly_make_templates: %s\n", e.what());
        return 1;
    }
    return 0;
}
