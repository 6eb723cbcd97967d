#pragma once
// A stand-in for the Toshiba stack library with the binding's entry points.
// It posts its notifications to the window it is given from inside the
// call that starts an operation (the worker handles them once it is back in
// its loop); the test plays the stack's own threads for link events through
// SimToshibaPostEvent. Scripted devices (presence, name bytes, PIN), the
// stack's COM ports and the names it can create; a record of the calls
// that never holds a PIN. The test reaches it through SimToshibaState,
// looked up in the copy the binding loaded.
#include "platform/bluetooth/UnitTosbtApi.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct TSimToshibaDevice
{
    std::array<std::uint8_t, 6> Address{}; // most significant first
    std::string Name;                       // raw bytes; cut at the field's size
    bool Present = true;
    std::string Pin; // empty: connects without one
    // The notices of its probe and link wait until SimToshibaReleaseHeld
    // (a stack that answers after the caller gave up).
    bool Held = false;
};

struct TSimToshibaNotice
{
    TWindowHandle Window = nullptr;
    std::uint32_t Message = 0;
    std::uintptr_t Code = 0;
};

struct TSimToshibaPort
{
    std::string Name; // raw bytes; cut at the field's size
    bool InUse = false;
};

struct TSimToshibaState
{
    std::mutex Lock;
    std::vector<std::string> Calls;
    std::vector<TSimToshibaDevice> Devices;
    std::vector<TSimToshibaPort> Ports;
    std::set<std::string> Creatable; // names BtCreateCOMM accepts
    int Radio = 1;
    // The operations post their "finished" notice (else they never end).
    bool DiscoveryEnds = true;
    bool ProbeEnds = true;
    // A device list whose count claims this many entries more than it holds.
    std::uint32_t ExtraCount = 0;
    // What the stack was given to answer pairing requests, per address.
    std::map<std::array<std::uint8_t, 6>, std::string> AutoReply;
    TWindowHandle EventWindow = nullptr; // where stack events go
    std::uint32_t EventMessage = 0;
    int LiveLists = 0; // lists handed out and not yet freed
    std::vector<TSimToshibaNotice> HeldNotices; // in the order sent
    // A stack slow to take a call: the next BtNotifyEvent is recorded only
    // once the calls were taken (TakeCalls) or this many ms have passed.
    int SlowNotifyMs = 0;
    bool CallsTaken = false;
    std::condition_variable CallsTakenChanged;

    void Reset()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Calls.clear();
        Devices.clear();
        Ports.clear();
        Creatable.clear();
        Radio = 1;
        DiscoveryEnds = true;
        ProbeEnds = true;
        ExtraCount = 0;
        AutoReply.clear();
        EventWindow = nullptr;
        EventMessage = 0;
        HeldNotices.clear();
        SlowNotifyMs = 0;
        CallsTaken = false;
    }
    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(Lock);
        std::vector<std::string> calls;
        calls.swap(Calls);
        CallsTaken = true;
        CallsTakenChanged.notify_all();
        return calls;
    }
};

using TSimToshibaStateFn = TSimToshibaState *(*)();
// Posts a stack event (code in the upper 16 bits) to the window registered
// for them; 0 when none is.
using TSimToshibaPostEventFn = int32_t (*)(std::uint32_t code, std::intptr_t param);
// Posts the held notices in the order they were sent; how many were taken.
using TSimToshibaReleaseHeldFn = int32_t (*)();
