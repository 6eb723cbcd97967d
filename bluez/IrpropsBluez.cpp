// libirprops.so: the radio and device functions of the system Bluetooth
// stack over BlueZ's D-Bus interface (org.bluez Adapter1 and Device1 on the
// system bus). Every call uses a private bus connection of its own, so
// calls from different threads never share state; every bus call has a
// time limit, so a missing or stuck BlueZ makes a call fail, never hang.
// Pairing registers an agent for the length of the call that gives the PIN
// only to the device being paired; a device BlueZ does not know (forgotten,
// or never seen) is first looked for by a discovery of bounded length.
#include "platform/bluetooth/UnitRadioApi.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Answers queries by taking a snapshot of BlueZ's object tree and picking from it. Calls that need
// BlueZ open a TBus, let GetObjects turn the reply into TRadio and TDevice records, and convert
// the matching ones into the caller's structures. Find handles own copies of those records, and a
// radio handle is a pointer into its find, so a radio must be used before BluetoothFindRadioClose.
// Pairing takes the device's path from the snapshot or from Search, then hands it to Pair, which
// serves the agent's callbacks while BlueZ works.
#define IRPROPS_API extern "C" __attribute__((visibility("default")))

namespace IrpropsBluezImpl {

constexpr const char *Service = "org.bluez";
constexpr const char *AdapterInterface = "org.bluez.Adapter1";
constexpr const char *DeviceInterface = "org.bluez.Device1";
constexpr const char *AgentManagerInterface = "org.bluez.AgentManager1";
constexpr const char *AgentInterface = "org.bluez.Agent1";
// Milliseconds for an ordinary bus call. Pairing has its own longer limit below, because BlueZ
// answers Pair only after the exchange with the device, PIN included.
constexpr int CallLimitMs = 5000;
constexpr int PairLimitMs = 60000;
constexpr std::uint32_t DefaultPairSearchMs = 15000;

// How long a pairing looks for a device BlueZ does not know. Per thread: the
// caller sets it just before it pairs, so callers with other limits never
// change each other's.
thread_local std::uint32_t PairSearchMs = DefaultPairSearchMs;

// An adapter as read by GetObjects. Exported radio handles point at these records, so functions
// taking a radio cast it back to this type and use its Path to match devices.
struct TRadio
{
    std::string Path;
    std::uint64_t Address = 0;
    std::string Name;
    std::uint32_t Class = 0;
    bool Powered = false;
};

struct TDevice
{
    std::string Path;
    // Object path of the adapter that holds the device, equal to that TRadio's Path. A device
    // known to two adapters appears as two records with the same Address.
    std::string Adapter;
    std::uint64_t Address = 0;
    std::string Name; // empty while the device has not told it
    std::uint32_t Class = 0;
    bool Paired = false;
    bool Trusted = false;
    bool Connected = false;
    std::vector<std::string> Uuids;
};

struct TObjects
{
    std::vector<TRadio> Radios;
    std::vector<TDevice> Devices;
};

// What a radio find handle points to. The vector must not change once a pointer has been handed
// out, since a reallocation would leave the caller's radio handles dangling.
struct TRadioFind
{
    std::vector<TRadio> Radios;
    std::size_t Index = 0;
};

struct TDeviceFind
{
    std::vector<TDevice> Devices;
    std::size_t Index = 0;
};

// A private system-bus connection, closed when it goes.
class TBus
{
public:
    TBus()
    {
        // libdbus needs its locks set up before several threads use it; the once_flag makes that
        // happen a single time, even when two first calls race.
        static std::once_flag threads;
        std::call_once(threads, [] { dbus_threads_init_default(); });
        DBusError error;
        dbus_error_init(&error);
        FConnection = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
        dbus_error_free(&error);
        // libdbus by default ends the process when a bus connection drops, which a library must
        // not do to its host.
        if (FConnection)
            dbus_connection_set_exit_on_disconnect(FConnection, FALSE);
    }
    ~TBus()
    {
        if (FConnection) {
            // A private connection must be closed before its last reference goes; libdbus treats
            // dropping an open one as an error.
            dbus_connection_close(FConnection);
            dbus_connection_unref(FConnection);
        }
    }
    TBus(const TBus &) = delete;
    TBus &operator=(const TBus &) = delete;
    DBusConnection *Connection() const { return FConnection; }
    explicit operator bool() const { return FConnection != nullptr; }

private:
    DBusConnection *FConnection = nullptr;
};

struct TMessageFree
{
    void operator()(DBusMessage *m) const { dbus_message_unref(m); }
};
using TMessage = std::unique_ptr<DBusMessage, TMessageFree>;

// The reply of a call, or null with the error's name in errorName.
TMessage Call(TBus &bus, TMessage call, int limitMs, std::string *errorName = nullptr)
{
    // A missing connection or an unbuilt message counts as a failed call, so callers can nest
    // NewCall here and test just the result.
    if (!bus || !call)
        return nullptr;
    DBusError error;
    dbus_error_init(&error);
    // Blocks until the reply or the limit. An error reply from BlueZ also comes back as null with
    // its name in error, so a non-null result means the method succeeded. Signals that arrive
    // meanwhile stay queued on the connection, which WaitForDevice relies on.
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus.Connection(), call.get(), limitMs, &error);
    if (!reply && errorName && error.name)
        *errorName = error.name;
    dbus_error_free(&error);
    return TMessage(reply);
}

