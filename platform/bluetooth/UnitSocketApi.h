#pragma once
// The contract of the socket library of the system stack ("libws2_32.so"):
// Bluetooth RFCOMM stream sockets and the service look-up that tells
// whether a device answers. Our layer runs them on Linux RFCOMM sockets;
// tests use a stand-in that connects to a simulated gauge. The names that
// would shadow the C library's carry the prefix "ws2_". Plain C types only.
#include <stdint.h>

#define BT_SOCKET_LIBRARY "libws2_32.so"

typedef uintptr_t TWsSocket;
#define WS_INVALID_SOCKET (~(TWsSocket)0)
#define WS_SOCKET_ERROR (-1)

enum {
    WsAfBluetooth = 32,
    WsSockStream = 1,
    WsProtoRfcomm = 3,
    WsNameSpaceBluetooth = 16,
    WsLookupFlushCache = 0x1000,
    WsShutdownBoth = 2,
    WsFdSetSize = 64,
};

// Error codes of WSAGetLastError.
enum {
    WsErrNotInitialised = 10093,
    WsErrBadSocket = 10038,
    WsErrFault = 10014,
    WsErrInvalid = 10022,
    WsErrNoSupport = 10047,
    WsErrConnRefused = 10061,
    WsErrTimedOut = 10060,
    WsErrHostDown = 10064,
    WsErrNotFound = 10108, // no such service on the device
    WsErrNoBuffers = 10055,
    WsErrSystem = 10107,
};

#pragma pack(push, 1)
// 30 bytes: family, device address, service class, channel (0: look the
// service class up on the device).
typedef struct TWsBluetoothAddress
{
    uint16_t Family;
    uint64_t Address;
    uint8_t ServiceClass[16]; // a GUID in its memory layout
    uint32_t Port;
} TWsBluetoothAddress;
#pragma pack(pop)

typedef struct TWsData
{
    uint16_t Version;
    uint16_t HighVersion;
} TWsData;

typedef struct TWsTimeVal
{
    int32_t Seconds;
    int32_t Microseconds;
} TWsTimeVal;

typedef struct TWsFdSet
{
    uint32_t Count;
    TWsSocket Sockets[WsFdSetSize];
} TWsFdSet;

// A service look-up: the service class, the name space and the device's
// address as text ("00:19:A1:B2:C3:D4").
typedef struct TWsQuery
{
    uint32_t Size;
    const uint8_t *ServiceClass; // a GUID in its memory layout
    uint32_t NameSpace;
    const char *Context;
} TWsQuery;

typedef int32_t (*TWsStartup)(uint16_t version, TWsData *data);
typedef int32_t (*TWsCleanup)(void);
typedef int32_t (*TWsGetLastError)(void);
typedef TWsSocket (*TWsSocketFn)(int32_t family, int32_t type, int32_t protocol);
typedef int32_t (*TWsConnect)(TWsSocket s, const void *address, int32_t length);
typedef int32_t (*TWsCloseSocket)(TWsSocket s);
typedef int32_t (*TWsShutdown)(TWsSocket s, int32_t how);
typedef int32_t (*TWsRecv)(TWsSocket s, char *buffer, int32_t length, int32_t flags);
typedef int32_t (*TWsSend)(TWsSocket s, const char *buffer, int32_t length, int32_t flags);
// Answers the number of ready sockets, 0 on time-out, WS_SOCKET_ERROR on
// failure; the sets keep only the ready sockets.
typedef int32_t (*TWsSelect)(int32_t unused, TWsFdSet *read, TWsFdSet *write, TWsFdSet *except,
                             const TWsTimeVal *timeout);
typedef int32_t (*TWsSetSockOpt)(TWsSocket s, int32_t level, int32_t name, const char *value, int32_t length);
typedef int32_t (*TWsLookupServiceBegin)(const TWsQuery *query, uint32_t flags, void **lookup);
typedef int32_t (*TWsLookupServiceEnd)(void *lookup);
