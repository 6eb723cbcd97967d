#include "platform/UnitRounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace RoundingImpl {

// Powers of ten exact in extended precision (up to 10^27).
constexpr int ExactPowers = 19;
constexpr long double Pow10[ExactPowers] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L, 1e9L,
                                            1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
// Beyond this many steps a double holds no digit at the last shown place;
// the decimal digits of the value are rounded instead.
constexpr long double StepLimit = 1e17L;

// Digits of a value too large (or with too many decimals) to count in
// steps: its 18 significant digits, rounded half away at the shown place.
std::string DecimalDigits(double magnitude, int decimals, bool &zero)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
    *res.ptr = 0;
    // buf: d.ddddddddddddddddde[+-]xx
    std::string digits;
    digits.push_back(buf[0]);
    const char *p = buf + 1;
    if (*p == '.') {
        ++p;
        while (*p != 'e')
            digits.push_back(*p++);
    }
    const int pointPos = std::atoi(p + 1) + 1; // digits before the decimal point
    std::string intPart, fracPart;
    if (pointPos <= 0) {
        intPart = "0";
        fracPart = std::string(size_t(-pointPos), '0') + digits;
    } else if (pointPos >= int(digits.size())) {
        intPart = digits + std::string(size_t(pointPos - int(digits.size())), '0');
    } else {
        intPart = digits.substr(0, size_t(pointPos));
        fracPart = digits.substr(size_t(pointPos));
    }
    const bool roundUp = int(fracPart.size()) > decimals && fracPart[size_t(decimals)] >= '5';
    fracPart.resize(size_t(decimals), '0');
    std::string all = intPart + fracPart;
    if (roundUp) {
        int i = int(all.size()) - 1;
        for (; i >= 0 && all[size_t(i)] == '9'; --i)
            all[size_t(i)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[size_t(i)];
    }
    zero = all.find_first_not_of('0') == std::string::npos;
    return all;
}

} // namespace RoundingImpl

std::int64_t RoundHalfAwayWide(long double x)
{
    // rint rounds an exact half to the even neighbour (the default rounding
    // mode; unlike nearbyint it need not save the floating-point state, which
    // costs more than the rest together); the division by 10 then drops the
    // remainder.
    const long double t = x > 0 ? std::rint(10.0L * x + 5.0L) : std::rint(10.0L * x - 5.0L);
    if (std::isnan(t))
        return 0;
    constexpr long double limit = 9.2e18L;
    if (t >= limit)
        return std::int64_t(limit) / 10;
    if (t <= -limit)
        return -std::int64_t(limit) / 10;
    // t is whole already: llrint converts it without switching the FPU to
    // truncation, which a plain cast would do on every call.
    return std::int64_t(std::llrint(t)) / 10;
}

std::int32_t RoundHalfAway(long double x)
{
    return static_cast<std::int32_t>(RoundHalfAwayWide(x));
}

TStepCounter::TStepCounter(int decimals) : FStep(std::pow(10.0L, -static_cast<long double>(decimals)))
{
    if (decimals >= 0 && decimals < 13)
        FTenthsPerUnit = double(RoundingImpl::Pow10[decimals + 1]);
}

bool TStepCounter::Wide(double shown, std::int64_t &steps) const
{
    if (std::isnan(FTenthsPerUnit) || !std::isfinite(shown))
        return false;
    steps = RoundHalfAwayWide(shown / FStep);
    return steps > -100000000000000LL && steps < 100000000000000LL;
}

QString FormatFixed(double value, int decimals, QChar decimalPoint)
{
    using namespace RoundingImpl;
    decimals = std::clamp(decimals, 0, 40);
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    std::string all; // the shown digits without the point
    bool zero = false;
    const long double scaled = decimals < ExactPowers ? value * Pow10[decimals] : 0.0L;
    if (decimals < ExactPowers && std::fabs(scaled) < StepLimit) {
        const std::int64_t steps = RoundHalfAwayWide(scaled);
        const std::uint64_t magnitude = steps < 0 ? std::uint64_t(-steps) : std::uint64_t(steps);
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
        all.assign(buf, res.ptr);
        if (int(all.size()) <= decimals)
            all.insert(all.begin(), size_t(decimals + 1) - all.size(), '0');
        zero = magnitude == 0;
    } else {
        all = DecimalDigits(std::fabs(value), decimals, zero);
    }
    const qsizetype intLen = qsizetype(all.size()) - decimals;
    QString out;
    out.reserve(qsizetype(all.size()) + 2);
    if (value < 0 && !zero)
        out.append(u'-');
    out.append(QLatin1String(all.data(), intLen));
    if (decimals > 0) {
        out.append(decimalPoint);
        out.append(QLatin1String(all.data() + intLen, decimals));
    }
    return out;
}
