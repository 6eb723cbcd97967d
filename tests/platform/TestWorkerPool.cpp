// The pool of threads lent to work: its threads serve one loan after
// another, a loan's calls never outlive its Join, and calls no thread has
// begun are withdrawn rather than waited for.
#include "platform/UnitWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

// Loans one after another are served by the threads the first one started;
// every call of a loan runs once with its own helper number.
TEST(WorkerPool, LoansInARowShareTheThreads)
{
    TWorkerPool pool(2);
    EXPECT_EQ(pool.ThreadsStarted(), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::mutex lock;
        std::multiset<int> helpers;
        std::set<std::thread::id> threads;
        // Both calls must be running at once to pass the latch (both on one
        // thread would never return); Join comes after both have begun.
        std::latch together(2);
        auto loan = pool.Lend(2, [&](int helper) {
            together.arrive_and_wait();
            std::lock_guard guard(lock);
            helpers.insert(helper);
            threads.insert(std::this_thread::get_id());
        });
        together.wait();
        loan->Join();
        EXPECT_EQ(helpers, (std::multiset<int>{0, 1}));
        EXPECT_EQ(threads.size(), 2u);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        EXPECT_EQ(pool.ThreadsStarted(), 2);
        EXPECT_EQ(pool.CallsRunning(), 0);
    }
}

// While every thread is busy, a loan's calls wait; Join withdraws them
// without waiting for a thread, and they never run. The busy call itself
// is waited for by its own loan only.
TEST(WorkerPool, JoinWithdrawsCallsNoThreadHasBegun)
{
    TWorkerPool pool(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::latch begun(1);
    auto busy = pool.Lend(1, [&](int) {
        begun.count_down();
        released.wait();
    });
    begun.wait();
    std::atomic<int> ran{0};
    auto waiting = pool.Lend(3, [&](int) { ++ran; });
    waiting->Join();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(pool.CallsRunning(), 1);
    EXPECT_EQ(pool.ThreadsStarted(), 1);
    release.set_value();
    busy->Join();
    EXPECT_EQ(pool.CallsRunning(), 0);
    EXPECT_EQ(ran.load(), 0);

    // The thread serves the next loan as before.
    std::latch done(1);
    auto next = pool.Lend(1, [&](int) { done.count_down(); });
    done.wait();
    next->Join();
}

// What a call threw is thrown by Join; a loan let go without Join still
// waits for its calls.
TEST(WorkerPool, JoinThrowsWhatACallThrew)
{
    TWorkerPool pool(1);
    std::latch begun(1);
    auto loan = pool.Lend(1, [&](int) {
        begun.count_down();
        throw std::runtime_error("made nothing");
    });
    begun.wait();
    EXPECT_THROW(loan->Join(), std::runtime_error);

    std::atomic<bool> finished{false};
    std::latch started(1);
    {
        auto dropped = pool.Lend(1, [&](int) {
            started.count_down();
            finished = true;
        });
        started.wait();
    }
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(pool.CallsRunning(), 0);
}

// A pool of no threads runs nothing: the lender does all the work.
TEST(WorkerPool, APoolOfNoThreadsRunsNothing)
{
    TWorkerPool pool(0);
    std::atomic<int> ran{0};
    auto loan = pool.Lend(2, [&](int) { ++ran; });
    loan->Join();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(pool.ThreadsStarted(), 0);
}
