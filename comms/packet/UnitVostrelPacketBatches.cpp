// Batch list, headers, readings and live values of the packet interface:
// the operations whose packet layouts differ between the families.
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitDateTime.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsNames.h"
#include "core/text/UnitUtilsText.h"
#include "comms/packet/UnitVostrelPacketInterface.h"

#include <cmath>
#include <stdexcept>

namespace PacketBatchText {

QString Text(const QByteArray &field)
{
    return FromWin1252(field);
}

QString CleanText(const QByteArray &field)
{
    // Control characters go before the trim, so blanks that stood behind one at either end are
    // trimmed too.
    return StripControlChars(Text(field)).trimmed();
}

// Calibration method of the Aspen mk4's code.
std::uint8_t Mk4Calibration(std::int32_t code)
{
    // The position is the gauge's code and the entry the host's method: code 4 gives 9, and codes
    // 1 and 8 both give 1. A negative code or one above 9 gives 0.
    static constexpr std::uint8_t Map[] = {0, 1, 2, 7, 9, 6, 5, 8, 1, 2};
    return code >= 0 && code < int(std::size(Map)) ? Map[code] : 0;
}

// Host batch index -> wire channel of the Rowan mk3.
constexpr int RowanChannel[7] = {0, 2, 1, 3, 4, 5, 6};

// Reads two decimal digits from separate bit fields: the tens may be narrower than four bits, the
// units always take four. A digit above 9 returns false and leaves out as it was.
bool BcdDigits(std::uint32_t v, int hiShift, int hiBits, int loShift, int &out)
{
    const int hi = int((v >> hiShift) & ((1u << hiBits) - 1));
    const int lo = int((v >> loShift) & 15u);
    if (hi > 9 || lo > 9)
        return false;
    out = hi * 10 + lo;
    return true;
}

// The pointers are borrowed from the list, so the result must not be used after the list drops an
// item.
QList<TBatchItem *> Items(const TBatchList &list)
{
    QList<TBatchItem *> items;
    for (int i = 0; i < list.Count(); ++i)
        items.append(list[i]);
    return items;
}

} // namespace PacketBatchText

namespace PacketProtocol {

// Each part is a pair of decimal digits in its own bits, from the year at the top down to the
// minute. 0x241AA830 reads as year 24, month 03, day 15, hour 10, minute 30, so 15 March 2024
// 10:30. A digit above 9 or an impossible date returns false.
bool TryPackedDateToDateTime(std::uint32_t v, TDateTime &result)
{
    int year, month, day, hour, minute;
    if (!PacketBatchText::BcdDigits(v, 28, 4, 24, year) || !PacketBatchText::BcdDigits(v, 23, 1, 19, month) ||
        !PacketBatchText::BcdDigits(v, 17, 2, 13, day) || !PacketBatchText::BcdDigits(v, 11, 2, 7, hour) ||
        !PacketBatchText::BcdDigits(v, 4, 3, 0, minute))
        return false;
    // The two-digit year turns at 50: 49 becomes 2049 and 50 becomes 1950.
    year += year < 50 ? 2000 : 1900;
    return TryEncodeDateTime(year, month, day, hour, minute, 0, 0, result);
}

TDateTime PackedDateToDateTime(std::uint32_t packed)
{
    // A packed date that does not decode becomes the present time instead of an error, so a
    // damaged date does not stop a download.
    TDateTime t = 0;
    return TryPackedDateToDateTime(packed, t) ? t : Now();
}

TDateTime RowanMK3TimeToDateTime(std::uint32_t seconds)
{
    // A count of 0 first gives day 36527, 2 January 2000. The year's remainder is then 0, which
    // takes one day off and leaves 1 January 2000.
    TDateTime d = 36527.0 + double(seconds) / 86400.0;
    const int year = DateTimeToQDate(d).year();
    const int r = (year - 2000) % 4;
    if (r == 0 || r == 3)
        d -= 1.0;
    return d;
}

// Ta is in degrees Celsius, RH in percent and the result in grams per kilogram. The vapour
// pressure e (kPa) gives the dew point Td, from which the pressure ed (Pa) gives the mixing ratio
// w at a fixed air pressure of 101.32 kPa. At 20 degrees and 50 percent, e is about 1.17, Td about
// 9.3 and the result about 7.2.
double SpecificHumidity(double Ta, double RH)
{
    const double P = 101.32;
    const double e = RH / 100.0 * 0.611 * std::exp(17.27 * Ta / (Ta + 237.3));
    const double Td = (237.3 * std::log(e) + 116.9) / (16.78 - std::log(e));
    const double ed = 611.2 * std::exp(17.67 * Td / (Td + 243.5));
    const double w = 0.622 * ed / (P * 1000.0 - ed);
    return w / (w + 1.0) * 1000.0;
}

const QStringList &LiveUnitNames()
{
    // The position in this list is the unit code itself: ReadLineReading returns it and
    // ReadBatchHeader checks header units against the list's size, so the order must not change.
    // The sign before C and F is U+00BA, not the degree sign U+00B0, and ReadLineReading's
    // comparison forgives only a difference in case.
    static const QStringList Names{QStringLiteral("um"),    QStringLiteral("mm"),    QStringLiteral("mil"),
                                   QStringLiteral("thou"),  QStringLiteral("inch"),  QString::fromUtf16(u"\u00BA" "C"),
                                   QString::fromUtf16(u"\u00BA" "F"),  QStringLiteral("gr/lb"), QStringLiteral("g/kg")};
    return Names;
}

} // namespace PacketProtocol

