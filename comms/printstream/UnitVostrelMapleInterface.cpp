/*
 * Reads the packet stream of a coating-thickness print-out, fills batches from it, and decodes
 * single live lines. ReadPacket collects characters up to a terminator, and ProcessPacket hands
 * the result to ApplyPacket, which works on the last batch of the list. A TMapleTransfer carries
 * the next row and the unit code between packets, so one print-out needs the same one throughout.
 * Live lines take a separate path through fixed columns and touch no batch.
 */
#include "comms/printstream/UnitVostrelMapleInterface.h"

#include "comms/links/UnitCommsErrors.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitTickCount.h"

namespace VostrelMapleImpl {

// The text must not be empty, since text[0] is read; ApplyPacket checks this. A known first letter
// picks the unit and is cut from the name, so "M12F" gives unit 0, name "12F" and probe type "F".
void StartBatch(TBatchList &list, const QByteArray &text, TMapleTransfer &transfer, std::uint8_t category)
{
    QString name = PrintStream::LineText(text);
    switch (text[0]) {
    case 'I': transfer.UnitCode = 2; name.remove(0, 1); break;
    case 'M': transfer.UnitCode = 0; name.remove(0, 1); break;
    case 'T':
    case 'm': transfer.UnitCode = 1; name.remove(0, 1); break;
    case 'i': transfer.UnitCode = 4; name.remove(0, 1); break;
    // Without a known letter the name stays whole and the unit code already in the transfer is
    // kept.
    default: break;
    }
    TBatchItem *batch = list.Add();
    batch->Name = name;
    batch->BatchType = category;
    batch->ProbeType = PrintStream::LineText(text.right(1));
    batch->BatchUnits = transfer.UnitCode;
    batch->BatchResolution = batch->DefaultResolution();
    batch->CreationDate = Now();
    batch->UpdateDate = batch->CreationDate;
    // Readings are stored by index, so the room is made ahead; FinishBatch cuts it back to the
    // rows used.
    batch->SetRowCount(PrintStream::BatchRoom);
    transfer.Counter = 0;
}

} // namespace VostrelMapleImpl

TVostrelMapleInterface::TVostrelMapleInterface(const TCommsTimings &timings)
    : TVostrelPrintInterfaceOf<VostGaugeMapleException>(TFamily{.OpenBaud = 4800, .LineEnd = '\r'}, timings)
{
}

// The position in this list is the unit code of a live reading, so the order must not change.
const QStringList &TVostrelMapleInterface::LiveUnitNames()
{
    static const QStringList names = {QStringLiteral("um"),   QStringLiteral("mm"),    QStringLiteral("mil"),
                                      QStringLiteral("Thou"), QStringLiteral("inch"),  QStringLiteral("ºC"),
                                      QStringLiteral("ºF"),   QStringLiteral("gr/lb"), QStringLiteral("g/kg")};
    return names;
}

TPacketRecord TVostrelMapleInterface::ReadPacket()
{
    const std::uint32_t start = GetTickCount32();
    TPacketRecord packet;
    while (true) {
        // Limits the packet as a whole, tested before each byte; a gap between bytes has its own
        // limit in ReadByte, which raises a read timeout instead.
        if (int(TicksSince(start)) >= Timings().LineMs)
            Raise(SCommsCommunicationLost);
        const char c = ReadByte();
        switch (c) {
        case '\r': continue;
        case ':': packet.Kind = MaplePacket::Header; return packet;
        case 'L': packet.Kind = MaplePacket::LowLimit; return packet;
        case 'H': packet.Kind = MaplePacket::HighLimit; return packet;
        case ',': packet.Kind = MaplePacket::Reading; return packet;
        case '?': packet.Kind = MaplePacket::MarkedReading; return packet;
        case ')': packet.Kind = MaplePacket::End; return packet;
        default: packet.Text.append(c); break;
        }
    }
}

bool TVostrelMapleInterface::ApplyPacket(TBatchList &list, const TPacketRecord &packet, TMapleTransfer &transfer,
                                         std::uint8_t category)
{
    switch (packet.Kind) {
    case MaplePacket::Header:
        // Closes the batch at its true length before another becomes the last. An empty header
        // only closes, and readings after it are dropped because the counter then equals the row
        // count.
        PrintStream::FinishBatch(list, transfer.Counter);
        if (!packet.Text.isEmpty())
            VostrelMapleImpl::StartBatch(list, packet.Text, transfer, category);
        return true;
    case MaplePacket::LowLimit:
    case MaplePacket::HighLimit: {
        if (list.Count() == 0 || packet.Text.isEmpty())
            return true;
        double value = 0;
        // A limit that does not read is skipped, whereas a reading that does not read is stored as
        // 0 and takes a row.
        if (!TryStrToFloatDot(PrintStream::LineText(packet.Text).trimmed(), value))
            return true;
        TBatchItem &batch = *list[list.Count() - 1];
        if (packet.Kind == MaplePacket::LowLimit) {
            batch.SetLowLimit(batch.FromDisplayUnits(value));
            batch.SetLowLimitApplied(true);
        } else {
            batch.SetHighLimit(batch.FromDisplayUnits(value));
            batch.SetHighLimitApplied(true);
        }
        return true;
    }
    case MaplePacket::Reading:
    case MaplePacket::MarkedReading: {
        if (list.Count() == 0 || packet.Text.isEmpty())
            return true;
        TBatchItem &batch = *list[list.Count() - 1];
        // No room (a finished batch, or more readings than a batch holds):
        // the reading is dropped.
        if (!PrintStream::HasRow(batch, transfer.Counter))
            return true;
        const int row = transfer.Counter;
        batch.SetReadingType(row, packet.Kind == MaplePacket::MarkedReading
                                      ? TReadingTypeSet{rtReading, rtCancelled}
                                      : TReadingTypeSet{rtReading});
        batch.SetReadingSideTag(row, batch.ProbeType);
        batch.SetReading(row, batch.FromDisplayUnits(
                                  StrToFloatDefDot(PrintStream::LineText(packet.Text).trimmed(), 0)));
        ++transfer.Counter;
        return true;
    }
    case MaplePacket::End:
        PrintStream::FinishBatch(list, transfer.Counter);
        return false;
    default: return true;
    }
}

bool TVostrelMapleInterface::ProcessPacket(TBatchList &list, TMapleTransfer &transfer, std::uint8_t category)
{
    const TPacketRecord packet = ReadPacket();
    // Locked only after the packet is in, so the list stays free for other threads while the gauge
    // is slow.
    std::lock_guard<TBatchList> lock(list);
    return ApplyPacket(list, packet, transfer, category);
}

// With "  12.5" in columns 7-12 and "um" in 14-17 the code is 0 and 12.5 goes to
// ConvertToBaseUnits. An unknown unit throws before either output is set; a number that does not
// read counts as 0.
void TVostrelMapleInterface::ParseLiveReading(const QByteArray &line, double &value, std::uint8_t &units)
{
    const QString text = PrintStream::LineText(line);
    const QString unit = PrintStream::Columns(text, 14, 4).trimmed();
    const int code = PrintStream::IndexOfName(LiveUnitNames(), unit);
    if (code < 0)
        throw VostGaugeMapleException(LoadResStringCached(SCommsInvalidReading));
    units = std::uint8_t(code);
    value = ConvertToBaseUnits(code, StrToFloatDefDot(PrintStream::Columns(text, 7, 6).trimmed(), 0));
}

void TVostrelMapleInterface::ReadLiveReading(double &value, std::uint8_t &units)
{
    ParseLiveReading(ReadLine(), value, units);
}
