// The packet gauge interfaces end to end against the simulated gauges:
// identification, batch list, header, readings, live lines and climate
// values, and how each answers a misbehaving gauge.
#include "tests/comms/packet/PacketTestSupport.h"
#include "tests/comms/HeldUpLink.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "platform/UnitDateTime.h"

#include <gtest/gtest.h>
#include <cmath>
#include <future>
#include <map>
#include <thread>

using namespace PacketTest;
using Sim = TSimPacketGauge;

namespace PacketInterfacesTest {

// Numbers travel as hex text with the low byte first, so 1.0 becomes "0000803F".
QByteArray Single(float v)
{
    return Sim::LeSingle(v);
}

// Aspen mk4 header with every field set; overrides replace single fields.
QList<QByteArray> Mk4Header(const std::map<int, QByteArray> &overrides = {})
{
    // Times in this header are seconds and lengths are micrometres: 250.0 is expected back as a
    // limit of 0.25 mm. Numbers such as "1F" are hex.
    QList<QByteArray> f{Sim::HexName(QStringLiteral("Deck 1")), Sim::Le32(86400 + 3600), "PRB1234567", " F-Probe\x01 ", "Steel",
                        "Alu", "1", "5", "3", Single(250.0f), Single(75.0f), "1", "0", "XX", "1F", Single(120.0f)};
    // The index must be one of the existing fields, as the list does not grow on assignment.
    for (const auto &[i, v] : overrides)
        f[i] = v;
    return f;
}

// Aspen and Hazel header (17 fields).
QList<QByteArray> AspenHeader(const std::map<int, QByteArray> &overrides = {})
{
    // The time here is a packed value, not a count of seconds, and the field after the units is
    // left empty.
    QList<QByteArray> f{"  Hull/2 ", Sim::Le32(0x10084184u), "PQR4567XYZ", "FN", "Fe", "NFe", "2", "4", "6",
                        Single(10.0f), Single(300.0f), Single(100.0f), "1", "1", "", "8", Single(0.0f)};
    for (const auto &[i, v] : overrides)
        f[i] = v;
    return f;
}

// Builds an 18-character item: two digits of kind, eight in the middle and eight of value. Le32
// puts the low byte first, so left(2) is the kind itself; a reading of 125.0 becomes "40",
// "00000000", "0000FA42".
QByteArray Mk4Item(int kind, const QByteArray &value8, const QByteArray &mid8 = "00000000")
{
    return Sim::Le32(std::uint32_t(kind)).left(2) + mid8 + value8;
}

// The older form has no middle part, which makes 10 characters. An interface of one family skips
// items of the other's length, and both sample batches include one such item.
QByteArray AspenItem(int kind, const QByteArray &value8)
{
    return Sim::Le32(std::uint32_t(kind)).left(2) + value8;
}

TSimBatch Mk4Batch()
{
    TSimBatch b;
    b.ListName = Sim::HexName(QStringLiteral("Deck 1"));
    b.Slot = 0x1C;
    b.Readings = 3;
    b.HeaderFields = Mk4Header();
    b.Items = {Mk4Item(0x40, Single(125.0f)),                    // counted reading, side 0
               Mk4Item(0x00, Single(130.0f)),                    // cancelled
               Mk4Item(0x80, Sim::Le32(3600)),                   // date line
               Mk4Item(0x81, "00000000"),                        // recalibration side 0
               Mk4Item(0x83, "00000000", "00005031"),            // probe "P1"
               Mk4Item(0x84, "00000000", "ABCDEFGH"),            // probe serial
               Mk4Item(0x85, "00000000"),                        // unknown: skipped
               Mk4Item(0x60, Single(140.0f)),                    // counted, side 1
               "0040" + Single(1.0f),                            // a 10-character item: skipped here
               Mk4Item(0x83, "00000000", "00005131")};           // after a reading: no effect
    // Ten items go out as 4, 4 and 2, so the reader has to carry its row and the open date line
    // across three packets.
    b.ItemsPerPacket = 4;
    return b;
}

// Five items that make three rows: a reading, a date line with a recalibration of side 1, and a
// cancelled reading. The last item has the 18-character form and is dropped.
TSimBatch AspenBatch()
{
    TSimBatch b;
    b.ListName = " ..Batch: 1/2";
    b.Slot = 3;
    b.Readings = 2;
    b.HeaderFields = AspenHeader();
    b.Items = {AspenItem(0x40, Single(25.0f)), AspenItem(0x80, Sim::Le32(0x10084184u)), AspenItem(0x82, "00000000"),
               AspenItem(0x00, Single(26.0f)), Mk4Item(0x40, Single(1.0f))};
    return b;
}

} // namespace PacketInterfacesTest

using namespace PacketInterfacesTest;

