#include "core/text/UnitNumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace NumberTextImpl {

// The characters handed to from_chars: on the stack for every number of
// sensible length, on the heap past that.
class TNumberChars
{
public:
    void Add(char c)
    {
        if (FSize < sizeof FSmall) {
            FSmall[FSize] = c;
        } else {
            if (FLarge.empty())
                FLarge.assign(FSmall, sizeof FSmall);
            FLarge += c;
        }
        ++FSize;
    }
    const char *Begin() const { return FSize <= sizeof FSmall ? FSmall : FLarge.data(); }
    const char *End() const { return Begin() + FSize; }

private:
    char FSmall[64];
    std::size_t FSize = 0;
    std::string FLarge;
};

// Room for the longest text FloatText writes ("-1.23456789012345E-308").
constexpr std::size_t FloatTextRoom = 40;

// Powers of ten a double holds exactly.
constexpr std::array<double, 23> ExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Where the decades from 1e-7 to 1e14 start.
constexpr std::array<double, 22> DecadeStarts = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                                                  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                  1e9,  1e10, 1e11, 1e12, 1e13, 1e14};

// The digits of a (> 0) rounded to 15 significant digits, and the power of
// ten of the first, for the numbers most files hold (readings with a few
// decimals), without a general conversion: a scaled by a power of ten to an
// integer m of at most 15 digits such that m divided back reads as a. Both
// steps are exact or correctly rounded, so m's digits are a decimal that
// reads back as a; a lies within half its last bit (2^-53 of it) of that
// decimal, far less than half a step of the 15th digit, so it is also a's
// 15-digit rounding. False when a has no such m (1/3) or is out of range.
bool ScaledDigits(double a, char *digits, int &count, int &exponent)
{
    if (!(a >= DecadeStarts.front() && a < 1e15))
        return false;
    // The decade may come out one too low or high next to a power of ten
    // that the table holds inexactly: m then has 14 or 16 digits, and 16
    // fail below.
    const int decade = int(std::upper_bound(DecadeStarts.begin(), DecadeStarts.end(), a) - DecadeStarts.begin()) - 8;
    const int scale = 14 - decade;
    const double power = ExactPowersOfTen[std::size_t(scale)];
    const double m = std::nearbyint(a * power);
    if (m >= 1e15 || m / power != a)
        return false;
    count = int(std::to_chars(digits, digits + 20, static_cast<std::int64_t>(m)).ptr - digits);
    exponent = count - 1 - scale;
    return true;
}

// The text of FloatToXmlText into out; its length.
std::size_t FloatText(double v, char *out)
{
    const auto put = [out](const char *text) {
        const std::size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return n;
    };
    if (std::isnan(v))
        return put("NAN");
    if (std::isinf(v))
        return put(v < 0 ? "-INF" : "INF");
    if (v == 0)
        return put("0");

    // Round to 15 significant digits first: the exponent after rounding
    // decides the notation (999999999999999.9 becomes 1E15).
    const bool negative = v < 0;
    char digits[24];
    int count = 0;
    int exponent = 0;
    if (!ScaledDigits(std::fabs(v), digits, count, exponent)) {
        char sci[64];
        const char *end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14).ptr;
        const char *p = negative ? sci + 1 : sci;
        for (; p < end && *p != 'e'; ++p)
            if (*p != '.')
                digits[count++] = *p;
        if (p < end) {
            ++p; // 'e'
            const bool below = *p == '-';
            if (*p == '+' || *p == '-')
                ++p;
            std::from_chars(p, end, exponent);
            if (below)
                exponent = -exponent;
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;

    std::size_t n = 0;
    if (negative)
        out[n++] = '-';
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out[n++] = '0';
            out[n++] = '.';
            for (int z = 0; z < -exponent - 1; ++z)
                out[n++] = '0';
            std::memcpy(out + n, digits, std::size_t(count));
            n += std::size_t(count);
        } else {
            const int intLen = exponent + 1;
            if (count <= intLen) {
                std::memcpy(out + n, digits, std::size_t(count));
                n += std::size_t(count);
                for (int z = count; z < intLen; ++z)
                    out[n++] = '0';
            } else {
                std::memcpy(out + n, digits, std::size_t(intLen));
                n += std::size_t(intLen);
                out[n++] = '.';
                std::memcpy(out + n, digits + intLen, std::size_t(count - intLen));
                n += std::size_t(count - intLen);
            }
        }
    } else {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = '.';
            std::memcpy(out + n, digits + 1, std::size_t(count - 1));
            n += std::size_t(count - 1);
        }
        out[n++] = 'E';
        n = std::size_t(std::to_chars(out + n, out + FloatTextRoom, exponent).ptr - out);
    }
    return n;
}

} // namespace NumberTextImpl

