// Value texts of the typed columns and their display patterns.
#include "tests/controls/GridTestSupport.h"
#include "controls/UnitGridFormat.h"

#include <gtest/gtest.h>

namespace GridFormatTest {

// Checks how typed text becomes numbers and dates, how values turn back into text and how display
// patterns format them. No grid or window is involved. Each conversion gets an explicit locale, so
// the results do not depend on the regional settings of the machine. The parsers return success
// and fill an output argument, which is compared only for accepted input.
TEST(GridFormat, NumberTextsInTheUsersFormat)
{
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case
    {
        QString Text;
        const QLocale *Locale;
        bool Ok;
        QString Back;
    };
    // The decimal separator must be the locale's own, so "2,5" is refused for the UK and accepted
    // for Germany. Group separators are refused on input, as "1.000,5" shows. Output keeps 15
    // significant digits, which rounds the last case.
    const std::vector<Case> cases = {
        {"007.50", &uk, true, "7.5"},   {" -3 ", &uk, true, "-3"},     {"1e20", &uk, true, "1E20"},
        {"2,5", &uk, false, ""},        {"2,5", &de, true, "2,5"},     {"2.5", &de, false, ""},
        {"1.000,5", &de, false, ""},    {".5", &uk, true, "0.5"},      {"5.", &uk, true, "5"},
        {"e5", &uk, false, ""},         {"1e", &uk, false, ""},        {"", &uk, false, ""},
        {"0.1", &uk, true, "0.1"},      {"123456789012345678", &uk, true, "1.23456789012346E17"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        double v = 0;
        EXPECT_EQ(GridTextToFloat(c.Text, v, *c.Locale), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(GridFloatToText(v, *c.Locale), c.Back);
        }
    }
}

TEST(GridFormat, DatesInTheOrderOfTheShortFormat)
{
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QDate d;
    // The same text gives 3 April in the UK and 4 March in the United States.
    ASSERT_TRUE(GridTextToDate(QStringLiteral("3/4/2025"), d, uk));
    EXPECT_EQ(d, QDate(2025, 4, 3));
    ASSERT_TRUE(GridTextToDate(QStringLiteral("3/4/2025"), d, us));
    EXPECT_EQ(d, QDate(2025, 3, 4));
    ASSERT_TRUE(GridTextToDate(QStringLiteral("31-12-99"), d, uk));
    EXPECT_EQ(d.month(), 12);
    // Only the last two digits are compared, which leaves the century of a two-digit year open.
    EXPECT_EQ(d.year() % 100, 99);
    EXPECT_FALSE(GridTextToDate(QStringLiteral("30/2/2025"), d, uk));
    EXPECT_FALSE(GridTextToDate(QStringLiteral("x"), d, uk));
    EXPECT_FALSE(GridTextToDate(QStringLiteral("1/2/3/4"), d, uk));
    EXPECT_EQ(GridDateToText(QDate(2026, 3, 14), uk), QStringLiteral("14/03/2026"));
    QDateTime dt;
    ASSERT_TRUE(GridTextToDateTime(QStringLiteral("14/03/2026 09:05"), dt, uk));
    EXPECT_EQ(dt, QDateTime(QDate(2026, 3, 14), QTime(9, 5)));
    EXPECT_FALSE(GridTextToDateTime(QStringLiteral("14/03/2026 25:00"), dt, uk));
}

TEST(GridFormat, DisplayPatterns)
{
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    struct Case
    {
        QString Pattern;
        double Value;
        QString Expected;
    };
    // Halves round away from zero in decimal terms: 0.075 gives 0.08 although its binary value
    // lies slightly below. Semicolons separate the patterns for positive, negative and zero
    // values, and a negative pattern shows no minus sign of its own.
    const std::vector<Case> numbers = {
        {"0.00", 7.5, "7.50"},          {"0.0", 98.75, "98.8"},         {"#,##0.0", 1234567.25, "1,234,567.3"},
        {"0.##", 2.5, "2.5"},           {"0.##", 2, "2"},               {"000", 7, "007"},
        {"#.00", 0.5, ".50"},           {"0.0", -1.25, "-1.3"},         {"0.0;(0.0)", -1.5, "(1.5)"},
        {"0.0;;'zero'", 0, "zero"},     {"0.00", 0.075, "0.08"},        {"0.00", -0.075, "-0.08"},     {"'Depth: '0.0' mm'", 3, "Depth: 3.0 mm"},
    };
    for (const Case &c : numbers)
        EXPECT_EQ(GridFormatFloat(c.Pattern, c.Value, uk), c.Expected) << c.Pattern.toStdString();
    // The meaning of mm depends on its place: month in a date, minutes after hh. nn is minutes,
    // and am/pm turns hour 14 into 2.
    const QDateTime dt(QDate(2026, 3, 4), QTime(14, 7, 9));
    EXPECT_EQ(GridFormatDateTime(QStringLiteral("dd/mm/yyyy"), dt, uk), QStringLiteral("04/03/2026"));
    EXPECT_EQ(GridFormatDateTime(QStringLiteral("d mmm yy hh:mm"), dt, uk), QStringLiteral("4 Mar 26 14:07"));
    EXPECT_EQ(GridFormatDateTime(QStringLiteral("h:nn:ss am/pm"), dt, uk), QStringLiteral("2:07:09 pm"));
    EXPECT_EQ(GridFormatDateTime(QStringLiteral("dddd 'the' d"), dt, uk), QStringLiteral("Wednesday the 4"));
}

} // namespace GridFormatTest
