// The Spruce and the Spruce mk2: their line parsers on print-outs held in
// memory, live lines, and the threads end to end against simulated gauges.
#include "comms/printstream/UnitThreadGaugeSpruce.h"
#include "comms/printstream/UnitThreadGaugeSpruceMk2.h"
#include "tests/comms/printstream/PrintStreamTestSupport.h"

#include <gtest/gtest.h>

using namespace PrintStreamTest;
using GaugeThreadTest::WaitUntil;

namespace PrintSpruceTest {

// Lines until the read fails (the end of a Spruce print-out).
QStringList ParseSpruce(const QByteArray &printOut, std::uint8_t unit = 0)
{
    auto i = OnBytes<TVostrelSpruceInterface>(printOut);
    TBatchList list;
    TSpruceTransfer t;
    // The line parser does not get the unit from the print-out; it comes with the transfer and
    // goes into every batch started from it.
    t.UnitCode = unit;
    try {
        // The loop has no exit of its own: it runs until a read finds no more bytes and raises the
        // Spruce exception. Any other exception passes through and fails the test.
        while (true)
            i->ProcessLine(list, t, 3);
    } catch (const VostGaugeSpruceException &) {
    }
    // Closes a batch that is still open when the print-out stops after its numbers, so that its
    // row count is set.
    t.Finish(list);
    return DescribeAll(list);
}

QStringList ParseMk2(const QByteArray &printOut, TBatchList &list, QString *error = nullptr)
{
    auto i = OnBytes<TVostrelSpruceMk2Interface>(printOut);
    TSpruceMk2Transfer t;
    try {
        // Unlike the Spruce, the mk2 announces its end: ProcessLine returns false at the
        // statistics line. Without that line the read raises instead, and the batches are finished
        // below all the same.
        while (i->ProcessLine(list, t, 3)) {
        }
    } catch (const Exception &e) {
        if (error)
            *error = e.Message();
    }
    t.Finish(list);
    return DescribeAll(list);
}

QStringList ParseMk2(const QByteArray &printOut, QString *error = nullptr)
{
    TBatchList list;
    return ParseMk2(printOut, list, error);
}

// The parser turns this into "3 u2 pScale 2 [12.3/F 13.1/N] n2": number 3, unit 2 for mils, scale
// 2 and two readings with their side letters.
SimPrint::TSpruceMk2Batch Mk2Example()
{
    SimPrint::TSpruceMk2Batch b;
    b.Number = 3;
    b.Type = QStringLiteral("Counted Average");
    b.Count = 5;
    b.Units = QStringLiteral("mils");
    b.Scale = QStringLiteral("2");
    b.Readings = {{QLatin1Char('F'), QStringLiteral("12.3")}, {QLatin1Char('N'), QStringLiteral("13.1")}};
    return b;
}

} // namespace PrintSpruceTest

using namespace PrintSpruceTest;

