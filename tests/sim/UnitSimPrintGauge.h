#pragma once
// A simulated print-stream gauge: what the older gauges send when the user
// starts a print-out or takes a reading, sent from the gauge's own thread
// over a pseudo-terminal known as "COMn", paced at the line's rate and
// garbled when the host listens at another rate. The gauge hears nothing
// (these gauges take no commands); what the host sends is kept.
#include "tests/sim/UnitSimPty.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class TSimPrintGauge
{
public:
    // Maps "COM<number>" to the pseudo-terminal.
    explicit TSimPrintGauge(int number = 9, bool paced = true);
    ~TSimPrintGauge();
    TSimPrintGauge(const TSimPrintGauge &) = delete;
    TSimPrintGauge &operator=(const TSimPrintGauge &) = delete;

    int Number() const { return FNumber; }
    // Queues bytes to be sent at baud, then a silence of pauseMs.
    void Print(const QByteArray &bytes, int baud, int pauseMs = 0);
    // Waits until everything queued has been sent; false after timeoutMs.
    bool WaitSent(int timeoutMs = 20000);
    // Waits until the host's line runs at baud; false after timeoutMs.
    bool WaitHostBaud(int baud, int timeoutMs = 10000);
    int HostBaud();
    // What the host sent so far.
    QByteArray Received();
    // The gauge goes away.
    void Hangup();

private:
    struct TItem
    {
        QByteArray Bytes;
        int Baud = 0;
        int PauseMs = 0;
    };
    void Run();

    int FNumber;
    TSimPty FPty;
    std::mutex FLock;
    std::condition_variable FCond;
    std::deque<TItem> FQueue;
    bool FBusy = false;
    bool FStop = false;
    QByteArray FReceived;
    std::thread FThread;
};

// Print-outs and live lines of each family, as the gauges format them
// (one byte per character, Windows-1252).
namespace SimPrint {
// Lines, each ended by CR LF.
QByteArray Lines(const QStringList &lines);

// Maple and Larch: the packet stream is written out by the test as it
// goes on the wire ("(M12F:25L75H40,41?)"); a live line has the value
// right-aligned in columns 7-12 and the unit in 14-17, ended by CR.
QByteArray MapleLiveLine(const QString &value, const QString &unit);

// Willow: packets ended by ";" ("(U0;B007;PF;...;X;)"); a live line has
// the value in columns 5-13 and the unit in 15-18, ended by CR LF.
QByteArray WillowLiveLine(const QString &value, const QString &unit);

// Spruce: one number a line, then its statistics lines.
QByteArray SpruceGroup(const QStringList &numbers, bool withStatistics = true);

// Spruce mk2: one batch of the keyword print-out; the statistics line
// ends the print-out.
struct TSpruceMk2Batch
{
    int Number = 1;
    QString Type = QStringLiteral("Normal");
    int Count = 0; // counted-average count
    QString Units = QStringLiteral("um");
    QString Scale = QStringLiteral("1");
    QList<QPair<QChar, QString>> Readings; // side letter, value
};
QStringList SpruceMk2Lines(const TSpruceMk2Batch &batch);
inline const char *SpruceMk2Statistics = "STATISTICS";

// Alder family: the units line, then per file its "FILE" line and one line
// per slot; a live line has the value in columns 1-8 and the unit in 9-12.
QStringList AlderFileLines(const QString &name, const QStringList &slots);
QByteArray AlderLiveLine(const QString &value, const QString &unit);

// Juniper: the labelled lines of one printed test batch; the duration line
// ends with the unit.
QStringList JuniperBatchLines(const QString &number, const QString &created, const QString &test,
                              const QString &totals, const QString &durations);
// Rowan: one logged record as printed: "N" and the record number, the
// date text from column 8, then one line per value with its label in
// columns 1-5 and value and unit from column 7. scale 'C' or 'F' is the
// temperatures' unit.
struct TRowanRecord
{
    int Number = 1;
    QString Date = QStringLiteral("03/04/2009 10:15");
    QString RH = QStringLiteral("45.5");
    QString Ta = QStringLiteral("20.1");
    QString Ts = QStringLiteral("18.4");
    QString Td = QStringLiteral("8.0");
    QString DeltaT = QStringLiteral("10.4");
    QChar Scale = QLatin1Char('C');
};
QStringList RowanRecordLines(const TRowanRecord &record);
// A value line: the label left-aligned in columns 1-6, then text.
QString RowanValueLine(const QString &label, const QString &text);
} // namespace SimPrint
