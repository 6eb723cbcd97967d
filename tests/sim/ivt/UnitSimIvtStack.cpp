/*
 * Answers the library's entry points from one shared State, which the test fills and inspects.
 * Entry points that use State's fields do so under its lock, and many leave a line in Calls.
 * Devices are found by the address inside the caller's record. BT_ConnectService hands out a
 * handle and notes its device in Connections, where BT_GetConnectInfo finds it until
 * BT_DisconnectService removes it.
 */
#include "tests/sim/ivt/UnitSimIvtStack.h"

#include <algorithm>
#include <cstring>

// C linkage and default visibility keep the plain names exported, so they can be looked up in the
// loaded library.
#define SIM_IVT_API extern "C" __attribute__((visibility("default")))

namespace UnitSimIvtStackImpl {

TSimIvtState State;

// Takes the lock itself, and std::mutex is not recursive: code that already holds the lock must
// push to Calls directly.
void Call(const std::string &text)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back(text);
}

// The index of the device of a record's address; -1 when unknown. Under Lock.
int FindDevice(const std::uint8_t *address)
{
    for (std::size_t i = 0; i < State.Devices.size(); ++i)
        if (std::memcmp(State.Devices[i].Address.data(), address, 6) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace UnitSimIvtStackImpl

using namespace UnitSimIvtStackImpl;

// Returns without locking; a caller that touches fields directly must hold State.Lock, while Reset
// and TakeCalls take it themselves.
SIM_IVT_API TSimIvtState *SimIvtState()
{
    return &State;
}

SIM_IVT_API int32_t BT_IsBluetoothReady(int32_t)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    // Both answers are non-zero, so a caller must compare the value and not test it for truth.
    return State.Radio ? 0x7701 : 0x7700;
}

SIM_IVT_API int32_t BT_InitializeLibrary(void)
{
    Call("Initialize");
    return 1;
}

SIM_IVT_API void BT_UninitializeLibrary(void)
{
    Call("Uninitialize");
}

SIM_IVT_API uint32_t BT_GetVersion(void)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    return State.Version;
}

// Keeps one callback for each of the two known events, a later one replacing the earlier; other
// events are logged and accepted, but their function is dropped.
SIM_IVT_API uint32_t BT_RegisterCallback(uint8_t event, void *fn)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("Register " + std::to_string(event));
    if (event == IvtEventPin)
        State.OnPin = reinterpret_cast<TIvtPinCallback>(fn);
    else if (event == IvtEventConnection)
        State.OnConnection = reinterpret_cast<TIvtConnectionCallback>(fn);
    return 1;
}

SIM_IVT_API uint32_t BT_UnregisterCallback(uint8_t event)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("Unregister " + std::to_string(event));
    if (event == IvtEventPin)
        State.OnPin = nullptr;
    else if (event == IvtEventConnection)
        State.OnConnection = nullptr;
    return 1;
}

// On entry size is the buffer's capacity in bytes, on return the bytes filled. With room for two
// records and three devices present, the first two are reported. A non-zero mode leaves size and
// records untouched.
SIM_IVT_API uint32_t BT_InquireDevices(uint8_t mode, uint8_t length, uint32_t *size, uint8_t *records)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("Inquire " + std::to_string(mode) + " " + std::to_string(length));
    if (!size || !records)
        return 0;
    if (mode != 0) // starting: nothing to report yet
        return 1;
    std::uint32_t used = 0;
    for (const TSimIvtDevice &d : State.Devices) {
        if (!d.Present)
            continue;
        if (used + IvtDeviceRecordSize > *size)
            break;
        std::uint8_t *r = records + used;
        std::memset(r, 0, IvtDeviceRecordSize);
        const std::uint32_t recordSize = IvtDeviceRecordSize;
        std::memcpy(r, &recordSize, 4);
        std::memcpy(r + IvtDeviceAddressOffset, d.Address.data(), 6);
        // A shorter name is followed by the zeros of the memset; one that fills the field is cut
        // there and has no terminating zero.
        std::memcpy(r + IvtDeviceNameOffset, d.Name.data(),
                    std::min<std::size_t>(d.Name.size(), IvtDeviceRecordSize - IvtDeviceNameOffset));
        used += IvtDeviceRecordSize;
    }
    *size = used;
    return 1;
}

// The info block goes both ways: the address is read from it and the flag written back into it. A
// device that is not present is still answered.
SIM_IVT_API uint32_t BT_GetRemoteDeviceInfo(uint32_t mask, uint8_t *info)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("RemoteInfo " + std::to_string(mask));
    const int i = FindDevice(info + IvtDeviceAddressOffset);
    if (i < 0)
        return 0;
    const std::uint32_t flag = State.Devices[static_cast<std::size_t>(i)].ShortWaits ? 1 : 0;
    std::memcpy(info + IvtRemoteInfoFlagOffset, &flag, 4);
    return 1;
}

SIM_IVT_API uint32_t BT_BrowseServices(uint8_t *device, int32_t browseAll, uint32_t *size, uint8_t *services)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("Browse " + std::to_string(browseAll));
    const int i = FindDevice(device + IvtDeviceAddressOffset);
    if (i < 0 || !State.Devices[static_cast<std::size_t>(i)].Present || !size || *size < 4 || !services)
        return 0;
    // BT_ConnectService accepts only a service record that starts with this same byte.
    services[0] = 0x11; // the serial port service, first in the list
    return 1;
}

