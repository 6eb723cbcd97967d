// The Rowan mk2 command protocol and download thread end to end: the
// simulated gauge on a pseudo-terminal reached as "COM9" through the
// product's second serial adapter.
#include "comms/printstream/UnitVostrelRowanMK2Interface.h"
#include "comms/printstream/UnitThreadGaugeRowanMK2.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "tests/sim/UnitSimRowanMK2Pty.h"
#include "platform/UnitTickCount.h"

#include <mutex>

#include <gtest/gtest.h>
#include <cmath>

using namespace GaugeThreadTest;

namespace RowanMK2Test {

// Shared by the simulated gauge, the interface and the gauge record, which meet through this
// number; changing it in one place alone would leave them on different ports.
constexpr int RowanCom = 9;

// The simulated gauge on its pseudo-terminal, as "COM9".
struct TPtyRowanMK2 : TSimRowanMK2Pty
{
    TPtyRowanMK2() : TSimRowanMK2Pty(RowanCom) {}
};

// Common setting for the protocol and thread tests. The timings are shortened first, because the
// interfaces are built from W.Timings afterwards, and silence is measured on the clock that is
// tied to Sim.
struct TRowanMK2World
{
    TRowanMK2World()
    {
        W.Timings.RowanMK2.ReplyPauseMs = 10;
        W.Timings.RowanMK2.SilenceMs = 40;
        W.Timings.RowanMK2.PollMs = 5;
        W.Timings.RowanMK2.SilenceClock = &TSimIdleClock::Now;
        W.Timings.RowanMK2Thread.IdleMs = 5;
        W.Register();
        TSimIdleClock::Install(&Sim);
    }
    // The clock is detached in the destructor body, which runs before the members are destroyed,
    // so it does not keep a pointer to a dead Sim.
    ~TRowanMK2World() { TSimIdleClock::Install(nullptr); }
    TThreadWorld W;
    TPtyRowanMK2 Sim;
};

// The five batches of a logged batch, set up as the thread sets them up.
void RowanMK2FiveBatches(TBatchList &list, std::uint8_t temperatureUnits)
{
    // Order matters to the reader: humidity first, then air temperature, surface temperature, dew
    // point and their difference. Humidity gets no temperature unit, and the difference is flagged
    // because the 32 degree offset must not be applied to it. The 65535 rows are room to fill;
    // after reading, Rows holds the number actually read.
    for (int i = 0; i < 5; ++i) {
        TBatchItem *b = list.Add();
        b->BatchType = i == 0 ? btClimatic : btClimaticTemperature;
        if (i > 0)
            b->BatchUnits = temperatureUnits;
        b->NoOffsetColumn = i == 4;
        b->SetRowCount(65535);
    }
}

double RowanMK2Celsius(double f)
{
    return (f - 32) * 5 / 9;
}

} // namespace RowanMK2Test

using namespace RowanMK2Test;

