#pragma once
// The Rowan mk2 climate gauge's command protocol over RS-232 at 57600 baud:
// "{" + command + CR out, a reply of everything received until the line
// falls silent. Firmware V1.0A garbles replies now and then, so its queries
// are asked four times and the majority taken; later firmware is asked again
// after an error reply. Each logged batch becomes five batches (RH, Ta, Ts,
// Td, Delta T).
#include "comms/UnitVostGaugeCommsException.h"
#include "comms/printstream/UnitVostrelRowanInterface.h"
#include "comms/ports/CPortCommDrv.h"
#include "core/batch/UnitBatchList.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>

// Pauses and bounds of the protocol, with its values as defaults; tests
// shorten them here.
struct TRowanMK2Timings
{
    static inline std::atomic<int> ReplyPauseMs{100}; // before a reply is read
    static inline std::atomic<int> SilenceMs{200};    // ends a reply
    static inline std::atomic<int> PollMs{25};
    // A reply that grows past this is no reply: a logged batch of 65 535
    // readings takes under 4 MB.
    static inline std::atomic<int> MaxReplyBytes{4 << 20};
    // The millisecond clock the silence is measured on (GetTickCount32 when
    // unset); tests set one that stands still while the simulated gauge is
    // busy, so a short silence cannot end a reply it has not sent yet.
    static inline std::atomic<std::uint32_t (*)()> SilenceClock{nullptr};
};

enum class TFirmware { fw10A, fw10B };

class TVostrelRowanMK2Interface
{
public:
    using TTimeoutContinue = std::function<void(TVostrelRowanMK2Interface *Sender, bool &ATimeoutContinue)>;

    TVostrelRowanMK2Interface();
    // Saves the trace.
    ~TVostrelRowanMK2Interface();

    TTimeoutContinue OnTimeoutContinue;
    bool Trace = false;
    QStringList TraceLines;
    std::uint32_t TraceStart = 0;
    std::uint8_t LastDirection = 0; // 0 input, 1 output
    TFirmware Firmware = TFirmware::fw10B;

    void Open(bool ATrace, std::int64_t portNumber);
    void Close();
    bool Connected() const;
    // "RS232Trace_<yymmdd-hhnnss>.TXT" when tracing and the trace holds lines.
    void SaveTrace();
    void AddTrace(bool newBlock, const QString &text);
    static QString ByteText(QByteArrayView bytes);

    void Purge();
    void WaitForBytes(int count, int timeoutMs);
    void Read(void *buffer, int count, int timeoutMs);
    void Write(const void *buffer, int count);
    void SendText(const QByteArray &text);
    // Everything until the line is silent; "Read data timeout" when nothing
    // came, "Invalid Response" when it never stops growing.
    QByteArray ReadReply();
    // Fields ended by ';' or CR (empty fields count), '{' dropped; a
    // non-empty rest after the last separator is a last field.
    static QStringList SplitReply(const QString &reply);
    // The command without "{" and CR.
    QString Query(const QString &command);
    QString QueryRetry(const QString &command);
    QString QueryMajority(const QString &command);

    void ReadStatus(QString &firmware, QString &second);
    bool LoggerBusy();
    std::uint8_t ReadTemperatureUnit();
    // False when batch n has no header; readings and the second header form.
    bool ProbeLoggerBatch(int n, int &readings, bool &secondForm);
    void ReadLoggerLimits(int n, double limits[10], bool flags[10]);
    // Fills the five batches (RH, Ta, Ts, Td, Delta T) with batch n's rows.
    void ReadLoggedBatch(int n, TBatchList &batches, std::uint8_t temperatureUnit);

    // From stored RH (%) and air temperature (ºC), in ºC.
    static double DewPoint(double rh, double t);
    static double TemperatureDifference(double ts, double td) { return ts - td; }

private:
    [[noreturn]] static void Raise(const TResStringRec &text);
    void TraceBytes(std::uint8_t direction, QByteArrayView bytes);
    bool ContinueWaiting();

    TComPortComDrv FPort;
};
