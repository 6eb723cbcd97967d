// The gauge search and the presence monitor, through the stack factory:
// the scripted Tarnlink stands in for a stack that finds devices, and an
// empty library folder for a machine without Bluetooth.
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/bluetooth/UnitBlueToothToshiba.h"
#include "comms/bluetooth/UnitBlueToothWidcomm.h"
#include "comms/monitors/UnitThreadBlueToothMonitor.h"
#include "comms/monitors/UnitThreadBlueToothSearch.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "tests/common/TestMainThread.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "tests/sim/toshiba/UnitSimToshibaStack.h"
#include "tests/sim/widcomm/UnitFakeTarnlink.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

namespace TestBlueToothThreadsImpl {

bool ThreadsWaitUntil(const std::function<bool()> &condition)
{
    return GaugeThreadTest::WaitUntil(condition, 10000);
}

// Builds one inquiry result: six address bytes and a name field of 248 characters. The pair starts
// zeroed and the name is copied without its terminator, so a name may have at most 247 characters
// if a closing zero is to remain.
std::pair<std::array<std::uint8_t, 6>, std::array<char, 248>> FakeDevice(std::uint64_t address, const char *name)
{
    std::pair<std::array<std::uint8_t, 6>, std::array<char, 248>> d{};
    const auto bytes = WidcommAddressToBytes(address);
    std::copy(bytes.begin(), bytes.end(), d.first.begin());
    std::memcpy(d.second.data(), name, std::strlen(name));
    return d;
}

// Keeps the order of the list, so a result can be compared with a literal such as {1, 2, 4}. It
// takes no lock; the tests call it inside OnUpdate, on the list the monitor has just delivered.
QList<std::int32_t> GaugeIds(const TGaugeList &list)
{
    QList<std::int32_t> ids;
    for (int i = 0; i < list.Count(); ++i)
        ids.append(list.GetItem(i)->GaugeID);
    return ids;
}

// The stacks loaded from one folder: the scripted Tarnlink, the Toshiba
// stand-in, or none.
class BlueToothThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Quick.BlueTooth.RadioPollMs = 2;
        Quick.BlueToothMonitor.CheckIntervalMs = 20;
        Quick.BlueToothMonitor.SleepMs = 2;
        Quick.Toshiba.PollMs = 1;
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard<std::recursive_mutex> lock(types.LockObject());
        // The type list outlives the fixture, so the types are registered by the first test that
        // finds them missing and not again by the later ones.
        if (!types.Find(QStringLiteral("VOSTREL_ASPEN_MK4")))
            RegisterAllGaugeTypes(types);
    }
    void TearDown() override
    {
        // The order matters: the stacks are shut down while their library is still loaded, and the
        // fixture's own handle is closed last. Fake and Toshiba point into that library and must
        // not be used afterwards.
        FinalizeBlueToothStacks();
        SetBlueToothLibraryFolder(QString());
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        GaugeList().Clear();
        if (FLibrary)
            ::dlclose(FLibrary);
    }
    void LoadFakeTarnlink()
    {
        const QByteArray path = QByteArray(TESSALY_WIDCOMM_FAKE) + "/libtarnlink.so";
        // Loading a file that is already loaded yields the same image, so the state fetched here
        // is the one the stack works on when it loads the library from the same folder.
        FLibrary = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(FLibrary) << ::dlerror();
        auto state = reinterpret_cast<TFakeTarnlinkStateFn>(::dlsym(FLibrary, "FakeTarnlinkState"));
        ASSERT_TRUE(state);
        Fake = state();
        // Script and counters are cleared before the stack starts, so nothing left by an earlier
        // test is seen and no call of this one is lost.
        Fake->Reset();
        SetBlueToothLibraryFolder(QString::fromUtf8(TESSALY_WIDCOMM_FAKE));
        InitializeBlueToothStacks(Quick.BlueTooth);
        // Polled, because the stack need not be detected at the moment initialization returns.
        ASSERT_TRUE(ThreadsWaitUntil([] { return DetectBlueToothStack() == BlueToothStackWidcomm; }));
    }
    void LoadToshiba()
    {
        // The folder macro is joined to the file name by the compiler, so it has to be a string
        // literal.
        FLibrary = ::dlopen(TESSALY_TOSHIBA_STUBS "/libtosbtapi.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(FLibrary) << ::dlerror();
        auto state = reinterpret_cast<TSimToshibaStateFn>(::dlsym(FLibrary, "SimToshibaState"));
        ASSERT_TRUE(state);
        Toshiba = state();
        Toshiba->Reset();
        SetBlueToothLibraryFolder(QString::fromUtf8(TESSALY_TOSHIBA_STUBS));
        InitializeBlueToothStacks(Quick.BlueTooth);
        ASSERT_TRUE(ThreadsWaitUntil([] { return DetectBlueToothStack() == BlueToothStackToshiba; }));
    }
    void LoadNoStack()
    {
        SetBlueToothLibraryFolder(FEmpty.path());
        InitializeBlueToothStacks(Quick.BlueTooth);
        ASSERT_EQ(DetectBlueToothStack(), BlueToothStackNone);
    }
    // Registered gauges: (id, connection kind, connects automatically).
    void Register(std::initializer_list<std::tuple<std::int32_t, std::uint8_t, bool>> gauges)
    {
        // Held for the whole refill, so a thread that takes the same lock never sees a half-filled
        // list.
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        GaugeList().Clear();
        for (const auto &[id, kind, autoConnect] : gauges) {
            TGaugeItem *g = GaugeList().Add();
            g->GaugeID = id;
            g->GaugeType = kind;
            g->AutoConnect = autoConnect;
            // The address follows from the id: gauge 1 gets 0xA01, which is how the scripted
            // devices are matched to gauges.
            g->Address = 0xA00 + static_cast<std::uint64_t>(id);
            g->LastSeen = 1;
        }
    }

    TTestMainThread Main;
    TFakeTarnlinkState *Fake = nullptr;
    TSimToshibaState *Toshiba = nullptr;
    void *FLibrary = nullptr;
    QTemporaryDir FEmpty;
    TCommsTimings Quick;
};

} // namespace TestBlueToothThreadsImpl