// Each case pairs a simulated model with the interface that asks. Hazel is accepted by both the
// Aspen and the AspenMK4 interface and sets model index 1, while the Rowan and the others reject
// one another.
TEST(PacketInterfaceIdentification, ModelsAndFields)
{
    struct Case {
        TSimPacketModel model;
        TPacketFamily family; // the interface that asks
        bool valid;
        std::uint8_t index;
    };
    const Case cases[] = {
        {TSimPacketModel::AspenMK4, TPacketFamily::AspenMK4, true, 0},
        {TSimPacketModel::Aspen, TPacketFamily::Aspen, true, 0},
        {TSimPacketModel::Hazel, TPacketFamily::Aspen, true, 1},
        {TSimPacketModel::Hazel, TPacketFamily::AspenMK4, true, 1},
        {TSimPacketModel::RowanMK3, TPacketFamily::RowanMK3, true, 0},
        {TSimPacketModel::Aspen, TPacketFamily::RowanMK3, false, 0},
        {TSimPacketModel::RowanMK3, TPacketFamily::Aspen, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.model) * 10 + int(c.family));
        Sim gauge(c.model);
        TVostrelPacketInterface i(c.family);
        auto link = std::make_unique<TMemoryLink>(gauge.Baud);
        gauge.AttachTo(*link);
        i.SetLink(std::move(link));
        i.SetTimeouts(FastTimeouts());
        // These values cannot come from the gauge, so a rejected identification that wrote any of
        // them would be noticed. The valid flag starts as the opposite of the expected result for
        // the same reason.
        i.ModelIndex = 9;
        TPacketIdentification id;
        id.Firmware = "old";
        id.ScreenPageBase = -5;
        bool valid = !c.valid;
        i.Wakeup(gauge.Baud);
        i.ReadIdentification(valid, id);
        EXPECT_EQ(valid, c.valid);
        if (!c.valid) {
            EXPECT_EQ(i.ModelIndex, 9);
            EXPECT_EQ(id.Firmware, "old");
            EXPECT_EQ(id.ScreenPageBase, -5);
            continue;
        }
        EXPECT_EQ(i.ModelIndex, c.index);
        EXPECT_EQ(id.Firmware, "410");
        EXPECT_EQ(id.Field1, 0x1A);
        EXPECT_EQ(id.Field2, 0x2B);
        EXPECT_EQ(id.ScreenPageBase, 0x200);
        EXPECT_EQ(id.Field4, 7);
        EXPECT_EQ(id.SerialNumber, "SN12345");
        EXPECT_EQ(id.LetterCode, 1);
        EXPECT_EQ(id.Field7, "X7");
    }
}

TEST(PacketInterfaceIdentification, LetterCodes)
{
    // Case does not matter, but the field must be exactly one known letter: "s" gives 2, while an
    // unknown letter, an empty field and "BB" give 0 without making the identification fail.
    const std::pair<const char *, int> letters[] = {{"B", 1}, {"s", 2}, {"T", 3}, {"Q", 0}, {"", 0}, {"BB", 0}};
    for (auto [letter, code] : letters) {
        TSimBench b(TSimPacketModel::Aspen);
        b.Gauge.ExtraIdFields[3] = letter;
        TPacketIdentification id;
        ASSERT_TRUE(b.Identify(id));
        EXPECT_EQ(id.LetterCode, code) << letter;
    }
}

