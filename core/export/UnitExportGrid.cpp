/*
 * Turns batches of readings into a grid of cells, and writes numbers and plain rows directly as
 * text. BuildExportGrid sizes one grid for a whole list; each batch then fills its own block
 * through TExportBlock, which makes a row on request. Row, PlainReading and PutPlainCsvRows share
 * a running count of readings that MoveTo corrects, so rows asked for in ascending order cost
 * least. PutPlainCsvRows skips the cells and stops at the first row it cannot write, which Row can
 * then make with the count still right. A block only points to its batch, which must outlive it.
 */
#include "core/export/UnitExportGrid.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace ExportGridImpl {

QString Label(const TResStringRec &res)
{
    return LoadResStringCached(res);
}

// A value as shown (FormatReading etc.) turned back into a real.
double ShownValue(const QString &text)
{
    // The text carries the locale's decimal separator while the parse takes a point, so "12,5"
    // becomes "12.5" first. Going through the text gives the export the number as displayed, not
    // the stored one with its further digits.
    QString t = text;
    const QString point = QLocale().decimalPoint();
    if (!point.isEmpty() && point != QLatin1String("."))
        t.replace(point, QLatin1String("."));
    return StrToFloatDefDot(t, 0);
}

QString YesNo(bool v)
{
    return Label(v ? ExportStrings::SYes : ExportStrings::SNo);
}

// Folder relative to the parent of the export's base folder, so that it
// starts with the base folder's own name.
QString RelativeFolder(const QString &baseFolder, const QString &folder)
{
    if (baseFolder.isEmpty())
        return folder;
    QString base = QDir::cleanPath(baseFolder);
    const QString parent = QFileInfo(base).path();
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With the base /data/jobs the prefix is /data/, and /data/jobs/north becomes jobs/north. The
    // parent of a base directly below the root is "/", which already ends in a slash; a second one
    // would match no folder.
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    if (f.startsWith(prefix))
        return f.mid(prefix.size());
    // A folder outside the base folder's parent stays whole, but with forward slashes. With an
    // empty base it was returned untouched above.
    return f;
}

// A plain reading row: written without making its cells.
inline bool IsPlainReading(TReadingTypeSet type, bool timeStamped)
{
    // A time-stamped batch shows a date instead of a number for its counted readings, so those
    // need the cells Row makes. An uncounted reading of such a batch can still be plain.
    return type.Contains(rtReading) && !type.Contains(rtOverRange) && !type.Contains(rtUnderRange) &&
           !type.Contains(rtEdited) && !type.Contains(rtCancelled) && !type.Contains(rtOffset) &&
           !(timeStamped && type.IsCounted());
}

// A text of ASCII characters other than the double quote as bytes, which
// are then its comma text in any code page: the end, or null for any other
// text.
inline char *PutPlainAscii(char *at, const QString &text)
{
    // The caller provides room for text.size() bytes; no terminator is written. A refusal can come
    // after some characters were copied, so on null the bytes at `at` must be dropped.
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Tested as 16-bit units, so both halves of a surrogate pair are refused too. A quote
        // would have to be doubled in comma text.
        if (c[i] >= 0x80 || c[i] == u'"')
            return nullptr;
        at[i] = char(c[i]);
    }
    return at + n;
}

} // namespace ExportGridImpl

using namespace ExportGridImpl;

void TGridArray::EnsureSize(int rows, int columns)
{
    // Every row holds exactly FColumns cells. Existing rows are widened here, and rows added below
    // are made at FColumns, which may be more than `columns` when the grid was already wider.
    if (columns > FColumns) {
        FColumns = columns;
        for (auto &row : FRows)
            row.resize(size_t(FColumns));
    }
    if (rows > RowCount())
        FRows.resize(size_t(rows), std::vector<TGridCell>(size_t(FColumns)));
}

void TGridArray::Clear()
{
    FRows.clear();
    // The width goes back to 0 with the rows, otherwise the next EnsureSize would make rows as
    // wide as those of the previous grid.
    FColumns = 0;
}

