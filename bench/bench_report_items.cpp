// A report page holding many items (shapes and memos in a grid): reading
// the file, laying the report out and writing it to PDF, each at 1 000 and
// at 10 000 items. Every step should grow with the number of items and no
// faster: the ratios printed at the end compare 10 000 items with 1 000
// (ten times the items, so about ten times the time; the bound is 12), each
// from the fastest of five repetitions.
#include "bench/BenchRatios.h"
#include "platform/UnitHeapPolicy.h"
#include "reports/pages/UnitPageItemMemo.h"
#include "reports/pages/UnitPageItemShape.h"
#include "reports/pages/UnitReport.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace BenchReportItemsImpl {

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// One A4 page of n items, half shapes and half memos, saved to a report
// file once per size.
QString TemplateFile(int n)
{
    static std::map<int, QString> files;
    auto found = files.find(n);
    if (found != files.end())
        return found->second;
    TReport report;
    TPage *page = report.AddPage();
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
    page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    const int perRow = 100;
    for (int i = 0; i < n; ++i) {
        TPageItem *item = nullptr;
        if (i % 2 == 0) {
            item = page->CreateItem<TPageItemShape>();
        } else {
            item = page->CreateItem<TPageItemMemo>();
            item->Property(QStringLiteral("Text")).SetAsString(QStringLiteral("Item %1").arg(i));
        }
        item->Property(QStringLiteral("Left")).SetAsFloat(5 + (i % perRow) * 2.0);
        item->Property(QStringLiteral("Top")).SetAsFloat(5 + (i / perRow) % 140 * 2.0);
        item->Property(QStringLiteral("Width")).SetAsFloat(1.8);
        item->Property(QStringLiteral("Height")).SetAsFloat(1.8);
    }
    const QString file = Dir().filePath(QStringLiteral("items%1.tsr").arg(n));
    report.SaveToFile(file);
    files[n] = file;
    return file;
}

// Each step runs once before it is timed: the first run of a size also
// pays for the heap growing to hold it, which a few timed runs of the small
// size would spread thinly and one run of the large size would not.
void Load(benchmark::State &state, int n)
{
    const QString file = TemplateFile(n);
    auto load = [&] {
        TReport report;
        report.LoadFromFile(file);
        return report.Count() == 1 && report.GetPage(0)->Count() == n;
    };
    if (!load())
        state.SkipWithError("the report did not load whole");
    for (auto _ : state)
        load();
    state.counters["items"] = n;
}

void Layout(benchmark::State &state, int n)
{
    TReport Template;
    Template.LoadFromFile(TemplateFile(n));
    auto layout = [&] {
        TReport output;
        output.Expand(Template);
        return output.Count() == 1 && output.GetPage(0)->Count() == n;
    };
    if (!layout())
        state.SkipWithError("unexpected layout");
    for (auto _ : state)
        layout();
    state.counters["items"] = n;
}

void Pdf(benchmark::State &state, int n)
{
    TReport Template;
    Template.LoadFromFile(TemplateFile(n));
    TReport output;
    output.Expand(Template);
    const QString file = Dir().filePath(QStringLiteral("items%1.pdf").arg(n));
    output.ExportPdf(Template, false, file, QStringLiteral("Items"));
    for (auto _ : state)
        output.ExportPdf(Template, false, file, QStringLiteral("Items"));
    state.counters["items"] = n;
}

} // namespace BenchReportItemsImpl

int main(int argc, char **argv)
{
    using namespace BenchReportItemsImpl;
    // As the program starts.
    KeepHeapForReuse();
    QGuiApplication app(argc, argv);
    // Repeated, and the fastest repetition compared: on a busy machine one
    // run of the large size is easily disturbed where many of the small one
    // even out.
    for (const int n : {1000, 10000}) {
        const std::string suffix = std::to_string(n);
        for (const auto &[name, function] : {std::pair{"Load/", &Load}, {"Layout/", &Layout}, {"Pdf/", &Pdf}})
            benchmark::RegisterBenchmark((name + suffix).c_str(), function, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5);
    }
    return BenchRatios::RunWithRatios(argc, argv,
                                      {{"Load/10000", "Load/1000", 12.0},
                                       {"Layout/10000", "Layout/1000", 12.0},
                                       {"Pdf/10000", "Pdf/1000", 12.0}});
}