TMessage NewCall(const std::string &path, const char *interface, const char *method)
{
    return TMessage(dbus_message_new_method_call(Service, path.c_str(), interface, method));
}

// "00:19:A1:B2:C3:D4" as a 48-bit number; false when it is not one.
bool ParseAddress(const char *text, std::uint64_t &address)
{
    if (!text || std::strlen(text) != 17)
        return false;
    std::uint64_t value = 0;
    for (int i = 0; i < 17; ++i) {
        const char c = text[i];
        // Indexes 2, 5, 8, 11 and 14 must hold the colons between the six hex pairs.
        if (i % 3 == 2) {
            if (c != ':')
                return false;
            continue;
        }
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        // Shifts in four bits a digit, the first pair ending up highest: 00:19:A1:B2:C3:D4 gives
        // 0x0019A1B2C3D4.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    // Written only after the whole text has passed, so a bad address leaves the caller's value as
    // it was.
    address = value;
    return true;
}

// One property value of a{sv}, when it has the expected type.
bool ReadString(DBusMessageIter &variant, std::string &out)
{
    const int type = dbus_message_iter_get_arg_type(&variant);
    // Object paths are accepted as well as strings, since the Adapter property and the keys of
    // GetManagedObjects are paths.
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return false;
    const char *text = nullptr;
    dbus_message_iter_get_basic(&variant, &text);
    out = text ? text : "";
    return true;
}

// Leaves out alone when the type differs, so a property of an unexpected type keeps the default of
// its record.
void ReadBool(DBusMessageIter &variant, bool &out)
{
    if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
        // dbus_bool_t is 32 bits wide, so libdbus must write into one; a bool would be overrun.
        dbus_bool_t value = FALSE;
        dbus_message_iter_get_basic(&variant, &value);
        out = value != FALSE;
    }
}

void ReadUint32(DBusMessageIter &variant, std::uint32_t &out)
{
    if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_UINT32) {
        dbus_uint32_t value = 0;
        dbus_message_iter_get_basic(&variant, &value);
        out = value;
    }
}

void ReadStrings(DBusMessageIter &variant, std::vector<std::string> &out)
{
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
        return;
    DBusMessageIter items;
    dbus_message_iter_recurse(&variant, &items);
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING) {
        std::string s;
        ReadString(items, s);
        out.push_back(s);
        dbus_message_iter_next(&items);
    }
}

// Calls fn(name, variant) for each entry of an a{sv} at iter.
template <class F>
void ForEachProperty(DBusMessageIter &iter, F &&fn)
{
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
        return;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&iter, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&entries, &entry);
        std::string name;
        // The iterator moves from key to value inside the condition, so the type tested next is
        // that of the value. An entry that fails is passed over and the rest are still visited.
        if (ReadString(entry, name) && dbus_message_iter_next(&entry) &&
            dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&entry, &variant);
            fn(name, variant);
        }
        dbus_message_iter_next(&entries);
    }
}

// A device's properties (a{sv} at iter); false without a valid address.
bool ReadDevice(const std::string &path, DBusMessageIter &iter, TDevice &device)
{
    device.Path = path;
    // Stays false when Address is missing or malformed; callers then leave the device out, as
    // there would be no key to look it up by.
    bool addressOk = false;
    ForEachProperty(iter, [&](const std::string &name, DBusMessageIter &v) {
        std::string text;
        if (name == "Address" && ReadString(v, text))
            addressOk = ParseAddress(text.c_str(), device.Address);
        else if (name == "Name")
            ReadString(v, device.Name);
        else if (name == "Adapter")
            ReadString(v, device.Adapter);
        else if (name == "Paired")
            ReadBool(v, device.Paired);
        else if (name == "Trusted")
            ReadBool(v, device.Trusted);
        else if (name == "Connected")
            ReadBool(v, device.Connected);
        else if (name == "Class")
            ReadUint32(v, device.Class);
        else if (name == "UUIDs")
            ReadStrings(v, device.Uuids);
    });
    return addressOk;
}

