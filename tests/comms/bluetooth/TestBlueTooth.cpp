#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothIVT.h"
#include "comms/bluetooth/UnitBlueToothMicrosoft.h"
#include "comms/bluetooth/UnitBlueToothToshiba.h"
#include "comms/bluetooth/UnitBlueToothWidcomm.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "platform/UnitDateTime.h"
#include "tests/comms/GaugeThreadTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <dlfcn.h>
#include <set>
#include <gtest/gtest.h>

namespace TestBlueToothImpl {

// The control calls of one stand-in stack library (the copy the binding uses).
struct TStub
{
    // The pointers stay null when the library cannot be opened or lacks the function; Valid() has
    // to be checked before they are called.
    void (*Reset)() = nullptr;
    void (*SetRadio)(int) = nullptr;
    void (*SetValue)(int) = nullptr;
    int (*Counter)(int) = nullptr;

    TStub(const char *folder, const char *file)
    {
        const QByteArray path = QByteArray(folder) + '/' + file;
        // Opening a file that is already loaded gives the same library again, so the switches set
        // here are the ones the binding sees, and the counters read here are the ones its calls
        // moved. The handle is kept open, so this state outlives a single test.
        void *h = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return;
        Reset = reinterpret_cast<decltype(Reset)>(::dlsym(h, "stub_reset"));
        SetRadio = reinterpret_cast<decltype(SetRadio)>(::dlsym(h, "stub_set_radio"));
        SetValue = reinterpret_cast<decltype(SetValue)>(::dlsym(h, "stub_set_value"));
        Counter = reinterpret_cast<decltype(Counter)>(::dlsym(h, "stub_counter"));
    }
    bool Valid() const { return Reset && SetRadio && SetValue && Counter; }
};

bool WaitUntil(const std::function<bool()> &condition)
{
    return GaugeThreadTest::WaitUntil(condition, 5000);
}

QString CreateError()
{
    try {
        // The returned stack is dropped at once; only the exception is of interest.
        CreateBlueToothStack();
    } catch (const VostBlueToothException &) {
        // Caught ahead of the general type and turned into a marker, so a test that expects a
        // plain message fails if this type is raised instead.
        return QStringLiteral("(VostBlueToothException)");
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

class BlueToothStacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a poll every 2 ms, the 10 ms sleeps in the tests leave time for several polls.
        Quick.RadioPollMs = 2;
        for (TStub *s : {&Ms, &Tarnlink, &Ivt, &Toshiba}) {
            // Checked first, because Reset would otherwise be called through a null pointer.
            ASSERT_TRUE(s->Valid());
            s->Reset();
        }
        // Set before Start, since the version decides at loading time whether the binding keeps
        // the library.
        Ivt.SetValue(0x5000); // version 0.80
        Start(TESSALY_STUB_BT_FULL);
    }
    void TearDown() override
    {
        FinalizeBlueToothStacks();
        SetBlueToothLibraryFolder(QString());
    }
    void Start(const char *folder)
    {
        // The folder has to be known before the bindings start, as they load their libraries from
        // it.
        SetBlueToothLibraryFolder(QString::fromUtf8(folder));
        InitializeBlueToothStacks(Quick);
    }
    void Restart(const char *folder)
    {
        // The bindings are taken down first so that the start-up checks run afresh with the values
        // set since.
        FinalizeBlueToothStacks();
        Start(folder);
    }

    TStub Ms{TESSALY_STUB_BT_FULL, "libirprops.so"};
    TStub Tarnlink{TESSALY_STUB_BT_FULL, "libtarnlink.so"};
    TStub Ivt{TESSALY_STUB_BT_FULL, "libbtfunc.so"};
    TStub Toshiba{TESSALY_STUB_BT_FULL, "libtosbtapi.so"};
    TBlueToothTimings Quick;
};

} // namespace TestBlueToothImpl

using TestBlueToothImpl::BlueToothStacks;
using TestBlueToothImpl::CreateError;
using TestBlueToothImpl::TStub;
using TestBlueToothImpl::WaitUntil;

