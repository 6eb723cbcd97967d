/*
 * Loads the Bluetooth stack's shared library on demand and wraps the objects it makes. The device,
 * interface and port constructors go through Acquire, which loads the library and counts the
 * object; their destructors release the stack's object and then lower the count. One lock guards
 * the library handle, the stack pointer and the count. Without a stack the inner pointers stay
 * null, and calls return a failure value or do nothing. Notifications travel the other way, from
 * the stack through the wrappers to the handlers that subclasses override.
 */
#include "tarnlink/UnitWidcommSdk.h"

#include <dlfcn.h>
#include <cstring>
#include <mutex>
#include <vector>

namespace UnitWidcommSdkImpl {

std::mutex StackLock;
void *Library = nullptr;
Wbt::IWbtStack *Stack = nullptr;
int LiveObjects = 0;

// Under StackLock. A bare name: the library's run path ($ORIGIN) is
// searched, then the system's folders, never the current folder.
Wbt::IWbtStack *LoadStack()
{
    // A failed load stores nothing, so a later call tries again; after a success the same pointer
    // is returned until Close.
    if (Stack)
        return Stack;
    // RTLD_NOW makes a library with unresolved functions fail here, not at some later call;
    // RTLD_LOCAL keeps its symbols from being used by libraries loaded after it.
    void *library = ::dlopen(Wbt::LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto entry = reinterpret_cast<Wbt::TWbtStackInterface>(::dlsym(library, Wbt::EntryName));
    Wbt::IWbtStack *stack = entry ? entry(Wbt::InterfaceVersion) : nullptr;
    // A missing entry point and a refused interface version end alike: the library is unloaded, so
    // Library and Stack are either both set or both null.
    if (!stack) {
        ::dlclose(library);
        return nullptr;
    }
    Library = library;
    Stack = stack;
    return Stack;
}

// An SDK object comes to life: the stack it works through (nullptr when
// there is none). The count keeps the library loaded while objects live.
Wbt::IWbtStack *Acquire()
{
    std::lock_guard<std::mutex> lock(StackLock);
    // Counted even when no stack loads, because the destructors call Unacquire in either case and
    // the count would otherwise fall below zero.
    ++LiveObjects;
    return LoadStack();
}

void Unacquire()
{
    std::lock_guard<std::mutex> lock(StackLock);
    // Reaching 0 does not unload anything; that is left to WidcommSdk::Close.
    --LiveObjects;
}

} // namespace UnitWidcommSdkImpl

namespace WidcommSdk {

bool Init()
{
    std::lock_guard<std::mutex> lock(UnitWidcommSdkImpl::StackLock);
    return UnitWidcommSdkImpl::LoadStack() != nullptr;
}

void Close()
{
    using namespace UnitWidcommSdkImpl;
    std::lock_guard<std::mutex> lock(StackLock);
    // Live objects hold pointers into the library's code, so it stays loaded. The request is not
    // remembered: Close must be called again once they are gone.
    if (LiveObjects > 0 || !Library)
        return;
    ::dlclose(Library);
    Library = nullptr;
    // Cleared along with Library, so the next Init or new object loads the library afresh.
    Stack = nullptr;
}

} // namespace WidcommSdk

bool CSdpDiscoveryRec::FindRFCommScn(std::uint8_t &scn) const
{
    // A channel of 0 means the record has none; scn is then left untouched.
    if (Data.Scn == 0)
        return false;
    scn = Data.Scn;
    return true;
}

// The result points into this record and is valid only as long as the record is.
const Wbt::TSdpAttribute *CSdpDiscoveryRec::FindAttribute(std::uint16_t id) const
{
    // Capped so that a larger reported count cannot lead the search past the array.
    const int count = Data.AttributeCount < Wbt::MaxAttributes ? Data.AttributeCount : Wbt::MaxAttributes;
    for (int i = 0; i < count; ++i)
        if (Data.Attributes[i].Id == id)
            return &Data.Attributes[i];
    return nullptr;
}

CBtIf::CBtIf()
{
    if (Wbt::IWbtStack *stack = UnitWidcommSdkImpl::Acquire())
        FDevice = stack->CreateDevice(this);
}

CBtIf::~CBtIf()
{
    Detach();
    // Comes after the release, which runs the library's code: once the count drops, Close may
    // unload it.
    UnitWidcommSdkImpl::Unacquire();
}

void CBtIf::Detach()
{
    if (FDevice) {
        FDevice->Release();
        // Makes a second Detach do nothing, so the destructor may call it even after an earlier
        // one.
        FDevice = nullptr;
    }
}

bool CBtIf::StartInquiry()
{
    return FDevice && FDevice->StartInquiry();
}

void CBtIf::StopInquiry()
{
    if (FDevice)
        FDevice->StopInquiry();
}

bool CBtIf::StartDiscovery(const Wbt::TBdAddr &address, const Wbt::TGuid *serviceClass)
{
    return FDevice && FDevice->StartDiscovery(address, serviceClass);
}

int CBtIf::ReadDiscoveryRecords(const Wbt::TBdAddr &address, int max, CSdpDiscoveryRec *records,
                                const Wbt::TGuid *serviceClass)
{
    // Also keeps a negative max from turning into a huge size below.
    if (!FDevice || max <= 0)
        return 0;
    std::vector<Wbt::TSdpRecordData> read(static_cast<std::size_t>(max));
    int n = FDevice->ReadDiscoveryRecords(address, max, read.data(), serviceClass);
    // Holds the count within 0 to max, since it indexes both arrays: with max 12, an answer of 15
    // copies 12 records.
    if (n < 0)
        n = 0;
    if (n > max)
        n = max;
    for (int i = 0; i < n; ++i) {
        records[i].Data = read[static_cast<std::size_t>(i)];
        // Forces an end on the name, because ServiceName() is later passed on as a C string; a
        // name that fills the field loses its last byte.
        records[i].Data.ServiceName[Wbt::ServiceNameLength - 1] = 0;
    }
    return n;
}

std::int32_t CBtIf::Bond(const Wbt::TBdAddr &address, const char *pin)
{
    // Here 0 would mean paired, so a missing device needs its own code, unlike in the two methods
    // below.
    return FDevice ? FDevice->Bond(address, pin) : Wbt::BondNoStack;
}

std::int32_t CBtIf::UnBond(const Wbt::TBdAddr &address)
{
    return FDevice ? FDevice->UnBond(address) : 0;
}

std::int32_t CBtIf::IsBonded(const Wbt::TBdAddr &address)
{
    return FDevice ? FDevice->IsBonded(address) : 0;
}

bool CBtIf::GetLocalDeviceInfo(Wbt::TBdAddr &address, std::uint8_t name[Wbt::NameLength])
{
    return FDevice && FDevice->GetLocalDeviceInfo(address, name);
}

bool CBtIf::IsDeviceReady()
{
    return FDevice && FDevice->IsDeviceReady();
}

bool CBtIf::GetRemoteDeviceListFirst(const std::uint8_t classFilter[3], Wbt::TRemoteDeviceInfo &info)
{
    // Copied, so that GetRemoteDeviceListNext can go on after the caller's array is gone. The
    // filter and index live in the object, which therefore holds one walk at a time.
    std::memcpy(FRemoteFilter, classFilter, 3);
    FRemoteIndex = 0;
    return GetRemoteDeviceListNext(info);
}

bool CBtIf::GetRemoteDeviceListNext(Wbt::TRemoteDeviceInfo &info)
{
    if (!FDevice || !FDevice->GetRemoteDevice(FRemoteIndex, FRemoteFilter, info))
        return false;
    // Moves on only after a success, so a call after the end asks for the same index again.
    ++FRemoteIndex;
    return true;
}

void CBtIf::DeviceResponded(const Wbt::TBdAddr &address, const std::uint8_t deviceClass[3],
                            const std::uint8_t name[Wbt::NameLength], bool connected)
{
    OnDeviceResponded(address, deviceClass, name, connected);
}

void CBtIf::InquiryComplete(bool success, std::int16_t responses)
{
    OnInquiryComplete(success, responses);
}

void CBtIf::DiscoveryComplete(std::uint16_t records)
{
    OnDiscoveryComplete(records);
}

CRfCommIf::CRfCommIf()
{
    if (Wbt::IWbtStack *stack = UnitWidcommSdkImpl::Acquire())
        FIf = stack->CreateRfCommIf();
}

CRfCommIf::~CRfCommIf()
{
    if (FIf)
        FIf->Release();
    UnitWidcommSdkImpl::Unacquire();
}

bool CRfCommIf::AssignScnValue(const Wbt::TGuid &serviceClass, std::uint8_t scn, const char *serviceName)
{
    return FIf && FIf->AssignScn(serviceClass, scn, serviceName);
}

bool CRfCommIf::SetSecurityLevel(const char *serviceName, std::uint8_t level, bool isServer)
{
    return FIf && FIf->SetSecurityLevel(serviceName, level, isServer);
}

CRfCommPort::CRfCommPort()
{
    if (Wbt::IWbtStack *stack = UnitWidcommSdkImpl::Acquire())
        FPort = stack->CreatePort(this);
}

CRfCommPort::~CRfCommPort()
{
    if (FPort)
        FPort->Release();
    UnitWidcommSdkImpl::Unacquire();
}

int CRfCommPort::OpenClient(std::uint8_t scn, const Wbt::TBdAddr &address, std::uint16_t mtu)
{
    // Connect passes NoResources to MapOpenResult just like an answer from the stack.
    return FPort ? FPort->OpenClient(scn, address, mtu) : NoResources;
}

int CRfCommPort::Close()
{
    return FPort ? FPort->Close() : 0;
}

int CRfCommPort::Purge(std::uint16_t flags)
{
    return FPort ? FPort->Purge(flags) : 0;
}

// written must not be null. It is cleared first, so with no port the loop in CRfCommExp::Write
// sees nothing taken.
int CRfCommPort::Write(const void *data, std::uint16_t length, std::uint16_t *written)
{
    *written = 0;
    return FPort ? FPort->Write(data, length, written) : NoResources;
}

// The subclass may free this object inside the call: nothing after it.
void CRfCommPort::DataReceived(const void *data, std::uint16_t length)
{
    OnDataReceived(data, length);
}

void CRfCommPort::EventReceived(std::uint32_t eventMask)
{
    // As with received data, the handler may free this object, so nothing may follow the call.
    OnEventReceived(eventMask);
}
