/*
 * Checks the conversion of floats and integers to XML text and back through four free functions:
 * FloatToXmlText, TryParseXmlFloat, IntegerToXmlText and TryParseXmlInteger. Fixed tables pin the
 * exact spelling and the accepted input, while a large generated set compares the float text with
 * the C library's own rounding to 15 digits. Normalised brings both spellings to a common form for
 * that comparison. The last test repeats the float conversions under a German default locale and
 * on four threads at once, since the results must depend on neither.
 */
#include "core/text/UnitNumberText.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <limits>
#include <thread>
#include <vector>

namespace TestNumberText {

struct FloatCase { double value; const char *text; };

TEST(NumberText, FloatTextsAreShortAndLocaleFree)
{
    // Plain notation runs from 0.0001 up to just below 1E15, and other non-zero values take an
    // exponent without plus sign or padding. The choice follows the rounded value:
    // 999999999999999.9 needs 16 digits, rounds to 1E15 and so leaves the plain range. Negative
    // zero loses its sign.
    const FloatCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.0, "-1"},
        {0.5, "0.5"},
        {40000.5, "40000.5"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {-0.00001, "-1E-5"},
        {1.5e15, "1.5E15"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.9, "1E15"},       // rounds up past the limit
        {0.1 + 0.2, "0.3"},                // 15 significant digits
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1e-300, "1E-300"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {100.0, "100"},
        {12.25, "12.25"},
        {-273.15, "-273.15"},
        {45657.5, "45657.5"},              // a date-time: days since 1899-12-30
        {0.000099999999999999995, "0.0001"}, // rounds into the plain range
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToXmlText(c.value), QString::fromLatin1(c.text)) << c.text;
    // The non-finite texts go one way: TryParseXmlFloat refuses "NAN" and "INF", as its own table
    // below shows.
    EXPECT_EQ(FloatToXmlText(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToXmlText(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FloatToXmlText(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(NumberText, FloatTextsReadBackToTheSameFifteenDigits)
{
    const double values[] = {0.1, 1e-5, 1.5e15, 3.14159265358979, -2.5e-7, 45657.123456789, 1e100};
    for (double v : values) {
        double back = 0;
        ASSERT_TRUE(TryParseXmlFloat(FloatToXmlText(v), back)) << v;
        // The double need not come back bit for bit, but its text must, so repeated saving and
        // loading does not drift. Rounding to 15 digits shifts a value by at most 5e-15 of its
        // size, which the tolerance of 1e-14 covers.
        EXPECT_EQ(FloatToXmlText(back), FloatToXmlText(v));
        EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
    }
}

// A number text as sign, digits without leading or trailing zeros and the
// power of ten of the last digit: "-0.00125", "-1.25E-3" and
// "-1.25000e-03" all give ("-125", -5).
std::pair<std::string, int> Normalised(const std::string &text)
{
    std::string digits;
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // Counts every digit behind the point, leading zeros included. "-0.00125" collects "000125"
    // with five such digits, so the scale starts at -5 and stripping the front zeros leaves it
    // there.
    int afterPoint = 0;
    bool point = false;
    for (; i < text.size() && text[i] != 'E' && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        digits += text[i];
        afterPoint += point ? 1 : 0;
    }
    // The exponent, or 0 when there is none, less the digits behind the point. For "-1.25000e-03"
    // this is -3 - 5 = -8, and dropping three trailing zeros below raises it to -5.
    int scale = (i < text.size() ? std::stoi(text.substr(i + 1)) : 0) - afterPoint;
    // With no non-zero digit the search gives npos, which is clamped to the size, so everything is
    // erased. Zero therefore has no digits and a scale that depends on its spelling, which is why
    // the caller skips zeros.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    return {(negative ? "-" : "") + digits, scale};
}

// The texts hold v rounded to 15 significant digits, compared with the C
// library's rounding over every kind of double: random bits, short
// decimals, the neighbours of powers of ten, subnormals and the extremes.
TEST(NumberText, FloatTextsAreTheFifteenDigitRounding)
{
    std::vector<double> values = {std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-324 * 3,
                                  2.2250738585072009e-308, 999999999999999.9, 0.000099999999999999995};
    // A fixed seed gives the same values on each run, so a failure can be repeated. It must not be
    // zero, because the shifts and xors below would then yield zero forever.
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 100000; ++i) {
        double bits = 0;
        const std::uint64_t r = next();
        // Copying the bytes turns a random bit pattern into a double without a numeric conversion,
        // so all exponents turn up, subnormals too. Patterns that mean infinity or NaN are dropped
        // by the next check.
        std::memcpy(&bits, &r, sizeof bits);
        if (std::isfinite(bits))
            values.push_back(bits);
        const int digits = 1 + int(next() % 17);
        // Builds a decimal of at most 17 digits with an exponent from -40 to 39, such as "123e-7".
        // Up to 15 digits must survive unchanged, while 16 or 17 force a rounding.
        const double shortDecimal =
            std::strtod((std::to_string(next() % 100000000000000000ull).substr(0, std::size_t(digits)) + "e" +
                         std::to_string(int(next() % 80) - 40))
                            .c_str(),
                        nullptr);
        values.push_back(i % 2 ? shortDecimal : -shortDecimal);
    }
    for (int e = -310; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        // Next to a power of ten, rounding can carry into a new digit and change the exponent.
        // 1e309 lies beyond the largest double and serves only as the upward direction.
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e309)})
            values.push_back(v);
    }
    for (double v : values) {
        if (v == 0)
            continue;
        char expected[64];
        // One digit before the point and 14 behind it make the 15 significant digits that
        // FloatToXmlText keeps.
        std::snprintf(expected, sizeof expected, "%.14e", v);
        ASSERT_EQ(Normalised(FloatToXmlText(v).toStdString()), Normalised(expected))
            << FloatToXmlText(v).toStdString() << " " << expected;
    }
}

struct ParseCase { const char *text; bool ok; double value; };

TEST(NumberText, FloatParsingAcceptsOnlyTheDocumentedForm)
{
    // Blanks around the number are accepted and one side of the point may be empty, but at least
    // one digit is needed, also after an "E". A value too large for a double, such as "1E400", is
    // refused and not turned into infinity.
    const ParseCase cases[] = {
        {"0.5", true, 0.5},
        {" 2.5 ", true, 2.5},
        {"1E-5", true, 1e-5},
        {"1e-5", true, 1e-5},
        {"1.5E15", true, 1.5e15},
        {"1E+3", true, 1000},
        {"-3", true, -3},
        {"+3", true, 3},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"  -0.25E2  ", true, -25},
        {"2,5", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"1.2.3", false, 0},
        {"1E", false, 0},
        {"1E+", false, 0},
        {"E5", false, 0},
        {"1 2", false, 0},
        {"12abc", false, 0},
        {"0x10", false, 0},
        {"NAN", false, 0},
        {"INF", false, 0},
        {"1E400", false, 0},
        {"--1", false, 0},
        {"\xef\xbc\x91", false, 0}, // full-width digit one
    };
    for (const auto &c : cases) {
        // A value that no case expects, so a write by a failed parse shows up.
        double v = -99;
        const bool ok = TryParseXmlFloat(QString::fromUtf8(c.text), v);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -99) << "failed parse must leave the target alone: " << c.text;
    }
}