// The adapters and devices BlueZ knows; false when BlueZ cannot be asked.
bool GetObjects(TBus &bus, TObjects &objects)
{
    TMessage reply =
        Call(bus, NewCall("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"), CallLimitMs);
    if (!reply)
        return false;
    DBusMessageIter iter, paths;
    if (!dbus_message_iter_init(reply.get(), &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
        return false;
    dbus_message_iter_recurse(&iter, &paths);
    while (dbus_message_iter_get_arg_type(&paths) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, interfaces;
        dbus_message_iter_recurse(&paths, &entry);
        std::string path;
        ReadString(entry, path);
        dbus_message_iter_next(&entry);
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(&entry, &interfaces);
            while (dbus_message_iter_get_arg_type(&interfaces) == DBUS_TYPE_DICT_ENTRY) {
                DBusMessageIter ientry;
                dbus_message_iter_recurse(&interfaces, &ientry);
                std::string interface;
                ReadString(ientry, interface);
                dbus_message_iter_next(&ientry);
                if (interface == AdapterInterface) {
                    TRadio radio;
                    radio.Path = path;
                    bool addressOk = false;
                    // Alias, the name a user may have set, wins in either order: it overwrites a
                    // Name read earlier, and a Name read later is ignored once the field is
                    // filled.
                    ForEachProperty(ientry, [&](const std::string &name, DBusMessageIter &v) {
                        std::string text;
                        if (name == "Address" && ReadString(v, text))
                            addressOk = ParseAddress(text.c_str(), radio.Address);
                        else if (name == "Alias" || (name == "Name" && radio.Name.empty()))
                            ReadString(v, radio.Name);
                        else if (name == "Powered")
                            ReadBool(v, radio.Powered);
                        else if (name == "Class")
                            ReadUint32(v, radio.Class);
                    });
                    if (addressOk)
                        objects.Radios.push_back(radio);
                } else if (interface == DeviceInterface) {
                    TDevice device;
                    if (ReadDevice(path, ientry, device))
                        objects.Devices.push_back(device);
                }
                dbus_message_iter_next(&interfaces);
            }
        }
        dbus_message_iter_next(&paths);
    }
    return true;
}

// Radios that are switched off are hidden from callers here, so a machine whose adapters are all
// off looks as if it had none.
std::vector<TRadio> PoweredRadios(const TObjects &objects)
{
    std::vector<TRadio> radios;
    for (const TRadio &r : objects.Radios)
        if (r.Powered)
            radios.push_back(r);
    return radios;
}

// The device of an address, on the given radio when there is one.
const TDevice *FindDevice(const TObjects &objects, std::uint64_t address, const void *radio)
{
    // A null radio means any adapter, and then the first match wins.
    const std::string *adapter = radio ? &static_cast<const TRadio *>(radio)->Path : nullptr;
    for (const TDevice &d : objects.Devices)
        if (d.Address == address && (!adapter || d.Adapter == *adapter))
            return &d;
    return nullptr;
}

// UTF-8 into at most BtNameChars UTF-16 units, zero-terminated when shorter.
void ToName(const std::string &text, TBtNameChar *name)
{
    // Clearing the whole field first provides the terminator for shorter names; a name that fills
    // all BtNameChars units has none.
    std::memset(name, 0, sizeof(TBtNameChar) * BtNameChars);
    std::size_t out = 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n && out < BtNameChars;) {
        std::uint32_t c = s[i];
        // The lead byte tells how many bytes follow: 0x41 none, 0xC3 one, 0xE2 two, 0xF0 three; a
        // stray continuation byte gives -1.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Also catches a sequence cut off by the end of the text: with i = 4, extra = 2 and n = 6,
        // the last byte would be index 6. One U+FFFD replaces the lead byte and reading goes on at
        // the next one.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= n + (extra == 0 ? 1 : 0)) {
            c = 0xFFFD;
            extra = 0;
        } else {
            // Keeps the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for one, two and
            // three following bytes.
            c = extra == 0 ? c : c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    // Skips just the continuation bytes that were valid, so the byte that broke
                    // the sequence is read again as a new start.
                    extra = k - 1;
                    break;
                }
                c = (c << 6) | (s[i + k] & 0x3F);
            }
        }
        i += 1 + static_cast<std::size_t>(extra);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // A surrogate pair is written whole or not at all, so cutting a long name does not
            // split one.
            if (out + 2 > BtNameChars)
                break;
            c -= 0x10000;
            name[out++] = static_cast<TBtNameChar>(0xD800 + (c >> 10));
            name[out++] = static_cast<TBtNameChar>(0xDC00 + (c & 0x3FF));
        } else {
            name[out++] = static_cast<TBtNameChar>(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
}

// UTF-16 to UTF-8; false on a lone surrogate.
bool ToUtf8(const TBtNameChar *text, std::uint32_t length, std::string &out)
{
    out.clear();
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one right after it; the length test comes first, so
            // nothing past the end is read.
            if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and ++i consumes the second
            // unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// Overwrites the characters before clearing, since clear() alone can leave them in memory. The
// volatile pointer keeps the compiler from dropping writes whose result is not read.
void Wipe(std::string &secret)
{
    volatile char *p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

// Leaves Size alone. A paired or a trusted device counts as remembered, but only a paired one as
// authenticated.
void FillDevice(const TDevice &d, TBtDeviceInfo &info)
{
    info.Address = d.Address;
    info.ClassOfDevice = d.Class;
    info.Connected = d.Connected;
    info.Remembered = d.Paired || d.Trusted;
    info.Authenticated = d.Paired;
    ToName(d.Name, info.Name);
}

// The flags add up: one that matches is enough, and with none set nothing is returned. A paired,
// disconnected device passes for ReturnAuthenticated or ReturnRemembered, but not for
// ReturnUnknown or ReturnConnected alone.
bool Wanted(const TDevice &d, const TBtDeviceSearchParams &p)
{
    return (p.ReturnAuthenticated && d.Paired) || (p.ReturnRemembered && (d.Paired || d.Trusted)) ||
           (p.ReturnUnknown && !d.Paired && !d.Trusted) || (p.ReturnConnected && d.Connected);
}

// Keeps the connection served (signals read and dropped) for ms.
void ServeFor(TBus &bus, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return;
        // Can return early once there was traffic, hence the loop and the fresh count of the time
        // left. False means the connection is gone; sleeping then keeps the loop from spinning
        // until the end.
        if (!dbus_connection_read_write(bus.Connection(), static_cast<int>(std::min<long long>(left, 100)))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 100)));
            continue;
        }
        while (DBusMessage *m = dbus_connection_pop_message(bus.Connection()))
            dbus_message_unref(m);
    }
}