TEST(RowanMK2Protocol, SplitReplyFields)
{
    // Opening braces are dropped wherever they stand, while a closing brace stays. A carriage
    // return after the last semicolon makes a final empty field, as in the first case, but a
    // semicolon with nothing behind it adds none, so ";" gives one empty field and not two.
    const struct
    {
        QString Reply;
        QStringList Fields;
    } cases[] = {
        {"{STAV1.0B;17;\r", {"STAV1.0B", "17", ""}},
        {"a;;b", {"a", "", "b"}},
        {"{ERR\r", {"ERR"}},
        {"", {}},
        {";", {""}},
        {"{{x}{", {"x}"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVostrelRowanMK2Interface::SplitReply(c.Reply), c.Fields) << c.Reply.toStdString();
}

TEST(RowanMK2Protocol, DewPointAndDifference)
{
    // Humidity 0 has no dew point, since the formula would need the logarithm of 0, and gives
    // exactly 0. At 100 % the dew point equals the air temperature, and the difference is the
    // first argument minus the second: 15 - 9.5 = 5.5.
    EXPECT_EQ(TVostrelRowanMK2Interface::DewPoint(0, 20), 0);
    EXPECT_NEAR(TVostrelRowanMK2Interface::DewPoint(100, 20), 20, 1e-9);
    EXPECT_NEAR(TVostrelRowanMK2Interface::DewPoint(50, 20), 9.26, 0.01);
    EXPECT_EQ(TVostrelRowanMK2Interface::TemperatureDifference(15, 9.5), 5.5);
}

// Error replies are asked again up to four times in all; the fourth error
// reply is what the query returns.
TEST(RowanMK2Protocol, NewFirmwareRetriesAfterErrorReplies)
{
    TRowanMK2World w;
    TVostrelRowanMK2Interface i(w.W.Timings);
    i.Open(false, RowanCom);
    // The good reply is the fourth and last one allowed. In the second script the good reply is
    // fifth and must stay unasked, which makes 4 + 4 = 8 commands in the count below.
    w.Sim.Locked([](TSimRowanMK2 &g) { return g.Script = {"{ERR\r", "{ERR\r", "{ERR\r", "{STAgood;1\r"}; });
    EXPECT_EQ(i.Query("STA"), "{STAgood;1\r");
    w.Sim.Locked([](TSimRowanMK2 &g) { return g.Script = {"{ERR\r", "{ERR\r", "{ERR\r", "{ERR\r", "{STA;1\r"}; });
    EXPECT_EQ(i.Query("STA"), "{ERR\r");
    EXPECT_EQ(w.Sim.CommandCount("STA"), 8);
    i.Close();
}

// Bytes that are already waiting are taken even when the time to wait for
// them is gone (a thread held up past its deadline); only missing bytes time
// out.
TEST(RowanMK2Protocol, BytesAlreadyWaitingAreTakenAfterTheDeadline)
{
    TRowanMK2World w;
    TVostrelRowanMK2Interface i(w.W.Timings);
    i.Open(false, RowanCom);
    w.Sim.Locked([](TSimRowanMK2 &g) { return g.Script = {"{STAgood;1\r"}; });
    i.SendText("{STA\r");
    // The reply is 11 bytes long. The generous first wait makes sure they have arrived, so the
    // next call with no time left tests waiting bytes and not a race. Waiting does not consume
    // them, or that second call would find too few; a twelfth byte does not exist and must time
    // out.
    i.WaitForBytes(11, 60000);
    EXPECT_NO_THROW(i.WaitForBytes(11, 0));
    EXPECT_THROW(i.WaitForBytes(12, 0), Exception);
    i.Close();
}

// V1.0A replies are taken by majority of four; the first of equal counts
// wins; a try without a reply counts as an empty one.
TEST(RowanMK2Protocol, OldFirmwareTakesTheMajorityOfFour)
{
    TRowanMK2World w;
    TVostrelRowanMK2Interface i(w.W.Timings);
    // The firmware selects how Query works: here it asks four times whatever comes back, instead
    // of asking again after an error reply.
    i.Firmware = TFirmware::fw10A;
    i.Open(false, RowanCom);
    const struct
    {
        QList<QByteArray> Replies;
        QString Expected;
    } cases[] = {
        {{"X\r", "Y\r", "X\r", "Y\r"}, "X\r"},
        {{"Y\r", "X\r", "X\r", "Z\r"}, "X\r"},
        {{"X\r", "", "", ""}, "X\r"},
        {{"", "", "", ""}, ""},
    };
    for (const auto &c : cases) {
        w.Sim.Locked([&](TSimRowanMK2 &g) { return g.Script = c.Replies; });
        EXPECT_EQ(i.Query("STA"), c.Expected);
    }
    // Four cases of four tries each: no query stops early, even when the first two or three
    // replies would settle it.
    EXPECT_EQ(w.Sim.CommandCount("STA"), 16);
    i.Close();
}

TEST(RowanMK2Protocol, LoggedBatchFormAInFahrenheit)
{
    TRowanMK2World w;
    // The two rows straddle the turn of the two-digit years: 49 is read as 2049 and 50 as 1950.
    // Dates are day first, and each row carries all five values, so dew point and difference come
    // from the gauge here.
    w.Sim.Locked([](TSimRowanMK2 &g) {
        g.Batches[2].DataReply = TSimRowanMK2::FormA({{"31/12/49 23:59:58", 55, 68, 59, 50, 9},
                                                      {"01/01/50 00:00:01", 60.5, 77, 50, 41, 9}});
        return 0;
    });
    TVostrelRowanMK2Interface i(w.W.Timings);
    i.Open(false, RowanCom);
    TBatchList list;
    RowanMK2FiveBatches(list, buFahrenheit);
    // The unit passed in says what the gauge sends; the readings are stored in Celsius whichever
    // it is.
    i.ReadLoggedBatch(2, list, buFahrenheit);
    EXPECT_EQ(w.Sim.CommandCount("RDL 2;"), 1);
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        ASSERT_EQ(list[b]->Rows, 2);
        EXPECT_EQ(list[b]->Readings, 2);
        EXPECT_TRUE(list[b]->TimeStampedReadings);
        EXPECT_DOUBLE_EQ(list[b]->GetTimeStamp(0), EncodeDateTime(2049, 12, 31, 23, 59, 58, 0));
        EXPECT_DOUBLE_EQ(list[b]->GetTimeStamp(1), EncodeDateTime(1950, 1, 1, 0, 0, 1, 0));
        // The creation date is that of the first row, not the earliest one: the second row lies a
        // century before it.
        EXPECT_DOUBLE_EQ(list[b]->CreationDate, list[b]->GetTimeStamp(0));
        EXPECT_EQ(list[b]->GetReadingType(1), TReadingTypeSet{rtReading});
    }
    // Humidity is stored as sent, while temperatures are converted: 68 becomes 20, 59 becomes 15,
    // and 41 becomes 5.
    EXPECT_DOUBLE_EQ(list[0]->GetReading(1), 60.5);
    EXPECT_NEAR(list[1]->GetReading(0), 20, 1e-9);
    EXPECT_NEAR(list[2]->GetReading(0), 15, 1e-9);
    EXPECT_NEAR(list[3]->GetReading(1), 5, 1e-9);
    EXPECT_NEAR(list[4]->GetReading(0), 5, 1e-9); // a difference: no 32 degrees
    i.Close();
}

TEST(RowanMK2Protocol, LoggedBatchFormBStepsByTheInterval)
{
    TRowanMK2World w;
    w.Sim.Locked([](TSimRowanMK2 &g) {
        // This form has one start time, an interval code and rows of three values. Code 3 steps by
        // five minutes, so the rows fall at 10:00, 10:05 and 10:10. Dew point and difference are
        // not sent and must be calculated by the reader.
        g.Batches[0].DataReply =
            TSimRowanMK2::FormB("01/02/09 10:00:00", 3, {{50, 20, 15}, {0, 10, 12.5}, {100, 5, 4}});
        return 0;
    });
    TVostrelRowanMK2Interface i(w.W.Timings);
    i.Open(false, RowanCom);
    TBatchList list;
    RowanMK2FiveBatches(list, buCelsius);
    i.ReadLoggedBatch(0, list, buCelsius);
    for (int b = 0; b < 5; ++b) {
        ASSERT_EQ(list[b]->Rows, 3);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(list[b]->GetTimeStamp(r), EncodeDateTime(2009, 2, 1, 10, 5 * r, 0, 0), 1e-9);
    }
    EXPECT_NEAR(list[3]->GetReading(0), TVostrelRowanMK2Interface::DewPoint(50, 20), 1e-12);
    // The difference is surface temperature minus dew point. In the second row humidity 0 gives
    // dew point 0, so the difference is the surface temperature itself, 12.5; in the third,
    // humidity 100 puts the dew point at the air temperature, 5.
    EXPECT_NEAR(list[4]->GetReading(0), 15 - TVostrelRowanMK2Interface::DewPoint(50, 20), 1e-12);
    EXPECT_EQ(list[3]->GetReading(1), 0); // RH 0
    EXPECT_EQ(list[4]->GetReading(1), 12.5);
    EXPECT_NEAR(list[3]->GetReading(2), 5, 1e-9);
    i.Close();
}

// What does not read raises a conversion error: never a read past a line.
TEST(RowanMK2Protocol, BadLoggedBatchRepliesRaiseConversionErrors)
{
    TRowanMK2World w;
    TVostrelRowanMK2Interface i(w.W.Timings);
    i.Open(false, RowanCom);
    // The first four have an interval code that is out of range, negative, not a number or absent,
    // and the fifth has a row of two values instead of three. The rest use the other form: a field
    // too few, month 13, a time without seconds, and a letter O in place of a zero.
    const QByteArray replies[] = {
        "{RDL;01/02/09 10:00:00;6\rrdl OK\r",
        "{RDL;01/02/09 10:00:00;-1\rrdl OK\r",
        "{RDL;01/02/09 10:00:00;x\rrdl OK\r",
        "{RDL;01/02/09 10:00:00\rrdl OK\r",
        "{RDL;01/02/09 10:00:00;1\r50;20\rrdl OK\r",
        "{RDL\r01/02/09 10:00:00;0;50;20;15;9\rrdl OK\r",
        "{RDL\r01/13/09 10:00:00;0;50;20;15;9;6\rrdl OK\r",
        "{RDL\r01/02/09 10:00;0;50;20;15;9;6\rrdl OK\r",
        "{RDL\r01/02/09 10:00:00;0;50;2O;15;9;6\rrdl OK\r",
    };
    for (const QByteArray &reply : replies) {
        w.Sim.Locked([&](TSimRowanMK2 &g) { return g.Batches[1].DataReply = reply; });
        // A fresh list for each reply, so rows left by one failed read cannot influence the next.
        TBatchList list;
        RowanMK2FiveBatches(list, buCelsius);
        EXPECT_THROW(i.ReadLoggedBatch(1, list, buCelsius), EConvertError) << reply.toStdString();
    }
    i.Close();
}

// A gauge that talks without end is cut off with "Invalid Response"; one
// that says nothing gives "Read data timeout".
TEST(RowanMK2Protocol, EndlessReplyIsCappedAndSilenceTimesOut)
{
    TRowanMK2World w;
    // The cap is lowered before the interface is built from these timings, so the endless reply
    // reaches it quickly.
    w.W.Timings.RowanMK2.MaxReplyBytes = 16 * 1024;
    TVostrelRowanMK2Interface i(w.W.Timings);
    i.Open(false, RowanCom);
    // One empty scripted reply stands for a gauge that stays silent. Both failures have the same
    // exception type, so the message is what tells them apart.
    w.Sim.Locked([](TSimRowanMK2 &g) { return g.Script = {QByteArray()}; });
    try {
        i.Query("STA");
        FAIL();
    } catch (const VostGaugeRowanException &e) {
        EXPECT_EQ(e.Message(), "Communications Error: (Read data timeout)");
    }
    w.Sim.Locked([](TSimRowanMK2 &g) { return g.Endless = true; });
    try {
        i.Query("STA");
        FAIL();
    } catch (const VostGaugeRowanException &e) {
        EXPECT_EQ(e.Message(), "Communications Error: (Invalid Response)");
    }
    i.Close();
}

namespace RowanMK2Test {

// Adds a download thread to the world. The constructor creates it without starting it, so a test
// can still set up the simulated gauge and further handlers before Start.
struct TRowanMK2Run : TRowanMK2World
{
    TRowanMK2Run()
    {
        Key = W.AddGauge(GaugeLink::RS232, RowanCom, 57600, QStringLiteral("VOSTREL_ROWANMK2"));
        T = CreateGaugeThread(GaugeTypeList(), QStringLiteral("VOSTREL_ROWANMK2"), Key, GaugeMode::Download);
        Wire(*T, Log, &Errors);
    }
    ~TRowanMK2Run()
    {
        // Stopped through the main thread, because the thread hands its events over to it and
        // could otherwise wait for a main thread that is itself waiting.
        if (T)
            StopOnMain(W.Main, *T);
    }
    std::int32_t Key = 0;
    // Log and Errors are declared before T and so destroyed after it; the handlers wired to the
    // thread write into both.
    TEventLog Log;
    QStringList Errors;
    std::unique_ptr<TThreadGaugeComms> T;
};

} // namespace RowanMK2Test

TEST(ThreadRowanMK2, ListsAndDownloadsLoggedBatches)
{
    TRowanMK2Run r;
    r.Sim.Locked([](TSimRowanMK2 &g) {
        g.Fahrenheit = true;
        g.Batches[0] = {true, 2, false, "", TSimRowanMK2::FormA({{"03/04/09 10:15:00", 50, 68, 59, 48, 11},
                                                                  {"03/04/09 10:16:00", 51, 70, 60, 49, 11}})};
        // The limits come in low and high pairs for humidity, air, surface, dew point and
        // difference, followed by one number holding the flags. In that number bit 0 is the low
        // limit of the first pair, bit 1 its high limit, bit 2 the low limit of the second pair,
        // and so on.
        g.Batches[3] = {true, 3, true, "{RLB;10;90;32;212;41;50;-4;104;0;18;" + QByteArray::number(0x2C5) + "\r",
                        TSimRowanMK2::FormB("05/06/10 08:00:00", 1, {{50, 68, 59}, {60, 70, 60}, {70, 72, 61}})};
        g.Batches[5] = {false, 7, false, "", ""}; // readings but no header
        return 0;
    });
    std::vector<std::unique_ptr<TBatchItem>> seen;
    // The readings must be copied inside this event, since the thread restores the list without
    // them once the download is over. The log entry comes last, so a test that waits for it finds
    // every copy made.
    r.T->OnBatchReadings = [&] {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        for (int i = 0; i < r.T->BatchList.Count(); ++i) {
            seen.push_back(std::make_unique<TBatchItem>());
            seen.back()->Assign(r.T->BatchList[i]);
        }
        r.Log.Add("BatchReadings");
    };
    r.T->Start();
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Log.Events().join(',').toStdString();
    auto *t = static_cast<TThreadGaugeRowanMK2 *>(r.T.get());
    EXPECT_EQ(t->TemperatureUnits, buFahrenheit);
    {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        // Two listed batches of five parts each; the slot without a header adds nothing.
        ASSERT_EQ(r.T->BatchList.Count(), 10);
        const char *names[5] = {"RH", "Ta", "Ts", "Td", "Delta T"};
        for (int i = 0; i < 5; ++i) {
            const TBatchItem &a = *r.T->BatchList[i];
            // The parts of one logged batch stand together, so the second batch starts at index 5.
            // Names count from 1 and slots from 0, hence "Batch 4" in slot 3.
            const TBatchItem &b = *r.T->BatchList[5 + i];
            EXPECT_EQ(a.Name, "Batch 1");
            EXPECT_EQ(b.Name, "Batch 4");
            EXPECT_EQ(b.Slot, 3);
            EXPECT_EQ(b.Readings, 3);
            EXPECT_EQ(b.Description, names[i]);
            EXPECT_EQ(b.BatchType, i == 0 ? btClimatic : btClimaticTemperature);
            if (i > 0)
                EXPECT_EQ(b.BatchUnits, buFahrenheit);
            EXPECT_EQ(b.NoOffsetColumn, i == 4);
        }
        const TBatchItem &rh = *r.T->BatchList[5];
        EXPECT_EQ(rh.BatchMiscUnits, "%RH");
        EXPECT_EQ(rh.LowLimit, 10);
        EXPECT_EQ(rh.HighLimit, 90);
        EXPECT_TRUE(rh.LowLimitApplied); // bits 0x2C5: 0, 2, 6, 7, 9
        EXPECT_FALSE(rh.HighLimitApplied);
        const TBatchItem &ta = *r.T->BatchList[6];
        // Limits are converted like readings: 32 and 212 become 0 and 100, and the dew point's -4
        // becomes -20. The difference's 18 becomes 18 x 5 / 9 = 10, with no 32 taken off.
        EXPECT_NEAR(ta.LowLimit, 0, 1e-9);
        EXPECT_NEAR(ta.HighLimit, 100, 1e-9);
        EXPECT_TRUE(ta.LowLimitApplied);
        EXPECT_FALSE(ta.HighLimitApplied);
        EXPECT_NEAR(r.T->BatchList[8]->LowLimit, -20, 1e-9);
        EXPECT_TRUE(r.T->BatchList[8]->LowLimitApplied);
        EXPECT_TRUE(r.T->BatchList[8]->HighLimitApplied);
        EXPECT_NEAR(r.T->BatchList[9]->HighLimit, 10, 1e-9); // a difference of 18 ºF
        EXPECT_TRUE(r.T->BatchList[9]->HighLimitApplied);
        // Tagging picks what to download. All five parts of slot 3 are tagged, yet they come from
        // a single RDL command, while the untagged slot 0 is not asked for.
        for (int i = 5; i < 10; ++i)
            r.T->BatchList[i]->Tagged = true;
    }
    EXPECT_EQ(r.T->GetState(), GaugeState::Idle);
    // After listing, the thread rests in Idle until it is given this state.
    r.T->SetState(GaugeState::Download);
    ASSERT_TRUE(r.Log.WaitFor("BatchReadings")) << r.Log.Events().join(',').toStdString();
    EXPECT_EQ(r.Sim.CommandCount("RDL 3;"), 1);
    EXPECT_EQ(r.Sim.CommandCount("RDL 0;"), 0);
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen[0]->Rows, 0); // not picked
    const TBatchItem &ta = *seen[6];
    ASSERT_EQ(ta.Rows, 3);
    EXPECT_NEAR(ta.GetReading(0), 20, 1e-9);
    EXPECT_NEAR(ta.GetTimeStamp(2), EncodeDateTime(2010, 6, 5, 8, 2, 0, 0), 1e-9);
    // The dew point is calculated from the air temperature after conversion; feeding 70 degrees
    // Fahrenheit straight into the formula would give a different value.
    EXPECT_NEAR(seen[8]->GetReading(1), TVostrelRowanMK2Interface::DewPoint(60, RowanMK2Celsius(70)), 1e-9);
    EXPECT_TRUE(r.W.Main.Run([&] { return r.T->GetState() == GaugeState::Idle; }));
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        return r.T->BatchList.Count() == 10 && r.T->BatchList[6]->Rows == 0;
    })); // the list as before the download
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
}