QString LocaleDateTimeText(TDateTime value)
{
    // The stored wall-clock date and time as they are: no time zone is asked
    // (each local-time conversion reads the zone's file again), and a time
    // that a clock change skips shows as it was stored.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9)
        return {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    const QTime time(hour, minute, second, msec);
    const QLocale locale;
    QString text = locale.toString(date, QLocale::ShortFormat);
    if (time != QTime(0, 0)) {
        // The long time format without its time-zone part.
        QString format = locale.timeFormat(QLocale::LongFormat);
        // A format such as "h:mm:ss AP t" becomes "h:mm:ss AP " here; the trim below takes off the
        // blank left behind.
        format.remove(QLatin1Char('t'));
        text += QLatin1Char(' ') + locale.toString(time, format.trimmed());
    }
    return text;
}

QString LocaleNumberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

TNumberTextWriter::TNumberTextWriter(bool cLocale)
{
    QLocale locale = cLocale ? QLocale::c() : QLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString point = locale.decimalPoint();
    // The fallback point only keeps FPoint defined: a separator that is not one ASCII character
    // leaves FUsable false, and then Append, Put and PutSteps all refuse.
    FPoint = point.size() == 1 ? point.front() : QLatin1Char('.');
    const QString exponential = locale.exponential();
    FExponent = exponential.size() == 1 && exponential.front().unicode() < 0x80 ? char(exponential.front().unicode()) : 0;
    // Usable when the locale writes these values exactly as we would: then
    // it writes every number so (its digits, signs and exponent are ASCII).
    FUsable = point.size() == 1 && FPoint.unicode() < 0x80 && FExponent != 0;
    // The probes take in zero, signs, two- and three-digit exponents and both sides of the choice
    // of form: 10000 ties at five characters and stays decimal, while 1e5 is shorter as "1e+05".
    // One difference from the locale's text turns the writer off for good.
    for (const double probe : {0.0, -1.5, 0.125, 1234567.0, 1e5, -1e-5, 1.5e-5, 0.00012, 1e300, -2.5e-300, 10000.0}) {
        if (!FUsable)
            break;
        char ours[32];
        const char *end = Write(ours, probe, char(FPoint.unicode()), FExponent);
        FUsable = QString::fromLatin1(ours, end - ours) == locale.toString(probe, 'g', QLocale::FloatingPointShortest);
    }
}

bool TNumberTextWriter::Append(QByteArray &out, double value) const
{
    // Write gives "0" for either zero, so a negative zero is left to the caller, who can write the
    // locale's own form.
    if (!FUsable || !std::isfinite(value) || (value == 0 && std::signbit(value)))
        return false;
    // The longest text has 24 characters: a sign, 17 digits, the point, the exponent mark, its
    // sign and three exponent digits. The decimal form is used only when it is no longer than
    // that.
    char text[32];
    out.append(text, Write(text, value, char(FPoint.unicode()), FExponent) - text);
    return true;
}

char *TNumberTextWriter::Put(char *at, double value) const
{
    if (!FUsable || !std::isfinite(value) || (value == 0 && std::signbit(value)))
        return nullptr;
    return Write(at, value, char(FPoint.unicode()), FExponent);
}

char *TNumberTextWriter::Write(char *at, double value, char point, char exponentMark)
{
    if (value == 0) {
        *at++ = '0';
        return at;
    }
    // The shortest digits that read back as the value: d.ddde[+-]x
    char buf[40];
    // For -1234.5 this gives "-1.2345e+03", which is split into the sign, the digits 12345 (n = 5)
    // and the exponent 3; Layout makes "-1234.5" of them.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char *p = buf;
    const char *end = r.ptr;
    char digits[24];
    int n = 0;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    int exponent = 0;
    // from_chars accepts a minus but no plus sign, so a plus after the 'e' is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    return Layout(at, negative, digits, n, exponent, point, exponentMark);
}

char *TNumberTextWriter::Layout(char *at, bool negative, const char *digits, int n, int exponent, char point,
                                char exponentMark)
{
    // Decimal or exponent form, whichever is shorter; the decimal one on a tie.
    const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
    // The sign is left out of both lengths since both forms carry it; the 2 stands for the
    // exponent mark and the exponent's sign. For 0.00012 (digits 12, exponent -4) the decimal
    // length is 1 + 4 + 2 = 7 and the exponent length 2 + 1 + 2 + 2 = 7, so the tie goes to the
    // decimal form.
    const int exponentLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    const int decimalLength = exponent >= 0 ? (n <= exponent + 1 ? exponent + 1 : n + 1) : 1 - exponent + n;
    if (negative)
        *at++ = '-';
    if (decimalLength <= exponentLength) {
        if (exponent >= 0) {
            // The shortest digits have no trailing zeros, so places before the point may need
            // filling: 1200 arrives as 12 with exponent 3 and gets two zeros.
            for (int i = 0; i <= exponent; ++i)
                *at++ = i < n ? digits[i] : '0';
            if (n > exponent + 1) {
                *at++ = point;
                for (int i = exponent + 1; i < n; ++i)
                    *at++ = digits[i];
            }
        } else {
            *at++ = '0';
            *at++ = point;
            // An exponent of -4 puts three zeros between the point and the first digit.
            for (int i = 0; i < -exponent - 1; ++i)
                *at++ = '0';
            for (int i = 0; i < n; ++i)
                *at++ = digits[i];
        }
        return at;
    }
    *at++ = digits[0];
    if (n > 1) {
        *at++ = point;
        for (int i = 1; i < n; ++i)
            *at++ = digits[i];
    }
    *at++ = exponentMark;
    *at++ = exponent < 0 ? '-' : '+';
    // The exponent has at least two digits, as in "1e+05"; exponentDigits above counts on it.
    if (std::abs(exponent) < 10)
        *at++ = '0';
    return std::to_chars(at, at + 4, std::abs(exponent)).ptr;
}

QString GridCellText(const TGridCell &cell)
{
    if (const auto *s = std::get_if<QString>(&cell))
        return *s;
    // Whole numbers take plain digits without the locale, so a reading count never gets group
    // separators.
    if (const auto *i = std::get_if<std::int64_t>(&cell))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&cell))
        return LocaleNumberText(*d);
    if (const auto *t = std::get_if<TGridDateTime>(&cell))
        return LocaleDateTimeText(t->Value);
    return {};
}

