#pragma once
// Tarnlink's waits: a manual-reset event and sleeps (their times are in
// UnitTarnlinkTimings.h).
#include "tarnlink/UnitTarnlinkTimings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A manual-reset event: stays set until reset.
class TTarnlinkEvent
{
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FSet = true;
        FChanged.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FSet = false;
    }
    // True when set within the time.
    bool Wait(int ms)
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FChanged.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return FSet; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSet = false;
};

inline void TarnlinkSleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline std::int64_t TarnlinkNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