void Discover(TBus &bus, const std::vector<TRadio> &radios, int ms)
{
    // Remembers which adapters agreed, so StopDiscovery goes just to those. The pointers lead into
    // radios, which outlives them.
    std::vector<const TRadio *> started;
    for (const TRadio &r : radios)
        if (Call(bus, NewCall(r.Path, AdapterInterface, "StartDiscovery"), CallLimitMs))
            started.push_back(&r);
    if (started.empty())
        return;
    ServeFor(bus, ms);
    for (const TRadio *r : started)
        Call(bus, NewCall(r->Path, AdapterInterface, "StopDiscovery"), CallLimitMs);
}

// The rule that brings BlueZ's "a device appeared" signals to the connection.
constexpr const char *DeviceAddedRule = "type='signal',sender='org.bluez',path='/',"
                                        "interface='org.freedesktop.DBus.ObjectManager',member='InterfacesAdded'";

bool WatchNewDevices(TBus &bus)
{
    DBusError error;
    dbus_error_init(&error);
    // With an error argument the call waits for the bus's answer, so success means the rule is in
    // force before the caller goes on.
    dbus_bus_add_match(bus.Connection(), DeviceAddedRule, &error);
    const bool ok = !dbus_error_is_set(&error);
    dbus_error_free(&error);
    return ok;
}

