/*
 * Keeps the values that the owner and a gauge's download thread exchange, and carries the thread's
 * events to the main thread. Each locked value has its own mutex, except that the requested and
 * current modes share one, so two separate getters do not give a joint snapshot. The owner asks
 * for work through the state or the requested mode; the thread picks these up with SwitchMode and
 * moves on with EndStep. Where two locks are needed, the mode lock is taken before the state lock.
 */
#include "comms/threadbase/UnitThreadGaugeComms.h"

#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitException.h"

#include <QCoreApplication>
#include <optional>

namespace ThreadGaugeCommsImpl {
std::mutex ArgumentsLock;
// Unset means that Qt's own arguments are used; a list that was set counts even when it is empty.
std::optional<QStringList> Arguments;
} // namespace ThreadGaugeCommsImpl

TThreadGaugeComms::TThreadGaugeComms(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                     const TCommsTimings &timings)
    : Category(ACategory), GaugeKey(AGaugeKey), FTimings(timings), FRequestedMode(AMode), FCurrentMode(AMode),
      FScreen(std::make_unique<TScreenAspen>())
{
    FScreen->SetSize(128, 64);
    FScreen->Clear();
    // Written without the lock because the thread is created suspended and nobody else has the
    // object yet. Both modes start equal, so no change is pending.
    FState = AMode == GaugeMode::Live ? GaugeState::Live : GaugeState::Poll;
}

TThreadGaugeComms::~TThreadGaugeComms()
{
    // A subclass's members are already gone at this point, so this stop cannot replace the one in
    // the subclass's destructor. It does come before the mutexes and values here are destroyed.
    TerminateAndWait();
}

std::uint8_t TThreadGaugeComms::GetState() const
{
    std::lock_guard<std::mutex> lock(FStateLock);
    return FState;
}

void TThreadGaugeComms::SetState(std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(FStateLock);
    FState = value;
}

void TThreadGaugeComms::EndStep(std::uint8_t next)
{
    // Test and write share one lock; otherwise a screen request arriving between them would be
    // lost. If the owner sets 8 during a step, EndStep(4) leaves 8 in place; other states are
    // replaced by the next one.
    std::lock_guard<std::mutex> lock(FStateLock);
    if (FState != GaugeState::Screen)
        FState = next;
}

TReadingRecord TThreadGaugeComms::GetLiveReading() const
{
    std::lock_guard<std::mutex> lock(FLiveLock);
    return FLiveReading;
}

void TThreadGaugeComms::SetLiveReading(const TReadingRecord &value)
{
    std::lock_guard<std::mutex> lock(FLiveLock);
    FLiveReading = value;
}

void TThreadGaugeComms::GetScreen(TScreenAspen &into) const
{
    // The lock covers only the thread's own image. The caller's image is resized and overwritten,
    // so it must not be in use elsewhere meanwhile.
    std::lock_guard<std::mutex> lock(FScreenLock);
    into.Assign(*FScreen);
}

void TThreadGaugeComms::SetScreen(const TScreenAspen &from)
{
    std::lock_guard<std::mutex> lock(FScreenLock);
    FScreen->Assign(from);
}

bool TThreadGaugeComms::GetScreenEnabled() const
{
    std::lock_guard<std::mutex> lock(FScreenEnabledLock);
    return FScreenEnabled;
}

void TThreadGaugeComms::SetScreenEnabled(bool value)
{
    std::lock_guard<std::mutex> lock(FScreenEnabledLock);
    FScreenEnabled = value;
}

bool TThreadGaugeComms::GetScreenSupported() const
{
    std::lock_guard<std::mutex> lock(FScreenSupportedLock);
    return FScreenSupported;
}

void TThreadGaugeComms::SetScreenSupported(bool value)
{
    std::lock_guard<std::mutex> lock(FScreenSupportedLock);
    FScreenSupported = value;
}

std::int32_t TThreadGaugeComms::GetScreenHeight() const
{
    std::lock_guard<std::mutex> lock(FScreenHeightLock);
    return FScreenHeight;
}

void TThreadGaugeComms::SetScreenHeight(std::int32_t value)
{
    std::lock_guard<std::mutex> lock(FScreenHeightLock);
    FScreenHeight = value;
}

std::uint8_t TThreadGaugeComms::GetCurrentMode() const
{
    std::lock_guard<std::mutex> lock(FModeLock);
    return FCurrentMode;
}

std::uint8_t TThreadGaugeComms::GetRequestedMode() const
{
    std::lock_guard<std::mutex> lock(FModeLock);
    return FRequestedMode;
}

void TThreadGaugeComms::SetRequestedMode(std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(FModeLock);
    FRequestedMode = value;
}

