#pragma once
// Pseudo-terminal plumbing for simulated serial gauges: the gauge speaks on
// the master side from its own thread, the program under test opens the
// slave device like any serial port. The line rate the host set on the
// slave is read back from the master, so a host at the wrong rate gets
// noise, as on a real line.
#include "comms/links/UnitPacketLink.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

// The host's line rate of a terminal (any rate, also those without a B
// constant); 0 when it cannot be read.
int SimTerminalBaud(int fd);
// Sets any rate on a terminal; false when the terminal refuses.
bool SimSetTerminalBaud(int fd, int baud);

class TSimPty
{
public:
    using TReceiver = std::function<void(QByteArrayView bytes, int hostBaud)>;

    TSimPty();
    ~TSimPty();
    TSimPty(const TSimPty &) = delete;
    TSimPty &operator=(const TSimPty &) = delete;

    bool IsOpen() const { return FMaster >= 0; }
    QString SlavePath() const { return FSlavePath; }
    // The rate the host set on its side; 0 once hung up.
    int HostBaud() const { return FMaster >= 0 ? SimTerminalBaud(FMaster) : 0; }
    // Starts the reader thread: receiver gets every chunk the host sent
    // with the host's current rate. Called under Lock().
    void Start(TReceiver receiver);
    void Stop();
    // Gauge output sent at baud: garbled when the host's rate differs.
    // Paced, it leaves at baud/10 bytes a second, as from a real gauge.
    void Send(QByteArrayView bytes, int baud);
    void SetPaced(bool on) { FPaced = on; }
    // The gauge goes away (unplugged): the host's side hangs up.
    void Hangup();
    // The gauge has work: bytes from the host wait for it, or it is taking
    // in (and answering) what it read. What it sent is readable on the
    // host's side by then.
    bool Busy() const;
    // Serialises the simulated gauge between its thread and the test.
    std::recursive_mutex &Lock() { return FLock; }

private:
    void Run();

    int FMaster = -1;
    int FSlaveKeep = -1; // keeps the line up while the host reopens it
    QString FSlavePath;
    TReceiver FReceiver;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FInFlight{false};
    std::atomic<bool> FPaced{false};
    std::chrono::steady_clock::time_point FLineFree{};
    std::recursive_mutex FLock;
};

// A minimal raw serial link on a terminal device, standing in for the
// program's serial adapter in tests.
class TFdLink : public TPacketLink
{
public:
    explicit TFdLink(const QString &path, int baud = 19200);
    ~TFdLink() override;

    bool Connected() override;
    void Write(QByteArrayView bytes) override;
    int Available() override;
    bool WaitReadable(int timeoutMs) override;
    int ReadSome(char *buffer, int max) override;
    void Purge() override;
    void SetBaud(int baud) override;
    int Baud() override;
    void Close() override;

private:
    int FFd = -1;
    int FBaud = 0;
};
