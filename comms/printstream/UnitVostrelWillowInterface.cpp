/*
 * Turns the gauge's packet print-out into batches, and a live line into a value with its unit.
 * ProcessPacket reads one packet from the link and hands it to ApplyPacket, which adds a batch or
 * fills the last one in the list; a false result ends the print-out. TWillowTransfer carries what
 * one packet leaves for later ones: the unit of the next batch, the row of the next reading and
 * whether a batch is still open. One transfer object must therefore serve a whole print-out. Live
 * readings touch neither the list nor the transfer.
 */
#include "comms/printstream/UnitVostrelWillowInterface.h"

#include "comms/links/UnitCommsErrors.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitTickCount.h"

namespace VostrelWillowImpl {

// A decimal number of two characters; 0 when it is none.
int TwoDigits(const QString &text, int first)
{
    bool ok = false;
    const int v = PrintStream::Columns(text, first, 2).toInt(&ok);
    return ok ? v : 0;
}

// A CreationDate of 0 marks a batch without a date, so only the first matching packet counts.
// "TO2503991430" gives 25 March 1999, 14:30.
void SetTime(TBatchItem &batch, const QString &text)
{
    if (batch.CreationDate != 0 || text.size() != 12 || text[1] != QLatin1Char('O'))
        return;
    const int day = TwoDigits(text, 3);
    const int month = TwoDigits(text, 5);
    int year = TwoDigits(text, 7);
    const int hour = TwoDigits(text, 9);
    const int minute = TwoDigits(text, 11);
    // Two-digit years up to 50 belong to the 2000s: 50 becomes 2050, 51 becomes 1951.
    year += year <= 50 ? 2000 : 1900;
    TDateTime date = 0, time = 0;
    if (TryEncodeDate(year, month, day, date) && TryEncodeTime(hour, minute, 0, 0, time)) {
        batch.CreationDate = date + time;
        batch.UpdateDate = batch.CreationDate;
    } else {
        // A day or month that is no number came back as 0, which no date has, so the batch is
        // dated now; UpdateDate is left alone.
        batch.CreationDate = Now();
    }
}

} // namespace VostrelWillowImpl

TVostrelWillowInterface::TVostrelWillowInterface(const TCommsTimings &timings)
    : TVostrelPrintInterfaceOf<VostGaugeWillowException>(
          TFamily{.OpenBaud = 4800, .LineEnd = '\n', .SlowBaudChange = true}, timings)
{
}

const QStringList &TVostrelWillowInterface::LiveUnitNames()
{
    // A name's index is its unit code, 0 to 8 like the digits a U packet may hold, so the order
    // must not change.
    static const QStringList names = {QStringLiteral("um"),   QStringLiteral("mm"),    QStringLiteral("mil"),
                                      QStringLiteral("Thou"), QStringLiteral("inch"),  QStringLiteral("ºC"),
                                      QStringLiteral("ºF"),   QStringLiteral("gr/lb"), QStringLiteral("g/kg")};
    return names;
}

VostrelWillow::TPacket TVostrelWillowInterface::ReadPacket()
{
    // The limit spans the whole packet and is not restarted per byte: characters that keep coming
    // without a terminator still end in the error.
    const std::uint32_t start = GetTickCount32();
    VostrelWillow::TPacket packet;
    while (true) {
        if (int(TicksSince(start)) >= Timings().LineMs)
            Raise(SCommsCommunicationLost);
        const char c = ReadByte();
        if (c == ';')
            return packet;
        if (c == ')') {
            packet.Last = true;
            return packet;
        }
        packet.Text.append(c);
    }
}

void TWillowTransfer::Finish(TBatchList &list)
{
    // A batch closed by its X packet has Filling false already, so the end of the print-out does
    // not finish it a second time.
    if (Filling)
        PrintStream::FinishBatch(list, Counter);
    Filling = false;
}

