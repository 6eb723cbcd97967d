// libws2_32.so: the socket calls of the system Bluetooth stack on Linux
// RFCOMM sockets. A connection to channel 0 looks the service class up in
// the device's SDP records (Linux needs the channel number); the service
// look-up tells whether a device answers by opening an SDP session to it.
//
// Built a second time with WS_STAND_IN for the tests: the sockets are then
// local stream sockets joined to whatever the test offers for an address
// (a simulated gauge), and a device answers the look-up while the test says
// it is present. Everything after the connection is the same code.
#include "platform/bluetooth/UnitSocketApi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#ifdef WS_STAND_IN
#include <map>
#include <set>
#else
#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#endif

#define WS_API extern "C" __attribute__((visibility("default")))

namespace WinSockRfcommImpl {

thread_local int32_t LastError = 0;
std::mutex StartLock;
int Started = 0;

bool IsStarted()
{
    std::lock_guard<std::mutex> lock(StartLock);
    return Started > 0;
}

int32_t Fail(int32_t code)
{
    LastError = code;
    return WS_SOCKET_ERROR;
}

int32_t FromErrno(int e)
{
    switch (e) {
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
        return WsErrNoSupport;
    case ECONNREFUSED:
        return WsErrConnRefused;
    case ETIMEDOUT:
        return WsErrTimedOut;
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENODEV:
    case ENETDOWN:
        return WsErrHostDown;
    case EBADF:
    case ENOTSOCK:
        return WsErrBadSocket;
    case EFAULT:
        return WsErrFault;
    case ENOMEM:
    case ENOBUFS:
    case EMFILE:
    case ENFILE:
        return WsErrNoBuffers;
    default:
        return WsErrSystem;
    }
}

int Fd(TWsSocket s)
{
    return s > 0x7FFFFFFF ? -1 : static_cast<int>(s);
}

// "00:19:A1:B2:C3:D4" as a 48-bit number.
bool ParseAddress(const char *text, std::uint64_t &address)
{
    if (!text || std::strlen(text) != 17)
        return false;
    std::uint64_t value = 0;
    for (int i = 0; i < 17; ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            if (c != ':')
                return false;
            continue;
        }
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    address = value;
    return true;
}

#ifdef WS_STAND_IN

std::mutex StandInLock;
std::map<std::uint64_t, std::vector<int>> Offers; // descriptors waiting for a connect
std::set<std::uint64_t> Present;
std::vector<std::uint8_t> LastServiceClass;
std::uint32_t LastPort = 0xFFFFFFFF;

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int Connect(int fd, const TWsBluetoothAddress &a)
{
    std::lock_guard<std::mutex> lock(StandInLock);
    LastServiceClass.assign(a.ServiceClass, a.ServiceClass + 16);
    LastPort = a.Port;
    // Read out of the packed address: find() binds a reference, which must
    // not point at a misaligned field.
    const std::uint64_t address = a.Address;
    auto it = Offers.find(address);
    if (it == Offers.end() || it->second.empty())
        return Fail(WsErrHostDown);
    const int offered = it->second.front();
    it->second.erase(it->second.begin());
    const int r = ::dup3(offered, fd, O_CLOEXEC);
    ::close(offered);
    return r < 0 ? Fail(FromErrno(errno)) : 0;
}

bool Answers(std::uint64_t address)
{
    std::lock_guard<std::mutex> lock(StandInLock);
    return Present.count(address) > 0;
}

#else

bdaddr_t ToBdaddr(std::uint64_t address)
{
    bdaddr_t b;
    for (int i = 0; i < 6; ++i)
        b.b[i] = static_cast<std::uint8_t>(address >> (8 * i));
    return b;
}

// The GUID (memory layout) as a big-endian 128-bit UUID.
uuid_t ToUuid(const std::uint8_t guid[16])
{
    std::uint8_t be[16];
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        be[i] = guid[order[i]];
    uuid_t uuid;
    sdp_uuid128_create(&uuid, be);
    return uuid;
}

sdp_session_t *OpenSdp(std::uint64_t address)
{
    bdaddr_t any{};
    const bdaddr_t target = ToBdaddr(address);
    return sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
}

// The RFCOMM channel of the service class on the device; 0 when none.
int LookUpChannel(std::uint64_t address, const std::uint8_t serviceClass[16], int32_t &error)
{
    sdp_session_t *session = OpenSdp(address);
    if (!session) {
        error = WsErrHostDown;
        return 0;
    }
    uuid_t uuid = ToUuid(serviceClass);
    std::uint32_t range = 0x0000FFFF;
    sdp_list_t *search = sdp_list_append(nullptr, &uuid);
    sdp_list_t *attributes = sdp_list_append(nullptr, &range);
    sdp_list_t *records = nullptr;
    int channel = 0;
    if (sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) == 0) {
        for (sdp_list_t *r = records; r && channel <= 0; r = r->next) {
            auto *record = static_cast<sdp_record_t *>(r->data);
            sdp_list_t *protocols = nullptr;
            if (sdp_get_access_protos(record, &protocols) == 0) {
                channel = sdp_get_proto_port(protocols, RFCOMM_UUID);
                for (sdp_list_t *p = protocols; p; p = p->next)
                    sdp_list_free(static_cast<sdp_list_t *>(p->data), nullptr);
                sdp_list_free(protocols, nullptr);
            }
        }
    }
    for (sdp_list_t *r = records; r; r = r->next)
        sdp_record_free(static_cast<sdp_record_t *>(r->data));
    sdp_list_free(records, nullptr);
    sdp_list_free(search, nullptr);
    sdp_list_free(attributes, nullptr);
    sdp_close(session);
    if (channel <= 0 || channel > 30) {
        error = WsErrNotFound;
        return 0;
    }
    return channel;
}

