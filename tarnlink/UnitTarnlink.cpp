/*
 * Carries the library's flat calls over to the C++ objects and turns their results into plain
 * numbers. The port functions share one object across calls: its handle is the pointer itself,
 * made by Create and ended by Destroy. The device functions drive a short-lived object in a fixed
 * order: start, wait, stop where needed, then read. Exceptions thrown while an object is being
 * made are caught here and become a null or a failure value.
 */
#include "tarnlink/UnitTarnlink.h"

#include "tarnlink/UnitBtServiceSelection.h"
#include "tarnlink/UnitRfCommExp.h"
#include "tarnlink/UnitTarnlinkSync.h"

#include <cstring>
#include <memory>
#include <new>

namespace UnitTarnlinkImpl {

// Reads six bytes, so callers test the pointer for null first.
Wbt::TBdAddr Address(const std::uint8_t *bytes)
{
    Wbt::TBdAddr a{};
    std::memcpy(a.Bytes, bytes, 6);
    return a;
}

// Reverses the cast made in Create, so the handle must come from there and not have been
// destroyed. Handle 0 gives null, which CRfCommCallbackPort::Destroy accepts.
CRfCommCallbackPort *Port(TarnlinkHandle handle)
{
    return reinterpret_cast<CRfCommCallbackPort *>(handle);
}

// The working object of one call, or nullptr when there is no memory for it.
template <class T, class... A>
std::unique_ptr<T> Make(const A &...args)
{
    try {
        return std::make_unique<T>(args...);
    } catch (...) {
        return nullptr;
    }
}

} // namespace UnitTarnlinkImpl

namespace Tarnlink {

using namespace UnitTarnlinkImpl;

std::int32_t Bond(const std::uint8_t *address, const char *pin, const TTarnlinkTimings &timings)
{
    if (!address || !pin)
        return Wbt::BondBadParameter;
    // 0 would read as paired: no working object is a failure to pair.
    auto selection = Make<CBtServiceSelection>(timings.Selection);
    if (!selection)
        return Wbt::BondNoStack;
    const Wbt::TBdAddr target = Address(address);
    bool known = false;
    Wbt::TRemoteDeviceInfo info{};
    // The next device is fetched before known is tested, so after a match info may already hold
    // the following one. Only known is used afterwards.
    for (bool more = selection->GetRemoteDeviceListFirst(KnownDeviceClassFilter, info); more && !known;
         more = selection->GetRemoteDeviceListNext(info))
        known = std::memcmp(info.Address.Bytes, target.Bytes, 6) == 0;
    if (!known) {
        // The stack pairs only with devices it has seen.
        selection->StartInquiry();
        // The result is not needed: whether the inquiry ended or the time ran out, the pairing is
        // tried and the stack's answer is returned.
        selection->WaitInquiry(timings.Calls.BondInquiryMs);
        selection->StopInquiry();
    }
    return selection->Bond(target, pin);
}

std::int32_t Bonded(const std::uint8_t *address)
{
    auto selection = Make<CBtServiceSelection>();
    if (!selection || !address)
        return 0;
    return selection->IsBonded(Address(address));
}

TarnlinkHandle Create(TarnlinkDataCallback onData, TarnlinkEventCallback onEvent, TarnlinkUser user,
                      const TTarnlinkTimings &timings)
{
    try {
        // Either callback may be null; the port tests each before calling it.
        return reinterpret_cast<TarnlinkHandle>(new CRfCommCallbackPort(onData, onEvent, user, timings));
    } catch (...) {
        return 0;
    }
}

void Destroy(TarnlinkHandle handle)
{
    CRfCommCallbackPort::Destroy(Port(handle));
}

TarnlinkBool HasLocalDevice()
{
    auto device = Make<CBtIf>();
    if (!device)
        return 0;
    Wbt::TBdAddr local{};
    std::uint8_t name[Wbt::NameLength] = {};
    // With no stack loaded both calls give false, and so the answer is 0.
    const bool info = device->GetLocalDeviceInfo(local, name);
    const bool ready = device->IsDeviceReady();
    return info && ready ? 1 : 0;
}

TarnlinkBool InRange(const std::uint8_t *address, const TTarnlinkTimings &timings)
{
    auto selection = Make<CBtServiceSelection>(timings.Selection);
    if (!selection || !address)
        return 0;
    // The object is new, so its count is 0 unless the discovery reports records. A search that
    // cannot start therefore reads as out of range.
    selection->StartDiscovery(Address(address), nullptr);
    selection->WaitDiscovery();
    return selection->DiscoveryCount() > 0 ? 1 : 0;
}

std::int32_t Inquiry(TarnlinkUser user, TarnlinkDeviceFoundCallback onDeviceFound, TarnlinkContinueCallback onContinue,
                     const TTarnlinkTimings &timings)
{
    auto selection = Make<CBtServiceSelection>(timings.Selection);
    if (!selection)
        return 0;
    selection->StartInquiry();
    for (;;) {
        // True ends the loop. Otherwise each timeout, 1000 ms by default, lets onContinue stop the
        // inquiry by returning 0; without that callback the loop goes on until the wait gives
        // true.
        if (selection->WaitInquiry(timings.Calls.InquiryPollMs))
            break;
        if (onContinue && onContinue(user) == 0)
            break;
    }
    // Needed on both ways out of the loop, since the found devices may be read only after the
    // stop.
    selection->StopInquiry();
    const int count = selection->FoundCount();
    // Devices are reported on the calling thread once the inquiry is over, not as they answer.
    for (int i = 0; i < count && onDeviceFound; ++i) {
        const CBtServiceSelection::TFoundDevice d = selection->FoundDevice(i);
        // A name of the full 248 bytes has no terminator of its own.
        char name[Wbt::NameLength + 1];
        std::memcpy(name, d.Name, Wbt::NameLength);
        name[Wbt::NameLength] = 0;
        // Both pointers lead to locals of this pass, so the callback must copy whatever it wants
        // to keep.
        onDeviceFound(user, d.Address.Bytes, name);
    }
    return 0;
}

std::int32_t TransportClose(TarnlinkHandle handle)
{
    if (!handle)
        return 0;
    // Ends the link but not the object: the handle stays valid until Destroy.
    Port(handle)->Close();
    return 1;
}

TarnlinkBool TransportOpen(TarnlinkHandle handle, const char *address)
{
    if (!handle)
        return 0;
    // A null address needs no test here, because ParseAddress rejects it and Open then gives 0.
    return Port(handle)->Open(address);
}

std::int32_t TransportWrite(TarnlinkHandle handle, const std::uint8_t *buffer, std::uint32_t length)
{
    // A null buffer is accepted with length 0, where the write loop does not run.
    if (!handle || (!buffer && length > 0))
        return 0;
    Port(handle)->Write(buffer, length);
    return 1;
}

std::int32_t UnBond(const std::uint8_t *address)
{
    auto selection = Make<CBtServiceSelection>();
    if (!selection || !address)
        return 0;
    return selection->UnBond(Address(address));
}

std::int32_t SdkInit()
{
    return WidcommSdk::Init() ? 1 : 0;
}

void SdkClose()
{
    WidcommSdk::Close();
}

} // namespace Tarnlink
