#pragma once
// The contract of the system stack's radio and device library
// ("libirprops.so"): the eleven functions the Microsoft binding looks up,
// the records they fill and the codes they answer. Our BlueZ layer
// implements it; tests build stand-ins with the same names. Plain C types
// only, so both sides may be built by any compiler.
#include <stdint.h>

#define BT_RADIO_LIBRARY "libirprops.so"

// Results of the functions answering a code.
enum {
    BtSuccess = 0,
    BtInvalidParameter = 87,
    BtAlreadyPaired = 259, // also "no more items" of the device search
    BtNotFound = 1168,
    BtNotAuthenticated = 1244,
    BtNoRadio = 1229,
    BtBusy = 170,
};

enum { BtNameChars = 248, BtMaxPinBytes = 16 };

typedef uint16_t TBtNameChar; // UTF-16 code unit

typedef struct TBtGuid
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} TBtGuid;

typedef struct TBtRadioFindParams
{
    uint32_t Size;
} TBtRadioFindParams;

typedef struct TBtRadioInfo
{
    uint32_t Size;
    uint64_t Address;
    TBtNameChar Name[BtNameChars]; // zero-terminated when shorter
    uint32_t ClassOfDevice;
} TBtRadioInfo;

typedef struct TBtDeviceInfo
{
    uint32_t Size;
    uint64_t Address; // 48 bits; the one field a caller must fill
    uint32_t ClassOfDevice;
    int32_t Connected;
    int32_t Remembered;
    int32_t Authenticated; // paired
    TBtNameChar Name[BtNameChars]; // zero-terminated when shorter
} TBtDeviceInfo;

typedef struct TBtDeviceSearchParams
{
    uint32_t Size;
    int32_t ReturnAuthenticated;
    int32_t ReturnRemembered;
    int32_t ReturnUnknown;
    int32_t ReturnConnected;
    int32_t IssueInquiry;
    // Length of a new inquiry in units of 1.28 s (0: none is waited for).
    uint8_t TimeoutMultiplier;
    void *Radio; // a radio of the radio search; null: every radio
} TBtDeviceSearchParams;

// Radio handles belong to their search: valid until its close.
typedef void *(*TBtFindFirstRadio)(const TBtRadioFindParams *params, void **radio);
typedef int32_t (*TBtFindNextRadio)(void *find, void **radio);
typedef int32_t (*TBtFindRadioClose)(void *find);
typedef uint32_t (*TBtGetRadioInfo)(void *radio, TBtRadioInfo *info);
typedef void *(*TBtFindFirstDevice)(const TBtDeviceSearchParams *params, TBtDeviceInfo *info);
typedef int32_t (*TBtFindNextDevice)(void *find, TBtDeviceInfo *info);
typedef int32_t (*TBtFindDeviceClose)(void *find);
// Pairs with the PIN (UTF-16, length in code units, at most BtMaxPinBytes
// once in UTF-8): BtSuccess, BtAlreadyPaired or a failure code.
typedef uint32_t (*TBtAuthenticateDevice)(void *parentWindow, void *radio, TBtDeviceInfo *info,
                                          const TBtNameChar *pin, uint32_t pinLength);
typedef uint32_t (*TBtGetDeviceInfo)(void *radio, TBtDeviceInfo *info);
// Fills up to *count service classes of a paired device; *count becomes
// the number the device has.
typedef uint32_t (*TBtEnumerateInstalledServices)(void *radio, const TBtDeviceInfo *info, uint32_t *count,
                                                  TBtGuid *services);
typedef uint32_t (*TBtRemoveDevice)(const uint64_t *address);
// Optional, our BlueZ layer's own: how long the next pairings of the calling
// thread look for a device the stack does not know before answering
// BtNotFound.
typedef void (*TBtSetPairSearchMs)(uint32_t ms);