struct IntCase { const char *text; bool ok; qint64 value; };

TEST(NumberText, IntegerParsingAcceptsOnlyDecimalDigits)
{
    // Unlike the float parser, this one takes leading blanks but refuses trailing ones. The limits
    // of qint64 are tested on both sides. 18446744073709551617 is 2^64 + 1, which would wrap round
    // to 1 if overflow went unnoticed.
    const IntCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"  42", true, 42},
        {"-7", true, -7},
        {"+7", true, 7},
        {"007", true, 7},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"18446744073709551617", false, 0},
        {"99999999999999999999", false, 0},
        {"1\xd9\xa3", false, 0}, // an Arabic-Indic digit
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"1.0", false, 0},
        {"1E3", false, 0},
        {"$1F", false, 0},
        {"0x1F", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"True", false, 0},
    };
    for (const auto &c : cases) {
        qint64 v = -99;
        EXPECT_EQ(TryParseXmlInteger(QString::fromUtf8(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
    EXPECT_EQ(IntegerToXmlText(0), "0");
    EXPECT_EQ(IntegerToXmlText(-1234), "-1234");
    // The smallest value has no positive counterpart in qint64, so a conversion that negates first
    // would overflow here.
    EXPECT_EQ(IntegerToXmlText(std::numeric_limits<qint64>::min()), "-9223372036854775808");
}

TEST(NumberText, IndependentOfTheDefaultLocaleAndSafeOnManyThreads)
{
    // A default-constructed QLocale takes on the current default, so it must be created before
    // setDefault to be of use for restoring it. The default is shared by the whole process and
    // would otherwise leak into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    double v = 0;
    EXPECT_TRUE(TryParseXmlFloat(u"1234.5", v));
    EXPECT_EQ(v, 1234.5);
    EXPECT_FALSE(TryParseXmlFloat(u"1234,5", v));
    EXPECT_EQ(FloatToXmlText(1234.5), "1234.5");

    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 2000; ++i) {
                // Each thread gets its own range: thread 1 starts at 2000 / 7. The values stay
                // below 1143, where 15 digits leave an error of at most 5e-12, well inside the
                // 1e-9 allowed.
                const double x = (t * 2000 + i) / 7.0;
                double back = 0;
                if (!TryParseXmlFloat(FloatToXmlText(x), back) || std::abs(back - x) > 1e-9)
                    ++failures;
            }
        });
    // Joining comes before the counter is read and before the old locale returns, so all
    // conversions run under the German default.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    QLocale::setDefault(saved);
}

} // namespace TestNumberText
