#pragma once
// The serial devices present on the machine, for the port list: every
// terminal device with hardware behind it (on-board UARTs, USB serial
// adapters, CDC ACM gauges) and every bound Bluetooth RFCOMM device.
#include <QList>
#include <QString>

struct TSerialDeviceInfo
{
    QString DevicePath;  // the stable path: /dev/serial/by-id/... when there is one, else /dev/ttyX
    QString Description; // what the user sees in front of the COM name
};

class TSerialDeviceLister
{
public:
    virtual ~TSerialDeviceLister() = default;
    // False when the machine offers no device listing at all.
    virtual bool Available() const = 0;
    virtual QList<TSerialDeviceInfo> List() const = 0;
};

// The path a terminal device is best known by: its /dev/serial/by-id link
// when it has one (stable across plug-ins), else <devRoot>/<ttyName>.
QString StableSerialDevicePath(const QString &ttyName, const QString &devRoot = QStringLiteral("/dev"));

// Reads <sysRoot>/class/tty; device nodes and the by-id links live under
// <devRoot>. The roots are parameters so that tests can use a fixture tree.
class TSysfsSerialDeviceLister : public TSerialDeviceLister
{
public:
    explicit TSysfsSerialDeviceLister(QString sysRoot = QStringLiteral("/sys"),
                                      QString devRoot = QStringLiteral("/dev"));
    bool Available() const override;
    QList<TSerialDeviceInfo> List() const override;

private:
    QString FSysRoot;
    QString FDevRoot;
};
