/*
 * Holds the process-wide set of D2XX entry points and the background thread that binds them.
 * InitializeFTDIInterface starts the thread, which calls LoadFTDILibrary once per interval until
 * FTDILoaded is true; callers then take a copy of the set with FTDIEntryPoints. BindingLock guards
 * the set and MonitorLock the thread pointer.
 */
#include "comms/ports/UnitFTDIInterface.h"
#include "comms/UnitLogComms.h"

#include "platform/UnitException.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/text/UnitPerformance.h"

#include <memory>
#include <mutex>

namespace UnitFTDIInterfaceImpl {

std::recursive_mutex BindingLock;
TD2xxEntryPoints EntryPoints;
std::unique_ptr<TThreadFTDIMonitor> Monitor;
std::mutex MonitorLock;

} // namespace UnitFTDIInterfaceImpl

bool FTDILoaded()
{
    std::lock_guard<std::recursive_mutex> lock(UnitFTDIInterfaceImpl::BindingLock);
    return UnitFTDIInterfaceImpl::EntryPoints.Complete();
}

void LoadFTDILibrary()
{
    std::lock_guard<std::recursive_mutex> lock(UnitFTDIInterfaceImpl::BindingLock);
    // Cleared first, so an incomplete load leaves the set empty and the monitor's next pass tries
    // again.
    UnitFTDIInterfaceImpl::EntryPoints = {};
    const TD2xxEntryPoints loaded = LoadD2xxLibrary();
    if (loaded.Complete())
        UnitFTDIInterfaceImpl::EntryPoints = loaded;
}

TD2xxEntryPoints FTDIEntryPoints()
{
    std::lock_guard<std::recursive_mutex> lock(UnitFTDIInterfaceImpl::BindingLock);
    return UnitFTDIInterfaceImpl::EntryPoints;
}

void RaiseFTDIError(FT_STATUS status)
{
    using namespace LinkStrings;
    // Indexed by the status value, so the order is fixed: status 4 gives SFTIoError. Entry 0 is
    // null and never read, because FT_OK returns before the lookup.
    static const TResStringRec *const texts[] = {
        nullptr,
        &SFTInvalidHandle,
        &SFTDeviceNotFound,
        &SFTDeviceNotOpened,
        &SFTIoError,
        &SFTInsufficientResources,
        &SFTInvalidParameter,
        &SFTInvalidBaudRate,
        &SFTNotOpenedForErase,
        &SFTNotOpenedForWrite,
        &SFTFailedToWrite,
        &SFTEepromReadFailed,
        &SFTEepromWriteFailed,
        &SFTEepromEraseFailed,
        &SFTEepromNotPresent,
        &SFTEepromNotProgrammed,
        &SFTInvalidArgs,
    };
    if (status == FT_OK)
        return;
    // The table has 17 entries, so status 16 is the last with its own text; 17 and above get the
    // general one.
    const TResStringRec &text = status < std::size(texts) ? *texts[status] : SFTError;
    qCDebug(lcComms) << "FTDI call failed with status" << status;
    throw Exception(LoadResStringCached(text));
}

TThreadFTDIMonitor::~TThreadFTDIMonitor()
{
    // Execute uses FTimings, so the thread has to end before the members are destroyed.
    TerminateAndWait();
}

void TThreadFTDIMonitor::Execute()
{
    while (!Terminated()) {
        if (!FTDILoaded())
            LoadFTDILibrary();
        SleepUnlessTerminated(FTimings.MonitorIntervalMs);
    }
}

void InitializeFTDIInterface(const TFTDITimings &timings)
{
    std::lock_guard<std::mutex> lock(UnitFTDIInterfaceImpl::MonitorLock);
    // A second call keeps the running monitor and ignores the new timings.
    if (UnitFTDIInterfaceImpl::Monitor)
        return;
    UnitFTDIInterfaceImpl::Monitor = std::make_unique<TThreadFTDIMonitor>(timings);
    UnitFTDIInterfaceImpl::Monitor->SetPriority(tpLowest);
    UnitFTDIInterfaceImpl::Monitor->Start();
}

void FinalizeFTDIInterface()
{
    std::unique_ptr<TThreadFTDIMonitor> monitor;
    {
        std::lock_guard<std::mutex> lock(UnitFTDIInterfaceImpl::MonitorLock);
        // Moved out under the lock but awaited outside it, so the lock is not held while the
        // thread finishes. A second call finds nothing to stop.
        monitor = std::move(UnitFTDIInterfaceImpl::Monitor);
    }
    if (monitor) {
        monitor->Terminate();
        monitor->WaitFor();
    }
}
