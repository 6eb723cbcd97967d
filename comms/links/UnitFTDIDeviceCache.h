#pragma once
// The FTDI device cache: the last listing of the attached FTDI devices,
// shared by the USB device monitor (which refreshes it on every pass), the
// FTDI links and the gauge threads that look a gauge's adapter up in it.
#include "platform/UnitD2xx.h"

#include <cstdint>

inline constexpr int FTDICacheSize = 256;

// The last FTDI listing of the monitor, count and nodes copied together
// under the cache lock; nodes must have room for FTDICacheSize entries.
void GetFTDIDeviceList(FT_DEVICE_LIST_INFO_NODE *nodes, std::uint32_t &count);
// Lists the attached FTDI devices into nodes (room for FTDICacheSize) and
// publishes them in the cache; returns the count. 0 while FTDI is not bound.
std::uint32_t RefreshFTDIDeviceList(FT_DEVICE_LIST_INFO_NODE *nodes);
