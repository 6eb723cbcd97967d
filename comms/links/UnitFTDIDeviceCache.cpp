/*
 * Keeps the last listing of attached FTDI devices in a fixed array with a count, both guarded by
 * CacheLock. RefreshFTDIDeviceList asks the driver without holding the lock and takes it only to
 * publish, so GetFTDIDeviceList does not wait for the driver.
 */
#include "comms/links/UnitFTDIDeviceCache.h"

#include "comms/ports/UnitFTDIInterface.h"

#include <algorithm>
#include <mutex>

namespace UnitFTDIDeviceCacheImpl {

std::mutex CacheLock;
std::uint32_t FTDICacheCount = 0;
FT_DEVICE_LIST_INFO_NODE FTDICacheDevices[FTDICacheSize] = {};

} // namespace UnitFTDIDeviceCacheImpl

void GetFTDIDeviceList(FT_DEVICE_LIST_INFO_NODE *nodes, std::uint32_t &count)
{
    using namespace UnitFTDIDeviceCacheImpl;
    std::lock_guard<std::mutex> lock(CacheLock);
    count = FTDICacheCount;
    std::copy_n(FTDICacheDevices, FTDICacheSize, nodes);
}

std::uint32_t RefreshFTDIDeviceList(FT_DEVICE_LIST_INFO_NODE *nodes)
{
    using namespace UnitFTDIDeviceCacheImpl;
    if (!FTDILoaded())
        return 0;
    const TD2xxEntryPoints ft = FTDIEntryPoints();
    FT_DWORD count = 0;
    ft.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
    if (count > 0) {
        ft.FT_CreateDeviceInfoList(&count);
        count = std::min<FT_DWORD>(count, FTDICacheSize);
        if (count > 0)
            ft.FT_GetDeviceInfoList(nodes, &count);
        // Limited again because the call was given the address of count and may have changed it.
        count = std::min<FT_DWORD>(count, FTDICacheSize);
        std::lock_guard<std::mutex> lock(CacheLock);
        FTDICacheCount = count;
        std::copy_n(nodes, FTDICacheSize, FTDICacheDevices);
    } else {
        std::lock_guard<std::mutex> lock(CacheLock);
        // The old nodes stay in the array; readers must go by the count.
        FTDICacheCount = 0;
    }
    return count;
}
