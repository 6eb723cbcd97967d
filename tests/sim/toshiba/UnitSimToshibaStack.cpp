/*
 * Plays the Toshiba stack over one process-wide State, which the test scripts and reads. An
 * operation typically adds a line to State.Calls, works out its answer from State under State.Lock
 * and fills in the caller's results. Notices are chosen under the lock but posted after it is
 * released, since a window that called back into the stack would otherwise block on the same
 * mutex. Memory handed out goes through Allocate and Release, which keep State.LiveLists in step
 * with the blocks outstanding.
 */
#include "tests/sim/toshiba/UnitSimToshibaStack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>

#define SIM_TOS_API extern "C" __attribute__((visibility("default")))

namespace UnitSimToshibaStackImpl {

TSimToshibaState State;
// Memory handed to the binding, with its size; the last device list stays
// the stack's until the next discovery.
std::map<const void *, std::uint32_t> Allocations;
std::uint8_t *DeviceList = nullptr;

std::string Hex(const std::uint8_t *address)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += digits[address[i] >> 4];
        text += digits[address[i] & 15];
    }
    return text;
}

// Under Lock.
TSimToshibaDevice *FindDevice(const std::uint8_t *address)
{
    // The result points into State.Devices, so it must not be used after the lock is released. If
    // two devices share an address, the first is found.
    for (TSimToshibaDevice &d : State.Devices)
        if (std::memcmp(d.Address.data(), address, 6) == 0)
            return &d;
    return nullptr;
}

// Under Lock.
std::uint8_t *Allocate(std::uint32_t size)
{
    auto *memory = static_cast<std::uint8_t *>(std::calloc(1, size));
    Allocations[memory] = size;
    // Counts each block, BtMemAlloc's included. State.Reset leaves this count and Allocations
    // alone, so blocks from before a reset still count after it.
    ++State.LiveLists;
    return memory;
}

// Under Lock.
void Release(void *memory)
{
    // Only a pointer found in the table is freed and counted down; for null or an unknown block
    // nothing happens.
    if (Allocations.erase(memory)) {
        std::free(memory);
        --State.LiveLists;
    }
}

// Under Lock: the device may connect now with what the stack was given.
bool Accepts(const std::uint8_t *address)
{
    const TSimToshibaDevice *d = FindDevice(address);
    if (!d || !d->Present)
        return false;
    if (d->Pin.empty())
        return true;
    // A device with a PIN connects only if BtSetAutoReplyPinCode stored the same text for its
    // address beforehand. With Pin "1234", a stored "0000" and no entry at all are both refused.
    std::array<std::uint8_t, 6> key{};
    std::memcpy(key.data(), address, 6);
    const auto reply = State.AutoReply.find(key);
    return reply != State.AutoReply.end() && reply->second == d->Pin;
}

// Callers must not hold State.Lock. A null window drops the notice. The result of PostMessage is
// ignored here, so SimToshibaReleaseHeld, which counts the notices taken, calls it directly.
void Post(TWindowHandle window, std::uint32_t message, std::uintptr_t code, std::intptr_t param = 0)
{
    if (window && window->PostMessage)
        window->PostMessage(window, message, code, param);
}

// Posts now, or keeps it for later when the device's notices are held.
// Under Lock.
void PostOrHold(const std::uint8_t *address, std::vector<TSimToshibaNotice> &now, TWindowHandle window,
                std::uint32_t message, std::uintptr_t code)
{
    // An address that is not in State.Devices counts as not held; its notices go to now, which the
    // caller posts after unlocking.
    const TSimToshibaDevice *d = FindDevice(address);
    (d && d->Held ? State.HeldNotices : now).push_back({window, message, code});
}

} // namespace UnitSimToshibaStackImpl

using namespace UnitSimToshibaStackImpl;

SIM_TOS_API TSimToshibaState *SimToshibaState()
{
    return &State;
}

SIM_TOS_API int32_t SimToshibaPostEvent(uint32_t code, intptr_t param)
{
    TWindowHandle window;
    std::uint32_t message;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        window = State.EventWindow;
        message = State.EventMessage;
    }
    if (!window)
        return 0;
    // The code is widened before the shift, so no upper bits are lost where uintptr_t has 64 bits:
    // code 3 goes out as 0x30000. The result 1 means that a window was registered, not that it
    // took the message.
    Post(window, message, std::uintptr_t(code) << 16, param);
    return 1;
}

SIM_TOS_API int32_t SimToshibaReleaseHeld()
{
    std::vector<TSimToshibaNotice> held;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        // Swapping empties the held list in one step: each notice goes out once, and one held
        // while the loop runs waits for the next call.
        held.swap(State.HeldNotices);
    }
    int32_t taken = 0;
    for (const TSimToshibaNotice &n : held)
        if (n.Window && n.Window->PostMessage && n.Window->PostMessage(n.Window, n.Message, n.Code, 0))
            ++taken;
    return taken;
}

