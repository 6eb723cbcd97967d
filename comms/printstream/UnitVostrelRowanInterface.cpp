/*
 * Turns the labelled lines of a climate print-out into records and adds each record as one row to
 * five batches. ReadRecord gathers lines through ClassifyLine until the five values are in,
 * RecordTime reads the date in the order the temperature unit implies, and ApplyRecord stores the
 * result under the list's lock. A value's label, its slot in the record and its batch share one
 * position, so these orders must change together.
 */
#include "comms/printstream/UnitVostrelRowanInterface.h"
#include "comms/UnitLogComms.h"

#include "comms/links/UnitCommsErrors.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/batch/UnitClimateBatches.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"

#include <algorithm>

namespace VostrelRowanImpl {

TVostrelPrintInterface::TFamily Family()
{
    TVostrelPrintInterface::TFamily f;
    f.OpenBaud = 19200;
    f.LineEnd = '\n';
    return f;
}

// The labels in columns 1-5 of the value lines, in kind order 1-5.
const char *const Labels[5] = {"Rh", "Tair", "Tsurf", "Tdew", "Delta"};

[[noreturn]] void BadDate(const QString &text)
{
    throw EConvertError(FormatText(LoadResStringCached(SRowanBadDate), {text}));
}

// Two or four characters of the date text from a 1-based column.
int DateField(const QString &text, int column, int width)
{
    bool ok = false;
    // A text that ends too early gives an empty field, which does not convert and so ends in
    // BadDate.
    const int v = PrintStream::Columns(text, column, width).toInt(&ok);
    if (!ok)
        BadDate(text);
    return v;
}

} // namespace VostrelRowanImpl

TVostrelRowanInterface::TVostrelRowanInterface(const TCommsTimings &timings)
    : TVostrelPrintInterfaceOf<VostGaugeRowanException>(VostrelRowanImpl::Family(), timings)
{
}

TRowanRecordLine TVostrelRowanInterface::ClassifyLine(const QByteArray &bytes) const
{
    using namespace VostrelRowanImpl;
    const QString line = PrintStream::LineText(bytes);
    TRowanRecordLine result;
    if (line.startsWith(QLatin1Char('N'))) {
        result.Kind = rlDate;
        result.DateText = PrintStream::Columns(line, 8).trimmed();
        return result;
    }
    const QString label = PrintStream::Columns(line, 1, 5).trimmed();
    for (int k = 0; k < 5; ++k) {
        if (label != QLatin1String(Labels[k]))
            continue;
        // "Tair  21.5 C" has its label in columns 1-5 and "21.5 C" from column 7; the text before
        // the blank gives 21.5 and the rest unit 0. Without a blank the line is refused, and
        // ReadRecord then drops the record.
        const QString text = PrintStream::Columns(line, 7).trimmed();
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank < 0)
            Raise(SCommsInvalidReading);
        // Works only while the kinds follow rlRH one by one in the order of Labels.
        result.Kind = rlRH + k;
        result.Value = StrToFloatDot(text.left(blank));
        if (result.Kind == rlRH)
            result.Unit = 3;
        else
            result.Unit = text.mid(blank + 1).contains(QLatin1Char('F')) ? 1 : 0;
        return result;
    }
    return result;
}

TRowanRecordLine TVostrelRowanInterface::ReadRecordLine()
{
    return ClassifyLine(ReadLine());
}

bool TVostrelRowanInterface::ReadRecord(TBatchList &list)
{
    TRowanRecordLine values[5];
    bool seen[5] = {};
    QString dateText;
    bool dated = false;
    try {
        // Lines may come in any order, and a repeated label replaces the earlier value. The loop
        // stops once all five are seen, so a date line counts for this record only if it comes
        // before that.
        while (!std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; })) {
            const TRowanRecordLine line = ReadRecordLine();
            if (line.Kind == rlDate) {
                dateText = line.DateText;
                dated = true;
            } else if (line.Kind >= rlRH && line.Kind <= rlDeltaT) {
                values[line.Kind - rlRH] = line;
                seen[line.Kind - rlRH] = true;
            }
        }
    } catch (const std::exception &e) {
        // The end of the print-out, or a line that does not read: the
        // record is dropped.
        qCDebug(lcComms) << "Rowan record not read:" << e.what();
        return false;
    }
    // Outside the try, so a missing or bad date is raised to the caller, unlike a bad value line,
    // which only gives False.
    if (!dated)
        VostrelRowanImpl::BadDate(QString());
    const TDateTime time = RecordTime(dateText, values[rlTa - rlRH].Unit == 1);
    ApplyRecord(list, values, time);
    return true;
}

