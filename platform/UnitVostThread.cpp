#include "platform/UnitVostThread.h"

#include "platform/UnitException.h"
#include "platform/UnitResString.h"
#include "platform/UnitThreadHandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace VostThreadDetail {

inline constexpr TResStringRec SThreadWaitForSelf{4990, "SThreadWaitForSelf", "A thread cannot wait for itself"};

std::atomic<TSynchronizeInvoker *> Installed{nullptr};
thread_local TVostThread *Current = nullptr;

class TNoMainThread final : public TSynchronizeInvoker
{
public:
    void Post(std::function<void()> call) override { call(); }
    bool IsMainThread() const override { return false; }
};

TNoMainThread &NoMainThread()
{
    static TNoMainThread instance;
    return instance;
}

// Without any main thread, Synchronize calls still exclude each other.
std::recursive_mutex &InlineMutex()
{
    static std::recursive_mutex m;
    return m;
}

// Calls for the main thread travel as events of our own rather than as
// queued functors: the event is complete before it is posted, so the
// hand-over can be described to ThreadSanitizer (UnitThreadHandOver.h).
class TCallEvent final : public QEvent
{
public:
    explicit TCallEvent(std::function<void()> call) : QEvent(EventType()), Call(std::move(call)) {}
    static QEvent::Type EventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    std::function<void()> Call;
};

class TCallReceiver;
std::atomic<TCallReceiver *> Receiver{nullptr};

// One per application, its child, made on its thread as it starts.
class TCallReceiver final : public QObject
{
public:
    using QObject::QObject;
    ~TCallReceiver() override
    {
        TCallReceiver *self = this;
        Receiver.compare_exchange_strong(self, nullptr);
    }

    bool event(QEvent *e) override
    {
        HandOverReceived(e);
        if (e->type() != TCallEvent::EventType())
            return QObject::event(e);
        static_cast<TCallEvent *>(e)->Call();
        return true;
    }
};

void MakeCallReceiver()
{
    // Owned by the application (Qt parent), which deletes it on the main thread.
    Receiver.store(new TCallReceiver(QCoreApplication::instance()), std::memory_order_release);
}
Q_COREAPP_STARTUP_FUNCTION(MakeCallReceiver)

class TQtInvoker final : public TSynchronizeInvoker
{
public:
    void Post(std::function<void()> call) override
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        if (TCallReceiver *receiver = Receiver.load(std::memory_order_acquire))
            PostHandedOver(receiver, std::make_unique<TCallEvent>(std::move(call)));
        else
            QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    }
    bool IsMainThread() const override
    {
        QCoreApplication *app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }
};

// The invoker in charge, or nullptr when there is no main thread at all.
TSynchronizeInvoker *CurrentInvoker()
{
    if (TSynchronizeInvoker *i = Installed.load(std::memory_order_acquire))
        return i == &NoMainThread() ? nullptr : i;
    static TQtInvoker qt;
    return QCoreApplication::instance() ? &qt : nullptr;
}

int NiceFor(TThreadPriority p)
{
    switch (p) {
    case tpIdle: return 19;
    case tpLowest: return 10;
    case tpLower: return 5;
    case tpNormal: return 0;
    case tpHigher: return -5;
    case tpHighest: return -10;
    case tpTimeCritical: return -15;
    }
    return 0;
}

// The process's nice value when the program started; thread priorities are
// relative to it.
int BaseNice()
{
    static const int base = [] {
        errno = 0;
        const int n = getpriority(PRIO_PROCESS, 0);
        return errno ? 0 : n;
    }();
    return base;
}

} // namespace VostThreadDetail

// One blocking call to the main thread. Whoever claims it first runs it:
// the posted event or the owner's WaitFor.
struct TVostThread::TSyncRequest
{
    explicit TSyncRequest(std::function<void()> fn) : Fn(std::move(fn)) {}

    void Run()
    {
        if (Claimed.exchange(true))
            return;
        std::exception_ptr error;
        try {
            Fn();
        } catch (...) {
            error = std::current_exception();
        }
        Fn = nullptr; // captured state goes on this thread, while the caller waits
        std::lock_guard lock(Mutex);
        Error = error;
        Done = true;
        Cond.notify_all();
    }

    void Wait()
    {
        std::unique_lock lock(Mutex);
        Cond.wait(lock, [this] { return Done; });
    }

    std::function<void()> Fn;
    std::atomic<bool> Claimed{false};
    std::mutex Mutex;
    std::condition_variable Cond;
    bool Done = false;
    std::exception_ptr Error;
};

// Outlives the object: a queued self-delete holds it and finds the object
// gone (Object null) or no longer self-freeing.
struct TVostThread::TLife
{
    std::mutex Mutex;
    TVostThread *Object = nullptr;
    bool FreeOnTerminate = false;
};

TSynchronizeInvoker *SetSynchronizeInvoker(TSynchronizeInvoker *invoker)
{
    return VostThreadDetail::Installed.exchange(invoker, std::memory_order_acq_rel);
}

TSynchronizeInvoker *NoMainThreadInvoker()
{
    return &VostThreadDetail::NoMainThread();
}

bool IsMainThread()
{
    TSynchronizeInvoker *i = VostThreadDetail::CurrentInvoker();
    return i && i->IsMainThread();
}

TVostThread::TVostThread() : FLife(std::make_shared<TLife>())
{
    FLife->Object = this;
}

TVostThread::~TVostThread()
{
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id()) {
            FThread.detach(); // freed on its own thread at the very end of ThreadProc
        } else {
            TerminateAndWait();
            FThread.join();
        }
    }
    std::lock_guard lock(FLife->Mutex);
    FLife->Object = nullptr;
}