TExportBlock::TExportBlock(const TBatchItem &batch, const QString &baseFolder, int tagRows,
                           std::shared_ptr<const TExportHeaderLabels> labels)
    : FBatch(&batch), FBaseFolder(baseFolder), FLabels(std::move(labels)), FTagRows(tagRows),
      FHeight(ExportHeaderRows + tagRows + std::max(batch.Rows, 0)), FSteps(batch.BatchResolution)
{
    // These powers are exact as doubles, so steps / FStepsPerUnit is rounded only once. For a
    // resolution outside 0 to 12 the divisor keeps its 0; Shown and PlainReading divide only after
    // ShownSteps has succeeded.
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    if (batch.BatchResolution >= 0 && std::size_t(batch.BatchResolution) < std::size(Powers))
        FStepsPerUnit = Powers[batch.BatchResolution];
    // The unit settings are copied here, as the height and the resolution are above. A block made
    // before the batch changes goes on using the old ones.
    FStandardUnits = batch.HasStandardUnits();
    FUnits = batch.BatchUnits;
    FNoOffsetColumn = batch.NoOffsetColumn;
}

TExportHeaderLabels ExportHeaderLabels()
{
    using namespace ExportStrings;
    // The order is that of the row numbers in MakeHeader's put calls, and there must be
    // ExportHeaderRows entries: a missing one would be a null pointer, dereferenced below.
    const TResStringRec *labels[ExportHeaderRows] = {
        &SBatchID, &SBatchType, &SFilePath, &SReadings, &SCreationDate, &SUpdateDate, &SProbeSerialNumber,
        &SProbeType, &SProbeSideTypes, &SMeasureType, &SCalibrationMethod, &SOffset, &SHighLimitApplied,
        &SHighLimit, &SNominalApplied, &SNominal, &SLowLimitApplied, &SLowLimit, &SNote, &SUnit, &SMean,
        &SStdDev, &SCoefficientOfVariation, &SMax, &SMin, &SRange};
    TExportHeaderLabels out;
    for (int r = 0; r < ExportHeaderRows; ++r)
        out[size_t(r)] = Label(*labels[r]);
    return out;
}

