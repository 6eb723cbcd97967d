// The Willow: its packet parser on print-outs held in memory, live lines,
// and the thread end to end against a simulated gauge.
#include "comms/printstream/UnitThreadGaugeWillow.h"
#include "platform/UnitDateTime.h"
#include "tests/comms/printstream/PrintStreamTestSupport.h"

#include <gtest/gtest.h>

using namespace PrintStreamTest;
using GaugeThreadTest::WaitUntil;

namespace PrintWillowTest {

// Runs the parser to its end over bytes held in memory and returns the batches in text form. When
// no data starts, the result is the single entry "no start", so a case with a broken opening fails
// visibly instead of looking like an empty list. ProcessPacket returns false at a normal end, and
// no Finish call follows here, so the parser itself must close the last batch on that path.
QStringList ParseWillow(const QByteArray &printOut, TBatchList &list, QString *error = nullptr)
{
    auto i = OnBytes<TVostrelWillowInterface>(printOut);
    if (!i->DataStarted())
        return {QStringLiteral("no start")};
    TWillowTransfer t;
    try {
        while (i->ProcessPacket(list, t, 3)) {
        }
    } catch (const VostGaugeWillowException &e) {
        // An exception leaves the batch being filled open, so it is finished here before the list
        // is described. Without this the readings taken before the stop would not be settled into
        // their batch.
        t.Finish(list);
        if (error)
            *error = e.Message();
    }
    return DescribeAll(list);
}

// For cases that compare batches alone. The error text is dropped, so a print-out that throws is
// seen here just by the batches it leaves.
QStringList ParseWillow(const QByteArray &printOut)
{
    TBatchList list;
    return ParseWillow(printOut, list);
}

// B007 with PF gives the name 7F, LL25 and LH75 the limits, and R 40 and N 41 two readings. The N
// reading is kept but marked x and not counted, hence n1, and RC 9 adds no reading.
const QByteArray Example = "(U0;B007;PF;S:1234;TO0503071435;LL25;LH75;R 40;N 41;RC 9;X;)";

} // namespace PrintWillowTest

using namespace PrintWillowTest;

