/*
 * Turns a laid-out report into a PDF, JPEG pictures, an RTF document, clipboard data or printed
 * pages. The file outputs and the printer replay the template from its first page, so output pages
 * need not be materialised beforehand. Each replayed page is sized in millimetres, drawn through
 * one shared routine and then reported to the current page hook. The clipboard copy instead draws
 * the report's stored page, without replay or hook. Failures to write or print are thrown as
 * EReportOutputError, and what the hook throws ends the output that called it.
 */
#include "reports/UnitReportOutput.h"

#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "core/export/UnitRTFExport.h"
#include "core/export/UnitWmfWriter.h"
#include "platform/UnitShellExecute.h"
#include "reports/UnitLogReports.h"
#include "reports/UnitReportLayout.h"
#include "reports/UnitReportPrinter.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitReport.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace ReportOutputImpl {

// Pictures of pages in RTF documents are bitmaps at this resolution inside
// the metafile: enough for print, small once run-length encoded.
constexpr double RtfPictureDpi = 150.0;
// The clipboard's picture size: the screen's logical resolution, as a
// metafile made without a reference device would be sized.
constexpr double ClipboardDpi = 96.0;

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Pictures of pages keep their resolution up to this many pixels a side; a
// larger page (over a metre) is pictured more coarsely rather than in an
// image of gigabytes.
constexpr double MaxPictureSide = 8192;

// Pixels of a page picture of w x h millimetres at dpi, at least 1 a side.
QSize PictureSize(double wMm, double hMm, double dpi)
{
    // A4 at 150 dpi gives 1240 x 1754 pixels. A side of 2000 mm would need 11811, so the
    // resolution falls to about 104 dpi. Both sides are then computed from the lowered value,
    // which keeps the page's proportions.
    const double longer = std::max(wMm, hMm) / 25.4 * dpi;
    if (longer > MaxPictureSide)
        dpi *= MaxPictureSide / longer;
    return QSize(std::max(1, RoundHalfEven(wMm / 25.4 * dpi)), std::max(1, RoundHalfEven(hMm / 25.4 * dpi)));
}

[[noreturn]] void CannotWrite(const QString &fileName, const QString &reason)
{
    qCWarning(lcReports) << "output" << fileName << "not written:" << reason;
    throw EReportOutputError(LoadResStringCached(SOutputCannotWrite).arg(QDir::toNativeSeparators(fileName), reason));
}

