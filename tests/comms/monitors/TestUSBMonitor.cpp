/*
 * Runs the USB monitor thread against a fake FTDI library, a fixture sysfs tree and seven
 * registered gauges, and checks which gauge IDs reach its change callback. The library, the USB
 * roots and the two gauge lists are shared by the whole process, so the fixture sets them before a
 * monitor starts, and TearDown takes the gauges and added types out again. A test hooks the
 * callbacks, starts the monitor and pumps main-thread events while they count. The callbacks
 * capture locals, so the monitor is waited for before a test returns.
 */
#include "tests/comms/FakeFtdiControl.h"
#include "platform/UnitComPortTable.h"
#include "platform/UnitD2xx.h"
#include "platform/UnitException.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "comms/monitors/UnitThreadUSBMonitor.h"
#include "platform/UnitUsbInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace TestUSBMonitorImpl {

// Pumps the main thread's events (the monitor's OnChange runs there) until
// the condition holds.
bool PumpUntil(const std::function<bool()> &condition)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the time, so one that already holds returns true without
    // pumping, and one that stays false ends after about 5 s instead of hanging the run.
    while (!condition()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

class USBMonitor : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs. The path of the fake has
    // to be set before LoadFTDILibrary, which loads from it.
    void SetUp() override
    {
        ASSERT_TRUE(Ftdi.Reset && Ftdi.Add && Ftdi.Unplug);
        Ftdi.Reset();
        SetD2xxLibraryFile(QStringLiteral(TESSALY_STUB_FAKE_FTDI));
        LoadFTDILibrary();
        ASSERT_TRUE(FTDILoaded());
        SetComPortTableFile(Dir.filePath(QStringLiteral("comports.txt")));
        SetUSBInterfaceRoots(QStringLiteral(TESSALY_FIXTURES "/sysfs-usb"), Dir.filePath(QStringLiteral("dev")));
        Quick.SleepMs = 1;
        Quick.PassIntervalMs = 3;
        {
            TGaugeTypeList &types = GaugeTypeList();
            // Held across Find and Add so that no other holder of the lock can add the same id in
            // between.
            std::lock_guard<std::recursive_mutex> lock(types.LockObject());
            for (const char *id : {"TEST_USB_ASPEN", "VOSTREL_ASPEN_MK4"}) {
                // A type that is already registered stays as it is and is not noted in AddedTypes,
                // so TearDown leaves it in place.
                if (types.Find(QString::fromLatin1(id)))
                    continue;
                TGaugeTypeItem *row = types.Add(QString::fromLatin1(id));
                AddedTypes.append(row->TypeId);
                // The alias equals the description the tests give serial FTA1, which ties that
                // device to this type.
                if (row->TypeId == QLatin1String("TEST_USB_ASPEN"))
                    row->Aliases = QStringList{QStringLiteral("Vostrel Test Aspen")};
            }
        }
        TGaugeList &registered = GaugeList();
        std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
        registered.Clear();
        // FTA1 stands in rows 1 and 5 with different gauge types, so matching by serial number
        // alone would show up as a wrong ID list.
        const struct
        {
            std::int32_t Id;
            std::uint8_t Type;
            const char *TypeId;
            const char *UsbId;
        } gauges[] = {
            {1, 3, "TEST_USB_ASPEN", "FTA1"},        // FTDI, attached, description known
            {2, 3, "TEST_USB_ASPEN", "FTB2"},        // attached, description of no type
            {3, 4, "VOSTREL_ASPEN_MK4", "AM4-000456"}, // maker USB, attached
            {4, 4, "VOSTREL_ASPEN_MK4", "AM4-999"},  // maker USB, not attached
            {5, 0, "TEST_USB_ASPEN", "FTA1"},        // Bluetooth: never reported
            {6, 4, "TEST_USB_ASPEN", "AM4-000123"},  // maker USB of another type
            {7, 3, "TEST_USB_ASPEN", "FTC3"},        // FTDI, not attached
        };
        for (const auto &g : gauges) {
            TGaugeItem *item = registered.Add();
            item->GaugeID = g.Id;
            item->GaugeType = g.Type;
            item->GaugeTypeID = QString::fromLatin1(g.TypeId);
            item->USBID = QString::fromLatin1(g.UsbId);
        }
    }
    void TearDown() override
    {
        SetUSBInterfaceRoots(QStringLiteral("/sys"), QStringLiteral("/dev"));
        {
            TGaugeList &registered = GaugeList();
            std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
            registered.Clear();
        }
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard<std::recursive_mutex> lock(types.LockObject());
        // Runs from the end because Delete moves the later rows down; counting upwards would skip
        // the row that slides into the freed place.
        for (int i = types.Count() - 1; i >= 0; --i)
            if (AddedTypes.contains(types.GetItem(i)->TypeId))
                types.Delete(i);
    }

    // Sorted so that the expected lists do not depend on the order in which the monitor adds
    // gauges.
    static QList<std::int32_t> Ids(const TGaugeList &list)
    {
        QList<std::int32_t> ids;
        for (int i = 0; i < list.Count(); ++i)
            ids.append(list.GetItem(i)->GaugeID);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TFakeFtdi Ftdi;
    QTemporaryDir Dir;
    QStringList AddedTypes;
    TUSBMonitorTimings Quick;
};

} // namespace TestUSBMonitorImpl