void TExportBlock::MakeHeader()
{
    const TBatchItem &batch = *FBatch;
    const QString &baseFolder = FBaseFolder;
    const TBatchItem &b = batch;
    // Labels passed to the constructor are shared between blocks; without them they are loaded on
    // the first header row.
    if (!FLabels)
        FLabels = std::make_shared<const TExportHeaderLabels>(ExportHeaderLabels());
    FHeader.resize(ExportHeaderRows);
    for (int r = 0; r < ExportHeaderRows; ++r)
        FHeader[size_t(r)].first = (*FLabels)[size_t(r)];
    const auto put = [this](int row, TGridCell value) { FHeader[size_t(row)].second = std::move(value); };
    put(0, b.GetTitle());
    put(1, BatchTypeName(b.BatchType));
    put(2, RelativeFolder(baseFolder, b.Folder));
    put(3, std::int64_t(b.Readings));
    put(4, LocaleDateTimeText(b.CreationDate));
    put(5, LocaleDateTimeText(b.UpdateDate));
    put(6, b.ProbeSerialNumber);
    put(7, b.ProbeType);
    put(8, b.GetProbeSubTypes());
    put(9, MeasureTypeCaption(b.MeasureType, b.CountedAverageCount));
    put(10, CalibrationMethodName(b.CalibrationMethod));
    put(11, Shown(b.Offset));
    put(12, YesNo(b.HighLimitApplied));
    put(13, Shown(b.HighLimit));
    put(14, YesNo(b.NominalApplied));
    put(15, Shown(b.Nominal));
    put(16, YesNo(b.LowLimitApplied));
    put(17, Shown(b.LowLimit));
    put(18, b.Note);
    put(19, b.GetUnitsCaption());
    put(20, Shown(b.GetMean()));
    // Read back from its displayed text, so that the cell is a number but has only the digits the
    // user sees.
    put(21, ShownValue(b.FormatSpread(b.GetStdDev())));
    put(22, ShownValue(FormatFixed(b.GetCoefficientOfVariation(), 1)));
    put(23, Shown(b.GetMax()));
    put(24, Shown(b.GetMin()));
    // The range is taken between the rounded ends, so it agrees with the Max and Min rows. With
    // one decimal, 10.04 and 2.06 give 10.0 - 2.1 = 7.9, where rounding the difference 7.98 would
    // give 8.0.
    put(25, b.RoundToResolution(b.ToDisplayUnitsDelta(b.GetMax())) -
                b.RoundToResolution(b.ToDisplayUnitsDelta(b.GetMin())));
}

double TExportBlock::Shown(double stored) const
{
    std::int64_t steps = 0;
    // At a resolution of 2, for instance, 1234 steps give 12.34.
    if (ShownSteps(stored, steps))
        return double(steps) / FStepsPerUnit;
    return ShownValue(FBatch->FormatReading(stored));
}

void TExportBlock::MoveTo(int p)
{
    // Outside a row being made, FNumber is the number of counted readings in rows 0 to FNextRow -
    // 1. Going back, say from 10 to 4, recounts rows 0 to 3; going forward counts only the rows
    // skipped. p must not exceed the batch's row count, since the types before it are read.
    if (p == FNextRow)
        return;
    const TBatchItem &b = *FBatch;
    // Forward from where the count stands, else from the start.
    int from = FNextRow;
    if (p < FNextRow) {
        from = 0;
        FNumber = 0;
    }
    std::int64_t counted = 0;
    for (int i = from; i < p; ++i)
        counted += b.GetReadingType(i).IsCounted(); // a counted row is a reading
    FNumber += counted;
    FNextRow = p;
}

void TExportBlock::PrefetchRows(int r, int n) const
{
    const TBatchItem &b = *FBatch;
    const int first = std::max(r - ExportHeaderRows - FTagRows, 0);
    const int last = std::min(b.Rows, r + n - ExportHeaderRows - FTagRows);
    // An empty range must end here: the addresses below are taken from rows first and last - 1.
    if (first >= last)
        return;
    const auto lines = [](const void *from, const void *to) {
        constexpr std::uintptr_t line = 64;
        // Starts at the line holding the first byte: for bytes 100 to 199 it asks for 64, 128 and
        // 192.
        for (std::uintptr_t a = std::uintptr_t(from) & ~(line - 1); a < std::uintptr_t(to); a += line)
            __builtin_prefetch(reinterpret_cast<const void *>(a));
    };
    // This brings in the string objects only. Their characters lie elsewhere and are asked for in
    // PutPlainCsvRows.
    lines(&b.GetReadingTag(first), &b.GetReadingTag(last - 1) + 1);
    lines(&b.GetReadingSideTag(first), &b.GetReadingSideTag(last - 1) + 1);
    const double *values = b.ReadingValues() + first;
    lines(values, values + (last - first));
    const TReadingTypeSet *types = b.ReadingTypes() + first;
    lines(types, types + (last - first));
}

