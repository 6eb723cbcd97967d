/*
 * Builds the table that tells which row of each batch stands on each grid line, and turns rows,
 * line labels and typed texts into what the grid needs. Layout clears everything, picks time-stamp
 * or reading-number order, fills the tables in a single forward walk and then adds the entry line
 * where the file allows one. Lookups afterwards only read those tables, so they hold until the
 * next Layout or Clear, apart from single entries changed through SetReadingIndex.
 */
#include "app/viewer/UnitMeasurementLines.h"

#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "platform/UnitTimeFormats.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace MeasurementLinesImpl {

// A spacer takes a numbered line like a counted reading, although it may not be counted itself.
bool Shows(const TBatchItem &b, int row)
{
    return b.IsCounted(row) || b.GetReadingType(row).Contains(rtSpacer);
}

// Moves the caller's cursor past a whole run of date rows; it may end at b.Rows, so callers test
// the range again.
void SkipDateRows(const TBatchItem &b, int &cursor)
{
    while (cursor < b.Rows && b.GetReadingType(cursor).Contains(rtDateTime))
        ++cursor;
}

QChar DecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

} // namespace MeasurementLinesImpl

// Swapping with empty vectors gives the memory back, where clear() would keep the capacity of a
// large file.
void TMeasurementLines::Clear()
{
    FBatches = 0;
    FLines = 0;
    FTimeLayout = false;
    FManualEntry = false;
    std::vector<std::int32_t>().swap(FIndex);
    std::vector<std::int32_t>().swap(FLineSequence);
    std::vector<TDateTime>().swap(FRowTime);
}

void TMeasurementLines::Layout(const TBatchFile &file, bool showTimeStamp)
{
    Clear();
    const TBatchList &batches = *file.Batches;
    FBatches = batches.Count();
    FTimeLayout = batches.AllTimeStamped();
    int longest = 0;
    for (int b = 0; b < FBatches; ++b)
        longest = std::max(longest, batches.GetItem(b)->Rows);
    if (longest <= 0) {
        // One line, every batch's new-reading slot (a batch has 0 rows here).
        FLines = 1;
        FManualEntry = true;
        // Index 0 equals Rows for an empty batch, which is how a new-reading slot is marked
        // throughout the table.
        FIndex.assign(size_t(std::max(FBatches, 0)), 0);
        if (FTimeLayout)
            FRowTime.assign(1, 0);
        else
            FLineSequence.assign(1, 0);
        return;
    }
    // Room for every line at once (a line takes at least one row of some
    // batch, and the new-reading line comes last): a large batch is laid out
    // without growing the tables again and again.
    std::size_t rows = 0;
    for (int b = 0; b < FBatches; ++b)
        rows += std::size_t(std::max(batches.GetItem(b)->Rows, 0));
    // Several batches may never share a line, so the bound is the sum of their rows: batches of 3
    // and 5 rows reserve 9 lines, or 18 index entries.
    const std::size_t lines = (FBatches == 1 ? std::size_t(longest) : rows) + 1;
    FIndex.reserve(lines * std::size_t(FBatches));
    if (FTimeLayout)
        FRowTime.reserve(lines);
    else
        FLineSequence.reserve(lines);
    if (FTimeLayout)
        LayoutByTime(file, showTimeStamp);
    else
        LayoutByNumber(file, showTimeStamp);
    if (!file.Combined)
        AddManualEntryLine(file);
    // Given back only where much was left over (several batches side by
    // side); a copy of a full table is not worth a few spare entries.
    auto trim = [](auto &v) {
        // Spare room up to an eighth of the size plus 64 is kept: 900 entries in room for 1000
        // stay (100 against 176), 500 in the same room are trimmed (500 against 126).
        if (v.capacity() - v.size() > v.size() / 8 + 64)
            v.shrink_to_fit();
    };
    trim(FIndex);
    trim(FLineSequence);
    trim(FRowTime);
}

