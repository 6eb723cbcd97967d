/*
 * Listens on its own bus connection for property changes of one adapter and blocks until its
 * discovery state is announced as wanted. The constructor connects, registers and adds a match
 * rule; from then on libdbus queues the matching signals, and WaitFor empties that queue before it
 * waits for more. A signal is consumed when it is looked at, so waits must follow the order of the
 * changes.
 */
#include "tests/sim/UnitSimBluezDiscovery.h"

#include "tests/sim/UnitSimBluez.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstring>

namespace UnitSimBluezDiscoveryImpl {

// The Discovering value a PropertiesChanged of org.bluez.Adapter1 carries.
bool ReadDiscovering(DBusMessage *message, bool &discovering)
{
    if (!dbus_message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged"))
        return false;
    DBusMessageIter iter, entries;
    const char *interface = nullptr;
    // The getters of libdbus do not check types themselves, so each argument's type is tested
    // before it is read: first the interface name, then the array of changed properties.
    if (!dbus_message_iter_init(message, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING)
        return false;
    dbus_message_iter_get_basic(&iter, &interface);
    if (std::strcmp(interface, "org.bluez.Adapter1") != 0 || !dbus_message_iter_next(&iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
        return false;
    dbus_message_iter_recurse(&iter, &entries);
    // Past the last entry the type reads as invalid, which ends the loop.
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse(&entries, &entry);
        const char *name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        if (std::strcmp(name, "Discovering") == 0 && dbus_message_iter_next(&entry)) {
            dbus_message_iter_recurse(&entry, &variant);
            if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN)
                return false;
            dbus_bool_t value = FALSE;
            dbus_message_iter_get_basic(&variant, &value);
            discovering = value != FALSE;
            return true;
        }
        dbus_message_iter_next(&entries);
    }
    return false;
}

} // namespace UnitSimBluezDiscoveryImpl

TSimBluezDiscovery::TSimBluezDiscovery(const QString &adapterPath)
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection has a message queue of its own, so no other user of libdbus in this
    // process can take its signals.
    FConnection = dbus_connection_open_private(TSimBluez::BusAddress().toUtf8().constData(), &error);
    if (FConnection && dbus_bus_register(FConnection, &error)) {
        const QByteArray rule = "type='signal',interface='org.freedesktop.DBus.Properties',"
                                "member='PropertiesChanged',path='" +
                                adapterPath.toUtf8() + "',arg0='org.bluez.Adapter1'";
        dbus_bus_add_match(FConnection, rule.constData(), &error); // blocks until the bus has it
        // Stays false when connecting, registering or adding the rule fails; WaitFor then returns
        // false at once.
        FSubscribed = !dbus_error_is_set(&error);
    }
    dbus_error_free(&error);
}

TSimBluezDiscovery::~TSimBluezDiscovery()
{
    if (FConnection) {
        // libdbus wants a private connection closed before its last reference is dropped.
        dbus_connection_close(FConnection);
        dbus_connection_unref(FConnection);
    }
}

bool TSimBluezDiscovery::WaitFor(bool discovering, int limitMs)
{
    if (!FSubscribed)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        while (DBusMessage *message = dbus_connection_pop_message(FConnection)) {
            bool value = false;
            const bool changed = UnitSimBluezDiscoveryImpl::ReadDiscovering(message, value);
            dbus_message_unref(message);
            // Announcements of the opposite state are dropped here: with "on, off" queued,
            // WaitFor(false) passes over the "on" and returns at the "off".
            if (changed && value == discovering)
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        // This may return early or for unrelated traffic, so the remaining time is worked out anew
        // from a fixed end on each round. It gives false once the connection is lost.
        if (left <= 0 || !dbus_connection_read_write(FConnection, static_cast<int>(left)))
            return false;
    }
}
