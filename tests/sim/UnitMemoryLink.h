#pragma once
// An in-memory byte link for tests: the host side of a packet gauge
// interface. What the host writes goes to a sink (a simulated gauge, or a
// recorder); what the gauge sends is delivered with the rate it was sent at
// and arrives garbled when that differs from the host's rate, as on a wire.
#include "comms/links/UnitPacketLink.h"

#include <QByteArray>
#include <condition_variable>
#include <functional>
#include <mutex>

// What bytes sent at one rate look like when received at another: every
// byte lands at 0x80 or above, so no control byte survives.
QByteArray SimGarble(QByteArrayView bytes);

class TMemoryLink : public TPacketLink
{
public:
    using TSink = std::function<void(QByteArrayView bytes, int baud)>;

    explicit TMemoryLink(int baud = 19200) : FBaud(baud) {}

    void SetSink(TSink sink);
    // Gauge side: bytes sent at baud.
    void Deliver(QByteArrayView bytes, int baud);
    void Deliver(const QByteArray &bytes) { Deliver(QByteArrayView(bytes), Baud()); }
    // Make every read find this byte, for a gauge that never stops talking.
    void SetEndless(bool on, char byte = 'x');
    void SetConnected(bool on);
    // Every byte the host wrote, in order.
    QByteArray Written() const;
    void ClearWritten();
    int SetBaudCalls() const;

    bool Connected() override;
    void Write(QByteArrayView bytes) override;
    int Available() override;
    bool WaitReadable(int timeoutMs) override;
    int ReadSome(char *buffer, int max) override;
    void Purge() override;
    void SetBaud(int baud) override;
    int Baud() override;
    void Close() override;
    bool CanStopWaits() const override { return true; }
    void StopWaits() override;
    // How long the last wait was asked to last.
    int LastWaitMs() const;

private:
    mutable std::mutex FLock;
    std::condition_variable FArrived;
    QByteArray FIn;
    QByteArray FWritten;
    TSink FSink;
    int FBaud;
    int FSetBaudCalls = 0;
    bool FConnected = true;
    bool FEndless = false;
    bool FStopped = false;
    int FLastWaitMs = 0;
    char FEndlessByte = 'x';
};