// Lines up the n-th shown reading of every batch. Rows that show no reading get unnumbered lines
// first, while batches already standing at a reading wait. With A = reading, uncounted, reading
// and B = reading, reading, the lines are (0,0) numbered 0, (1,-1) numbered -1 and (2,1) numbered
// 1.
void TMeasurementLines::LayoutByNumber(const TBatchFile &file, bool showTimeStamp)
{
    using namespace MeasurementLinesImpl;
    const TBatchList &batches = *file.Batches;
    std::vector<int> cursor(size_t(FBatches), 0);
    auto item = std::vector<const TBatchItem *>(size_t(FBatches));
    for (int b = 0; b < FBatches; ++b)
        item[size_t(b)] = batches.GetItem(b);
    int sequence = 0;
    if (FBatches == 1) {
        // One batch: each of its rows (date rows aside unless shown) is a
        // line of its own, numbered when it shows a reading.
        // The kinds are read once each, in one pass; room for every row
        // was made above.
        const TBatchItem &batch = *item[0];
        const int rows = batch.Rows;
        for (int c = 0; c < rows; ++c) {
            const TReadingTypeSet t = batch.GetReadingType(c);
            if (!showTimeStamp && t.Contains(rtDateTime))
                continue;
            const bool shows = t.IsCounted() || t.Contains(rtSpacer);
            FIndex.push_back(c);
            FLineSequence.push_back(shows ? sequence : -1);
            sequence += shows;
        }
        FLines += int(FLineSequence.size());
        return;
    }
    for (;;) {
        bool any = false;
        // Set when some batch stands at a row without a shown reading; the whole line then goes to
        // such rows.
        bool pending = false;
        for (int b = 0; b < FBatches; ++b) {
            const TBatchItem &batch = *item[size_t(b)];
            int &c = cursor[size_t(b)];
            if (!showTimeStamp)
                SkipDateRows(batch, c);
            if (c < batch.Rows) {
                any = true;
                if (!Shows(batch, c))
                    pending = true;
            }
        }
        if (!any)
            break;
        for (int b = 0; b < FBatches; ++b) {
            const TBatchItem &batch = *item[size_t(b)];
            int &c = cursor[size_t(b)];
            const bool takes = c < batch.Rows && (pending ? !Shows(batch, c) : Shows(batch, c));
            FIndex.push_back(takes ? c : -1);
            if (takes)
                ++c;
        }
        FLineSequence.push_back(pending ? -1 : sequence++);
        ++FLines;
    }
}

// Merges the batches by time stamp: each line takes the smallest stamp under the cursors and every
// batch standing at exactly that stamp. Stamps 1, 2, 2 beside 2, 3 give the lines (0,-1), (1,0),
// (2,-1), (-1,1), so a stamp repeated within a batch gets a further line. Cursors only move
// forward, so rows keep their batch order even where stamps do not ascend.
void TMeasurementLines::LayoutByTime(const TBatchFile &file, bool showTimeStamp)
{
    using namespace MeasurementLinesImpl;
    const TBatchList &batches = *file.Batches;
    std::vector<int> cursor(size_t(FBatches), 0);
    for (;;) {
        bool any = false;
        TDateTime t = 1.7e308;
        for (int b = 0; b < FBatches; ++b) {
            const TBatchItem &batch = *batches.GetItem(b);
            int &c = cursor[size_t(b)];
            if (!showTimeStamp)
                SkipDateRows(batch, c);
            if (c < batch.Rows) {
                any = true;
                // A NaN stamp compares false, so std::min keeps t and the other batches go on
                // first.
                t = std::min(t, batch.GetTimeStamp(c));
            }
        }
        if (!any)
            break;
        bool taken = false;
        // Start of this line's entries, so that the fallback below can overwrite one of the -1
        // values just pushed.
        const size_t first = FIndex.size();
        for (int b = 0; b < FBatches; ++b) {
            const TBatchItem &batch = *batches.GetItem(b);
            int &c = cursor[size_t(b)];
            const bool takes = c < batch.Rows && batch.GetTimeStamp(c) == t;
            FIndex.push_back(takes ? c : -1);
            if (takes) {
                ++c;
                taken = true;
            }
        }
        if (!taken) {
            // A stamp that is no number equals nothing, not even the
            // smallest: its row takes the line alone so the walk goes on.
            for (int b = 0; b < FBatches; ++b) {
                int &c = cursor[size_t(b)];
                if (c < batches.GetItem(b)->Rows) {
                    FIndex[first + size_t(b)] = c++;
                    t = batches.GetItem(b)->GetTimeStamp(FIndex[first + size_t(b)]);
                    break;
                }
            }
        }
        FRowTime.push_back(t);
        ++FLines;
    }
}

void TMeasurementLines::AddManualEntryLine(const TBatchFile &file)
{
    const TBatchList &batches = *file.Batches;
    // Whether a line shows a counted reading of some batch; asked only of
    // the lines after a batch's last row, so worked out only for them.
    auto counted = [&](int k) {
        for (int b = 0; b < FBatches; ++b) {
            const int i = FIndex[size_t(k) * size_t(FBatches) + size_t(b)];
            const TBatchItem &batch = *batches.GetItem(b);
            // The test against Rows leaves out slots already set for earlier batches, which hold
            // Rows and are no readings.
            if (i >= 0 && i < batch.Rows && batch.IsCounted(i))
                return true;
        }
        return false;
    };
    FIndex.insert(FIndex.end(), size_t(FBatches), -1);
    // A placeholder that keeps the table as long as FLines; LineLabel leaves this line blank
    // without reading it.
    if (FTimeLayout)
        FRowTime.push_back(0);
    else
        FLineSequence.push_back(0);
    ++FLines;
    FManualEntry = true;
    const int last = FLines - 1;
    for (int b = 0; b < FBatches; ++b) {
        int slot = last;
        for (int k = last; k >= 0 && At(b, k) == -1; --k)
            if (k < last && counted(k))
                slot = k;
        At(b, slot) = batches.GetItem(b)->Rows;
    }
}

