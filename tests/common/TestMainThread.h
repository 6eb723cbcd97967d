#pragma once
// A stand-in "main thread" for tests of threaded code without a GUI: it
// installs itself as the Synchronize invoker and runs posted calls in order
// on its own thread. Run(fn) executes test code there (as if on the GUI
// thread) and returns its result; Drain() waits until everything posted so
// far has run. Destroy it only after the threads that post to it are done.
#include "platform/UnitVostThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

class TTestMainThread final : public TSynchronizeInvoker
{
public:
    TTestMainThread()
    {
        FThread = std::thread([this] { Loop(); });
        FMainId = FThread.get_id();
        FPrevious = SetSynchronizeInvoker(this);
    }

    ~TTestMainThread() override
    {
        SetSynchronizeInvoker(FPrevious);
        {
            std::lock_guard lock(FMutex);
            FStop = true;
            FCond.notify_all();
        }
        FThread.join();
    }

    void Post(std::function<void()> call) override
    {
        std::lock_guard lock(FMutex);
        FQueue.push_back(std::move(call));
        FCond.notify_all();
    }

    bool IsMainThread() const override { return std::this_thread::get_id() == FMainId; }

    template <typename F>
    auto Run(F fn) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> result = task->get_future();
        Post([task] { (*task)(); });
        return result.get();
    }

    void Drain()
    {
        Run([] {});
    }

    // Calls that ran on this thread so far.
    int CallsRun() const
    {
        std::lock_guard lock(FMutex);
        return FCallsRun;
    }

private:
    void Loop()
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            FCond.wait(lock, [this] { return FStop || !FQueue.empty(); });
            if (FQueue.empty())
                return; // stopping, and nothing left
            std::function<void()> call = std::move(FQueue.front());
            FQueue.pop_front();
            lock.unlock();
            call();
            lock.lock();
            ++FCallsRun;
        }
    }

    std::thread FThread;
    std::thread::id FMainId;
    TSynchronizeInvoker *FPrevious = nullptr;
    mutable std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<std::function<void()>> FQueue;
    bool FStop = false;
    int FCallsRun = 0;
};
