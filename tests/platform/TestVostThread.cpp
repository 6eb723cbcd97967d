/*
 * Runs small lambdas inside real threads and checks where, how often and in what order their
 * calls, callbacks and destructors run. TTestMainThread plays the main thread: code passed to its
 * Run occupies that thread, and Drain lets calls still queued there run before results are
 * compared. Promises and futures fix the order of steps between threads, mostly with time limits
 * where a fault would otherwise hang the suite. The tick counter tests at the end of the middle
 * part cover wrap-around and a replaceable clock.
 */
#include "platform/UnitVostThread.h"

#include "tests/common/TestMainThread.h"
#include "platform/UnitException.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <future>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace TestVostThreadDetail {

// A thread whose body is a function; counts destructions so that tests see
// double frees and self-frees.
class TLambdaThread : public TVostThread
{
public:
    // Both pointers refer to variables of the test and are written by the destructor. They must
    // outlive the thread object, which lets a test read them after a self-freeing thread is gone.
    explicit TLambdaThread(std::function<void(TLambdaThread &)> body, std::atomic<int> *destroyed = nullptr,
                           std::thread::id *destroyedOn = nullptr)
        : FBody(std::move(body)), FDestroyed(destroyed), FDestroyedOn(destroyedOn)
    {
    }
    ~TLambdaThread() override
    {
        // Has to come first and in this class: Execute uses FBody and the virtual TerminatedSet
        // belongs to this type, so waiting in the base destructor would be too late, with the
        // members already destroyed.
        TerminateAndWait();
        if (FDestroyedOn)
            *FDestroyedOn = std::this_thread::get_id();
        if (FDestroyed)
            ++*FDestroyed;
        // Called last, so a test woken by this callback finds the thread id and the count already
        // written.
        if (OnDestroyed)
            OnDestroyed();
    }
    std::function<void()> OnDestroyed;
    using TVostThread::SetReturnValue;
    using TVostThread::SleepUnlessTerminated;
    std::atomic<int> TerminatedSetCalls{0};

protected:
    void Execute() override { FBody(*this); }
    void TerminatedSet() override { ++TerminatedSetCalls; }

private:
    std::function<void(TLambdaThread &)> FBody;
    std::atomic<int> *FDestroyed;
    std::thread::id *FDestroyedOn;
};

// Linux keeps a nice value per thread. Passing the kernel thread id reads that of the calling
// thread, so this must be called from inside Execute.
int CurrentNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

} // namespace TestVostThreadDetail

using namespace TestVostThreadDetail;

TEST(VostThread, SynchronizeRunsOnMainThreadAndCarriesExceptionsBack)
{
    // Declared before the thread, here and below, so that it is destroyed after it; the thread's
    // destructor may still wait for a body that uses it.
    TTestMainThread main;
    std::atomic<bool> ranOnMain{false};
    QString caught;
    TLambdaThread t([&](TLambdaThread &self) {
        self.Synchronize([&] { ranOnMain = main.IsMainThread(); });
        try {
            // Thrown on the main thread and rethrown out of Synchronize in the worker with its
            // type kept. As Execute catches it, FatalException stays empty.
            self.Synchronize([] { throw EConvertError(QStringLiteral("'x' is not a number")); });
        } catch (const EConvertError &e) {
            caught = e.Message();
        }
        self.SetReturnValue(7);
    });
    t.Start();
    // Called directly rather than through main.Run, which leaves the main thread free to serve the
    // two Synchronize calls.
    EXPECT_EQ(t.WaitFor(), 7);
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(caught, QStringLiteral("'x' is not a number"));
    EXPECT_FALSE(t.FatalException());
}