int TMeasurementLines::GetReadingIndex(int batch, int line) const
{
    if (batch < 0 || batch >= FBatches || line < 0 || line >= FLines)
        return -1;
    return FIndex[size_t(line) * size_t(FBatches) + size_t(batch)];
}

// Changes the index alone: line numbers, times and the other slots stay as Layout left them, and a
// position outside the table is ignored.
void TMeasurementLines::SetReadingIndex(int batch, int line, int row)
{
    if (batch >= 0 && batch < FBatches && line >= 0 && line < FLines)
        At(batch, line) = row;
}

int TMeasurementLines::GetRowSequence(int line) const
{
    // Tested against the table's own size, as this table is empty in the time-stamp layout while
    // FLines is not.
    if (line < 0 || line >= int(FLineSequence.size()))
        return -1;
    return FLineSequence[size_t(line)];
}

TDateTime TMeasurementLines::GetRowTime(int line) const
{
    if (line < 0 || line >= int(FRowTime.size()))
        return 0;
    return FRowTime[size_t(line)];
}

// A new-reading slot counts too, since it holds Rows and not -1. Without any lines the result is
// -1.
int TMeasurementLines::LastReadingRow(int batch) const
{
    for (int k = FLines - 1; k >= 0; --k)
        if (GetReadingIndex(batch, k) != -1)
            return k;
    return FLines - 1;
}

QString TMeasurementLines::CellText(const TBatchItem &batch, int row)
{
    // A new-reading slot has row equal to Rows and so shows an empty cell.
    if (row < 0 || row >= batch.Rows)
        return QString();
    const TReadingTypeSet kind = batch.GetReadingType(row);
    // A row can carry several kinds at once, so the range marks are tested before the reading and
    // win over its number.
    if (kind.Contains(rtOverRange))
        return QStringLiteral(">>");
    if (kind.Contains(rtUnderRange))
        return QStringLiteral("<<");
    if (kind.Contains(rtReading))
        return batch.FormatReading(batch.GetReading(row));
    if (kind.Contains(rtDateTime))
        return DateTimeToStr(batch.GetDataValue(row));
    return QString();
}

QString TMeasurementLines::LineLabel(int line) const
{
    if (line < 0 || line >= FLines || (FManualEntry && line == FLines - 1))
        return QString();
    if (FTimeLayout)
        return DateTimeToStr(GetRowTime(line));
    const int n = GetRowSequence(line);
    return n >= 0 ? QString::number(n + 1) : QString();
}

// Accepts the locale's decimal point but no group separators: where the point is a comma, "1,5"
// gives 1.5 and "1.5" is refused. On failure value keeps what it had.
bool TryStrToFloatLocale(const QString &text, double &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar point = MeasurementLinesImpl::DecimalPoint();
    std::string bytes;
    bytes.reserve(size_t(t.size()));
    for (QChar c : t) {
        if (c == point)
            bytes.push_back('.');
        else if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'e' || c == u'E')
            bytes.push_back(char(c.unicode()));
        else
            return false;
    }
    const char *begin = bytes.data();
    const char *end = begin + bytes.size();
    // std::from_chars takes a leading minus but no plus.
    if (*begin == '+')
        ++begin;
    double v = 0;
    const auto result = std::from_chars(begin, end, v);
    // The end test refuses texts that are a number only at the start, such as "1-2"; the error
    // code catches values out of range, such as "1e999".
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Tries the short date with each time form, then the date alone as midnight, then ISO. A format
// must match the whole text, so a time without seconds falls through to the shorter forms. On
// failure value is untouched.
bool TryStrToDateTimeLocale(const QString &text, TDateTime &value)
{
    // Inner runs of blanks become one space, which the joined date and time formats need to match.
    const QString t = text.simplified();
    if (t.isEmpty())
        return false;
    const QLocale locale;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QStringList times = {QStringLiteral("HH:mm:ss"), QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm"),
                               QStringLiteral("H:mm"),      QStringLiteral("h:mm:ss AP"), QStringLiteral("h:mm AP"),
                               QStringLiteral("hh:mm:ss AP")};
    auto take = [&value](const QDateTime &dt) {
        if (!dt.isValid())
            return false;
        value = QDateTimeToDateTime(dt);
        return true;
    };
    for (const QString &time : times)
        if (take(locale.toDateTime(t, date + u' ' + time)))
            return true;
    const QDate day = locale.toDate(t, date);
    if (day.isValid())
        return take(QDateTime(day, QTime(0, 0)));
    return take(QDateTime::fromString(t, Qt::ISODate));
}

QString DateTimeToStr(TDateTime value)
{
    return DateTimeToText(DateTimeToQDateTime(value));
}