// A status reply of " v1.0a " switches to majority queries; a busy logger
// is asked again and not listed until it is done.
TEST(ThreadRowanMK2, OldFirmwareAndBusyLogger)
{
    TRowanMK2Run r;
    r.Sim.Locked([](TSimRowanMK2 &g) {
        g.StatusReply = "{STA v1.0a ;1\r";
        g.Busy = true;
        return 0;
    });
    r.T->Start();
    // A majority query sends each command four times, so eight BOL commands mean that the thread
    // has asked twice and is still being told the logger is busy.
    ASSERT_TRUE(WaitUntil([&] { return r.Sim.CommandCount("BOL") >= 8; }));
    EXPECT_EQ(r.Log.Count("Connected"), 0);
    r.Sim.Locked([](TSimRowanMK2 &g) { return g.Busy = false; });
    ASSERT_TRUE(r.Log.WaitFor("BatchList"));
    EXPECT_EQ(r.Log.Count("Connected"), 1);
    // Four commands are one majority query, so once the logger is free these are asked a single
    // time each. The list event comes even though no batch was found.
    EXPECT_EQ(r.Sim.CommandCount("BYT"), 4);
    EXPECT_EQ(r.Sim.CommandCount("RDL 7;?;"), 4);
    std::lock_guard<TBatchList> lock(r.T->BatchList);
    EXPECT_EQ(r.T->BatchList.Count(), 0);
}

// A gauge that stops answering in the middle of the list ends the
// connection with the message; the list event still comes first.
TEST(ThreadRowanMK2, SilenceInTheListEndsTheConnection)
{
    TRowanMK2Run r;
    r.Sim.Locked([](TSimRowanMK2 &g) {
        // The replies are handed out in the order of the thread's queries, whatever they ask. Six
        // let it get through the status and into the list, and the empty seventh is the silence. A
        // change in the order of the queries needs this script changed too.
        g.Script = {"{STAV1.0B;1\r", "{BOL;0;0;0;0;0;0;0;0;0;0\r", "{BYT;0;0;0;0;0\r", "{RDL;5\r", "{H;1\r",
                    "{RLB;0\r", QByteArray()};
        return 0;
    });
    r.T->Start();
    ASSERT_TRUE(r.Log.WaitFor("Error"));
    EXPECT_EQ(r.Errors, QStringList{"Communications Error: (Read data timeout)"});
    const QStringList events = r.Log.Events();
    EXPECT_LT(events.indexOf("BatchList"), events.indexOf("Error"));
    // The error event can arrive before the thread has let go of the port, so its release is
    // waited for.
    EXPECT_TRUE(WaitUntil([] { return PortFree(RowanCom); }));
}