TEST(PacketInterfaceAspenMk4, ListHeaderReadingsAndLiveLine)
{
    TSimBench b(TSimPacketModel::AspenMK4);
    b.Gauge.Batches = {Mk4Batch(), Mk4Batch()};
    b.Gauge.Batches[1].Slot = 0x20;
    // A name with a letter outside ASCII shows that the hex name form keeps such letters.
    b.Gauge.Batches[1].ListName = Sim::HexName(QString::fromUtf16(u"Zw\u00E9i"));
    ASSERT_TRUE(b.Identify());

    ASSERT_TRUE(b.Interface.RequestBatchList());
    TBatchItem e1, e2, e3;
    ASSERT_TRUE(b.Interface.ReadBatchListEntry(3, e1));
    ASSERT_TRUE(b.Interface.ReadBatchListEntry(3, e2));
    // The third read finds the end of the list and returns false instead of raising an error; the
    // end is still acknowledged with 0x06.
    EXPECT_FALSE(b.Interface.ReadBatchListEntry(3, e3));
    EXPECT_TRUE(b.Link->Written().endsWith(char(0x06)));
    EXPECT_EQ(e1.Name, "Deck 1");
    EXPECT_EQ(e1.Slot, 0x1C);
    EXPECT_EQ(e1.Readings, 3);
    EXPECT_EQ(e1.BatchType, 3);
    EXPECT_EQ(e2.Name, QString::fromUtf16(u"Zw\u00E9i"));
    EXPECT_EQ(e2.Slot, 0x20);

    // The header is read into the batch that the list entry already filled, since the slot to ask
    // for comes from there.
    TBatchItem &batch = e1;
    b.Interface.ReadBatchHeader(batch.Slot, batch);
    // The slot goes out in decimal: 0x1C is 28.
    EXPECT_EQ(b.Gauge.Commands.back(), "B|28");
    EXPECT_EQ(batch.Name, "Deck 1");
    // This model counts seconds from the start of 2010, which is day 40179. The 90000 seconds in
    // the header are one day and one hour, hence 40180 and 1/24.
    EXPECT_DOUBLE_EQ(batch.CreationDate, 40180.0 + 1.0 / 24.0);
    EXPECT_DOUBLE_EQ(batch.UpdateDate, batch.CreationDate);
    // Of the ten characters in the field, this model's serial number keeps the first seven. Blanks
    // and control characters around the probe type are stripped.
    EXPECT_EQ(batch.ProbeSerialNumber, "PRB1234");
    EXPECT_EQ(batch.ProbeType, "F-Probe");
    EXPECT_EQ(batch.GetProbeSideType(0), "Steel");
    EXPECT_EQ(batch.GetProbeSideType(1), "Alu");
    EXPECT_EQ(batch.MeasureType, 1);
    EXPECT_EQ(batch.CountedAverageCount, 5);
    // The gauge's method code is translated by a table: code 3 is method 7 here, whereas the Aspen
    // sends 6 for the same method.
    EXPECT_EQ(batch.CalibrationMethod, 7);
    EXPECT_DOUBLE_EQ(batch.HighLimit, 0.25);
    EXPECT_DOUBLE_EQ(batch.GaugeHighLimit, 0.25);
    EXPECT_DOUBLE_EQ(batch.LowLimit, 0.075);
    EXPECT_TRUE(batch.LowLimitApplied);
    EXPECT_TRUE(batch.HighLimitApplied);
    EXPECT_EQ(batch.BatchUnits, 0);
    EXPECT_EQ(batch.BatchResolution, 1);
    // The header's count, hex 1F or 31, replaces the 3 that came with the list entry.
    EXPECT_EQ(batch.Readings, 0x1F);
    EXPECT_TRUE(batch.NominalApplied);
    EXPECT_DOUBLE_EQ(batch.Nominal, 0.12);

    b.Interface.RequestReadings(batch.Slot);
    // Rows must exist before the packets are read, because the reader fills them and does not add
    // any.
    batch.SetRowCount(10);
    int row = 0, added = 0, total = 0, packets = 0;
    // The row is carried from call to call, while added is the count of one packet and has to be
    // summed. The call returns false at the end of the transfer.
    while (b.Interface.ReadReadingsPacket(row, added, batch)) {
        total += added;
        ++packets;
    }
    EXPECT_EQ(packets, 3);
    ASSERT_EQ(row, 4);
    EXPECT_EQ(total, 3); // the cancelled reading is not counted, the date line is
    EXPECT_EQ(batch.GetReadingType(0), (TReadingTypeSet{rtReading}));
    EXPECT_DOUBLE_EQ(batch.GetReading(0), 0.125);
    EXPECT_EQ(batch.GetReadingSideTag(0), "Steel");
    EXPECT_EQ(batch.GetReadingType(1), (TReadingTypeSet{rtReading, rtCancelled}));
    EXPECT_EQ(batch.GetReadingType(2), (TReadingTypeSet{rtDateTime}));
    // A date line is stored as a data value: 3600 seconds after the start of 2010.
    EXPECT_DOUBLE_EQ(batch.GetDataValue(2), 40179.0 + 1.0 / 24.0);
    // Put together from the items that follow the date line: the code 0x50, 0x31 gives "P1", and
    // the serial gets a dash before its last three characters. The recalibration item before them
    // leaves no text in the final tag.
    EXPECT_EQ(batch.GetReadingTag(2), "Probe: P1ABCDE-FGH");
    EXPECT_EQ(batch.GetReadingSideTag(3), "Alu");
    EXPECT_EQ(batch.GetReadingTag(3), "");
    EXPECT_TRUE(b.Link->Written().endsWith(char(0x06)));

    b.Gauge.SendLiveLine("   12.50 MIL  P1");
    double value = 0;
    QString probe;
    std::uint8_t units = 99;
    TReadingTypeSet kind;
    b.Interface.ReadLineReading(value, probe, units, kind);
    // Lengths are handed over in millimetres whatever the gauge shows, so 12.5 mil becomes 0.3175;
    // the unit code still tells what was on the display.
    EXPECT_NEAR(value, 12.5 * 0.0254, 1e-12);
    EXPECT_EQ(units, 2);
    EXPECT_EQ(probe, "P1");
    EXPECT_EQ(kind, (TReadingTypeSet{rtReading}));
    b.Interface.SendReadingAck();
    EXPECT_EQ(b.Gauge.ReadingAcks, 1);
}