// A packet that is not data ends the list and is acknowledged here. A data packet is left
// unacknowledged: the caller sends the ACK once it has stored the contents.
bool TVostrelPacketInterface::ReadListPacket(PacketProtocol::TPacket &packet)
{
    using namespace PacketProtocol;
    ReadPacket(packet);
    if (packet.Kind != pkData) {
        SendByte(ACK);
        return false;
    }
    return true;
}

// Returns false at the end of the list, with Batch untouched. Call it repeatedly after
// RequestBatchList, with a fresh item for each entry.
bool TVostrelPacketInterface::ReadBatchListEntry(std::uint8_t BatchType, TBatchItem &Batch)
{
    using namespace PacketProtocol;
    TPacket packet;
    if (!ReadListPacket(packet))
        return false;
    const QByteArray f0 = GetField(packet.Text, 0);
    const QString name = FFamily == TPacketFamily::AspenMK4
                             ? DecodeName(f0)
                             : MakeValidFileName(PacketBatchText::Text(f0)).trimmed();
    const std::int32_t slot = FieldHex(packet.Text, 1);
    const std::int32_t readings = FieldHex(packet.Text, 2);
    Batch.Name = name;
    Batch.Slot = slot;
    Batch.Readings = readings;
    Batch.BatchType = BatchType;
    Batch.MeasureType = 0;
    // Rows stays 0 although the number of readings is known by now. Rows have to be allocated
    // before ReadReadingsPacket can store into the batch, as it raises once Row reaches
    // Batch.Rows.
    Batch.Rows = 0;
    Batch.AllocateRows();
    SendByte(ACK);
    return true;
}

// Leaves the header packet unacknowledged, so the callers must send the ACK when they have decoded
// it.
QByteArray TVostrelPacketInterface::RequestBatchHeader(int Slot)
{
    using namespace PacketProtocol;
    SendRequiredCommand({QByteArrayLiteral("B"), QByteArray::number(Slot)}, Timeouts().Tries);
    TPacket packet;
    ReadPacket(packet);
    if (packet.Kind != pkData)
        RaiseProtocol(SCommsUnexpectedPacket);
    return packet.Text;
}