TEST(PrintSpruce, PrintOutsGiveTheirBatches)
{
    struct TCase
    {
        const char *what;
        QByteArray printOut;
        QStringList batches;
    };
    // A batch opens at the first number and closes at the first line after it that is no number;
    // batches are numbered from 1 as they open. So "5", "=6", "<7", ">8", "9" give two batches of
    // one reading, and the lines between them open none.
    const TCase cases[] = {
        {"the example", SimPrint::Lines({"12.0", "12.5", "n=2", "X=12.25", "SD=0.35"}), {"1 u0 [12 12.5] n2"}},
        {"blanks go before anything else", SimPrint::SpruceGroup({"1 2 . 5"}), {"1 u0 [12.5] n1"}},
        {"two groups", SimPrint::SpruceGroup({"10", "11"}) + SimPrint::SpruceGroup({"20"}),
         {"1 u0 [10 11] n2", "2 u0 [20] n1"}},
        {"a line with = or < is never a reading", SimPrint::Lines({"5", "=6", "<7", ">8", "9"}),
         {"1 u0 [5] n1", "2 u0 [9] n1"}},
        {"headings and blank lines before the numbers", SimPrint::Lines({"Spruce", "", "   ", "3", "SD"}),
         {"1 u0 [3] n1"}},
        {"the print-out ends after the numbers: the batch is finished", SimPrint::SpruceGroup({"4", "5"}, false),
         {"1 u0 [4 5] n2"}},
        {"a malformed number line ends the batch without being stored", SimPrint::Lines({"4", "4.4.4", "6"}),
         {"1 u0 [4] n1", "2 u0 [6] n1"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ParseSpruce(c.printOut), c.batches) << c.what;
    EXPECT_EQ(ParseSpruce(SimPrint::SpruceGroup({"0.5"}), 3), QStringList{"1 u3 [0.5] n1"}) << "the gauge's unit";
}

TEST(PrintSpruce, FullBatchDropsFurtherReadings)
{
    TBatchList list;
    TSpruceTransfer t;
    TVostrelSpruceInterface::ApplyLine(list, "1", t, 3);
    // Sets the counter to the limit instead of feeding that many lines; the batch really holds one
    // reading.
    t.Counter = PrintStream::BatchRoom;
    // False tells that the reading was not stored. It must not open a second batch either, which
    // the count below checks.
    EXPECT_FALSE(TVostrelSpruceInterface::ApplyLine(list, "2", t, 3));
    EXPECT_EQ(list.Count(), 1);
    TVostrelSpruceInterface::ApplyLine(list, "n=2", t, 3);
    // The closing line takes the row count from the counter; the 2 in "n=2" is not used.
    EXPECT_EQ(list[0]->Rows, PrintStream::BatchRoom);
}

TEST(PrintSpruce, LiveLines)
{
    // Blanks are removed inside the number as well, so " 1 2.5 " is 12.5, as in a print-out.
    EXPECT_DOUBLE_EQ(TVostrelSpruceInterface::ParseLiveReading(" 1 2.5 "), 12.5);
    EXPECT_THROW(TVostrelSpruceInterface::ParseLiveReading("n=3"), Exception);
    EXPECT_DOUBLE_EQ(TVostrelSpruceMk2Interface::ParseLiveReading("  7.25"), 7.25);
    EXPECT_THROW(TVostrelSpruceMk2Interface::ParseLiveReading(""), Exception);
}

TEST(PrintSpruceMk2, PrintOutsGiveTheirBatches)
{
    using SimPrint::SpruceMk2Lines;
    // The number and scale not set here keep the simulator's defaults, which appear as batch 1 and
    // pScale 1 in the expected texts.
    SimPrint::TSpruceMk2Batch plain;
    plain.Readings = {{QLatin1Char('f'), QStringLiteral("5")}};
    SimPrint::TSpruceMk2Batch other = plain;
    other.Number = 4;
    struct TCase
    {
        const char *what;
        QStringList lines;
        QStringList batches;
    };
    // A repeated readings line sets the row back to the first: 5 and 6 are stored, then 7 takes
    // the place of 5 and the count ends at 1. A batch line without readings still gives a batch,
    // with n0.
    const TCase cases[] = {
        {"the example", SpruceMk2Lines(Mk2Example()) << "STATISTICS", {"3 u2 pScale 2 [12.3/F 13.1/N] n2"}},
        {"small letters match and side letters are upper-cased",
         {"batch  7", "units  mils", "readings", "     1 f 2", "statistics"}, {"7 u2 [2/F] n1"}},
        {"a second readings line starts again over the rows stored",
         {"BATCH  1", "READINGS", "     1 F 5", "     2 F 6", "READINGS", "     1 F 7", "STATISTICS"},
         {"1 u0 [7/F] n1"}},
        {"lines between the batch line and its readings line are no readings",
         {"BATCH  1", "     1 F 9", "READINGS", "     1 F 5", "STATISTICS"}, {"1 u0 [5/F] n1"}},
        {"each batch ends at the next batch line", SpruceMk2Lines(plain) + SpruceMk2Lines(other) << "STATISTICS",
         {"1 u0 pScale 1 [5/F] n1", "4 u0 pScale 1 [5/F] n1"}},
        {"the print-out ends without statistics line", SpruceMk2Lines(plain), {"1 u0 pScale 1 [5/F] n1"}},
        {"type, units and scale before the first batch are ignored",
         {"TYPE   Average", "UNITS  mm", "SCALE  9", "BATCH  2", "STATISTICS"}, {"2 u0 [] n0"}},
        {"reading lines that are no number are ignored", {"BATCH  2", "READINGS", "     1 F x", "STATISTICS"},
         {"2 u0 [] n0"}},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(ParseMk2(SimPrint::Lines(c.lines)), c.batches) << c.what;
    }
}

TEST(PrintSpruceMk2, ExampleHeaderFields)
{
    TBatchList list;
    ParseMk2(SimPrint::Lines(SimPrint::SpruceMk2Lines(Mk2Example()) << "STATISTICS"), list);
    ASSERT_EQ(list.Count(), 1);
    // The type text "Counted Average" becomes measure type 2, and its count of 5 is kept
    // separately.
    EXPECT_EQ(list[0]->MeasureType, 2);
    EXPECT_EQ(list[0]->CountedAverageCount, 5);
    EXPECT_EQ(list[0]->BatchType, 3);
}

TEST(PrintSpruceMk2, FaultsEndTheTransfer)
{
    QString error;
    // A readings line with no batch before it asks for the batch at index -1, which raises; the
    // batch line after it is never reached.
    EXPECT_EQ(ParseMk2(SimPrint::Lines({"READINGS", "     1 F 5", "BATCH  1"}), &error), QStringList{});
    EXPECT_EQ(error, "List index out of bounds (-1)");
    // The bad number ends the transfer, so batch 2 is not read, but batch 1 keeps its reading.
    EXPECT_EQ(ParseMk2(SimPrint::Lines({"BATCH  1", "READINGS", "     1 F 5", "BATCH  x", "BATCH  2"}), &error),
              QStringList{"1 u0 [5/F] n1"});
    EXPECT_TRUE(error.contains("not a valid integer")) << error.toStdString();
    // With no statistics line the end of the bytes counts as a time-out. The error string is
    // reused here because this call raises and overwrites it.
    ParseMk2(SimPrint::Lines({"BATCH  1", "READINGS", "     1 F 5"}), &error);
    EXPECT_EQ(error, "Communications Error: (Read data timeout)");
}

TEST(ThreadPrintSpruce, PrintOutInTheGaugesUnitEndsWhenTheGaugeStops)
{
    TPrintRun r(QStringLiteral("VOSTREL_SPRUCE"), GaugeMode::Download);
    // The unit is set before Start, so that the thread works with it from the first print-out.
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.GaugeUnits = 3; });
    r.Start();
    ASSERT_TRUE(r.Sim.WaitHostBaud(1200));
    // The second group has no statistics lines, so only the gauge's silence can end it; its batch
    // must still be finished and listed.
    r.Sim.Print(SimPrint::SpruceGroup({"1.5", "2.0"}) + SimPrint::SpruceGroup({"3"}, false), 1200);
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
    EXPECT_EQ(r.Batches(), (QStringList{"1 u3 [1.5 2] n2", "2 u3 [3] n1"}));
    EXPECT_EQ(r.StatusTexts(), (QStringList{"Transfering batch ...", "Transfering batch ..."}));
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}

