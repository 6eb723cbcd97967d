/* Stand-ins for the four Bluetooth stack libraries, built once per stack
   (STUB_MS, STUB_WIDCOMMSDK, STUB_TARNLINK, STUB_IVT, STUB_TOSHIBA) with the
   entry points each binding looks up. Tests switch the radio on and off and
   set the values the bindings check at start-up through the stub_* calls.
   STUB_OMIT_ONE leaves out one entry point the binding needs (or, for the
   IVT library, the one it may do without). */
#include <stdatomic.h>
#include <stdint.h>

#define STUB_EXPORT __attribute__((visibility("default")))
#define STUB_FN(name) STUB_EXPORT int name(void) { return 0; }

/* Set by the test thread, read by the bindings' threads (radio polls). */
static atomic_int radio;
static atomic_int value;   /* IVT: library version; Toshiba: open status */
static atomic_int counters[4]; /* IVT: initialise, uninitialise, register, unregister */

STUB_EXPORT void stub_reset(void)
{
    radio = 0;
    value = 0;
    for (int i = 0; i < 4; ++i)
        counters[i] = 0;
}
STUB_EXPORT void stub_set_radio(int on) { radio = on; }
STUB_EXPORT void stub_set_value(int v) { value = v; }
STUB_EXPORT int stub_counter(int which) { return which >= 0 && which < 4 ? counters[which] : -1; }

#ifdef STUB_MS
static int find_handle;
STUB_EXPORT void *BluetoothFindFirstRadio(const void *params, void **radio_handle)
{
    (void)params;
    *radio_handle = radio ? &find_handle : 0;
    return radio ? &find_handle : 0;
}
STUB_EXPORT int BluetoothFindRadioClose(void *find) { (void)find; return 1; }
STUB_FN(BluetoothFindNextRadio)
STUB_FN(BluetoothGetRadioInfo)
STUB_FN(BluetoothFindFirstDevice)
STUB_FN(BluetoothFindNextDevice)
STUB_FN(BluetoothFindDeviceClose)
STUB_FN(BluetoothAuthenticateDevice)
STUB_FN(BluetoothGetDeviceInfo)
STUB_FN(BluetoothEnumerateInstalledServices)
#ifndef STUB_OMIT_ONE
STUB_FN(BluetoothRemoveDevice)
#endif
#endif

#ifdef STUB_WIDCOMMSDK
STUB_FN(WidcommSdkVersion)
#endif

#ifdef STUB_TARNLINK
STUB_EXPORT int RFCommHasLocalDevice(void) { return radio; }
STUB_FN(RFCommCreate)
STUB_FN(RFCommTransportOpen)
STUB_FN(RFCommTransportClose)
STUB_FN(RFCommDestroy)
STUB_FN(RFCommTransportWrite)
STUB_FN(RFCommInquiry)
STUB_FN(RFCommInRange)
STUB_FN(RFCommBond)
STUB_FN(RFCommUnBond)
#ifndef STUB_OMIT_ONE
STUB_FN(RFCommBonded)
#endif
#endif

#ifdef STUB_IVT
STUB_EXPORT int BT_IsBluetoothReady(int wait) { (void)wait; return radio ? 0x7701 : 0x7700; }
STUB_EXPORT int BT_InitializeLibrary(void) { counters[0]++; return 1; }
STUB_EXPORT void BT_UninitializeLibrary(void) { counters[1]++; }
STUB_EXPORT int BT_RegisterCallback(uint8_t event, void *fn) { (void)event; (void)fn; counters[2]++; return 1; }
STUB_EXPORT int BT_UnregisterCallback(uint8_t event) { (void)event; counters[3]++; return 1; }
STUB_EXPORT uint32_t BT_GetVersion(void) { return (uint32_t)value; }
STUB_FN(BT_InquireDevices)
STUB_FN(BT_GetRemoteDeviceInfo)
STUB_FN(BT_BrowseServices)
STUB_FN(BT_PairDevice)
STUB_FN(BT_UnpairDevice)
STUB_FN(BT_ConnectService)
STUB_FN(BT_DisconnectService)
STUB_FN(BT_GetConnectInfo)
STUB_FN(BT_StartBluetooth)
STUB_FN(BT_StopBluetooth)
#ifndef STUB_OMIT_ONE
STUB_FN(BT_EnumConnections)
#endif
#endif

#ifdef STUB_TOSHIBA
STUB_EXPORT int BtOpenAPI(void *window, const char *name, int32_t *status) { (void)window; (void)name; *status = value; return value == 0; }
STUB_EXPORT int BtCloseAPI(int32_t *status) { *status = 0; return 1; }
#ifndef STUB_OMIT_ONE
STUB_EXPORT int BtGetLocalInfo2(void *info, int32_t *status) { (void)info; *status = 0; return radio; }
#endif
STUB_FN(BtMemAlloc)
STUB_FN(BtMemReAlloc)
STUB_FN(BtMemSize)
STUB_FN(BtMemFree)
STUB_FN(BtDiscoverRemoteDevice2)
STUB_FN(BtSetAutoReplyPinCode)
STUB_FN(BtConnect)
STUB_FN(BtDisconnect)
STUB_FN(BtConnectCOMM2)
STUB_FN(BtDisconnectCOMM)
STUB_FN(BtCreateCOMM)
STUB_FN(BtDestroyCOMM)
STUB_FN(BtGetCOMMInfoList2)
STUB_FN(BtRemoveRemoteDevice)
STUB_FN(BtNotifyEvent)
#endif