using namespace TestBlueToothThreadsImpl;

TEST_F(BlueToothThreads, SearchKeepsTheDevicesNamedLikeAGaugeType)
{
    LoadFakeTarnlink();
    // Two of the four names should be kept: the first, and "vostrel rowan/1 7" despite its small
    // letters and the space in place of a hyphen. "Phone" names no gauge type, and "Vostrel" alone
    // is not enough.
    Fake->Devices = {FakeDevice(0x0019A1000001ull, "Vostrel-Aspen/4 0042"), FakeDevice(0x0019A1000002ull, "Phone"),
                     FakeDevice(0x0019A1000003ull, "vostrel rowan/1 7"), FakeDevice(0x0019A1000004ull, "Vostrel")};
    Fake->EndsAfterAsks = 1;
    TThreadBlueToothSearch search(Quick);
    QStringList events;
    QList<std::pair<std::uint64_t, QString>> found;
    search.OnStatus = [&] { events << search.StatusText; };
    search.OnFinished = [&] {
        events << QStringLiteral("finished");
        for (int i = 0; i < search.Found.Count(); ++i) {
            const TGaugeItem *g = search.Found.GetItem(i);
            EXPECT_TRUE(g->AutoConnect);
            found.append({g->Address, g->GaugeTypeID});
        }
    };
    search.Start();
    // The handlers append to events while the test waits, so the size is read through Main.Run, in
    // step with them.
    ASSERT_TRUE(ThreadsWaitUntil([&] { return Main.Run([&] { return events.size() == 2; }); }));
    EXPECT_EQ(events, QStringList({QStringLiteral("Searching for Vostrel gauges..."), QStringLiteral("finished")}));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].first, 0x0019A1000001ull);
    EXPECT_EQ(found[0].second, QStringLiteral("VOSTREL_ASPEN_MK4"));
    EXPECT_EQ(found[1].first, 0x0019A1000003ull);
    EXPECT_FALSE(found[1].second.isEmpty());
    ASSERT_TRUE(ThreadsWaitUntil([&] { return search.GetState() == 0; }));
    // Idle after its result, until terminated; a request while one is
    // pending is ignored, a reset is not.
    search.SetState(1);
    search.SetState(1);
    EXPECT_EQ(search.GetState(), 1);
    // The handlers refer to events and found, which are declared after search and so destroyed
    // before it. The thread therefore has to end before the test returns.
    search.Terminate();
    search.WaitFor();
    EXPECT_EQ(search.FatalException(), nullptr);
}

