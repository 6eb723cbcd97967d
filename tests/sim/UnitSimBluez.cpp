/*
 * Runs a private message bus and a mock BlueZ as two child processes, and talks to the mock by
 * running dbus-send once per call. Start launches the bus, then the mock, and returns true only
 * once the mock has answered; Stop ends them in reverse order and deletes the folder that holds
 * the socket and the log. The folder depends only on the process id, so a restart keeps the bus
 * address, and one process can have only one fixture started at a time.
 */
#include "tests/sim/UnitSimBluez.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <unistd.h>

namespace UnitSimBluezImpl {

const QString Python = QStringLiteral("/usr/bin/python3");
const QString Daemon = QStringLiteral("/usr/bin/dbus-daemon");
const QString Send = QStringLiteral("/usr/bin/dbus-send");

QString Folder()
{
    // The process id keeps test programs that run side by side on separate buses.
    return QStringLiteral("/tmp/tessaly-bluez-%1").arg(::getpid());
}

QString SocketPath()
{
    return Folder() + QStringLiteral("/system_bus_socket");
}

void Kill(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    // Asks first and kills only after 5 s. The pointer ends up null, so stopping twice, or after a
    // failed start, does nothing more.
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

} // namespace UnitSimBluezImpl

TSimBluez::~TSimBluez()
{
    Stop();
}

QString TSimBluez::Missing()
{
    using namespace UnitSimBluezImpl;
    for (const QString &tool : {Python, Daemon, Send})
        if (!QFileInfo(tool).isExecutable())
            return tool + QStringLiteral(" is missing");
    // The mock is a Python module, not a program, so only an actual import shows that it is there.
    QProcess probe;
    probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
        return QStringLiteral("python3-dbusmock is missing");
    return {};
}

QString TSimBluez::BusAddress()
{
    return QStringLiteral("unix:path=") + UnitSimBluezImpl::SocketPath();
}

void TSimBluez::UseBus()
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", BusAddress().toUtf8());
}

bool TSimBluez::Start(const QByteArray &parameters)
{
    using namespace UnitSimBluezImpl;
    Stop();
    QDir().mkpath(Folder());
    // A socket file left at this path would keep the daemon from binding its address.
    QFile::remove(SocketPath());
    FDaemon = std::make_unique<QProcess>();
    FDaemon->setProcessChannelMode(QProcess::SeparateChannels);
    FDaemon->start(Daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                            QStringLiteral("--address=") + BusAddress()});
    // The daemon prints its address once it listens, so the first output on stdout is the sign
    // that clients can connect.
    if (!FDaemon->waitForStarted(10000) || !FDaemon->waitForReadyRead(10000)) {
        Error = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(FDaemon->readAllStandardError());
        Stop();
        return false;
    }
    FLogFile = Folder() + QStringLiteral("/bluez.log");
    QFile::remove(FLogFile);
    FMock = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The mock gets the address through its own environment, so it finds the private bus whether
    // or not UseBus was called.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), BusAddress());
    FMock->setProcessEnvironment(env);
    FMock->setProcessChannelMode(QProcess::MergedChannels);
    FMock->start(Python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("-l"), FLogFile,
                          QStringLiteral("--template"), QStringLiteral(TESSALY_SIM_BLUEZ_TEMPLATE),
                          QStringLiteral("-p"), QString::fromUtf8(parameters)});
    if (!FMock->waitForStarted(10000)) {
        Error = QStringLiteral("the BlueZ mock did not start");
        Stop();
        return false;
    }
    // Ready once BlueZ answers on the bus.
    QElapsedTimer t;
    t.start();
    while (Call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager.GetManagedObjects")).isEmpty()) {
        // A mock that has exited ends the wait at once instead of using up the 20 s.
        if (FMock->state() == QProcess::NotRunning || t.elapsed() > 20000) {
            FMock->waitForFinished(100);
            Error = QStringLiteral("the BlueZ mock did not come up: ") + QString::fromLocal8Bit(FMock->readAll());
            Stop();
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void TSimBluez::Stop()
{
    // The mock is a client of the bus, so it goes first.
    UnitSimBluezImpl::Kill(FMock);
    UnitSimBluezImpl::Kill(FDaemon);
    QDir(UnitSimBluezImpl::Folder()).removeRecursively();
}

bool TSimBluez::Running() const
{
    return FMock && FMock->state() == QProcess::Running;
}

QString TSimBluez::Call(const QString &path, const QString &interfaceMethod, const QStringList &arguments)
{
    QProcess send;
    QStringList args = {QStringLiteral("--bus=") + BusAddress(), QStringLiteral("--print-reply"),
                        QStringLiteral("--reply-timeout=10000"), QStringLiteral("--dest=org.bluez"), path,
                        interfaceMethod};
    args += arguments;
    send.start(UnitSimBluezImpl::Send, args);
    if (!send.waitForFinished(20000) || send.exitCode() != 0)
        return {};
    const QString reply = QString::fromUtf8(send.readAllStandardOutput());
    // Callers take an empty string as failure, so a successful call that printed nothing gives a
    // single space.
    return reply.isEmpty() ? QStringLiteral(" ") : reply;
}

bool TSimBluez::CallMock(const QString &method, const QStringList &arguments)
{
    return !Call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock.") + method, arguments).isEmpty();
}

// Reads the file anew each time. Stop deletes it with the folder, so a test must fetch the log
// before stopping.
QString TSimBluez::Log() const
{
    QFile f(FLogFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
