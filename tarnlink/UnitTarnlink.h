#pragma once
// The library's functions behind its C names (tarnlink/Tarnlink.h). Every
// one but the port functions makes its working object, uses it and frees
// it before returning: nothing is kept between calls.
#include "tarnlink/Tarnlink.h"
#include "tarnlink/UnitTarnlinkTimings.h"

#include <cstdint>

namespace Tarnlink {

// timings: of the call and of the objects it makes (the C functions give
// the defaults).
std::int32_t Bond(const std::uint8_t *address, const char *pin, const TTarnlinkTimings &timings = {});
std::int32_t Bonded(const std::uint8_t *address);
TarnlinkHandle Create(TarnlinkDataCallback onData, TarnlinkEventCallback onEvent, TarnlinkUser user,
                      const TTarnlinkTimings &timings = {});
void Destroy(TarnlinkHandle handle);
TarnlinkBool HasLocalDevice();
TarnlinkBool InRange(const std::uint8_t *address, const TTarnlinkTimings &timings = {});
std::int32_t Inquiry(TarnlinkUser user, TarnlinkDeviceFoundCallback onDeviceFound, TarnlinkContinueCallback onContinue,
                     const TTarnlinkTimings &timings = {});
std::int32_t TransportClose(TarnlinkHandle handle);
TarnlinkBool TransportOpen(TarnlinkHandle handle, const char *address);
std::int32_t TransportWrite(TarnlinkHandle handle, const std::uint8_t *buffer, std::uint32_t length);
std::int32_t UnBond(const std::uint8_t *address);
std::int32_t SdkInit();
void SdkClose();

// The device-class filter handed to the stack when the known devices are
// walked before pairing.
inline constexpr std::uint8_t KnownDeviceClassFilter[3] = {0x00, 0x1F, 0x00};

} // namespace Tarnlink
