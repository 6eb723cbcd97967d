/*
 * Draws one page of a batch's readings as a grid filled column by column, under a header row with
 * title and unit. Draw works out the cell size, and DrawValue fills a cell from its right edge
 * leftwards: reading tag, state letters, side tag, then value. Prepare must run first, because it
 * measures the widths and text height and sets the normal colour that both rely on. Those
 * measurements hold for the normal cell font, so another font has to be swapped back before the
 * next value is drawn.
 */
#include "reports/pages/UnitChartLinearView.h"

#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitDateTime.h"
#include "reports/pages/UnitPage.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

// A point is 1/72 inch, so 9 points at 96 pixels per inch give 12 pixels; the floor of 1 is there
// because Qt does not accept a pixel size of 0.
int FontPixels(double points, int pixelsPerInch)
{
    return std::max(1, RoundHalfAway(static_cast<long double>(points) * pixelsPerInch / 72.0L));
}

// Fills lines greedily. A word wider than the limit still gets a line of its own, runs of spaces
// collapse, and an empty text gives no lines.
QStringList WrapWords(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

TChartLinearCells::TChartLinearCells() = default;
TChartLinearCells::~TChartLinearCells() = default;

QFont TChartLinearCells::CellFont(bool bold) const
{
    QFont font(FontName);
    // A pixel size ties the text to PixelsPerInch rather than to the resolution of the paint
    // device.
    font.setPixelSize(FontPixels(FontSize, PixelsPerInch));
    font.setBold(bold);
    return font;
}

void TChartLinearCells::Prepare(QPainter &canvas)
{
    // Green serves as the cell fill when CellColor is set, black as the text colour when it is
    // not.
    NormalColor = CellColor ? QColor(0, 255, 0) : QColor(0, 0, 0);
    canvas.setFont(CellFont());
    canvas.setPen(QPen(Qt::black, 1));
    const QFontMetrics m = canvas.fontMetrics();
    W = m.horizontalAdvance(u'W');
    NW = m.horizontalAdvance(QStringLiteral("W88888: "));
    TH = m.height();
}

void TChartLinearCells::TextAt(QPainter &canvas, int x, int y, const QString &text) const
{
    // drawText takes the baseline, so adding the ascent of the canvas's current font makes y the
    // top of the text.
    canvas.drawText(x, y + canvas.fontMetrics().ascent(), text);
}

QString TChartLinearCells::ValueText(const TBatchItem &batch, int row, bool singleView)
{
    const TReadingTypeSet t = batch.GetReadingType(row);
    if (t.Contains(rtReading)) {
        // A range flag replaces the number, and over range wins if both flags are set.
        if (t.Contains(rtOverRange))
            return QStringLiteral(">>");
        if (t.Contains(rtUnderRange))
            return QStringLiteral("<<");
        return batch.FormatReading(batch.GetReading(row));
    }
    if (t.Contains(rtDateTime))
        return QLocale().toString(DateTimeToQDateTime(batch.GetReading(row)), QLocale::ShortFormat);
    return singleView ? QStringLiteral("-") : QString();
}

QColor TChartLinearCells::ValueColor(const TBatchItem &batch, int row) const
{
    const double v = batch.GetReading(row);
    // Both tests are strict: a value equal to a limit at the batch's resolution keeps the normal
    // colour. The low and high letters in DrawValue repeat these tests and must change with them.
    if ((batch.HighLimitApplied && batch.CompareAtResolution(v, batch.HighLimit) > 0) ||
        (batch.LowLimitApplied && batch.CompareAtResolution(v, batch.LowLimit) < 0))
        return LimitColor;
    return NormalColor;
}

void TChartLinearCells::DrawValue(QPainter &canvas, const TBatchItem &batch, int row, const QRect &cell,
                                  int valueLeft, const QRect &clip, bool singleView)
{
    const bool counted = batch.IsCounted(row);
    const QColor color = counted ? ValueColor(batch, row) : NormalColor;
    // QRect::right() would be one pixel less than this edge.
    const int right = cell.left() + cell.width();
    if (CellColor && counted)
        canvas.fillRect(QRect(valueLeft, cell.top(), right - valueLeft, cell.height()), color);
    canvas.setPen(!CellColor && counted ? color : QColor(Qt::black));
    canvas.setBrush(Qt::NoBrush);
    const QFontMetrics m = canvas.fontMetrics();
    const int y = CentreY(cell.top(), cell.height(), TH);
    // k is the distance from the cell's right edge to the next column. The letters take 6 * W in
    // total, so with W = 10 the value ends 70 pixels from the edge, 100 with side tags and 230
    // with reading tags as well.
    int k = W;
    if (ShowReadingTag) {
        const TPixelRect box{right - W - 13 * W, cell.top(), right - W, cell.top() + cell.height()};
        const QStringList lines = WrapWords(batch.GetReadingTag(row), m, box.Width());
        // The line step stays unrounded so that rounding errors do not add up: 10 points at 96
        // pixels per inch give 13.33, and lines start at 0, 13 and 27.
        const long double step = static_cast<long double>(PixelsPerInch) * FontSize / 72.0L;
        const TPixelRect block = PlaceRectInAnchor(5, box, box.Width(), RoundHalfAway(step * lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            TextAt(canvas, block.Right - m.horizontalAdvance(lines[i]), block.Top + RoundHalfAway(i * step), lines[i]);
        k += 13 * W;
    }
    const TReadingTypeSet t = batch.GetReadingType(row);
    const double v = batch.GetReading(row);
    auto letter = [&](bool shown, const TResStringRec &text, int advance) {
        if (shown) {
            const QString s = LoadResStringCached(text);
            TextAt(canvas, right - k - m.horizontalAdvance(s), y, s);
        }
        // The advance applies even when nothing is drawn, which keeps each letter in its own
        // column down the page.
        k += advance;
    };
    letter(t.Contains(rtOffset), SOverviewOffset, W);
    letter(t.Contains(rtCancelled), SOverviewCancelled, W);
    letter(t.Contains(rtEdited), SOverviewEdited, W);
    letter(counted && batch.LowLimitApplied && batch.CompareAtResolution(v, batch.LowLimit) < 0, SOverviewLow, W);
    letter(counted && batch.HighLimitApplied && batch.CompareAtResolution(v, batch.HighLimit) > 0, SOverviewHigh,
           2 * W);
    if (ShowReadingSideTag) {
        const QString side = batch.GetReadingSideTag(row);
        TextAt(canvas, right - k - m.horizontalAdvance(side), y, side);
        k += 3 * W;
    }
    const QString value = ValueText(batch, row, singleView);
    canvas.save();
    // A long value may run left beyond its cell but not beyond clip; save and restore limit this
    // clipping to the one text.
    canvas.setClipRect(clip, Qt::IntersectClip);
    TextAt(canvas, right - k - m.horizontalAdvance(value), y, value);
    canvas.restore();
}

void TChartLinearView::Draw(QPainter &canvas, const QRect &rect)
{
    // The save comes before Prepare because Prepare already changes the canvas's font and pen; the
    // early return has to restore as well.
    canvas.save();
    Prepare(canvas);
    const int rows = std::max(1, RowsPerPage);
    const int columns = std::max(1, ColumnsPerPage);
    const int cw = rect.width() / columns;
    // The extra row is the header: a height of 330 with 10 rows gives cells 30 high. What the
    // integer divisions leave over stays unused at the right and bottom.
    const int rh = rect.height() / (rows + 1);
    if (!Batch || cw <= 0 || rh <= 0) {
        canvas.restore();
        return;
    }
    const TBatchItem &batch = *Batch;
    const QPen black(Qt::black, 1);

    // Header.
    canvas.setFont(CellFont(true));
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(black);
    const QString title = batch.GetTitle() + QStringLiteral(" (%1)").arg(batch.GetUnitsShort());
    const QFontMetrics bold = canvas.fontMetrics();
    TextAt(canvas, rect.left() + (rect.width() - bold.horizontalAdvance(title)) / 2,
           CentreY(rect.top(), rh, bold.height()), title);
    canvas.drawLine(rect.left(), rect.top() + rh, rect.left() + rect.width() - 1, rect.top() + rh);
    canvas.setFont(CellFont());

    // Numbering carries on from earlier pages and skips uncounted rows: with FirstRow 20 and 2
    // uncounted rows before it, the first counted reading here is 19.
    int n = 0;
    for (int r = 0; r < std::min(FirstRow, batch.Rows); ++r)
        if (batch.IsCounted(r))
            ++n;
    QFont small(FontName);
    small.setPixelSize(FontPixels(std::max(1, static_cast<int>(std::nearbyint(FontSize / 1.8))), PixelsPerInch));
    const QRect clip(rect.left(), rect.top() + rh, rect.width(), rect.height() - rh);
    const QString numberFormat = QStringLiteral("%1: ");
    const QLocale locale;
    for (int c = 0; c < rows * columns; ++c) {
        const int k = FirstRow + c;
        if (k < 0 || k >= batch.Rows)
            break;
        // With 10 rows, c = 12 is the third cell of the second column.
        const int j = c / rows;
        const int i = c % rows;
        const QRect cell(rect.left() + j * cw, rect.top() + rh + i * rh, cw, rh);
        if (batch.IsCounted(k)) {
            ++n;
            if (ShowReadingNumber) {
                canvas.setPen(QColor(128, 128, 128));
                if (batch.TimeStampedReadings) {
                    const QDateTime when = DateTimeToQDateTime(batch.GetTimeStamp(k));
                    canvas.setFont(small);
                    const QFontMetrics sm = canvas.fontMetrics();
                    TextAt(canvas, cell.left() + W, cell.top() + rh / 2 - sm.height(),
                           locale.toString(when.date(), QLocale::ShortFormat));
                    TextAt(canvas, cell.left() + W, cell.top() + rh / 2, locale.toString(when.time(), QLocale::ShortFormat));
                    canvas.setFont(CellFont());
                } else {
                    TextAt(canvas, cell.left() + W, CentreY(cell.top(), rh, TH), numberFormat.arg(n));
                }
            }
        }
        // The fill starts NW from the left, so it leaves the column of the number just drawn
        // uncoloured.
        DrawValue(canvas, batch, k, cell, cell.left() + NW, clip, true);
        canvas.setPen(black);
        if (j < columns - 1)
            canvas.drawLine(cell.left() + cw, cell.top(), cell.left() + cw, cell.top() + rh - 1);
        // Closes the column below the last reading; in the bottom row the outer frame already does
        // this.
        if (k == batch.Rows - 1 && i < rows - 1)
            canvas.drawLine(cell.left(), cell.top() + rh, cell.left() + cw - 1, cell.top() + rh);
    }
    canvas.setPen(black);
    canvas.setBrush(Qt::NoBrush);
    // The frame follows the cell sizes, not rect, so it still meets the grid when the divisions
    // left a remainder.
    canvas.drawRect(QRect(rect.left(), rect.top(), columns * cw, rh * (rows + 1)));
    canvas.restore();
}
