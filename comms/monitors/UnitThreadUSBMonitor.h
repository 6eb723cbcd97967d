#pragma once
// The USB device monitor: every two seconds it lists the attached FTDI
// devices (publishing them in the FTDI device cache) and the maker's USB
// gauges, and works out which registered FTDI and maker-USB gauges are
// attached. The main window connects those through OnChange.
#include "comms/UnitCommsTimings.h"
#include "comms/links/UnitFTDIDeviceCache.h"
#include "platform/UnitD2xx.h"
#include "core/settings/UnitGaugeList.h"
#include "platform/UnitVostThread.h"

#include <QString>
#include <cstdint>
#include <functional>

class TThreadUSBMonitor : public TVostThread
{
public:
    // Suspended, Gauges empty; set the events, then Start.
    explicit TThreadUSBMonitor(const TUSBMonitorTimings &timings = {});
    ~TThreadUSBMonitor() override;

    // Run on the main thread: after a failed pass (the thread then ends),
    // and after every pass.
    std::function<void()> OnError;
    std::function<void()> OnChange;
    QString ErrorText;
    // After a pass: copies of the registered gauges found attached. Read it
    // in OnChange.
    TGaugeList Gauges;
    FT_DEVICE_LIST_INFO_NODE Nodes[FTDICacheSize];

protected:
    void Execute() override;

private:
    void RunPass();

    const TUSBMonitorTimings FTimings;
};
