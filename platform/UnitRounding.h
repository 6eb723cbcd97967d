#pragma once
// The one rounding of shown values: every number the user reads (batch
// values, statistics, percentages, report lengths, chart labels, workbook
// cells, texts with "%.2f") is rounded here, so a value shows the same
// wherever it is shown.
#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>

// An integer near x, halves away from zero, taken through tenths so that a
// value just below a half because of its binary form still rounds away:
// 2.45 and 2.5 give 3, 2.44 gives 2, -2.5 gives -3. Extended precision.
std::int32_t RoundHalfAway(long double x);
// The same without the 32-bit limit, for values counted in resolution steps;
// saturates beyond 64 bits, 0 for NaN.
std::int64_t RoundHalfAwayWide(long double x);

// value with the given number of decimals (0 to 40), rounded as above at that
// resolution: the value counted in steps of the last shown decimal and the
// count rounded with RoundHalfAway, so 0.075 at two decimals shows "0.08"
// although its binary form lies just below the half. decimalPoint is the
// separator. Never in exponent form; "NAN", "INF", "-INF" for non-finite
// values; no sign on a value that shows as zero.
QString FormatFixed(double value, int decimals, QChar decimalPoint = QLatin1Char('.'));

// A shown value counted in steps of 10^-decimals, exactly as
// RoundHalfAwayWide(shown / step) counts them with the step in extended
// precision, for the many values of an export: most in double arithmetic,
// the few that double cannot decide in extended precision. False for a
// value that is not finite, for 13 decimals or more, and for counts of
// 10^14 steps or more, which a double does not hold to the step.
class TStepCounter
{
public:
    explicit TStepCounter(int decimals);

    [[gnu::always_inline]] bool Count(double shown, std::int64_t &steps) const
    {
        // Rounded through tenths of a step, away from zero: rint(10 x + 5)
        // truncated by 10. In double, 10 x + 5 lies within a few units of
        // its last place of the extended result; farther than that from a
        // half, rint goes the same way in both.
        const double tenths = shown > 0 ? shown * FTenthsPerUnit + 5 : shown * FTenthsPerUnit - 5;
        const double magnitude = std::fabs(tenths);
        if (!(magnitude < 1e12))
            return Wide(shown, steps);
        const double whole = std::rint(tenths);
        if (std::fabs(std::fabs(tenths - whole) - 0.5) > magnitude * 0x1p-46) {
            steps = std::int64_t(whole) / 10;
            return true;
        }
        // Near a half, the extended result lies between the same two whole
        // numbers (far less than a half away): where both give one count,
        // either way rint goes gives it. Only near .45 of a step do they
        // differ.
        const std::int64_t below = std::int64_t(std::floor(tenths));
        if (below / 10 == (below + 1) / 10) {
            steps = below / 10;
            return true;
        }
        return Wide(shown, steps);
    }

private:
    [[gnu::noinline]] bool Wide(double shown, std::int64_t &steps) const;
    // 10^(decimals + 1); NaN beyond the range, which sends every value the
    // wide way.
    double FTenthsPerUnit = std::numeric_limits<double>::quiet_NaN();
    long double FStep = 1;
};
