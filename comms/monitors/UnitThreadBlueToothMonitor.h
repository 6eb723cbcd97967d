#pragma once
// The presence monitor of the registered Bluetooth gauges: every five
// seconds a copy of the registered gauge list, in which the Bluetooth
// gauges are kept only when the detected stack confirms them present, is
// handed to the main window through OnUpdate.
#include "comms/UnitCommsTimings.h"
#include "core/settings/UnitGaugeList.h"
#include "platform/UnitVostThread.h"

#include <QString>
#include <functional>

class TThreadBlueToothMonitor : public TVostThread
{
public:
    // Suspended, Gauges empty; constantScan: the "ConstantScan" setting.
    // timings: the monitor's (BlueToothMonitor) and the stack objects'.
    explicit TThreadBlueToothMonitor(bool constantScan, const TCommsTimings &timings = {});
    ~TThreadBlueToothMonitor() override;

    std::function<void()> OnError;  // the monitor stopped; ErrorText
    std::function<void()> OnUpdate; // a check has finished; Gauges
    QString ErrorText;
    // After a check: the registered gauges of other kinds and the Bluetooth
    // gauges confirmed present. Read only inside OnUpdate.
    TGaugeList Gauges;
    const bool ConstantScan;

protected:
    void Execute() override;

private:
    void Check();

    const TCommsTimings FTimings;
};