// Batch.BatchType must be set before the call, as ReadBatchListEntry does, because it decides
// whether the unit code is checked.
void TVostrelPacketInterface::ReadBatchHeader(int Slot, TBatchItem &Batch)
{
    using namespace PacketProtocol;
    using PacketBatchText::CleanText;
    if (FFamily == TPacketFamily::RowanMK3)
        throw std::logic_error("Rowan mk3 headers fill a list of batches");
    const QByteArray t = RequestBatchHeader(Slot);
    const bool mk4 = FFamily == TPacketFamily::AspenMK4;
    // Aspen fields from 9 on sit one place later than the Aspen mk4's (an offset comes first).
    const int k = mk4 ? 0 : 1;

    // Decode everything before the batch changes, so a bad field leaves it as it was.
    const QString name = mk4 ? DecodeName(GetField(t, 0)) : MakeValidFileName(PacketBatchText::Text(GetField(t, 0))).trimmed();
    const TDateTime when = mk4 ? GaugeTimeToDateTime(std::uint32_t(FieldInt32(t, 1)))
                               : PackedDateToDateTime(std::uint32_t(FieldInt32(t, 1)));
    // The Aspen mk4 serial is cut to seven characters. For the others a ten-character one gets a
    // dash after the seventh, so 1234567890 becomes 1234567-890; other lengths stay as sent.
    QString serial = CleanText(GetField(t, 2));
    if (mk4)
        serial = serial.left(7);
    else if (serial.size() == 10)
        serial.insert(7, QLatin1Char('-'));
    const QString probeType = CleanText(GetField(t, 3));
    const QString side0 = CleanText(GetField(t, 4));
    const QString side1 = CleanText(GetField(t, 5));
    const std::int32_t measure = FieldHex(t, 6);
    const std::int32_t countedAverage = FieldHex(t, 7);
    const std::int32_t calibration = FieldHex(t, 8);
    // Offset, limits and nominal arrive in thousandths of the host's unit: 1250 becomes 1.25.
    const double offset = mk4 ? 0.0 : double(FieldSingle(t, 9)) / 1000.0;
    const double high = double(FieldSingle(t, 9 + k)) / 1000.0;
    const double low = double(FieldSingle(t, 10 + k)) / 1000.0;
    // One bit switches both limits here, unlike the Rowan mk3 header, which has a bit for each.
    const bool applied = (FieldHex(t, 11 + k) & 1) != 0;
    const std::uint8_t units = std::uint8_t(FieldHex(t, 12 + k) & 0xFF);
    const std::int32_t readings = FieldHex(t, 14 + k);
    const QByteArray nominalField = GetField(t, 15 + k);
    const double nominal = nominalField.isEmpty() ? 0.0 : double(SingleLEValue(nominalField)) / 1000.0;
    if (BatchTypeHasStandardUnits(Batch.BatchType) && units >= LiveUnitNames().size())
        RaiseProtocol(SCommsInvalidBatchUnit);

    Batch.Name = name;
    Batch.CreationDate = when;
    Batch.UpdateDate = when;
    Batch.ProbeSerialNumber = serial;
    Batch.ProbeType = probeType;
    Batch.SetProbeSideType(0, side0);
    Batch.SetProbeSideType(1, side1);
    // The Aspen mk4 numbers its measure types differently: 1 stays 1, 2 becomes 3 and anything
    // else 0. The others send the host's own number.
    if (mk4)
        Batch.MeasureType = measure == 1 ? 1 : measure == 2 ? 3 : 0;
    else
        Batch.MeasureType = std::uint8_t(measure & 0xFF);
    Batch.CountedAverageCount = countedAverage;
    // The Aspen and the Hazel count from one lower than the host, so 0 becomes 1; the mask turns
    // 0xFF into 0.
    Batch.CalibrationMethod = mk4 ? PacketBatchText::Mk4Calibration(calibration) : std::uint8_t((calibration + 1) & 0xFF);
    // The Aspen mk4 header has no offset field, so whatever offset the batch already had is kept.
    if (!mk4) {
        Batch.Offset = offset;
        Batch.GaugeOffset = offset;
    }
    Batch.SetHighLimit(high);
    Batch.GaugeHighLimit = high;
    Batch.SetLowLimit(low);
    Batch.GaugeLowLimit = low;
    Batch.SetLowLimitApplied(applied);
    Batch.SetHighLimitApplied(applied);
    Batch.BatchUnits = units;
    Batch.Readings = readings;
    if (!nominalField.isEmpty()) {
        // The Aspen mk4 applies a nominal only above 0; the Aspen and Hazel always.
        Batch.SetNominalApplied(mk4 ? nominal > 0 : true);
        Batch.SetNominal(nominal);
    }
    Batch.BatchResolution = Batch.DefaultResolution();
    // Sent only after the whole batch is filled; an error raised above leaves the header
    // unacknowledged.
    SendByte(ACK);
}