TEST_F(BlueToothStacks, DetectionPrefersMicrosoftThenWidcommThenIVTThenToshiba)
{
    EXPECT_TRUE(MicrosoftBinding().Loaded());
    EXPECT_TRUE(WidcommBinding().Loaded());
    EXPECT_TRUE(IVTBinding().Loaded());
    EXPECT_TRUE(ToshibaBinding().Loaded());
    // Loaded but no radio yet: not detected.
    QThread::msleep(10);
    EXPECT_EQ(DetectBlueToothStack(), 0);
    EXPECT_EQ(CreateError(), QString::fromUtf8("There is no Bluetooth\u00AE wireless capablilty available."));

    // Each row gives the four radios and the kind that must win. In {0, 1, 1, 1, 2} three radios
    // are on and Widcomm, kind 2, comes first; {1, 0, 0, 1, 1} shows that Microsoft wins without
    // its neighbours. The last row turns all of them off again.
    const struct
    {
        int Ms, Widcomm, Ivt, Toshiba;
        std::uint8_t Kind;
    } cases[] = {
        {0, 0, 0, 1, 4}, {0, 0, 1, 1, 3}, {0, 1, 1, 1, 2}, {1, 1, 1, 1, 1},
        {1, 0, 0, 1, 1}, {0, 1, 0, 0, 2}, {0, 0, 1, 0, 3}, {0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        Ms.SetRadio(c.Ms);
        Tarnlink.SetRadio(c.Widcomm);
        Ivt.SetRadio(c.Ivt);
        Toshiba.SetRadio(c.Toshiba);
        // A radio change is noticed only at a later poll. Without waiting for all four, detection
        // could still answer for the row before.
        ASSERT_TRUE(WaitUntil([&] {
            return MicrosoftAvailable() == bool(c.Ms) && WidcommAvailable() == bool(c.Widcomm) &&
                   IVTAvailable() == bool(c.Ivt) && ToshibaAvailable() == bool(c.Toshiba);
        }));
        EXPECT_EQ(DetectBlueToothStack(), c.Kind);
        // With no stack there is nothing to create; CreateBlueToothStack raises an error then, as
        // checked above.
        if (c.Kind == 0)
            continue;
        auto stack = CreateBlueToothStack();
        ASSERT_TRUE(stack);
        EXPECT_FALSE(stack->GetConnected());
        EXPECT_EQ(stack->GetAddress(), 0u);
        // Indexed by kind, so the entry for kind 0 is only a filler.
        const bool rightClass[] = {false, dynamic_cast<TBlueToothMicrosoft *>(stack.get()) != nullptr,
                                   dynamic_cast<TBlueToothWidcomm *>(stack.get()) != nullptr,
                                   dynamic_cast<TBlueToothIVT *>(stack.get()) != nullptr,
                                   dynamic_cast<TBlueToothToshiba *>(stack.get()) != nullptr};
        EXPECT_TRUE(rightClass[c.Kind]);
    }
}

TEST_F(BlueToothStacks, IVTLibraryComesUpWithTheRadioAndGoesDownWithIt)
{
    Ivt.SetRadio(1);
    ASSERT_TRUE(WaitUntil([] { return IVTAvailable(); }));
    QThread::msleep(10); // more polls with the radio on change nothing
    EXPECT_EQ(Ivt.Counter(0), 1); // initialised once
    EXPECT_EQ(Ivt.Counter(2), 1); // connection notices registered once
    Ivt.SetRadio(0);
    // The counters are read as soon as the stack stops being available, so the take-down must be
    // complete by then.
    ASSERT_TRUE(WaitUntil([] { return !IVTAvailable(); }));
    EXPECT_EQ(Ivt.Counter(3), 1);
    EXPECT_EQ(Ivt.Counter(1), 1);
    // Shut-down with the radio on takes the library down too.
    Ivt.SetRadio(1);
    ASSERT_TRUE(WaitUntil([] { return IVTAvailable(); }));
    FinalizeBlueToothStacks();
    // Counter 1 stood at 1 after the radio went off; the second take-down, now by the shut-down,
    // makes it 2.
    EXPECT_EQ(Ivt.Counter(1), 2);
    EXPECT_FALSE(IVTBinding().Loaded());
    EXPECT_FALSE(IVTAvailable());
}

TEST_F(BlueToothStacks, StartUpChecksKeepUnsuitableLibrariesOut)
{
    // The low byte is the major number and the next byte the minor one: 0x4F00 is 0.79 and too
    // old, 0x5000 is 0.80 and just enough. 0x0001 is 1.0 and is accepted although it is the
    // smaller plain number, so the raw values must not be compared.
    const struct
    {
        int Version;
        bool Loaded;
    } versions[] = {{0x4E00, false}, {0x4F00, false}, {0x5000, true}, {0x0001, true}, {0x0000, false}};
    for (const auto &v : versions) {
        SCOPED_TRACE(v.Version);
        Ivt.SetValue(v.Version);
        Restart(TESSALY_STUB_BT_FULL);
        EXPECT_EQ(IVTBinding().Loaded(), v.Loaded);
    }
    Toshiba.SetValue(5); // the library refuses to open
    // The radio is on, so only the failed opening can explain why the stack is missing.
    Toshiba.SetRadio(1);
    Restart(TESSALY_STUB_BT_FULL);
    EXPECT_FALSE(ToshibaBinding().Loaded());
    // Gives the polling time to run, so that a stack turning up late would be caught.
    QThread::msleep(10);
    EXPECT_FALSE(ToshibaAvailable());
    EXPECT_EQ(DetectBlueToothStack(), 0);
}

TEST_F(BlueToothStacks, AMissingEntryPointOrSdkLeavesTheStackOutWithoutFuss)
{
    // These are other files than the fixture's stubs and have state of their own, so they need
    // their own reset, radio and version.
    TStub ms{TESSALY_STUB_BT_PARTIAL, "libirprops.so"};
    TStub tarnlink{TESSALY_STUB_BT_PARTIAL, "libtarnlink.so"};
    TStub ivt{TESSALY_STUB_BT_PARTIAL, "libbtfunc.so"};
    TStub toshiba{TESSALY_STUB_BT_PARTIAL, "libtosbtapi.so"};
    for (TStub *s : {&ms, &tarnlink, &ivt, &toshiba}) {
        ASSERT_TRUE(s->Valid());
        s->Reset();
        s->SetRadio(1);
    }
    ivt.SetValue(0x5000);
    Restart(TESSALY_STUB_BT_PARTIAL);
    EXPECT_FALSE(MicrosoftBinding().Loaded()); // one of eleven missing
    EXPECT_FALSE(WidcommBinding().Loaded());   // no SDK library beside Tarnlink
    EXPECT_TRUE(IVTBinding().Loaded());        // only the optional one missing
    EXPECT_FALSE(ToshibaBinding().Loaded());   // radio query missing
    ASSERT_TRUE(WaitUntil([] { return IVTAvailable(); }));
    EXPECT_EQ(DetectBlueToothStack(), 3);

    QTemporaryDir empty;
    // The encoded name is a temporary that lives until the end of this statement, long enough
    // because Start turns it into a QString.
    Restart(QFile::encodeName(empty.path()).constData());
    QThread::msleep(10);
    EXPECT_FALSE(MicrosoftBinding().Loaded() || WidcommBinding().Loaded() || IVTBinding().Loaded() ||
                 ToshibaBinding().Loaded());
    EXPECT_EQ(DetectBlueToothStack(), 0);
    EXPECT_EQ(BlueToothStackName(DetectBlueToothStack()), QString::fromUtf8("No Bluetooth\u00AE"));
}

TEST(BlueToothNames, NamePerKindAndVersionTexts)
{
    const char *names[] = {"No Bluetooth\u00AE", "Microsoft Bluetooth\u00AE", "Widcomm Bluetooth\u00AE",
                           "IVT Bluetooth\u00AE", "Toshiba Bluetooth\u00AE"};
    for (std::uint8_t kind = 0; kind < 5; ++kind)
        EXPECT_EQ(BlueToothStackName(kind), QString::fromUtf8(names[kind]));
    // A kind outside the table gets the name for no stack.
    EXPECT_EQ(BlueToothStackName(9), QString::fromUtf8(names[0]));

    EXPECT_EQ(IVTVersionText(0x4F00), QStringLiteral("0.79"));
    // The upper half, 0x1234, is ignored; 0x50 is 80 and 0x01 is 1, which gives 1.80.
    EXPECT_EQ(IVTVersionText(0x12345001), QStringLiteral("1.80"));
    // Up to four fields are compared as numbers, with dot or comma between them. Missing or empty
    // fields count as 0, so "1..1" equals "1.0.1", and a fifth field is ignored. "2" comes before
    // "10", which a comparison as text would get wrong.
    const struct
    {
        const char *A, *B;
        int Order;
    } cases[] = {
        {"0.79", "0.79", 0},         {"0.80", "0.79", 1},       {"0.78", "0.79", -1},
        {"1.6.1.4", "1.6.1.4", 0},   {"1,6,2,0", "1.6.1.4", 1}, {"1.6", "1.6.0.0", 0},
        {"1.6.1.4.9", "1.6.1.4", 0}, {"", "0.0.0.0", 0},        {"1..1", "1.0.1", 0},
        {"2", "10", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareVersionText(QString::fromLatin1(c.A), QString::fromLatin1(c.B)), c.Order)
            << c.A << " vs " << c.B;
}

namespace TestBlueToothImpl {

// A stack whose answers the test sets, recording what the check asked.
class TFakeStack : public TBlueToothBase
{
public:
    // Standing still, so a time stamped during a check can be compared for equality.
    TDateTime Clock = EncodeDateTime(2026, 12, 17, 10, 0, 0, 0);
    std::set<std::uint64_t> InRangeAddresses;
    std::set<std::uint64_t> BondRaises;
    QStringList Calls;

    bool InRange(std::uint64_t address) override
    {
        Calls.append(QStringLiteral("InRange %1").arg(address));
        return InRangeAddresses.count(address) > 0;
    }
    bool Bond(const QString &pin, std::uint64_t address) override
    {
        Calls.append(QStringLiteral("Bond %1 %2").arg(pin).arg(address));
        // The call is recorded before raising, so a failed pairing still shows in Calls.
        if (BondRaises.count(address))
            throw VostBlueToothException(QStringLiteral("Bluetooth\u00AE Error: (Unable to authenticate)"));
        return false; // the result does not matter
    }
    void UnBond(std::uint64_t address) override { Calls.append(QStringLiteral("UnBond %1").arg(address)); }

protected:
    TDateTime CurrentTime() const override { return Clock; }
};

struct TGaugeSpec
{
    std::int32_t Id;
    std::uint8_t Type;
    bool AutoConnect;
    double MinutesAgo;
    bool Authenticate = false;
};

void Fill(TGaugeList &list, std::initializer_list<TGaugeSpec> specs, TDateTime now)
{
    for (const TGaugeSpec &s : specs) {
        TGaugeItem *g = list.Add();
        g->GaugeID = s.Id;
        g->GaugeType = s.Type;
        g->AutoConnect = s.AutoConnect;
        // Gauge 7 gets 0xA07, which appears as 2567 in the recorded calls.
        g->Address = 0xA00 + static_cast<std::uint64_t>(s.Id);
        // Times are counted in days, and a day has 1440 minutes.
        g->LastSeen = now - s.MinutesAgo / 1440.0;
        g->Authenticate = s.Authenticate;
        // arg() replaces every %1 at once, so gauge 6 gets the PIN "6666".
        g->PinCode = QStringLiteral("%1%1%1%1").arg(s.Id);
    }
}

QList<std::int32_t> Ids(const TGaugeList &list)
{
    QList<std::int32_t> ids;
    for (int i = 0; i < list.Count(); ++i)
        ids.append(list.GetItem(i)->GaugeID);
    return ids;
}

} // namespace TestBlueToothImpl

using TestBlueToothImpl::Fill;
using TestBlueToothImpl::Ids;
using TestBlueToothImpl::TFakeStack;

TEST(BlueToothCheckGauges, OtherKindsUntouchedAndNeverProbed)
{
    TFakeStack stack;
    TGaugeList list;
    // Types 1 to 4 are left alone whatever their other fields say: gauge 3 is not set to connect
    // and was seen just now, yet it stays.
    Fill(list, {{1, 1, true, 5}, {2, 3, true, 5}, {3, 4, false, 0}, {4, 2, true, 9}}, stack.Clock);
    int asked = 0;
    stack.CheckGauges(list, [&] { ++asked; return true; });
    EXPECT_TRUE(stack.Calls.isEmpty());
    EXPECT_EQ(Ids(list), (QList<std::int32_t>{1, 2, 3, 4}));
    // The callback is asked once for each of these gauges too, which matters when counting asks to
    // find a stopping point.
    EXPECT_EQ(asked, 4);
    // An empty callback means go on.
    stack.CheckGauges(list, {});
    EXPECT_EQ(list.Count(), 4);
}

TEST(BlueToothCheckGauges, ProbesDueAutoConnectGaugesLastToFirstAndKeepsThoseInRange)
{
    TFakeStack stack;
    TGaugeList list;
    Fill(list,
         {
             {1, 0, true, 5, true},  // probed with its PIN, in range: stays
             {2, 0, false, 5},       // not set to connect: dropped unprobed
             {3, 0, true, 1.0},      // seen exactly a minute ago: dropped unprobed
             {4, 1, true, 5},        // RS-232: stays
             {5, 0, true, 1.5},      // probed (unbond first), out of range: dropped
             {6, 0, true, 61, true}, // bond raises: dropped, the check goes on
             {7, 0, true, 2},        // probed, in range: stays
         },
         stack.Clock);
    stack.InRangeAddresses = {0xA01, 0xA07};
    stack.BondRaises = {0xA06};
    TGaugeList &registered = GaugeList();
    {
        std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
        registered.Clear();
        // Gauge 1 is left out on purpose: it will be found in range, and the check has to cope
        // with its absence here.
        TGaugeItem *g = registered.Add();
        g->GaugeID = 7;
        g->LastSeen = 1;
        g = registered.Add();
        g->GaugeID = 5;
        g->LastSeen = 1;
    }
    stack.CheckGauges(list, {});
    EXPECT_EQ(Ids(list), (QList<std::int32_t>{1, 4, 7}));
    // The list is walked from its end, so removing an entry does not shift those still to come.
    // Gauges with Authenticate set are bonded, the others unbonded, before the probe. Gauge 6 has
    // no InRange call because its bonding raised an error, and gauges 2, 3 and 4 leave no trace.
    EXPECT_EQ(stack.Calls, (QStringList{
                               "UnBond 2567", "InRange 2567",       // 7
                               "Bond 6666 2566",                    // 6
                               "UnBond 2565", "InRange 2565",       // 5
                               "Bond 1111 2561", "InRange 2561",    // 1
                           }));
    std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
    EXPECT_EQ(registered.FindByGaugeID(7)->LastSeen, stack.Clock);
    EXPECT_EQ(registered.FindByGaugeID(5)->LastSeen, 1.0); // not found: unchanged
    // This list is shared by the whole program; emptied so that later tests do not find these
    // gauges.
    registered.Clear();
}

TEST(BlueToothCheckGauges, StoppingDropsTheUnconfirmedBlueToothGauges)
{
    // Stop before the first gauge, and stop between pairing and the probe.
    const struct
    {
        int StopAtAsk;
        QList<std::int32_t> Left;
        int Probes;
    } cases[] = {
        {1, {2, 4}, 0},       // only the other kinds stay
        {2, {2, 4}, 0},       // stop right after pairing gauge 5: it goes too
        {4, {2, 4, 5}, 1},    // gauge 5 confirmed, stop at gauge 3
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.StopAtAsk);
        TFakeStack stack;
        // All three Bluetooth gauges would be found, so only the stop can remove them.
        stack.InRangeAddresses = {0xA05, 0xA03, 0xA01};
        TGaugeList list;
        Fill(list, {{1, 0, true, 5}, {2, 1, true, 5}, {3, 0, true, 5}, {4, 3, true, 5}, {5, 0, true, 5}},
             stack.Clock);
        int asked = 0;
        // True means go on. The answer turns false at the chosen ask and stays false.
        stack.CheckGauges(list, [&] { return ++asked < c.StopAtAsk; });
        EXPECT_EQ(Ids(list), c.Left);
        // Only probes are counted: when the stop comes at ask 2, gauge 5 has already been unbonded
        // but not looked for.
        EXPECT_EQ(stack.Calls.filter(QStringLiteral("InRange")).size(), c.Probes);
    }
}
