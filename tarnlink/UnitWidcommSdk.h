#pragma once
// The SDK classes Tarnlink is written against: a device interface, service
// records, an RFCOMM port and an RFCOMM interface. They reach the stack
// through its library (tarnlink/UnitWidcommStack.h), loaded on first use
// from Tarnlink's own folder or the system's library search. Without the
// library every operation fails as the stack would without a radio.
//
// Notifications are virtual functions a subclass overrides; they run on
// the stack's threads. A subclass stops them before its own members go:
// CBtIf subclasses call Detach first in their destructor, CRfCommPort
// subclasses Close the port.
#include "tarnlink/UnitWidcommStack.h"

#include <cstdint>

namespace WidcommSdk {

// Loads the stack library (when not yet loaded); true when it is there.
bool Init();
// Releases the stack library when no SDK object is alive.
void Close();

} // namespace WidcommSdk

class CSdpDiscoveryRec
{
public:
    const char *ServiceName() const { return Data.ServiceName; }
    const Wbt::TGuid &ServiceClass() const { return Data.ServiceClass; }
    bool FindRFCommScn(std::uint8_t &scn) const;
    // The attribute with that id; nullptr when the record has none.
    const Wbt::TSdpAttribute *FindAttribute(std::uint16_t id) const;

    Wbt::TSdpRecordData Data{};
};

class CBtIf : private Wbt::IWbtDeviceSink
{
public:
    CBtIf();
    virtual ~CBtIf();
    CBtIf(const CBtIf &) = delete;
    CBtIf &operator=(const CBtIf &) = delete;

    bool StartInquiry();
    void StopInquiry();
    bool StartDiscovery(const Wbt::TBdAddr &address, const Wbt::TGuid *serviceClass);
    int ReadDiscoveryRecords(const Wbt::TBdAddr &address, int max, CSdpDiscoveryRec *records,
                             const Wbt::TGuid *serviceClass);
    std::int32_t Bond(const Wbt::TBdAddr &address, const char *pin);
    std::int32_t UnBond(const Wbt::TBdAddr &address);
    std::int32_t IsBonded(const Wbt::TBdAddr &address);
    bool GetLocalDeviceInfo(Wbt::TBdAddr &address, std::uint8_t name[Wbt::NameLength]);
    bool IsDeviceReady();
    bool GetRemoteDeviceListFirst(const std::uint8_t classFilter[3], Wbt::TRemoteDeviceInfo &info);
    bool GetRemoteDeviceListNext(Wbt::TRemoteDeviceInfo &info);

protected:
    virtual void OnDeviceResponded(const Wbt::TBdAddr &, const std::uint8_t *, const std::uint8_t *, bool) {}
    virtual void OnInquiryComplete(bool, std::int16_t) {}
    virtual void OnDiscoveryComplete(std::uint16_t) {}
    // No notification runs or starts after this returns.
    void Detach();

private:
    void DeviceResponded(const Wbt::TBdAddr &address, const std::uint8_t deviceClass[3],
                         const std::uint8_t name[Wbt::NameLength], bool connected) override;
    void InquiryComplete(bool success, std::int16_t responses) override;
    void DiscoveryComplete(std::uint16_t records) override;

    Wbt::IWbtDevice *FDevice = nullptr;
    int FRemoteIndex = 0;
    std::uint8_t FRemoteFilter[3] = {};
};

class CRfCommIf
{
public:
    CRfCommIf();
    ~CRfCommIf();
    CRfCommIf(const CRfCommIf &) = delete;
    CRfCommIf &operator=(const CRfCommIf &) = delete;

    bool AssignScnValue(const Wbt::TGuid &serviceClass, std::uint8_t scn, const char *serviceName);
    bool SetSecurityLevel(const char *serviceName, std::uint8_t level, bool isServer);

private:
    Wbt::IWbtRfCommIf *FIf = nullptr;
};

class CRfCommPort : private Wbt::IWbtPortSink
{
public:
    // The stack's open results (see IWbtPort).
    enum { Success = 0, NoResources = 10 };

    CRfCommPort();
    virtual ~CRfCommPort();
    CRfCommPort(const CRfCommPort &) = delete;
    CRfCommPort &operator=(const CRfCommPort &) = delete;

    int OpenClient(std::uint8_t scn, const Wbt::TBdAddr &address, std::uint16_t mtu);
    // No notification runs or starts after this returns (but one running
    // on the calling thread).
    int Close();
    int Purge(std::uint16_t flags);
    int Write(const void *data, std::uint16_t length, std::uint16_t *written);

protected:
    virtual void OnDataReceived(const void *, std::uint16_t) {}
    virtual void OnEventReceived(std::uint32_t) {}

private:
    void DataReceived(const void *data, std::uint16_t length) override;
    void EventReceived(std::uint32_t eventMask) override;

    Wbt::IWbtPort *FPort = nullptr;
};
