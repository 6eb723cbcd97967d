#pragma once
// The second serial adapter, with the read-what-is-there behaviour its one
// gauge family was written for: Read returns at once with the bytes that
// have arrived, WriteString answers whether everything was sent.
#include "comms/ports/CPort.h"
#include "platform/UnitSerialPort.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

class TComPortComDrv : public TComPortSettings
{
public:
    explicit TComPortComDrv(const TComPortTimings &timings = {});
    ~TComPortComDrv();

    void Open();
    void Close();
    void SetBaud(int rate);
    // Bytes waiting; 65535 while the port is closed.
    std::uint32_t InBufCount();
    // At most count bytes of what has arrived; 0 while closed.
    std::uint32_t Read(void *buffer, std::uint32_t count);
    // Waits on the device up to timeoutMs for a byte: true when one waits.
    // Closed, or with the device gone, it waits the time out and says false
    // (as InBufCount, it leaves the lost link to the read time-out).
    bool WaitForInput(int timeoutMs);
    bool WriteString(const QByteArray &text);
    void Purge(bool input, bool output);
    bool Connected() const;

private:
    const TComPortTimings FTimings;
    TSerialPort FPort;
};
