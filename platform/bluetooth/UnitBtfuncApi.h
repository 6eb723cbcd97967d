#pragma once
// The contract of the IVT BlueSoleil function library ("libbtfunc.so") as
// the IVT binding uses it: entry points, record layouts (offsets in bytes,
// everything else zero) and the two callbacks. Results: 1 is success, except
// BT_IsBluetoothReady and BT_InitializeLibrary, whose lowest byte counts.
// No such library exists on Linux; tests build a stand-in. Plain C types.
#include <stdint.h>

#define IVT_STACK_LIBRARY "libbtfunc.so"
#define IVT_PAIRING_LIBRARY "libbssdk.so"

enum {
    IvtSuccess = 1,
    IvtEventPin = 2,
    IvtEventConnection = 3,
    // Device record: size field, address (least significant byte first),
    // in inquiry results the zero-terminated name.
    IvtDeviceRecordSize = 84,
    IvtDeviceAddressOffset = 4,
    IvtDeviceNameOffset = 13,
    IvtInquiryRecords = 100,
    // Remote device information: size field, address, short-wait flag.
    IvtRemoteInfoSize = 124,
    IvtRemoteInfoFlagOffset = 80,
    IvtRemoteInfoMask = 0x80,
    IvtServiceListSize = 140,
    // Connection entries of BT_EnumConnections: handle, address.
    IvtConnectionEntrySize = 16,
    IvtConnectionAddressOffset = 10,
    IvtConnectionsBufferSize = 128,
    // Connection information: the COM port number.
    IvtConnectInfoSize = 8,
    IvtConnectInfoComOffset = 4,
    // The PIN buffer the stack hands the PIN callback: the PIN and its zero.
    IvtPinBufferSize = 17,
    IvtLinkLost = 3,
    IvtLinkClosed = 4,
};

typedef int32_t (*TIvtInitializeLibrary)(void);
typedef void (*TIvtUninitializeLibrary)(void);
typedef int32_t (*TIvtIsBluetoothReady)(int32_t wait);
typedef uint32_t (*TIvtGetVersion)(void);
typedef uint32_t (*TIvtInquireDevices)(uint8_t mode, uint8_t length, uint32_t *size, uint8_t *records);
typedef uint32_t (*TIvtGetRemoteDeviceInfo)(uint32_t mask, uint8_t *info);
typedef uint32_t (*TIvtBrowseServices)(uint8_t *device, int32_t browseAll, uint32_t *size, uint8_t *services);
typedef uint32_t (*TIvtPairDevice)(uint8_t *device, uint16_t pinLength, const uint8_t *pin, int32_t, int32_t);
typedef uint32_t (*TIvtUnpairDevice)(const uint8_t *address8);
typedef uint32_t (*TIvtConnectService)(uint8_t *device, uint8_t *service, uint8_t *parameters, uint32_t *handle);
typedef uint32_t (*TIvtDisconnectService)(uint32_t handle);
typedef uint32_t (*TIvtGetConnectInfo)(uint32_t handle, uint32_t *size, uint8_t *info);
typedef uint32_t (*TIvtEnumConnections)(uint32_t *size, uint8_t *entries);
typedef uint32_t (*TIvtRegisterCallback)(uint8_t event, void *callback);
typedef uint32_t (*TIvtUnregisterCallback)(uint8_t event);

// Event 2: the stack asks for the PIN of a device; pin has room for
// IvtPinBufferSize bytes. Event 3: a connection's state changed.
typedef void (*TIvtPinCallback)(const uint8_t *address, uint8_t *pinLength, uint8_t *pin);
typedef void (*TIvtConnectionCallback)(void *, const uint8_t *address, uint8_t status);
