#pragma once
// What the interfaces of the older gauges share: gauges without a command
// protocol that print their memory as text over RS-232 when the user starts
// a print-out on the gauge, and send single readings as they are taken.
// The interface owns the serial link (a TComPortLink opened on "COMn", or a
// link installed by a test), polls it for bytes while asking
// OnTimeoutContinue, reads lines and keeps the byte trace. Each family
// derives its own interface with its print format and raises its own
// exception class.
#include "comms/UnitCommsTimings.h"
#include "comms/UnitVostGaugeCommsException.h"
#include "comms/links/UnitStoppableLink.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>

class TVostrelPrintInterface;
using TPrintTimeoutContinue = std::function<void(TVostrelPrintInterface *Sender, bool &ATimeoutContinue)>;

class TVostrelPrintInterface
{
public:
    // The line settings of one family.
    struct TFamily
    {
        int OpenBaud = 4800;
        char LineEnd = '\n';       // the Maple ends lines at '\r' and keeps '\n'
        bool LongLines = false;    // the Juniper: a line may take ten times longer
        bool SlowBaudChange = false; // the Willow: pauses around its rate change
    };

    // timings: the interface's waits (PrintStream) and those of the serial
    // link Open makes.
    explicit TVostrelPrintInterface(const TFamily &family, const TCommsTimings &timings = {});
    virtual ~TVostrelPrintInterface();
    TVostrelPrintInterface(const TVostrelPrintInterface &) = delete;
    TVostrelPrintInterface &operator=(const TVostrelPrintInterface &) = delete;

    TPrintTimeoutContinue OnTimeoutContinue;
    bool Trace = false;
    QStringList TraceLines;
    std::uint32_t TraceStart = 0;
    std::uint8_t LastDirection = 0; // 0 input, 1 output

    const TFamily &Family() const { return FFamily; }
    const TPrintStreamTimings &Timings() const { return FTimings; }

    // Opens "COM<port>" (low 32 bits) at the family's open rate, 8N1 without
    // flow control, RTS and DTR on; starts the trace clock. (Its own unit:
    // the parsers and their fuzzer need no serial port.)
    void Open(bool ATrace, std::uint64_t Port);
    // Starts the trace clock on a link opened elsewhere (a gauge on another
    // adapter, or a test's link).
    void OpenLink(bool ATrace, std::unique_ptr<TPacketLink> link);
    virtual void Close();
    // The link is open and its device has not gone away.
    bool Connected();
    // A call on the link failed: the device went away (unplugged). Stays
    // set until the next link is installed.
    bool LinkLost() const { return FLinkLost; }
    // Nothing when the link already runs at rate (the serial link lets the
    // line settle 50 ms after a change; the Willow pauses a second).
    void SetBaud(int rate);
    int Baud();
    // Returns as soon as a byte waits; after timeoutMs (or when
    // OnTimeoutContinue or StopWaits says stop) raises "Read data timeout".
    void WaitForData(int timeoutMs);
    // Ends a wait under way and every later one, from any thread: the
    // thread's stop, so that a link that can be stopped is waited on for the
    // whole time instead of in short slices.
    void StopWaits();
    bool WaitsStopped() const { return FLink.Stopped(); }
    // Exactly count bytes within timeoutMs, traced as input.
    virtual void Read(char *buffer, int count, int timeoutMs);
    // Traced as output.
    virtual void Write(const char *buffer, int count);
    void ReadBlock(char *buffer, int count);
    char ReadByte();
    // Bytes up to the family's line end (not included; the other families
    // drop carriage returns); "Communication lost" when the line takes too
    // long.
    QByteArray ReadLine();
    // The Maple and the Willow: a print-out starts with "(" (waits 50 ms).
    bool DataStarted();
    // Bytes waiting now.
    int InBufCount();
    // Bytes Read has taken so far; read from any thread (a watcher knows
    // a print-out was taken whole).
    std::int64_t BytesRead() const { return FBytesRead; }
    void Purge();
    void SaveTrace();

    // Installs the link without touching the trace (tests, the fuzzer).
    void SetLink(std::unique_ptr<TPacketLink> link);
    TPacketLink *Link() const { return FLink.get(); }

    // A byte as a trace shows it: 32-126 itself, else "[XX]".
    static QString ByteText(char byte);
    void AddTrace(bool newBlock, const QString &text);

    // Raises the family's exception with the resource string's text.
    [[noreturn]] void Raise(const TResStringRec &message) const;

protected:
    [[noreturn]] virtual void RaiseText(const QString &message) const = 0;
    // Milliseconds a line may take before "Communication lost".
    int LineLimitMs() const;

private:
    void TraceIn(const QString &text);
    // Runs a call on the link; one that raises means the device is gone.
    template <class F>
    auto OnLink(F call) -> decltype(call());

    TFamily FFamily;
    const TPrintStreamTimings FTimings;
    const TComPortLinkTimings FLinkTimings;
    const TComPortTimings FPortTimings;
    TStoppableLink FLink;
    bool FLinkLost = false;
    std::atomic<std::int64_t> FBytesRead{0};
};

class TBatchItem;
class TBatchList;

namespace PrintStream {
// The row count of the last batch becomes rows (never more than it has)
// and its Readings the counted readings: how a batch being filled ends,
// also when the print-out stops before its end.
void FinishBatch(TBatchList &list, int rows);
// Whether row lies inside the batch's rows: a reading past them is dropped.
bool HasRow(const TBatchItem &batch, int row);
// Rows a batch being filled has room for.
inline constexpr int BatchRoom = 65535;
// Text of a line as the gauges send it (one byte a character).
QString LineText(QByteArrayView bytes);
// Characters first..first+count-1 of text (1-based), empty past its end.
QString Columns(const QString &text, int first, int count = -1);
// The first of names equal to text without regard to case; -1 for none.
int IndexOfName(const QStringList &names, const QString &text);
} // namespace PrintStream

// The family exceptions only carry a message.
#define TESSALY_PRINT_EXCEPTION(Name)                                                                              \
    class Name : public VostGaugeCommsException                                                                    \
    {                                                                                                              \
    public:                                                                                                        \
        using VostGaugeCommsException::VostGaugeCommsException;                                                    \
    }

// An interface of the family whose exception is E.
template <class E>
class TVostrelPrintInterfaceOf : public TVostrelPrintInterface
{
public:
    using TVostrelPrintInterface::TVostrelPrintInterface;
    using TException = E;

protected:
    [[noreturn]] void RaiseText(const QString &message) const override { throw E(message); }
};