SIM_TOS_API int32_t BtOpenAPI(TWindowHandle window, const char *name, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back(std::string("OpenAPI ") + (name ? name : "") + (window ? " window" : " none"));
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtCloseAPI(int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("CloseAPI");
    // The device list belongs to the stack and goes with it. COM port lists and BtMemAlloc blocks
    // are the caller's and stay counted until BtMemFree.
    Release(DeviceList);
    DeviceList = nullptr;
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtGetLocalInfo2(uint8_t *, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    *status = 0;
    // Not written to State.Calls, so polling the radio leaves the record as it is.
    return State.Radio;
}

SIM_TOS_API void *BtMemAlloc(uint32_t size)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    return Allocate(size);
}

SIM_TOS_API void *BtMemReAlloc(void *, uint32_t)
{
    return nullptr;
}

SIM_TOS_API uint32_t BtMemSize(const void *memory)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    const auto a = Allocations.find(memory);
    // This is the size of the real block, so a caller can compare it with a count that
    // State.ExtraCount has inflated. An unknown pointer gives 0.
    return a == Allocations.end() ? 0 : a->second;
}

SIM_TOS_API void BtMemFree(void *memory)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("MemFree");
    Release(memory);
}

SIM_TOS_API int32_t BtDiscoverRemoteDevice2(uint8_t **list, uint32_t options, int32_t *status, TWindowHandle window,
                                            uint32_t message, int32_t *)
{
    bool ends;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        State.Calls.push_back("Discover " + std::to_string(options));
        Release(DeviceList);
        std::vector<const TSimToshibaDevice *> present;
        for (const TSimToshibaDevice &d : State.Devices)
            if (d.Present)
                present.push_back(&d);
        // Sized for the devices really present, while the count may claim more: two present and an
        // ExtraCount of 3 give a count of 5 over two entries.
        DeviceList = Allocate(static_cast<std::uint32_t>(TosDeviceListEntries + present.size() * TosDeviceEntrySize));
        const std::uint32_t count = static_cast<std::uint32_t>(present.size()) + State.ExtraCount;
        std::memcpy(DeviceList, &count, 4);
        for (std::size_t i = 0; i < present.size(); ++i) {
            std::uint8_t *entry = DeviceList + TosDeviceListEntries + i * TosDeviceEntrySize;
            std::memcpy(entry, present[i]->Address.data(), 6);
            // Fields past the name hold something else, never a zero.
            std::memset(entry + TosDeviceNameOffset + TosDeviceNameSize, 0xFF,
                        TosDeviceEntrySize - TosDeviceNameOffset - TosDeviceNameSize);
            // No terminator is added: a shorter name is followed by the zeros from calloc, while
            // one that fills the field runs straight into the 0xFF bytes.
            std::memcpy(entry + TosDeviceNameOffset, present[i]->Name.data(),
                        std::min<std::size_t>(present[i]->Name.size(), TosDeviceNameSize));
        }
        *list = DeviceList;
        *status = 0;
        ends = State.DiscoveryEnds;
    }
    // Sent even when no device is present, and before the finished notice. The list and status are
    // already filled in by now.
    Post(window, message, TosDiscoveryFound);
    if (ends)
        Post(window, message, TosDiscoveryFinished);
    return 1;
}

SIM_TOS_API int32_t BtSetAutoReplyPinCode(const uint8_t *address, const char *pin, uint32_t length, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("AutoReply " + Hex(address));
    std::array<std::uint8_t, 6> key{};
    std::memcpy(key.data(), address, 6);
    // The length decides where the PIN ends, not a terminator. A second call for the same address
    // replaces the first, and the entry stays after use, so it serves later connections too.
    State.AutoReply[key] = std::string(pin, length);
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtConnect(const uint8_t *address, uint32_t mode, uint32_t, uint16_t *connection, uint8_t *,
                              uint32_t, int32_t *status, TWindowHandle window, uint32_t message, int32_t *,
                              TWindowHandle, uint32_t, uint32_t)
{
    std::vector<TSimToshibaNotice> now;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        State.Calls.push_back("Connect " + Hex(address) + " " + std::to_string(mode));
        // The call returns 1 whether or not the device accepts. A refusal shows as a finished
        // notice with no connected one before it, or as no notice at all when ProbeEnds is false.
        if (Accepts(address))
            PostOrHold(address, now, window, message, TosProbeConnected);
        if (State.ProbeEnds)
            PostOrHold(address, now, window, message, TosProbeFinished);
        *connection = 0x42;
        *status = 0;
    }
    for (const TSimToshibaNotice &n : now)
        Post(n.Window, n.Message, n.Code);
    return 1;
}

