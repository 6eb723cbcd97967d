/*
 * Turns the gauge's printed lines into batches, where a run of number lines fills one batch and
 * other text closes it. ProcessLine reads a line and passes it to ApplyLine, which keeps its place
 * in a TSpruceTransfer that the caller holds from line to line. Live readings skip the list and
 * are only parsed.
 */
#include "comms/printstream/UnitVostrelSpruceInterface.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitUtilsText.h"
#include "platform/UnitDateTime.h"

namespace VostrelSpruceImpl {

QString WithoutBlanks(const QByteArray &line)
{
    QString text = PrintStream::LineText(line);
    text.remove(QLatin1Char(' '));
    return text;
}

// A number line: no statistics marks and a number.
bool IsReading(const QString &text, double &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Statistics lines are recognised by these marks, in exact case, before a number is tried:
    // "n=12" is no reading, "12.5" is one.
    for (const char *mark : {"n", "X", "SD", "<", ">", "="})
        if (trimmed.contains(QLatin1String(mark)))
            return false;
    return TryStrToFloatDot(trimmed, value);
}

} // namespace VostrelSpruceImpl

void TSpruceTransfer::Finish(TBatchList &list)
{
    // A counter of 0 means no batch is open, so several heading lines in a row finish a batch only
    // once.
    if (list.Count() > 0 && Counter > 0)
        PrintStream::FinishBatch(list, Counter);
    Counter = 0;
}

TVostrelSpruceInterface::TVostrelSpruceInterface(const TCommsTimings &timings)
    : TVostrelPrintInterfaceOf<VostGaugeSpruceException>(TFamily{.OpenBaud = 4800, .LineEnd = '\n'}, timings)
{
}

bool TVostrelSpruceInterface::ApplyLine(TBatchList &list, const QByteArray &line, TSpruceTransfer &transfer,
                                        std::uint8_t category)
{
    const QString text = VostrelSpruceImpl::WithoutBlanks(line);
    // An empty line neither stores a value nor ends the group.
    if (text.isEmpty())
        return false;
    double value = 0;
    if (!VostrelSpruceImpl::IsReading(text, value)) {
        transfer.Finish(list);
        return false;
    }
    // The batch is made by the first number and not by a heading: "12.5", "13.0", "X=12.75" gives
    // one batch of two rows, and the next number starts another.
    if (transfer.Counter == 0) {
        TBatchItem *batch = list.Add();
        batch->Name = QString::number(list.Count());
        batch->BatchType = category;
        batch->BatchUnits = transfer.UnitCode;
        batch->BatchResolution = batch->DefaultResolution();
        batch->CreationDate = Now();
        batch->UpdateDate = batch->CreationDate;
        batch->SetRowCount(PrintStream::BatchRoom);
    }
    TBatchItem &batch = *list[list.Count() - 1];
    // A batch that is full takes no more readings until its group ends.
    if (!PrintStream::HasRow(batch, transfer.Counter))
        return false;
    const int row = transfer.Counter;
    batch.SetReadingType(row, TReadingTypeSet{rtReading});
    batch.SetReadingSideTag(row, QString());
    batch.SetReading(row, batch.FromDisplayUnits(value));
    ++transfer.Counter;
    return true;
}

bool TVostrelSpruceInterface::ProcessLine(TBatchList &list, TSpruceTransfer &transfer, std::uint8_t category)
{
    const QByteArray line = ReadLine();
    // Locked only after the line has arrived, so waiting for the gauge does not block other users
    // of the list.
    std::lock_guard<TBatchList> lock(list);
    return ApplyLine(list, line, transfer, category);
}

double TVostrelSpruceInterface::ParseLiveReading(const QByteArray &line)
{
    return StrToFloatDot(VostrelSpruceImpl::WithoutBlanks(line).trimmed());
}

double TVostrelSpruceInterface::ReadLiveReading()
{
    return ParseLiveReading(ReadLine());
}
