/*
 * Polls for attached USB gauges on a worker thread. A pass copies the registered list into Gauges,
 * refreshes Nodes, then deletes from the copy whatever is not confirmed: the FTDI check lets type
 * 4 through, and the check against the maker's listing looks only at type 4. OnChange is
 * synchronized after both, so its handler sees the finished list. A pass that fails with a
 * std::exception ends the thread after OnError.
 */
#include "comms/monitors/UnitThreadUSBMonitor.h"
#include "platform/UnitLogPlatform.h"
#include "comms/UnitLogComms.h"

#include "comms/links/UnitFTDIDeviceCache.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "comms/ports/UnitFindVostrelDevice.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "platform/UnitTickCount.h"
#include "platform/UnitUsbInterface.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace UnitThreadUSBMonitorImpl {

const QString AspenMk4TypeId = QStringLiteral("VOSTREL_ASPEN_MK4");

// strnlen stops at the field size, so a field filled to its last byte without a terminator is not
// read past its end.
QString NodeText(const char *field, std::size_t size)
{
    return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Whether the node's description names a type row of this gauge's type.
bool NodeOfType(const FT_DEVICE_LIST_INFO_NODE &node, const QString &typeId)
{
    TGaugeTypeList &types = GaugeTypeList();
    // Held across both the lookup and the read of the row, because the index is good only while
    // the list stays unchanged.
    std::lock_guard<std::recursive_mutex> lock(types.LockObject());
    const int row = types.IndexOfAlias(NodeText(node.Description, sizeof node.Description));
    return row >= 0 && types.GetItem(row)->TypeId == typeId;
}

bool AspenMk4Type(const QString &typeId)
{
    TGaugeTypeList &types = GaugeTypeList();
    std::lock_guard<std::recursive_mutex> lock(types.LockObject());
    // A type list without this row makes the answer false, whatever typeId holds.
    const TGaugeTypeItem *row = types.Find(AspenMk4TypeId);
    return row && row->TypeId == typeId;
}

} // namespace UnitThreadUSBMonitorImpl

TThreadUSBMonitor::TThreadUSBMonitor(const TUSBMonitorTimings &timings) : FTimings(timings)
{
    std::memset(Nodes, 0, sizeof Nodes);
}

TThreadUSBMonitor::~TThreadUSBMonitor()
{
    TerminateAndWait();
}

void TThreadUSBMonitor::Execute()
{
    std::uint32_t lastPass = 0;
    bool first = true;
    while (!Terminated()) {
        if (!SleepUnlessTerminated(FTimings.SleepMs))
            break;
        const std::uint32_t now = GetTickCount32();
        // Unsigned subtraction keeps the interval right across the 32-bit wrap: lastPass FFFFFF00
        // and now 00000100 give 512 ms. The first pass skips the test because lastPass holds no
        // real time yet.
        if (!first && now - lastPass <= static_cast<std::uint32_t>(FTimings.PassIntervalMs))
            continue;
        first = false;
        // Taken before the pass, so the interval counts from start to start.
        lastPass = now;
        try {
            RunPass();
        } catch (const std::exception &e) {
            qCWarning(lcComms) << "USB device pass failed:" << e.what();
            if (OnError) {
                const auto *own = dynamic_cast<const Exception *>(&e);
                ErrorText = own ? own->Message() : QString::fromUtf8(e.what());
                Synchronize([this] { OnError(); });
            }
            return;
        }
    }
}

void TThreadUSBMonitor::RunPass()
{
    using namespace UnitThreadUSBMonitorImpl;
    if (!FTDILoaded())
        return;
    Gauges.Clear();
    {
        TGaugeList &registered = GaugeList();
        std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
        // Copied under the list's lock, which is released before the device calls below.
        Gauges.Assign(registered);
    }
    const FT_DWORD count = RefreshFTDIDeviceList(Nodes);

    // FTDI gauges: a node of the gauge's type with the gauge's serial number.
    // Only FTDI gauges can be attached this way: a gauge of another kind
    // that happens to carry a matching serial number is not reported.
    for (int i = Gauges.Count() - 1; i >= 0; --i) {
        const TGaugeItem *gauge = Gauges.GetItem(i);
        bool attached = false;
        for (FT_DWORD k = 0; k < count && !attached && gauge->GaugeType == 3; ++k)
            attached = NodeText(Nodes[k].SerialNumber, sizeof Nodes[k].SerialNumber) == gauge->USBID &&
                       NodeOfType(Nodes[k], gauge->GaugeTypeID);
        // Type 4 survives unconfirmed here because the next loop decides on it.
        if (!attached && gauge->GaugeType != 4)
            Gauges.Delete(i);
    }

    // Maker-USB gauges: an entry of the maker's listing with the serial number.
    auto table = std::make_unique<TUSBDeviceTable>();
    table->ProductId = VostrelUsbProductId;
    table->VendorId = VostrelUsbVendorId;
    USBInterfaceGetDevices(table.get());
    // The reported count is capped at the table's size so the loop cannot index beyond Entries.
    const std::uint32_t entries = std::min<std::uint32_t>(table->Count, USBDeviceTableEntries);
    for (int i = Gauges.Count() - 1; i >= 0; --i) {
        const TGaugeItem *gauge = Gauges.GetItem(i);
        if (gauge->GaugeType != 4)
            continue;
        bool attached = false;
        for (std::uint32_t k = 0; k < entries && !attached; ++k)
            attached = AspenMk4Type(gauge->GaugeTypeID) &&
                       USBTableText(table->Entries[k].SerialNumber, 128) == gauge->USBID;
        if (!attached)
            Gauges.Delete(i);
    }

    if (OnChange)
        Synchronize([this] { OnChange(); });
}
