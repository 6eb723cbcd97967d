#pragma once
// A few worker threads kept for the life of the process and lent to work
// that one thread could do alone but goes faster with help (the rows of a
// comma-text export): starting threads for each such piece of work costs
// more than a short one takes.
//
//   auto loan = SharedWorkers().Lend(2, [&](int helper) { ...take parts of the work until none is left... });
//   ...the caller does its share of the same work...
//   loan->Join();   // calls no thread has begun are withdrawn; waits for the ones begun
//
// A call runs when a thread of the pool is free: if the pool is busy with
// other work, it may never run before Join withdraws it, so the lender must
// be able to do all of the work itself. Threads are started as calls need
// them, up to the pool's size, on the program's thread base; the pool's
// destructor (at exit for the shared pool) stops and joins them.
#include "platform/UnitVostThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TWorkerPool
{
public:
    using TWork = std::function<void(int helper)>;

    explicit TWorkerPool(int threads);
    // Waits for the calls running, then stops and joins the threads.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool &) = delete;
    TWorkerPool &operator=(const TWorkerPool &) = delete;

    // Work lent to the pool. Its calls never outlive it.
    class TLoan
    {
    public:
        ~TLoan();
        TLoan(const TLoan &) = delete;
        TLoan &operator=(const TLoan &) = delete;
        // Withdraws the calls no thread has begun and waits for the ones
        // begun to return; then throws what the first of them threw.
        void Join();

    private:
        friend class TWorkerPool;
        struct TState;
        TLoan(TWorkerPool &pool, std::shared_ptr<TState> state);
        void Finish();
        TWorkerPool &FPool;
        std::shared_ptr<TState> FState;
        bool FJoined = false;
    };

    // Queues work(0) .. work(helpers - 1) for the pool's threads.
    [[nodiscard]] std::unique_ptr<TLoan> Lend(int helpers, TWork work);

    // The most threads the pool runs.
    int Size() const { return FSize; }
    // Threads started so far, calls running now and calls ever lent (for
    // tests).
    int ThreadsStarted() const;
    int CallsRunning() const;
    long CallsLent() const;

private:
    class TWorker;
    struct TCall
    {
        std::shared_ptr<TLoan::TState> Loan;
        int Helper = 0;
    };
    void Serve(TVostThread &thread);

    const int FSize;
    mutable std::mutex FLock; // guards everything below and each loan's counts
    std::condition_variable FWork;
    std::deque<TCall> FCalls; // queued, not begun
    int FFree = 0; // threads started and not running a call
    int FRunning = 0;
    long FLent = 0;
    bool FStopping = false;
    std::vector<std::unique_ptr<TWorker>> FThreads;
};

// The program's pool: as many threads as the machine has cores beside the
// one asking, at most four.
TWorkerPool &SharedWorkers();