bool TExportBlock::PlainReading(int r, TPlainReading &reading)
{
    const TBatchItem &b = *FBatch;
    const int p = r - ExportHeaderRows - FTagRows;
    if (p < 0 || p >= b.Rows)
        return false;
    const TReadingTypeSet type = b.GetReadingType(p);
    // Refused before MoveTo, so the count is untouched and Row can make the same row afterwards.
    if (!IsPlainReading(type, b.TimeStampedReadings))
        return false;
    MoveTo(p);
    FNextRow = p + 1;
    reading.Exact = ShownSteps(b.GetReading(p), reading.Steps);
    reading.Decimals = b.BatchResolution;
    reading.Value = reading.Exact ? double(reading.Steps) / FStepsPerUnit : ShownValue(b.FormatReading(b.GetReading(p)));
    reading.Number = type.IsCounted() ? ++FNumber : 0;
    // Side and Tag point into the batch and hold only as long as its rows are not changed.
    reading.Side = &b.GetReadingSideTag(p);
    reading.Tag = &b.GetReadingTag(p);
    return true;
}

int TExportBlock::PutPlainCsvRows(char *&at, const char *end, int r, int n, bool comma, const char *base,
                                  qsizetype *ends, const TNumberTextWriter &numbers)
{
    const TBatchItem &b = *FBatch;
    const int first = r - ExportHeaderRows - FTagRows;
    if (first < 0 || first >= b.Rows)
        return 0;
    // Sets FNumber to the counted readings before the first row; the loop continues from a local
    // copy.
    MoveTo(first);
    // What the loop needs, held here: every byte written could otherwise
    // change them as far as the compiler knows.
    const int last = std::min(b.Rows, first + n);
    const bool stamped = b.TimeStampedReadings;
    const int decimals = b.BatchResolution;
    std::int64_t number = FNumber;
    char *out = at;
    int p = first;
    for (; p < last; ++p) {
        if (p + PrefetchAhead < last) {
            __builtin_prefetch(b.GetReadingTag(p + PrefetchAhead).constData());
            __builtin_prefetch(b.GetReadingSideTag(p + PrefetchAhead).constData());
        }
        const TReadingTypeSet type = b.GetReadingType(p);
        if (!IsPlainReading(type, stamped))
            break;
        // Both texts are needed for the room check, at one byte per character. The rest takes at
        // most 83 bytes: the comma and opening quote 2, the number 20, a separator 3, the value's
        // Room of 48, then 3, 6 and the closing quote.
        const QString &side = b.GetReadingSideTag(p);
        const QString &tag = b.GetReadingTag(p);
        // A comma, two whole numbers, a value, quotes and commas, the texts.
        if (end - out < 97 + side.size() + tag.size())
            break;
        std::int64_t steps = 0;
        if (!ShownSteps(b.GetReading(p), steps))
            break;
        const bool counted = type.IsCounted();
        // The row is built through w, and out moves only once it is complete. A break halfway
        // leaves bytes behind that the returned position does not include.
        char *w = out;
        if (comma)
            *w++ = ',';
        *w++ = '"';
        // An uncounted reading gets the number 0, as in PlainReading.
        w = PutDecimalDigits(w, counted ? std::uint64_t(number + 1) : 0);
        std::memcpy(w, "\",\"", 3);
        if (!(w = numbers.PutSteps(w + 3, steps, decimals)))
            break;
        std::memcpy(w, "\",\"", 3);
        if (!(w = PutPlainAscii(w + 3, side)))
            break;
        // Closes the side tag, writes the empty letters field and opens the tag.
        std::memcpy(w, "\",\"\",\"", 6);
        if (!(w = PutPlainAscii(w + 6, tag)))
            break;
        *w++ = '"';
        out = w;
        number += counted;
        ends[p - first] = out - base;
    }
    // Only finished rows are in the count, so the row that stopped the loop is counted when the
    // caller makes it another way.
    FNumber = number;
    FNextRow = p;
    at = out;
    return p - first;
}