// The device of an InterfacesAdded signal, when the signal adds one.
bool AddedDevice(DBusMessage *message, TDevice &device)
{
    if (!dbus_message_is_signal(message, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded"))
        return false;
    DBusMessageIter iter, interfaces;
    std::string path;
    if (!dbus_message_iter_init(message, &iter) || !ReadString(iter, path) || !dbus_message_iter_next(&iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
        return false;
    dbus_message_iter_recurse(&iter, &interfaces);
    while (dbus_message_iter_get_arg_type(&interfaces) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&interfaces, &entry);
        std::string interface;
        if (ReadString(entry, interface) && interface == DeviceInterface && dbus_message_iter_next(&entry))
            return ReadDevice(path, entry, device);
        dbus_message_iter_next(&interfaces);
    }
    return false;
}

// Waits up to ms for BlueZ to announce the device of the address on one of
// the adapters; its path, or empty. Other messages are read and dropped.
std::string WaitForDevice(TBus &bus, std::uint64_t address, const std::vector<std::string> &adapters, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Empties the queue before waiting: the signal may have come in during an earlier blocking
        // call, and read_write waits for new traffic, not for queued messages.
        while (DBusMessage *m = dbus_connection_pop_message(bus.Connection())) {
            TMessage message(m);
            TDevice device;
            if (AddedDevice(m, device) && device.Address == address)
                for (const std::string &adapter : adapters)
                    if (device.Adapter == adapter)
                        return device.Path;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !dbus_connection_read_write(bus.Connection(), static_cast<int>(left)))
            return {};
    }
}

// Looks for a device BlueZ does not know (forgotten, or never seen) with a
// discovery on the radios that ends when the device appears or after ms;
// discovery is stopped however it ends. The device's path, or empty.
// New devices must be watched (WatchNewDevices) since before BlueZ was last
// asked, so that none appears unseen in between.
std::string Search(TBus &bus, const std::vector<TRadio> &radios, std::uint64_t address, int ms)
{
    // Kept as paths, since WaitForDevice compares them with the device's Adapter: a device on an
    // adapter that did not start does not count.
    std::vector<std::string> started;
    for (const TRadio &r : radios)
        if (Call(bus, NewCall(r.Path, AdapterInterface, "StartDiscovery"), CallLimitMs))
            started.push_back(r.Path);
    if (started.empty())
        return {};
    const std::string path = WaitForDevice(bus, address, started, ms);
    for (const std::string &adapter : started)
        Call(bus, NewCall(adapter, AdapterInterface, "StopDiscovery"), CallLimitMs);
    return path;
}

// The agent of one pairing: it answers only for the device being paired.
struct TPairing
{
    std::string DevicePath;
    std::string Pin; // UTF-8, at most BtMaxPinBytes
};

// Passkeys are numbers from 0 to 999999, so at most six digits pass, which also keeps the stoul in
// AgentMessage clear of overflow.
bool AllDigits(const std::string &s)
{
    if (s.empty() || s.size() > 6)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Answers BlueZ's calls to the agent. It runs on the pairing thread, from the dispatch loop inside
// Pair, and data is that call's TPairing.
DBusHandlerResult AgentMessage(DBusConnection *connection, DBusMessage *message, void *data)
{
    auto *pairing = static_cast<TPairing *>(data);
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL ||
        !dbus_message_has_interface(message, AgentInterface))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char *device = nullptr;
    DBusMessageIter iter;
    // Requests name their device as the first argument. Release and Cancel have none, so device
    // stays null and ours false.
    if (dbus_message_iter_init(message, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_OBJECT_PATH)
        dbus_message_iter_get_basic(&iter, &device);
    const bool ours = device && pairing->DevicePath == device;
    const char *member = dbus_message_get_member(message);
    const std::string method = member ? member : "";
    TMessage reply;
    if (method == "RequestPinCode" && ours && !pairing->Pin.empty()) {
        reply.reset(dbus_message_new_method_return(message));
        const char *pin = pairing->Pin.c_str();
        dbus_message_append_args(reply.get(), DBUS_TYPE_STRING, &pin, DBUS_TYPE_INVALID);
    } else if (method == "RequestPasskey" && ours && AllDigits(pairing->Pin)) {
        reply.reset(dbus_message_new_method_return(message));
        // A passkey travels as a number, so leading zeros vanish: 0042 is sent as 42.
        const dbus_uint32_t passkey = static_cast<dbus_uint32_t>(std::stoul(pairing->Pin));
        dbus_message_append_args(reply.get(), DBUS_TYPE_UINT32, &passkey, DBUS_TYPE_INVALID);
    } else if ((method == "RequestConfirmation" || method == "RequestAuthorization") && ours) {
        reply.reset(dbus_message_new_method_return(message)); // the device the user chose
    } else if (method == "DisplayPinCode" || method == "DisplayPasskey" || method == "Release" ||
               method == "Cancel") {
        reply.reset(dbus_message_new_method_return(message));
    } else {
        // Reached for a request about another device, a PIN unfit for the kind of request, or an
        // unknown method. The error answers BlueZ at once rather than leaving it to wait.
        reply.reset(dbus_message_new_error(message, "org.bluez.Error.Rejected", "Not the device being paired"));
    }
    if (reply)
        dbus_connection_send(connection, reply.get(), nullptr);
    return DBUS_HANDLER_RESULT_HANDLED;
}

// Registers an agent, sends Pair and dispatches the agent's calls until the answer comes. Takes
// pin by reference so that the caller's copy can be wiped here; the string is empty afterwards,
// whatever the result.
std::uint32_t Pair(TBus &bus, const std::string &devicePath, std::string &pin)
{
    // Numbers the agent paths, so pairings running at once on different threads get different
    // ones, ending in pairing1, pairing2 and so on.
    static std::atomic<unsigned> counter{0};
    const std::string agentPath = "/org/tessaly/pairing" + std::to_string(++counter);
    TPairing pairing{devicePath, pin};
    Wipe(pin);
    DBusObjectPathVTable vtable{};
    vtable.message_function = AgentMessage;
    // libdbus keeps the pointer to pairing, a local, so the path must be unregistered before this
    // function returns.
    if (!dbus_connection_try_register_object_path(bus.Connection(), agentPath.c_str(), &vtable, &pairing, nullptr)) {
        Wipe(pairing.Pin);
        return BtNotAuthenticated;
    }
    TMessage reg = NewCall("/org/bluez", AgentManagerInterface, "RegisterAgent");
    const char *agentText = agentPath.c_str();
    const char *capability = "KeyboardOnly";
    dbus_message_append_args(reg.get(), DBUS_TYPE_OBJECT_PATH, &agentText, DBUS_TYPE_STRING, &capability,
                             DBUS_TYPE_INVALID);
    const bool registered = Call(bus, std::move(reg), CallLimitMs) != nullptr;

    std::uint32_t result = BtNotAuthenticated;
    TMessage pair = NewCall(devicePath, DeviceInterface, "Pair");
    DBusPendingCall *pending = nullptr;
    // Sent without blocking, unlike Call: BlueZ asks the agent for the PIN before it answers Pair,
    // and a blocking wait would not dispatch that request, so both sides would wait.
    if (registered && pair && dbus_connection_send_with_reply(bus.Connection(), pair.get(), &pending, PairLimitMs) &&
        pending) {
        // Serve the agent's calls until the answer comes (or the bus goes).
        while (!dbus_pending_call_get_completed(pending))
            if (!dbus_connection_read_write_dispatch(bus.Connection(), 100))
                break;
        // At the limit libdbus completes the call itself with an error reply, which leaves result
        // at BtNotAuthenticated.
        if (dbus_pending_call_get_completed(pending)) {
            TMessage reply(dbus_pending_call_steal_reply(pending));
            if (reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
                result = BtSuccess;
            } else if (reply && dbus_message_get_error_name(reply.get()) &&
                       std::strcmp(dbus_message_get_error_name(reply.get()), "org.bluez.Error.AlreadyExists") == 0) {
                result = BtAlreadyPaired;
            }
        } else {
            dbus_pending_call_cancel(pending);
        }
        dbus_pending_call_unref(pending);
    }
    if (registered) {
        TMessage unreg = NewCall("/org/bluez", AgentManagerInterface, "UnregisterAgent");
        dbus_message_append_args(unreg.get(), DBUS_TYPE_OBJECT_PATH, &agentText, DBUS_TYPE_INVALID);
        Call(bus, std::move(unreg), CallLimitMs);
    }
    dbus_connection_unregister_object_path(bus.Connection(), agentPath.c_str());
    Wipe(pairing.Pin);
    return result;
}

// A service class text "0000xxxx-0000-1000-8000-00805f9b34fb" as a GUID.
bool ParseGuid(const std::string &text, TBtGuid &guid)
{
    if (text.size() != 36)
        return false;
    std::uint8_t b[16];
    int k = 0;
    for (std::size_t i = 0; i < 36;) {
        // The four hyphens. The digits between them come in runs of even length, so reading text[i
        // + 1] never crosses a hyphen or the end.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int hi = hex(text[i]), lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        b[k++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    // The first three fields are numbers with the leftmost byte highest: 00001101 gives Data1 =
    // 0x1101. Data4 keeps its bytes in text order.
    guid.Data1 = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    guid.Data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
    guid.Data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    std::memcpy(guid.Data4, b + 8, 8);
    return true;
}

} // namespace IrpropsBluezImpl

using namespace IrpropsBluezImpl;

IRPROPS_API void *BluetoothFindFirstRadio(const TBtRadioFindParams *params, void **radio)
{
    // Size must match the structure as compiled here, which rejects callers built with another
    // size of it.
    if (!params || !radio || params->Size != sizeof(TBtRadioFindParams))
        return nullptr;
    *radio = nullptr;
    TBus bus;
    TObjects objects;
    if (!bus || !GetObjects(bus, objects))
        return nullptr;
    auto find = std::make_unique<TRadioFind>();
    find->Radios = PoweredRadios(objects);
    if (find->Radios.empty())
        return nullptr;
    *radio = &find->Radios[0];
    // Ownership passes to the caller, who gives it back through BluetoothFindRadioClose. The radio
    // handle points into it and ends with it.
    return find.release();
}

IRPROPS_API int32_t BluetoothFindNextRadio(void *find, void **radio)
{
    auto *f = static_cast<TRadioFind *>(find);
    if (!f || !radio || f->Index + 1 >= f->Radios.size())
        return 0;
    *radio = &f->Radios[++f->Index];
    return 1;
}

IRPROPS_API int32_t BluetoothFindRadioClose(void *find)
{
    // Taking the handle into a unique_ptr deletes it on return; null gives 0. Radio handles from
    // this find are invalid afterwards.
    std::unique_ptr<TRadioFind> f(static_cast<TRadioFind *>(find));
    return f != nullptr;
}

IRPROPS_API uint32_t BluetoothGetRadioInfo(void *radio, TBtRadioInfo *info)
{
    if (!radio || !info || info->Size != sizeof(TBtRadioInfo))
        return BtInvalidParameter;
    // Reads the record taken by the find, so the name and class are those of that moment, without
    // asking BlueZ again.
    const auto *r = static_cast<const TRadio *>(radio);
    info->Address = r->Address;
    info->ClassOfDevice = r->Class;
    ToName(r->Name, info->Name);
    return BtSuccess;
}

IRPROPS_API void *BluetoothFindFirstDevice(const TBtDeviceSearchParams *params, TBtDeviceInfo *info)
{
    if (!params || !info || params->Size != sizeof(TBtDeviceSearchParams) || info->Size != sizeof(TBtDeviceInfo))
        return nullptr;
    TBus bus;
    TObjects objects;
    if (!bus || !GetObjects(bus, objects))
        return nullptr;
    std::vector<TRadio> radios;
    if (params->Radio)
        radios.push_back(*static_cast<const TRadio *>(params->Radio));
    else
        radios = PoweredRadios(objects);
    if (radios.empty())
        return nullptr;
    if (params->IssueInquiry && params->TimeoutMultiplier > 0) {
        // Each unit is 1.28 s: a multiplier of 10 makes the caller wait about 12 800 ms.
        Discover(bus, radios, params->TimeoutMultiplier * 1280);
        // GetObjects appends, so the old snapshot must go first, or devices known before would
        // show up twice. radios holds copies and stays valid.
        objects = TObjects();
        if (!GetObjects(bus, objects))
            return nullptr;
    }
    auto find = std::make_unique<TDeviceFind>();
    for (const TDevice &d : objects.Devices) {
        bool onRadio = false;
        for (const TRadio &r : radios)
            onRadio = onRadio || d.Adapter == r.Path;
        if (onRadio && Wanted(d, *params))
            find->Devices.push_back(d);
    }
    // No match gives null rather than an empty find, so a non-null handle has at least one entry.
    if (find->Devices.empty())
        return nullptr;
    FillDevice(find->Devices[0], *info);
    return find.release();
}

IRPROPS_API int32_t BluetoothFindNextDevice(void *find, TBtDeviceInfo *info)
{
    auto *f = static_cast<TDeviceFind *>(find);
    if (!f || !info || info->Size != sizeof(TBtDeviceInfo) || f->Index + 1 >= f->Devices.size())
        return 0;
    FillDevice(f->Devices[++f->Index], *info);
    return 1;
}

IRPROPS_API int32_t BluetoothFindDeviceClose(void *find)
{
    std::unique_ptr<TDeviceFind> f(static_cast<TDeviceFind *>(find));
    return f != nullptr;
}

IRPROPS_API uint32_t BluetoothGetDeviceInfo(void *radio, TBtDeviceInfo *info)
{
    if (!info || info->Size != sizeof(TBtDeviceInfo))
        return BtInvalidParameter;
    TBus bus;
    TObjects objects;
    if (!bus || !GetObjects(bus, objects))
        return BtNoRadio;
    const TDevice *d = FindDevice(objects, info->Address, radio);
    if (!d)
        return BtNotFound;
    FillDevice(*d, *info);
    return BtSuccess;
}

IRPROPS_API uint32_t BluetoothAuthenticateDevice(void *, void *radio, TBtDeviceInfo *info, const TBtNameChar *pin,
                                                 uint32_t pinLength)
{
    // A missing PIN is allowed: pairing can still work when BlueZ asks for just a confirmation.
    if (!info || info->Size != sizeof(TBtDeviceInfo) || (pinLength > 0 && !pin))
        return BtInvalidParameter;
    std::string utf8;
    // The limit counts UTF-8 bytes, not characters: a PIN of four two-byte characters takes 8.
    if (!ToUtf8(pin, pinLength, utf8) || utf8.size() > BtMaxPinBytes) {
        Wipe(utf8);
        return BtInvalidParameter;
    }
    TBus bus;
    TObjects objects;
    if (!bus || !WatchNewDevices(bus) || !GetObjects(bus, objects)) {
        // Pair wipes the PIN itself; the exits before it must do so here.
        Wipe(utf8);
        return BtNoRadio;
    }
    std::string path;
    if (const TDevice *d = FindDevice(objects, info->Address, radio)) {
        if (d->Paired) {
            Wipe(utf8);
            return BtAlreadyPaired;
        }
        path = d->Path;
    } else {
        // Forgotten by a removal before this pairing, or never seen: BlueZ
        // pairs only a device it knows, so look for it first.
        std::vector<TRadio> radios;
        if (radio)
            radios.push_back(*static_cast<const TRadio *>(radio));
        else
            radios = PoweredRadios(objects);
        // The cap of an hour keeps the value within int; a larger one could turn negative and end
        // the search at once.
        path = Search(bus, radios, info->Address, static_cast<int>(std::min<std::uint32_t>(PairSearchMs, 3600000)));
        if (path.empty()) {
            Wipe(utf8);
            return BtNotFound;
        }
    }
    const std::uint32_t result = Pair(bus, path, utf8);
    if (result == BtSuccess) {
        info->Authenticated = 1;
        info->Remembered = 1;
    }
    return result;
}

// Our own addition to the library: how long BluetoothAuthenticateDevice,
// called later on the same thread, looks for a device BlueZ does not know.
IRPROPS_API void BluezSetPairSearchMs(uint32_t ms)
{
    // Stays in force for later pairings on this thread until set again. With 0, Search still
    // starts discovery but looks just at signals already queued.
    PairSearchMs = ms;
}

IRPROPS_API uint32_t BluetoothEnumerateInstalledServices(void *radio, const TBtDeviceInfo *info, uint32_t *count,
                                                         TBtGuid *services)
{
    if (!info || !count || info->Size != sizeof(TBtDeviceInfo) || (*count > 0 && !services))
        return BtInvalidParameter;
    TBus bus;
    TObjects objects;
    if (!bus || !GetObjects(bus, objects))
        return BtNoRadio;
    const TDevice *d = FindDevice(objects, info->Address, radio);
    if (!d)
        return BtNotFound;
    // Counts the parsed services, also those past the caller's capacity. With 5 services and
    // *count at 2, two are written and *count becomes 5, so a caller can ask with 0 to learn the
    // size.
    std::uint32_t n = 0;
    for (const std::string &uuid : d->Uuids) {
        TBtGuid guid;
        if (!ParseGuid(uuid, guid))
            continue;
        if (n < *count)
            services[n] = guid;
        ++n;
    }
    *count = n;
    return BtSuccess;
}

IRPROPS_API uint32_t BluetoothRemoveDevice(const uint64_t *address)
{
    if (!address)
        return BtInvalidParameter;
    TBus bus;
    TObjects objects;
    if (!bus || !GetObjects(bus, objects))
        return BtNoRadio;
    // Only pairings are forgotten (on every radio that holds one): removing
    // a device without one would only lose BlueZ's record of it, which its
    // next pairing needs.
    std::uint32_t result = BtNotFound;
    // The same address may be paired on several adapters, so the loop goes on after a success; one
    // removal is enough for BtSuccess, even when another fails.
    for (const TDevice &d : objects.Devices) {
        if (d.Address != *address || !d.Paired)
            continue;
        TMessage call = NewCall(d.Adapter, AdapterInterface, "RemoveDevice");
        const char *path = d.Path.c_str();
        dbus_message_append_args(call.get(), DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
        if (Call(bus, std::move(call), CallLimitMs))
            result = BtSuccess;
    }
    return result;
}
