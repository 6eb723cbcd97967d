#include "reports/charts/UnitBinLayout.h"
#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitConversion.h"
#include "core/batch/UnitOrderedDoubles.h"
#include "reports/charts/UnitHistogramList.h"
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace BinLayoutImpl {

// Both values as whole resolution steps of the display unit.
bool EqualAtResolution(long double step, double a, double b)
{
    return RoundHalfAwayWide(a / step) == RoundHalfAwayWide(b / step);
}

int CompareAtResolution(long double step, double a, double b)
{
    const std::int64_t x = RoundHalfAwayWide(a / step);
    const std::int64_t y = RoundHalfAwayWide(b / step);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString DecimalsFormat(int decimals)
{
    return QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f');
}

} // namespace BinLayoutImpl

double RoundEven(double x)
{
    return std::nearbyint(x);
}

void ExtendBinsToLimits(const TBatchItem &batch, double &origin, double width, int &binCount)
{
    using namespace BinLayoutImpl;
    const long double step = batch.ResolutionStep();
    const double low = batch.ToDisplayUnits(batch.LowLimit);
    const double high = batch.ToDisplayUnits(batch.HighLimit);
    // A limit absurdly far from the readings must not overflow the count;
    // the caller's doubling brings any count this size down to 20 bins.
    auto bins = [](double b) { return std::clamp(b, -1.0e8, 1.0e8); };
    auto growDown = [&](double limit) {
        const double b = bins(RoundEven((origin - limit) / width));
        binCount = binCount + int(b) + 2;
        origin = origin - b * width;
    };
    auto growUp = [&](double limit) {
        binCount = binCount + int(bins(RoundEven((limit - (binCount * width + origin)) / width))) + 2;
    };
    if (batch.LowLimitApplied && CompareAtResolution(step, origin, low) > 0)
        growDown(low);
    if (batch.HighLimitApplied && CompareAtResolution(step, origin, high) > 0)
        growDown(high);
    if (batch.LowLimitApplied && CompareAtResolution(step, binCount * width + origin, low) < 0)
        growUp(low);
    if (batch.HighLimitApplied && CompareAtResolution(step, binCount * width + origin, high) < 0)
        growUp(high);
}

QString BinLabelFormat(const TBatchItem &batch, double width)
{
    const int r = batch.BatchResolution;
    if (std::pow(10.0, r - 1) > width)
        return BinLayoutImpl::DecimalsFormat(r + 1);
    return BinLayoutImpl::DecimalsFormat(r);
}

std::optional<TBinLayout> ComputeBinLayout(const TBatchItem &batch, int numberOfSdev)
{
    using namespace BinLayoutImpl;
    const long double step = batch.ResolutionStep();
    const double k = numberOfSdev;
    // The display conversion never reverses order, so the extremes are found
    // among the stored values and converted once.
    // The first counted reading starts both (a NaN there spoils them, and
    // the layout with them); a later NaN is passed over. Four running pairs
    // side by side, merged at the end, so that no comparison waits on the
    // one before.
    const int rows = batch.Rows;
    int row = 0;
    while (row < rows && !batch.IsCounted(row))
        ++row;
    if (row == rows)
        return std::nullopt;
    const double start = batch.GetReading(row);
    double hi0 = start, hi1 = start, hi2 = start, hi3 = start;
    double lo0 = start, lo1 = start, lo2 = start, lo3 = start;
    int n = 1;
    auto take = [&batch, &n](int at, double &hi, double &lo) {
        const bool counted = batch.IsCounted(at);
        const double v = batch.GetReading(at);
        hi = counted && v > hi ? v : hi;
        lo = counted && v < lo ? v : lo;
        n += counted;
    };
    for (++row; row + 4 <= rows; row += 4) {
        take(row, hi0, lo0);
        take(row + 1, hi1, lo1);
        take(row + 2, hi2, lo2);
        take(row + 3, hi3, lo3);
    }
    for (; row < rows; ++row)
        take(row, hi0, lo0);
    double storedHi = hi0, storedLo = lo0;
    for (const double hi : {hi1, hi2, hi3})
        storedHi = hi > storedHi ? hi : storedHi;
    for (const double lo : {lo1, lo2, lo3})
        storedLo = lo < storedLo ? lo : storedLo;
    double hi = batch.ToDisplayUnits(storedHi);
    double lo = batch.ToDisplayUnits(storedLo);
    const double m = batch.ToDisplayUnits(batch.GetMean());
    const double s = batch.ToDisplayUnitsDelta(batch.GetStdDev());
    if (s != 0) {
        // The k-sigma lines always lie inside the range.
        hi = std::max(hi, m + k * s);
        lo = std::min(lo, m - k * s);
    }
    if (!std::isfinite(hi) || !std::isfinite(lo))
        return std::nullopt;
    if (EqualAtResolution(step, hi, lo)) {
        const double u = batch.ToDisplayUnits(1.0);
        hi += u;
        lo -= u;
    }
    const double target = RoundEven(std::log10(double(n)) * 10.0 / 3.0 + 3.0);
    double w = (hi - lo) / target;
    // A range that starts inside one resolution step widens by a bin each way
    // until a bin spans more than half a step; bounded for degenerate input.
    for (int guard = 0; RoundEven(double(w / step)) == 0; ++guard) {
        if (!(w > 0) || guard > 200)
            return std::nullopt;
        hi += w;
        lo -= w;
        w = (hi - lo) / target;
    }
    w = std::pow(10.0, std::trunc(std::log10(w)));
    while (RoundEven((hi - lo) / w) < target && w > 0)
        w /= 2;
    while (RoundEven((hi - lo) / w) > target)
        w *= 2;
    if (!(w > 0) || !std::isfinite(w))
        return std::nullopt;

    TBinLayout layout;
    layout.UncappedWidth = w;
    layout.UncappedLabelFormat = BinLabelFormat(batch, w);
    double origin = (RoundHalfAway(lo / w) - 1.5) * w;
    int binCount = int(RoundEven((hi - origin) / w)) + 2;
    ExtendBinsToLimits(batch, origin, w, binCount);
    const double end = binCount * w + origin;
    while (binCount > 20) {
        w *= 2;
        origin = (RoundHalfAway(lo / w) - 1.5) * w;
        binCount = int(RoundEven((end - origin) / w)) + 2;
        ExtendBinsToLimits(batch, origin, w, binCount);
    }
    layout.Origin = origin;
    layout.Width = w;
    layout.BinCount = binCount;
    layout.LabelFormat = BinLabelFormat(batch, w);
    return layout;
}

void CountReadingsIntoBins(const TBatchItem &batch, const TBinLayout &layout, THistogramList &bins)
{
    bins.Clear();
    const int count = layout.BinCount;
    if (count <= 0)
        return;
    const long double step = batch.ResolutionStep();
    // Each edge as the steps of its stored value shown again, exactly as the
    // batch's own bin test sees it; then the least stored reading whose steps
    // reach that edge. A reading's steps never fall as it grows, so a plain
    // comparison of stored values against these thresholds gives the same
    // bin as the test at the resolution, at a fraction of the cost.
    auto steps = [&batch, step](double stored) { return RoundHalfAwayWide(batch.ToDisplayUnits(stored) / step); };
    std::vector<std::int64_t> edges(size_t(count) + 1);
    std::vector<double> thresholds(size_t(count) + 1);
    for (int i = 0; i <= count; ++i) {
        edges[size_t(i)] = steps(batch.FromDisplayUnits(layout.Origin + i * layout.Width));
        thresholds[size_t(i)] = OrderedDoubles::LeastReaching(steps, edges[size_t(i)]);
    }
    std::vector<std::int32_t> counts(size_t(count), 0);
    // The bins are even in stored terms too: a first guess from the
    // reading's offset, corrected against the exact thresholds.
    const double first = thresholds.front(), last = thresholds.back();
    const bool guess = std::isfinite(first) && std::isfinite(last) && last > first;
    const double perBin = guess ? count / (last - first) : 0;
    const double *t = thresholds.data();
    const int rows = batch.Rows;
    for (int row = 0; row < rows; ++row) {
        if (!batch.IsCounted(row))
            continue;
        const double v = batch.GetReading(row);
        std::ptrdiff_t bin;
        if (guess && std::isfinite(v)) {
            const double g = std::clamp((v - first) * perBin, -1.0, double(count));
            // Truncated after a shift to be at least 0: a guess without a
            // call to floor, put right by the comparisons below.
            bin = std::ptrdiff_t(g + 1.0) - 1;
            while (bin >= 0 && v < t[bin])
                --bin;
            while (bin < count && v >= t[bin + 1])
                ++bin;
        } else if (std::isfinite(v)) {
            bin = std::upper_bound(thresholds.begin(), thresholds.end(), v) - thresholds.begin() - 1;
        } else {
            const std::int64_t s = steps(v);
            bin = std::upper_bound(edges.begin(), edges.end(), s) - edges.begin() - 1;
        }
        if (bin >= 0 && bin < count)
            ++counts[size_t(bin)];
    }
    for (int i = 0; i < count; ++i) {
        THistogramItem *item = bins.Add();
        item->Count = counts[size_t(i)];
        item->LowerEdge = layout.LowerEdge(i);
    }
}

std::optional<TBinLayout> TBinCache::Bins(const TBatchItem &batch, int numberOfSdev, THistogramList &bins)
{
    auto known = std::find_if(FEntries.begin(), FEntries.end(),
                              [numberOfSdev](const TEntry &e) { return e.NumberOfSdev == numberOfSdev; });
    if (known == FEntries.end()) {
        TEntry entry;
        entry.NumberOfSdev = numberOfSdev;
        entry.Layout = ComputeBinLayout(batch, numberOfSdev);
        if (entry.Layout) {
            THistogramList counted;
            CountReadingsIntoBins(batch, *entry.Layout, counted);
            for (int i = 0; i < counted.Count(); ++i)
                entry.Counts.push_back(counted.GetItem(i)->Count);
        }
        FEntries.push_back(std::move(entry));
        known = FEntries.end() - 1;
    }
    bins.Clear();
    if (known->Layout)
        for (size_t i = 0; i < known->Counts.size(); ++i) {
            THistogramItem *item = bins.Add();
            item->Count = known->Counts[i];
            item->LowerEdge = known->Layout->LowerEdge(int(i));
        }
    return known->Layout;
}

std::optional<TBinLayout> LayoutAndCountBins(const TBatchItem &batch, int numberOfSdev, THistogramList &bins,
                                             TBinCache *cache)
{
    if (cache)
        return cache->Bins(batch, numberOfSdev, bins);
    bins.Clear();
    std::optional<TBinLayout> layout = ComputeBinLayout(batch, numberOfSdev);
    if (layout)
        CountReadingsIntoBins(batch, *layout, bins);
    return layout;
}

QString FormatChartValue(const QString &format, double value)
{
    int decimals = 0;
    if (format.startsWith(QLatin1String("%.")) && format.endsWith(QLatin1Char('f')))
        decimals = std::clamp(format.mid(2, format.size() - 3).toInt(), 0, 18);
    const QString point = QLocale().decimalPoint();
    return FormatFixed(value, decimals, point.isEmpty() ? QLatin1Char('.') : point.front());
}