// Fixed columns are read and the separators between them are not checked. "03/04" is 3 April for
// Celsius and 4 March for Fahrenheit; an impossible date, such as month 25, ends in BadDate.
TDateTime TVostrelRowanInterface::RecordTime(const QString &dateText, bool fahrenheit)
{
    using namespace VostrelRowanImpl;
    const int first = DateField(dateText, 1, 2);
    const int second = DateField(dateText, 4, 2);
    const int year = DateField(dateText, 7, 4);
    const int hour = DateField(dateText, 12, 2);
    const int minute = DateField(dateText, 15, 2);
    const int day = fahrenheit ? second : first;
    const int month = fahrenheit ? first : second;
    TDateTime result = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, 0, 0, result))
        BadDate(dateText);
    return result;
}

void TVostrelRowanInterface::ApplyRecord(TBatchList &list, const TRowanRecordLine (&values)[5], TDateTime time)
{
    // Held to the end, so other holders of the lock never see the new row in some batches and not
    // in others.
    std::lock_guard<TBatchList> lock(list);
    if (list.Count() == 0) {
        for (int i = 0; i < 5; ++i) {
            TBatchItem &b = *list.Add();
            b.Description = ClimateBatch::Description(i);
            b.BatchType = ClimateBatch::BatchType(i);
            // Set here because the first-row branch below gives a default resolution only to units
            // 0 and 1, and humidity has unit 3.
            if (i == ClimateBatch::RH)
                b.BatchResolution = 1;
            b.NoOffsetColumn = i == ClimateBatch::DeltaT;
        }
    }
    // The loop below indexes batches 0 to 4. A longer list passes, and its first five batches are
    // used.
    if (list.Count() < 5)
        throw Exception(QStringLiteral("Rowan batch list holds %1 batches").arg(list.Count()));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(time, year, month, day, hour, minute, second, msec);
    const QString name = QStringLiteral("%1-%2-%3 %4-%5-%6")
                             .arg(year, 4, 10, QLatin1Char('0'))
                             .arg(month, 2, 10, QLatin1Char('0'))
                             .arg(day, 2, 10, QLatin1Char('0'))
                             .arg(hour, 2, 10, QLatin1Char('0'))
                             .arg(minute, 2, 10, QLatin1Char('0'))
                             .arg(second, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 5; ++i) {
        TBatchItem &b = *list[i];
        const TRowanRecordLine &v = values[i];
        // Only a batch without rows gets its name and units, and they are in place before
        // FromDisplayUnits converts the value.
        if (b.Rows == 0) {
            if (v.Unit == 0 || v.Unit == 1) {
                b.BatchUnits = v.Unit == 0 ? buCelsius : buFahrenheit;
                b.BatchResolution = b.DefaultResolution();
            } else {
                b.BatchMiscUnits = MiscUnitShortName(b.BatchType, v.Unit);
                b.BatchMiscUnitsDesc = MiscUnitLongName(b.BatchType, v.Unit);
            }
            b.Name = name;
            b.CreationDate = time;
            b.UpdateDate = time;
            b.TimeStampedReadings = true;
        }
        // The old count is the index of the new row: with 4 rows the count becomes 5 and row 4 is
        // written.
        const int row = b.Rows;
        b.SetRowCount(row + 1);
        b.SetReading(row, b.FromDisplayUnits(v.Value));
        b.SetTimeStamp(row, time);
        b.SetReadingType(row, TReadingTypeSet{rtReading});
    }
}
