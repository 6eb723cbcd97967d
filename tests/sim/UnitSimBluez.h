#pragma once
// BlueZ for the tests: a private D-Bus daemon with python-dbusmock's
// bluez5 template (tests/sim/bluez/tessaly_bluez.py) as the org.bluez
// service, started and stopped by the test. The program's system bus is
// pointed at it once per process (the D-Bus library keeps the first
// address it reads), so every fixture of a process uses the same socket.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

class TSimBluez
{
public:
    TSimBluez() = default;
    ~TSimBluez();
    TSimBluez(const TSimBluez &) = delete;
    TSimBluez &operator=(const TSimBluez &) = delete;

    // Empty when the daemon, dbus-send and python-dbusmock are all there;
    // else why not.
    static QString Missing();
    // Points the system bus of this process at the private bus (no daemon
    // runs there until Start).
    static void UseBus();
    static QString BusAddress();

    // Starts the bus and BlueZ with the template's parameters (JSON); false
    // with Error set when it could not.
    bool Start(const QByteArray &parameters);
    void Stop();
    bool Running() const;
    QString Error;

    // Calls a method of the mock's own interface on "/" with dbus-send
    // arguments ("string:hci0"); true when it answered without error.
    bool CallMock(const QString &method, const QStringList &arguments);
    // Calls any method; the printed reply, empty on error.
    QString Call(const QString &path, const QString &interfaceMethod, const QStringList &arguments = {});
    // What the mock logged (method calls, pairing outcomes).
    QString Log() const;

private:
    std::unique_ptr<QProcess> FDaemon;
    std::unique_ptr<QProcess> FMock;
    QString FLogFile;
};
