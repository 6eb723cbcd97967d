/*
 * Runs Bluetooth inquiries on a worker thread, with FState as the gate between requesters and the
 * loop. Execute sets the state to 1 itself, so a first search starts at once, then idles while it
 * is 0. Search fills Found, strips it down to known gauge types and reports through synchronized
 * events.
 */
#include "comms/monitors/UnitThreadBlueToothSearch.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"

#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/text/UnitPerformance.h"

TThreadBlueToothSearch::TThreadBlueToothSearch(const TCommsTimings &timings) : FTimings(timings) {}

TThreadBlueToothSearch::~TThreadBlueToothSearch()
{
    // Execute uses this object's fields, so the thread must have ended before they are destroyed.
    TerminateAndWait();
}

void TThreadBlueToothSearch::SetState(std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(FStateLock);
    // A 1 is taken only from idle, while a 0 is accepted in either state.
    if (value == 0 || FState == 0)
        FState = value;
}

std::uint8_t TThreadBlueToothSearch::GetState() const
{
    std::lock_guard<std::mutex> lock(FStateLock);
    return FState;
}

void TThreadBlueToothSearch::Execute()
{
    SetState(1);
    while (!Terminated()) {
        if (GetState() == 0) {
            SleepUnlessTerminated(FTimings.BlueToothSearch.IdleMs);
            continue;
        }
        try {
            Search();
        } catch (...) {
            SetState(0);
            qCWarning(lcComms) << "Bluetooth search failed:" << CurrentExceptionReason();
            if (OnError) {
                ErrorText = CurrentExceptionReason();
                Synchronize([this] { OnError(); });
            }
            return;
        }
        SetState(0);
    }
}

void TThreadBlueToothSearch::Search()
{
    StatusText = LoadResStringCached(LinkStrings::SBTSearching);
    if (OnStatus)
        Synchronize([this] { OnStatus(); });
    {
        // The inner block destroys the stack object before the filtering and OnFinished.
        std::unique_ptr<TBlueToothBase> stack = CreateBlueToothStack(FTimings);
        stack->Inquiry(Found);
    }
    TGaugeTypeList &types = GaugeTypeList();
    // Runs backwards so that Delete(i) leaves the indexes still to be visited unchanged.
    for (int i = Found.Count() - 1; i >= 0; --i) {
        std::lock_guard<std::recursive_mutex> lock(types.LockObject());
        TGaugeItem *device = Found.GetItem(i);
        const int row = types.IndexOfDeviceName(device->Description);
        if (row < 0) {
            Found.Delete(i);
            continue;
        }
        device->GaugeTypeID = types.GetItem(row)->TypeId;
        device->AutoConnect = true;
    }
    if (OnFinished)
        Synchronize([this] { OnFinished(); });
}