using TestUSBMonitorImpl::PumpUntil;
using TestUSBMonitorImpl::USBMonitor;

TEST_F(USBMonitor, ReportsAttachedFTDIAndMakerUSBGaugesAndPublishesTheCache)
{
    const int a = Ftdi.Add("FTA1", "Vostrel Test Aspen");
    const int b = Ftdi.Add("FTB2", "FT232R USB UART");
    TThreadUSBMonitor monitor(Quick);
    int changes = 0;
    QList<std::int32_t> reported;
    monitor.OnChange = [&] {
        ++changes;
        reported = Ids(monitor.Gauges);
    };
    monitor.Start();
    ASSERT_TRUE(PumpUntil([&] { return changes >= 1; }));
    EXPECT_EQ(reported, (QList<std::int32_t>{1, 3}));
    FT_DEVICE_LIST_INFO_NODE nodes[FTDICacheSize];
    std::uint32_t count = 0;
    GetFTDIDeviceList(nodes, count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(nodes[0].SerialNumber, "FTA1");
    EXPECT_STREQ(nodes[1].Description, "FT232R USB UART");

    // Unplugged: the count drops to 0 while the old nodes stay.
    Ftdi.Unplug(a);
    Ftdi.Unplug(b);
    // A pass that listed the devices before the unplugging may still deliver one change. Waiting
    // for two more makes the last one come from a pass that began afterwards.
    const int seen = changes;
    ASSERT_TRUE(PumpUntil([&] { return changes > seen + 1; }));
    EXPECT_EQ(reported, (QList<std::int32_t>{3}));
    GetFTDIDeviceList(nodes, count);
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(nodes[0].SerialNumber, "FTA1");
    // The monitor was declared before the locals its callback captures, so they are destroyed
    // first; the thread must have ended by then.
    monitor.Terminate();
    monitor.WaitFor();
}

TEST_F(USBMonitor, WithoutTheFTDILibraryNothingIsReported)
{
    SetD2xxLibraryFile(QStringLiteral("/nonexistent/libftdi1.so.2"));
    LoadFTDILibrary();
    ASSERT_FALSE(FTDILoaded());
    TThreadUSBMonitor monitor(Quick);
    int changes = 0;
    monitor.OnChange = [&] { ++changes; };
    monitor.Start();
    // Several passes' worth of time: none of them lists or reports.
    QElapsedTimer t;
    t.start();
    // 50 ms at 3 ms between passes is time for more than ten. Gauge 3 is attached by maker USB and
    // still must not be reported, so the missing library silences the whole pass, not just the
    // FTDI part.
    while (t.elapsed() < 50) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    monitor.Terminate();
    monitor.WaitFor();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(monitor.Gauges.Count(), 0);
    SetD2xxLibraryFile(QStringLiteral(TESSALY_STUB_FAKE_FTDI));
    LoadFTDILibrary();
}

TEST_F(USBMonitor, AFailedPassIsReportedThroughOnErrorAndEndsTheMonitor)
{
    Ftdi.Add("FTA1", "Vostrel Test Aspen");
    TThreadUSBMonitor monitor(Quick);
    int changes = 0;
    int errors = 0;
    QString text;
    monitor.OnChange = [&] {
        ++changes;
        throw Exception(QStringLiteral("handler failed"));
    };
    monitor.OnError = [&] {
        ++errors;
        text = monitor.ErrorText;
    };
    monitor.Start();
    // Terminate is not called: the exception thrown in OnChange has to end the thread by itself.
    // One change and one error then show that no further pass followed.
    ASSERT_TRUE(PumpUntil([&] { return monitor.Finished(); }));
    monitor.WaitFor();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(text, QStringLiteral("handler failed"));
}
