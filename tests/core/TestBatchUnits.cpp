// Vocabularies, units, rounding, report lengths, paper sizes and intervals.
#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitCommaText.h"
#include "core/text/UnitConversion.h"
#include "core/batch/UnitIntervalConvert.h"
#include "platform/UnitRounding.h"
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace TestBatchUnitsImpl {

// Switches the program-wide report units for one block and restores the former ones at its end, so
// that tests do not depend on the order they run in. It also takes an invalid unit, for tests of
// the functions that read the setting.
struct ReportUnitsScope
{
    explicit ReportUnitsScope(int unit) : FOld(ReportUnits()) { SetReportUnits(unit); }
    ~ReportUnitsScope() { SetReportUnits(FOld); }
    int FOld;
};

TEST(RoundHalfAway, RoundsThroughTenthsAwayFromZero)
{
    struct Case { long double x; int expected; };
    // Rounding goes to tenths first and then to a whole number: 2.45 becomes 2.5 and then 3, while
    // 2.44 becomes 2.4 and then 2. Negative values mirror this. The last case is the largest
    // 32-bit int, which must come through without overflow.
    const Case cases[] = {
        {2.5, 3}, {2.46, 3}, {2.45, 3}, {2.44, 2}, {-2.5, -3}, {-2.46, -3}, {-2.45, -3}, {-2.44, -2},
        {0.4, 0}, {0.44, 0}, {0.45, 1}, {0.0, 0}, {-0.4, 0}, {3.449, 3}, {3.45, 4}, {1e6 + 0.5, 1000001},
        {-1e6 - 0.5, -1000001}, {2147483647.0, 2147483647},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundHalfAway(c.x), c.expected) << double(c.x);
}

TEST(RoundHalfAway, UsesExtendedPrecisionOfItsArgument)
{
    // 1.45 as a double lies just below 1.45; in extended precision 10x + 5
    // stays below 19.5, so the value goes to 1. Plain double arithmetic
    // would give 2.
    EXPECT_EQ(RoundHalfAway(1.45), 1);
    // A value barely past the turning point does go up, so the 1 above comes from the binary form
    // of 1.45 and not from a turning point set too high.
    EXPECT_EQ(RoundHalfAway(1.4500000001), 2);
}

TEST(RoundHalfAway, WideFormSaturatesAndIgnoresNaN)
{
    // Beyond the 32-bit range, where the plain form could not hold the result.
    EXPECT_EQ(RoundHalfAwayWide(1e10L), 10000000000LL);
    EXPECT_EQ(RoundHalfAwayWide(std::nanl("")), 0);
    // Converting an out-of-range floating value to an integer is undefined in C++, so the function
    // has to clamp. The bounds are loose on purpose: the sign and a size beyond 9e17 are required,
    // not one exact limit.
    EXPECT_GT(RoundHalfAwayWide(1e30L), 900000000000000000LL);
    EXPECT_LT(RoundHalfAwayWide(-1e30L), -900000000000000000LL);
}

// The step counter gives the counts the extended-precision rounding gives,
// at every resolution, for values on and around halves of a step and the
// tenth below them (.45, where rounding through tenths turns), a few units
// of the last place either side, both signs, small and large.
TEST(StepCounter, CountsAsTheExtendedRoundingDoes)
{
    // A fixed seed, so that a failing value comes up again in the next run.
    std::mt19937_64 random(35);
    const double fractions[] = {0.5, 0.45, 0.05, 0.95, 0.55, 0.449, 0.451, 0.0, 0.25, 0.999};
    // Runs past 12 decimals on purpose: from 13 on the counter must refuse to count, and that
    // answer is compared too.
    for (int decimals = 0; decimals <= 14; ++decimals) {
        SCOPED_TRACE(decimals);
        const TStepCounter counter(decimals);
        const long double step = std::pow(10.0L, -static_cast<long double>(decimals));
        // The reference answer. It returns false where the counter must decline: 13 or more
        // decimals, a value that is not finite, or a count reaching 1e14 in either direction. In
        // the last case steps has already been written, so it means something only together with a
        // true result.
        const auto expected = [&](double shown, std::int64_t &steps) {
            if (decimals >= 13 || !std::isfinite(shown))
                return false;
            steps = RoundHalfAwayWide(shown / step);
            return steps > -100000000000000LL && steps < 100000000000000LL;
        };
        // Whole parts grow up to 10^15 steps, so the larger magnitudes fall on both sides of the
        // 1e14 bound and test accepting as well as refusing.
        for (int magnitude = 0; magnitude <= 15; ++magnitude) {
            std::uniform_int_distribution<std::int64_t> whole(0, std::int64_t(std::pow(10.0, magnitude)));
            for (int i = 0; i < 40; ++i) {
                const std::int64_t k = whole(random);
                for (const double fraction : fractions) {
                    // A whole number of steps plus a fraction, scaled to a shown value: k = 12
                    // with 0.45 at 2 decimals gives 0.1245, where rounding through tenths turns.
                    double v = (double(k) + fraction) / std::pow(10.0, decimals);
                    // Steps three doubles towards zero so that the next loop can walk up through
                    // seven neighbours, from three below the value to three above. Starting at 0
                    // it stays at 0 and walks the smallest positive doubles instead.
                    for (int ulps = 0; ulps < 3; ++ulps)
                        v = std::nextafter(v, 0.0);
                    for (int ulps = -3; ulps <= 3; ++ulps, v = std::nextafter(v, 1e300)) {
                        for (const double shown : {v, -v}) {
                            // The counts start at -1 and are compared only when the counter
                            // accepted the value, since a refusal promises nothing about the
                            // output.
                            std::int64_t ours = -1, theirs = -1;
                            const bool counted = counter.Count(shown, ours);
                            // Fatal, so the first mismatch ends the test instead of printing a
                            // failure for many thousands of values.
                            ASSERT_EQ(counted, expected(shown, theirs)) << shown;
                            if (counted)
                                ASSERT_EQ(ours, theirs) << shown;
                        }
                    }
                }
            }
        }
    }
    std::int64_t steps = 0;
    // A refusal, not a clamped count, is required for these. 1e300 is finite but far beyond the
    // range of steps.
    for (const double odd : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 1e300})
        EXPECT_FALSE(TStepCounter(2).Count(odd, steps)) << odd;
}

