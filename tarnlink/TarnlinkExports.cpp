// The exported C names; only the shared library has them.
#include "tarnlink/Tarnlink.h"
#include "tarnlink/UnitTarnlink.h"

extern "C" {

// Like the functions below, passes its arguments on unchanged and returns the result as it comes,
// so checks belong in the Tarnlink namespace. C linkage keeps the name unmangled for lookup by
// name.
TARNLINK_API int32_t RFCommBond(const uint8_t *address, const char *pin)
{
    return Tarnlink::Bond(address, pin);
}

TARNLINK_API int32_t RFCommBonded(const uint8_t *address)
{
    return Tarnlink::Bonded(address);
}

// Nothing is kept in this layer: callbacks and user value go straight to the port.
TARNLINK_API TarnlinkHandle RFCommCreate(TarnlinkDataCallback onData, TarnlinkEventCallback onEvent,
                                         TarnlinkUser user)
{
    return Tarnlink::Create(onData, onEvent, user);
}

TARNLINK_API void RFCommDestroy(TarnlinkHandle handle)
{
    Tarnlink::Destroy(handle);
}

TARNLINK_API TarnlinkBool RFCommHasLocalDevice(void)
{
    return Tarnlink::HasLocalDevice();
}

TARNLINK_API TarnlinkBool RFCommInRange(const uint8_t *address)
{
    return Tarnlink::InRange(address);
}

TARNLINK_API int32_t RFCommInquiry(TarnlinkUser user, TarnlinkDeviceFoundCallback onDeviceFound,
                                   TarnlinkContinueCallback onContinue)
{
    return Tarnlink::Inquiry(user, onDeviceFound, onContinue);
}

TARNLINK_API int32_t RFCommTransportClose(TarnlinkHandle handle)
{
    return Tarnlink::TransportClose(handle);
}

// The address is text here, while the pairing and range functions take six bytes; it is forwarded
// unparsed.
TARNLINK_API TarnlinkBool RFCommTransportOpen(TarnlinkHandle handle, const char *address)
{
    return Tarnlink::TransportOpen(handle, address);
}

// The buffer is forwarded whole; no splitting happens at this level.
TARNLINK_API int32_t RFCommTransportWrite(TarnlinkHandle handle, const uint8_t *buffer, uint32_t length)
{
    return Tarnlink::TransportWrite(handle, buffer, length);
}

TARNLINK_API int32_t RFCommUnBond(const uint8_t *address)
{
    return Tarnlink::UnBond(address);
}

TARNLINK_API int32_t sdk_init(void)
{
    return Tarnlink::SdkInit();
}

// Has no result, so a caller cannot tell from it whether the library was released.
TARNLINK_API void sdk_close(void)
{
    Tarnlink::SdkClose();
}

} // extern "C"
