/*
 * Draws one page of a grid in which a column belongs to a batch and a row holds either the next
 * readings or one time stamp. Draw picks the layout from the batch list, works out which batches
 * take part in a grid row, draws their cells at the cursors and then lets StepByReading or
 * StepByTime move those same cursors. Cursors outlive the call, so a second Draw goes on where the
 * first stopped; StartNumber is not moved on and has to be set by the caller. FirstBatch and
 * LastBatch limit only the columns: batches outside them still shape the rows and advance, which
 * keeps pages of other columns in line.
 */
#include "reports/pages/UnitChartLinearViewMulti.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace ChartLinearViewMultiImpl {

// A batch without a cursor entry counts as being at its first row.
int CursorOf(const std::vector<int> &cursors, int i) { return i < int(cursors.size()) ? cursors[size_t(i)] : 0; }

// The cursor's row of batch i, or -1 past its end.
int RowAt(const TBatchList &batches, const std::vector<int> &cursors, int i)
{
    const int row = CursorOf(cursors, i);
    // A negative cursor gives -1 as well, so such a batch takes no part in a row.
    return row >= 0 && row < batches.GetItem(i)->Rows ? row : -1;
}

} // namespace ChartLinearViewMultiImpl

// Puts every batch back to row 0, while the resize in Draw and the steps keeps the positions
// already reached.
void TChartLinearViewMulti::SizeCursors() { Cursors.assign(size_t(Batches ? Batches->Count() : 0), 0); }

// A batch without an entry is ignored, so SizeCursors has to come first. The row is stored
// unchecked; RowAt sorts out bad ones later.
void TChartLinearViewMulti::SetCursor(int batch, int row)
{
    if (batch >= 0 && batch < int(Cursors.size()))
        Cursors[size_t(batch)] = row;
}

bool TChartLinearViewMulti::StepByReading(const TBatchList &batches, std::vector<int> &cursors, bool &readingRow)
{
    using ChartLinearViewMultiImpl::RowAt;
    cursors.resize(size_t(batches.Count()), 0);
    bool nonReading = false;
    // One batch at a row that is neither counted nor a spacer is enough to turn the whole grid row
    // into a non-reading row.
    for (int b = 0; b < batches.Count() && !nonReading; ++b) {
        const int row = RowAt(batches, cursors, b);
        nonReading = row >= 0 && !batches.GetItem(b)->IsCountedOrSpacer(row);
    }
    // This is also true when all batches are at their end, so a caller needs the return value too
    // before it counts a reading.
    readingRow = !nonReading;
    bool moved = false;
    for (int b = 0; b < batches.Count(); ++b) {
        const int row = RowAt(batches, cursors, b);
        // Picks the rows of the kind this grid row shows. With batch 0 at a reading and batch 1 at
        // a non-reading, only batch 1 moves; batch 0 waits, and the readings line up again
        // afterwards.
        if (row >= 0 && batches.GetItem(b)->IsCountedOrSpacer(row) != nonReading) {
            ++cursors[size_t(b)];
            moved = true;
        }
    }
    return moved;
}

bool TChartLinearViewMulti::StepByTime(const TBatchList &batches, std::vector<int> &cursors, TDateTime &t)
{
    using ChartLinearViewMultiImpl::RowAt;
    cursors.resize(size_t(batches.Count()), 0);
    bool any = false;
    // Starts above any real stamp so that the first one found replaces it. With all batches at
    // their end it stays there, and t means nothing when the result is false.
    t = std::numeric_limits<double>::max();
    for (int b = 0; b < batches.Count(); ++b) {
        const int row = RowAt(batches, cursors, b);
        if (row >= 0) {
            t = std::min(t, batches.GetItem(b)->GetTimeStamp(row));
            any = true;
        }
    }
    if (!any)
        return false;
    bool moved = false;
    for (int b = 0; b < batches.Count(); ++b) {
        const int row = RowAt(batches, cursors, b);
        // Exact comparison works because t is a copy of one of these stamps. With cursors at 10.0,
        // 10.0 and 10.5 the first two batches move and the third waits for the next row. A stamp
        // repeated within one batch takes a row for each repeat.
        if (row >= 0 && batches.GetItem(b)->GetTimeStamp(row) == t) {
            ++cursors[size_t(b)];
            moved = true;
        }
    }
    return moved;
}

// Fills the top two row heights: the name ends at the middle line and the description with units
// starts there. Columns without a batch stay empty.
void TChartLinearViewMulti::DrawHeader(QPainter &canvas, const QRect &rect, int tw, int cw, int rh)
{
    canvas.setFont(CellFont(true));
    canvas.setBrush(Qt::NoBrush);
    const QFontMetrics m = canvas.fontMetrics();
    const int columns = std::max(1, ColumnsPerPage);
    for (int j = 0; j < columns; ++j) {
        const int b = FirstBatch + j;
        if (b < 0 || b >= Batches->Count() || b > LastBatch)
            continue;
        const TBatchItem &batch = *Batches->GetItem(b);
        const int left = rect.left() + tw + j * cw;
        canvas.setPen(QPen(Qt::black, 1));
        TextAt(canvas, left + (cw - m.horizontalAdvance(batch.Name)) / 2, rect.top() + rh - m.height(), batch.Name);
        // arg works on the literal alone, before the joining, so a percent sign in the description
        // is not taken for a place marker.
        const QString second = batch.Description + QStringLiteral(" (%1)").arg(batch.GetUnitsShort());
        TextAt(canvas, left + (cw - m.horizontalAdvance(second)) / 2, rect.top() + rh, second);
        // The first column's line starts at the grid's left edge to run under the time column too.
        const int lineLeft = j == 0 ? rect.left() : left;
        canvas.drawLine(lineLeft, rect.top() + 2 * rh, left + cw - 1, rect.top() + 2 * rh);
        canvas.setPen(QPen(QColor(192, 192, 192), 1));
        if (j < columns - 1)
            canvas.drawLine(left + cw, rect.top(), left + cw, rect.top() + 2 * rh - 1);
    }
    if (tw > 0) {
        canvas.setPen(QPen(QColor(192, 192, 192), 1));
        canvas.drawLine(rect.left() + tw, rect.top(), rect.left() + tw, rect.top() + 2 * rh - 1);
    }
    // Draw goes on with the cells after this, so the bold font must not stay set.
    canvas.setFont(CellFont());
}