TEST(FormatFixed, RoundsDecimalDigitsHalfAway)
{
    struct Case { double v; int decimals; const char *expected; };
    // At 2 decimals 0.075 is 7.5 steps, which goes to 8 and prints as 0.08. A value that rounds to
    // zero loses its sign, a carry may add a digit as in 99.95, a negative number of decimals
    // prints as none, and 1e20 is written out without an exponent.
    const Case cases[] = {
        {2.5, 0, "3"}, {-2.5, 0, "-3"}, {0.125, 2, "0.13"}, {0.98, 2, "0.98"},
        // Counted in steps of the last shown decimal and rounded through tenths,
        // as the batch's shown values are: binary forms just below the half
        // still round away.
        {0.075, 2, "0.08"}, {-0.075, 2, "-0.08"}, {1.005, 2, "1.01"}, {2.675, 2, "2.68"}, {2.44, 0, "2"},
        {0.0744, 2, "0.07"}, {999999.995, 2, "1000000.00"}, {123456789012.345, 3, "123456789012.345"},
        {99.95, 1, "100.0"}, {-0.004, 2, "0.00"}, {1234567.0, 0, "1234567"}, {1.5e-7, 3, "0.000"},
        {0.0, 3, "0.000"}, {12.0, -1, "12"}, {1e20, 1, "100000000000000000000.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFixed(c.v, c.decimals), QString::fromLatin1(c.expected)) << c.v;
    // The separator is a point unless the caller passes another. 2.25 is 22.5 steps of a tenth and
    // goes to 23.
    EXPECT_EQ(FormatFixed(2.25, 1, QLatin1Char(',')), QStringLiteral("2,3"));

    // A batch's reading, limit and spread show as the helper shows the value.
    TBatchItem b;
    // This type converts no units, so the stored value is the shown one and the two formatters can
    // be compared directly.
    b.BatchType = btMiscellaneous;
    b.BatchResolution = 2;
    // The batch may write a decimal comma, so commas are turned into points before comparing with
    // the helper's default.
    for (double v : {0.075, 0.125, 1.005, -2.675, 0.0749, 12.5})
        EXPECT_EQ(b.FormatReading(v).replace(QLatin1Char(','), QLatin1Char('.')), FormatFixed(v, 2)) << v;
    EXPECT_EQ(b.FormatSpread(0.075).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("0.08"));
}

TEST(Vocabulary, NamesOfCodes)
{
    EXPECT_EQ(MeasureTypeName(0), "Normal");
    EXPECT_EQ(MeasureTypeName(3), "PSPC");
    // The number of readings is added for the counted average; for type 1 the same argument is
    // ignored.
    EXPECT_EQ(MeasureTypeCaption(2, 5), "Counted Average (5)");
    EXPECT_EQ(MeasureTypeCaption(1, 5), "Average");
    EXPECT_EQ(CalibrationMethodName(9), "Australian");
    EXPECT_EQ(BatchTypeName(6), "Apperance");
    EXPECT_EQ(BatchTypeName(13), "Specific Humidity");
    // Compared by code point: U+00B5 is the micro sign, which looks like the Greek letter mu but
    // is not equal to it.
    EXPECT_EQ(UnitShortName(0), QString::fromUtf8("\u00B5m"));
    EXPECT_EQ(UnitShortName(6), QString::fromUtf8("\u00BA" "F"));
    EXPECT_EQ(UnitLongName(7), "Grains per Pound Moisture");
    // Codes outside the tables give an empty text and do not throw, unlike the unit conversions.
    for (int bad : {-1, 99})
        EXPECT_TRUE(BatchTypeName(bad).isEmpty() && UnitShortName(bad).isEmpty() && MeasureTypeName(bad).isEmpty());
}

TEST(Vocabulary, StandardUnitsAndCompatibility)
{
    // Indexed by batch type code. Types marked false take their units from the miscellaneous
    // lists.
    const bool standard[BatchTypeCount] = {false, false, true, true, true, true, false,
                                           false, false, false, true, true, true, true};
    for (int t = 0; t < BatchTypeCount; ++t)
        EXPECT_EQ(BatchTypeHasStandardUnits(t), standard[t]) << t;
    // Units with the same group number measure the same kind of quantity: 0 to 4 are lengths, 5
    // and 6 temperatures. The loops try each ordered pair, so the relation is also checked for
    // symmetry and for a unit against itself.
    const int group[BatchUnitCount] = {0, 0, 0, 0, 0, 1, 1, 2, 2};
    for (int a = 0; a < BatchUnitCount; ++a)
        for (int b = 0; b < BatchUnitCount; ++b)
            EXPECT_EQ(UnitsCompatible(a, b), group[a] == group[b]) << a << "," << b;
    // An invalid unit is compatible with nothing; the answer is false and not an exception.
    EXPECT_FALSE(UnitsCompatible(0, 9));
    const int decimals[BatchUnitCount] = {1, 3, 2, 2, 4, 1, 1, 1, 2};
    for (int u = 0; u < BatchUnitCount; ++u)
        EXPECT_EQ(UnitDefaultResolution(u), decimals[u]);
}

TEST(Vocabulary, MiscUnits)
{
    // The first argument is the batch type, the second a position in its list counted from 0. An
    // entry may have a short name alone, as "sec" does.
    EXPECT_EQ(MiscUnitShortName(0, 0), "sec");
    EXPECT_EQ(MiscUnitLongName(0, 3), "");
    EXPECT_EQ(MiscUnitShortName(0, 14), "m");
    EXPECT_EQ(MiscUnitLongName(0, 14), "Metre");
    EXPECT_EQ(MiscUnitShortName(8, 3), "%RH");
    EXPECT_EQ(MiscUnitLongName(8, 3), "Relative Humidity");
    EXPECT_EQ(MiscUnitShortName(7, 0), QString::fromUtf8("ugcm\u00B2"));
    // Type 3 has standard units and so no miscellaneous list. For type 0 the list has 15 entries,
    // which makes position 15 the first one past its end.
    EXPECT_TRUE(MiscUnitsShortText(3).isEmpty());
    EXPECT_TRUE(MiscUnitShortName(3, 0).isEmpty());
    EXPECT_TRUE(MiscUnitShortName(0, 15).isEmpty());

    const QStringList list9 = CommaTextToList(MiscUnitsList(9, false));
    // Fatal, because the lines below index up to 7 and must not run on a shorter list.
    ASSERT_EQ(list9.size(), 8);
    EXPECT_EQ(list9[0], "BS/ISO/DIN");
    EXPECT_EQ(list9[1], "ASTM (B)");
    EXPECT_EQ(list9[7], "Kilo Newtons (kN)");
    const QStringList sorted6 = CommaTextToList(MiscUnitsList(6, true));
    EXPECT_EQ(sorted6, QStringList({QString::fromUtf8("Degrees (\u00BA)"), "Gloss Units (GU)"}));
    const QStringList list0 = CommaTextToList(MiscUnitsList(0, true));
    EXPECT_EQ(list0.size(), 15);
    // Order is by the locale and without regard to case, so the check folds case in the same way;
    // a plain comparison of code units would put capitals before small letters.
    EXPECT_TRUE(std::is_sorted(list0.begin(), list0.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    }));
}

TEST(Vocabulary, SplitUnitCaption)
{
    struct Case { const char *caption, *longName, *shortName; };
    // Without a complete pair of brackets the whole caption becomes the short name and the long
    // one stays empty, as for "sec" and "Only (open". When the closing bracket comes before the
    // opening one, the text is still cut at the opening one and the short name is empty.
    const Case cases[] = {
        {"Relative Humidity (%RH)", "Relative Humidity", "%RH"},
        {"sec", "", "sec"},
        {"(x)", "", "x"},
        {"odd ) (", "odd )", ""},
        {"Only (open", "", "Only (open"},
    };
    for (const Case &c : cases) {
        QString l, s;
        SplitUnitCaption(QString::fromUtf8(c.caption), l, s);
        EXPECT_EQ(l, QString::fromUtf8(c.longName)) << c.caption;
        EXPECT_EQ(s, QString::fromUtf8(c.shortName)) << c.caption;
    }
}

TEST(CommaText, ReadsAsTheWindowsProgram)
{
    struct Case { const char *text; QStringList items; };
    // An empty or blank text has no items, while a pair of quotes is one empty item. Blanks
    // separate like commas, but blanks around a comma add nothing. A trailing comma adds an empty
    // item, a closing quote ends its item even without a separator, and an unclosed one takes the
    // rest of the text, commas included.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"\"\"", {""}},
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"\"a b\", \"c\"", {"a b", "c"}},
        {"\"x\"\"y\", \"\", z", {"x\"y", "", "z"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"unclosed, item", {"unclosed, item"}},
        {"\"1\",  \"2\"  ,\"3\"", {"1", "2", "3"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommaTextToList(QString::fromUtf8(c.text)), c.items) << c.text;
}

TEST(CommaText, WritesQuotedOnlyWhereNeeded)
{
    EXPECT_EQ(ListToCommaText({}), "");
    // A lone empty item needs its quotes, because an empty text would read back as no items at
    // all.
    EXPECT_EQ(ListToCommaText({""}), "\"\"");
    // Here the empty item follows others, so the trailing comma is enough to bring it back.
    EXPECT_EQ(ListToCommaText({"a", "b c", "d,e", "f\"g", ""}), "a,\"b c\",\"d,e\",\"f\"\"g\",");
    // Reading back what was written must give the same list, including blanks at the start of an
    // item and quotes inside one.
    for (const QStringList &items : {QStringList{"x"}, QStringList{"a b", "", "q\"\"", " lead"}})
        EXPECT_EQ(CommaTextToList(ListToCommaText(items)), items);
}

TEST(BatchUnits, DisplayAndStoredValues)
{
    struct Case { int unit; bool noOffset; double stored; double shown; };
    // Lengths are stored in millimetres and temperatures in degrees Celsius. -40 is where both
    // temperature scales meet, which tests factor and offset together: -40 x 1.8 + 32 = -40. With
    // noOffset the 32 is left out, so 10 shows as 18.
    const Case cases[] = {
        {0, false, 0.025, 25.0},        {1, false, 1.5, 1.5},
        {2, false, 0.0254, 1.0},        {3, false, 0.0254, 1.0},
        {4, false, 25.4, 1.0},          {5, false, 20.0, 20.0},
        {6, false, 20.0, 68.0},         {6, false, -40.0, -40.0},
        {6, true, 10.0, 18.0},          {7, false, 1.0, 1.0 / 0.0648 / 2.20462},
        {8, false, 3.5, 3.5},
    };
    for (const Case &c : cases) {
        TBatchItem b;
        b.BatchType = btCoating;
        b.BatchUnits = std::uint8_t(c.unit);
        b.NoOffsetColumn = c.noOffset;
        // Both directions are checked on the same pair, so the two conversions must be inverses of
        // each other.
        EXPECT_NEAR(b.ToDisplayUnits(c.stored), c.shown, 1e-9) << c.unit;
        EXPECT_NEAR(b.FromDisplayUnits(c.shown), c.stored, 1e-9) << c.unit;
    }
    TBatchItem f;
    f.BatchType = btClimaticTemperature;
    f.BatchUnits = buFahrenheit;
    // A difference between temperatures takes the factor without the offset: 10 gives 18, where a
    // temperature of 10 ºC would show as 50.
    EXPECT_DOUBLE_EQ(f.ToDisplayUnitsDelta(10.0), 18.0);
    EXPECT_DOUBLE_EQ(f.FromDisplayUnits(68.0), 20.0);
    EXPECT_DOUBLE_EQ(ConvertToBaseUnits(buFahrenheit, 68.0), 20.0);
    EXPECT_DOUBLE_EQ(ConvertToBaseUnits(buMicrons, 25.0), 0.025);
    EXPECT_THROW(ConvertToBaseUnits(9, 1.0), EBatchUnitError);
}

TEST(BatchUnits, ManyValuesAtOnceAreShownAsEachAlone)
{
    // Every unit, with and without the Fahrenheit offset, over values whose
    // conversion rounds in the last bit: the bulk form gives the very same
    // doubles as one value at a time.
    std::vector<double> stored = {0, -0.0, 1, -40, 0.025, 0.0254, 25.4, 1e-300, 123456.789, -3.3e7};
    for (int i = 1; i < 400; ++i)
        stored.push_back(i * 0.000731 - 0.1);
    // One type converts by unit and the other passes values through, so both paths of the bulk
    // form are compared.
    for (std::uint8_t batchType : {std::uint8_t(btCoating), std::uint8_t(btMiscellaneous)})
        for (int unit = 0; unit <= 8; ++unit)
            for (bool noOffset : {false, true}) {
                TBatchItem b;
                b.BatchType = batchType;
                b.BatchUnits = std::uint8_t(unit);
                b.NoOffsetColumn = noOffset;
                // The bulk form overwrites its buffer, so it works on a copy and the stored values
                // remain for the comparison.
                std::vector<double> shown = stored;
                b.ToDisplayUnits(shown.data(), shown.size());
                // Comparing the bits is stricter than ==, which would take -0.0 and 0.0 as equal
                // and hide a lost sign.
                for (size_t i = 0; i < stored.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(shown[i]), std::bit_cast<std::uint64_t>(b.ToDisplayUnits(stored[i])))
                        << "type " << int(batchType) << " unit " << unit << " noOffset " << noOffset << " value " << stored[i];
            }
    TBatchItem b;
    b.BatchType = btCoating;
    b.BatchUnits = 9;
    double one = 1;
    EXPECT_THROW(b.ToDisplayUnits(&one, 1), EBatchUnitError);
    // With no values the invalid unit is not reported and the null pointer is not touched, so an
    // empty batch needs no special treatment by the caller.
    EXPECT_NO_THROW(b.ToDisplayUnits(nullptr, 0));
}

TEST(BatchUnits, InvalidUnitRaisesOnlyWithStandardUnits)
{
    TBatchItem b;
    b.BatchType = btCoating;
    b.BatchUnits = 9;
    EXPECT_THROW(b.ToDisplayUnits(1.0), EBatchUnitError);
    EXPECT_THROW(b.ToDisplayUnitsDelta(1.0), EBatchUnitError);
    EXPECT_THROW(b.FromDisplayUnits(1.0), EBatchUnitError);
    // The EXPECT_THROW lines above already require the exception, so this block checks just its
    // text.
    try {
        b.ToDisplayUnits(1.0);
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid Batch Unit");
    }
    // The unit is still 9, but a type without standard units never looks at it.
    b.BatchType = btMiscellaneous;
    EXPECT_EQ(b.ToDisplayUnits(1.25), 1.25);
}

TEST(BatchUnits, ShownTextsAndFormats)
{
    TBatchItem b;
    b.BatchType = btCoating;
    b.BatchUnits = buMils;
    b.BatchResolution = 2;
    EXPECT_NEAR(b.ToDisplayUnits(0.025), 0.984251968503937, 1e-12);
    EXPECT_EQ(b.FormatReading(0.025).replace(QLatin1Char(','), QLatin1Char('.')), "0.98");
    EXPECT_EQ(b.GetReadingFormat(), "%.2f");
    EXPECT_EQ(b.GetStatisticFormat(), "%.2f");
    EXPECT_EQ(b.GetUnitsCaption(), "mils (mils)");
    EXPECT_EQ(b.DefaultResolution(), 2);

    // A spread is not rounded to the resolution before formatting.
    b.BatchUnits = buMicrons;
    b.BatchResolution = 0;
    // 0.0125 mm is 12.5 µm and shows as 13 without decimals; the spread of 0.0004 mm is 0.4 µm and
    // shows as 0.
    EXPECT_EQ(b.FormatReading(0.0125), "13");
    EXPECT_EQ(b.FormatSpread(0.0004), "0");

    TBatchItem misc;
    misc.BatchType = btMiscellaneous;
    // Set to show that it has no effect: for this type the conversions leave 12.5 alone and the
    // unit text comes from BatchMiscUnits.
    misc.BatchUnits = buFahrenheit;
    misc.BatchMiscUnits = "sec";
    EXPECT_EQ(misc.ToDisplayUnits(12.5), 12.5);
    EXPECT_EQ(misc.FromDisplayUnits(12.5), 12.5);
    EXPECT_EQ(misc.GetUnitsShort(), "sec");
    // Without a description the caption is the short text alone, with no brackets around it; the
    // description set below brings them in.
    EXPECT_EQ(misc.GetUnitsCaption(), "sec");
    EXPECT_EQ(misc.DefaultResolution(), 3);
    misc.BatchMiscUnitsDesc = "Seconds";
    EXPECT_EQ(misc.GetUnitsCaption(), "Seconds (sec)");
}

TEST(BatchUnits, RoundToResolution)
{
    TBatchItem b;
    struct Case { int resolution; double shown; double rounded; };
    // The input is already in display units, so no conversion takes part. A negative resolution
    // rounds left of the decimal point: at -1, 125 is 12.5 tens, goes to 13 and gives 130.
    const Case cases[] = {{1, 9.96, 10.0}, {1, 9.94, 9.9}, {2, 0.984251968, 0.98}, {0, 2.5, 3.0},
                          {-1, 125.0, 130.0}, {3, -0.0005, -0.001}};
    for (const Case &c : cases) {
        b.BatchResolution = c.resolution;
        EXPECT_NEAR(b.RoundToResolution(c.shown), c.rounded, 1e-12) << c.shown;
    }
}

TEST(ReportLengths, MetricAndImperial)
{
    {
        // Each setting has its own block, so its scope has restored the former units before the
        // next one starts.
        ReportUnitsScope metric(0);
        EXPECT_EQ(MmToReportUnits(25.4), 25.4);
        EXPECT_EQ(MmToReportLargeUnits(2500.0), 2.5);
        EXPECT_EQ(ReportLargeUnitsToMm(2.5), 2500.0);
        EXPECT_EQ(FormatReportLength(12.5), "13");
        EXPECT_EQ(FormatReportLargeLength(1234.0), "1.23");
        EXPECT_EQ(ReportUnitName(), "mm");
        EXPECT_EQ(ReportLargeUnitName(), "m");
        EXPECT_EQ(ReportUnitStep(), 10.0);
        // The codes are those of the paper table: FindPaperSize gives 4 for 210 x 297 mm and 8 for
        // 215.9 x 279.4 mm.
        EXPECT_EQ(DefaultPaperSize(), 4);
        EXPECT_EQ(ReportLengthFormat(), "%.0f");
    }
    {
        ReportUnitsScope imperial(1);
        EXPECT_DOUBLE_EQ(MmToReportUnits(50.8), 2.0);
        EXPECT_DOUBLE_EQ(ReportUnitsToMm(2.0), 50.8);
        EXPECT_DOUBLE_EQ(MmToReportLargeUnits(304.8), 1.0);
        EXPECT_DOUBLE_EQ(ReportLargeUnitsToMm(1.0), 304.8);
        EXPECT_EQ(FormatReportLength(25.4), "1.00");
        EXPECT_EQ(ReportUnitName(), "in");
        EXPECT_EQ(ReportLargeUnitName(), "ft");
        EXPECT_EQ(DefaultPaperSize(), 8);
        EXPECT_EQ(ReportLengthFormat(), "%.2f");
    }
    // Setting an unknown unit does not throw; the functions that use it do. The destructor
    // restores a usable setting afterwards.
    ReportUnitsScope invalid(2);
    EXPECT_THROW(MmToReportUnits(1.0), Exception);
    EXPECT_THROW(ReportLargeLengthFormat(), Exception);
    EXPECT_THROW(SnapToReportGrid(1.0), Exception);
}

TEST(ReportLengths, SnapToGrid)
{
    struct Case { int unit; double mm; double snapped; };
    // Snapping goes away from zero and not to the nearest line: 11 mm becomes 15. Being 0.4 mm
    // past a line is not enough to reach the next, so 15.4 gives 15. In inches, 28 mm is about
    // 1.10 in and goes to 1.2 in, which is 30.48 mm.
    const Case cases[] = {
        {0, 10.0, 10.0}, {0, 11.0, 15.0}, {0, 12.0, 15.0}, {0, -12.0, -15.0}, {0, 3.0, 5.0}, {0, 0.0, 0.0},
        {0, 14.6, 15.0}, {0, 15.4, 15.0},
        {1, 25.4, 25.4}, {1, 30.0, 30.48}, {1, 28.0, 30.48}, {1, -28.0, -30.48}, {1, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        ReportUnitsScope scope(c.unit);
        EXPECT_NEAR(SnapToReportGrid(c.mm), c.snapped, 1e-9) << c.unit << " " << c.mm;
    }
}

// A printer at 600 pixels per inch whose width and height swap with the orientation, as seen by
// code that asks for the physical page. 4960 pixels are 4960 / 600 x 25.4, about 210 mm. The
// fields are public so that a test can change them after handing the object over.
class FakePrinter : public IPrinterInfo
{
public:
    int Count = 1;
    int Orient = 0;
    int PrinterCount() const override { return Count; }
    int Orientation() const override { return Orient; }
    double PhysicalWidth() const override { return Orient == 0 ? 4960 : 7016; }
    double PhysicalHeight() const override { return Orient == 0 ? 7016 : 4960; }
    double PixelsPerInchX() const override { return 600; }
    double PixelsPerInchY() const override { return 600; }
};

TEST(PaperSizes, TableAndPrinter)
{
    // Sizes are in tenths of a millimetre and match in either order, so a landscape page finds the
    // same paper. An unknown size gives 0.
    EXPECT_EQ(FindPaperSize(2970, 2100), 4);
    EXPECT_EQ(FindPaperSize(2100, 2970), 4);
    EXPECT_EQ(FindPaperSize(2159, 2794), 8);
    EXPECT_EQ(FindPaperSize(1000, 1000), 0);
    EXPECT_EQ(FindPaperSize(-1, -1), 0); // Custom comes first
    EXPECT_EQ(PaperSizeName(9), "Tabloid");

    // With no printer the paper is the default one for the report units, here 215.9 x 279.4 mm.
    // PageWidthMm(true) asks for landscape and so returns the longer side.
    SetPrinterInfo(nullptr);
    {
        ReportUnitsScope imperial(1);
        EXPECT_DOUBLE_EQ(PrinterPaperWidthMm(), 215.9);
        EXPECT_DOUBLE_EQ(PrinterPaperHeightMm(), 279.4);
        EXPECT_DOUBLE_EQ(PageWidthMm(true), 279.4);
        EXPECT_EQ(PrinterOrientation(), 0);
    }
    // The test keeps its own shared pointer, so changes to Orient and Count below reach the object
    // that is already registered.
    auto printer = std::make_shared<FakePrinter>();
    SetPrinterInfo(printer);
    EXPECT_NEAR(PrinterPaperWidthMm(), 4960 / 600.0 * 25.4, 1e-9);
    EXPECT_NEAR(PrinterPaperHeightMm(), 7016 / 600.0 * 25.4, 1e-9);
    printer->Orient = 1;
    EXPECT_EQ(PrinterOrientation(), 1);
    EXPECT_NEAR(PrinterPaperWidthMm(), 4960 / 600.0 * 25.4, 1e-9); // still portrait terms
    EXPECT_NEAR(PageWidthMm(true), 7016 / 600.0 * 25.4, 1e-9);
    // A count of zero is treated like no printer at all: the default metric paper is used and the
    // orientation is 0, although Orient is still 1.
    printer->Count = 0;
    {
        ReportUnitsScope metric(0);
        EXPECT_DOUBLE_EQ(PrinterPaperWidthMm(), 210.0);
        EXPECT_EQ(PrinterOrientation(), 0);
    }
    // The printer is program-wide, so it is removed again; otherwise later tests would measure
    // this one's paper.
    SetPrinterInfo(nullptr);
}

TEST(Intervals, UnitsAndMilliseconds)
{
    EXPECT_EQ(IntervalUnitName(0), "Seconds");
    EXPECT_EQ(IntervalUnitName(3), "Days");
    const std::int64_t ms[IntervalUnitCount] = {1000, 60000, 3600000, 86400000};
    for (int u = 0; u < IntervalUnitCount; ++u)
        EXPECT_EQ(IntervalToMilliseconds(1, u), ms[u]);
    // 999 days are 999 x 86400000 ms, about 40 times what a 32-bit int can hold, so the product
    // must be formed in 64 bits.
    EXPECT_EQ(IntervalToMilliseconds(999, 3), 86313600000LL);
}

} // namespace
