#pragma once
// What the print-stream gauge tests share: a batch written as one line of
// text for tables of cases, a family's parser fed from an in-memory link,
// and a thread on a simulated print-stream gauge reached as "COM9".
#include "comms/printstream/UnitVostrelPrintInterface.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "tests/sim/UnitMemoryLink.h"
#include "tests/sim/UnitSimPrintGauge.h"

#include <QStringList>
#include <ostream>

// Batch descriptions read as text when a table case fails.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (const QString &s : list)
        *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}

namespace PrintStreamTest {

inline QString Num(double v)
{
    return QString::number(v, 'g', 10);
}

// "name u<unit> [p<probe>] [L<low>] [H<high>] [v/side!x#tag ...] n<readings>",
// values in the batch's unit; x marks a cancelled row.
inline QString Describe(const TBatchItem &b)
{
    QStringList parts{b.Name, QStringLiteral("u%1").arg(b.BatchUnits)};
    if (!b.ProbeType.isEmpty())
        parts.append(QStringLiteral("p") + b.ProbeType);
    if (b.LowLimitApplied)
        parts.append(QStringLiteral("L") + Num(b.ToDisplayUnits(b.LowLimit)));
    if (b.HighLimitApplied)
        parts.append(QStringLiteral("H") + Num(b.ToDisplayUnits(b.HighLimit)));
    QStringList rows;
    for (int i = 0; i < b.Rows; ++i) {
        QString r = Num(std::round(b.ToDisplayUnits(b.GetReading(i)) * 1e6) / 1e6);
        if (!b.GetReadingSideTag(i).isEmpty())
            r += QLatin1Char('/') + b.GetReadingSideTag(i);
        if (b.GetReadingType(i).Contains(rtCancelled))
            r += QLatin1Char('x');
        if (!b.GetReadingTag(i).isEmpty())
            r += QLatin1Char('#') + b.GetReadingTag(i);
        rows.append(r);
    }
    parts.append(QLatin1Char('[') + rows.join(QLatin1Char(' ')) + QLatin1Char(']'));
    parts.append(QStringLiteral("n%1").arg(b.Readings));
    return parts.join(QLatin1Char(' '));
}

inline QStringList DescribeAll(const TBatchList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(Describe(*list[i]));
    return out;
}

// The waits of the print-stream interfaces and threads shortened (with
// those of GaugeThreadTest::ShortTimings): a parser meets the end of its
// bytes after byteMs instead of the gauges' seconds.
inline TCommsTimings PrintTimings(int byteMs = 400)
{
    TCommsTimings t = GaugeThreadTest::ShortTimings();
    t.PrintStream.ByteMs = byteMs;
    t.PrintStream.IdleMs = 5;
    t.PrintStream.SlowBaudStepMs = 5;
    return t;
}

// An interface of a family whose link is an in-memory pipe holding bytes.
template <class TInterface>
std::unique_ptr<TInterface> OnBytes(const QByteArray &bytes, const TCommsTimings &timings = PrintTimings(50))
{
    auto i = std::make_unique<TInterface>(timings);
    auto link = std::make_unique<TMemoryLink>(i->Family().OpenBaud);
    link->Deliver(bytes);
    i->SetLink(std::move(link));
    return i;
}

// One gauge of a print-stream type on a simulated gauge, and its thread.
// Members go in reverse order: thread, simulator, world.
struct TPrintRun
{
    TPrintRun(const QString &typeId, std::uint8_t mode, int baud = 9600, int byteMs = 400)
        : Sim(9), TypeId(typeId), Mode(mode)
    {
        W.Timings = PrintTimings(byteMs);
        W.Register();
        Key = W.AddGauge(GaugeLink::RS232, 9, baud, typeId);
    }
    // Makes and wires the thread (Start does it when not done yet), so a
    // test can hook into it before it runs.
    void Create()
    {
        W.Register();
        T = CreateGaugeThread(GaugeTypeList(), TypeId, Key, Mode);
        GaugeThreadTest::Wire(*T, Log, &Errors);
        T->OnStatus = [this] {
            {
                std::lock_guard<std::mutex> lock(StatusLock);
                Statuses.append(T->StatusText);
            }
            Log.Add(QStringLiteral("Status"));
        };
    }
    void Start()
    {
        if (!T)
            Create();
        T->Start();
    }
    void Stop() { GaugeThreadTest::StopOnMain(W.Main, *T); }
    QStringList Batches()
    {
        std::lock_guard<TBatchList> lock(T->BatchList);
        return DescribeAll(T->BatchList);
    }
    QStringList StatusTexts()
    {
        std::lock_guard<std::mutex> lock(StatusLock);
        return Statuses;
    }
    QString Events() { return Log.Events().join(QLatin1Char(',')); }
    // A batch file in the data folder, linked to the gauge.
    QString LinkFile(const QString &name, std::uint8_t units = 0)
    {
        TBatchItem b;
        b.Name = name;
        b.BatchUnits = units;
        const QString path = W.Dir.filePath(QStringLiteral("Data/") + name + QStringLiteral(".tsb"));
        b.SaveToFile(path);
        W.EditGauge(Key, [&](TGaugeItem &g) { g.BatchFileName = name + QStringLiteral(".tsb"); });
        return path;
    }

    GaugeThreadTest::TThreadWorld W;
    TSimPrintGauge Sim;
    QString TypeId;
    std::uint8_t Mode;
    std::int32_t Key = 0;
    GaugeThreadTest::TEventLog Log;
    QStringList Errors;
    std::mutex StatusLock;
    QStringList Statuses;
    std::unique_ptr<TThreadGaugeComms> T;
};

} // namespace PrintStreamTest
