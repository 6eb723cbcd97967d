#pragma once
/* The contract of the Toshiba stack library ("libtosbtapi.so") as the
   Toshiba binding uses it: entry points, the messages it posts to our
   windows, and the lists it hands back (offsets in bytes). Calls answer
   non-zero for success and leave a status word. Lists the library returns
   belong to it; BtMemSize tells their size and BtMemFree frees the ones
   the caller is given to free (the COM port list). No such library exists
   on Linux; tests build a stand-in. Plain C types. */
#include "platform/UnitWindowHandle.h"

#include <stdint.h>

#define TOSHIBA_STACK_LIBRARY "libtosbtapi.so"

enum {
    /* Notifications the library posts: message numbers we choose per call,
       the code in the first parameter. */
    TosNotifyDiscovery = 0x8064,
    TosNotifyProbe = 0x8065,
    TosNotifyProbeOther = 0x8066, /* given to the library, not handled */
    TosNotifyComConnection = 0x8067,
    TosNotifyStackEvent = 0x8068,

    TosDiscoveryFound = 0x600080,
    TosDiscoveryFinished = 0x6000FF,
    TosProbeConnected = 0x901080,
    TosProbeFinished = 0x9010FF,
    TosComConnected = 0x800280,
    TosComFinished = 0x8002FF,
    /* Stack events: the upper 16 bits of the first parameter; for the link
       state the second parameter is 2 while the link is up. */
    TosEventLinkState = 0x1010,
    TosLinkUp = 2,
    TosEventMaskLink = 0x40000000,

    /* Discovered device list: 32-bit count, entries from offset 8, each
       with the address (most significant byte first) and the name, which
       fills its field without a terminator when it is that long. */
    TosDeviceListEntries = 8,
    TosDeviceEntrySize = 264,
    TosDeviceNameOffset = 10,
    TosDeviceNameSize = 250,
    /* COM port list: 32-bit count, entries from offset 4, each with the
       port name (unterminated when it fills its field) and an in-use word. */
    TosComListEntries = 4,
    TosComEntrySize = 29,
    TosComNameOffset = 8,
    TosComNameSize = 6,
    TosComInUseOffset = 17,
    /* The device list of BtRemoveRemoteDevice: count 1, then the address. */
    TosRemoveListSize = 10,
    TosLocalInfoSize = 512,
    TosConnectInfoSize = 64,
};

typedef int32_t (*TTosOpenAPI)(TWindowHandle window, const char *applicationName, int32_t *status);
typedef int32_t (*TTosCloseAPI)(int32_t *status);
typedef uint32_t (*TTosMemSize)(const void *memory);
typedef void (*TTosMemFree)(void *memory);
typedef int32_t (*TTosDiscoverRemoteDevice2)(uint8_t **deviceList, uint32_t options, int32_t *status,
                                             TWindowHandle window, uint32_t message, int32_t *notifyStatus);
typedef int32_t (*TTosSetAutoReplyPinCode)(const uint8_t *address, const char *pin, uint32_t pinLength,
                                           int32_t *status);
typedef int32_t (*TTosConnect)(const uint8_t *address, uint32_t mode, uint32_t options, uint16_t *connection,
                               uint8_t *connectInfo, uint32_t wait, int32_t *status, TWindowHandle window,
                               uint32_t message, int32_t *notifyStatus, TWindowHandle otherWindow,
                               uint32_t otherMessage, uint32_t reserved);
typedef int32_t (*TTosDisconnect)(uint16_t connection, int32_t *status);
typedef int32_t (*TTosGetCOMMInfoList2)(uint8_t **comList, int32_t *status);
typedef int32_t (*TTosCreateCOMM)(const char *portName, uint8_t paramByte, uint16_t paramWord, int32_t *status);
typedef int32_t (*TTosConnectCOMM2)(const char *portName, const uint8_t *address, uint8_t paramByte,
                                    uint16_t paramWord, uint32_t *connection, uint32_t wait, int32_t *status,
                                    TWindowHandle window, uint32_t message, int32_t *notifyStatus);
typedef int32_t (*TTosDisconnectCOMM)(const char *portName, int32_t *status);
typedef int32_t (*TTosRemoveRemoteDevice)(const uint8_t *deviceList, int32_t *status);
typedef int32_t (*TTosNotifyEvent)(uint32_t eventMask, int32_t *status, TWindowHandle window, uint32_t message);
typedef int32_t (*TTosGetLocalInfo2)(uint8_t *info, int32_t *status);
