// The print-stream pattern with the Maple and Larch family: the packet
// parser on print-outs held in memory, live lines, and the download thread
// end to end against a simulated gauge on a pseudo-terminal.
#include "comms/printstream/UnitThreadGaugeMaple.h"
#include "platform/UnitTickCount.h"
#include "tests/comms/printstream/PrintStreamTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace PrintStreamTest;
using GaugeThreadTest::WaitUntil;

namespace PrintMapleTest {

// Parses a whole print-out held in memory, "(" included.
QStringList ParseMaple(const QByteArray &printOut, std::uint8_t startUnit = 0, QString *error = nullptr)
{
    auto i = OnBytes<TVostrelMapleInterface>(printOut);
    TBatchList list;
    if (!i->DataStarted())
        return {QStringLiteral("no start")};
    TMapleTransfer t;
    t.UnitCode = startUnit;
    try {
        while (i->ProcessPacket(list, t, 3)) {
        }
    } catch (const VostGaugeMapleException &e) {
        PrintStream::FinishBatch(list, t.Counter);
        if (error)
            *error = e.Message();
    }
    return DescribeAll(list);
}

} // namespace PrintMapleTest

using namespace PrintMapleTest;

TEST(PrintMaple, PrintOutsGiveTheirBatches)
{
    struct TCase
    {
        const char *what;
        QByteArray printOut;
        QStringList batches;
    };
    const TCase cases[] = {
        {"the example", "(M12F:25L75H40,41?)", {"12F u0 pF L25 H75 [40/F 41/Fx] n1"}},
        {"a header without unit letter keeps the unit and the letter", "(I5A:1.5,X7B:2,)",
         {"5A u2 pA [1.5/A] n1", "X7B u2 pB [2/B] n1"}},
        {"the other unit letters", "(m1A:0.04,T2B:1,i3C:0.5,)",
         {"1A u1 pA [0.04/A] n1", "2B u1 pB [1/B] n1", "3C u4 pC [0.5/C] n1"}},
        {"an empty header ends the batch; what follows it has no batch", "(M1A:10,:20,M2B:30,)",
         {"1A u0 pA [10/A] n1", "2B u0 pB [30/B] n1"}},
        {"readings before the first header are ignored", "(5,6?M1A:7,)", {"1A u0 pA [7/A] n1"}},
        {"carriage returns anywhere are ignored", "(\rM1\rA:1\r0,\r)", {"1A u0 pA [10/A] n1"}},
        {"a limit that is no number is ignored, a reading that is none is 0", "(M1A:xxL1y,)",
         {"1A u0 pA [0/A] n1"}},
        {"empty readings and limits are skipped", "(M1A:,L?H5,)", {"1A u0 pA [5/A] n1"}},
        {"no header at all", "(1,2,)", {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ParseMaple(c.printOut), c.batches) << c.what;
}

TEST(PrintMaple, FirstHeaderWithoutUnitLetterTakesTheStartUnit)
{
    EXPECT_EQ(ParseMaple("(7A:1,)", 3), QStringList{"7A u3 pA [1/A] n1"});
}

// A print-out that stops: the read error, and the batch being filled ends
// with its rows and readings as at a normal end.
TEST(PrintMaple, StoppedPrintOutFinishesTheBatchBeingFilled)
{
    QString error;
    EXPECT_EQ(ParseMaple("(M1A:10,11?12,", 0, &error), QStringList{"1A u0 pA [10/A 11/Ax 12/A] n2"});
    EXPECT_EQ(error, "Communications Error: (Read data timeout)");
}

TEST(PrintMaple, OnlyAnOpeningBracketStartsAPrintOut)
{
    EXPECT_FALSE(OnBytes<TVostrelMapleInterface>("M1A:")->DataStarted());
    EXPECT_FALSE(OnBytes<TVostrelMapleInterface>("")->DataStarted());
}

// More readings than a batch has room for are dropped, never written past
// its rows.
TEST(PrintMaple, ReadingsPastTheRoomOfABatchAreDropped)
{
    TBatchList list;
    TMapleTransfer t;
    TVostrelMapleInterface::ApplyPacket(list, {MaplePacket::Header, "M1A"}, t, 3);
    t.Counter = PrintStream::BatchRoom - 1;
    TVostrelMapleInterface::ApplyPacket(list, {MaplePacket::Reading, "5"}, t, 3);
    TVostrelMapleInterface::ApplyPacket(list, {MaplePacket::Reading, "6"}, t, 3);
    EXPECT_EQ(t.Counter, PrintStream::BatchRoom);
    EXPECT_FALSE(TVostrelMapleInterface::ApplyPacket(list, {MaplePacket::End, ""}, t, 3));
    ASSERT_EQ(list[0]->Rows, PrintStream::BatchRoom);
    EXPECT_NEAR(list[0]->GetReading(PrintStream::BatchRoom - 1), 0.005, 1e-12);
}

TEST(PrintMaple, LiveLinesGiveValueAndUnit)
{
    struct TCase
    {
        QByteArray line;
        double base;
        int unit; // -1: invalid reading
    };
    const TCase cases[] = {
        {SimPrint::MapleLiveLine("40", "um").chopped(1), 0.040, 0},
        {SimPrint::MapleLiveLine("1.2", "mil").chopped(1), 0.03048, 2},
        {SimPrint::MapleLiveLine("2.5", "THOU").chopped(1), 0.0635, 3},
        {SimPrint::MapleLiveLine("0.1", "inch").chopped(1), 2.54, 4},
        {SimPrint::MapleLiveLine("0.5", "mm").chopped(1), 0.5, 1},
        {SimPrint::MapleLiveLine("20", QStringLiteral("ºC")).chopped(1), 20, 5},
        {SimPrint::MapleLiveLine("abc", "um").chopped(1), 0, 0},
        {SimPrint::MapleLiveLine("40", "kg").chopped(1), 0, -1},
        {"short", 0, -1},
    };
    for (const TCase &c : cases) {
        double value = -1;
        std::uint8_t unit = 99;
        if (c.unit < 0) {
            EXPECT_THROW(TVostrelMapleInterface::ParseLiveReading(c.line, value, unit), VostGaugeMapleException)
                << c.line.constData();
            continue;
        }
        TVostrelMapleInterface::ParseLiveReading(c.line, value, unit);
        EXPECT_NEAR(value, c.base, 1e-9) << c.line.constData();
        EXPECT_EQ(unit, c.unit) << c.line.constData();
    }
}

// A live line is ended by carriage return alone; a line feed stays in it.
TEST(PrintMaple, LiveLineEndsAtCarriageReturn)
{
    auto i = OnBytes<TVostrelMapleInterface>("\nRead:     40 um  \r");
    double value = 0;
    std::uint8_t unit = 9;
    i->ReadLiveReading(value, unit);
    EXPECT_NEAR(value, 0.004, 1e-9) << "the line feed shifts the columns by one";
}

TEST(PrintStreamInterface, TraceShowsInputBlocksWithBracketedBytes)
{
    auto i = OnBytes<TVostrelMapleInterface>(QByteArray("(A\r\x01", 4));
    i->Trace = true;
    i->TraceStart = GetTickCount32();
    char buffer[4];
    i->ReadBlock(buffer, 4);
    i->Write("x\n", 2);
    ASSERT_EQ(i->TraceLines.size(), 6);
    EXPECT_EQ(i->TraceLines[0], "");
    EXPECT_TRUE(i->TraceLines[1].endsWith(": Input")) << i->TraceLines[1].toStdString();
    EXPECT_EQ(i->TraceLines[1].indexOf(QLatin1Char(':')), 7);
    EXPECT_EQ(i->TraceLines[2], "(A[0D][01]");
    EXPECT_TRUE(i->TraceLines[4].endsWith(": Output"));
    EXPECT_EQ(i->TraceLines[5], "x[0A]");
    i->Trace = false; // nothing written by the test
}

// End to end: the print-out of the example reaches the batch list, a
// download request hands it on, and stopping ends the run quietly.
TEST(ThreadPrintMaple, PrintOutThenDownloadRequest)
{
    TPrintRun r(QStringLiteral("VOSTREL_MAPLE"), GaugeMode::Download);
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connect")) << r.Events().toStdString();
    ASSERT_TRUE(r.Sim.WaitHostBaud(4800));
    r.Sim.Print("(M12F:25L75H40,41?)", 4800);
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
    EXPECT_EQ(r.Batches(), QStringList{"12F u0 pF L25 H75 [40/F 41/Fx] n1"});
    EXPECT_TRUE(r.StatusTexts().contains("Transfering batch 12F ..."));
    EXPECT_LT(r.Log.Events().indexOf("DataIncoming"), r.Log.Events().indexOf("BatchList"));
    r.T->SetState(GaugeState::Download);
    ASSERT_TRUE(r.Log.WaitFor("BatchReadings")) << r.Events().toStdString();
    EXPECT_EQ(r.T->GetState(), GaugeState::Idle);
    EXPECT_EQ(r.Batches().size(), 1) << "the batches stay after the request";
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
    EXPECT_TRUE(GaugeThreadTest::PortFree(9));
}

// The gauge goes silent in the middle: the run ends with the read error
// and the batch being filled is finished.
TEST(ThreadPrintMaple, SilenceInsideAPrintOutEndsTheRun)
{
    TPrintRun r(QStringLiteral("VOSTREL_LARCH"), GaugeMode::Download);
    r.Start();
    ASSERT_TRUE(r.Sim.WaitHostBaud(4800));
    r.Sim.Print("(M1A:10,11,", 4800);
    ASSERT_TRUE(r.Log.WaitFor("Error")) << r.Events().toStdString();
    EXPECT_EQ(r.Errors, QStringList{"Communications Error: (Read data timeout)"});
    EXPECT_EQ(r.Log.Count("BatchList"), 0);
    ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
    EXPECT_EQ(r.Batches(), QStringList{"1A u0 pA [10/A 11/A] n2"});
    EXPECT_TRUE(GaugeThreadTest::PortFree(9));
    r.Stop();
}

// Live readings at the gauge's rate: published, appended to the linked
// file; a line with an unknown unit is dropped without a message; the
// mode switches back to waiting for print-outs at 4800.
TEST(ThreadPrintMaple, LiveReadingsAreShownAndAppended)
{
    TPrintRun r(QStringLiteral("VOSTREL_MAPLE"), GaugeMode::Live, 2400);
    r.W.StartSaver();
    const QString path = r.LinkFile(QStringLiteral("Live"));
    r.Start();
    ASSERT_TRUE(r.Sim.WaitHostBaud(2400));
    r.Sim.Print(SimPrint::MapleLiveLine("40", "kg"), 2400);
    r.Sim.Print(SimPrint::MapleLiveLine("1.5", "mil"), 2400);
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetLiveReading().Tick != 0; }));
    const TReadingRecord live = r.T->GetLiveReading();
    EXPECT_NEAR(live.Value, 0.0381, 1e-9);
    EXPECT_EQ(live.Units, 2);
    EXPECT_EQ(live.Probe, "");
    r.W.EditGauge(r.Key, [&](TGaugeItem &g) {
        EXPECT_NEAR(g.LastReadingValue, 0.0381, 1e-9);
        EXPECT_EQ(g.LastReadingFile, "Live.tsb");
        EXPECT_TRUE(g.LastReadingType.Contains(rtReading));
    });
    ASSERT_TRUE(WaitUntil([&] {
        TBatchItem b;
        try {
            b.LoadFromFile(path);
        } catch (const Exception &) {
            return false;
        }
        return b.Rows == 1;
    }));
    TBatchItem b;
    b.LoadFromFile(path);
    EXPECT_NEAR(b.GetReading(0), 0.0381, 1e-9);
    EXPECT_TRUE(b.GetReadingType(0).Contains(rtEdited));
    EXPECT_EQ(b.GetReadingSideTag(0), "");
    r.T->SetRequestedMode(GaugeMode::Download);
    ASSERT_TRUE(r.Sim.WaitHostBaud(4800));
    r.T->SetRequestedMode(GaugeMode::Live);
    ASSERT_TRUE(r.Sim.WaitHostBaud(2400));
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}

// A gauge that is gone from the list before the thread runs: the error
// says so and no port is opened.
TEST(ThreadPrintMaple, UnregisteredGaugeEndsTheRun)
{
    TPrintRun r(QStringLiteral("VOSTREL_MAPLE"), GaugeMode::Download);
    r.T = CreateGaugeThread(GaugeTypeList(), r.TypeId, r.Key, r.Mode);
    GaugeThreadTest::Wire(*r.T, r.Log, &r.Errors);
    {
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        GaugeList().Clear();
    }
    r.T->Start();
    ASSERT_TRUE(r.Log.WaitFor("Error"));
    EXPECT_EQ(r.Errors, QStringList{"The gauge is no longer registered"});
    r.Stop();
}
