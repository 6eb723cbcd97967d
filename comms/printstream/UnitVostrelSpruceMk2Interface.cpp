/*
 * Builds batches from a print-out whose lines begin with keywords. ApplyLine is a small state
 * machine: BATCH opens a batch, TYPE, UNITS and SCALE describe the last one, READINGS starts its
 * rows and STATISTICS ends it. The state between lines is in the caller's TSpruceMk2Transfer,
 * where Counter is the next row and Filling tells whether the batch still takes readings.
 * ProcessLine feeds it from the port under the list's lock.
 */
#include "comms/printstream/UnitVostrelSpruceMk2Interface.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"
#include "platform/UnitDateTime.h"

namespace VostrelSpruceMk2Impl {

bool Starts(const QString &line, const char *keyword)
{
    return line.startsWith(QLatin1String(keyword));
}

TBatchItem &LastBatch(TBatchList &list)
{
    // The message names index -1, which is what Count() - 1 gives for an empty list.
    if (list.Count() == 0)
        throw Exception(LoadResStringCached(SListIndexError).replace(QLatin1String("%d"), QStringLiteral("-1")));
    return *list[list.Count() - 1];
}

} // namespace VostrelSpruceMk2Impl

// Tests Filling and not the counter, so a batch is closed once and a second call does nothing.
void TSpruceMk2Transfer::Finish(TBatchList &list)
{
    if (Filling)
        PrintStream::FinishBatch(list, Counter);
    Filling = false;
}

TVostrelSpruceMk2Interface::TVostrelSpruceMk2Interface(const TCommsTimings &timings)
    : TVostrelPrintInterfaceOf<VostGaugeSpruceMk2Exception>(TFamily{.OpenBaud = 4800, .LineEnd = '\n'}, timings)
{
}

const QStringList &TVostrelSpruceMk2Interface::UnitNames()
{
    // The position is the unit code stored in BatchUnits, "um" being 0 and "mm" 1, so the order
    // must not change.
    static const QStringList names = {QStringLiteral("um"),   QStringLiteral("mm"),    QStringLiteral("mils"),
                                      QStringLiteral("thou"), QStringLiteral("in"),    QStringLiteral("ºC"),
                                      QStringLiteral("ºF"),   QStringLiteral("gr/lb"), QStringLiteral("g/kg")};
    return names;
}

const QStringList &TVostrelSpruceMk2Interface::MeasureTypeNames()
{
    static const QStringList names = {QStringLiteral("Normal"), QStringLiteral("Average"),
                                      QStringLiteral("Counted Average"), QStringLiteral("PSPC")};
    return names;
}

// False is returned only for a STATISTICS line. True does not mean that something was stored, as
// ignored lines return it too.
bool TVostrelSpruceMk2Interface::ApplyLine(TBatchList &list, const QByteArray &bytes, TSpruceMk2Transfer &transfer,
                                           std::uint8_t category)
{
    using namespace VostrelSpruceMk2Impl;
    const QString line = PrintStream::LineText(bytes).toUpper();
    if (Starts(line, "STATISTICS")) {
        if (list.Count() > 0) {
            PrintStream::FinishBatch(list, transfer.Counter);
            transfer.Filling = false;
        }
        return false;
    }
    if (Starts(line, "BATCH")) {
        bool ok = false;
        const int number = PrintStream::Columns(line, 8).trimmed().toInt(&ok);
        // Raised before the previous batch is finished or a new one added, so a bad number leaves
        // the list as it was.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value")
                                    .arg(PrintStream::Columns(line, 8).trimmed()));
        // The batch before ends here if its statistics line never came.
        transfer.Finish(list);
        TBatchItem *batch = list.Add();
        batch->Name = QString::number(number);
        batch->BatchType = category;
        // At -1 the lines up to READINGS are passed over, so a number in the heading is not stored
        // as a reading.
        transfer.Counter = -1;
        transfer.Filling = true;
        batch->BatchUnits = 0;
        batch->BatchResolution = batch->DefaultResolution();
        batch->CreationDate = Now();
        batch->UpdateDate = batch->CreationDate;
        batch->SetRowCount(PrintStream::BatchRoom);
        return true;
    }
    if (Starts(line, "TYPE")) {
        if (list.Count() == 0)
            return true;
        TBatchItem &batch = *list[list.Count() - 1];
        const int code = PrintStream::IndexOfName(MeasureTypeNames(), PrintStream::Columns(line, 8, 15).trimmed());
        // An unknown name leaves the batch's measure type as it is.
        if (code >= 0) {
            batch.MeasureType = std::uint8_t(code);
            // Code 2 is "Counted Average", the only type with a count, read from column 26; an
            // unreadable count becomes 0.
            if (code == 2) {
                bool ok = false;
                const int count = PrintStream::Columns(line, 26).trimmed().toInt(&ok);
                batch.CountedAverageCount = ok ? count : 0;
            }
        }
        return true;
    }
    if (Starts(line, "UNITS")) {
        if (list.Count() == 0)
            return true;
        TBatchItem &batch = *list[list.Count() - 1];
        const int code = PrintStream::IndexOfName(UnitNames(), PrintStream::Columns(line, 8).trimmed());
        if (code >= 0) {
            batch.BatchUnits = std::uint8_t(code);
            // The resolution set at the BATCH line belonged to unit code 0, so it is taken anew
            // once the real unit is known.
            batch.BatchResolution = batch.DefaultResolution();
        }
        return true;
    }
    if (Starts(line, "SCALE")) {
        if (list.Count() > 0)
            list[list.Count() - 1]->ProbeType =
                LoadResStringCached(SSpruceScale).replace(QLatin1String("%s"), PrintStream::Columns(line, 8).trimmed());
        return true;
    }
    if (Starts(line, "READINGS")) {
        transfer.Counter = 0;
        return true;
    }
    if (transfer.Counter < 0)
        return true;
    double value = 0;
    // Lines without a number from column 10 on are skipped and use up no row.
    if (!TryStrToFloatDot(PrintStream::Columns(line, 10).trimmed(), value))
        return true;
    TBatchItem &batch = LastBatch(list);
    // Past the end of the batch (after its statistics, or more readings
    // than it holds): dropped.
    if (!transfer.Filling || !PrintStream::HasRow(batch, transfer.Counter))
        return true;
    const int row = transfer.Counter;
    batch.SetReadingType(row, TReadingTypeSet{rtReading});
    // The single character at column 8 is kept as the reading's side tag, apart from the value
    // that starts at column 10.
    batch.SetReadingSideTag(row, PrintStream::Columns(line, 8, 1));
    // Converted with the batch's current unit, so the UNITS line has to come before the readings
    // it applies to.
    batch.SetReading(row, batch.FromDisplayUnits(value));
    ++transfer.Counter;
    return true;
}

bool TVostrelSpruceMk2Interface::ProcessLine(TBatchList &list, TSpruceMk2Transfer &transfer, std::uint8_t category)
{
    const QByteArray line = ReadLine();
    std::lock_guard<TBatchList> lock(list);
    return ApplyLine(list, line, transfer, category);
}

// A live line has no columns or keywords: blanks are removed and the whole rest must be one
// number, otherwise the conversion raises.
double TVostrelSpruceMk2Interface::ParseLiveReading(const QByteArray &line)
{
    QString text = PrintStream::LineText(line);
    text.remove(QLatin1Char(' '));
    return StrToFloatDot(text.trimmed());
}

double TVostrelSpruceMk2Interface::ReadLiveReading()
{
    return ParseLiveReading(ReadLine());
}
