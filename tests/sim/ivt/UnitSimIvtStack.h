#pragma once
// A stand-in for the IVT BlueSoleil function library with the binding's
// entry points: scripted devices (presence, name, PIN, the COM port of
// their serial service, an existing connection), the registered callbacks
// handed to the test so it can play the stack's threads, and a record of
// the calls (never a PIN). The test reaches it through SimIvtState, looked
// up in the copy the binding loaded.
#include "platform/bluetooth/UnitBtfuncApi.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct TSimIvtDevice
{
    std::array<std::uint8_t, 6> Address{}; // least significant first
    std::string Name;                       // raw bytes of the record's name
    bool Present = true;
    std::string Pin;
    int ComNumber = 0;
    bool ShortWaits = false;
    std::uint32_t ExistingHandle = 0; // a connection the stack already has
};

struct TSimIvtState
{
    std::mutex Lock;
    std::vector<std::string> Calls;
    std::vector<TSimIvtDevice> Devices;
    int Radio = 1;
    std::uint32_t Version = 0x5000;
    // The connection asks the PIN callback for a device with a PIN.
    bool AskPinOnConnect = false;
    TIvtPinCallback OnPin = nullptr;
    TIvtConnectionCallback OnConnection = nullptr;
    std::uint32_t NextHandle = 0x100;
    std::map<std::uint32_t, std::size_t> Connections; // handle: device index

    void Reset()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Calls.clear();
        Devices.clear();
        Radio = 1;
        Version = 0x5000;
        AskPinOnConnect = false;
        OnPin = nullptr;
        OnConnection = nullptr;
        NextHandle = 0x100;
        Connections.clear();
    }
    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(Lock);
        std::vector<std::string> calls;
        calls.swap(Calls);
        return calls;
    }
};

using TSimIvtStateFn = TSimIvtState *(*)();
