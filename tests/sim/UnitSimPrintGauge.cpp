/*
 * Plays print-outs to the host over a pseudo-terminal and builds the text that goes into them.
 * Print puts an entry on a queue, and the gauge's own thread takes entries off in order, sends
 * each through FPty and then keeps quiet for its pause. FLock guards the queue, the busy and stop
 * flags and the received bytes; FCond signals each change of queue or flags. The SimPrint
 * functions are stateless: those that return a QStringList need Lines to turn them into bytes for
 * Print.
 */
#include "tests/sim/UnitSimPrintGauge.h"

#include "platform/UnitComPortTable.h"

#include <chrono>

TSimPrintGauge::TSimPrintGauge(int number, bool paced) : FNumber(number)
{
    FPty.SetPaced(paced);
    // The callback runs on FPty's reading thread, so it takes FLock before touching FReceived,
    // which Received copies from the caller's thread.
    FPty.Start([this](QByteArrayView bytes, int) {
        std::lock_guard<std::mutex> lock(FLock);
        FReceived.append(bytes);
    });
    ComPortTable().Map(number, FPty.SlavePath());
    FThread = std::thread([this] { Run(); });
}

TSimPrintGauge::~TSimPrintGauge()
{
    {
        // Run tests FStop before it takes the next entry, so entries still queued at this point
        // are dropped.
        std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
        FCond.notify_all();
    }
    FThread.join();
    FPty.Stop();
}

void TSimPrintGauge::Print(const QByteArray &bytes, int baud, int pauseMs)
{
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back({bytes, baud, pauseMs});
    FCond.notify_all();
}

bool TSimPrintGauge::WaitSent(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(FLock);
    // An empty queue is not enough: Run removes an entry before sending it, so FBusy covers the
    // last one, its pause included.
    return FCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return FQueue.empty() && !FBusy; });
}

int TSimPrintGauge::HostBaud()
{
    std::lock_guard<std::recursive_mutex> lock(FPty.Lock());
    return FPty.HostBaud();
}

bool TSimPrintGauge::WaitHostBaud(int baud, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The rate is compared before the deadline, so a line already at baud succeeds even with a
    // timeout of 0.
    while (HostBaud() != baud) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

QByteArray TSimPrintGauge::Received()
{
    std::lock_guard<std::mutex> lock(FLock);
    return FReceived;
}

void TSimPrintGauge::Hangup()
{
    // Let queued bytes leave first, because FPty.Send discards everything once the terminal is
    // closed.
    WaitSent();
    std::lock_guard<std::recursive_mutex> lock(FPty.Lock());
    FPty.Hangup();
}

void TSimPrintGauge::Run()
{
    std::unique_lock<std::mutex> lock(FLock);
    while (true) {
        FCond.wait(lock, [&] { return FStop || !FQueue.empty(); });
        if (FStop)
            return;
        TItem item = FQueue.front();
        FQueue.pop_front();
        // Set under the same lock as the pop, so WaitSent can't see an empty queue and an idle
        // gauge in between.
        FBusy = true;
        // Sending is paced and may take long; without the lock, Print and Received stay usable
        // meanwhile.
        lock.unlock();
        FPty.Send(item.Bytes, item.Baud);
        if (item.PauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(item.PauseMs));
        lock.lock();
        FBusy = false;
        FCond.notify_all();
    }
}

QByteArray SimPrint::MapleLiveLine(const QString &value, const QString &unit)
{
    // "Read: " then the value in columns 7-12, a blank, the unit in 14-17.
    return (QStringLiteral("Read: %1 %2").arg(value, 6).arg(unit, -4)).toLatin1() + '\r';
}

QByteArray SimPrint::Lines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += line.toLatin1() + "\r\n";
    return out;
}

// The widths pad but never cut: "12.5" gets five blanks in front, while a value over 9 characters
// pushes the unit to the right.
QByteArray SimPrint::WillowLiveLine(const QString &value, const QString &unit)
{
    return QStringLiteral("Rd: %1 %2").arg(value, 9).arg(unit, -4).toLatin1() + "\r\n";
}

// The readings "10" and "20" are followed by "n=2" and "X=15"; an empty list gives 0 for both
// instead of dividing by zero.
QByteArray SimPrint::SpruceGroup(const QStringList &numbers, bool withStatistics)
{
    QStringList lines = numbers;
    if (withStatistics) {
        double sum = 0;
        for (const QString &n : numbers)
            sum += n.toDouble();
        lines << QStringLiteral("n=%1").arg(numbers.size())
              << QStringLiteral("X=%1").arg(numbers.isEmpty() ? 0 : sum / double(numbers.size()))
              << QStringLiteral("SD=0.00");
    }
    return Lines(lines);
}

QStringList SimPrint::SpruceMk2Lines(const TSpruceMk2Batch &batch)
{
    QStringList lines;
    lines << QStringLiteral("BATCH  %1").arg(batch.Number);
    // Padding the type to 15 characters keeps the count, when there is one, starting in column 26.
    QString type = QStringLiteral("TYPE   ") + batch.Type.leftJustified(15);
    if (batch.Count > 0)
        type += QStringLiteral("   %1").arg(batch.Count);
    lines << type << QStringLiteral("UNITS  ") + batch.Units << QStringLiteral("SCALE  ") + batch.Scale
          << QStringLiteral("READINGS");
    int i = 0;
    for (const auto &[side, value] : batch.Readings)
        lines << QStringLiteral("%1 %2 %3").arg(++i, 6).arg(side).arg(value);
    return lines;
}

// The units line that precedes the files is left to the caller.
QStringList SimPrint::AlderFileLines(const QString &name, const QStringList &slots)
{
    return QStringList{QStringLiteral("FILE ") + name} + slots;
}

QByteArray SimPrint::AlderLiveLine(const QString &value, const QString &unit)
{
    return QStringLiteral("%1%2").arg(value, 8).arg(unit, -4).toLatin1() + "\r\n";
}

QStringList SimPrint::JuniperBatchLines(const QString &number, const QString &created, const QString &test,
                                        const QString &totals, const QString &durations)
{
    return {QStringLiteral("BATCH NUMBER: ") + number, QStringLiteral("CREATED: ") + created,
            QStringLiteral("TEST: ") + test, QStringLiteral("TOTAL OSCILLATIONS: ") + totals,
            QStringLiteral("TEST DURATION: ") + durations + QStringLiteral("sec")};
}

// A label longer than 6 characters is not cut and shifts the text.
QString SimPrint::RowanValueLine(const QString &label, const QString &text)
{
    return label.leftJustified(6) + text;
}

QStringList SimPrint::RowanRecordLines(const TRowanRecord &r)
{
    const QString degrees = QString(QChar(0xB0)) + r.Scale; // "°C" on the wire
    // Record 7 becomes "N007", padded to 7 characters so that the date starts in column 8.
    return {QStringLiteral("N%1").arg(r.Number, 3, 10, QLatin1Char('0')).leftJustified(7) + r.Date,
            RowanValueLine(QStringLiteral("Rh"), r.RH + QStringLiteral(" %RH")),
            RowanValueLine(QStringLiteral("Tair"), r.Ta + QLatin1Char(' ') + degrees),
            RowanValueLine(QStringLiteral("Tsurf"), r.Ts + QLatin1Char(' ') + degrees),
            RowanValueLine(QStringLiteral("Tdew"), r.Td + QLatin1Char(' ') + degrees),
            RowanValueLine(QStringLiteral("Delta"), r.DeltaT + QLatin1Char(' ') + degrees)};
}
