/*
 * Lends queued calls to a small set of threads. Lend puts calls into FCalls, Serve takes them off
 * on a worker, and a loan's Finish withdraws what is still queued and waits for the rest. Queue
 * entries and the loan share one state block, whose counts and error change only under FLock. A
 * loan refers to its pool, so the pool must outlive it.
 */
#include "platform/UnitWorkerPool.h"

#include <algorithm>
#include <thread>
#include <utility>

struct TWorkerPool::TLoan::TState
{
    TWork Work;
    int Running = 0; // calls begun and not yet returned
    std::condition_variable Returned;
    std::exception_ptr Error;
};

class TWorkerPool::TWorker : public TVostThread
{
public:
    explicit TWorker(TWorkerPool &pool) : FPool(pool) {}
    ~TWorker() override { TerminateAndWait(); }

protected:
    void Execute() override { FPool.Serve(*this); }

private:
    TWorkerPool &FPool;
};

TWorkerPool::TWorkerPool(int threads) : FSize(std::max(threads, 0)) {}

TWorkerPool::~TWorkerPool()
{
    {
        // Terminate does not wake a thread waiting on FWork, so the flag and the wake-up must come
        // before the workers are destroyed. The lock is released first because they need it to
        // leave Serve.
        std::lock_guard lock(FLock);
        FStopping = true;
        FWork.notify_all();
    }
    FThreads.clear(); // each waits for its thread, which ends after the call in hand
}

std::unique_ptr<TWorkerPool::TLoan> TWorkerPool::Lend(int helpers, TWork work)
{
    auto state = std::make_shared<TLoan::TState>();
    state->Work = std::move(work);
    std::unique_ptr<TLoan> loan(new TLoan(*this, state));
    std::lock_guard lock(FLock);
    for (int h = 0; h < helpers; ++h)
        FCalls.push_back({state, h});
    FLent += std::max(helpers, 0);
    // Threads for the calls that no free thread will take, as far as the
    // pool's size goes; without them the calls wait (the lender goes on).
    try {
        // With 3 calls queued, 1 thread free and room in the pool, two threads start and FFree
        // reaches 3.
        while (int(FCalls.size()) > FFree && int(FThreads.size()) < FSize) {
            FThreads.push_back(std::make_unique<TWorker>(*this));
            ++FFree;
            FThreads.back()->Start();
        }
    } catch (...) {
        // Only a worker that was added but failed to start is taken back; if adding it failed,
        // FFree was never raised.
        if (!FThreads.empty() && !FThreads.back()->Started()) {
            FThreads.pop_back();
            --FFree;
        }
    }
    for (int h = 0; h < helpers; ++h)
        FWork.notify_one();
    return loan;
}

int TWorkerPool::ThreadsStarted() const
{
    std::lock_guard lock(FLock);
    return int(FThreads.size());
}

int TWorkerPool::CallsRunning() const
{
    std::lock_guard lock(FLock);
    return FRunning;
}

long TWorkerPool::CallsLent() const
{
    std::lock_guard lock(FLock);
    return FLent;
}

void TWorkerPool::Serve(TVostThread &thread)
{
    std::unique_lock lock(FLock);
    for (;;) {
        FWork.wait(lock, [&] { return FStopping || !FCalls.empty(); });
        if (FStopping || thread.Terminated())
            return;
        TCall call = std::move(FCalls.front());
        FCalls.pop_front();
        --FFree;
        ++FRunning;
        // Counted under the same lock that dequeued the call, so Finish sees it either queued or
        // running.
        ++call.Loan->Running;
        lock.unlock();
        std::exception_ptr error;
        try {
            call.Loan->Work(call.Helper);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !call.Loan->Error)
            call.Loan->Error = error;
        ++FFree;
        --FRunning;
        if (--call.Loan->Running == 0)
            call.Loan->Returned.notify_all();
    }
}

TWorkerPool::TLoan::TLoan(TWorkerPool &pool, std::shared_ptr<TState> state) : FPool(pool), FState(std::move(state)) {}

TWorkerPool::TLoan::~TLoan() { Finish(); }

void TWorkerPool::TLoan::Finish()
{
    if (FJoined)
        return;
    FJoined = true;
    std::unique_lock lock(FPool.FLock);
    // Withdrawing and checking Running under one lock leaves no gap in which another call of this
    // loan could begin.
    std::erase_if(FPool.FCalls, [&](const TCall &call) { return call.Loan == FState; });
    FState->Returned.wait(lock, [&] { return FState->Running == 0; });
}

void TWorkerPool::TLoan::Join()
{
    Finish();
    std::exception_ptr error;
    {
        std::lock_guard lock(FPool.FLock);
        // Taking the error out makes a second Join throw nothing. The destructor uses Finish
        // alone, so an error not collected by Join is dropped.
        error = std::exchange(FState->Error, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

TWorkerPool &SharedWorkers()
{
    // 8 cores give 7, cut to 4; an unknown count of 0 gives -1, raised to 1.
    static TWorkerPool pool(std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 4));
    return pool;
}
