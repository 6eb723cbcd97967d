/*
 * Answers the RFComm* calls from one shared State, whose preset results the test chooses and whose
 * record it reads. RFCommCreate only stores the callbacks and user value there, while
 * RFCommInquiry calls the callbacks it is given itself, on the caller's thread, before it returns.
 * Functions that both log and use State.Lock call State.Call first and take the lock afterwards;
 * callbacks run with the lock released.
 */
#include "tests/sim/widcomm/UnitFakeTarnlink.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace UnitFakeTarnlinkImpl {

TFakeTarnlinkState State;

std::string Hex(const std::uint8_t *a)
{
    // Six pairs of digits, five colons and the terminator: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

} // namespace UnitFakeTarnlinkImpl

using UnitFakeTarnlinkImpl::Hex;
using UnitFakeTarnlinkImpl::State;

extern "C" {

TARNLINK_API TFakeTarnlinkState *FakeTarnlinkState()
{
    return &State;
}

TARNLINK_API int32_t RFCommBond(const uint8_t *address, const char *pin)
{
    State.Call("Bond " + Hex(address));
    std::lock_guard<std::mutex> lock(State.Lock);
    // The PIN is kept here and left out of the logged call.
    State.LastPin = pin;
    return State.BondResult;
}

TARNLINK_API int32_t RFCommBonded(const uint8_t *address)
{
    State.Call("Bonded " + Hex(address));
    return 0;
}

TARNLINK_API TarnlinkHandle RFCommCreate(TarnlinkDataCallback onData, TarnlinkEventCallback onEvent,
                                         TarnlinkUser user)
{
    State.Call("Create");
    std::lock_guard<std::mutex> lock(State.Lock);
    // There is one set of callbacks for all handles, so a second create replaces the first one's.
    State.OnData = onData;
    State.OnEvent = onEvent;
    State.User = user;
    return State.NextHandle;
}

TARNLINK_API void RFCommDestroy(TarnlinkHandle handle)
{
    State.Call("Destroy " + std::to_string(handle));
}

TARNLINK_API TarnlinkBool RFCommHasLocalDevice(void)
{
    std::lock_guard<std::mutex> lock(State.Lock);
    return State.LocalDevice;
}

TARNLINK_API TarnlinkBool RFCommInRange(const uint8_t *address)
{
    State.Call("InRange " + Hex(address));
    std::lock_guard<std::mutex> lock(State.Lock);
    return State.InRangeResult;
}

TARNLINK_API int32_t RFCommInquiry(TarnlinkUser user, TarnlinkDeviceFoundCallback onDeviceFound,
                                   TarnlinkContinueCallback onContinue)
{
    State.Call("Inquiry");
    int limit = 0, pause = 0, endsAfter = -1;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        limit = State.ContinueLimit;
        pause = State.ContinuePauseMs;
        endsAfter = State.EndsAfterAsks;
        State.ContinueAsked = 0;
    }
    // With a limit of 5 and endsAfter 2, the callback is asked twice and the inquiry ends by
    // itself; with endsAfter -1 it is asked up to five times.
    for (int asked = 0; asked < limit; ++asked) {
        if (endsAfter >= 0 && asked >= endsAfter)
            break;
        const int32_t goOn = onContinue(user);
        {
            std::lock_guard<std::mutex> lock(State.Lock);
            // Counted before the answer is looked at, so the ask that was answered with 0 is
            // included.
            ++State.ContinueAsked;
        }
        if (goOn == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    // Devices are reported after the asking is over, even if the callback stopped it. Working on a
    // copy lets the callbacks run without the lock.
    std::vector<std::pair<std::array<std::uint8_t, 6>, std::array<char, 248>>> devices;
    {
        std::lock_guard<std::mutex> lock(State.Lock);
        devices = State.Devices;
    }
    // The names go out as they came: 248 bytes, not always terminated.
    for (const auto &[address, name] : devices)
        onDeviceFound(user, address.data(), name.data());
    return 0;
}

TARNLINK_API int32_t RFCommTransportClose(TarnlinkHandle handle)
{
    State.Call("TransportClose " + std::to_string(handle));
    return 0;
}

TARNLINK_API TarnlinkBool RFCommTransportOpen(TarnlinkHandle handle, const char *address)
{
    State.Call("TransportOpen " + std::to_string(handle) + " " + address);
    std::lock_guard<std::mutex> lock(State.Lock);
    return State.OpenResult;
}

TARNLINK_API int32_t RFCommTransportWrite(TarnlinkHandle handle, const uint8_t *buffer, uint32_t length)
{
    State.Call("Write " + std::to_string(handle) + " " + std::to_string(length));
    std::lock_guard<std::mutex> lock(State.Lock);
    // Appending by length keeps zero bytes. Writes on all handles run together here; only the log
    // tells them apart.
    State.Written.append(reinterpret_cast<const char *>(buffer), length);
    return 0;
}

TARNLINK_API int32_t RFCommUnBond(const uint8_t *address)
{
    State.Call("UnBond " + Hex(address));
    return 0;
}

} // extern "C"
