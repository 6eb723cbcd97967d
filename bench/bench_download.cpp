// Download speed of a packet gauge: a batch of 10 000 readings at 115 200
// baud from the simulated Aspen mk4 on a pseudo-terminal that paces its
// bytes as a real line does (baud/10 bytes a second), read by the download
// thread through the serial transport. Reported: readings per second
// against what the paced line can carry (target at least 95 %), and the
// download thread's CPU time against the wall time of the readings step
// (target under 5 %: the thread waits on the device, it does not poll).
#include "comms/packet/UnitThreadGaugeAspenMK4.h"
#include "comms/ports/CPort.h"
#include "comms/links/UnitComPortLink.h"
#include "comms/packet/UnitPacketTransports.h"
#include "core/settings/UnitGaugeManage.h"
#include "platform/UnitComPortTable.h"
#include "tests/sim/UnitSimPacketGauge.h"
#include "tests/sim/UnitSimPty.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <thread>

namespace BenchDownloadImpl {

constexpr int Baud = 115200;
constexpr int Readings = 10000;
constexpr int PerPacket = 8;
constexpr int Com = 9;

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The Aspen mk4 thread with its readings step timed on the thread itself.
class TTimedThread : public TThreadGaugeAspenMK4
{
public:
    using TThreadGaugeAspenMK4::TThreadGaugeAspenMK4;
    ~TTimedThread() override { TerminateAndWait(); }
    std::atomic<double> Wall{0}, Cpu{0};

protected:
    void ReadReadings() override
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        TThreadGaugeAspenMK4::ReadReadings();
        Cpu = ThreadCpuSeconds() - cpu;
        Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

bool WaitForState(TThreadGaugeComms &t, std::uint8_t state, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (t.GetState() != state) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace BenchDownloadImpl

static void BM_DownloadPacedBatch(benchmark::State &state)
{
    using namespace BenchDownloadImpl;
    QTemporaryDir dir;
    SetComPortTableFile(dir.filePath(QStringLiteral("comports.txt")));
    SetGaugesFileName(dir.filePath(QStringLiteral("gauges.xml")));
    TCommsTimings timings;
    timings.ComPort.CloseDelayMs = 0;
    timings.PacketThread.LeaveRemoteStepMs = 10;

    TSimPty pty;
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    gauge.Baud = Baud;
    TSimBatch batch;
    batch.ListName = TSimPacketGauge::HexName(QStringLiteral("Bench"));
    batch.Slot = 1;
    batch.Readings = Readings;
    batch.HeaderFields = {TSimPacketGauge::HexName(QStringLiteral("Bench")), TSimPacketGauge::Le32(86400), "P", "F",
                          "S", "A", "1", "5", "3", TSimPacketGauge::LeSingle(250.0f), TSimPacketGauge::LeSingle(75.0f),
                          "1", "0", "XX", QByteArray::number(Readings, 16), TSimPacketGauge::LeSingle(120.0f)};
    for (int i = 0; i < Readings; ++i)
        batch.Items.append(TSimPacketGauge::Le32(0x40).left(2) + "00000000" +
                           TSimPacketGauge::LeSingle(float(100 + i % 500)));
    batch.ItemsPerPacket = PerPacket;
    gauge.Batches = {batch};
    gauge.Output = [&](QByteArrayView bytes, int baud) { pty.Send(bytes, baud); };
    pty.SetPaced(true);
    pty.Start([&](QByteArrayView bytes, int baud) { gauge.Receive(bytes, baud); });
    ComPortTable().Map(Com, pty.SlavePath());

    // Wire bytes per reading of the readings packets: SOH, items, FS between, ETB.
    const double bytesPerPacket = 1.0 + PerPacket * 18.0 + (PerPacket - 1) + 1.0;
    const double capacity = Baud / 10.0 / (bytesPerPacket / PerPacket);

    double wall = 0, cpu = 0;
    int received = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
            GaugeList().Clear();
            TGaugeItem *g = GaugeList().Add();
            g->GaugeID = 1;
            g->GaugeType = 1;
            g->Address = Com;
            g->BaudRate = Baud;
        }
        TTimedThread t(1, 3, 0, timings);
        t.Start();
        if (!WaitForState(t, GaugeState::Idle, 20000)) {
            state.SkipWithError("the gauge did not answer");
            break;
        }
        t.SetState(GaugeState::BatchList);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!WaitForState(t, GaugeState::Idle, 20000)) {
            state.SkipWithError("no batch list");
            break;
        }
        {
            std::lock_guard<TBatchList> lock(t.BatchList);
            for (int i = 0; i < t.BatchList.Count(); ++i)
                t.BatchList[i]->Tagged = true;
        }
        t.SetState(GaugeState::Download);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (t.Wall.load() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (t.Wall.load() == 0) {
            state.SkipWithError("the download did not end");
            break;
        }
        {
            std::lock_guard<TBatchList> lock(t.BatchList);
            received = t.BatchList.Count() ? t.BatchList[0]->Rows : 0;
        }
        wall += t.Wall.load();
        cpu += t.Cpu.load();
        t.Terminate();
        t.WaitFor();
    }
    pty.Stop();
    const double iterations = double(state.iterations());
    const double rate = received / (wall / iterations);
    state.counters["readings"] = received;
    state.counters["readings_per_s"] = rate;
    state.counters["paced_capacity_per_s"] = capacity;
    state.counters["throughput_pct"] = 100.0 * rate / capacity;
    state.counters["cpu_pct_of_wall"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_DownloadPacedBatch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