// A live reading is appended and shown while the gauge's linked file
// exists.
TEST(ThreadPrintSpruce, LiveReadingIntoTheLinkedFile)
{
    TPrintRun r(QStringLiteral("VOSTREL_SPRUCE"), GaugeMode::Live);
    r.W.StartSaver();
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.GaugeUnits = 3; });
    const QString path = r.LinkFile(QStringLiteral("Spruce"));
    r.Start();
    ASSERT_TRUE(r.Sim.WaitHostBaud(1200));
    // The first line is no number and must be passed over without ending live mode or showing a
    // value; the reading after it is the one that counts.
    r.Sim.Print(SimPrint::Lines({"n=3", "2.5"}), 1200);
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetLiveReading().Tick != 0; }));
    // The value is held converted, not as printed: 2.5 in unit 3 becomes 2.5 * 0.0254 = 0.0635.
    EXPECT_NEAR(r.T->GetLiveReading().Value, 0.0635, 1e-9);
    EXPECT_EQ(r.T->GetLiveReading().Units, 3);
    // The file may lag behind the shown reading, so loading is tried again until a row is there. A
    // load that raises counts as not yet written.
    ASSERT_TRUE(WaitUntil([&] {
        TBatchItem b;
        try {
            b.LoadFromFile(path);
        } catch (const Exception &) {
            return false;
        }
        return b.Rows >= 1;
    }));
    TBatchItem b;
    b.LoadFromFile(path);
    ASSERT_EQ(b.Rows, 1);
    EXPECT_NEAR(b.GetReading(0), 0.0635, 1e-9);
    r.Stop();
}

namespace PrintSpruceTest {
// The live step's keeping part, called directly.
class TSpruceProbe : public TThreadGaugeSpruce
{
public:
    using TThreadGaugeSpruce::TThreadGaugeSpruce;
    using TThreadGaugeSpruce::KeepLiveNumber;
};
} // namespace PrintSpruceTest

// Without an existing linked file a live reading is neither appended nor
// shown.
TEST(ThreadPrintSpruce, LiveReadingWithoutLinkedFileGoesNowhere)
{
    TPrintRun r(QStringLiteral("VOSTREL_SPRUCE"), GaugeMode::Live);
    TSpruceProbe t(r.Key, 3, GaugeMode::Live);
    t.KeepLiveNumber(2);
    // The first reading came with no linked file set; now a name is set, but no such file exists.
    // Neither reading may be shown or change the gauge's last reading file.
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Missing.tsb"); });
    t.KeepLiveNumber(3);
    EXPECT_EQ(t.GetLiveReading().Tick, 0u);
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { EXPECT_EQ(g.LastReadingFile, ""); });
}

TEST(ThreadPrintSpruceMk2, PrintOutEndsAtItsStatisticsLine)
{
    // The time-out of 60000 ms is longer than the 20000 ms the test waits for the list, so an end
    // found by silence would fail.
    TPrintRun r(QStringLiteral("VOSTREL_SPRUCEMK2"), GaugeMode::Download, 9600, 60000);
    r.Start();
    ASSERT_TRUE(r.Sim.WaitHostBaud(1200));
    r.Sim.Print(SimPrint::Lines(SimPrint::SpruceMk2Lines(Mk2Example()) << "STATISTICS"), 1200);
    // The read time-out is a minute: the list comes from the statistics line.
    ASSERT_TRUE(r.Log.WaitFor("BatchList", 1, 20000)) << r.Events().toStdString();
    EXPECT_EQ(r.Batches(), QStringList{"3 u2 pScale 2 [12.3/F 13.1/N] n2"});
    EXPECT_EQ(r.StatusTexts(), QStringList{"Transfering batch 3 ..."});
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}