TEST_F(BlueToothThreads, SearchWithoutAStackReportsItAndEnds)
{
    LoadNoStack();
    TThreadBlueToothSearch search(Quick);
    bool finished = false;
    search.OnFinished = [&] { finished = true; };
    search.OnError = [] {};
    search.Start();
    // There is no Terminate before this wait: without a stack the thread has to end by itself, or
    // the test would hang here.
    search.WaitFor();
    EXPECT_FALSE(finished);
    EXPECT_EQ(search.ErrorText, QString::fromUtf8("There is no Bluetooth\u00AE wireless capablilty available."));
    EXPECT_EQ(search.GetState(), 0);
    // Without OnError (the wizard's way) it ends just the same.
    TThreadBlueToothSearch quiet(Quick);
    quiet.Start();
    quiet.WaitFor();
    EXPECT_TRUE(quiet.Finished());
}

TEST_F(BlueToothThreads, MonitorKeepsOtherKindsAndOnlyTheGaugesFound)
{
    LoadFakeTarnlink();
    Fake->Devices = {FakeDevice(0xA01, "Gauge")};
    Fake->EndsAfterAsks = 0;
    // Kind 0 is what the monitor checks by radio. Gauge 1 matches the device at 0xA01, gauge 3
    // would need 0xA03, which is not there, and gauges 2 and 4 are of other kinds and stay without
    // being looked for.
    Register({{1, 0, true}, {2, 1, false}, {3, 0, true}, {4, 3, true}});
    const struct
    {
        bool ConstantScan;
        QList<std::int32_t> Gauges;
        // Without the constant scan no inquiry is made, so even gauge 1, whose device is in range,
        // is left out.
        bool Inquired;
    } cases[] = {{true, {1, 2, 4}, true}, {false, {2, 4}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ConstantScan);
        // Discards the calls recorded so far, so an inquiry of the first case is not counted for
        // the second.
        Fake->TakeCalls();
        TThreadBlueToothMonitor monitor(c.ConstantScan, Quick);
        QList<QList<std::int32_t>> updates;
        monitor.OnUpdate = [&] { updates.append(GaugeIds(monitor.Gauges)); };
        monitor.Start();
        // Two updates are awaited, so a repeated check is seen to give the same list as the first.
        ASSERT_TRUE(ThreadsWaitUntil([&] { return Main.Run([&] { return updates.size() >= 2; }); }));
        monitor.Terminate();
        monitor.WaitFor();
        for (const auto &u : updates)
            EXPECT_EQ(u, c.Gauges);
        const auto calls = Fake->TakeCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("Inquiry")) > 0, c.Inquired);
    }
}

TEST_F(BlueToothThreads, MonitorWithoutAStackDropsTheBlueToothGauges)
{
    LoadNoStack();
    Register({{1, 0, true}, {2, 2, true}});
    TThreadBlueToothMonitor monitor(true, Quick);
    // Starts with an id that no gauge has, so that an update with an empty list would also end the
    // wait and then fail the comparison.
    QList<std::int32_t> last{-1};
    monitor.OnUpdate = [&] { last = GaugeIds(monitor.Gauges); };
    monitor.Start();
    ASSERT_TRUE(ThreadsWaitUntil([&] { return Main.Run([&] { return last != QList<std::int32_t>{-1}; }); }));
    monitor.Terminate();
    monitor.WaitFor();
    EXPECT_EQ(last, QList<std::int32_t>{2});
}

