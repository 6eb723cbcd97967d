#pragma once
// Where laid-out reports go: printer (QPrinter over CUPS), PDF (QPdfWriter),
// one JPEG per page, RTF (pages as metafile pictures) and the clipboard (SVG
// and PNG). The operations themselves are TReport's; this unit holds what
// they share and the seams tests use.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class TPage;
class TReport;

inline constexpr TResStringRec SOutputCannotWrite{
    30400, "SOutputCannotWrite", "The file \"%1\" cannot be written: %2"};
inline constexpr TResStringRec SOutputPrinterMissing{
    30401, "SOutputPrinterMissing", "There is no printer to print on."};
inline constexpr TResStringRec SOutputPrintFailed{
    30402, "SOutputPrintFailed", "Printing on \"%1\" failed."};
inline constexpr TResStringRec SOutputReportTitle{30403, "SOutputReportTitle", "Tessaly Report"};
inline constexpr TResStringRec SOutputNoPage{30404, "SOutputNoPage", "The report has no page %1."};

// An output that could not be finished; nothing unfinished is left behind.
class EReportOutputError : public Exception
{
public:
    using Exception::Exception;
};

// The sides a page can have on any output: 3 to 14 400 points, the limits
// of a PDF page (about 1.06 mm to 5.08 m).
inline constexpr double MinPageSideMm = 3 * 25.4 / 72;
inline constexpr double MaxPageSideMm = 14400 * 25.4 / 72;
// A page side as an output can have it: a side outside the limits (a
// damaged file, an absurd value typed) is brought to the nearest limit, one
// that is no number to the smallest, so no output is ever given a page of
// no size or a size that wraps round.
double OutputPageSideMm(double mm);

// An output stopped by the user (through its page hook); nothing
// unfinished is left behind.
class EReportOutputCancelled : public EReportOutputError
{
public:
    using EReportOutputError::EReportOutputError;
};

// Told after each page an output (printer, PDF, JPEG, RTF) has finished, with
// the pages done and the pages in all; what it raises stops the output as a
// failure would. Installed for one scope on the main thread:
//
//   TOutputPageHook hook([&](int done, int total) { progress.setValue(done); ... });
class TOutputPageHook
{
public:
    using TFunction = std::function<void(int done, int total)>;
    explicit TOutputPageHook(TFunction function);
    ~TOutputPageHook();
    TOutputPageHook(const TOutputPageHook &) = delete;
    TOutputPageHook &operator=(const TOutputPageHook &) = delete;

private:
    TFunction FPrevious;
};
// Runs the hook in force, if any.
void OutputPageDone(int done, int total);

// The size a page is output at, in millimetres, and whether it lies
// landscape: "PaperSize" 1 takes the printer's paper, any other the page's
// own size; each side within the limits above.
QSizeF OutputPageSizeMm(const TPage &page, bool *landscape = nullptr);
// Millimetres to whole PDF points (1/72 inch), halves away from zero.
int MmToPdfPoints(double mm);
// Resolution of the PDF page canvas: one pixel per point.
inline constexpr int PdfResolution = 72;
// Pixel size of a JPEG page: the longer side 1024.
QSize JpegPageSize(const QSizeF &pageMm);

// Draws a page over the whole image (white first).
void DrawPageOnImage(TPage &page, QImage &image);

// The printing the program does through the current printer, on any
// QPrinter (tests pass one that writes a PDF or one with no such printer).
void PrintReport(TReport &output, TReport &Template, const QString &title, int fromPage, int toPage,
                 QPrinter &printer);
// Prepares the printer for the first page: paper size (0 custom of the
// given micrometres, 2..9 named sizes, 1 unchanged) and orientation (1
// portrait, 2 landscape, 0 unchanged). A size the printer refuses is
// ignored, as it would be by the printer's own set-up.
void SetupPrinter(QPrinter &printer, int orientation, int paperSize, int widthMicrons, int heightMicrons);
