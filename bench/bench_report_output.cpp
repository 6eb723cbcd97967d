// A readings overview that flows over many pages: expand the template and
// write the PDF. Pages per second, and the peak memory the run adds, for
// 50 and 200 pages (100 readings a page): the peak should not grow with the
// page count, since outputs render through two scratch pages and the
// expanded report keeps only every 100th page in full.
//
// The PDF output of an expanded report against a floor measured in the same
// run: the same pages' drawing, recorded once, played into a PDF writer.
// What the output adds to the floor is its layout replay and the items'
// own work; the ratio printed at the end should stay within 2.
#include "bench/BenchRatios.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "reports/UnitReportOutput.h"
#include "reports/pages/UnitPageItemChartOverview.h"
#include "reports/pages/UnitReport.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <climits>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace BenchReportOutputImpl {

void FillBatch(TBatchItem &b, int rows)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> microns(120.0, 15.0);
    b.BatchType = btCoating;
    b.BatchUnits = buMicrons;
    b.BatchResolution = 1;
    b.SetRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, microns(rng) / 1000.0);
    }
    b.Readings = rows;
    b.SetHighLimit(0.15);
    b.SetHighLimitApplied(true);
}

// Kilobytes of a /proc/self/status line ("VmHWM", "VmRSS").
long StatusKb(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Starts a new peak: the kernel sets the high-water mark to the current size.
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// An A4 template with one readings overview over a batch of pages x 100
// readings, as the benchmark below lays it out.
struct TOverviewReport
{
    explicit TOverviewReport(int pages)
    {
        FillBatch(*Batches.Add(), pages * 100);
        TPage *page = Template.AddPage();
        page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
        page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
        page->BatchList = &Batches;
        auto *overview = page->CreateItem<TPageItemChartOverview>();
        overview->Property(QStringLiteral("Left")).SetAsFloat(15);
        overview->Property(QStringLiteral("Top")).SetAsFloat(20);
        overview->Property(QStringLiteral("Width")).SetAsFloat(180);
        overview->Property(QStringLiteral("Height")).SetAsFloat(240);
        Output.Expand(Template);
    }
    TBatchList Batches;
    TReport Template;
    TReport Output;
};

// The painter calls a page's drawing makes, taken down as they reach the
// paint engine (each with the pen, brush, font and clip then current), so
// that they can be made again on another painter without the items' work.
class TCallRecorder : public QPaintEngine
{
public:
    struct TCall
    {
        enum TKind { Rects, Lines, Text, Polygon, Path, Ellipse } Kind;
        QPen Pen;
        QBrush Brush;
        QFont Font;
        bool Clipping = false;
        QRegion Clip;
        std::vector<QRectF> RectList;
        std::vector<QLineF> LineList;
        QPolygonF Points;
        Qt::FillRule Fill = Qt::OddEvenFill;
        QPainterPath Outline;
        QPointF At;
        QString String;
    };
    std::vector<TCall> Calls;

    TCallRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawRects(const QRectF *rects, int count) override
    {
        Add(TCall::Rects).RectList.assign(rects, rects + count);
    }
    void drawLines(const QLineF *lines, int count) override
    {
        Add(TCall::Lines).LineList.assign(lines, lines + count);
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        TCall &c = Add(TCall::Polygon);
        c.Points = QPolygonF(QList<QPointF>(points, points + count));
        c.Fill = mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
    }
    void drawPath(const QPainterPath &path) override { Add(TCall::Path).Outline = path; }
    void drawEllipse(const QRectF &r) override { Add(TCall::Ellipse).RectList = {r}; }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        TCall &c = Add(TCall::Text);
        c.At = p;
        c.String = item.text();
        c.Font = item.font();
    }

    // The calls again, on a painter of a device of the same resolution; the
    // state is set only where it changed, as the drawing code itself does.
    void Replay(QPainter &painter) const
    {
        bool clipping = false;
        const QRegion *clip = nullptr;
        const QFont *font = nullptr;
        painter.setClipping(false);
        for (const TCall &c : Calls) {
            painter.setPen(c.Pen);
            painter.setBrush(c.Brush);
            if (c.Clipping != clipping || (c.Clipping && (!clip || *clip != c.Clip))) {
                if (c.Clipping)
                    painter.setClipRegion(c.Clip);
                else
                    painter.setClipping(false);
                clipping = c.Clipping;
                clip = &c.Clip;
            }
            if (c.Kind == TCall::Text && (!font || *font != c.Font)) {
                painter.setFont(c.Font);
                font = &c.Font;
            }
            switch (c.Kind) {
            case TCall::Rects: painter.drawRects(c.RectList.data(), int(c.RectList.size())); break;
            case TCall::Lines: painter.drawLines(c.LineList.data(), int(c.LineList.size())); break;
            case TCall::Polygon: painter.drawPolygon(c.Points, c.Fill); break;
            case TCall::Path: painter.drawPath(c.Outline); break;
            case TCall::Ellipse: painter.drawEllipse(c.RectList.front()); break;
            case TCall::Text: painter.drawText(c.At, c.String); break;
            }
        }
    }

private:
    TCall &Add(TCall::TKind kind)
    {
        TCall &c = Calls.emplace_back();
        c.Kind = kind;
        const QPainter &p = *painter();
        c.Pen = p.pen();
        c.Brush = p.brush();
        c.Clipping = p.hasClipping();
        if (c.Clipping)
            c.Clip = p.clipRegion();
        return c;
    }
};

