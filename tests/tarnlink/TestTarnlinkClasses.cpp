// Tarnlink's classes and functions linked directly, over the stand-in
// stack, with the library's waits shortened: service selection, the open
// codes of the RFCOMM port, writes in pieces, inquiry, pairing, in-range,
// the local radio, and freeing a port while its callbacks run.
#include "tarnlink/UnitBtServiceSelection.h"
#include "tarnlink/UnitRfCommExp.h"
#include "tarnlink/UnitTarnlink.h"
#include "tarnlink/UnitTarnlinkSync.h"
#include "tests/tarnlink/TarnlinkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace TarnlinkTest;

namespace TestTarnlinkClassesImpl {

// Each test scripts devices and failures into the simulated stack, runs one library call or object
// against it, then compares the returned code with the calls the stack recorded. The stack is a
// single shared instance, so the fixture resets it before each test and afterwards waits for it to
// go idle before counting objects still alive. The waits travel in a Timings value handed to every
// constructor or call under test, which lets one test shorten a wait without touching the others.
// Address parsing and result mapping are static and need no stack, so their tests run without the
// fixture.
class TarnlinkClasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Long enough never to run out while the stand-in answers; tests of
        // the time-outs themselves shorten them.
        Timings.Selection.DiscoveryWaitMs = 20000;
        Timings.RfComm.ConnectWaitMs = 20000;
        Timings.RfComm.ClosePurgeSleepMs = 1;
        // Bounds how long a write without progress may last; the closed-link write below runs into
        // it.
        Timings.RfComm.WriteGiveUpMs = 100;
        Timings.Calls.InquiryPollMs = 20;
        Timings.Calls.BondInquiryMs = 300;
        // Devices, scripted refusals and recorded calls of the test before would otherwise still
        // be in the shared instance.
        Stack().Reset();
    }
    void TearDown() override
    {
        // The wait has to come before the count: deliveries still under way could hold stack
        // objects that are about to go.
        EXPECT_TRUE(Stack().WaitIdle());
        EXPECT_EQ(Stack().LiveObjects(), 0) << "a stack object was left behind";
    }
    // What the objects and calls of a test are made with.
    TTarnlinkTimings Timings;
};

// Builds one service record. The order of the ids is kept, and the default channel 3 is the one
// Gauge() uses too.
TSimServiceRecord Record(const std::string &name, std::vector<std::uint16_t> ids, std::uint8_t scn = 3)
{
    TSimServiceRecord r;
    r.ServiceName = name;
    r.ClassIds = std::move(ids);
    r.Scn = scn;
    return r;
}

// Copies the simulated stack's address into the form the library takes, byte for byte in the same
// order.
Wbt::TBdAddr Bd(const TSimBtAddress &a)
{
    Wbt::TBdAddr b{};
    for (int i = 0; i < 6; ++i)
        b.Bytes[i] = a[static_cast<std::size_t>(i)];
    return b;
}

} // namespace TestTarnlinkClassesImpl

using namespace TestTarnlinkClassesImpl;

