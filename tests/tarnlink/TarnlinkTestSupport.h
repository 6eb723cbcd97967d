#pragma once
// Shared pieces of the Tarnlink tests: the stand-in stack, a gauge address,
// and a receiver for the port callbacks.
#include "tarnlink/Tarnlink.h"
#include "tests/sim/widcomm/UnitSimWidcommStack.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace TarnlinkTest {

inline const TSimBtAddress GaugeAddress{0x00, 0x19, 0xA1, 0xB2, 0xC3, 0xD4};
inline const char *GaugeText = "00:19:A1:B2:C3:D4";

inline TSimWidcommStack &Stack()
{
    return TSimWidcommStack::Instance();
}

inline TSimBtDevice Gauge(std::function<void(const std::uint8_t *, std::size_t)> farEnd = {})
{
    TSimBtDevice d;
    d.Address = GaugeAddress;
    d.Name = "Aspen 4711";
    d.Records[0].Scn = 3;
    d.FarEnd = std::move(farEnd);
    return d;
}

// What a port's callbacks delivered; the callbacks may run on any thread.
struct TReceiver
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Data;
    std::vector<std::uint32_t> Events;
    std::vector<std::size_t> Blocks;
    // Runs inside the data callback, after the bytes were taken.
    std::function<void()> OnDataHook;

    static void Data_(TarnlinkUser user, const std::uint8_t *data, std::uint32_t length)
    {
        auto *r = reinterpret_cast<TReceiver *>(user);
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(r->Lock);
            r->Data.append(reinterpret_cast<const char *>(data), length);
            r->Blocks.push_back(length);
            hook = r->OnDataHook;
            r->Changed.notify_all();
        }
        if (hook)
            hook();
    }
    static void Event_(TarnlinkUser user, std::uint32_t mask)
    {
        auto *r = reinterpret_cast<TReceiver *>(user);
        std::lock_guard<std::mutex> lock(r->Lock);
        r->Events.push_back(mask);
        r->Changed.notify_all();
    }
    TarnlinkUser User() { return reinterpret_cast<TarnlinkUser>(this); }

    // Waits up to 5 s for the condition (checked under the lock).
    bool WaitUntil(const std::function<bool()> &condition)
    {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(5), condition);
    }
    std::string TakenData()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Data;
    }
};

// What an inquiry reported.
struct TInquiryLog
{
    std::vector<std::pair<TSimBtAddress, std::string>> Found;
    int Asked = 0;
    std::vector<int> Answers; // what OnContinue answers, in turn; then 1

    static void Found_(TarnlinkUser user, const std::uint8_t *address, const char *name)
    {
        auto *log = reinterpret_cast<TInquiryLog *>(user);
        TSimBtAddress a{};
        for (int i = 0; i < 6; ++i)
            a[static_cast<std::size_t>(i)] = address[i];
        log->Found.emplace_back(a, std::string(name));
    }
    static std::int32_t Continue_(TarnlinkUser user)
    {
        auto *log = reinterpret_cast<TInquiryLog *>(user);
        // The answers already sent arrive before this one is given.
        TSimWidcommStack::Instance().WaitIdle();
        const int i = log->Asked++;
        return i < static_cast<int>(log->Answers.size()) ? log->Answers[static_cast<std::size_t>(i)] : 1;
    }
    TarnlinkUser User() { return reinterpret_cast<TarnlinkUser>(this); }
};

inline std::vector<std::string> Only(const std::vector<std::string> &calls, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

} // namespace TarnlinkTest
