#pragma once
// The packet link over the serial adapter: RS-232 ports and the maker's USB
// virtual COM port. Waits block on the device (no polling); what arrives is
// taken in chunks and handed out from a small buffer, so that the byte-wise
// reads of the protocol cost no system call each.
#include "comms/links/UnitPacketLink.h"
#include "comms/ports/CPort.h"

#include <QByteArray>
#include <memory>

class TComPortLink : public TPacketLink
{
public:
    // requireCts: the link counts as connected only while CTS is on (the
    // maker's USB port raises it while the gauge is attached). portTimings:
    // of the serial adapter the link makes.
    explicit TComPortLink(bool requireCts = false, const TComPortLinkTimings &timings = {},
                          const TComPortTimings &portTimings = {});
    ~TComPortLink() override;

    TComPort &Port() { return *FPort; }
    // Opens portName ("COMn") at baud, 8N1, no flow control, RTS and DTR on.
    void OpenPort(const QString &portName, int baud);

    bool Connected() override;
    void Write(QByteArrayView bytes) override;
    int Available() override;
    bool WaitReadable(int timeoutMs) override;
    int ReadSome(char *buffer, int max) override;
    void Purge() override;
    // When the rate differs: set it, then let the line settle.
    void SetBaud(int baud) override;
    int Baud() override;
    void Close() override;
    bool CanStopWaits() const override { return true; }
    void StopWaits() override { FPort->StopWaits(); }

private:
    void Fill();

    const TComPortLinkTimings FTimings;
    std::unique_ptr<TComPort> FPort;
    bool FRequireCts;
    QByteArray FBuffer;
    qsizetype FBufferPos = 0;
};