int NewSocket()
{
    return ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
}

int Connect(int fd, const TWsBluetoothAddress &a)
{
    int channel = static_cast<int>(a.Port);
    if (channel == 0) {
        int32_t error = 0;
        channel = LookUpChannel(a.Address, a.ServiceClass, error);
        if (channel == 0)
            return Fail(error);
    }
    if (channel < 1 || channel > 30)
        return Fail(WsErrInvalid);
    sockaddr_rc address{};
    address.rc_family = AF_BLUETOOTH;
    address.rc_bdaddr = ToBdaddr(a.Address);
    address.rc_channel = static_cast<std::uint8_t>(channel);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return Fail(FromErrno(errno));
    return 0;
}

#endif

// The descriptors of a set, in order; false when one is not a socket.
bool ToPoll(const TWsFdSet *set, short events, std::vector<pollfd> &fds)
{
    if (!set)
        return true;
    if (set->Count > WsFdSetSize)
        return false;
    for (std::uint32_t i = 0; i < set->Count; ++i) {
        const int fd = Fd(set->Sockets[i]);
        if (fd < 0)
            return false;
        fds.push_back(pollfd{fd, events, 0});
    }
    return true;
}

// Keeps in set only its ready sockets; fds holds the set's entries from first.
int KeepReady(TWsFdSet *set, const std::vector<pollfd> &fds, std::size_t first, short ready)
{
    if (!set)
        return 0;
    std::uint32_t kept = 0;
    const std::uint32_t count = set->Count;
    for (std::uint32_t i = 0; i < count; ++i)
        if (fds[first + i].revents & ready)
            set->Sockets[kept++] = set->Sockets[i];
    set->Count = kept;
    return static_cast<int>(kept);
}

} // namespace WinSockRfcommImpl

using namespace WinSockRfcommImpl;

WS_API int32_t WSAStartup(uint16_t version, TWsData *data)
{
    if (!data)
        return WsErrFault;
    std::lock_guard<std::mutex> lock(StartLock);
    ++Started;
    data->Version = version;
    data->HighVersion = 0x0202;
    return 0;
}

WS_API int32_t WSACleanup(void)
{
    std::lock_guard<std::mutex> lock(StartLock);
    if (Started == 0)
        return Fail(WsErrNotInitialised);
    --Started;
    return 0;
}

WS_API int32_t WSAGetLastError(void)
{
    return LastError;
}

WS_API TWsSocket ws2_socket(int32_t family, int32_t type, int32_t protocol)
{
    if (!IsStarted()) {
        Fail(WsErrNotInitialised);
        return WS_INVALID_SOCKET;
    }
    if (family != WsAfBluetooth || type != WsSockStream || protocol != WsProtoRfcomm) {
        Fail(WsErrNoSupport);
        return WS_INVALID_SOCKET;
    }
    const int fd = NewSocket();
    if (fd < 0) {
        Fail(FromErrno(errno));
        return WS_INVALID_SOCKET;
    }
    return static_cast<TWsSocket>(fd);
}

WS_API int32_t ws2_connect(TWsSocket s, const void *address, int32_t length)
{
    const int fd = Fd(s);
    if (fd < 0)
        return Fail(WsErrBadSocket);
    if (!address || length < static_cast<int32_t>(sizeof(TWsBluetoothAddress)))
        return Fail(WsErrFault);
    TWsBluetoothAddress a;
    std::memcpy(&a, address, sizeof a);
    // A device address has 48 bits and an RFCOMM channel is 1 to 30 (0: look
    // the service up): anything else is refused before the socket is used.
    if (a.Family != WsAfBluetooth || (a.Address >> 48) != 0 || a.Port > 30)
        return Fail(WsErrInvalid);
    return Connect(fd, a);
}

WS_API int32_t closesocket(TWsSocket s)
{
    const int fd = Fd(s);
    if (fd < 0 || ::close(fd) != 0)
        return Fail(WsErrBadSocket);
    return 0;
}

WS_API int32_t ws2_shutdown(TWsSocket s, int32_t how)
{
    const int fd = Fd(s);
    if (fd < 0)
        return Fail(WsErrBadSocket);
    if (::shutdown(fd, how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR) != 0)
        return Fail(FromErrno(errno));
    return 0;
}

