/*
 * Turns the text lines of the Alder family into batches, one per logger file, and reads single
 * live lines. TAlderTransfer carries the unit, the slot and the stored row from line to line, so
 * one transfer must serve a whole print-out, starting with an empty list. ProcessLine reads a line
 * and applies it under the list's lock.
 */
#include "comms/printstream/UnitVostrelAlderInterface.h"

#include "comms/links/UnitCommsErrors.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"
#include "platform/UnitDateTime.h"

void TAlderTransfer::Finish(TBatchList &list)
{
    if (list.Count() > 0 && Slot < Slots)
        PrintStream::FinishBatch(list, Counter);
    // Marks that no file is open: a second Finish does nothing, and slot lines are ignored until
    // the next FILE line.
    Slot = Slots;
}

TVostrelAlderInterface::TVostrelAlderInterface(const TCommsTimings &timings)
    : TVostrelPrintInterfaceOf<VostGaugeAlderException>(TFamily{.OpenBaud = 9600, .LineEnd = '\n'}, timings)
{
}

const QStringList &TVostrelAlderInterface::UnitNames()
{
    // The position in this list is the unit code, um being 0 and mm 1, so the order must not
    // change.
    static const QStringList names = {QStringLiteral("um"),   QStringLiteral("mm"),    QStringLiteral("mil"),
                                      QStringLiteral("thou"), QStringLiteral("in"),    QStringLiteral("ºC"),
                                      QStringLiteral("ºF"),   QStringLiteral("gr/lb"), QStringLiteral("g/kg")};
    return names;
}

bool TVostrelAlderInterface::ApplyLine(TBatchList &list, const QByteArray &bytes, TAlderTransfer &transfer,
                                       std::uint8_t category)
{
    const QString line = PrintStream::LineText(bytes);
    if (line.startsWith(QLatin1String("UNITS"))) {
        const int code = PrintStream::IndexOfName(UnitNames(), PrintStream::Columns(line, 6).trimmed());
        // An unknown unit name leaves the earlier unit in force.
        if (code >= 0)
            transfer.UnitCode = std::uint8_t(code);
    } else if (line.startsWith(QLatin1String("FILE"))) {
        // A file cut short ends here, shrunk to what it stored.
        transfer.Finish(list);
        TBatchItem *batch = list.Add();
        batch->Name = PrintStream::Columns(line, 5).trimmed();
        batch->BatchType = category;
        transfer.Counter = 0;
        transfer.Slot = 0;
        batch->BatchUnits = transfer.UnitCode;
        batch->BatchResolution = batch->DefaultResolution();
        batch->CreationDate = Now();
        batch->UpdateDate = batch->CreationDate;
        // Room for a full file; the rows are cut to those stored when the file ends.
        batch->SetRowCount(TAlderTransfer::Slots);
    } else if (list.Count() > 0 && !line.trimmed().isEmpty() && transfer.Slot < TAlderTransfer::Slots) {
        // Slot lines after a file's last slot have no slot to go to.
        TBatchItem &batch = *list[list.Count() - 1];
        double value = 0;
        if (TryStrToFloatDot(line.trimmed(), value) && PrintStream::HasRow(batch, transfer.Counter)) {
            const int row = transfer.Counter;
            batch.SetReadingType(row, TReadingTypeSet{rtReading});
            batch.SetReading(row, batch.FromDisplayUnits(value));
            batch.SetReadingSideTag(row, QStringLiteral("U"));
            batch.SetReadingTag(row, QStringLiteral("L%1").arg(transfer.Slot + 1, 3, 10, QLatin1Char('0')));
            batch.Readings = batch.CountedReadings();
            ++transfer.Counter;
        }
        ++transfer.Slot;
        if (transfer.Slot == TAlderTransfer::Slots)
            batch.SetRowCount(transfer.Counter);
    }
    // With fewer than ten files this stays True, so the caller needs another way to notice the
    // end.
    return !(list.Count() == TAlderTransfer::Files && transfer.Slot == TAlderTransfer::Slots);
}

bool TVostrelAlderInterface::ProcessLine(TBatchList &list, TAlderTransfer &transfer, std::uint8_t category)
{
    // Read before the lock is taken, so the list stays free while the link is waited on.
    const QByteArray line = ReadLine();
    std::lock_guard<TBatchList> lock(list);
    return ApplyLine(list, line, transfer, category);
}

void TVostrelAlderInterface::ParseLiveReading(const QByteArray &line, double &value, std::uint8_t &units)
{
    const QString text = PrintStream::LineText(line);
    const int code = PrintStream::IndexOfName(UnitNames(), PrintStream::Columns(text, 9, 4).trimmed());
    if (code < 0)
        throw VostGaugeAlderException(LoadResStringCached(SCommsInvalidReading));
    // Set before the number is read: if that raises, units has changed and value has not.
    units = std::uint8_t(code);
    value = ConvertToBaseUnits(code, StrToFloatDot(PrintStream::Columns(text, 1, 8).trimmed()));
}

void TVostrelAlderInterface::ReadLiveReading(double &value, std::uint8_t &units)
{
    ParseLiveReading(ReadLine(), value, units);
}