// The main thread waits for a thread that needs the main thread: WaitFor must
// run the pending calls itself, each exactly once, with the main thread's
// event queue blocked (test invoker) or never run (Qt application).
TEST(VostThread, WaitForOnMainThreadServesPendingSynchronize)
{
    constexpr int Calls = 50;
    for (bool useQt : {false, true}) {
        SCOPED_TRACE(useQt ? "Qt application" : "test main thread");
        // Stays null in the Qt pass, where the thread running the test is itself the main thread.
        std::unique_ptr<TTestMainThread> main;
        if (!useQt)
            main = std::make_unique<TTestMainThread>();
        std::atomic<int> onMain{0}, total{0};
        auto body = [&](TLambdaThread &self) {
            // Counting all runs and main-thread runs separately tells a lost or repeated call from
            // one that ran on the wrong thread.
            auto call = [&] {
                ++total;
                if (IsMainThread())
                    ++onMain;
            };
            for (int i = 0; i < Calls; ++i) {
                // Helpers deep inside Execute use the anonymous form.
                if (i % 2)
                    self.Synchronize(call);
                else
                    TVostThread::Synchronize(nullptr, call);
            }
        };
        TLambdaThread a(body), b(body);
        auto ownerCode = [&] {
            a.Start();
            b.Start();
            a.WaitFor(); // b's calls pile up meanwhile and are served below
            b.WaitFor();
        };
        if (main) {
            main->Run(ownerCode);
            main->Drain(); // the posted copies of served calls must not run again
        } else {
            ownerCode();
            // The Qt counterpart of Drain: leftover posted events get their chance to run a call
            // twice before the counts are read.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        // Two threads with 50 calls each give 100; 99 would mean a lost call, 101 a repeated one.
        EXPECT_EQ(total, 2 * Calls);
        EXPECT_EQ(onMain, 2 * Calls);
    }
}

TEST(VostThread, OnTerminateRunsOnMainThreadAfterExecuteAlsoAfterException)
{
    TTestMainThread main;
    for (bool throws : {false, true}) {
        std::atomic<bool> executeDone{false};
        std::atomic<bool> onMain{false}, sawExecuteDone{false}, sawFatal{false};
        TLambdaThread t([&](TLambdaThread &) {
            executeDone = true;
            if (throws)
                throw Exception(QStringLiteral("port closed"));
        });
        // Set before Start, since a body this short may end at once.
        t.OnTerminate = [&](TVostThread *sender) {
            onMain = main.IsMainThread();
            sawExecuteDone = executeDone.load();
            sawFatal = bool(sender->FatalException());
        };
        // WaitFor occupies the main thread here, so it has to serve the OnTerminate call as well
        // as wait for the end.
        main.Run([&] {
            t.Start();
            t.WaitFor();
        });
        EXPECT_TRUE(onMain);
        EXPECT_TRUE(sawExecuteDone);
        EXPECT_TRUE(t.Finished());
        EXPECT_EQ(sawFatal, throws);
        if (throws) {
            // ASSERT rather than EXPECT, because rethrowing a null exception_ptr is undefined
            // behaviour.
            ASSERT_TRUE(t.FatalException());
            try {
                std::rethrow_exception(t.FatalException());
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("port closed"));
            }
        }
    }
}

TEST(VostThread, FreeOnTerminateDeletesOnMainThreadOnce)
{
    TTestMainThread main;
    std::atomic<int> destroyed{0};
    std::thread::id destroyedOn;
    std::promise<void> gone;
    // release() leaves no owner in the test: from Start on, the thread object is responsible for
    // deleting itself.
    auto *t = std::make_unique<TLambdaThread>([](TLambdaThread &) {}, &destroyed, &destroyedOn).release();
    t->SetFreeOnTerminate(true);
    // All set-up comes before Start. Afterwards the object can vanish at any moment, so the test
    // does not touch t again.
    t->OnDestroyed = [&] { gone.set_value(); };
    t->Start();
    ASSERT_EQ(gone.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // A second delete that was queued would run here and show up in the count.
    main.Drain();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(destroyedOn, main.Run([] { return std::this_thread::get_id(); }));
}

// The owner takes a self-freeing thread back on the main thread: clear
// FreeOnTerminate, Terminate, WaitFor, delete. Either the thread had not
// decided yet, or its self-delete is already queued and must find nothing.
TEST(VostThread, StoppingSelfFreeingThreadEarlyFreesOnce)
{
    TTestMainThread main;
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> destroyed{0};
        // Even rounds end by themselves, odd ones loop until terminated. Of the even ones, rounds
        // 0, 4, 8 are seen finished before the owner steps in, while rounds 2, 6, 10 race with it.
        const bool endsOnItsOwn = round % 2 == 0;
        // The self-delete needs the main thread, which this code occupies, so raw stays valid
        // until the owner has taken it.
        main.Run([&] {
            auto *raw = std::make_unique<TLambdaThread>(
                            [&](TLambdaThread &self) {
                                // Keeps the thread asking for the main thread, so WaitFor must go
                                // on serving calls until the loop sees Terminated.
                                while (!endsOnItsOwn && !self.Terminated())
                                    self.Synchronize([] {});
                            },
                            &destroyed)
                            .release();
            raw->SetFreeOnTerminate(true);
            raw->Start();
            if (endsOnItsOwn && round % 4 == 0) {
                // Let it finish and queue its self-delete before we step in.
                while (!raw->Finished())
                    std::this_thread::yield();
            }
            std::unique_ptr<TLambdaThread> owned(raw);
            owned->SetFreeOnTerminate(false);
            owned->Terminate();
            owned->WaitFor();
        });
        // Runs a self-delete queued before the owner took over; destroyed must still be 1
        // afterwards.
        main.Drain();
        ASSERT_EQ(destroyed, 1) << "round " << round;
    }
}