bool TThreadGaugeComms::ModeChangePending() const
{
    // Both modes are compared under one lock; two separate getter calls could straddle a change.
    std::lock_guard<std::mutex> lock(FModeLock);
    return FRequestedMode != FCurrentMode;
}

std::uint32_t TThreadGaugeComms::GetLoggingInterval() const
{
    std::lock_guard<std::mutex> lock(FLoggingIntervalLock);
    return FLoggingInterval;
}

void TThreadGaugeComms::SetLoggingInterval(std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(FLoggingIntervalLock);
    FLoggingInterval = value;
}

std::uint32_t TThreadGaugeComms::GetLastLogTick() const
{
    std::lock_guard<std::mutex> lock(FLastLogTickLock);
    return FLastLogTick;
}

void TThreadGaugeComms::SetLastLogTick(std::uint32_t value)
{
    std::lock_guard<std::mutex> lock(FLastLogTickLock);
    FLastLogTick = value;
}

bool TThreadGaugeComms::TraceSwitch(const QStringList &arguments)
{
    // The first entry is the program name, so the switch is looked for at index 1: "-TRACE" there
    // counts, but not at index 2.
    return arguments.size() > 1 && arguments[1].toLower() == QLatin1String("-trace");
}

void TThreadGaugeComms::SetArguments(const QStringList &arguments)
{
    std::lock_guard<std::mutex> lock(ThreadGaugeCommsImpl::ArgumentsLock);
    ThreadGaugeCommsImpl::Arguments = arguments;
}

bool TThreadGaugeComms::TraceRequested()
{
    {
        std::lock_guard<std::mutex> lock(ThreadGaugeCommsImpl::ArgumentsLock);
        if (ThreadGaugeCommsImpl::Arguments)
            return TraceSwitch(*ThreadGaugeCommsImpl::Arguments);
    }
    // Without an application object there are no arguments to ask for, and tracing is off.
    return QCoreApplication::instance() && TraceSwitch(QCoreApplication::arguments());
}

void TThreadGaugeComms::DoStatus(const QString &text)
{
    if (!OnStatus)
        return;
    // The text is written without a lock, which holds only because Synchronize keeps this thread
    // waiting until the handler has run. Without a handler the old text stays.
    StatusText = text;
    Synchronize([this] { OnStatus(); });
}

void TThreadGaugeComms::DoError(const QString &text)
{
    if (!OnError)
        return;
    ErrorText = text;
    Synchronize([this] { OnError(); });
}

void TThreadGaugeComms::DoEvent(const std::function<void()> &event)
{
    // The event is captured by reference, so it too relies on Synchronize returning only after the
    // call.
    if (event)
        Synchronize([&event] { event(); });
}

void TThreadGaugeComms::SwitchMode(std::uint8_t fromDownload, std::uint8_t fromLive)
{
    std::lock_guard<std::mutex> lock(FModeLock);
    if (FRequestedMode == FCurrentMode)
        return;
    // The state is chosen from the mode being left, so it must be set before FCurrentMode is
    // overwritten. Going from Download to Live sets fromDownload. SetState takes the state lock
    // inside the mode lock; code that nests them the other way round could deadlock.
    SetState(FCurrentMode == GaugeMode::Download ? fromDownload : fromLive);
    FCurrentMode = FRequestedMode;
}

void TThreadGaugeComms::WithGauge(const std::function<void(TGaugeItem &)> &fn) const
{
    TGaugeList &list = GaugeList();
    std::lock_guard<std::recursive_mutex> lock(list.LockObject());
    // The gauge is looked up afresh on each call because it may have been removed since the last
    // one. The lock is held while fn runs, so fn should be short; being recursive, it can be taken
    // again by fn on this thread.
    TGaugeItem *gauge = list.FindByGaugeID(GaugeKey);
    if (!gauge)
        throw Exception(LoadResStringCached(SGaugeNotRegistered));
    fn(*gauge);
}

void TThreadGaugeComms::MarkCutShort(TBatchItem &batch)
{
    if (IsCutShort(batch))
        return;
    const QString text = LoadResStringCached(SBatchCutShort);
    // An existing note is kept and the mark goes on a line of its own below it.
    batch.Note = batch.Note.isEmpty() ? text : batch.Note + QLatin1Char('\n') + text;
}

bool TThreadGaugeComms::IsCutShort(const TBatchItem &batch)
{
    // The message text itself is the mark, found anywhere in the note, so other text around it
    // does not matter.
    return batch.Note.contains(LoadResStringCached(SBatchCutShort));
}

QString TThreadGaugeComms::ExceptionText(const std::exception &e)
{
    // The pointer form of the cast gives null for a foreign exception instead of throwing, and its
    // text is then read as UTF-8.
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}