void TExportBlock::Row(int r, TGridCell (&cells)[ExportBlockColumns])
{
    // Callers reuse the array, so what the previous row left must go first.
    for (TGridCell &cell : cells)
        cell = std::monostate();
    if (r < ExportHeaderRows) {
        if (FHeader.empty())
            MakeHeader();
        cells[0] = FHeader[size_t(r)].first;
        cells[1] = FHeader[size_t(r)].second;
        return;
    }
    const TBatchItem &b = *FBatch;
    const int t = r - ExportHeaderRows;
    if (t < FTagRows) {
        // Every block of a grid reserves the same number of tag rows. A batch with fewer tags
        // leaves the rest empty, which keeps the readings of all batches starting on one row.
        if (t < b.Tags.Count()) {
            cells[0] = b.Tags.GetItem(t)->Tag;
            cells[1] = b.Tags.GetItem(t)->Value;
        }
        return;
    }
    const int p = t - FTagRows;
    if (p < 0 || p >= b.Rows)
        return;
    // Reading rows come in order: the numbers count the counted readings so far.
    MoveTo(p);
    FNextRow = p + 1;
    const TReadingTypeSet type = b.GetReadingType(p);
    if (type.Contains(rtReading)) {
        if (type.Contains(rtOverRange))
            cells[1] = QStringLiteral(">>");
        else if (type.Contains(rtUnderRange))
            cells[1] = QStringLiteral("<<");
        else
            cells[1] = Shown(b.GetReading(p));
        // The count goes on in a time-stamped batch too, although the date is shown in place of
        // the number.
        if (type.IsCounted()) {
            ++FNumber;
            if (b.TimeStampedReadings)
                cells[0] = LocaleDateTimeText(b.GetTimeStamp(p));
            else
                cells[0] = FNumber;
        }
        cells[2] = b.GetReadingSideTag(p);
        cells[3] = b.GetReadingTypeLetters(p);
        cells[4] = b.GetReadingTag(p);
    } else if (type.Contains(rtDateTime)) {
        cells[1] = LocaleDateTimeText(b.GetTimeStamp(p));
        // Empty texts, unlike the cleared state, do not pass IsEmptyCell, so FillExportGrid stores
        // them.
        cells[2] = QString();
        cells[3] = QString();
        cells[4] = b.GetReadingTag(p);
    }
}

void TBatchItem::FillExportGrid(const QString &baseFolder, int &columnOffset, int tagRows, TGridArray &grid,
                                int &rowCount) const
{
    TExportBlock block(*this, baseFolder, tagRows);
    const int height = block.Height();
    grid.EnsureSize(height, columnOffset + ExportBlockColumns);
    TGridCell cells[ExportBlockColumns];
    for (int r = 0; r < height; ++r) {
        block.Row(r, cells);
        // Empty cells are skipped, not written, so the block's place in the grid must be clear
        // beforehand; BuildExportGrid sees to that.
        for (int k = 0; k < ExportBlockColumns; ++k)
            if (!IsEmptyCell(cells[k]))
                grid.Cell(r, columnOffset + k) = std::move(cells[k]);
    }
    // The next batch goes to the right of this one: the first takes columns 0 to 4, the second 5
    // to 9.
    columnOffset += ExportBlockColumns;
    rowCount = std::max(rowCount, height);
}

void TBatchList::BuildExportGrid(const QString &baseFolder, int &columns, TGridArray &grid, int &rows) const
{
    // The largest tag count has to be known before any height: with 2 tag rows and batches of 10
    // and 40 rows the grid gets 26 + 2 + 40 = 68 rows.
    int tagRows = 0;
    for (int i = 0; i < Count(); ++i)
        tagRows = std::max(tagRows, GetItem(i)->Tags.Count());
    // `columns` serves as the running offset of FillExportGrid and `rows` as its running maximum,
    // so both start at 0. An empty list leaves them so.
    columns = 0;
    rows = 0;
    grid.Clear();
    // Sized once: growing the grid batch by batch would move every row's
    // cells for each batch added.
    int height = 0;
    for (int i = 0; i < Count(); ++i)
        height = std::max(height, ExportHeaderRows + tagRows + GetItem(i)->Rows);
    grid.EnsureSize(height, Count() * ExportBlockColumns);
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->FillExportGrid(baseFolder, columns, tagRows, grid, rows);
}