TEST(VostThread, TerminateWakesSleepAndCallsTerminatedSet)
{
    // A lost wake-up would leave the thread asleep for an hour: wait with a
    // bound and leave with a message rather than hang until the suite's time-out.
    for (const bool terminateFirst : {true, false}) {
        SCOPED_TRACE(terminateFirst ? "terminated before the sleep starts" : "terminated while asleep");
        std::promise<void> ready, terminated, woke;
        std::future<void> terminatedFuture = terminated.get_future();
        // Starts as true so that the false expected below can only come from
        // SleepUnlessTerminated.
        std::atomic<bool> sleepResult{true};
        TLambdaThread t([&](TLambdaThread &self) {
            ready.set_value();
            // Holds the body until Terminate has returned, so the flag is certain to be set before
            // the sleep begins.
            if (terminateFirst)
                terminatedFuture.wait();
            sleepResult = self.SleepUnlessTerminated(60 * 60 * 1000);
            woke.set_value();
        });
        t.Start();
        ready.get_future().wait();
        if (!terminateFirst)
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let it fall asleep
        t.Terminate();
        // Comes after Terminate, as the first pass relies on that order; in the second pass nobody
        // waits for it.
        terminated.set_value();
        if (woke.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "Terminate did not wake the sleeping thread (lost wake-up)";
            // _Exit skips the flushing of stdio buffers, so without this the failure message could
            // be lost.
            std::fflush(nullptr);
            std::_Exit(1); // the thread sleeps on; its destructor would wait for it
        }
        t.WaitFor();
        EXPECT_FALSE(sleepResult);
        EXPECT_TRUE(t.Terminated());
        // One Terminate gives one call, whether the thread was asleep or not. The destructor
        // terminates again, but only after this check.
        EXPECT_EQ(t.TerminatedSetCalls, 1);
    }
}

TEST(VostThread, NeverStartedThreadNeitherRunsNorBlocks)
{
    std::atomic<bool> ran{false};
    {
        // The inner scope puts the destructor under test too: ran is checked only after a thread
        // that never started has been destroyed.
        TLambdaThread t([&](TLambdaThread &) { ran = true; });
        EXPECT_FALSE(t.Started());
        EXPECT_EQ(t.WaitFor(), 0);
    }
    EXPECT_FALSE(ran);
}

TEST(VostThread, PriorityLowersTheThreadsNiceValue)
{
    errno = 0;
    // Taken from the current thread, since a new thread inherits its creator's nice value.
    const int base = getpriority(PRIO_PROCESS, 0);
    std::promise<int> before, after;
    std::promise<void> changed;
    std::shared_future<void> changedFuture = changed.get_future().share();
    TLambdaThread t([&](TLambdaThread &) {
        before.set_value(CurrentNice());
        // Keeps the body alive until the second priority is set, so the change is applied to a
        // running thread.
        changedFuture.wait();
        after.set_value(CurrentNice());
    });
    t.SetPriority(tpLower);
    t.Start();
    // Linux caps nice at 19. From a base of 0 the two steps give 5 and 10; from 12 they give 17
    // and then 19 instead of 22. Raising the value needs no privilege, so the test works for an
    // ordinary user.
    EXPECT_EQ(before.get_future().get(), std::min(base + 5, 19));
    t.SetPriority(tpLowest);
    changed.set_value();
    EXPECT_EQ(after.get_future().get(), std::min(base + 10, 19));
    EXPECT_EQ(t.Priority(), tpLowest);
}

TEST(VostThread, AnonymousSynchronizeAndQueueRunOnMainThread)
{
    TTestMainThread main;
    std::atomic<bool> syncOnMain{false}, queueOnMain{false};
    // A plain std::thread has no TVostThread of its own, so both calls must work without a thread
    // object.
    std::thread plain([&] {
        TVostThread::Synchronize(nullptr, [&] { syncOnMain = main.IsMainThread(); });
        TVostThread::Queue([&] { queueOnMain = main.IsMainThread(); });
    });
    plain.join();
    // The join proves only that the calls were made; Drain gives the queued one its turn before
    // queueOnMain is read.
    main.Drain();
    EXPECT_TRUE(syncOnMain);
    EXPECT_TRUE(queueOnMain);
}

TEST(TickCount, ElapsedTicksSurviveTheWrap)
{
    // Elapsed time is a difference modulo 2^32: from 0xFFFFFFF0 to 0x10 are 0x10 ticks up to the
    // wrap and 0x10 after it, together 0x20.
    struct TCase
    {
        std::uint32_t Start, Now, Elapsed;
    };
    const TCase cases[] = {
        {100, 350, 250},
        {0xFFFFFFF0u, 0x10u, 0x20u},
        {0xFFFFFFFFu, 0u, 1u},
        {0u, 5000u, 5000u}, // "last tick 0" is long ago once the clock is past the interval
        {7u, 7u, 0u},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TicksSince(c.Start, c.Now), c.Elapsed) << c.Start << " " << c.Now;
}

