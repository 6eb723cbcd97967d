#pragma once
// Bins of a distribution chart: counts, cumulative fractions and the signed
// normal deviate (sigma) of a cumulative fraction, plus the two normal
// distribution functions behind them.
#include "platform/UnitException.h"
#include <cstdint>
#include <memory>
#include <vector>

class EMathError : public Exception
{
public:
    using Exception::Exception;
};

// exp(-x * x / 2) / sqrt(2 * pi).
double NormalDensity(double x);
// Upper-tail probability Q(x) of the standard normal distribution
// (Abramowitz and Stegun 26.2.17). x < 0 raises EMathError.
double NormalUpperTail(double x);

struct THistogramItem
{
    std::int32_t Count = 0;
    double LowerEdge = 0; // display units; only the pie chart fills it
};

class THistogramList
{
public:
    THistogramItem *Add();
    void Clear();
    void Delete(int index);
    THistogramItem *GetItem(int index) const { return FItems.at(size_t(index)).get(); }
    int Count() const { return int(FItems.size()); }

    // Largest count first; items of equal count keep their order.
    void SortByCount();
    std::int32_t TotalCount() const;
    // Sum of the counts of items 0..n; indexes past the end are skipped.
    std::int32_t CumulativeCount(int n) const;
    // CumulativeCount(n) / TotalCount; 0 for an empty total.
    double CumulativeFraction(int n) const;
    // Signed normal deviate of CumulativeFraction(n), searched in steps of
    // 0.01 up to 4.00; 0 when none qualifies (fractions 0 and 1 included).
    double Sigma(int n) const;

private:
    std::vector<std::unique_ptr<THistogramItem>> FItems;
};

// 1 when the left count is smaller, -1 when larger, 0 when equal.
int CompareBinCounts(const THistogramItem &left, const THistogramItem &right);