SIM_IVT_API uint32_t BT_PairDevice(uint8_t *device, uint16_t pinLength, const uint8_t *pin, int32_t, int32_t)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("Pair");
    const int i = FindDevice(device + IvtDeviceAddressOffset);
    // The PIN is compared by its given length, so a device without one pairs only at length 0.
    // Nothing is stored: pairing does not affect a later connect.
    return i >= 0 && State.Devices[static_cast<std::size_t>(i)].Present &&
                   State.Devices[static_cast<std::size_t>(i)].Pin == std::string(reinterpret_cast<const char *>(pin), pinLength)
               ? 1
               : 0;
}

SIM_IVT_API uint32_t BT_UnpairDevice(const uint8_t *)
{
    Call("Unpair");
    return 1;
}

// Works in three steps: check and copy under the lock, ask for the PIN without it, then lock again
// to hand out the handle. The first handle after a Reset is 0x100, the next 0x101.
SIM_IVT_API uint32_t BT_ConnectService(uint8_t *device, uint8_t *service, uint8_t *, uint32_t *handle)
{
    TIvtPinCallback onPin = nullptr;
    std::array<std::uint8_t, 6> address{};
    std::string expected;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        State.Calls.push_back("Connect");
        const int i = FindDevice(device + IvtDeviceAddressOffset);
        if (i < 0 || !service || service[0] != 0x11 || !handle)
            return 0;
        const TSimIvtDevice &d = State.Devices[static_cast<std::size_t>(i)];
        // Only here does expected become non-empty, which is what makes the step below ask for a
        // PIN.
        if (State.AskPinOnConnect && !d.Pin.empty()) {
            onPin = State.OnPin;
            address = d.Address;
            expected = d.Pin;
        }
    }
    if (!expected.empty()) {
        // Ask on this thread, as the stack would from its own.
        std::uint8_t pin[IvtPinBufferSize] = {};
        std::uint8_t length = 0;
        if (!onPin)
            return 0;
        // Called without the lock, because a callback that reaches State or another entry point
        // would otherwise deadlock. It works on copies, since State may change meanwhile.
        onPin(address.data(), &length, pin);
        if (std::string(reinterpret_cast<const char *>(pin), length) != expected)
            return 0;
    }
    std::lock_guard<std::mutex> lock(State.Lock);
    *handle = State.NextHandle++;
    // Looked up again, as the devices may have changed during the callback. If the device is gone,
    // -1 becomes a huge index, which BT_GetConnectInfo refuses.
    State.Connections[*handle] = static_cast<std::size_t>(FindDevice(device + IvtDeviceAddressOffset));
    return 1;
}

SIM_IVT_API uint32_t BT_DisconnectService(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("Disconnect " + std::to_string(handle));
    // An unknown handle erases nothing and still succeeds; a device's ExistingHandle stays as it
    // is.
    State.Connections.erase(handle);
    return 1;
}

SIM_IVT_API uint32_t BT_GetConnectInfo(uint32_t handle, uint32_t *size, uint8_t *info)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    // One past the last device means not found. A handle in Connections wins over an equal
    // ExistingHandle.
    std::size_t index = State.Devices.size();
    for (std::size_t i = 0; i < State.Devices.size(); ++i)
        if (State.Devices[i].ExistingHandle != 0 && State.Devices[i].ExistingHandle == handle)
            index = i;
    const auto c = State.Connections.find(handle);
    if (c != State.Connections.end())
        index = c->second;
    if (index >= State.Devices.size() || !size || *size < IvtConnectInfoSize || !info)
        return 0;
    // The port number gets a single byte, so ComNumber must not exceed 255.
    info[IvtConnectInfoComOffset] = static_cast<std::uint8_t>(State.Devices[index].ComNumber);
    return 1;
}

// Lists only the connections scripted through ExistingHandle, not those made by BT_ConnectService;
// size works as in BT_InquireDevices.
SIM_IVT_API uint32_t BT_EnumConnections(uint32_t *size, uint8_t *entries)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    State.Calls.push_back("EnumConnections");
    if (!size || !entries)
        return 0;
    std::uint32_t used = 0;
    for (const TSimIvtDevice &d : State.Devices) {
        if (d.ExistingHandle == 0 || used + IvtConnectionEntrySize > *size)
            continue;
        std::memset(entries + used, 0, IvtConnectionEntrySize);
        std::memcpy(entries + used, &d.ExistingHandle, 4);
        std::memcpy(entries + used + IvtConnectionAddressOffset, d.Address.data(), 6);
        used += IvtConnectionEntrySize;
    }
    *size = used;
    return 1;
}

// Succeeds without a log entry and leaves Radio alone, so BT_IsBluetoothReady answers as before.
SIM_IVT_API uint32_t BT_StartBluetooth(void)
{
    return 1;
}

SIM_IVT_API uint32_t BT_StopBluetooth(void)
{
    return 1;
}