TEST(TickCount, FollowsMonotonicClockAndSeam)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits and then cut to 32, so it wraps where the tick counter does.
    const std::uint32_t expected = std::uint32_t(std::uint64_t(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
    // The reference is read first. In the opposite order a difference of 1 ms would wrap to a huge
    // number and fail.
    EXPECT_LT(TicksSince(expected, GetTickCount32()), 1000u);

    // Static, so that the clock lambda can read it without a capture. Adding 0x200 carries it over
    // the wrap to 0x100, yet the elapsed time must still be 0x200.
    static std::atomic<std::uint32_t> fake{0xFFFFFF00u};
    const TTickCountSource previous = SetTickCountSource([] { return fake.load(); });
    const std::uint32_t start = GetTickCount32();
    fake += 0x200;
    EXPECT_EQ(TicksSince(start), 0x200u);
    // Without this, later tests would see a clock that stands still.
    SetTickCountSource(previous);
}

// Without a main thread: calls run on the calling thread one at a time, and
// a self-freeing thread frees itself on its own thread.
TEST(VostThread, NoMainThreadRunsCallsInlineAndSerialised)
{
    // The invoker is shared by the whole process, so the previous one is kept and put back at the
    // end.
    TSynchronizeInvoker *previous = SetSynchronizeInvoker(NoMainThreadInvoker());
    std::atomic<int> inside{0}, overlaps{0}, offThread{0}, total{0};
    auto body = [&](TLambdaThread &self) {
        // Taken inside Execute, so it names the worker; each call must then run on the thread that
        // made it.
        const auto me = std::this_thread::get_id();
        for (int i = 0; i < 200; ++i)
            self.Synchronize([&] {
                // fetch_add returns the value before the addition: anything but 0 means another
                // call is still inside.
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                if (std::this_thread::get_id() != me)
                    ++offThread;
                ++total;
                // Gives up the processor while still inside, which makes an overlap more likely to
                // show.
                std::this_thread::yield();
                --inside;
            });
    };
    {
        TLambdaThread a(body), b(body);
        a.Start();
        b.Start();
        a.WaitFor();
        b.WaitFor();
    }
    EXPECT_EQ(total, 400);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(offThread, 0);
    EXPECT_FALSE(IsMainThread());

    // Hold one call open until the other thread is at the door: with broken
    // serialisation the second call runs inside the first, every time.
    {
        std::promise<void> holding, knocking;
        std::atomic<bool> holderInside{false}, secondRanInside{false}, secondRan{false};
        std::shared_future<void> knocked = knocking.get_future().share();
        TLambdaThread holder([&](TLambdaThread &self) {
            self.Synchronize([&] {
                holderInside = true;
                holding.set_value();
                ASSERT_EQ(knocked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
                // Stays inside for up to 100 times 2 ms, leaving early once the second call has
                // run. With working serialisation it cannot run yet, so the full 200 ms pass.
                for (int i = 0; i < 100 && !secondRan; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Cleared while the call is still open, so a second call that waited its turn
                // reads false.
                holderInside = false;
            });
        });
        TLambdaThread second([&](TLambdaThread &self) {
            // Must come before Synchronize: that call blocks while the holder is inside, and the
            // holder waits for this signal.
            knocking.set_value();
            self.Synchronize([&] {
                secondRanInside = holderInside.load();
                secondRan = true;
            });
        });
        holder.Start();
        // The second thread starts only once the holder is inside, which settles who comes first.
        ASSERT_EQ(holding.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        second.Start();
        holder.WaitFor();
        second.WaitFor();
        EXPECT_TRUE(secondRan);
        EXPECT_FALSE(secondRanInside) << "two Synchronize calls ran at once";
    }

    std::atomic<int> destroyed{0};
    std::thread::id destroyedOn, ranOn;
    std::promise<void> gone;
    auto *t = std::make_unique<TLambdaThread>([&](TLambdaThread &) { ranOn = std::this_thread::get_id(); },
                                              &destroyed, &destroyedOn)
                  .release();
    t->SetFreeOnTerminate(true);
    t->OnDestroyed = [&] { gone.set_value(); };
    t->Start();
    ASSERT_EQ(gone.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(destroyed, 1);
    // With no main thread to delete it, the object is destroyed on the same thread that ran
    // Execute.
    EXPECT_EQ(destroyedOn, ranOn);
    SetSynchronizeInvoker(previous);
}

TEST(VostThread, WaitForOnItselfThrowsInsteadOfHanging)
{
    std::atomic<bool> threw{false};
    TLambdaThread t([&](TLambdaThread &self) {
        try {
            // Caught inside the body so that Execute ends normally and the outer WaitFor can
            // return.
            self.WaitFor();
        } catch (const Exception &) {
            threw = true;
        }
    });
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(threw);
}
