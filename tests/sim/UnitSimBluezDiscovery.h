#pragma once
// Watches an adapter of the tests' BlueZ (TSimBluez) for its discovery
// starting and stopping, as BlueZ announces it (PropertiesChanged of
// "Discovering"), so a test brings a device in range while a search runs
// without guessing when that is.
#include <QString>

struct DBusConnection;

class TSimBluezDiscovery
{
public:
    // Subscribes at once: every change after the constructor is seen.
    explicit TSimBluezDiscovery(const QString &adapterPath = QStringLiteral("/org/bluez/hci0"));
    ~TSimBluezDiscovery();
    TSimBluezDiscovery(const TSimBluezDiscovery &) = delete;
    TSimBluezDiscovery &operator=(const TSimBluezDiscovery &) = delete;

    bool Subscribed() const { return FSubscribed; }
    // Blocks until the adapter announces Discovering == discovering (changes
    // seen since the last call count); false after limitMs or when the bus
    // goes. The limit only keeps a broken test from hanging.
    bool WaitFor(bool discovering, int limitMs = 30000);

private:
    DBusConnection *FConnection = nullptr;
    bool FSubscribed = false;
};
