/*
 * Periodically copies the registered gauge list, narrows it to the gauges that are present and
 * reports it through OnUpdate. Execute keeps the timing and Check does one pass. A failing
 * Bluetooth stack costs only that pass its Bluetooth gauges, while an exception that leaves Check
 * ends the thread after OnError.
 */
#include "comms/monitors/UnitThreadBlueToothMonitor.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"

#include "comms/bluetooth/UnitBlueTooth.h"
#include "core/settings/UnitGaugeManage.h"

namespace UnitThreadBlueToothMonitorImpl {

void DropBlueToothGauges(TGaugeList &list)
{
    // Runs backwards because a deletion moves the later items down, and a forward loop would skip
    // one.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list.GetItem(i)->GaugeType == 0)
            list.Delete(i);
}

} // namespace UnitThreadBlueToothMonitorImpl

TThreadBlueToothMonitor::TThreadBlueToothMonitor(bool constantScan, const TCommsTimings &timings)
    : ConstantScan(constantScan), FTimings(timings)
{
}

TThreadBlueToothMonitor::~TThreadBlueToothMonitor()
{
    // Must happen here, while the members that Execute uses still exist.
    TerminateAndWait();
}

void TThreadBlueToothMonitor::Execute()
{
    std::uint32_t lastCheck = 0;
    bool first = true;
    while (!Terminated()) {
        if (!SleepUnlessTerminated(FTimings.BlueToothMonitor.SleepMs))
            break;
        const std::uint32_t now = GetTickCount32();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 32. The first pass does not wait for the interval.
        if (!first && now - lastCheck <= static_cast<std::uint32_t>(FTimings.BlueToothMonitor.CheckIntervalMs))
            continue;
        first = false;
        lastCheck = now;
        try {
            Check();
        } catch (...) {
            qCWarning(lcComms) << "Bluetooth gauge monitor stopped:" << CurrentExceptionReason();
            if (OnError) {
                // Set before the call, so that OnError can read it on the main thread.
                ErrorText = CurrentExceptionReason();
                Synchronize([this] { OnError(); });
            }
            return;
        }
    }
}

void TThreadBlueToothMonitor::Check()
{
    using namespace UnitThreadBlueToothMonitorImpl;
    {
        TGaugeList &registered = GaugeList();
        std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
        // Works on a copy, so the list's lock is not held during the scan.
        Gauges.Assign(registered);
    }
    if (ConstantScan && DetectBlueToothStack() != 0) {
        try {
            std::unique_ptr<TBlueToothBase> stack = CreateBlueToothStack(FTimings);
            stack->CheckGauges(Gauges, [this] { return !Terminated(); });
        } catch (...) {
            qCInfo(lcComms) << "Bluetooth presence check failed:" << CurrentExceptionReason();
            DropBlueToothGauges(Gauges);
        }
    } else {
        DropBlueToothGauges(Gauges);
    }
    if (OnUpdate)
        Synchronize([this] { OnUpdate(); });
}
