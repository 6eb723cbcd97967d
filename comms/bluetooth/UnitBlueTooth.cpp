/*
 * Chooses which Bluetooth stack serves the program and hides that choice behind one factory.
 * Detection asks the stacks in a fixed order and answers a kind number, which the factory switches
 * on. Nothing is remembered here between calls, so a radio switched on or off may change what the
 * next call answers. InitializeBlueToothStacks has to run before detection can find a stack, and
 * FinalizeBlueToothStacks undoes it in reverse order.
 */
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"

#include "comms/bluetooth/UnitBlueToothIVT.h"
#include "comms/bluetooth/UnitBlueToothMicrosoft.h"
#include "comms/bluetooth/UnitBlueToothToshiba.h"
#include "comms/bluetooth/UnitBlueToothWidcomm.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/text/UnitPerformance.h"

std::uint8_t DetectBlueToothStack()
{
    try {
        if (MicrosoftAvailable())
            return BlueToothStackMicrosoft;
        if (WidcommAvailable())
            return BlueToothStackWidcomm;
        if (IVTAvailable())
            return BlueToothStackIVT;
        if (ToshibaAvailable())
            return BlueToothStackToshiba;
    } catch (...) {
        // One throwing probe ends the search: if the Widcomm check raises, IVT and Toshiba are not
        // asked and the answer is 0.
        qCWarning(lcComms) << "Bluetooth stack detection failed:" << CurrentExceptionReason();
    }
    return BlueToothStackNone;
}

QString BlueToothStackName(std::uint8_t kind)
{
    using namespace LinkStrings;
    switch (kind) {
    case BlueToothStackMicrosoft: return LoadResStringCached(SBTStackMicrosoft);
    case BlueToothStackWidcomm: return LoadResStringCached(SBTStackWidcomm);
    case BlueToothStackIVT: return LoadResStringCached(SBTStackIVT);
    case BlueToothStackToshiba: return LoadResStringCached(SBTStackToshiba);
    default: return LoadResStringCached(SBTStackNone);
    }
}

std::unique_ptr<TBlueToothBase> CreateBlueToothStack(const TCommsTimings &timings)
{
    switch (DetectBlueToothStack()) {
    case BlueToothStackMicrosoft: return std::make_unique<TBlueToothMicrosoft>(timings.Microsoft);
    case BlueToothStackWidcomm: return std::make_unique<TBlueToothWidcomm>(timings.Widcomm);
    case BlueToothStackIVT: return std::make_unique<TBlueToothIVT>(timings.IVT, timings.ComPort);
    case BlueToothStackToshiba: return std::make_unique<TBlueToothToshiba>(timings.Toshiba, timings.ComPort);
    // Reached for kind 0, so the caller gets an exception and never a null pointer.
    default: throw Exception(LoadResStringCached(LinkStrings::SBTNoCapability));
    }
}

void InitializeBlueToothStacks(const TBlueToothTimings &timings)
{
    LoadMicrosoftStack(timings);
    LoadTarnlink(timings);
    LoadIVTStack(timings);
    LoadToshibaStack(timings);
}

void FinalizeBlueToothStacks()
{
    UnloadToshibaStack();
    UnloadIVTStack();
    UnloadTarnlink();
    UnloadMicrosoftStack();
}
