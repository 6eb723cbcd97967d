#pragma once
// What the stack library ("libwbtapi.so") provides to our SDK classes
// (tarnlink/UnitWidcommSdk.h). The library hands out one IWbtStack through
// WbtStackInterface; every object it makes is freed with its Release.
//
// Notifications arrive on the stack's own threads. Rules every stack
// library keeps, so that the objects above it can go away safely:
// - after StopInquiry returns, no device notification of an inquiry runs
//   or starts (one running on the calling thread itself excepted);
// - after IWbtPort::Close or Release returns, no notification of that port
//   runs or starts, again except one on the calling thread; called from
//   inside a notification of that very port, they return at once and the
//   notification thread does not touch the port's sink afterwards;
// - Release of a device object likewise waits for its notifications.
#include <cstdint>

namespace Wbt {

inline constexpr std::uint32_t InterfaceVersion = 1;
inline constexpr const char *LibraryName = "libwbtapi.so";
inline constexpr const char *EntryName = "WbtStackInterface";

inline constexpr int NameLength = 248;
inline constexpr int ServiceNameLength = 256;
inline constexpr int MaxAttributes = 8;
inline constexpr int MaxElements = 8;

struct TBdAddr
{
    std::uint8_t Bytes[6];
};

struct TGuid
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

inline bool operator==(const TGuid &a, const TGuid &b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// Bond results besides the stack's own failure codes.
inline constexpr std::int32_t BondSuccess = 0;
inline constexpr std::int32_t BondBadParameter = 2;
inline constexpr std::int32_t BondNoStack = 6;

// Element type codes of attribute values.
inline constexpr std::uint8_t ElementUint = 1;
inline constexpr std::uint8_t ElementUuid = 2;
inline constexpr std::uint8_t ElementText = 3;

struct TSdpElement
{
    std::uint8_t Type;
    std::uint8_t Length; // bytes of Value used
    union {
        std::uint8_t Bytes[16];
        std::uint16_t U16;
        std::uint32_t U32;
    } Value;
};

struct TSdpAttribute
{
    std::uint16_t Id;
    std::uint16_t Count;
    TSdpElement Elements[MaxElements];
};

// One service record as discovered.
struct TSdpRecordData
{
    char ServiceName[ServiceNameLength]; // zero-terminated
    TGuid ServiceClass;
    std::uint8_t Scn;                    // RFCOMM channel, 0: none
    std::uint16_t AttributeCount;
    TSdpAttribute Attributes[MaxAttributes];
};

struct TRemoteDeviceInfo
{
    TBdAddr Address;
    std::uint8_t DeviceClass[3];
    std::uint8_t Name[NameLength]; // not necessarily zero-terminated
    bool Paired;
};

class IWbtDeviceSink
{
public:
    virtual void DeviceResponded(const TBdAddr &address, const std::uint8_t deviceClass[3],
                                 const std::uint8_t name[NameLength], bool connected) = 0;
    virtual void InquiryComplete(bool success, std::int16_t responses) = 0;
    virtual void DiscoveryComplete(std::uint16_t records) = 0;

protected:
    ~IWbtDeviceSink() = default;
};

class IWbtDevice
{
public:
    virtual void Release() = 0;
    virtual bool StartInquiry() = 0;
    virtual void StopInquiry() = 0;
    // serviceClass nullptr: every service.
    virtual bool StartDiscovery(const TBdAddr &address, const TGuid *serviceClass) = 0;
    // The records of the last discovery of the device (of one class, or all
    // for nullptr), at most max of them; the number copied.
    virtual int ReadDiscoveryRecords(const TBdAddr &address, int max, TSdpRecordData *records,
                                     const TGuid *serviceClass) = 0;
    virtual std::int32_t Bond(const TBdAddr &address, const char *pin) = 0;
    virtual std::int32_t UnBond(const TBdAddr &address) = 0;
    virtual std::int32_t IsBonded(const TBdAddr &address) = 0;
    virtual bool GetLocalDeviceInfo(TBdAddr &address, std::uint8_t name[NameLength]) = 0;
    virtual bool IsDeviceReady() = 0;
    // The index-th device the stack knows whose class matches the filter
    // (zero bytes match anything); false past the end or when the list
    // cannot be read.
    virtual bool GetRemoteDevice(int index, const std::uint8_t classFilter[3], TRemoteDeviceInfo &info) = 0;

protected:
    ~IWbtDevice() = default;
};

class IWbtPortSink
{
public:
    virtual void DataReceived(const void *data, std::uint16_t length) = 0;
    virtual void EventReceived(std::uint32_t eventMask) = 0;

protected:
    ~IWbtPortSink() = default;
};

// Open results: 0 success, 1 already opened, 2 not opened, 3 handle error,
// 4 line error, 5 open failed, 6 peer connection failed, 7 peer timeout,
// 8 invalid parameter, 9 unknown, 10 no resources.
class IWbtPort
{
public:
    virtual void Release() = 0;
    virtual int OpenClient(std::uint8_t scn, const TBdAddr &address, std::uint16_t mtu) = 0;
    virtual int Close() = 0;
    virtual int Purge(std::uint16_t flags) = 0;
    virtual int Write(const void *data, std::uint16_t length, std::uint16_t *written) = 0;

protected:
    ~IWbtPort() = default;
};

class IWbtRfCommIf
{
public:
    virtual void Release() = 0;
    virtual bool AssignScn(const TGuid &serviceClass, std::uint8_t scn, const char *serviceName) = 0;
    virtual bool SetSecurityLevel(const char *serviceName, std::uint8_t level, bool isServer) = 0;

protected:
    ~IWbtRfCommIf() = default;
};

class IWbtStack
{
public:
    virtual IWbtDevice *CreateDevice(IWbtDeviceSink *sink) = 0;
    virtual IWbtPort *CreatePort(IWbtPortSink *sink) = 0;
    virtual IWbtRfCommIf *CreateRfCommIf() = 0;

protected:
    ~IWbtStack() = default;
};

// The library's one entry point: its stack when it speaks version.
using TWbtStackInterface = IWbtStack *(*)(std::uint32_t version);

} // namespace Wbt
