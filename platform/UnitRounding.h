#pragma once
// The one rounding of shown values: every number the user reads (batch
// values, statistics, percentages, report lengths, chart labels, workbook
// cells, texts with "%.2f") is rounded here, so a value shows the same
// wherever it is shown.
#include <QString>
#include <cstdint>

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
