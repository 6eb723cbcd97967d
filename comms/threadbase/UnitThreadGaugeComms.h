#pragma once
// The base of every gauge download thread: one thread per connected gauge.
// The user interface steers it by two values (the state byte and the
// requested mode), reads a few locked values (the latest live reading, the
// start-up screen, logging values) and hears from it only through events
// run on the main thread with Synchronize.
//
// Owner's side:
//   auto t = CreateGaugeThread(gaugeId, typeId, mode);   // suspended
//   t->OnConnected = [..] { t->SetState(GaugeState::BatchList); };
//   ... t->Start();
//   ... t->Terminate(); t->WaitFor();   // WaitFor serves the thread's events
//
// Subclasses implement Execute and call TerminateAndWait() in their own
// destructor, before their members go.
#include "comms/UnitCommsTimings.h"
#include "comms/threadbase/UnitScreenAspen.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "platform/UnitResString.h"
#include "platform/UnitVostThread.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TGaugeItem;

// The latest live reading, copied whole under its lock.
struct TReadingRecord
{
    std::uint32_t Tick = 0; // tick count when published; a new Tick is a new reading
    double Value = 0;       // stored units
    QString Probe;
    std::uint8_t Units = 0;
    TReadingTypeSet ReadingType;
};

// The values of State; the user interface sets 1, 2 and 8.
namespace GaugeState {
inline constexpr std::uint8_t Poll = 0;
inline constexpr std::uint8_t BatchList = 1;
inline constexpr std::uint8_t Download = 2;    // headers, then readings
inline constexpr std::uint8_t Headers = 3;
inline constexpr std::uint8_t Readings = 4;
inline constexpr std::uint8_t Idle = 5;
inline constexpr std::uint8_t Live = 6;
inline constexpr std::uint8_t LeaveRemote = 7;
inline constexpr std::uint8_t Screen = 8;
} // namespace GaugeState

namespace GaugeMode {
inline constexpr std::uint8_t Download = 0;
inline constexpr std::uint8_t Live = 1;
} // namespace GaugeMode

// Connection kinds of a registered gauge (TGaugeItem::GaugeType).
namespace GaugeLink {
inline constexpr std::uint8_t BlueTooth = 0;
inline constexpr std::uint8_t RS232 = 1;
inline constexpr std::uint8_t Handheld = 2;
inline constexpr std::uint8_t FTDI = 3;
inline constexpr std::uint8_t USB = 4;
} // namespace GaugeLink

// Messages of the download threads (identifiers 12000-12099).
inline constexpr TResStringRec SInvalidGaugeType{12000, "SInvalidGaugeType", "Invalid gauge type"};
inline constexpr TResStringRec SStatusPolling{12001, "SStatusPolling", "Polling..."};
inline constexpr TResStringRec SStatusBatchList{12002, "SStatusBatchList", "Retrieving Batch List..."};
inline constexpr TResStringRec SStatusBatchHeaders{12003, "SStatusBatchHeaders", "Retrieving Batch Headers..."};
inline constexpr TResStringRec SStatusBatchReadings{12004, "SStatusBatchReadings", "Retrieving Batch Readings..."};
inline constexpr TResStringRec SGaugeNotRegistered{12005, "SGaugeNotRegistered", "The gauge is no longer registered"};
// The note of a batch whose download ended before the batch did.
inline constexpr TResStringRec SBatchCutShort{5400, "SBatchCutShort",
                                              "Cut short: the download ended before the end of this batch"};

class TThreadGaugeComms : public TVostThread
{
public:
    // Created suspended (always); State 0 for mode 0, 6 for mode 1.
    // timings: of the thread and of everything it builds to reach the gauge.
    TThreadGaugeComms(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                      const TCommsTimings &timings = {});
    ~TThreadGaugeComms() override;

    // Events: run on the main thread through Synchronize, only when set.
    // Set them before Start.
    std::function<void()> OnStatus;       // reads StatusText, StatusPercent
    std::function<void()> OnError;        // reads ErrorText
    std::function<void()> OnConnect;      // the link is open
    std::function<void()> OnDisconnect;   // left remote mode; BatchList emptied
    std::function<void()> OnConnected;    // the gauge answered as the expected model
    std::function<void()> OnBatchList;
    std::function<void()> OnBatchHeaders;
    std::function<void()> OnBatchReadings;
    std::function<void()> OnDataIncoming;
    std::function<void()> OnScreenWritten;

