/*
 * Watches in the background whether a handheld is attached and reports each change through
 * OnChange. Execute opens the remote connection and calls WatchFolder until it returns false, then
 * closes the connection, reports the handheld as detached and starts over. WatchFolder looks for
 * the handheld's folder, marks it as attached when found, and then keeps probing the link.
 */
#include "comms/handheld/UnitThreadMobileDetect.h"
#include "comms/UnitLogComms.h"

#include "platform/UnitRapi.h"

TThreadMobileDetect::TThreadMobileDetect(const TMobileDetectTimings &timings) : FTimings(timings)
{
    SetPriority(tpLower);
}

TThreadMobileDetect::~TThreadMobileDetect()
{
    TerminateAndWait();
}

void TThreadMobileDetect::SetConnected(bool value)
{
    // The exchange tells whether the value really changed, so finding the folder again after a
    // failed probe raises no second event.
    if (FConnected.exchange(value) == value)
        return;
    qCDebug(lcComms) << (value ? "Handheld attached" : "Handheld detached");
    if (OnChange)
        Synchronize([this] { OnChange(); });
}

// Threads here have no window message queue to serve, so there is nothing
// to pump between the remote calls.
void TThreadMobileDetect::Execute()
{
    SleepUnlessTerminated(FTimings.StartDelayMs);
    while (!Terminated()) {
        if (!RapiLoad()) {
            SleepUnlessTerminated(FTimings.NoLibraryMs);
            continue;
        }
        TRapiInit init;
        if (const std::int32_t started = CeRapiInitEx(init); !CeSucceeded(started)) {
            qCDebug(lcComms) << "Handheld connection not opened, result" << started;
            SleepUnlessTerminated(FTimings.InitFailedMs);
            CeRapiUninit();
            continue;
        }
        // The result stays a success when the wait runs out: the folder
        // search that follows then fails and ends the connection.
        for (int waited = 0; !Terminated() && init.Event && waited < FTimings.DetectInitWaitMs;
             waited += FTimings.InitWaitStepMs)
            if (init.Event->WaitFor(FTimings.InitWaitStepMs))
                break;
        if (!CeSucceeded(init.Result)) {
            CeRapiUninit();
            continue;
        }
        // True means search again over the same connection; false means the search could not start
        // or the thread is ending.
        while (!Terminated() && WatchFolder()) {
        }
        CeRapiUninit();
        SetConnected(false);
    }
}

bool TThreadMobileDetect::WatchFolder()
{
    TCeFindData data;
    const TCeHandle find = CeFindFirstFile(QString::fromLatin1(MobileDocumentsPattern), data);
    if (CeHandleInvalid(find))
        return false;
    bool found = data.FileName == QLatin1String(MobileFolderName);
    while (!found && CeFindNextFile(find, data))
        found = data.FileName == QLatin1String(MobileFolderName);
    CeFindClose(find);
    if (!found) {
        // Waits in steps of 10 ms so that termination is noticed early.
        for (int waited = 0; !Terminated() && waited < FTimings.FolderRetryMs; waited += 10)
            SleepUnlessTerminated(10);
        return true;
    }
    SetConnected(true);
    while (!Terminated()) {
        TCeKey key = 0;
        // Opening a key is only a test that the link still answers; nothing is read from it. After
        // a failure the next folder search decides whether the connection is lost.
        if (CeRegOpenKeyEx(CeHKeyLocalMachine, QStringLiteral("Software"), 0, CeKeyQueryValue, key) != 0) {
            qCInfo(lcComms) << "Handheld probe failed: looking for its folder again";
            return true;
        }
        CeRegCloseKey(key);
        for (int i = 0; i < 10 && !Terminated(); ++i)
            SleepUnlessTerminated(FTimings.ProbeStepMs);
    }
    return false;
}