TEST_F(BlueToothThreads, TerminatingTheMonitorMidCheckLeavesNoUnconfirmedGauge)
{
    LoadFakeTarnlink();
    Fake->Devices = {FakeDevice(0xA01, "Gauge")};
    Fake->ContinuePauseMs = 2; // an inquiry that goes on while asked to
    Register({{1, 0, true}, {2, 1, true}});
    TThreadBlueToothMonitor monitor(true, Quick);
    QList<QList<std::int32_t>> updates;
    monitor.OnUpdate = [&] { updates.append(GaugeIds(monitor.Gauges)); };
    monitor.Start();
    // Waits until the inquiry has been asked more than twice whether to go on, so Terminate falls
    // in the middle of the check. The monitor's thread changes the counter, hence the lock.
    ASSERT_TRUE(ThreadsWaitUntil([&] {
        std::lock_guard<std::mutex> lock(Fake->Lock);
        return Fake->ContinueAsked > 2;
    }));
    monitor.Terminate();
    monitor.WaitFor();
    // Lets callbacks still queued for the main thread run before updates is read.
    Main.Drain();
    ASSERT_EQ(updates.size(), 1);
    // Gauge 1 is missing although its device is scripted, since the inquiry was cut short before
    // confirming it. Gauge 2 is of another kind and needs no confirmation.
    EXPECT_EQ(updates[0], QList<std::int32_t>{2});
}

TEST_F(BlueToothThreads, SearchAndMonitorThroughTheToshibaStack)
{
    LoadToshiba();
    auto device = [](std::uint8_t last, const char *name, const char *pin, bool present = true) {
        TSimToshibaDevice d;
        d.Address = ToshibaAddressToBytes(0xA00 + last);
        d.Name = name;
        d.Pin = pin;
        d.Present = present;
        return d;
    };
    {
        std::lock_guard<std::mutex> lock(Toshiba->Lock);
        // Only the first device should be found: the second has no gauge name, and the third has
        // one but is not present.
        Toshiba->Devices = {device(1, "Vostrel-Aspen/4 0042", ""), device(2, "Phone", ""),
                            device(3, "Vostrel-Aspen/4 0043", "", false)};
    }
    TThreadBlueToothSearch search(Quick);
    QList<std::uint64_t> found;
    bool finished = false;
    search.OnFinished = [&] {
        finished = true;
        for (int i = 0; i < search.Found.Count(); ++i)
            found.append(search.Found.GetItem(i)->Address);
    };
    search.Start();
    ASSERT_TRUE(ThreadsWaitUntil([&] { return Main.Run([&] { return finished; }); }));
    // Ends the search before the monitor starts to use the same stack.
    search.Terminate();
    search.WaitFor();
    EXPECT_EQ(found, QList<std::uint64_t>{0xA01});

    // Visited from the last: gauge 4 pairs with its PIN and answers, gauge
    // 3 pairs but is away, gauge 2 is a serial one, gauge 1 answers without
    // pairing and gets no PIN, not even the one last given for gauge 3.
    Register({{1, 0, true}, {2, 1, true}, {3, 0, true}, {4, 0, true}});
    {
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        for (int i = 0; i < GaugeList().Count(); ++i) {
            TGaugeItem *g = GaugeList().GetItem(i);
            // Every gauge has a PIN, but only 3 and 4 ask for authentication. An empty reply for
            // gauge 1 at the end therefore shows that this flag decides, not the presence of a
            // PIN.
            g->Authenticate = g->GaugeID == 3 || g->GaugeID == 4;
            g->PinCode = QStringLiteral("4321");
        }
    }
    {
        std::lock_guard<std::mutex> lock(Toshiba->Lock);
        Toshiba->Devices.push_back(device(4, "Vostrel-Aspen/4 0044", "4321"));
    }
    TThreadBlueToothMonitor monitor(true, Quick);
    // The first check is judged: one that begins before the monitor is
    // stopped ends early and drops the gauges it did not visit.
    QList<QList<std::int32_t>> updates;
    monitor.OnUpdate = [&] { updates.append(GaugeIds(monitor.Gauges)); };
    monitor.Start();
    ASSERT_TRUE(ThreadsWaitUntil([&] { return Main.Run([&] { return !updates.isEmpty(); }); }));
    monitor.Terminate();
    monitor.WaitFor();
    // Gauge 3 is the only one dropped: its device accepts the PIN but is not present, so pairing
    // alone does not count as being in range.
    EXPECT_EQ(updates.first(), QList<std::int32_t>({1, 2, 4}));
    std::lock_guard<std::mutex> lock(Toshiba->Lock);
    EXPECT_EQ(Toshiba->AutoReply[ToshibaAddressToBytes(0xA04)], "4321");
    EXPECT_EQ(Toshiba->AutoReply[ToshibaAddressToBytes(0xA03)], "4321");
    EXPECT_EQ(Toshiba->AutoReply[ToshibaAddressToBytes(0xA01)], "");
}