// A page layout of exactly w x h points: named sizes are never substituted,
// and a wider-than-high page lies landscape so that viewers turn it.
QPageLayout PdfLayout(int wPt, int hPt)
{
    // QPageLayout expects the upright size and turns it itself for landscape. A page of 842 x 595
    // points is therefore passed as 595 x 842 with Landscape; passing the wide size would turn it
    // twice.
    const bool landscape = wPt > hPt;
    const QSizeF portrait = landscape ? QSizeF(hPt, wPt) : QSizeF(wPt, hPt);
    const QPageSize size(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// The layout replay with its output scratch page, as every output uses it.
struct TReplay
{
    // Constructing the replay resets the template, so two replays of one template must not be
    // interleaved.
    explicit TReplay(TReport &output, TReport &Template) : Replay(Template)
    {
        output.Renumber();
    }
    TLayoutReplay Replay;
    // Reused for page after page, so a reference returned by Next holds its content only until the
    // next call.
    TPage Out;
    std::unique_ptr<TPage> Last;
    // Output page j of n: a copy of the replay's page, or for the last the
    // replay's page itself (a page of many items is not copied once more
    // only to be drawn).
    TPage &Next(int j, int n)
    {
        // Call Next with j rising from 0 to n - 1, since the replay only moves forwards. Last owns
        // the final page, which stays valid as long as this object does.
        if (j == n - 1) {
            Last = Replay.TakeLast(j);
            return *Last;
        }
        Replay.Step(j, Out);
        return Out;
    }
};

void DrawOn(TPage &page, QPainter &painter, const TPixelRect &rect)
{
    // The page keeps a bare pointer to the caller's painter. It is cleared on both ways out,
    // otherwise the page would point at a painter that no longer exists.
    page.SetCanvas(&painter);
    page.SetPageRect(rect);
    try {
        page.Draw();
    } catch (...) {
        page.SetCanvas(nullptr);
        throw;
    }
    page.SetCanvas(nullptr);
}

QImage ImageOfPage(TPage &page, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    DrawPageOnImage(page, image);
    return image;
}

QByteArray MetafileOfPage(TPage &page, int widthMm, int heightMm)
{
    QImage image = ImageOfPage(page, PictureSize(widthMm, heightMm, RtfPictureDpi));
    // A palette keeps the bitmap small: pages are mostly flat colours.
    image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    // The extents are tenths of a millimetre, so 210 mm becomes 2100. The clamp keeps them
    // positive and within a signed 16-bit number.
    return WmfFromImage(image, std::clamp(widthMm * 10, 1, 32767), std::clamp(heightMm * 10, 1, 32767));
}

// Covers the named sizes 2 to 9. SetupPrinter handles 0, a size given in measures, by itself, and
// leaves the printer's paper alone for 1.
QPageSize::PageSizeId QtPaperOf(int paperSize)
{
    switch (paperSize) {
    case 2: return QPageSize::A2;
    case 3: return QPageSize::A3;
    case 4: return QPageSize::A4;
    case 5: return QPageSize::A5;
    case 6: return QPageSize::Executive;
    case 7: return QPageSize::Legal;
    case 8: return QPageSize::Letter;
    case 9: return QPageSize::Tabloid;
    default: return QPageSize::Custom;
    }
}

// A printer the system knows, or a file to print into.
bool PrinterAvailable(const QPrinter &printer)
{
    if (!printer.isValid())
        return false;
    // Printing into a PDF file involves no system printer, so the file name is checked in place of
    // a printer name.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty() && !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

TOutputPageHook::TFunction &CurrentHook()
{
    // One hook serves the whole program. The reference lets TOutputPageHook swap it in place.
    static TOutputPageHook::TFunction hook;
    return hook;
}

} // namespace ReportOutputImpl

double OutputPageSideMm(double mm)
{
    // Comparisons with NaN are false, so the negated form sends NaN to the minimum. An infinite
    // side ends at the maximum.
    if (!(mm >= MinPageSideMm)) // also NaN
        return MinPageSideMm;
    return std::min(mm, MaxPageSideMm);
}

// Hooks nest: the former one is kept here and put back by the destructor. Objects must therefore
// be destroyed in the reverse order of their making, as local variables are.
TOutputPageHook::TOutputPageHook(TFunction function)
    : FPrevious(std::exchange(ReportOutputImpl::CurrentHook(), std::move(function)))
{
}

TOutputPageHook::~TOutputPageHook()
{
    ReportOutputImpl::CurrentHook() = std::move(FPrevious);
}

void OutputPageDone(int done, int total)
{
    // Without a hook nothing happens. An exception from the hook is not caught here, which lets it
    // stop an output between pages.
    if (const auto &hook = ReportOutputImpl::CurrentHook())
        hook(done, total);
}

QSizeF OutputPageSizeMm(const TPage &page, bool *landscape)
{
    // The two orientation codes differ: for a page 2 is landscape and 0 follows the printer, while
    // for the printer 1 is landscape. A page value of 1 stays portrait.
    const int o = page.PageOrientationValue();
    bool l = false;
    if (o == 2)
        l = true;
    else if (o == 0)
        l = PrinterOrientation() == 1;
    if (landscape)
        *landscape = l;
    // Paper size 1 takes its measures from the printer functions for the orientation just found.
    // Other sizes use the page's own width and height unswapped, whatever the orientation says.
    if (page.PaperSize() == 1)
        return QSizeF(OutputPageSideMm(PageWidthMm(l)), OutputPageSideMm(PageHeightMm(l)));
    return QSizeF(OutputPageSideMm(page.PageWidth()), OutputPageSideMm(page.PageHeight()));
}

// Dividing by 2.54 and multiplying by 7.2 equals mm / 25.4 * 72. A4's 210 x 297 mm becomes 595 x
// 842 points.
int MmToPdfPoints(double mm) { return RoundHalfAway(static_cast<long double>(mm) / 2.54L * 7.2L); }

// The longer side gets 1024 pixels and the other follows in proportion. A4 has 595 x 842 points,
// so its width is 1024 / 842 * 595, rounded to 724. A very narrow page still keeps one pixel.
QSize JpegPageSize(const QSizeF &pageMm)
{
    const long double c = MmToPdfPoints(pageMm.width());
    const long double d = MmToPdfPoints(pageMm.height());
    if (c <= 0 || d <= 0)
        return QSize(1024, 1024);
    if (d < c)
        return QSize(1024, std::max(1, RoundHalfAway(1024.0L / c * d)));
    return QSize(std::max(1, RoundHalfAway(1024.0L / d * c)), 1024);
}

void DrawPageOnImage(TPage &page, QImage &image)
{
    // A new QImage holds undefined pixels, so whatever the page leaves unpainted needs this
    // background.
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportOutputImpl::DrawOn(page, painter, {0, 0, image.width(), image.height()});
}

// ---- PDF ------------------------------------------------------------------

void TReport::ExportPdf(TReport &Template, bool autoLaunch, const QString &fileName, const QString &title)
{
    using namespace ReportOutputImpl;
    TReplay r(*this, Template);
    // QSaveFile writes to a temporary file and replaces the target only in commit. Until then an
    // existing file of that name stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        CannotWrite(fileName, file.errorString());
    {
        // Writer and painter live in this block so that both are finished before the file is
        // committed.
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vostrel Tessaly"));
        writer.setResolution(PdfResolution);
        QPainter painter;
        for (int j = 0; j < Count(); ++j) {
            TPage &page = r.Next(j, Count());
            const QSizeF mm = OutputPageSizeMm(page);
            const QPageLayout layout = PdfLayout(MmToPdfPoints(mm.width()), MmToPdfPoints(mm.height()));
            // A layout applies from the next page started, so it must be set before begin for the
            // first page and before newPage for the others.
            writer.setPageLayout(layout);
            if (j == 0) {
                if (!painter.begin(&writer))
                    CannotWrite(fileName, file.errorString());
            } else if (!writer.newPage()) {
                painter.end();
                CannotWrite(fileName, file.errorString());
            }
            const QRect full = layout.fullRectPixels(PdfResolution);
            // The hook is called inside the try as well, so a stop coming from it discards the
            // temporary file just as a drawing error does.
            try {
                DrawOn(page, painter, {0, 0, full.width(), full.height()});
                OutputPageDone(j + 1, Count());
            } catch (...) {
                painter.end();
                file.cancelWriting();
                throw;
            }
        }
        // With no pages the painter was never begun, and the test skips ending it.
        if (painter.isActive() && !painter.end())
            CannotWrite(fileName, file.errorString());
    }
    if (Count() == 0) {
        // A report without pages still gives a readable document.
        QPdfWriter writer(&file);
        // Beginning and ending a painter is enough to write one blank page. Both objects are gone
        // before the commit.
        QPainter painter(&writer);
    }
    if (!file.commit())
        CannotWrite(fileName, file.errorString());
    // Opened only after the commit, when the finished document stands under its final name.
    if (autoLaunch)
        ShellOpenDocument(fileName);
}

// ---- JPEG -----------------------------------------------------------------

void TReport::ExportJpegPages(TReport &Template, const QString &baseName, QStringList &fileList)
{
    using namespace ReportOutputImpl;
    TReplay r(*this, Template);
    fileList.clear();
    for (int p = 0; p < Count(); ++p) {
        TPage &page = r.Next(p, Count());
        const QImage image = ImageOfPage(page, JpegPageSize(OutputPageSizeMm(page)));
        const QString name = QStringLiteral("%1_%2.jpg").arg(baseName).arg(p + 1);
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            CannotWrite(name, file.errorString());
        QImageWriter writer(&file, "jpeg");
        if (!writer.write(image)) {
            file.cancelWriting();
            CannotWrite(name, writer.errorString());
        }
        if (!file.commit())
            CannotWrite(name, file.errorString());
        // A name is listed only once its file is committed. If a later page fails, the list still
        // names the pictures already written, and these stay on disk.
        fileList << name;
        OutputPageDone(p + 1, Count());
    }
}

// ---- RTF ------------------------------------------------------------------

void TReport::ExportRtf(TReport &Template, bool openAfterwards, const QString &fileName)
{
    using namespace ReportOutputImpl;
    TReplay r(*this, Template);
    TRTFExport rtf;
    rtf.BeginDocument(fileName);
    for (int p = 0; p < Count(); ++p) {
        TPage &page = r.Next(p, Count());
        bool landscape = false;
        const QSizeF mm = OutputPageSizeMm(page, &landscape);
        // The picture and the document page use the same whole millimetres, so a width of 215.9
        // counts as 216 for both.
        const int w = RoundHalfEven(mm.width());
        const int h = RoundHalfEven(mm.height());
        rtf.AddPage(MetafileOfPage(page, w, h), landscape, w, h);
        OutputPageDone(p + 1, Count());
    }
    // An error above leaves the writer unfinished: it removes its file.
    rtf.EndDocument();
    if (openAfterwards)
        ShellOpenDocument(fileName);
}

// ---- Clipboard ------------------------------------------------------------

void TReport::CopyPageToClipboard(int index)
{
    using namespace ReportOutputImpl;
    // The index counts from 0, but the message shows the page number counted from 1.
    if (index < 0 || index >= Count())
        throw EReportOutputError(LoadResStringCached(SOutputNoPage).arg(index + 1));
    // The stored page is drawn as it stands, so the caller has to materialise it first for its
    // items to appear.
    TPage &page = *GetPage(index);
    const int wMm = RoundHalfAway(OutputPageSideMm(page.PageWidth()));
    const int hMm = RoundHalfAway(OutputPageSideMm(page.PageHeight()));
    // An A4 page at 96 dpi gives 794 x 1123 pixels, used for both the vector and the bitmap form.
    const QSize px = PictureSize(wMm, hMm, ClipboardDpi);
    QByteArray svg;
    {
        // The block ends the painter first, then the generator and the buffer, so the SVG text is
        // complete before it is read below.
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(px);
        generator.setViewBox(QRect(QPoint(0, 0), px));
        // The picture's own resolution, lower than the screen's for a page
        // too large to picture at it.
        generator.setResolution(std::max(1, RoundHalfEven(px.width() / (std::max(1, wMm) / 25.4))));
        generator.setTitle(ReportName);
        QPainter painter(&generator);
        DrawOn(page, painter, {0, 0, px.width(), px.height()});
    }
    const QImage image = ImageOfPage(page, px);
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/svg+xml"), svg);
    data->setImageData(image);
    // The clipboard takes ownership of the data, hence the release.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

// ---- Printer --------------------------------------------------------------

void SetupPrinter(QPrinter &printer, int orientation, int paperSize, int widthMicrons, int heightMicrons)
{
    using namespace ReportOutputImpl;
    // Integer division drops anything below a tenth of a millimetre: 210049 microns gives 2100
    // tenths, or 210.0 mm. A zero side leaves the paper unchanged, and so do paper size 1 and
    // values above 9.
    if (paperSize == 0) {
        // Tenths of a millimetre, as the printer's form takes them.
        const QSizeF mm((widthMicrons / 100) / 10.0, (heightMicrons / 100) / 10.0);
        if (mm.width() > 0 && mm.height() > 0)
            printer.setPageSize(QPageSize(mm, QPageSize::Millimeter, QStringLiteral("Tessaly"), QPageSize::ExactMatch));
    } else if (paperSize >= 2 && paperSize <= 9) {
        printer.setPageSize(QPageSize(QtPaperOf(paperSize)));
    }
    // Orientation 0 matches neither case and keeps the printer's present setting.
    if (orientation == 1)
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        printer.setPageOrientation(QPageLayout::Landscape);
}

void PrintReport(TReport &output, TReport &Template, const QString &title, int fromPage, int toPage,
                 QPrinter &printer)
{
    using namespace ReportOutputImpl;
    if (!PrinterAvailable(printer))
        throw EReportOutputError(LoadResStringCached(SOutputPrinterMissing));
    if (output.Count() > 0) {
        TPage &first = *output.GetPage(0);
        // The paper is applied before the first page's measures are read, and the printer is set
        // up before painting begins.
        first.ApplyPaperSize();
        SetupPrinter(printer, first.PageOrientationValue(), first.PaperSize(),
                     RoundHalfAway(static_cast<long double>(OutputPageSideMm(first.PageWidth())) * 1000),
                     RoundHalfAway(static_cast<long double>(OutputPageSideMm(first.PageHeight())) * 1000));
    }
    TReplay r(output, Template);
    // Page numbers count from 1 and both ends are included. With 10 pages, 0 to 99 becomes 1 to
    // 10. A range left empty, as for an empty report, returns without starting a print job.
    fromPage = std::max(fromPage, 1);
    toPage = std::min(toPage, output.Count());
    if (fromPage > toPage)
        return;
    printer.setDocName(title);
    // The page's corner is the paper's corner, not the printable area's.
    printer.setFullPage(true);
    // Qt refuses margins below the printer's minimum unless full page mode is on, so that mode has
    // to be set first.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QString name = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
    auto failed = [&name]() {
        qCWarning(lcReports) << "printing failed on" << name;
        return EReportOutputError(LoadResStringCached(SOutputPrintFailed).arg(name));
    };
    QPainter painter;
    if (!painter.begin(&printer))
        throw failed();
    try {
        for (int i = 0; i < output.Count() && i < toPage; ++i) {
            // Pages before the range are replayed too, though not drawn, because the progress of
            // their items decides what the later pages contain.
            r.Replay.Step(i, r.Out);
            const int p = i + 1;
            if (p < fromPage)
                continue;
            r.Out.ApplyPaperSize();
            const QPageLayout layout = printer.pageLayout();
            const QRect full = layout.fullRectPixels(printer.resolution());
            const QRectF fullMm = layout.fullRect(QPageLayout::Millimeter);
            // Pixels per millimetre, taken separately for each axis. At 600 dpi this is about
            // 23.6, so a 210 mm wide page covers about 4960 pixels. The layout is read afresh for
            // each page because the orientation may have changed.
            const double sx = full.width() / fullMm.width();
            const double sy = full.height() / fullMm.height();
            const int w = RoundHalfAway(static_cast<long double>(OutputPageSideMm(r.Out.PageWidth())) * sx);
            const int h = RoundHalfAway(static_cast<long double>(OutputPageSideMm(r.Out.PageHeight())) * sy);
            DrawOn(r.Out, painter, {0, 0, w, h});
            OutputPageDone(p, toPage);
            // Here p is the current page counted from 1 and so also the next page's index counted
            // from 0. The next orientation must be set before newPage starts that sheet. A page
            // with orientation 0 keeps the one in force.
            if (p < toPage) {
                const int o = output.GetPage(p)->PageOrientationValue();
                if (o == 1 || o == 2)
                    printer.setPageOrientation(o == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
                if (!printer.newPage())
                    throw failed();
            }
        }
    } catch (...) {
        // The job is aborted before the painter ends, since ending it normally would finish the
        // job. When printing into a PDF, the partial file is removed as well.
        printer.abort();
        painter.end();
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            QFile::remove(printer.outputFileName());
        throw;
    }
    // Some errors show only when the job is closed, so the end of painting and the printer's state
    // are checked too.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw failed();
}

void TReport::Print(TReport &Template, const QString &title, int fromPage, int toPage)
{
    PrintReport(*this, Template, title, fromPage, toPage, CurrentPrinter());
}