// Replaces one header field at a time, so a failed check points at the translation of that field.
// Codes outside a table, such as measure type 7, give 0.
TEST(PacketInterfaceAspenMk4, HeaderCodes)
{
    struct Case {
        int field;
        QByteArray value;
        std::function<void(const TBatchItem &)> check;
    };
    const Case cases[] = {
        {6, "2", [](const TBatchItem &b) { EXPECT_EQ(b.MeasureType, 3); }},
        {6, "7", [](const TBatchItem &b) { EXPECT_EQ(b.MeasureType, 0); }},
        {8, "4", [](const TBatchItem &b) { EXPECT_EQ(b.CalibrationMethod, 9); }},
        {8, "C", [](const TBatchItem &b) { EXPECT_EQ(b.CalibrationMethod, 0); }},
        {8, "6", [](const TBatchItem &b) { EXPECT_EQ(b.CalibrationMethod, 5); }},
        {11, "2", [](const TBatchItem &b) { EXPECT_FALSE(b.LowLimitApplied || b.HighLimitApplied); }},
        {11, "3", [](const TBatchItem &b) { EXPECT_TRUE(b.LowLimitApplied && b.HighLimitApplied); }},
        {15, "", [](const TBatchItem &b) { EXPECT_TRUE(b.NominalApplied); EXPECT_DOUBLE_EQ(b.Nominal, 9.0); }},
        {15, Single(0.0f), [](const TBatchItem &b) { EXPECT_FALSE(b.NominalApplied); EXPECT_DOUBLE_EQ(b.Nominal, 0.0); }},
        {15, Single(-5.0f), [](const TBatchItem &b) { EXPECT_FALSE(b.NominalApplied); EXPECT_DOUBLE_EQ(b.Nominal, -0.005); }},
        {2, "ABCDEFGHIJ", [](const TBatchItem &b) { EXPECT_EQ(b.ProbeSerialNumber, "ABCDEFG"); }},
        {12, "2", [](const TBatchItem &b) { EXPECT_EQ(b.BatchUnits, 2); EXPECT_EQ(b.BatchResolution, 2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("field %1 = %2").arg(c.field).arg(QString::fromLatin1(c.value.toHex())).toStdString());
        TSimBench b(TSimPacketModel::AspenMK4);
        TSimBatch batch = Mk4Batch();
        batch.HeaderFields = Mk4Header({{c.field, c.value}});
        b.Gauge.Batches = {batch};
        TBatchItem item;
        item.BatchType = 3;
        // A nominal value of 9.0 is in force beforehand to tell two cases apart: an empty field 15
        // leaves value and flag alone, while zero or a negative number is stored and clears the
        // flag.
        item.SetNominal(9.0);
        item.SetNominalApplied(true);
        b.Interface.ReadBatchHeader(batch.Slot, item);
        c.check(item);
    }
}

// Runs the same batch through both models, since Aspen and Hazel share one header and item layout.
// The differences from the mk4 are the packed time, the offset field, the serial number and the
// meaning of a zero nominal.
TEST(PacketInterfaceAspen, ListHeaderReadingsAndBaudSwitch)
{
    for (TSimPacketModel model : {TSimPacketModel::Aspen, TSimPacketModel::Hazel}) {
        SCOPED_TRACE(int(model));
        TSimBench b(model);
        b.Gauge.Batches = {AspenBatch()};
        ASSERT_TRUE(b.Identify());
        ASSERT_TRUE(b.Interface.RequestBatchList());
        TBatchItem batch, end;
        ASSERT_TRUE(b.Interface.ReadBatchListEntry(4, batch));
        EXPECT_FALSE(b.Interface.ReadBatchListEntry(4, end));
        // Leading dots and blanks go, and the colon and slash inside become blanks, so "Batch:
        // 1/2" ends up with two blanks in the middle.
        EXPECT_EQ(batch.Name, "Batch  1 2");
        EXPECT_EQ(batch.BatchType, 4);

        b.Interface.ReadBatchHeader(batch.Slot, batch);
        EXPECT_EQ(batch.Name, "Hull 2");
        EXPECT_EQ(DateTimeToQDateTime(batch.CreationDate), QDateTime(QDate(2010, 1, 2), QTime(3, 4)));
        // All ten characters are kept here, with a dash after the seventh.
        EXPECT_EQ(batch.ProbeSerialNumber, "PQR4567-XYZ");
        EXPECT_EQ(batch.MeasureType, 2);
        EXPECT_EQ(batch.CountedAverageCount, 4);
        EXPECT_EQ(batch.CalibrationMethod, 7);
        EXPECT_DOUBLE_EQ(batch.Offset, 0.01);
        EXPECT_DOUBLE_EQ(batch.GaugeOffset, 0.01);
        EXPECT_DOUBLE_EQ(batch.HighLimit, 0.3);
        EXPECT_DOUBLE_EQ(batch.LowLimit, 0.1);
        EXPECT_TRUE(batch.HighLimitApplied);
        EXPECT_EQ(batch.BatchUnits, 1);
        EXPECT_EQ(batch.BatchResolution, 3);
        EXPECT_EQ(batch.Readings, 8);
        EXPECT_TRUE(batch.NominalApplied); // 0.0 still applies on these gauges
        EXPECT_DOUBLE_EQ(batch.Nominal, 0.0);

        b.Interface.RequestReadings(batch.Slot);
        batch.SetRowCount(8);
        int row = 0, added = 0, total = 0;
        while (b.Interface.ReadReadingsPacket(row, added, batch))
            total += added;
        // The recalibration item joins the date line before it, so five items end as three rows.
        // The cancelled reading takes a row but is not counted, which leaves a total of 2.
        ASSERT_EQ(row, 3);
        EXPECT_EQ(total, 2);
        // With an offset in the batch every row carries rtOffset.
        EXPECT_EQ(batch.GetReadingType(0), (TReadingTypeSet{rtReading, rtOffset}));
        EXPECT_DOUBLE_EQ(batch.GetReading(0), 0.025);
        EXPECT_EQ(batch.GetReadingType(1), (TReadingTypeSet{rtDateTime, rtOffset}));
        // Kind 0x82 stands for side 1, whose name comes from the header; without that header the
        // tag would have no "NFe".
        EXPECT_EQ(batch.GetReadingTag(1), "Recalibration NFe");
        EXPECT_EQ(batch.GetReadingType(2), (TReadingTypeSet{rtReading, rtCancelled, rtOffset}));

        b.Gauge.SendLiveLine("     ---");
        double value = 0;
        QString probe = "x";
        std::uint8_t units = 5;
        TReadingTypeSet kind;
        b.Interface.ReadLineReading(value, probe, units, kind);
        // Dashes mean over range: the largest 32-bit integer stands in as the value, and unit and
        // probe are reset instead of keeping what the caller passed in.
        EXPECT_EQ(value, 2147483647.0);
        EXPECT_EQ(kind, (TReadingTypeSet{rtReading, rtOverRange}));
        EXPECT_EQ(units, 0);
        EXPECT_EQ(probe, "");

        // Changing the rate moves both ends: the gauge accepts the command at the old rate, then
        // the link is switched, and the confirmation is exchanged at the new one.
        b.Interface.ChangeBaud(115200);
        EXPECT_EQ(b.Gauge.Baud, 115200);
        EXPECT_EQ(b.Link->Baud(), 115200);
        b.Interface.ConfirmBaudSwitch();
    }
}

// Holds the cases where the same field reads differently than on the mk4. The serial number gets
// its dash only at ten characters, counted after blanks and control characters are stripped, so
// nine characters stay as sent.
TEST(PacketInterfaceAspen, HeaderDifferences)
{
    struct Case {
        int field;
        QByteArray value;
        std::function<void(const TBatchItem &)> check;
    };
    const Case cases[] = {
        {8, "0", [](const TBatchItem &b) { EXPECT_EQ(b.CalibrationMethod, 1); }},
        {8, "FF", [](const TBatchItem &b) { EXPECT_EQ(b.CalibrationMethod, 0); }},
        {6, "3", [](const TBatchItem &b) { EXPECT_EQ(b.MeasureType, 3); }},
        {2, "PQR4567XY", [](const TBatchItem &b) { EXPECT_EQ(b.ProbeSerialNumber, "PQR4567XY"); }},
        {2, "\x02PQR4567XYZ ", [](const TBatchItem &b) { EXPECT_EQ(b.ProbeSerialNumber, "PQR4567-XYZ"); }},
        {16, "", [](const TBatchItem &b) { EXPECT_FALSE(b.NominalApplied); }},
        {12, "0", [](const TBatchItem &b) { EXPECT_FALSE(b.LowLimitApplied || b.HighLimitApplied); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        TSimBench b(TSimPacketModel::Aspen);
        TSimBatch batch = AspenBatch();
        batch.HeaderFields = AspenHeader({{c.field, c.value}});
        b.Gauge.Batches = {batch};
        TBatchItem item;
        item.BatchType = 3;
        b.Interface.ReadBatchHeader(batch.Slot, item);
        c.check(item);
    }
}

TEST(PacketInterfaceLiveLines, UnitsAndBadLines)
{
    struct Case {
        QByteArray line;
        int units; // -1: "Invalid Reading"
        double value;
        QString probe;
    };
    // Lengths come back in millimetres and temperatures in degrees Celsius: 5.00 thou and 0.0050
    // inch are both 0.127, and 70.7 degrees Fahrenheit is 21.5.
    const Case cases[] = {
        {"  125.0  um   A ", 0, 0.125, "A"},
        {"   0.125 mm   P2", 1, 0.125, "P2"},
        {"    5.00 thou P1", 3, 5.0 * 0.0254, "P1"},
        {"  0.0050 inch", 4, 0.0050 * 25.4, ""},
        {"    21.5 \xBA" "C", 5, 21.5, ""},
        {"    70.7 \xBA" "f", 6, (70.7 - 32.0) * 5.0 / 9.0, ""},
        {"    7.20 g/kg", 8, 7.2, ""},
        {"    7.20 gr/lb", -1, 0, ""}, // four columns cannot hold "gr/lb"
        {"    12.0 xx", -1, 0, ""},
        {"    12.0", -1, 0, ""},
        {"   1,5   mm", -1, 0, ""},   // a value that does not read is no reading
        {"    abc  mm", -1, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.constData());
        TSimBench b(TSimPacketModel::AspenMK4);
        b.Gauge.SendLiveLine(c.line);
        // Starting values that no line produces. After a refused line the unit must still be 77,
        // so the unit is not written before the line has proved readable.
        double value = -1;
        QString probe = "unchanged";
        std::uint8_t units = 77;
        TReadingTypeSet kind;
        const QString error = ProtocolError([&] { b.Interface.ReadLineReading(value, probe, units, kind); });
        if (c.units < 0) {
            EXPECT_EQ(error, "Communications Error: (Invalid Reading)");
            EXPECT_EQ(units, 77);
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(units, c.units);
        EXPECT_NEAR(value, c.value, 1e-9);
        EXPECT_EQ(probe, c.probe);
    }
}

// One stored batch of this gauge is spread over eight batches of the list, one per climate value.
// Seven are transmitted and the eighth, the specific humidity, is worked out from relative
// humidity and air temperature.
TEST(PacketInterfaceRowanMk3, HeaderReadingsAndLiveValues)
{
    TSimBench b(TSimPacketModel::RowanMK3);
    TSimBatch batch;
    batch.ListName = "Tank 4";
    batch.Slot = 2;
    batch.Readings = 3;
    batch.HeaderFields = {"Tank 4", Sim::Le32(86400), "x"};
    // After three leading fields each channel has three: high limit, low limit and flags. Channel
    // c starts at field 3 + 3 * c, so fields 9 and 11 below are the high limit and the flags of
    // channel 2.
    for (int c = 0; c < 7; ++c) {
        batch.HeaderFields << Single(float(1000 + c * 100)) << Single(float(-100 - c)) << QByteArray::number(c % 4);
    }
    batch.HeaderFields[9] = Single(30.0f);
    batch.HeaderFields[11] = "2";
    // Values are 16-bit numbers in hundredths, so 1500 is 15.00. The lowest one, -32768, means
    // that there is no value.
    auto values = [](std::initializer_list<int> v) {
        QByteArray s;
        for (int x : v)
            s += Sim::Le16(std::int16_t(x));
        return s;
    };
    // Each item is two digits, a time in seconds and seven values in gauge order: RH, Ts, Ta, Td,
    // DeltaT, Tdb, Twb.
    batch.Items = {"00" + Sim::Le32(86400) + values({5000, 1500, 2000, 900, 250, 2100, 1700}),
                   "00" + Sim::Le32(90000) + values({-32768, -10, 2000, 0, 0, 0, 0}),
                   "00" + Sim::Le32(93600) + values({4000, 10000, -32768, 1, 2, 3, 4})};
    batch.ItemsPerPacket = 2;
    b.Gauge.Batches = {batch};
    b.Gauge.LiveValues = values({4550, 1800, 1900, 700, 1100, -32768, 1500});
    ASSERT_TRUE(b.Identify());

    ASSERT_TRUE(b.Interface.RequestBatchList());
    TBatchItem entry, end;
    ASSERT_TRUE(b.Interface.ReadBatchListEntry(8, entry));
    EXPECT_FALSE(b.Interface.ReadBatchListEntry(8, end));
    EXPECT_EQ(entry.Name, "Tank 4");

    // The caller must supply the eight batches with their rows beforehand; the reader addresses
    // them by position in the list.
    TBatchList list;
    QList<TBatchItem *> channels;
    for (int i = 0; i < 8; ++i) {
        channels << list.Add();
        channels.back()->SetRowCount(100);
    }
    b.Interface.ReadBatchHeader(entry.Slot, list);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(channels[i]->Name, "Tank 4");
        EXPECT_TRUE(channels[i]->TimeStampedReadings);
        // Seconds count from the start of 2000 on this gauge, not 2010 as on the mk4, so 86400 is
        // the second of January.
        EXPECT_EQ(DateTimeToQDateTime(channels[i]->CreationDate), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    }
    // The list has Ta before Ts while the gauge sends Ts first, so positions 1 and 2 are swapped.
    // Ta's high limit 30.0 becomes 0.30, and its flag value 2 applies the high limit alone.
    EXPECT_DOUBLE_EQ(channels[1]->HighLimit, 0.30); // Ta is channel 2
    EXPECT_TRUE(channels[1]->HighLimitApplied);
    EXPECT_FALSE(channels[1]->LowLimitApplied);
    EXPECT_DOUBLE_EQ(channels[0]->HighLimit, 10.0);
    EXPECT_DOUBLE_EQ(channels[2]->HighLimit, 11.0); // Ts is channel 1
    EXPECT_DOUBLE_EQ(channels[2]->LowLimit, -1.01);
    EXPECT_TRUE(channels[2]->LowLimitApplied);
    EXPECT_FALSE(channels[7]->TimeStampedReadings); // the specific humidity gets nothing

    b.Interface.RequestReadings(entry.Slot);
    int row = 0, added = 0, total = 0;
    while (b.Interface.ReadReadingsPacket(row, added, list))
        total += added;
    ASSERT_EQ(row, 3);
    // A time row counts once however many batches it is written to, and it counts even when some
    // of its values are missing.
    EXPECT_EQ(total, 3);
    // In list order, so 20.0 for Ta stands before 15.0 for Ts. The last number is a filler, as the
    // loop stops before the computed channel.
    const double expectedRow0[8] = {50.0, 20.0, 15.0, 9.0, 2.5, 21.0, 17.0, -1};
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(channels[i]->GetReading(0), expectedRow0[i]) << i;
        EXPECT_EQ(channels[i]->GetReadingType(0), (TReadingTypeSet{rtReading}));
        EXPECT_DOUBLE_EQ(channels[i]->GetTimeStamp(0), channels[0]->GetTimeStamp(0));
    }
    EXPECT_NEAR(channels[7]->GetReading(0), 7.20, 0.005);
    // No RH value: cancelled RH and cancelled specific humidity.
    EXPECT_EQ(channels[0]->GetReadingType(1), (TReadingTypeSet{rtReading, rtCancelled}));
    // A missing value is stored as a cancelled 0.0 and not skipped, which keeps the rows of the
    // eight batches in step.
    EXPECT_DOUBLE_EQ(channels[0]->GetReading(1), 0.0);
    EXPECT_EQ(channels[7]->GetReadingType(1), (TReadingTypeSet{rtReading, rtCancelled}));
    EXPECT_DOUBLE_EQ(channels[2]->GetReading(1), -0.10);
    // No Ta value: cancelled Ta and specific humidity; Ts 100.00.
    EXPECT_EQ(channels[1]->GetReadingType(2), (TReadingTypeSet{rtReading, rtCancelled}));
    EXPECT_EQ(channels[7]->GetReadingType(2), (TReadingTypeSet{rtReading, rtCancelled}));
    EXPECT_DOUBLE_EQ(channels[2]->GetReading(2), 100.0);

    double Ta, Ts, DeltaT, Td, RH, Tdb, Twb;
    bool TaV, TsV, DeltaTV, TdV, RHV, TdbV, TwbV;
    b.Interface.ReadLiveValues(Ta, Ts, DeltaT, Td, RH, Tdb, Twb, TaV, TsV, DeltaTV, TdV, RHV, TdbV, TwbV);
    // The live reply has the same order and scale as a stored item: 4550 is 45.5 % RH. The sixth
    // value is -32768, so just the flag of Tdb is false.
    EXPECT_DOUBLE_EQ(RH, 45.5);
    EXPECT_DOUBLE_EQ(Ts, 18.0);
    EXPECT_DOUBLE_EQ(Ta, 19.0);
    EXPECT_DOUBLE_EQ(Td, 7.0);
    EXPECT_DOUBLE_EQ(DeltaT, 11.0);
    EXPECT_DOUBLE_EQ(Twb, 15.0);
    EXPECT_TRUE(TaV && TsV && DeltaTV && TdV && RHV && TwbV);
    EXPECT_FALSE(TdbV);

    // A short live reply is a protocol error.
    b.Gauge.LiveValues = values({1, 2, 3});
    // Three values arrive where seven are needed. The reply must be refused as a whole instead of
    // giving flags for the values that did arrive.
    EXPECT_EQ(ProtocolError([&] {
                  b.Interface.ReadLiveValues(Ta, Ts, DeltaT, Td, RH, Tdb, Twb, TaV, TsV, DeltaTV, TdV, RHV, TdbV, TwbV);
              }),
              "Communications Error: (Invalid number in packet)");
}

// Injects one fault for a given number of answers and checks the message raised, or that the step
// still succeeds. Silence gives "Read data timeout" during identification but "No response to
// command" after a command, so callers can tell the two apart.
TEST(PacketInterfaceFaults, MisbehavingGauges)
{
    const QString timeout = "Communications Error: (Read data timeout)";
    struct Case {
        const char *name;
        TSimFault fault;
        int times;
        std::function<void(TSimBench &)> step;
        QString error;
    };
    auto identify = [](TSimBench &b) { EXPECT_TRUE(b.Identify()); };
    auto header = [](TSimBench &b) {
        TBatchItem item;
        item.BatchType = 3;
        b.Interface.ReadBatchHeader(0x1C, item);
        EXPECT_EQ(item.Name, "Deck 1");
    };
    // Reads the sample batch to its end. In the garbage case the fault hits three times, once for
    // each packet, and the four rows must still arrive.
    auto readings = [](TSimBench &b) {
        TBatchItem item;
        item.SetRowCount(20);
        b.Interface.RequestReadings(0x1C);
        int row = 0, added = 0;
        while (b.Interface.ReadReadingsPacket(row, added, item)) {
        }
        EXPECT_EQ(row, 4);
    };
    // A command is sent up to three times: two NAKs are survived and a third raises an error. BEL
    // is final at once and is not retried.
    const Case cases[] = {
        {"garbage before SOH", TSimFault::GarbageBeforeSoh, 1, identify, {}},
        {"no ETB", TSimFault::NoEtb, 1, identify, timeout},
        {"silence", TSimFault::Silence, 1, identify, timeout},
        {"other baud", TSimFault::OtherBaud, 1, identify, timeout},
        {"NAK then ACK", TSimFault::Nak, 2, header, {}},
        {"NAK three times", TSimFault::Nak, 3, header, "Communications Error: (Invalid response to command)"},
        {"BEL", TSimFault::Bel, 1, header, "Communications Error: (Must support command)"},
        {"silent command", TSimFault::Silence, 1, header, "Communications Error: (No response to command)"},
        {"readings without ETB", TSimFault::NoEtb, 1, readings, timeout},
        {"garbage in readings", TSimFault::GarbageBeforeSoh, 3, readings, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSimBench b(TSimPacketModel::AspenMK4);
        b.Gauge.Batches = {Mk4Batch()};
        // The bench has already opened the interface, so the fault hits the step under test and
        // not the set-up.
        b.Gauge.Inject(c.fault, c.times);
        EXPECT_EQ(ProtocolError([&] { c.step(b); }), c.error);
    }
}

// Bytes that were there in time must be delivered even if the reading thread gets to run after its
// deadline. A reader that looks at the clock before it looks at the link would raise a timeout
// here.
TEST(PacketInterfaceFaults, ASlowThreadTakesWhatCameBeforeItsDeadlineRanOut)
{
    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        std::function<QByteArray(TVostrelPacketInterface &)> step;
        QByteArray expected;
    };
    // The second case collects three single bytes for one read with one 10 ms limit, so the rule
    // has to hold for later pieces as well as the first.
    const Case cases[] = {
        {"wait", {"a"}, [](TVostrelPacketInterface &i) { i.WaitForData(10); return QByteArray("waited"); }, "waited"},
        {"read in pieces", {"a", "b", "c"}, [](TVostrelPacketInterface &i) {
             QByteArray got(3, '\0');
             i.Read(got.data(), 3, 10);
             return got;
         }, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVostrelPacketInterface iface(TPacketFamily::AspenMK4);
        iface.SetLink(std::make_unique<THeldUpLink>(c.chunks));
        QByteArray got;
        EXPECT_EQ(ProtocolError([&] { got = c.step(iface); }), QString());
        EXPECT_EQ(got, c.expected);
    }
    // A gauge that sends nothing still times out.
    TVostrelPacketInterface iface(TPacketFamily::AspenMK4);
    // The counterpart of the cases above: with no data at all the late look at the link must still
    // end in a timeout and not in endless waiting.
    iface.SetLink(std::make_unique<THeldUpLink>(QList<QByteArray>{}));
    char b = 0;
    EXPECT_EQ(ProtocolError([&] { iface.Read(&b, 1, 10); }), "Communications Error: (Read data timeout)");
}

// Each case spoils one field or item of an otherwise good batch. Packets arrive intact, so the
// errors come from reading their contents.
TEST(PacketInterfaceFaults, MalformedPackets)
{
    struct Case {
        const char *name;
        TSimBatch batch;
        QString error;
    };
    auto withHeader = [](std::map<int, QByteArray> o) {
        TSimBatch b = Mk4Batch();
        b.HeaderFields = Mk4Header(o);
        return b;
    };
    auto withItems = [](QList<QByteArray> items) {
        TSimBatch b = Mk4Batch();
        b.Items = items;
        return b;
    };
    const QString number = "Communications Error: (Invalid number in packet)";
    // The bad probe code is placed behind a date line because it would be ignored after a reading.
    const Case cases[] = {
        {"bad time", withHeader({{1, "0100"}}), number},
        {"bad readings count", withHeader({{14, "1G"}}), number},
        {"bad limit", withHeader({{9, "0000zz3F"}}), number},
        {"bad name", withHeader({{0, "00410X42"}}), number},
        {"unit outside the table", withHeader({{12, "2A"}}), "Communications Error: (Invalid batch unit)"},
        {"bad kind", withItems({"ZZ00000000" + Single(1.0f)}), number},
        {"bad value", withItems({Mk4Item(0x40, "0000803G")}), number},
        {"bad probe code", withItems({Mk4Item(0x80, Sim::Le32(1)), Mk4Item(0x83, "00000000", "0000PQ31")}), number},
        {"too many rows", withItems(QList<QByteArray>(6, Mk4Item(0x40, Single(1.0f)))),
         "Communications Error: (Data item out of expected batch dimensions)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSimBench b(TSimPacketModel::AspenMK4);
        b.Gauge.Batches = {c.batch};
        TBatchItem item;
        item.BatchType = 3;
        item.Name = "before";
        const QString error = ProtocolError([&] {
            b.Interface.ReadBatchHeader(c.batch.Slot, item);
            // Five rows for the six readings of the last case: the sixth must raise an error
            // instead of being written past the end.
            item.SetRowCount(5);
            b.Interface.RequestReadings(c.batch.Slot);
            int row = 0, added = 0;
            while (b.Interface.ReadReadingsPacket(row, added, item)) {
            }
        });
        EXPECT_EQ(error, c.error);
        // Applies to the cases with a spoiled header. The others read a good header first, which
        // changes the name to "Deck 1".
        if (c.batch.HeaderFields != Mk4Header()) {
            // The bad field may come late, as field 14 does, so the fields must be read completely
            // before the first one is stored.
            EXPECT_EQ(item.Name, "before"); // a bad header leaves the batch alone
        }
    }
}

TEST(PacketInterfaceAspen, BaudSwitchConfirmationAndMissingList)
{
    struct Case {
        TSimFault fault;
        QString error;
    };
    for (const Case &c : {Case{TSimFault::Nak, "Communications Error: (Invalid response to baud rate switch)"},
                          Case{TSimFault::Silence, "Communications Error: (Read data timeout)"},
                          Case{TSimFault::OtherBaud, "Communications Error: (Read data timeout)"}}) {
        TSimBench b(TSimPacketModel::Aspen);
        // The change itself succeeds; the fault is injected afterwards so that it meets the
        // confirmation alone.
        b.Interface.ChangeBaud(115200);
        b.Gauge.Inject(c.fault);
        EXPECT_EQ(ProtocolError([&] { b.Interface.ConfirmBaudSwitch(); }), c.error);
        // The host has sent its 0x16 in these cases, so the failure lies in the gauge's answer.
        EXPECT_TRUE(b.Link->Written().endsWith(char(0x16)));
    }
    // A baud change refused by the gauge leaves the host's rate alone.
    TSimBench refused(TSimPacketModel::Hazel);
    refused.Gauge.Inject(TSimFault::Bel);
    EXPECT_EQ(ProtocolError([&] { refused.Interface.ChangeBaud(115200); }), "Communications Error: (Must support command)");
    // The link may change its rate only after the gauge has accepted; otherwise the two ends could
    // no longer talk to each other.
    EXPECT_EQ(refused.Link->Baud(), 19200);

    TSimBench noList(TSimPacketModel::Aspen);
    noList.Gauge.SupportsBatchList = false;
    // A gauge without a batch list is a normal case: the call returns false, and the log shows a
    // single "A", so it is not asked again.
    EXPECT_FALSE(noList.Interface.RequestBatchList());
    EXPECT_EQ(noList.Gauge.Commands, QList<QByteArray>{"A"});
}

// A link that can be stopped is waited on for the whole time in one wait
// (no wake-ups while the gauge is quiet), and a stop from another thread
// ends that wait, also one asked for before the link was installed.
TEST(PacketInterfaceWaits, OneWaitForTheWholeTimeThatAStopEnds)
{
    const QString timeout = "Communications Error: (Read data timeout)";
    {
        TScriptedInterface s;
        std::promise<QString> ended;
        auto result = ended.get_future();
        // The wait blocks, so it runs in its own thread and hands its message over through the
        // promise.
        std::thread reader([&] { ended.set_value(ProtocolError([&] { s.Interface.WaitForData(600000); })); });
        // Spins until the link has recorded a wait, so that the stop below meets a wait in
        // progress and not one that has yet to begin.
        while (s.Link->LastWaitMs() == 0)
            std::this_thread::yield();
        // The recorded wait is close to the full 600000 ms; a wait cut into short slices would
        // show a small number here.
        EXPECT_GT(s.Link->LastWaitMs(), 500000);
        s.Interface.StopWaits();
        // Well below the ten minutes of the wait, so an ending within this minute is due to the
        // stop.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        reader.join();
        // A stopped wait looks like an ordinary timeout to the caller.
        EXPECT_EQ(result.get(), timeout);
    }
    TVostrelPacketInterface stopped(TPacketFamily::AspenMK4);
    // The stop comes while there is no link, so the interface has to remember it and pass it on in
    // SetLink. If it were forgotten, the wait below would last ten minutes.
    stopped.StopWaits();
    stopped.SetLink(std::make_unique<TMemoryLink>());
    EXPECT_EQ(ProtocolError([&] { stopped.WaitForData(600000); }), timeout);
}
