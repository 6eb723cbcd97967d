/*
 * Turns the Juniper's keyword lines into pairs of batches, one for oscillations and one for
 * durations. The batch number line adds a pair, and the later lines fill the last pair in the
 * list, so it has to come first. Dates and numbers are read with the separators in TJuniperLocale.
 * Lines with other keywords are ignored.
 */
#include "comms/printstream/UnitVostrelJuniperInterface.h"

#include "comms/printstream/UnitVostrelSpruceMk2Interface.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitCommaText.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"
#include "platform/UnitDateTime.h"

#include <QDate>
#include <QLocale>

namespace VostrelJuniperImpl {

constexpr std::uint8_t OscillationUnit = 12;
constexpr std::uint8_t DurationUnit = 0;

void AddBatch(TBatchList &list, const QString &name, const QString &description, int unit)
{
    TBatchItem *batch = list.Add();
    batch->Name = name;
    batch->Description = description;
    batch->BatchType = 0;
    batch->BatchMiscUnitsDesc = MiscUnitLongName(0, unit);
    batch->BatchMiscUnits = MiscUnitShortName(0, unit);
    batch->BatchResolution = 1;
}

// The last two batches: oscillations, then durations.
TBatchItem &Pair(TBatchList &list, int which)
{
    // A line that comes before its batch number line ends here. With an empty list and which at 1,
    // the message names index -1.
    if (list.Count() < 2)
        throw Exception(LoadResStringCached(SListIndexError)
                            .replace(QLatin1String("%d"), QString::number(list.Count() - 2 + which)));
    return *list[list.Count() - 2 + which];
}

// Each item of the list becomes one row, and an item that does not read as a number is stored as 0
// and still counted. With a comma as the separator, the item 12,5 reads as 12.5 while the item
// 12.5 stays 0.
void FillValues(TBatchItem &batch, const QString &text, const TJuniperLocale &locale)
{
    const QStringList items = CommaTextToList(text);
    batch.SetRowCount(int(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        QString item = items[i].trimmed();
        // Read with the locale's decimal separator: a point is one only
        // when the locale says so.
        double value = 0;
        if (locale.DecimalSeparator == QLatin1Char('.') || !item.contains(QLatin1Char('.'))) {
            item.replace(locale.DecimalSeparator, QLatin1Char('.'));
            value = StrToFloatDefDot(item, 0);
        }
        batch.SetReading(i, value);
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
    }
    batch.Readings = int(items.size());
}

// Digits only; -1 for an empty or non-digit text.
int Digits(const QString &text)
{
    // Texts of more than four characters are refused too, which keeps the result within 0 to 9999.
    if (text.isEmpty() || text.size() > 4)
        return -1;
    int v = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            return -1;
        v = v * 10 + c.digitValue();
    }
    return v;
}

// A two-digit year within fifty years of now, as the platform reads it.
int FullYear(const QString &text, int year)
{
    if (text.size() > 2)
        return year;
    const int now = QDate::currentDate().year();
    // Starts in the current century and shifts by one if needed. If the current year were 2030, 79
    // would stay 2079 and 80 would become 1980; in 2070, 10 would become 2110.
    int full = now / 100 * 100 + year;
    if (full < now - 50)
        full += 100;
    else if (full >= now + 50)
        full -= 100;
    return full;
}

} // namespace VostrelJuniperImpl

TJuniperLocale TJuniperLocale::System()
{
    TJuniperLocale l;
    const QLocale system = QLocale::system();
    const QString format = system.dateFormat(QLocale::ShortFormat);
    // The C locale writes dates with a month name: the slash stays then.
    for (QChar c : format)
        if (!c.isLetter() && !c.isSpace()) {
            // The first character that is neither letter nor space is the separator: dd/MM/yyyy
            // gives a slash.
            l.DateSeparator = c;
            break;
        }
    const QString time = system.timeFormat(QLocale::ShortFormat);
    for (QChar c : time)
        if (!c.isLetter() && !c.isSpace()) {
            l.TimeSeparator = c;
            break;
        }
    // A separator of another length cannot be held in one character, so the default stays.
    if (system.decimalPoint().size() == 1)
        l.DecimalSeparator = system.decimalPoint()[0];
    return l;
}