// Reads one packet and returns false when the gauge has no more. Row runs on from packet to packet
// and must start at the first free row, while Added is counted anew for each packet.
bool TVostrelPacketInterface::ReadReadingsPacket(int &Row, int &Added, TBatchItem &Batch)
{
    using namespace PacketProtocol;
    if (FFamily == TPacketFamily::RowanMK3)
        throw std::logic_error("Rowan mk3 readings fill a list of batches");
    Added = 0;
    TPacket packet;
    if (!ReadListPacket(packet))
        return false;
    const bool mk4 = FFamily == TPacketFamily::AspenMK4;
    // An item is two hex digits of kind and eight of value. The Aspen mk4 has eight more
    // characters between them, which are not used here.
    const int itemSize = mk4 ? 18 : 10;
    const int valueAt = mk4 ? 10 : 2;
    const int fields = FieldCount(packet.Text);
    for (int i = 0; i < fields; ++i) {
        const QByteArray item = GetField(packet.Text, i);
        // Fields of another length, such as an empty one, are passed over without using a row.
        if (item.size() != itemSize)
            continue;
        const std::int32_t kind = HexValue(item.first(2));
        if (kind < 0x80 || kind == 0x80) {
            // Only readings and date lines take a row, so only they are checked against the
            // batch's size. Items stored before the error remain, and Row tells how many rows are
            // filled.
            if (Row < 0 || Row >= Batch.Rows)
                RaiseProtocol(SCommsOutOfDimensions);
            const QByteArray value = item.mid(valueAt, 8);
            if (kind < 0x80) {
                // Below 0x80 the kind is a set of flags: 0x40 marks a reading that counts and 0x20
                // the second probe side. Kind 0x60 is a counted reading of side 1, and kind 0x00 a
                // cancelled one of side 0. A cancelled reading fills a row but is not added to
                // Added.
                const bool counted = (kind & 0x40) != 0;
                const double v = double(SingleLEValue(value)) / 1000.0;
                TReadingTypeSet type = counted ? TReadingTypeSet{rtReading} : TReadingTypeSet{rtReading, rtCancelled};
                if (Batch.Offset != 0)
                    type.Include(rtOffset);
                Batch.SetReadingType(Row, type);
                Batch.SetReadingSideTag(Row, Batch.GetProbeSideType((kind & 0x20) ? 1 : 0));
                Batch.SetReading(Row, v);
                ++Row;
                if (counted)
                    ++Added;
            } else {
                // A date line shares the rows with the readings and counts in Added. Its eight
                // digits are the same time format as the creation date in the family's header.
                const std::uint32_t raw = std::uint32_t(Int32LEValue(value));
                const TDateTime when = mk4 ? GaugeTimeToDateTime(raw) : PackedDateToDateTime(raw);
                TReadingTypeSet type{rtDateTime};
                if (Batch.Offset != 0)
                    type.Include(rtOffset);
                Batch.SetReadingType(Row, type);
                Batch.SetReadingSideTag(Row, QString());
                Batch.SetDataValue(Row, when);
                ++Row;
                ++Added;
            }
            continue;
        }
        if (kind > 0x84)
            continue;
        // Events describe the date line just written; anything else is skipped.
        if (Row <= 0 || Row > Batch.Rows || !Batch.GetReadingType(Row - 1).Contains(rtDateTime))
            continue;
        // Row already points past the date line, so the event's text goes to the row before it.
        const int prev = Row - 1;
        switch (kind) {
        case 0x81:
        case 0x82:
            Batch.SetReadingTag(prev, LoadResStringCached(SPacketRecalibration)
                                          .replace(QLatin1String("%s"), Batch.GetProbeSideType(kind == 0x82 ? 1 : 0)));
            break;
        case 0x83: {
            // The probe tag is two characters, sent as hex pairs at positions 6 and 8 of the item.
            QByteArray two;
            two.append(char(HexPair(item, 6)));
            two.append(char(HexPair(item, 8)));
            Batch.SetReadingTag(prev, LoadResStringCached(SPacketProbeTag).replace(QLatin1String("%s"), FromWin1252(two)));
            break;
        }
        case 0x84:
            // This event adds to the tag while the others replace it, so their order in the packet
            // matters. The item 84ABCDE123 adds ABCDE-123.
            Batch.SetReadingTag(prev, Batch.GetReadingTag(prev) + FromWin1252(item.mid(2, 5)) + QLatin1Char('-') +
                                          FromWin1252(item.mid(7, 3)));
            break;
        default:
            break;
        }
    }
    // The ACK waits until every item is stored; after an error the packet stays unacknowledged.
    SendByte(ACK);
    return true;
}

