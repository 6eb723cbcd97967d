// Runs the benchmarks, then prints for each pair "ours / reference" the
// ratio of their real times, against the bound the pair is meant to stay in.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchRatios {

struct TPair
{
    std::string Ours;
    std::string Reference;
    double Bound;
};

// Passes every run on to the console and keeps its real time per iteration;
// of repeated runs (--benchmark_repetitions, Repetitions()) the fastest, the
// one least disturbed by whatever else the machine was doing.
class TRecorder : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Times;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double time = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto known = Times.find(run.run_name.function_name);
            if (known == Times.end() || time < known->second)
                Times[run.run_name.function_name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

inline void PrintRatios(const std::map<std::string, double> &times, const std::vector<TPair> &pairs)
{
    std::printf("\n%-28s %-36s %8s %8s\n", "ours", "reference", "ratio", "bound");
    for (const TPair &pair : pairs) {
        const auto ours = times.find(pair.Ours), reference = times.find(pair.Reference);
        if (ours == times.end() || reference == times.end() || reference->second <= 0) {
            std::printf("%-28s %-36s %8s %8.2f\n", pair.Ours.c_str(), pair.Reference.c_str(), "not run",
                        pair.Bound);
            continue;
        }
        const double ratio = ours->second / reference->second;
        std::printf("%-28s %-36s %8.2f %8.2f %s\n", pair.Ours.c_str(), pair.Reference.c_str(), ratio,
                    pair.Bound, ratio <= pair.Bound ? "within" : "OVER");
    }
}

// The whole of a benchmark program's main after its own set-up.
inline int RunWithRatios(int argc, char **argv, const std::vector<TPair> &pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    PrintRatios(recorder.Times, pairs);
    return 0;
}

} // namespace BenchRatios