TEST(PrintWillow, PrintOutsGiveTheirBatches)
{
    struct TCase
    {
        const char *what;
        QByteArray printOut;
        QStringList batches;
    };
    // Each expected text shows name, unit, limits, readings and count. In the unit cases U2 comes
    // after the first batch, so batch 1 keeps u0 and batch 2 gets u2, while U9 leaves u0 in place.
    const TCase cases[] = {
        {"the example", Example, {"7F u0 pF L25 H75 [40/F 41/Fx] n1"}},
        {"a readings packet of two characters is ignored", "(B1;R4;R 5;X;)", {"1 u0 [5] n1"}},
        {"a unit packet applies to the batches after it", "(B1;R 1;X;U2;B2;R 1;X;)", {"1 u0 [1] n1", "2 u2 [1] n1"}},
        {"a unit packet without a table digit changes nothing", "(U9;B1;R 1;X;)", {"1 u0 [1] n1"}},
        {"readings after the end packet have no room", "(B1;R 1;X;R 2;N 3;)", {"1 u0 [1] n1"}},
        {"readings before the first batch are ignored", "(R 1;LH5;PX;B1;R 2;X;)", {"1 u0 [2] n1"}},
        {"a print-out ending without end packet finishes the batch", "(B1;R 1;R 2;)", {"1 u0 [1 2] n2"}},
        {"a batch number that is no integer", "(Bxx;X;)", {"0 u0 [] n0"}},
        {"carriage returns and line feeds stay in the packets", "(B1\r\n;R 5\r\n;X;)", {"1 u0 [5] n1"}},
        {"a reading that is no number is 0", "(B1;R zz;X;)", {"1 u0 [0] n1"}},
        {"limits with other letters or no number are ignored", "(B1;LX5;LLab;LH;X;)", {"1 u0 [] n0"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ParseWillow(c.printOut), c.batches) << c.what;
}

TEST(PrintWillow, ExampleHeaderFields)
{
    TBatchList list;
    ParseWillow(Example, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->ProbeSerialNumber, "1234");
    // The ten digits after TO are day, month, year, hour and minute: 05 03 07 14 35 is 5 March
    // 2007, 14:35. Seconds are not sent and read as 0.
    EXPECT_DOUBLE_EQ(list[0]->CreationDate, EncodeDateTime(2007, 3, 5, 14, 35, 0, 0));
    EXPECT_DOUBLE_EQ(list[0]->UpdateDate, list[0]->CreationDate);
    EXPECT_EQ(list[0]->BatchType, 3);
}

TEST(PrintWillow, BatchTimes)
{
    struct TCase
    {
        QByteArray printOut;
        TDateTime created;
    };
    // The first of two TO packets wins, so 2007 stays and 2019 is dropped. Two-digit years turn at
    // 50: 51 is 1951 but 50 is 2050. No TO packet, another letter after T, or eight digits instead
    // of ten leave the date at 0.
    const TCase cases[] = {
        {"(B1;TO0503071435;TO0101991200;X;)", EncodeDateTime(2007, 3, 5, 14, 35, 0, 0)},
        {"(B1;TO0101511200;X;)", EncodeDateTime(1951, 1, 1, 12, 0, 0, 0)},
        {"(B1;TO0101501200;X;)", EncodeDateTime(2050, 1, 1, 12, 0, 0, 0)},
        {"(B1;X;)", 0},
        {"(B1;TX0101501200;X;)", 0},
        {"(B1;TO01015012;X;)", 0},
    };
    for (const TCase &c : cases) {
        TBatchList list;
        ParseWillow(c.printOut, list);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_DOUBLE_EQ(list[0]->CreationDate, c.created) << c.printOut.constData();
    }
    // An impossible date: now, and the update date stays 0.
    TBatchList list;
    // Taken before parsing, so the substituted current time cannot be earlier. Day 32 forces that
    // path, and the margin of 1e-6 days is about 0.09 seconds.
    const TDateTime before = Now();
    ParseWillow("(B1;TO3213071435;X;)", list);
    EXPECT_GE(list[0]->CreationDate, before - 1e-6);
    EXPECT_EQ(list[0]->UpdateDate, 0);
}

TEST(PrintWillow, StoppedPrintOutFinishesTheBatchBeingFilled)
{
    TBatchList list;
    QString error;
    // "R 3" lacks its closing semicolon, so it is no complete packet and its value is lost. The
    // wait for the rest ends in the timeout, and the batch keeps 1 and 2, of which the N reading
    // is uncounted.
    EXPECT_EQ(ParseWillow("(B1;PA;R 1;N 2;R 3", list, &error), QStringList{"1A u0 pA [1/A 2/Ax] n1"});
    EXPECT_EQ(error, "Communications Error: (Read data timeout)");
}

TEST(PrintWillow, LiveLinesGiveValueAndUnit)
{
    struct TCase
    {
        QByteArray line;
        double base;
        int unit;
    };
    // Values are expected in millimetres: 40 um is 0.040, and 1.5 mil is 1.5 x 0.0254 = 0.0381.
    // MIL and thou give the same value but different unit numbers. A dash reads as 0, and a unit
    // of -1 marks a line that must throw.
    const TCase cases[] = {
        {SimPrint::WillowLiveLine("40", "um"), 0.040, 0},
        {SimPrint::WillowLiveLine("1.5", "MIL"), 0.0381, 2},
        {SimPrint::WillowLiveLine("1.5", "thou"), 0.0381, 3},
        {SimPrint::WillowLiveLine("-", "um"), 0, 0},
        {SimPrint::WillowLiveLine("1", "lb"), 0, -1},
    };
    for (const TCase &c : cases) {
        auto i = OnBytes<TVostrelWillowInterface>(c.line);
        // Start values that no case expects, so a call that leaves an output unset fails the
        // comparison.
        double value = -1;
        std::uint8_t unit = 99;
        if (c.unit < 0) {
            EXPECT_THROW(i->ReadLiveReading(value, unit), VostGaugeWillowException);
            continue;
        }
        i->ReadLiveReading(value, unit);
        EXPECT_NEAR(value, c.base, 1e-9) << c.line.constData();
        EXPECT_EQ(unit, c.unit) << c.line.constData();
    }
}

TEST(ThreadPrintWillow, PrintOutAnnouncesEachBatchOnce)
{
    TPrintRun r(QStringLiteral("VOSTREL_WILLOW"), GaugeMode::Download);
    r.Start();
    // The print-out must wait until the thread has set its port to 4800, the rate at which the
    // simulated gauge sends.
    ASSERT_TRUE(r.Sim.WaitHostBaud(4800));
    r.Sim.Print(Example, 4800);
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
    EXPECT_EQ(r.Batches(), QStringList{"7F u0 pF L25 H75 [40/F 41/Fx] n1"});
    EXPECT_EQ(r.StatusTexts(), QStringList{"Transfering batch 7F ..."});
    r.Stop();
    // Counted after the stop, so an error raised while the thread shuts down is caught as well.
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}

TEST(ThreadPrintWillow, LiveReadingAtTheGaugesRate)
{
    TPrintRun r(QStringLiteral("VOSTREL_WILLOW"), GaugeMode::Live, 19200);
    r.Start();
    // Live lines use the 19200 given to the run, where the print-out test waits for 4800.
    ASSERT_TRUE(r.Sim.WaitHostBaud(19200));
    r.Sim.Print(SimPrint::WillowLiveLine("12.5", "um"), 19200);
    // A new thread holds a live reading with Tick 0, so a tick other than 0 shows that a reading
    // has arrived. 12.5 um is then stored as 0.0125.
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetLiveReading().Tick != 0; }));
    EXPECT_NEAR(r.T->GetLiveReading().Value, 0.0125, 1e-9);
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0);
}
