#pragma once
// The serial adapter that every RS-232 and virtual COM link goes through, so
// that protocol code never touches the port itself. Reads by polling:
// callers wait until InBufCount shows the bytes, then Read takes exactly
// that many.
#include "comms/UnitCommsTimings.h"
#include "platform/UnitSerialPort.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TParity
{
public:
    std::uint8_t Kind = 0; // 0 none, 1 odd, 2 even, 3 mark, 4 space
};

class TFlowControlObj
{
public:
    std::uint8_t Kind = 2; // 0 hardware, 1 XON/XOFF both ways, 2 none
};

// The line settings that Open applies, from the adapters' byte codes.
TSerialPort::TLineSettings ComPortLineSettings(int baud, std::uint8_t dataBits, std::uint8_t stopBits,
                                               std::uint8_t parity, std::uint8_t flow);
// The device behind "COMn"; raises "Communications Error" when none.
QString ComPortDevicePath(const QString &portName);

// The line fields both serial adapters take before Open.
class TComPortSettings
{
public:
    TComPortSettings();
    ~TComPortSettings();

    QString PortName;
    std::int32_t Baud = 0;
    std::uint8_t DataBits = 0;
    std::uint8_t StopBits = 0;
    std::unique_ptr<TParity> Parity;
    std::unique_ptr<TFlowControlObj> FlowControl;

protected:
    TSerialPort::TLineSettings LineSettings() const;
};

class TComPort : public TComPortSettings
{
public:
    explicit TComPort(const TComPortTimings &timings = {});
    ~TComPort();

    // Applies the fields and opens; any failure raises "Communications Error"
    // and leaves the adapter closed.
    void Open();
    // Closes, then waits CloseDelayMs (the device settles before a reopen).
    void Close();
    void SetBaud(int rate);
    void SetRTS(bool on);
    void SetDTR(bool on);
    std::uint16_t InBufCount();
    // Waits on the device up to timeoutMs; True when bytes are waiting.
    // Raises "Communications Error" when the device went away.
    bool WaitForInput(int timeoutMs);
    // From any thread: ends the wait under way and every later one.
    void StopWaits() { FPort.StopWaits(); }
    // Takes what has arrived, at most max bytes, without waiting; raises
    // when the device went away.
    int ReadAvailable(void *buffer, int max);
    // Takes exactly count bytes; raises when fewer are waiting.
    void Read(void *buffer, std::uint16_t count);
    void WriteBlock(const void *buffer, std::uint16_t count);
    void WriteString(const QByteArray &text);
    void Purge(bool input, bool output);
    bool Connected() const;
    bool CTS() const;

private:
    [[noreturn]] void RaiseCommsError();
    const TComPortTimings FTimings;
    TSerialPort FPort;
};

// The port names of the persistent COM table whose devices exist, sorted as
// text; "COM1" to "COM8" when the table cannot be read.
QStringList ListRegistryComPorts();
