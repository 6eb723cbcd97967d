#pragma once
// One serial device opened through termios: raw mode, any line speed (rates
// without a B constant go through termios2), modem lines, input count, purge.
// Both serial adapters of the comms layer sit on this class.
#include <QString>
#include <cstdint>
#include <termios.h>

class TSerialPort
{
public:
    enum TParityKind { ParityNone = 0, ParityOdd = 1, ParityEven = 2, ParityMark = 3, ParitySpace = 4 };
    enum TFlowKind { FlowHardware = 0, FlowXonXoff = 1, FlowNone = 2 };

    struct TLineSettings
    {
        int Baud = 9600;
        int DataBits = 8;   // 5..8
        int StopBits = 1;   // 1 or 2
        int Parity = ParityNone;
        int Flow = FlowNone;
    };

    TSerialPort();
    ~TSerialPort();
    TSerialPort(const TSerialPort &) = delete;
    TSerialPort &operator=(const TSerialPort &) = delete;

    // Opens the device exclusively (a second opener is refused). False with
    // ErrorText set when the device is missing, busy or not a terminal.
    bool Open(const QString &devicePath, const TLineSettings &settings);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    QString DevicePath() const { return FPath; }

    // Applies a new line speed to the open port at once; any rate the driver
    // takes, also those without a B constant (14400, 28800, 76800).
    bool SetBaud(int rate);
    int Baud() const { return FSettings.Baud; }

    // Modem lines. A device without modem lines (a pseudo-terminal) ignores
    // them and the calls still succeed; CTS then reads False.
    bool SetRTS(bool on);
    bool SetDTR(bool on);
    bool CTS() const;

    // Bytes waiting to be read; -1 when the device failed or went away.
    int InCount();
    // Waits up to timeoutMs for input on the descriptor (no polling loop):
    // 1 when bytes are waiting, 0 when none came, -1 when the device failed
    // or went away.
    int WaitInput(int timeoutMs);
    // From any thread: the wait under way and every later one return 0 at
    // once (the reader is stopping), so a reader can wait for its whole
    // time-out in one call and still be stopped without delay.
    void StopWaits();
    // Takes at most maxCount bytes that have arrived, without waiting;
    // -1 when the device failed or went away.
    int Read(char *buffer, int maxCount);
    // Sends every byte, waiting up to timeoutMs for room in the output queue.
    bool Write(const char *buffer, int count, int timeoutMs = 5000);
    bool Purge(bool input, bool output);

    // The errno text of the last failure.
    QString ErrorText() const { return FErrorText; }

    // Whether the rate has a B constant (else termios2 is needed).
    static bool IsStandardRate(int rate);
    // Raw mode with the given size, stop bits, parity and flow control;
    // the speed is left alone.
    static void ApplyLineSettings(termios &tio, const TLineSettings &settings);
    // The output speed a terminal descriptor is set to, read through
    // termios2 so that any rate shows as it is; -1 on failure. On the master
    // side of a pseudo-terminal it reads the other side's setting.
    static int QuerySpeed(int fd);

private:
    bool Configure(const TLineSettings &settings);
    bool ApplySpeed(int rate);
    bool Fail(int error);
    bool SetModemBit(int bit, bool on);

    int FFd = -1;
    int FStopFd = -1; // an eventfd, written once by StopWaits
    QString FPath;
    TLineSettings FSettings;
    QString FErrorText;
};