TVostrelJuniperInterface::TVostrelJuniperInterface(const TCommsTimings &timings)
    : TVostrelPrintInterfaceOf<VostGaugeJuniperException>(
          TFamily{.OpenBaud = 19200, .LineEnd = '\n', .LongLines = true}, timings)
{
}

// Expects a date and a time with one or more spaces between, the date as day, month, year whatever
// order the system uses. With a slash and a colon, 05/03/2024 14:30 is 5 March with 0 seconds. A
// third part, such as PM, or a month name gives no date.
std::optional<TDateTime> TVostrelJuniperInterface::ParseCreated(const QString &text, const TJuniperLocale &locale)
{
    using namespace VostrelJuniperImpl;
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const QStringList date = parts[0].split(locale.DateSeparator);
    const QStringList time = parts[1].split(locale.TimeSeparator);
    if (date.size() != 3 || time.size() < 2 || time.size() > 3)
        return std::nullopt;
    const int day = Digits(date[0]), month = Digits(date[1]), year = Digits(date[2]);
    const int hour = Digits(time[0]), minute = Digits(time[1]);
    const int second = time.size() == 3 ? Digits(time[2]) : 0;
    if (day < 0 || month < 0 || year < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    TDateTime d = 0, t = 0;
    // Digits checks only the characters; a date such as 31/02 is refused here.
    if (!TryEncodeDate(FullYear(date[2], year), month, day, d) || !TryEncodeTime(hour, minute, second, 0, t))
        return std::nullopt;
    return d + t;
}

void TVostrelJuniperInterface::ApplyLine(TBatchList &list, const QByteArray &bytes, const TJuniperLocale &locale)
{
    using namespace VostrelJuniperImpl;
    // Keywords match in either case, and the batch names and test tags are stored in capitals as a
    // result.
    const QString line = PrintStream::LineText(bytes).toUpper();
    if (line.startsWith(QLatin1String("BATCH NUMBER:"))) {
        const QString name = PrintStream::Columns(line, 15);
        AddBatch(list, name, QStringLiteral("Oscillations"), OscillationUnit);
        AddBatch(list, name, QStringLiteral("Duration"), DurationUnit);
    } else if (line.startsWith(QLatin1String("CREATED:"))) {
        // Taken once, so both batches of the pair get the same date when the printed one cannot be
        // read.
        const TDateTime now = Now();
        const std::optional<TDateTime> created = ParseCreated(PrintStream::Columns(line, 10), locale);
        for (int which : {0, 1}) {
            TBatchItem &batch = Pair(list, which);
            batch.CreationDate = created.value_or(now);
            batch.UpdateDate = batch.CreationDate;
        }
    } else if (line.startsWith(QLatin1String("TOTAL OSCILLATIONS:"))) {
        FillValues(Pair(list, 0), PrintStream::Columns(line, 20), locale);
    } else if (line.startsWith(QLatin1String("TEST DURATION:"))) {
        // The values run from column 15 up to the last three characters, which are cut off
        // whatever they are; a line without such a tail would lose part of its values.
        FillValues(Pair(list, 1), PrintStream::Columns(line.chopped(std::min<qsizetype>(3, line.size())), 15),
                   locale);
    } else if (line.startsWith(QLatin1String("TEST:"))) {
        for (int which : {0, 1}) {
            TBatchItem &batch = Pair(list, which);
            // Cleared first, so a repeated line replaces the tag and does not add a second one.
            batch.Tags.Clear();
            batch.Tags.Add(QStringLiteral("Test"), PrintStream::Columns(line, 6));
        }
    }
}

void TVostrelJuniperInterface::ProcessLine(TBatchList &list)
{
    // The wait for the line happens outside the lock, which is held only while the line is
    // applied.
    const QByteArray line = ReadLine();
    std::lock_guard<TBatchList> lock(list);
    ApplyLine(list, line, Locale);
}