void TVostThread::Start()
{
    VostThreadDetail::BaseNice();
    // Held until FThread is stored: ThreadProc takes it first, so a thread
    // that frees itself at once cannot outrun this assignment.
    std::lock_guard lock(FMutex);
    if (FStarted)
        return;
    FThread = std::thread([this] { ThreadProc(); });
    FStarted = true;
}

bool TVostThread::Started() const
{
    std::lock_guard lock(FMutex);
    return FStarted;
}

bool TVostThread::Finished() const
{
    std::lock_guard lock(FMutex);
    return FFinished;
}

void TVostThread::Terminate()
{
    {
        std::lock_guard lock(FMutex);
        FTerminated.store(true, std::memory_order_release);
        FCond.notify_all();
    }
    TerminatedSet();
}

int TVostThread::WaitFor()
{
    if (VostThreadDetail::Current == this)
        throw Exception(LoadResString(VostThreadDetail::SThreadWaitForSelf));
    const bool serve = IsMainThread();
    std::unique_lock lock(FMutex);
    if (!FStarted)
        return FReturnValue.load();
    while (!FFinished) {
        if (serve && !FPending.empty()) {
            std::vector<std::shared_ptr<TSyncRequest>> requests = std::move(FPending);
            FPending.clear();
            lock.unlock();
            for (const auto &request : requests)
                request->Run();
            lock.lock();
            continue;
        }
        FCond.wait(lock);
    }
    return FReturnValue.load();
}

void TVostThread::TerminateAndWait()
{
    Terminate();
    WaitFor();
}

void TVostThread::SetFreeOnTerminate(bool value)
{
    std::lock_guard lock(FLife->Mutex);
    FLife->FreeOnTerminate = value;
}

bool TVostThread::FreeOnTerminate() const
{
    std::lock_guard lock(FLife->Mutex);
    return FLife->FreeOnTerminate;
}

void TVostThread::SetPriority(TThreadPriority priority)
{
    FPriority.store(priority);
    if (FTid.load())
        ApplyPriority();
}

void TVostThread::ApplyPriority()
{
    const int tid = FTid.load();
    if (!tid)
        return;
    const int nice = std::clamp(VostThreadDetail::BaseNice() + VostThreadDetail::NiceFor(FPriority.load()), -20, 19);
    // Linux keeps a nice value per thread. Without privileges a thread may
    // not go back up; the request is then ignored, as priorities are hints.
    setpriority(PRIO_PROCESS, id_t(tid), nice);
}

std::exception_ptr TVostThread::FatalException() const
{
    std::lock_guard lock(FMutex);
    return FFatalException;
}

void TVostThread::Synchronize(TVostThread *thread, std::function<void()> fn)
{
    TSynchronizeInvoker *invoker = VostThreadDetail::CurrentInvoker();
    if (!invoker) {
        std::lock_guard lock(VostThreadDetail::InlineMutex());
        fn();
        return;
    }
    if (invoker->IsMainThread()) {
        fn();
        return;
    }
    if (!thread)
        thread = VostThreadDetail::Current;
    auto request = std::make_shared<TSyncRequest>(std::move(fn));
    if (thread) {
        std::lock_guard lock(thread->FMutex);
        thread->FPending.push_back(request);
        thread->FCond.notify_all();
    }
    invoker->Post([request] { request->Run(); });
    request->Wait();
    if (thread) {
        std::lock_guard lock(thread->FMutex);
        std::erase(thread->FPending, request);
    }
    if (request->Error)
        std::rethrow_exception(request->Error);
}

TVostThread *TVostThread::CurrentThread()
{
    return VostThreadDetail::Current;
}

void TVostThread::Queue(std::function<void()> fn)
{
    if (TSynchronizeInvoker *invoker = VostThreadDetail::CurrentInvoker()) {
        invoker->Post(std::move(fn));
        return;
    }
    std::lock_guard lock(VostThreadDetail::InlineMutex());
    fn();
}

void TVostThread::Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TVostThread::SleepUnlessTerminated(int ms)
{
    std::unique_lock lock(FMutex);
    FCond.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return Terminated(); });
    return !Terminated();
}

void TVostThread::ThreadProc()
{
    {
        std::lock_guard lock(FMutex); // see Start
    }
    VostThreadDetail::Current = this;
    FTid.store(int(syscall(SYS_gettid)));
    if (FPriority.load() != tpNormal)
        ApplyPriority();

    std::exception_ptr fatal;
    try {
        Execute();
    } catch (...) {
        fatal = std::current_exception();
    }
    if (fatal) {
        std::lock_guard lock(FMutex);
        FFatalException = fatal;
    }
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
            std::lock_guard lock(FMutex);
            if (!FFatalException)
                FFatalException = std::current_exception();
        }
    }

    // Once FFinished is set the owner may delete this object (its destructor
    // joins, so the rest of this function still runs first); keep the life
    // block and decide about self-freeing before that.
    std::shared_ptr<TLife> life = FLife;
    bool freeIt;
    {
        std::lock_guard lock(life->Mutex);
        freeIt = life->FreeOnTerminate;
    }
    {
        std::lock_guard lock(FMutex);
        FFinished = true;
        FCond.notify_all();
    }
    VostThreadDetail::Current = nullptr;
    if (!freeIt)
        return;
    auto selfDelete = [life] {
        TVostThread *object = nullptr;
        {
            std::lock_guard lock(life->Mutex);
            if (life->Object && life->FreeOnTerminate) {
                object = life->Object;
                life->Object = nullptr;
            }
        }
        delete object; // the documented self-free of FreeOnTerminate
    };
    if (TSynchronizeInvoker *invoker = VostThreadDetail::CurrentInvoker())
        invoker->Post(std::move(selfDelete));
    else
        selfDelete(); // no main thread: free here; the destructor detaches
}
