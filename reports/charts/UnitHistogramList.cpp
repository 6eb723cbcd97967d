/*
 * Keeps the bins of a distribution in order and derives running totals from them. Sigma builds on
 * the other methods: CumulativeCount over TotalCount gives a fraction, and a search through
 * NormalUpperTail turns that into a signed deviate. Totals are summed afresh at each call, and
 * cumulative results depend on the current order, so SortByCount changes them.
 */
#include "reports/charts/UnitHistogramList.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitChartStrings.h"
#include <algorithm>
#include <cmath>

double NormalDensity(double x)
{
    // The square root is taken at run time, as the tables the charts were
    // checked against were made that way.
    const double root2Pi = std::sqrt(2.0 * M_PI);
    return std::exp(-x * x / 2.0) / root2Pi;
}

double NormalUpperTail(double x)
{
    if (x < 0)
        throw EMathError(LoadResStringCached(ChartStrings::SValueMustBeNonNegative));
    constexpr double b1 = 0.31938153;
    constexpr double b2 = -0.356563782;
    constexpr double b3 = 1.781477937;
    constexpr double b4 = -1.821255978;
    constexpr double b5 = 1.330274429;
    // The polynomial in t is nested, so each power of t comes from one more multiplication.
    const double t = 1.0 / (1.0 + 0.2316419 * x);
    return NormalDensity(x) * t * (b1 + t * (b2 + t * (b3 + t * (b4 + t * b5))));
}

THistogramItem *THistogramList::Add()
{
    // Each item has its own allocation, so the returned pointer stays valid while the list grows
    // or is sorted, until the item is deleted.
    FItems.push_back(std::make_unique<THistogramItem>());
    return FItems.back().get();
}

void THistogramList::Clear()
{
    while (!FItems.empty())
        FItems.pop_back();
}

void THistogramList::Delete(int index)
{
    // The index must be that of an existing item; unlike GetItem, nothing checks it here.
    FItems.erase(FItems.begin() + index);
}

int CompareBinCounts(const THistogramItem &left, const THistogramItem &right)
{
    if (left.Count < right.Count)
        return 1;
    if (left.Count > right.Count)
        return -1;
    return 0;
}

void THistogramList::SortByCount()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) { return CompareBinCounts(*a, *b) < 0; });
}

std::int32_t THistogramList::TotalCount() const
{
    std::int32_t total = 0;
    for (const auto &item : FItems)
        total += item->Count;
    return total;
}

std::int32_t THistogramList::CumulativeCount(int n) const
{
    std::int32_t total = 0;
    const int last = std::min(n, Count() - 1);
    for (int i = 0; i <= last; ++i)
        total += FItems[size_t(i)]->Count;
    return total;
}

double THistogramList::CumulativeFraction(int n) const
{
    const std::int32_t total = TotalCount();
    // An empty total would otherwise divide zero by zero.
    if (total == 0)
        return 0;
    return double(CumulativeCount(n)) / double(total);
}

double THistogramList::Sigma(int n) const
{
    const double f = CumulativeFraction(n);
    // The tail function takes only x >= 0, so the smaller side of the fraction is searched and the
    // sign put back at the end. Bins of 39 and 1 give 0.975 for n = 0, so c is 0.025 and the first
    // step with a smaller tail is 1.96; bins of 1 and 39 give -1.96.
    const double c = f > 0.5 ? 1.0 - f : f;
    double magnitude = 0;
    for (int i = 0; i <= 400; ++i) {
        const double d = i / 100.0;
        if (NormalUpperTail(d) < c) {
            magnitude = d;
            break;
        }
    }
    return f > 0.5 ? magnitude : -magnitude;
}