// Accepted text is exactly 17 characters: six pairs of hex digits of either case and five colons.
// A blank in place of a digit, another separator, or one character too few or too many is refused.
// The last row passes because a C string ends at its first zero byte, so "ignored" is never seen.
TEST(TarnlinkAddressText, ParseAcceptsSeventeenCharactersOfHexPairs)
{
    const struct
    {
        const char *Text;
        bool Ok;
    } cases[] = {
        {"00:19:A1:B2:C3:D4", true}, {"00:19:a1:b2:c3:d4", true}, {"00:19:A1:B2:C3:D", false},
        {"00:19:A1:B2:C3:D45", false}, {"00-19-A1-B2-C3-D4", false}, {"0G:19:A1:B2:C3:D4", false},
        {"00:19:A1:B2:C3 D4", false}, {" 0:19:A1:B2:C3:D4", false}, {"", false},
        {"00:19:A1:B2:C3:D4\0ignored", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        Wbt::TBdAddr a{};
        ASSERT_EQ(CRfCommExp::ParseAddress(c.Text, a), c.Ok);
        // The parsed bytes are compared only on success; what a refused text leaves in the output
        // is not fixed by this test.
        if (c.Ok) {
            // The accepted rows all spell the gauge's address, so one expected value serves them.
            const Wbt::TBdAddr expected = Bd(GaugeAddress);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(a.Bytes[i], expected.Bytes[i]);
        }
    }
    Wbt::TBdAddr a{};
    EXPECT_FALSE(CRfCommExp::ParseAddress(nullptr, a));
}

// Results 2 to 10 get codes of their own, 10 to 18. They mostly follow "result plus 8", as 5 gives
// 13, but 3 and 4 cross over to 12 and 11, so a plain offset would not do. Result 1 and values
// outside the known range, such as 11, -1 and 255, fall back to code 1.
TEST(TarnlinkOpenResults, StackResultsMapToOpenCodes)
{
    const int cases[][2] = {{0, 0},   {1, 1},   {2, 10},  {3, 12},  {4, 11}, {5, 13},  {6, 14},
                            {7, 15},  {8, 16},  {9, 17},  {10, 18}, {11, 1}, {-1, 1}, {255, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(CRfCommExp::MapOpenResult(c[0]), c[1]) << c[0];
}

// Code 0 comes with a chosen record, 4 means the device offered no records, and 5 means there were
// records but none was fit to choose. Between equal records the earlier one wins, so the order
// within each row matters.
TEST_F(TarnlinkClasses, ServiceSelectionPicksTheFirstBestScoringRecord)
{
    // Carries 0x1101 only in elements of an unusual form. Together with a PC Suite record it must
    // give code 5, which shows that neither of the two counts as a match.
    const TSimServiceRecord other = [] {
        TSimServiceRecord r = Record("Tolva OBEX", {0x1105});
        r.OddElements = {{1, 2}, {2, 4}}; // 0x1101, but not as 16-bit UUIDs
        return r;
    }();
    const struct
    {
        const char *What;
        std::vector<TSimServiceRecord> Records;
        int Code;
        const char *Chosen;
    } cases[] = {
        {"dial-up over PC Suite", {Record("Nokia PC Suite", {0x1101}), Record("Dial-up", {0x1103})}, 0, "Dial-up"},
        {"Tolva wins", {Record("COM1", {0x1101}), Record("Tolva Gauge", {0x1101})}, 0, "Tolva Gauge"},
        {"first of equals", {Record("COM1", {0x1101}), Record("COM2", {0x1101})}, 0, "COM1"},
        {"case matters", {Record("tolva", {0x1101}), Record("Tolva", {0x1103})}, 0, "tolva"},
        {"serial and dial-up in one", {Record("Both", {0x1103, 0x1101})}, 0, "Both"},
        {"nothing scores", {Record("Nokia PC Suite", {0x1101}), other}, 5, nullptr},
        {"no serial records", {}, 4, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Stack().Reset();
        TSimBtDevice d = Gauge();
        d.Records = c.Records;
        Stack().AddDevice(d);
        CBtServiceSelection selection(Timings.Selection);
        // The target has to be set before the search, which takes no address itself.
        selection.SetTarget(Bd(GaugeAddress));
        const CSdpDiscoveryRec *record = nullptr;
        EXPECT_EQ(selection.FindSerialService(record), c.Code);
        if (c.Chosen) {
            ASSERT_TRUE(record);
            EXPECT_STREQ(record->ServiceName(), c.Chosen);
            // The record handed out and the one the selection remembers must be the same object,
            // not just equal by name.
            EXPECT_EQ(record, selection.ChosenRecord());
        } else {
            EXPECT_FALSE(selection.ChosenRecord());
        }
    }
}

// The first read has room for 12 records, and each further read adds 5 as long as the previous one
// came back full, since a full result cannot be told from a cut-off one. With 12 records the first
// read is full, so a second with room for 17 follows; with 30, the reads of 12, 17, 22 and 27 are
// all full and 32 finally leaves space.
TEST_F(TarnlinkClasses, ServiceSelectionReadsAgainWithMoreRoomWhileTheRoomIsFull)
{
    const struct
    {
        int Records;
        std::vector<std::string> Reads;
    } cases[] = {
        {11, {"ReadRecords 12"}},
        {12, {"ReadRecords 12", "ReadRecords 17"}},
        {17, {"ReadRecords 12", "ReadRecords 17", "ReadRecords 22"}},
        {30, {"ReadRecords 12", "ReadRecords 17", "ReadRecords 22", "ReadRecords 27", "ReadRecords 32"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Records);
        Stack().Reset();
        TSimBtDevice d = Gauge();
        d.Records.clear();
        for (int i = 0; i < c.Records; ++i)
            d.Records.push_back(Record("COM" + std::to_string(i), {0x1101}));
        // The best match sits at the very end, so it can be chosen only if the final read held
        // every record.
        d.Records.back().ServiceName = "Tolva last";
        Stack().AddDevice(d);
        CBtServiceSelection selection(Timings.Selection);
        selection.SetTarget(Bd(GaugeAddress));
        const CSdpDiscoveryRec *record = nullptr;
        ASSERT_EQ(selection.FindSerialService(record), 0);
        EXPECT_EQ(selection.RecordCount(), c.Records);
        EXPECT_STREQ(record->ServiceName(), "Tolva last");
        EXPECT_EQ(Only(Stack().Calls(), "ReadRecords"), c.Reads);
    }
}

// Failures up to the service search (codes 2, 3 and 4) leave no port to close, while the later
// ones must end with a purge and a close. The codes for a refused open are the mapped ones: stack
// result 4 gives 11, and the unknown 11 gives 1. A mask of 0x8000 alone is an error with code 9,
// but together with 0x0200 it counts as connected.
TEST_F(TarnlinkClasses, OpenCodesAndWhatEachFailureLeavesBehind)
{
    const std::vector<std::string> closed = {"Purge 0", "Close"};
    const struct
    {
        const char *What;
        // Runs after the gauge was added and before the port is made, so it can change the device,
        // the stack or this row's own copy of the timings.
        std::function<void(TTarnlinkTimings &)> Script;
        const char *Text;
        int Code;
        bool ClosesPort;
    } cases[] = {
        {"connected", [](TTarnlinkTimings &) {}, GaugeText, 0, false},
        {"both bits at once",
         [](TTarnlinkTimings &) { Stack().ChangeDevice(GaugeAddress, [](TSimBtDevice &d) { d.ConnectMask = 0x8200; }); },
         GaugeText, 0, false},
        {"not an address", [](TTarnlinkTimings &) {}, "00:19:A1:B2:C3", 2, false},
        {"discovery refused", [](TTarnlinkTimings &) { Stack().SetDiscovery(false, 0); }, GaugeText, 3, false},
        {"no serial record",
         [](TTarnlinkTimings &) { Stack().ChangeDevice(GaugeAddress, [](TSimBtDevice &d) { d.Records.clear(); }); },
         GaugeText, 4, false},
        {"no channel",
         [](TTarnlinkTimings &) { Stack().ChangeDevice(GaugeAddress, [](TSimBtDevice &d) { d.Records[0].Scn = 0; }); },
         GaugeText, 6, true},
        {"channel refused", [](TTarnlinkTimings &) { Stack().SetRfCommIf(false, true); }, GaugeText, 6, true},
        {"security refused", [](TTarnlinkTimings &) { Stack().SetRfCommIf(true, false); }, GaugeText, 7, true},
        {"line error",
         [](TTarnlinkTimings &) { Stack().ChangeDevice(GaugeAddress, [](TSimBtDevice &d) { d.OpenResult = 4; }); },
         GaugeText, 11, true},
        {"unknown result",
         [](TTarnlinkTimings &) { Stack().ChangeDevice(GaugeAddress, [](TSimBtDevice &d) { d.OpenResult = 11; }); },
         GaugeText, 1, true},
        {"connection error",
         [](TTarnlinkTimings &) { Stack().ChangeDevice(GaugeAddress, [](TSimBtDevice &d) { d.ConnectMask = 0x8000; }); },
         GaugeText, 9, true},
        {"never connects",
         [](TTarnlinkTimings &t) {
             // No event ever arrives, so only the time-out can end the wait. It is cut to 200 ms
             // because the fixture's value would hold the test for 20 seconds.
             Stack().ChangeDevice(GaugeAddress, [](TSimBtDevice &d) { d.ConnectMask = 0; });
             t.RfComm.ConnectWaitMs = 200;
         },
         GaugeText, 9, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Stack().Reset();
        Stack().AddDevice(Gauge());
        TTarnlinkTimings timings = Timings;
        c.Script(timings);
        TReceiver receiver;
        {
            // The inner scope destroys the port before the receiver's events are read, so an event
            // raised during destruction would be noticed as well.
            CRfCommCallbackPort port(&TReceiver::Data_, &TReceiver::Event_, receiver.User(), timings);
            const int code = port.OpenCode(c.Text);
            // The calls are copied while the port still exists. A purge and close found here
            // therefore come from the failed open itself and not from the destructor.
            const std::vector<std::string> calls = Stack().Calls();
            // The joined calls go into the trace, so a failing row shows what the stack was asked
            // for.
            std::string asked;
            for (const std::string &call : calls)
                asked += call + "; ";
            SCOPED_TRACE(asked);
            EXPECT_EQ(code, c.Code);
            EXPECT_EQ(port.IsConnected(), c.Code == 0);
            if (c.Code == 2) {
                EXPECT_TRUE(calls.empty()) << "no radio traffic for a bad address";
            }
            // The size is tested first because stepping back two entries from the end needs at
            // least two.
            const bool endsClosed = calls.size() >= 2 && std::vector<std::string>(calls.end() - 2, calls.end()) == closed;
            EXPECT_EQ(endsClosed, c.ClosesPort);
            if (c.Code == 0) {
                EXPECT_EQ(Only(calls, "AssignScn"), std::vector<std::string>{"AssignScn 3 ''"});
                // Channel 3 comes from the gauge's service record, so this also shows that the
                // selected record's channel is the one dialled.
                EXPECT_EQ(Only(calls, "OpenClient"),
                          std::vector<std::string>{std::string("OpenClient ") + GaugeText + " scn 3 mtu 127"});
            }
            // Code 7 is included because a refused security request is still recorded with its
            // arguments.
            if (c.Code == 0 || c.Code == 7) {
                EXPECT_EQ(Only(calls, "Security"), std::vector<std::string>{"Security 'Serial Port' 0 client"});
            }
        }
        // Port events while connecting are the port's own business.
        EXPECT_TRUE(receiver.Events.empty());
    }
}

// The limit of 15 seconds lies below the 20-second connect wait of the fixture. A port that sat
// out its time-out would exceed it, while a slow machine still has plenty of room.
TEST_F(TarnlinkClasses, AConnectionErrorEndsTheWaitAtOnce)
{
    TSimBtDevice d = Gauge();
    d.ConnectMask = 0x8000;
    Stack().AddDevice(d);
    Stack().SetConnectDelay(20);
    CRfCommExp port(Timings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.OpenCode(GaugeText), 9);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "waited for the time-out";
}

// 70000 bytes go out as 65535, the largest value of a 16-bit length, and then the remaining 4465.
// When the stack accepts fewer bytes than offered, the next piece must start right after the last
// accepted byte, or the far end's copy would differ.
TEST_F(TarnlinkClasses, WritesGoInPiecesOfAtMost65535BytesAndGiveUpWithoutProgress)
{
    std::string farEnd;
    Stack().AddDevice(Gauge([&](const std::uint8_t *data, std::size_t n) {
        farEnd.append(reinterpret_cast<const char *>(data), n);
    }));
    CRfCommExp port(Timings);
    ASSERT_EQ(port.OpenCode(GaugeText), 0);
    std::string big(70000, '\0');
    // Multiples of 7 alone would repeat every 256 bytes. Adding i / 256 shifts each block by one,
    // so a piece that is lost, doubled or moved by whole blocks shows up in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 256);
    port.Write(big.data(), static_cast<std::uint32_t>(big.size()));
    EXPECT_EQ(Stack().WriteSizes(), (std::vector<std::size_t>{65535, 4465}));
    EXPECT_EQ(farEnd, big);

    // The stack takes less than offered: the rest follows.
    Stack().ClearCalls();
    Stack().SetWriteLimit(30000);
    farEnd.clear();
    port.Write(big.data(), static_cast<std::uint32_t>(big.size()));
    // These are the sizes taken, not offered: 30000 leaves 40000, the next 30000 leaves 10000, and
    // that fits under the limit.
    EXPECT_EQ(Stack().WriteSizes(), (std::vector<std::size_t>{30000, 30000, 10000}));
    EXPECT_EQ(farEnd, big);

    // A link that takes nothing: the write ends after its time.
    Stack().DropLink(GaugeAddress, 0x8018);
    port.Write("abc", 3);
    // The three entries are those of the limited write above; the write after the drop must add
    // none.
    EXPECT_TRUE(Stack().WriteSizes().size() == 3) << "a write to a closed link reaches nobody";
    port.Close();
}

// The gauge answers twice and is reported twice, since repeated answers are not merged; the device
// out of range does not appear. An answer of 0 from the continue callback ends the inquiry, so {1,
// 1, 0} means three asks.
TEST_F(TarnlinkClasses, InquiryReportsEveryAnswerInOrderAfterItEnds)
{
    TSimBtDevice a = Gauge();
    a.Answers = 2;
    TSimBtDevice b = Gauge();
    b.Address = {0x00, 0x19, 0xA1, 0x00, 0x00, 0x02};
    // The receiving callback builds a string from a bare character pointer, so the library has to
    // supply the missing terminator.
    b.Name = std::string(248, 'N'); // fills its bytes: no terminator
    TSimBtDevice away = Gauge();
    away.Address = {0x00, 0x19, 0xA1, 0x00, 0x00, 0x03};
    away.InRange = false;
    for (const TSimBtDevice &d : {a, b, away})
        Stack().AddDevice(d);

    const struct
    {
        const char *What;
        bool Completes;
        std::vector<int> Answers;
        int Asked;
    } cases[] = {
        {"ends by itself", true, {}, 0},
        {"stopped at the first ask", false, {0}, 1},
        {"stopped at the third ask", false, {1, 1, 0}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Stack().SetInquiry(c.Completes, 0);
        // An inquiry that ends by itself must end the wait on its own event:
        // a poll no loaded machine reaches keeps a late end from counting as
        // an ask. One that never ends is asked at every poll.
        Timings.Calls.InquiryPollMs = c.Completes ? 60000 : 20;
        TInquiryLog log;
        log.Answers = c.Answers;
        Tarnlink::Inquiry(log.User(), &TInquiryLog::Found_, &TInquiryLog::Continue_, Timings);
        EXPECT_EQ(log.Asked, c.Asked);
        ASSERT_EQ(log.Found.size(), 3u);
        EXPECT_EQ(log.Found[0], std::make_pair(a.Address, a.Name));
        EXPECT_EQ(log.Found[1], std::make_pair(a.Address, a.Name));
        EXPECT_EQ(log.Found[2], std::make_pair(b.Address, b.Name));
        // The stack is told to stop exactly once in every row, also when the inquiry ended by
        // itself.
        EXPECT_EQ(Only(Stack().Calls(), "StopInquiry").size(), 1u);
        // Clears only the recorded calls, so that each row counts its own stop while the devices
        // stay in place.
        Stack().ClearCalls();
    }
}

// Of 300 answers the first 255 are kept and the rest dropped; later answers must not push out
// earlier ones. The last one kept is number 254, as counting starts at 0.
TEST_F(TarnlinkClasses, InquiryKeepsTheFirst255Answers)
{
    for (int i = 0; i < 300; ++i) {
        TSimBtDevice d = Gauge();
        // The index needs two bytes to keep the addresses distinct: 299 becomes 01 2B.
        d.Address = {0x00, 0x19, 0x00, 0x00, std::uint8_t(i >> 8), std::uint8_t(i)};
        d.Name = "Gauge " + std::to_string(i);
        Stack().AddDevice(d);
    }
    TInquiryLog log;
    Tarnlink::Inquiry(log.User(), &TInquiryLog::Found_, &TInquiryLog::Continue_, Timings);
    ASSERT_EQ(log.Found.size(), 255u);
    EXPECT_EQ(log.Found.back().second, "Gauge 254");
}

// Pairing first reads the stack's list of remote devices. If the address is missing there, or the
// list cannot be read, an inquiry runs before the bond request. The request goes out even when the
// inquiry did not find the device, and the stack's own result, such as 3 or 7, is what the caller
// gets.
TEST_F(TarnlinkClasses, BondLearnsAnUnknownDeviceByInquiryFirst)
{
    const std::uint8_t *address = Bd(GaugeAddress).Bytes;
    const Wbt::TBdAddr bd = Bd(GaugeAddress);
    (void)address;
    const struct
    {
        const char *What;
        bool Known;
        bool InRange;
        bool ListFails;
        const char *Pin;
        std::int32_t Result;
        bool Inquiry;
    } cases[] = {
        {"known", true, true, false, "1234", 0, false},
        {"unknown, answers", false, true, false, "1234", 0, true},
        {"known list unreadable", true, true, true, "1234", 0, true},
        {"unknown, away", false, false, false, "1234", 3, true},
        {"wrong PIN", true, true, false, "9999", 7, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Stack().Reset();
        TSimBtDevice d = Gauge();
        d.Known = c.Known;
        d.InRange = c.InRange;
        d.Pin = "1234";
        // The code the simulated device gives for a wrong PIN, chosen to differ from the 3 of the
        // device that is away.
        d.BondFailure = 7;
        Stack().AddDevice(d);
        Stack().SetRemoteListFails(c.ListFails);
        EXPECT_EQ(Tarnlink::Bond(bd.Bytes, c.Pin, Timings), c.Result);
        // Copied before Bonded and UnBond are called, so that the bond request is still the last
        // entry.
        const std::vector<std::string> calls = Stack().Calls();
        EXPECT_EQ(calls.front(), "RemoteList 00 1F 00");
        EXPECT_EQ(Only(calls, "StartInquiry").size(), c.Inquiry ? 1u : 0u);
        EXPECT_EQ(calls.back(), std::string("Bond ") + GaugeText);
        EXPECT_EQ(Stack().LastPin(), c.Pin);
        EXPECT_EQ(Tarnlink::Bonded(bd.Bytes), c.Result == 0 ? 1 : 0);
        if (c.Result == 0) {
            EXPECT_EQ(Tarnlink::UnBond(bd.Bytes), 0);
            EXPECT_EQ(Tarnlink::Bonded(bd.Bytes), 0);
        }
    }
    // 0 stands for a successful pairing, so a missing address or PIN has to give something else.
    EXPECT_NE(Tarnlink::Bond(nullptr, "1234"), 0) << "no address is no pairing";
    EXPECT_NE(Tarnlink::Bond(bd.Bytes, nullptr), 0);
}

// A device is in range when a service discovery on it completes in time; no inquiry is needed. The
// local radio counts as present only if it both exists and is ready.
TEST_F(TarnlinkClasses, InRangeAndLocalRadio)
{
    TSimBtDevice near = Gauge();
    TSimBtDevice away = Gauge();
    away.Address = {1, 2, 3, 4, 5, 6};
    away.InRange = false;
    Stack().AddDevice(near);
    Stack().AddDevice(away);
    // The temporary made by Bd lives until the end of the full expression, so its bytes stay valid
    // throughout the call.
    EXPECT_EQ(Tarnlink::InRange(Bd(near.Address).Bytes, Timings), 1);
    EXPECT_EQ(Tarnlink::InRange(Bd(away.Address).Bytes, Timings), 0);
    EXPECT_EQ(Only(Stack().Calls(), "StartDiscovery"),
              (std::vector<std::string>{std::string("StartDiscovery ") + GaugeText + " all",
                                        "StartDiscovery 01:02:03:04:05:06 all"}));
    // A discovery that never completes: not in range once the wait is over.
    Stack().SetDiscovery(true, 5000);
    // The discovery takes 5000 against a wait of 200 ms. The shorter wait goes into a copy, which
    // leaves the fixture's timings as they were.
    TTarnlinkTimings brief = Timings;
    brief.Selection.DiscoveryWaitMs = 200;
    EXPECT_EQ(Tarnlink::InRange(Bd(near.Address).Bytes, brief), 0);
    Stack().SetDiscovery(true, 0);

    const struct
    {
        bool Radio, Ready;
        int Answer;
    } radios[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto &r : radios) {
        Stack().SetRadio(r.Radio);
        Stack().SetReady(r.Ready);
        EXPECT_EQ(Tarnlink::HasLocalDevice(), r.Answer) << r.Radio << r.Ready;
    }
}

// The receiver runs its hook inside the data callback but after releasing its own lock. Destroy is
// therefore called on the very thread whose callback it would otherwise wait for, and must return
// without waiting for itself.
TEST_F(TarnlinkClasses, DestroyFromInsideItsOwnCallbackStopsFurtherCallbacks)
{
    Stack().AddDevice(Gauge());
    TReceiver receiver;
    const TarnlinkHandle h = Tarnlink::Create(&TReceiver::Data_, &TReceiver::Event_, receiver.User(), Timings);
    ASSERT_NE(h, 0u);
    // TransportOpen answers 1 for success, unlike OpenCode, where success is 0.
    ASSERT_EQ(Tarnlink::TransportOpen(h, GaugeText), 1);
    std::atomic<bool> destroyed{false};
    receiver.OnDataHook = [&] {
        // The exchange lets only the first callback free the port, even if another one should get
        // through.
        if (!destroyed.exchange(true))
            Tarnlink::Destroy(h);
    };
    const std::uint8_t first[] = {'A'};
    const std::uint8_t later[] = {'B', 'C'};
    Stack().Send(GaugeAddress, first, 1);
    Stack().Send(GaugeAddress, later, 2);
    ASSERT_TRUE(Stack().WaitIdle());
    EXPECT_TRUE(destroyed);
    // Only the block whose callback freed the port arrives; "BC", sent after it, must not.
    EXPECT_EQ(receiver.TakenData(), "A");
    EXPECT_EQ(Stack().OpenLinks(), 0);
}

// The hook parks the callback until the test releases it, and Destroy, called from a second
// thread, may not return before that. A caller can therefore free whatever the callbacks use once
// Destroy is back.
TEST_F(TarnlinkClasses, DestroyWaitsForACallbackOnAnotherThread)
{
    Stack().AddDevice(Gauge());
    TReceiver receiver;
    std::mutex gate;
    std::condition_variable changed;
    bool inside = false, release = false;
    receiver.OnDataHook = [&] {
        std::unique_lock<std::mutex> lock(gate);
        inside = true;
        changed.notify_all();
        // The time limit lets the callback go on its own, so a failed check ends the test instead
        // of hanging it.
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
    };
    const TarnlinkHandle h = Tarnlink::Create(&TReceiver::Data_, &TReceiver::Event_, receiver.User(), Timings);
    ASSERT_EQ(Tarnlink::TransportOpen(h, GaugeText), 1);
    const std::uint8_t byte[] = {'x'};
    Stack().Send(GaugeAddress, byte, 1);
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return inside; }));
    }
    std::atomic<bool> returned{false};
    std::thread destroyer([&] {
        Tarnlink::Destroy(h);
        returned = true;
    });
    // Gives the other thread time to get into Destroy. On a slow machine a pause too short makes
    // the check weaker, but it cannot make it fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned) << "returned while the callback ran";
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
        changed.notify_all();
    }
    destroyer.join();
    EXPECT_TRUE(returned);
    // The port is gone: later data reaches nobody.
    receiver.OnDataHook = nullptr;
    Stack().Send(GaugeAddress, byte, 1);
    EXPECT_TRUE(Stack().WaitIdle());
    // Still only the first byte: the second was sent after the port had gone.
    EXPECT_EQ(receiver.TakenData(), "x");
}

// The mask reaches the caller unchanged. After a close from the far end the caller still closes
// its own side before opening the same handle again.
TEST_F(TarnlinkClasses, RemoteCloseReachesTheEventCallbackAndTheLinkOpensAgain)
{
    Stack().AddDevice(Gauge());
    TReceiver receiver;
    const TarnlinkHandle h = Tarnlink::Create(&TReceiver::Data_, &TReceiver::Event_, receiver.User(), Timings);
    ASSERT_EQ(Tarnlink::TransportOpen(h, GaugeText), 1);
    Stack().DropLink(GaugeAddress, 0x8018);
    ASSERT_TRUE(receiver.WaitUntil([&] { return !receiver.Events.empty(); }));
    // Exactly one entry is expected, so events that belong to the opening must not have been
    // passed on.
    EXPECT_EQ(receiver.Events, std::vector<std::uint32_t>{0x8018});
    Tarnlink::TransportClose(h);
    ASSERT_EQ(Tarnlink::TransportOpen(h, GaugeText), 1) << "a closed port opens again";
    EXPECT_EQ(Stack().OpenLinks(), 1);
    // The link is open at this point, so Destroy has to close it as well.
    Tarnlink::Destroy(h);
    EXPECT_EQ(Stack().OpenLinks(), 0);
    // Handle 0 is refused everywhere.
    Tarnlink::Destroy(0);
    EXPECT_EQ(Tarnlink::TransportOpen(0, GaugeText), 0);
    EXPECT_EQ(Tarnlink::TransportWrite(0, reinterpret_cast<const std::uint8_t *>("a"), 1), 0);
    EXPECT_EQ(Tarnlink::TransportClose(0), 0);
}