bool TVostrelWillowInterface::ApplyPacket(TBatchList &list, const VostrelWillow::TPacket &packet,
                                          TWillowTransfer &transfer, std::uint8_t category)
{
    // Characters collected before the closing parenthesis are dropped, not applied.
    if (packet.Last) {
        transfer.Finish(list);
        return false;
    }
    // The first character is read below, so an empty packet has to leave here.
    if (packet.Text.isEmpty())
        return true;
    const QString text = PrintStream::LineText(packet.Text);
    const QChar kind = text[0];
    if (kind == QLatin1Char('B')) {
        bool ok = false;
        // "B 12" names the batch "12"; text that is no integer names it "0".
        const int number = text.mid(1).trimmed().toInt(&ok);
        TBatchItem *batch = list.Add();
        batch->Name = QString::number(ok ? number : 0);
        batch->BatchType = category;
        transfer.Counter = -1;
        transfer.Filling = true;
        // The unit is copied now, so a later U packet affects only batches added after it. The
        // code stays in force until another valid U packet.
        batch->BatchUnits = transfer.UnitCode;
        batch->BatchResolution = batch->DefaultResolution();
        // Zero lets SetTime accept the batch's first time packet.
        batch->CreationDate = 0;
        batch->UpdateDate = 0;
        batch->SetRowCount(PrintStream::BatchRoom);
        return true;
    }
    if (kind == QLatin1Char('U')) {
        // A unit outside the table would make a batch no value can be
        // shown in: such a packet changes nothing.
        if (text.size() == 2 && text[1] >= QLatin1Char('0') && text[1] <= QLatin1Char('8'))
            transfer.UnitCode = std::uint8_t(text[1].unicode() - '0');
        return true;
    }
    if (list.Count() == 0)
        return true;
    TBatchItem &batch = *list[list.Count() - 1];
    switch (kind.unicode()) {
    case 'L': {
        double value = 0;
        // A value that does not parse leaves both the limit and its applied flag untouched.
        // "LH120" sets the high limit from 120 in display units.
        if (text.size() <= 2 || !TryStrToFloatDot(text.mid(2).trimmed(), value))
            break;
        if (text[1] == QLatin1Char('H')) {
            batch.SetHighLimit(batch.FromDisplayUnits(value));
            batch.SetHighLimitApplied(true);
        } else if (text[1] == QLatin1Char('L')) {
            batch.SetLowLimit(batch.FromDisplayUnits(value));
            batch.SetLowLimitApplied(true);
        }
        break;
    }
    case 'R':
    case 'N': {
        if (text.size() <= 2 || text[1] == QLatin1Char('C') || text[1] == QLatin1Char('B'))
            break;
        // Without a probe packet the counter is still -1, and the first reading starts at row 0.
        if (transfer.Counter == -1)
            transfer.Counter = 0;
        // No room (after the batch's end, or past its rows): dropped.
        if (!PrintStream::HasRow(batch, transfer.Counter))
            break;
        const int row = transfer.Counter;
        batch.SetReadingType(row, kind == QLatin1Char('N') ? TReadingTypeSet{rtReading, rtCancelled}
                                                           : TReadingTypeSet{rtReading});
        batch.SetReadingSideTag(row, batch.ProbeType);
        // Text that is no number is stored as 0 and still takes up a row, so later readings keep
        // their positions.
        batch.SetReading(row, batch.FromDisplayUnits(StrToFloatDefDot(text.mid(2).trimmed(), 0)));
        ++transfer.Counter;
        break;
    }
    case 'P':
        if (text.size() > 1) {
            batch.ProbeType = text.mid(1);
            // Batch "12" with probe text "F1" becomes "12F". Readings that follow are filled from
            // row 0 and get this probe text as their side tag.
            batch.Name += batch.ProbeType.left(1);
            transfer.Counter = 0;
        }
        break;
    case 'S': batch.ProbeSerialNumber = text.mid(2).trimmed(); break;
    case 'T': VostrelWillowImpl::SetTime(batch, text); break;
    case 'X':
        PrintStream::FinishBatch(list, transfer.Counter);
        transfer.Filling = false;
        break;
    default: break;
    }
    return true;
}

bool TVostrelWillowInterface::ProcessPacket(TBatchList &list, TWillowTransfer &transfer, std::uint8_t category)
{
    // The packet is read before the list is locked, so other users of the list do not wait on the
    // serial link.
    const VostrelWillow::TPacket packet = ReadPacket();
    std::lock_guard<TBatchList> lock(list);
    return ApplyPacket(list, packet, transfer, category);
}

void TVostrelWillowInterface::ParseLiveReading(const QByteArray &line, double &value, std::uint8_t &units)
{
    const QString text = PrintStream::LineText(line);
    const int code = PrintStream::IndexOfName(LiveUnitNames(), PrintStream::Columns(text, 15, 4).trimmed());
    // The unit is checked before either output is written, so a line with an unknown unit raises
    // and leaves the caller's variables as they were.
    if (code < 0)
        throw VostGaugeWillowException(LoadResStringCached(SCommsInvalidReading));
    units = std::uint8_t(code);
    value = ConvertToBaseUnits(code, StrToFloatDefDot(PrintStream::Columns(text, 5, 9).trimmed(), 0));
}

void TVostrelWillowInterface::ReadLiveReading(double &value, std::uint8_t &units)
{
    ParseLiveReading(ReadLine(), value, units);
}
