#pragma once
// A stand-in for the Widcomm stack library ("libwbtapi.so") that Tarnlink
// loads: a local radio, scripted remote devices with their service records,
// pairing, and RFCOMM links whose far end is a callback (a simulated gauge).
// Notifications are delivered on the stand-in's own threads (one for
// inquiries and discoveries, one for ports), in order, after the delays
// set here.
//
// Tests link this library; Tarnlink's load of "libwbtapi.so" then finds
// the same copy. Configure devices while no call is running.
#include "tarnlink/UnitWidcommStack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#define SIM_WBT_EXPORT __attribute__((visibility("default")))

using TSimBtAddress = std::array<std::uint8_t, 6>;

struct TSimServiceRecord
{
    std::string ServiceName = "Serial Port";
    Wbt::TGuid ServiceClass = {0x00001101, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};
    std::uint8_t Scn = 1; // 0: no RFCOMM channel
    // 16-bit UUIDs of the service class id list (attribute 0x0001).
    std::vector<std::uint16_t> ClassIds{0x1101};
    // Other elements of that list, as (type, length) pairs with value 0x1101.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> OddElements;
};

struct TSimBtDevice
{
    TSimBtAddress Address{};
    // The name bytes as the device sends them; at most 248 are used, and a
    // name of exactly 248 bytes goes without a terminator.
    std::string Name;
    bool InRange = true;
    int Answers = 1;        // times it answers one inquiry
    bool Known = false;     // in the stack's list of remote devices
    bool Bonded = false;
    std::string Pin;        // the PIN it pairs with; empty: any
    std::int32_t BondFailure = 3;
    std::vector<TSimServiceRecord> Records{TSimServiceRecord{}};
    int OpenResult = 0;                 // the stack's open-client result
    std::uint32_t ConnectMask = 0x200;  // event sent after a successful open; 0: none
    // The far end of a link: the bytes the host wrote.
    std::function<void(const std::uint8_t *data, std::size_t length)> FarEnd;
};

class SIM_WBT_EXPORT TSimWidcommStack
{
public:
    static TSimWidcommStack &Instance();

    // Radio on and ready, no devices, default behaviour, calls forgotten;
    // waits until no notification is queued or running.
    void Reset();
    void SetRadio(bool on);
    void SetReady(bool ready);

    void AddDevice(const TSimBtDevice &device);
    // Changes a device in place (under the stand-in's lock).
    void ChangeDevice(const TSimBtAddress &address, const std::function<void(TSimBtDevice &)> &change);
    TSimBtDevice Device(const TSimBtAddress &address) const;

    // Inquiries: complete after InquiryMs unless InquiryCompletes is off.
    void SetInquiry(bool completes, int durationMs);
    void SetDiscovery(bool starts, int delayMs);
    void SetRemoteListFails(bool fails);
    void SetRfCommIf(bool assignWorks, bool securityWorks);
    // Received data arrives in blocks of at most this many bytes (0: whole).
    void SetDataBlock(std::size_t bytes);
    // Each port write call takes at most this many bytes (0: all).
    void SetWriteLimit(std::size_t bytes);
    void SetConnectDelay(int ms);

    // The far end sends bytes to the host over every open link to address.
    void Send(const TSimBtAddress &address, const std::uint8_t *data, std::size_t length);
    // The far end drops the link: the port gets the event mask.
    void DropLink(const TSimBtAddress &address, std::uint32_t eventMask);

    // What was asked of the stack, in order (no PIN in it).
    std::vector<std::string> Calls() const;
    void ClearCalls();
    std::string LastPin() const;
    std::vector<std::size_t> WriteSizes() const;
    int OpenLinks() const;
    int LiveObjects() const;
    // Waits until nothing is queued or running (at most timeoutMs).
    bool WaitIdle(int timeoutMs = 5000);

    static std::string AddressText(const TSimBtAddress &address);
    // What the library's entry point hands out.
    Wbt::IWbtStack *Interface();

    struct TState;

private:
    TSimWidcommStack();
    ~TSimWidcommStack();
    std::unique_ptr<TState> F;
};
