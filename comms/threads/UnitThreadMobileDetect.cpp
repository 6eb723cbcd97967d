/*
 * Polls a handheld link from a background thread and turns the answers into one Connected flag.
 * Execute fetches the current probe at the start of a round, connects, waits for the folder, then
 * watches the link until it drops.
 */
#include "comms/threads/UnitThreadMobileDetect.h"

#include "comms/UnitLogComms.h"

#include <mutex>

namespace MobileDetectImpl {

std::mutex ProbeLock;
std::shared_ptr<IHandheldProbe> Probe;

} // namespace MobileDetectImpl

void SetHandheldProbe(std::shared_ptr<IHandheldProbe> probe)
{
    std::lock_guard lock(MobileDetectImpl::ProbeLock);
    MobileDetectImpl::Probe = std::move(probe);
}

std::shared_ptr<IHandheldProbe> HandheldProbe()
{
    std::lock_guard lock(MobileDetectImpl::ProbeLock);
    return MobileDetectImpl::Probe;
}

TThreadMobileDetect::TThreadMobileDetect()
{
    SetPriority(tpLower);
}

TThreadMobileDetect::~TThreadMobileDetect()
{
    // Execute uses FConnected and OnChange, so the thread must have ended before these members are
    // destroyed.
    TerminateAndWait();
}

void TThreadMobileDetect::SetConnected(bool value)
{
    if (FConnected.exchange(value) != value && OnChange)
        Synchronize([this] { OnChange(); });
}

void TThreadMobileDetect::Execute()
{
    if (!SleepUnlessTerminated(TMobileDetectTimings::StartDelayMs.load()))
        return;
    while (!Terminated()) {
        // This shared pointer keeps the probe alive if SetHandheldProbe replaces it meanwhile; the
        // new one is picked up in the next round.
        const auto probe = HandheldProbe();
        if (!probe) {
            SleepUnlessTerminated(100);
            continue;
        }
        try {
            if (!probe->Connect()) {
                SleepUnlessTerminated(1000);
                probe->Disconnect();
                continue;
            }
            while (!Terminated()) {
                if (!probe->HasCoatingsFolder()) {
                    if (Connected())
                        break; // it went away: end this connection
                    SleepUnlessTerminated(TMobileDetectTimings::SearchIntervalMs.load());
                    continue;
                }
                SetConnected(true);
                // A failed StillThere is no disconnect yet: the folder is looked for again, and if
                // found, Connected stays true without an event.
                while (!Terminated() && probe->StillThere())
                    SleepUnlessTerminated(TMobileDetectTimings::ProbeIntervalMs.load());
            }
        } catch (const std::exception &e) {
            qCInfo(lcComms) << "handheld detection failed:" << e.what();
        }
        probe->Disconnect();
        SetConnected(false);
    }
}