WS_API int32_t ws2_recv(TWsSocket s, char *buffer, int32_t length, int32_t flags)
{
    const int fd = Fd(s);
    if (fd < 0)
        return Fail(WsErrBadSocket);
    if (!buffer || length < 0 || flags != 0)
        return Fail(WsErrInvalid);
    ssize_t n;
    do
        n = ::recv(fd, buffer, static_cast<std::size_t>(length), 0);
    while (n < 0 && errno == EINTR);
    return n < 0 ? Fail(FromErrno(errno)) : static_cast<int32_t>(n);
}

WS_API int32_t ws2_send(TWsSocket s, const char *buffer, int32_t length, int32_t flags)
{
    const int fd = Fd(s);
    if (fd < 0)
        return Fail(WsErrBadSocket);
    if (!buffer || length < 0 || flags != 0)
        return Fail(WsErrInvalid);
    ssize_t n;
    do
        n = ::send(fd, buffer, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n < 0 ? Fail(FromErrno(errno)) : static_cast<int32_t>(n);
}

WS_API int32_t ws2_select(int32_t, TWsFdSet *read, TWsFdSet *write, TWsFdSet *except, const TWsTimeVal *timeout)
{
    std::vector<pollfd> fds;
    if (!ToPoll(read, POLLIN, fds) || !ToPoll(write, POLLOUT, fds) || !ToPoll(except, POLLPRI, fds))
        return Fail(WsErrBadSocket);
    int ms = -1;
    if (timeout) {
        if (timeout->Seconds < 0 || timeout->Microseconds < 0)
            return Fail(WsErrInvalid);
        const long long total = static_cast<long long>(timeout->Seconds) * 1000 + (timeout->Microseconds + 999) / 1000;
        ms = static_cast<int>(std::min<long long>(total, 0x7FFFFFFF));
    }
    int r;
    do
        r = ::poll(fds.data(), fds.size(), ms);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return Fail(FromErrno(errno));
    // A closed or failed link counts as readable: the read then tells.
    const std::size_t readCount = read ? read->Count : 0;
    const std::size_t writeCount = write ? write->Count : 0;
    int ready = KeepReady(read, fds, 0, POLLIN | POLLHUP | POLLERR);
    ready += KeepReady(write, fds, readCount, POLLOUT | POLLERR);
    ready += KeepReady(except, fds, readCount + writeCount, POLLPRI);
    return ready;
}

WS_API int32_t ws2_setsockopt(TWsSocket s, int32_t, int32_t, const char *, int32_t)
{
    // No option of the other platform's Bluetooth sockets is needed here.
    return Fd(s) < 0 ? Fail(WsErrBadSocket) : 0;
}

WS_API int32_t WSALookupServiceBeginA(const TWsQuery *query, uint32_t, void **lookup)
{
    std::uint64_t address = 0;
    if (!query || !lookup || query->Size != sizeof(TWsQuery) || query->NameSpace != WsNameSpaceBluetooth ||
        !ParseAddress(query->Context, address))
        return Fail(WsErrInvalid);
    *lookup = nullptr;
#ifdef WS_STAND_IN
    if (!Answers(address))
        return Fail(WsErrHostDown);
    static int handle;
    *lookup = &handle;
#else
    sdp_session_t *session = OpenSdp(address);
    if (!session)
        return Fail(WsErrHostDown);
    *lookup = session;
#endif
    return 0;
}

WS_API int32_t WSALookupServiceEnd(void *lookup)
{
    if (!lookup)
        return Fail(WsErrInvalid);
#ifndef WS_STAND_IN
    sdp_close(static_cast<sdp_session_t *>(lookup));
#endif
    return 0;
}

#ifdef WS_STAND_IN
// The test's side: a descriptor handed to the next connection to address
// (the library closes it), whether a device answers look-ups, and what the
// last connection asked for.
WS_API void stub_ws_offer(uint64_t address, int fd)
{
    std::lock_guard<std::mutex> lock(StandInLock);
    Offers[address].push_back(fd);
}

WS_API void stub_ws_set_present(uint64_t address, int on)
{
    std::lock_guard<std::mutex> lock(StandInLock);
    if (on)
        Present.insert(address);
    else
        Present.erase(address);
}

WS_API uint32_t stub_ws_last_connect(uint8_t serviceClass[16])
{
    std::lock_guard<std::mutex> lock(StandInLock);
    if (LastServiceClass.size() == 16)
        std::memcpy(serviceClass, LastServiceClass.data(), 16);
    return LastPort;
}

WS_API void stub_ws_reset(void)
{
    std::lock_guard<std::mutex> lock(StandInLock);
    for (auto &o : Offers)
        for (int fd : o.second)
            ::close(fd);
    Offers.clear();
    Present.clear();
    LastServiceClass.clear();
    LastPort = 0xFFFFFFFF;
}
#endif
