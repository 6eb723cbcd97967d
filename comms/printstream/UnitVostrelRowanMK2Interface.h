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

enum class TFirmware { fw10A, fw10B };

class TVostrelRowanMK2Interface
{
public:
    using TTimeoutContinue = std::function<void(TVostrelRowanMK2Interface *Sender, bool &ATimeoutContinue)>;

    // timings: the protocol's pauses (RowanMK2) and the serial adapter's.
    explicit TVostrelRowanMK2Interface(const TCommsTimings &timings = {});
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
    // Waits on the port for a byte, at most ms.
    void Idle(int ms);

    const TRowanMK2Timings FTimings;
    TComPortComDrv FPort;
};