void TChartLinearViewMulti::Draw(QPainter &canvas, const QRect &rect)
{
    if (!Batches)
        return;
    canvas.save();
    Prepare(canvas);
    const int rows = std::max(1, RowsPerPage);
    const int columns = std::max(1, ColumnsPerPage);
    const bool byTime = Batches->AllTimeStamped();
    const QLocale locale;
    const QFontMetrics m = canvas.fontMetrics();
    // The current date and time serves as a sample for the width of the time column. The column is
    // absent when aligned by reading, where the number sits inside the first NW pixels of the
    // cells.
    const int tw = byTime && ShowReadingNumber
                       ? m.horizontalAdvance(u'W' + locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
                                             QStringLiteral(":WW"))
                       : 0;
    const int cw = (rect.width() - tw) / columns;
    // Two extra rows make room for the header. A height of 670 with 20 rows gives 670 / 22 = 30:
    // 60 for the header, 600 for the rows, and 10 pixels unused at the bottom.
    const int rh = rect.height() / (rows + 2);
    // With no room for a pixel per cell nothing is drawn and the cursors stay put; the saved
    // canvas state still has to be restored.
    if (cw <= 0 || rh <= 0) {
        canvas.restore();
        return;
    }
    Cursors.resize(size_t(Batches->Count()), 0);
    DrawHeader(canvas, rect, tw, cw, rh);
    const QRect clip(rect.left(), rect.top() + 2 * rh, rect.width(), rect.height() - 2 * rh);
    const QPen grey(QColor(192, 192, 192), 1);
    int number = StartNumber;
    for (int i = 0; i < rows; ++i) {
        const int top = rect.top() + 2 * rh + i * rh;
        // The kind or time of the row is found before any cell is drawn, by the same rule over all
        // batches as in the step functions. The two must stay alike, or a cell could be shown
        // without its cursor moving, or skipped while it moves.
        bool nonReading = false;
        TDateTime t = 0;
        if (byTime) {
            t = std::numeric_limits<double>::max();
            for (int b = 0; b < Batches->Count(); ++b) {
                const int row = ChartLinearViewMultiImpl::RowAt(*Batches, Cursors, b);
                if (row >= 0)
                    t = std::min(t, Batches->GetItem(b)->GetTimeStamp(row));
            }
        } else {
            for (int b = 0; b < Batches->Count() && !nonReading; ++b) {
                const int row = ChartLinearViewMultiImpl::RowAt(*Batches, Cursors, b);
                nonReading = row >= 0 && !Batches->GetItem(b)->IsCountedOrSpacer(row);
            }
        }
        for (int j = 0; j < columns; ++j) {
            const int b = FirstBatch + j;
            if (b < 0 || b >= Batches->Count() || b > LastBatch)
                continue;
            const QRect cell(rect.left() + tw + j * cw, top, cw, rh);
            canvas.setPen(grey);
            if (i < rows - 1)
                canvas.drawLine(cell.left(), top + rh, cell.left() + cw - 1, top + rh);
            if (j < columns - 1)
                canvas.drawLine(cell.left() + cw, top, cell.left() + cw, top + rh - 1);
            const TBatchItem &batch = *Batches->GetItem(b);
            const int row = ChartLinearViewMultiImpl::RowAt(*Batches, Cursors, b);
            if (row < 0)
                continue;
            if (byTime) {
                if (batch.GetTimeStamp(row) != t)
                    continue;
                // The first column's value area reaches over the time column.
                const QRect wide = j == 0 ? QRect(rect.left(), top, tw + cw, rh) : cell;
                DrawValue(canvas, batch, row, wide, wide.left(), clip, false);
            } else if (batch.IsCountedOrSpacer(row) != nonReading) {
                DrawValue(canvas, batch, row, cell, cell.left() + NW, clip, false);
            }
        }
        if (byTime && tw > 0) {
            canvas.setPen(grey);
            canvas.drawLine(rect.left() + tw, top, rect.left() + tw, top + rh - 1);
        }
        // Only now may the cursors move, since the cells above read them.
        bool reading = false;
        TDateTime when = 0;
        const bool moved = byTime ? StepByTime(*Batches, Cursors, when) : StepByReading(*Batches, Cursors, reading);
        canvas.setPen(QColor(128, 128, 128));
        if (byTime) {
            if (moved && ShowReadingNumber)
                TextAt(canvas, rect.left() + W, CentreY(top, rh, TH),
                       locale.toString(DateTimeToQDateTime(when), QLocale::ShortFormat) + u':');
        } else if (reading && moved) {
            // Counts even when numbers are hidden. With StartNumber 20 the first reading row is
            // 21; non-reading rows and rows after the last reading use up no number.
            ++number;
            if (ShowReadingNumber)
                TextAt(canvas, rect.left() + W, CentreY(top, rh, TH), QStringLiteral("%1: ").arg(number));
        }
    }
    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(Qt::NoBrush);
    // The frame follows the rounded cell sizes, not rect, so it closes exactly around the grid.
    canvas.drawRect(QRect(rect.left(), rect.top(), tw + columns * cw, rh * (rows + 2)));
    canvas.restore();
}