// Cuts one text line by fixed columns: value in 0 to 7, unit in 9 to 12, probe in 14 and 15. The
// outputs change only when the whole line is accepted.
void TVostrelPacketInterface::ReadLineReading(double &Value, QString &Probe, std::uint8_t &Units, TReadingTypeSet &Kind)
{
    QByteArray raw;
    ReadLine(raw);
    const QString line = FromWin1252(raw);
    const QString valueText = line.mid(0, 8).trimmed();
    const QString probe = line.mid(14, 2).trimmed();
    if (valueText == QLatin1String("---")) {
        // Dashes mean over range. The largest 32-bit integer stands in as the value, so callers
        // must look at Kind before using it.
        Value = 2147483647.0;
        Kind = TReadingTypeSet{rtReading, rtOverRange};
        Units = 0;
        Probe = probe;
        return;
    }
    const QString unitText = line.mid(9, 4).trimmed();
    const QStringList &names = PacketProtocol::LiveUnitNames();
    // Stays -1 when no name matches, which raises below; a unit is never assumed.
    int unit = -1;
    for (int i = 0; i < names.size() && unit < 0; ++i)
        if (QString::compare(names[i], unitText, Qt::CaseInsensitive) == 0)
            unit = i;
    if (unit < 0)
        PacketProtocol::RaiseProtocol(SCommsInvalidReading);
    // A value that does not read is an invalid reading, not a reading of 0.
    double v = 0;
    if (!TryStrToFloatDot(valueText, v) || !std::isfinite(v))
        PacketProtocol::RaiseProtocol(SCommsInvalidReading);
    // The value is converted to base units, but Units keeps the unit the gauge sent, so the two
    // must not be combined for a second conversion.
    Value = ConvertToBaseUnits(unit, v);
    Units = std::uint8_t(unit);
    Probe = probe;
    Kind = TReadingTypeSet{rtReading};
}

// The SYN goes out at the link's present rate, so this proves a switch only after ChangeBaud has
// moved the local side. Anything but an ACK raises.
void TVostrelPacketInterface::ConfirmBaudSwitch()
{
    using namespace PacketProtocol;
    SendByte(SYN);
    TPacket reply;
    ReadPacket(reply);
    if (reply.Kind != pkAck)
        RaiseProtocol(SCommsInvalidBaudSwitch);
}

// Fills the first seven batches of the list from one header; a further batch, such as the specific
// humidity, is left alone.
void TVostrelPacketInterface::ReadBatchHeader(int Slot, const QList<TBatchItem *> &Batches)
{
    using namespace PacketProtocol;
    if (Batches.size() < 7)
        throw std::invalid_argument("ReadBatchHeader: seven channel batches expected");
    const QByteArray t = RequestBatchHeader(Slot);
    const QString name = MakeValidFileName(PacketBatchText::Text(GetField(t, 0))).trimmed();
    const TDateTime when = RowanMK3TimeToDateTime(std::uint32_t(FieldInt32(t, 1)));
    double high[7], low[7];
    std::int32_t flags[7];
    // Each channel has three fields in the gauge's order: high limit, low limit and flags. Channel
    // 2 uses fields 9, 10 and 11. All are decoded before a batch is written, so a bad field
    // changes none of them.
    for (int c = 0; c < 7; ++c) {
        high[c] = double(FieldSingle(t, 3 * c + 3)) / 100.0;
        low[c] = double(FieldSingle(t, 3 * c + 4)) / 100.0;
        flags[c] = FieldHex(t, 3 * c + 5);
    }
    for (int i = 0; i < 7; ++i) {
        // The gauge's second and third channels are swapped in host order: host batch 1 takes
        // channel 2, and host batch 2 takes channel 1.
        const int c = PacketBatchText::RowanChannel[i];
        TBatchItem &b = *Batches[i];
        b.Name = name;
        b.CreationDate = when;
        b.UpdateDate = when;
        b.SetHighLimit(high[c]);
        b.GaugeHighLimit = high[c];
        b.SetLowLimit(low[c]);
        b.GaugeLowLimit = low[c];
        b.SetLowLimitApplied((flags[c] & 1) != 0);
        b.SetHighLimitApplied((flags[c] & 2) != 0);
        b.TimeStampedReadings = true;
    }
    SendByte(ACK);
}

