#pragma once
// The maker's USB gauges: their USB identifiers and the lookup of a gauge's
// COM port by its serial number.
#include <QString>
#include <cstdint>

// The USB vendor and product id of the maker's USB gauges (the Aspen mk4
// included). Every caller of the USB listing uses these two.
inline constexpr std::uint32_t VostrelUsbVendorId = 0x16D0;
inline constexpr std::uint32_t VostrelUsbProductId = 0x0B5A;

// The COM port name of the attached device with exactly this serial number
// (the last one when several have it); empty when none has it.
QString FindVostrelDevice(std::uint32_t vendorId, std::uint32_t productId, const QString &serial);
