#pragma once
// The FTDI D2XX entry points the program uses, implemented over libftdi1,
// which is loaded at run time: without the library (or with one that lacks
// a function we need) the table stays empty and FTDI links are simply not
// offered. libftdi has no receive-queue count, so every open device keeps a
// receive buffer of its own that FT_GetQueueStatus fills and FT_Read drains.
#include <QString>
#include <cstdint>

using FT_STATUS = std::uint32_t;
using FT_HANDLE = void *;
using FT_DWORD = std::uint32_t;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_FAILED_TO_WRITE = 10,
    FT_INVALID_ARGS = 16,
};

// FT_ListDevices and FT_OpenEx flags.
enum : FT_DWORD {
    FT_OPEN_BY_SERIAL_NUMBER = 1,
    FT_OPEN_BY_DESCRIPTION = 2,
    FT_LIST_NUMBER_ONLY = 0x80000000u,
    FT_LIST_BY_INDEX = 0x40000000u,
    FT_LIST_ALL = 0x20000000u,
};

enum : std::uint16_t {
    FT_FLOW_NONE = 0x0000,
    FT_FLOW_RTS_CTS = 0x0100,
    FT_FLOW_DTR_DSR = 0x0200,
    FT_FLOW_XON_XOFF = 0x0400,
};

enum : std::uint8_t { FT_BITS_7 = 7, FT_BITS_8 = 8, FT_STOP_BITS_1 = 0, FT_STOP_BITS_2 = 2, FT_PARITY_NONE = 0 };
enum : FT_DWORD { FT_PURGE_RX = 1, FT_PURGE_TX = 2 };
enum : FT_DWORD { FT_FLAGS_OPENED = 1 };

// One device of the info list, laid out as D2XX defines it (100 bytes).
#pragma pack(push, 4)
struct FT_DEVICE_LIST_INFO_NODE
{
    std::uint32_t Flags;
    std::uint32_t Type;
    std::uint32_t ID;    // vendor id << 16 | product id, 0 when unknown
    std::uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    std::uint32_t ftHandle; // the handle's number while we have it open
};
#pragma pack(pop)
static_assert(sizeof(FT_DEVICE_LIST_INFO_NODE) == 100);

struct TD2xxEntryPoints
{
    FT_STATUS (*FT_ListDevices)(void *arg1, void *arg2, FT_DWORD flags) = nullptr;
    FT_STATUS (*FT_GetDeviceInfoDetail)(FT_DWORD index, FT_DWORD *flags, FT_DWORD *type, FT_DWORD *id,
                                        FT_DWORD *locId, void *serialNumber, void *description,
                                        FT_HANDLE *handle) = nullptr;
    FT_STATUS (*FT_CreateDeviceInfoList)(FT_DWORD *numDevs) = nullptr;
    FT_STATUS (*FT_GetDeviceInfoList)(FT_DEVICE_LIST_INFO_NODE *list, FT_DWORD *numDevs) = nullptr;
    FT_STATUS (*FT_Open)(int index, FT_HANDLE *handle) = nullptr;
    FT_STATUS (*FT_OpenEx)(void *arg, FT_DWORD flags, FT_HANDLE *handle) = nullptr;
    FT_STATUS (*FT_Close)(FT_HANDLE handle) = nullptr;
    FT_STATUS (*FT_Read)(FT_HANDLE handle, void *buffer, FT_DWORD count, FT_DWORD *returned) = nullptr;
    FT_STATUS (*FT_Write)(FT_HANDLE handle, const void *buffer, FT_DWORD count, FT_DWORD *written) = nullptr;
    FT_STATUS (*FT_SetBaudRate)(FT_HANDLE handle, FT_DWORD baud) = nullptr;
    FT_STATUS (*FT_GetQueueStatus)(FT_HANDLE handle, FT_DWORD *rxBytes) = nullptr;
    FT_STATUS (*FT_Purge)(FT_HANDLE handle, FT_DWORD mask) = nullptr;
    FT_STATUS (*FT_SetDtr)(FT_HANDLE handle) = nullptr;
    FT_STATUS (*FT_ClrDtr)(FT_HANDLE handle) = nullptr;
    FT_STATUS (*FT_SetRts)(FT_HANDLE handle) = nullptr;
    FT_STATUS (*FT_ClrRts)(FT_HANDLE handle) = nullptr;
    FT_STATUS (*FT_SetDataCharacteristics)(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                           std::uint8_t parity) = nullptr;
    FT_STATUS (*FT_SetFlowControl)(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                   std::uint8_t xoff) = nullptr;

    bool Complete() const;
};

// Loads the library (kept loaded for good) and answers the entry points;
// all of them, or none when the library or one of its functions is missing.
// Never loads from the current folder.
TD2xxEntryPoints LoadD2xxLibrary();

// The libftdi1 file that LoadD2xxLibrary opens ("libftdi1.so.2", found by
// the system's library search). Tests point it at a stand-in by absolute path.
QString D2xxLibraryFile();
void SetD2xxLibraryFile(const QString &file);

// How long FT_Read waits for the bytes it was asked for before it returns
// with fewer (D2XX read time-out).
void SetD2xxReadTimeoutMs(int ms);
