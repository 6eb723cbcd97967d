/* Tarnlink: device inquiry, in-range tests, pairing and RFCOMM serial links
   over the Widcomm Bluetooth stack, behind eleven plain C functions.

   Load it by file name ("libtarnlink.so") and look the functions up by
   name, or link it and include this header. Handles and user values are
   pointer-sized. Booleans are 32-bit: 0 false, any other value true.

   Addresses are 6 bytes, most significant byte first; RFCommTransportOpen
   takes the 17-character text "00:11:22:AA:BB:CC" (hex digits in either
   case).

   The library holds no lock: callers serialise their calls (a writer may
   call RFCommTransportWrite while another thread is in one of the others).
   OnData and OnEvent arrive on the stack's own threads while the port
   exists and its link is up; OnDeviceFound and OnContinue arrive on the
   thread that called RFCommInquiry, before it returns. RFCommDestroy does
   not return while a callback of that port runs on another thread, and it
   may be called from inside one of the port's own callbacks. */
#ifndef TARNLINK_TARNLINK_H
#define TARNLINK_TARNLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TARNLINK_BUILD)
#define TARNLINK_API __attribute__((visibility("default")))
#else
#define TARNLINK_API
#endif

typedef uintptr_t TarnlinkHandle; /* a port made by RFCommCreate; 0: none */
typedef uintptr_t TarnlinkUser;   /* the caller's value, handed back to its callbacks */
typedef int32_t TarnlinkBool;

/* Device names are at most 248 bytes; the name handed to OnDeviceFound is
   always zero-terminated within 249 bytes. */
#define TARNLINK_NAME_LENGTH 248

typedef void (*TarnlinkDataCallback)(TarnlinkUser user, const uint8_t *data, uint32_t length);
typedef void (*TarnlinkEventCallback)(TarnlinkUser user, uint32_t eventMask);
typedef void (*TarnlinkDeviceFoundCallback)(TarnlinkUser user, const uint8_t *address, const char *name);
/* Non-zero to go on, 0 to stop. */
typedef int32_t (*TarnlinkContinueCallback)(TarnlinkUser user);

/* Port event bits a caller may see after the link is up. */
#define TARNLINK_EVENT_CONNECTED 0x00000200u
#define TARNLINK_EVENT_CONNECT_ERROR 0x00008000u

/* Pairs with the device (learning it first by an inquiry of up to 60 s
   when the stack does not know it): 0 paired, else the stack's failure
   code. */
TARNLINK_API int32_t RFCommBond(const uint8_t *address, const char *pin);
/* The stack's answer whether the device is paired. */
TARNLINK_API int32_t RFCommBonded(const uint8_t *address);
/* A new port, 0 on failure. It belongs to the caller until RFCommDestroy. */
TARNLINK_API TarnlinkHandle RFCommCreate(TarnlinkDataCallback onData, TarnlinkEventCallback onEvent,
                                         TarnlinkUser user);
/* Closes and frees the port; 0 is ignored. */
TARNLINK_API void RFCommDestroy(TarnlinkHandle handle);
/* A local radio is present and ready. */
TARNLINK_API TarnlinkBool RFCommHasLocalDevice(void);
/* The device answers a service search within 10 s. */
TARNLINK_API TarnlinkBool RFCommInRange(const uint8_t *address);
/* Runs an inquiry until it ends or onContinue (asked about once a second)
   answers 0, then reports each answer (in order; a device that answered
   twice comes twice). The result carries no meaning. */
TARNLINK_API int32_t RFCommInquiry(TarnlinkUser user, TarnlinkDeviceFoundCallback onDeviceFound,
                                   TarnlinkContinueCallback onContinue);
/* Purges and closes the link (about 1 s); the port can be opened again.
   The result carries no meaning. */
TARNLINK_API int32_t RFCommTransportClose(TarnlinkHandle handle);
/* Finds the device's serial port service and connects to it (up to 10 s
   for each); true when the link is up. */
TARNLINK_API TarnlinkBool RFCommTransportOpen(TarnlinkHandle handle, const char *address);
/* Writes in pieces of at most 65535 bytes, giving up after 5 s. The result
   carries no meaning. */
TARNLINK_API int32_t RFCommTransportWrite(TarnlinkHandle handle, const uint8_t *buffer, uint32_t length);
/* Removes the pairing: the stack's result. */
TARNLINK_API int32_t RFCommUnBond(const uint8_t *address);

/* The stack library: sdk_init loads it (non-zero when present); the other
   functions do so themselves. sdk_close does nothing while ports or calls
   are alive, so that no callback outlives the stack. */
TARNLINK_API int32_t sdk_init(void);
TARNLINK_API void sdk_close(void);

#ifdef __cplusplus
}
#endif

#endif