// One item fills the same row in all eight batches: seven measured channels and the computed
// specific humidity. Row carries on between packets and Added starts again at 0.
bool TVostrelPacketInterface::ReadReadingsPacket(int &Row, int &Added, const QList<TBatchItem *> &Batches)
{
    using namespace PacketProtocol;
    if (Batches.size() < 8)
        throw std::invalid_argument("ReadReadingsPacket: eight channel batches expected");
    Added = 0;
    TPacket packet;
    if (!ReadListPacket(packet))
        return false;
    const int fields = FieldCount(packet.Text);
    for (int f = 0; f < fields; ++f) {
        const QByteArray item = GetField(packet.Text, f);
        // All eight batches are checked before the row is written, so a batch that is too short
        // cannot leave the others one row ahead.
        for (const TBatchItem *b : Batches.first(8))
            if (Row < 0 || Row >= b->Rows)
                RaiseProtocol(SCommsOutOfDimensions);
        // After two unused characters come eight hex digits of time, then seven values of four
        // digits each, channel c starting at 10 + 4 * c.
        const TDateTime when = RowanMK3TimeToDateTime(std::uint32_t(Int32LEValue(item.mid(2, 8))));
        std::int16_t raw[7];
        for (int c = 0; c < 7; ++c)
            raw[c] = Int16LEValue(item.mid(10 + 4 * c, 4));
        for (int i = 0; i < 7; ++i) {
            const std::int16_t v = raw[PacketBatchText::RowanChannel[i]];
            TBatchItem &b = *Batches[i];
            b.SetTimeStamp(Row, when);
            // -32768 is the gauge's mark for no value. The row is still used, with a cancelled 0,
            // to keep the channels aligned; other values are hundredths, so 2150 is 21.50.
            if (v == std::int16_t(-32768)) {
                b.SetReading(Row, 0);
                b.SetReadingType(Row, TReadingTypeSet{rtReading, rtCancelled});
            } else {
                b.SetReading(Row, double(v) / 100.0);
                b.SetReadingType(Row, TReadingTypeSet{rtReading});
            }
        }
        TBatchItem &sh = *Batches[7];
        sh.SetTimeStamp(Row, when);
        // Channels 0 and 2 are RH and Ta, the two inputs of the formula. They are read back from
        // host batches 0 and 1, so this must come after the loop that fills them.
        if (raw[0] != std::int16_t(-32768) && raw[2] != std::int16_t(-32768)) {
            sh.SetReading(Row, SpecificHumidity(Batches[1]->GetReading(Row), Batches[0]->GetReading(Row)));
            sh.SetReadingType(Row, TReadingTypeSet{rtReading});
        } else {
            sh.SetReading(Row, 0);
            sh.SetReadingType(Row, TReadingTypeSet{rtReading, rtCancelled});
        }
        ++Row;
        // Counts every row, also one whose channels are all cancelled.
        ++Added;
    }
    SendByte(ACK);
    return true;
}

void TVostrelPacketInterface::ReadLiveValues(double &Ta, double &Ts, double &DeltaT, double &Td, double &RH,
                                             double &Tdb, double &Twb, bool &TaValid, bool &TsValid,
                                             bool &DeltaTValid, bool &TdValid, bool &RHValid, bool &TdbValid,
                                             bool &TwbValid)
{
    using namespace PacketProtocol;
    // A reply that came after an earlier request gave up on it would be
    // taken for this one's, and every sample after it would be one behind:
    // what came meanwhile is dropped first. The reply carries nothing that
    // ties it to its request.
    Purge();
    SendByte(LiveValuesByte);
    TPacket packet;
    ReadPacket(packet);
    double value[7];
    bool valid[7];
    for (int c = 0; c < 7; ++c) {
        // Each value is four hex digits of signed hundredths. A missing one still comes out as
        // -327.68, so callers must test its Valid flag first.
        const std::int16_t raw = Int16LEValue(packet.Text.mid(4 * c, 4));
        valid[c] = raw != std::int16_t(-32768);
        value[c] = double(raw) / 100.0;
    }
    // The gauge's order is RH, Ts, Ta, Td, Delta T, Tdb, Twb, which differs from the order of the
    // parameters; swapping two lines would mix up channels without an error.
    RH = value[0];
    RHValid = valid[0];
    Ts = value[1];
    TsValid = valid[1];
    Ta = value[2];
    TaValid = valid[2];
    Td = value[3];
    TdValid = valid[3];
    DeltaT = value[4];
    DeltaTValid = valid[4];
    Tdb = value[5];
    TdbValid = valid[5];
    Twb = value[6];
    TwbValid = valid[6];
}

void TVostrelPacketInterface::ReadBatchHeader(int Slot, TBatchList &Batches)
{
    ReadBatchHeader(Slot, PacketBatchText::Items(Batches));
}

bool TVostrelPacketInterface::ReadReadingsPacket(int &Row, int &Added, TBatchList &Batches)
{
    return ReadReadingsPacket(Row, Added, PacketBatchText::Items(Batches));
}