    // Written by the thread just before the matching event; read them in
    // the event handlers.
    QString StatusText;
    std::int32_t StatusPercent = -1; // -1: no progress bar
    QString ErrorText;

    const std::uint8_t Category;
    const std::int32_t GaugeKey;
    const TCommsTimings &Timings() const { return FTimings; }
    // Guarded by its own lock; the thread changes it only under that lock.
    TBatchList BatchList;

    std::uint8_t GetState() const;
    void SetState(std::uint8_t value);
    TReadingRecord GetLiveReading() const;
    void SetLiveReading(const TReadingRecord &value);
    void GetScreen(TScreenAspen &into) const;
    void SetScreen(const TScreenAspen &from);
    bool GetScreenEnabled() const;
    void SetScreenEnabled(bool value);
    bool GetScreenSupported() const;
    void SetScreenSupported(bool value);
    std::int32_t GetScreenHeight() const;
    void SetScreenHeight(std::int32_t value);
    std::uint8_t GetCurrentMode() const;
    std::uint8_t GetRequestedMode() const;
    void SetRequestedMode(std::uint8_t value);
    bool ModeChangePending() const;
    std::uint32_t GetLoggingInterval() const;
    void SetLoggingInterval(std::uint32_t value);
    std::uint32_t GetLastLogTick() const;
    void SetLastLogTick(std::uint32_t value);

    // Tracing is on when the first command-line argument is "-trace" (any
    // case); later arguments are not looked at.
    static bool TraceSwitch(const QStringList &arguments);
    // The program's arguments (QCoreApplication's unless set; tests set them).
    static void SetArguments(const QStringList &arguments);
    static bool TraceRequested();

protected:
    void DoStatus(const QString &text);
    void DoError(const QString &text);
    // Raises an event: only when assigned, always through Synchronize.
    void DoEvent(const std::function<void()> &event);

    // The mode switch at the top of each pass: when a mode change was
    // asked for, the state that the current mode leads to (fromDownload
    // when the current mode is 0, else fromLive), then the mode is taken.
    void SwitchMode(std::uint8_t fromDownload, std::uint8_t fromLive);
    // Ends a download step with its next state, unless the owner asked for
    // the start-up screen while the step ran: that request is served next
    // (the wizard that asked waits for it).
    void EndStep(std::uint8_t next);

    // Runs fn on the registered gauge under the gauge list's lock; raises
    // when the gauge is no longer registered. Keep nothing of it.
    void WithGauge(const std::function<void(TGaugeItem &)> &fn) const;

    // The message of an exception escaping a step.
    static QString ExceptionText(const std::exception &e);

public:
    // Marks a batch whose download ended before its end: its note says so
    // (once), so that it is never taken for the whole batch, also once
    // saved. Rows and counts stay as read.
    static void MarkCutShort(TBatchItem &batch);
    static bool IsCutShort(const TBatchItem &batch);

protected:

private:
    const TCommsTimings FTimings;
    mutable std::mutex FStateLock;
    mutable std::mutex FModeLock;
    mutable std::mutex FLiveLock;
    mutable std::mutex FScreenLock;
    mutable std::mutex FScreenEnabledLock;
    mutable std::mutex FScreenSupportedLock;
    mutable std::mutex FScreenHeightLock;
    mutable std::mutex FLoggingIntervalLock;
    mutable std::mutex FLastLogTickLock;

    std::uint8_t FState = GaugeState::Poll;
    std::uint8_t FRequestedMode;
    std::uint8_t FCurrentMode;
    TReadingRecord FLiveReading;
    std::unique_ptr<TScreenAspen> FScreen;
    bool FScreenEnabled = false;
    bool FScreenSupported = false;
    std::int32_t FScreenHeight = 0;
    std::uint32_t FLoggingInterval = 0;
    std::uint32_t FLastLogTick = 0;
};
