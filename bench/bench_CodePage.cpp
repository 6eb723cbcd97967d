// Throughput of the code-page conversions over batch-file sized text.
#include "platform/UnitCodePage.h"

#include <benchmark/benchmark.h>

namespace BenchCodePageDetail {

// Repeats one line until the text reaches 8 MiB. Whole lines are added, so the result may run past
// that by less than one line; callers therefore count b.size() and not the constant.
QByteArray SampleBytes(bool withSpecials)
{
    QByteArray line = "<Reading Value=\"12.5\" Unit=\"mm\" Time=\"2026-01-01T10:00:00\"/>\r\n";
    // The high bytes are Windows-1252 characters. The literal is split after \xDF because the "e"
    // that follows is a hex digit and would be read as part of the escape.
    if (withSpecials)
        line = "<Reading Value=\"12.5\" Unit=\"\xB5m\" Note=\"\x93Stra\xDF" "e\x94 \x80\"/>\r\n";
    QByteArray b;
    while (b.size() < 8 * 1024 * 1024)
        b += line;
    return b;
}

} // namespace BenchCodePageDetail

// The argument, 0 or 1, selects plain ASCII or text with special characters. The sample is built
// before the loop and so is not timed.
static void BM_FromWin1252(benchmark::State &state)
{
    const QByteArray b = BenchCodePageDetail::SampleBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FromWin1252(b));
    state.SetBytesProcessed(state.iterations() * b.size());
}
BENCHMARK(BM_FromWin1252)->Arg(0)->Arg(1);

static void BM_ToWin1252(benchmark::State &state)
{
    const QString s = FromWin1252(BenchCodePageDetail::SampleBytes(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ToWin1252(s));
    // Counts UTF-16 units, one for each character of the code page, so the figure compares with
    // the byte counts of the other cases.
    state.SetBytesProcessed(state.iterations() * s.size());
}
BENCHMARK(BM_ToWin1252)->Arg(0)->Arg(1);

static void BM_FromOem850(benchmark::State &state)
{
    const QByteArray b = BenchCodePageDetail::SampleBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(FromOem850(b));
    state.SetBytesProcessed(state.iterations() * b.size());
}
BENCHMARK(BM_FromOem850)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