// A page of points at the PDF writer's resolution, painted into a recorder.
class TRecordingPage : public QPaintDevice
{
public:
    TRecordingPage(int width, int height) : FWidth(width), FHeight(height) {}
    QPaintEngine *paintEngine() const override { return &Engine; }
    mutable TCallRecorder Engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return FWidth;
        case PdmHeight: return FHeight;
        case PdmWidthMM: return int(FWidth * 25.4 / PdfResolution);
        case PdmHeightMM: return int(FHeight * 25.4 / PdfResolution);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return PdfResolution;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int FWidth;
    int FHeight;
};

} // namespace BenchReportOutputImpl

static void BM_WritePdf(benchmark::State &state)
{
    using namespace BenchReportOutputImpl;
    const int pages = int(state.range(0));
    TOverviewReport report(pages);
    if (report.Output.Count() != pages) {
        state.SkipWithError("unexpected page count");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("overview.pdf"));
    for (auto _ : state)
        report.Output.ExportPdf(report.Template, false, file, QStringLiteral("Overview"));
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WritePdf)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The floor: every page's drawing taken down once (the primitives the
// items draw, as the paint engine receives them), then only made again on a
// PDF writer page by page, through a file written beside its name as the
// output does.
static void BM_PdfFloor(benchmark::State &state)
{
    using namespace BenchReportOutputImpl;
    const int pages = int(state.range(0));
    TOverviewReport report(pages);
    report.Output.MaterialisePages(report.Template, 0, report.Output.Count() - 1);
    std::vector<std::unique_ptr<TRecordingPage>> recorded;
    std::vector<QPageLayout> layouts;
    for (int i = 0; i < report.Output.Count(); ++i) {
        TPage &page = *report.Output.GetPage(i);
        const QSizeF mm = OutputPageSizeMm(page);
        const int w = MmToPdfPoints(mm.width());
        const int h = MmToPdfPoints(mm.height());
        const bool landscape = w > h;
        layouts.emplace_back(QPageSize(landscape ? QSizeF(h, w) : QSizeF(w, h), QPageSize::Point, QString(),
                                       QPageSize::ExactMatch),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        auto device = std::make_unique<TRecordingPage>(w, h);
        QPainter painter(device.get());
        page.Draw(painter, QRect(0, 0, w, h));
        painter.end();
        recorded.push_back(std::move(device));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state) {
        QSaveFile out(file);
        out.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&out);
            writer.setTitle(QStringLiteral("Overview"));
            writer.setCreator(QStringLiteral("Vostrel Tessaly"));
            writer.setResolution(PdfResolution);
            QPainter painter;
            for (size_t i = 0; i < recorded.size(); ++i) {
                writer.setPageLayout(layouts[i]);
                if (i == 0)
                    painter.begin(&writer);
                else
                    writer.newPage();
                recorded[i]->Engine.Replay(painter);
            }
            painter.end();
        }
        out.commit();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfFloor)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

static void BM_ExpandAndWritePdf(benchmark::State &state)
{
    using namespace BenchReportOutputImpl;
    const int pages = int(state.range(0));
    TBatchList batches;
    FillBatch(*batches.Add(), pages * 100);
    TReport Template;
    TPage *page = Template.AddPage();
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
    page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    page->BatchList = &batches;
    auto *overview = page->CreateItem<TPageItemChartOverview>();
    overview->Property(QStringLiteral("Left")).SetAsFloat(15);
    overview->Property(QStringLiteral("Top")).SetAsFloat(20);
    overview->Property(QStringLiteral("Width")).SetAsFloat(180);
    overview->Property(QStringLiteral("Height")).SetAsFloat(240);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("overview.pdf"));
    long peakAdded = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKb("VmRSS");
        TReport output;
        output.Expand(Template);
        if (output.Count() != pages) {
            state.SkipWithError("unexpected page count");
            break;
        }
        output.ExportPdf(Template, false, file, QStringLiteral("Overview"));
        peakAdded = std::max(peakAdded, StatusKb("VmHWM") - before);
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_added_kB"] = double(peakAdded);
    state.counters["pdf_kB"] = double(QFile(file).size()) / 1024.0;
}
BENCHMARK(BM_ExpandAndWritePdf)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    return BenchRatios::RunWithRatios(argc, argv, {{"BM_WritePdf", "BM_PdfFloor", 2.0}});
}