SIM_TOS_API int32_t BtDisconnect(uint16_t connection, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    // BtConnect hands out 0x42, so closing that connection is recorded as "Disconnect 66".
    State.Calls.push_back("Disconnect " + std::to_string(connection));
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtGetCOMMInfoList2(uint8_t **list, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("COMMInfoList");
    // A new block on each call, which the caller frees with BtMemFree; the device list, by
    // contrast, is replaced by the stack.
    std::uint8_t *memory = Allocate(static_cast<std::uint32_t>(TosComListEntries + State.Ports.size() * TosComEntrySize));
    const auto count = static_cast<std::uint32_t>(State.Ports.size());
    std::memcpy(memory, &count, 4);
    for (std::size_t i = 0; i < State.Ports.size(); ++i) {
        std::uint8_t *entry = memory + TosComListEntries + i * TosComEntrySize;
        std::memcpy(entry + TosComNameOffset, State.Ports[i].Name.data(),
                    std::min<std::size_t>(State.Ports[i].Name.size(), TosComNameSize));
        const std::uint16_t inUse = State.Ports[i].InUse ? 1 : 0;
        std::memcpy(entry + TosComInUseOffset, &inUse, 2);
    }
    *list = memory;
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtCreateCOMM(const char *name, uint8_t paramByte, uint16_t paramWord, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("CreateCOMM " + std::string(name) + " " + std::to_string(paramByte) + " " +
                          std::to_string(paramWord));
    *status = 0;
    // A refused name shows only in the result 0, as status stays 0. The attempt is in the record
    // either way.
    if (!State.Creatable.count(name))
        return 0;
    State.Ports.push_back({name, false});
    return 1;
}

SIM_TOS_API int32_t BtDestroyCOMM(const char *, int32_t *status)
{
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtConnectCOMM2(const char *name, const uint8_t *address, uint8_t paramByte, uint16_t paramWord,
                                   uint32_t *connection, uint32_t, int32_t *status, TWindowHandle window,
                                   uint32_t message, int32_t *)
{
    std::vector<TSimToshibaNotice> now;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        State.Calls.push_back("ConnectCOMM " + std::string(name) + " " + Hex(address) + " " +
                              std::to_string(paramByte) + " " + std::to_string(paramWord));
        // InUse is set before the notice goes out, so a port list fetched in response already
        // shows it. The finished notice follows in both cases, whatever ProbeEnds says; on its own
        // it means a refusal.
        if (Accepts(address)) {
            for (TSimToshibaPort &p : State.Ports)
                if (p.Name == name)
                    p.InUse = true;
            PostOrHold(address, now, window, message, TosComConnected);
        }
        PostOrHold(address, now, window, message, TosComFinished);
        *connection = 7;
        *status = 0;
    }
    for (const TSimToshibaNotice &n : now)
        Post(n.Window, n.Message, n.Code);
    return 1;
}

SIM_TOS_API int32_t BtDisconnectCOMM(const char *name, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("DisconnectCOMM " + std::string(name));
    for (TSimToshibaPort &p : State.Ports)
        if (p.Name == name)
            p.InUse = false;
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtRemoveRemoteDevice(const uint8_t *list, int32_t *status)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    std::uint32_t count;
    std::memcpy(&count, list, 4);
    // The addresses start right behind the 4-byte count, and only the first is recorded.
    // State.Devices and State.AutoReply stay as they are, so a removed device can still be found
    // and connected.
    State.Calls.push_back("Remove " + std::to_string(count) + " " + Hex(list + 4));
    *status = 0;
    return 1;
}

SIM_TOS_API int32_t BtNotifyEvent(uint32_t mask, int32_t *status, TWindowHandle window, uint32_t message)
{
    std::unique_lock<std::mutex> lock(State.Lock);
    if (State.SlowNotifyMs > 0) {
        // wait_for gives up the lock while it waits, which lets TakeCalls in to set CallsTaken.
        // That flag stays set until Reset, so after an earlier TakeCalls there is no wait.
        // Clearing SlowNotifyMs afterwards limits the delay to one call.
        State.CallsTakenChanged.wait_for(lock, std::chrono::milliseconds(State.SlowNotifyMs),
                                         [] { return State.CallsTaken; });
        State.SlowNotifyMs = 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "NotifyEvent %08X", mask);
    State.Calls.push_back(text);
    // A zero mask unregisters, but only the window that is registered now: a late cancel from an
    // old window leaves a newer one's registration in place.
    if (mask) {
        State.EventWindow = window;
        State.EventMessage = message;
    } else if (State.EventWindow == window) {
        State.EventWindow = nullptr;
    }
    *status = 0;
    return 1;
}