QString FloatToXmlText(double v)
{
    char text[NumberTextImpl::FloatTextRoom];
    return QString::fromLatin1(text, qsizetype(NumberTextImpl::FloatText(v, text)));
}

std::size_t FloatXmlChars(double v, char *out)
{
    static_assert(NumberTextImpl::FloatTextRoom <= 40);
    return NumberTextImpl::FloatText(v, out);
}

void AppendFloatXmlText(QString &out, double v)
{
    char text[NumberTextImpl::FloatTextRoom];
    out.append(QLatin1String(text, qsizetype(NumberTextImpl::FloatText(v, text))));
}

namespace NumberTextImpl {

template <typename Char>
unsigned Code(Char c)
{
    return static_cast<std::make_unsigned_t<Char>>(c);
}

template <typename Char>
bool DigitAt(const Char *s, qsizetype i)
{
    return Code(s[i]) - unsigned('0') <= 9;
}

// Both readers over UTF-16 or over bytes: only ASCII counts, so a text reads
// the same in either form.
template <typename Char>
bool ParseFloat(const Char *s, qsizetype n, double &v)
{
    qsizetype i = 0;
    while (i < n && Code(s[i]) == ' ')
        ++i;
    // from_chars takes a '-' but no '+'.
    bool plus = false;
    if (i < n && (Code(s[i]) == '+' || Code(s[i]) == '-')) {
        plus = Code(s[i]) == '+';
        if (plus)
            ++i;
    }
    const qsizetype start = i;
    if (!plus && i < n && Code(s[i]) == '-')
        ++i;
    int mantissaDigits = 0;
    bool dot = false;
    for (; i < n; ++i) {
        if (DigitAt(s, i))
            ++mantissaDigits;
        else if (Code(s[i]) == '.' && !dot)
            dot = true;
        else
            break;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (Code(s[i]) == 'E' || Code(s[i]) == 'e')) {
        ++i;
        if (i < n && (Code(s[i]) == '+' || Code(s[i]) == '-'))
            ++i;
        int expDigits = 0;
        for (; i < n && DigitAt(s, i); ++i, ++expDigits) {
        }
        if (expDigits == 0)
            return false;
    }
    const qsizetype stop = i;
    while (i < n && Code(s[i]) == ' ')
        ++i;
    if (i != n)
        return false;
    double result = 0;
    std::from_chars_result res;
    if constexpr (sizeof(Char) == 1) {
        res = std::from_chars(s + start, s + stop, result, std::chars_format::general);
        if (res.ptr != s + stop)
            return false;
    } else {
        TNumberChars text;
        for (qsizetype k = start; k < stop; ++k)
            text.Add(char(s[k]));
        res = std::from_chars(text.Begin(), text.End(), result, std::chars_format::general);
        if (res.ptr != text.End())
            return false;
    }
    if (res.ec != std::errc() || !std::isfinite(result))
        return false;
    v = result;
    return true;
}

template <typename Char>
bool ParseInteger(const Char *p, qsizetype n, qint64 &v)
{
    // Accumulated directly: this reads every field of every date of a batch.
    qsizetype i = 0;
    while (i < n && Code(p[i]) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (Code(p[i]) == '+' || Code(p[i]) == '-')) {
        negative = Code(p[i]) == '-';
        ++i;
    }
    if (i == n)
        return false;
    constexpr std::uint64_t most = std::uint64_t(std::numeric_limits<qint64>::max());
    const std::uint64_t limit = negative ? most + 1 : most;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const unsigned digit = Code(p[i]) - unsigned('0');
        if (digit > 9 || value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    v = negative ? qint64(0 - value) : qint64(value);
    return true;
}

} // namespace NumberTextImpl

bool TryParseXmlFloat(QStringView s, double &v) { return NumberTextImpl::ParseFloat(s.utf16(), s.size(), v); }

bool TryParseXmlFloatBytes(std::string_view s, double &v)
{
    return NumberTextImpl::ParseFloat(s.data(), qsizetype(s.size()), v);
}

bool TryParseXmlInteger(QStringView s, qint64 &v) { return NumberTextImpl::ParseInteger(s.utf16(), s.size(), v); }

bool TryParseXmlIntegerBytes(std::string_view s, qint64 &v)
{
    return NumberTextImpl::ParseInteger(s.data(), qsizetype(s.size()), v);
}

QString IntegerToXmlText(qint64 v)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

void AppendIntegerXmlText(QString &out, qint64 v)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(QLatin1String(buf, static_cast<qsizetype>(res.ptr - buf)));
}
