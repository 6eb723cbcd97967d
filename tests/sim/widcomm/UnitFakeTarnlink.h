#pragma once
// A scripted stand-in for Tarnlink with the same eleven C functions: it
// answers as told, records every call (no PIN in the record), and hands
// the test the callbacks it was given, so the test can play the stack's
// threads. The test reaches the state through FakeTarnlinkState, looked up
// in the copy the binding loaded.
#include "tarnlink/Tarnlink.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct TFakeTarnlinkState
{
    std::mutex Lock;
    std::vector<std::string> Calls;
    std::string LastPin;
    std::string Written;

    TarnlinkHandle NextHandle = 0x1000; // what RFCommCreate answers (0: failure)
    TarnlinkBool OpenResult = 1;
    std::int32_t BondResult = 0;
    TarnlinkBool InRangeResult = 1;
    TarnlinkBool LocalDevice = 1;
    // Inquiry: the answers reported, as raw 248-byte names; the inquiry
    // asks OnContinue until it answers 0 (at most ContinueLimit times,
    // ContinuePauseMs apart), unless EndsAfterAsks >= 0 ends it sooner.
    std::vector<std::pair<std::array<std::uint8_t, 6>, std::array<char, 248>>> Devices;
    int EndsAfterAsks = -1;
    int ContinueLimit = 100000;
    int ContinuePauseMs = 1;
    int ContinueAsked = 0;

    // The callbacks of the last RFCommCreate.
    TarnlinkDataCallback OnData = nullptr;
    TarnlinkEventCallback OnEvent = nullptr;
    TarnlinkUser User = 0;

    void Reset()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Calls.clear();
        LastPin.clear();
        Written.clear();
        NextHandle = 0x1000;
        OpenResult = 1;
        BondResult = 0;
        InRangeResult = 1;
        LocalDevice = 1;
        Devices.clear();
        EndsAfterAsks = -1;
        ContinueLimit = 100000;
        ContinuePauseMs = 1;
        ContinueAsked = 0;
        OnData = nullptr;
        OnEvent = nullptr;
        User = 0;
    }
    void Call(std::string text)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Calls.push_back(std::move(text));
    }
    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(Lock);
        std::vector<std::string> calls;
        calls.swap(Calls);
        return calls;
    }
};

using TFakeTarnlinkStateFn = TFakeTarnlinkState *(*)();
