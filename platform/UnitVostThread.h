#pragma once
// The program's worker-thread base.
//
//   class TReader : public TVostThread {
//       void Execute() override { while (!Terminated()) { ...; Synchronize([&] { ShowProgress(); }); } }
//   public:
//       ~TReader() override { TerminateAndWait(); }   // before this class's members go
//   };
//   auto reader = std::make_unique<TReader>();  // created suspended
//   reader->Start();
//   ...
//   reader->Terminate();
//   reader->WaitFor();   // serves the reader's pending Synchronize calls meanwhile
//
// The "main" thread is the thread of the installed TSynchronizeInvoker, else
// the QCoreApplication's thread. With neither (a library without a Qt
// application), Synchronize runs its function on the calling thread, one
// call at a time across the process.
//
// Built on std::thread rather than QThread: the object's lifetime, the join
// and the self-freeing path are ours and do not depend on a Qt event loop or
// on QObject thread affinity, so the same class runs in the tests, in the
// comms code and in the shared library without a QCoreApplication.
#include "platform/UnitTickCount.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Where Synchronize calls run. Install one for code without a GUI event loop
// (tests install a "main" thread of their own).
class TSynchronizeInvoker
{
public:
    virtual ~TSynchronizeInvoker() = default;
    // Queue call to run soon on the main thread. Called from any thread;
    // must not block and must not run call inline.
    virtual void Post(std::function<void()> call) = 0;
    // True when the calling thread is the one posted calls run on.
    virtual bool IsMainThread() const = 0;
};

// Installs invoker (nullptr: back to the Qt application) and returns the
// previous one. The invoker must outlive every thread that may post to it.
TSynchronizeInvoker *SetSynchronizeInvoker(TSynchronizeInvoker *invoker);
// Installed, it declares that there is no main thread even under a Qt
// application (code hosted where nobody serves our calls): Synchronize then
// runs on the calling thread and self-freeing threads free themselves there.
TSynchronizeInvoker *NoMainThreadInvoker();
// True on the main thread (see above); false when there is no main thread.
bool IsMainThread();

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TVostThread
{
public:
    TVostThread();
    virtual ~TVostThread();
    TVostThread(const TVostThread &) = delete;
    TVostThread &operator=(const TVostThread &) = delete;

    // Runs Execute on a new thread. A second call does nothing.
    void Start();
    bool Started() const;
    // Execute has returned and OnTerminate has run.
    bool Finished() const;

    // Asks Execute to stop: sets Terminated, wakes SleepUnlessTerminated and
    // calls TerminatedSet (on the calling thread).
    void Terminate();
    bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }

    // Blocks until the thread has finished and returns ReturnValue. On the
    // main thread it runs this thread's Synchronize calls while it waits.
    // Returns at once if the thread was never started. Never call it on a
    // thread that frees itself: switch FreeOnTerminate off first. Called by
    // the thread on itself it throws instead of waiting forever.
    int WaitFor();
    void TerminateAndWait();

    // Self-freeing: when FreeOnTerminate is set, the object deletes itself on
    // the main thread after Execute and OnTerminate (with no main thread, on
    // its own thread). This is the one place in the program where an object
    // deletes itself; create such a thread with std::make_unique(...).release()
    // and keep no pointer to it. To stop one early, the owner clears
    // FreeOnTerminate ON THE MAIN THREAD, then Terminate, WaitFor and delete
    // (unique_ptr) as usual: a self-delete already queued then finds nothing.
    void SetFreeOnTerminate(bool value);
    bool FreeOnTerminate() const;

    // Runs on the main thread after Execute has returned (also after an
    // exception); the thread waits for it. Set before Start.
    std::function<void(TVostThread *)> OnTerminate;

    // Priority of the thread, as a nice value relative to the process
    // (tpLowest +10, tpLower +5; raising above normal needs privileges and
    // is ignored without them). May be set before or after Start.
    void SetPriority(TThreadPriority priority);
    TThreadPriority Priority() const { return FPriority.load(); }

    int ReturnValue() const { return FReturnValue.load(); }
    // The exception that ended Execute (or escaped OnTerminate), if any.
    std::exception_ptr FatalException() const;

    // Runs fn on the main thread and waits for it; an exception thrown by fn
    // is thrown again here. On the main thread fn runs at once. A null
    // thread stands for the TVostThread running the caller, if any (so a
    // WaitFor serves calls made by helpers deep inside Execute too).
    static void Synchronize(TVostThread *thread, std::function<void()> fn);
    // The TVostThread whose Execute runs on the calling thread, or nullptr.
    static TVostThread *CurrentThread();
    // The same for a call made on this thread (inside Execute).
    void Synchronize(std::function<void()> fn) { Synchronize(this, std::move(fn)); }
    // Queues fn for the main thread without waiting.
    static void Queue(std::function<void()> fn);

    static void Sleep(int ms);

protected:
    virtual void Execute() = 0;
    // Called by Terminate: override to unblock a blocking read etc.
    virtual void TerminatedSet() {}

    void SetReturnValue(int value) { FReturnValue.store(value); }
    // Sleeps up to ms; returns false (early) once Terminate was called.
    bool SleepUnlessTerminated(int ms);

private:
    struct TSyncRequest;
    struct TLife;

    void ThreadProc();
    void ApplyPriority();

    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<TThreadPriority> FPriority{tpNormal};
    std::atomic<int> FReturnValue{0};
    std::atomic<int> FTid{0};
    std::shared_ptr<TLife> FLife;

    mutable std::mutex FMutex; // guards the fields below
    std::condition_variable FCond;
    bool FStarted = false;
    bool FFinished = false;
    std::vector<std::shared_ptr<TSyncRequest>> FPending; // waiting for the main thread
    std::exception_ptr FFatalException;
};
