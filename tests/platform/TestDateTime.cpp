/*
 * Checks date values held as a double: the whole part counts days from 30 December 1899 and the
 * fraction is the time of day. Encoding and decoding are compared with a table of known values and
 * with QDate's calendar, and invalid fields must be refused, by false from the Try functions and
 * by EConvertError from the others. The last test covers the packed DOS form, which has a smaller
 * range and coarser seconds.
 */
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"

#include <gtest/gtest.h>

#include <vector>

namespace TestDateTime {

TEST(DateTime, EncodesKnownMomentsAndDecodesThemBack)
{
    struct Case { int Y, M, D, h, m, s, ms; double Value; };
    // 07:08:09 is 25689 of the day's 86400 seconds, which gives the fraction .297326 in
    // 39877.297326.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1899, 12, 29, 6, 0, 0, 0, -1.25}, // before day 0 the fraction still counts forwards
        {2009, 3, 5, 7, 8, 9, 0, 39877.297326388885},
        {2026, 12, 17, 23, 59, 59, 999, 46373.99999998843},
        {2000, 2, 29, 12, 0, 0, 0, 36585.5},
    };
    for (const Case &c : cases) {
        const TDateTime v = EncodeDateTime(c.Y, c.M, c.D, c.h, c.m, c.s, c.ms);
        // 1e-9 of a day is about 0.09 ms, so an error of one millisecond would still show.
        EXPECT_NEAR(v, c.Value, 1e-9) << c.Y << '-' << c.M << '-' << c.D;
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(v, y, mo, d, h, mi, s, ms);
        EXPECT_EQ(QList<int>({y, mo, d, h, mi, s, ms}), QList<int>({c.Y, c.M, c.D, c.h, c.m, c.s, c.ms}))
            << c.Value;
        const QDateTime q = DateTimeToQDateTime(v);
        EXPECT_EQ(q.date(), QDate(c.Y, c.M, c.D));
        EXPECT_EQ(q.time(), QTime(c.h, c.m, c.s, c.ms));
        EXPECT_NEAR(QDateTimeToDateTime(q), c.Value, 1e-9);
    }
}

TEST(DateTime, RoundingUpToMidnightMovesToTheNextDay)
{
    // 0.4 ms before midnight rounds to the next day, for either sign.
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(1.0 - 0.0004 / MSecsPerDay, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(QDate(y, mo, d), QDate(1899, 12, 31));
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(0, 0));
    // The value lies just above -2: day -1 (29 December) with a time that rounds to 24:00, so the
    // date moves forward to the 30th, not back to the 28th.
    DecodeDateTime(-1.0 - (1.0 - 0.0004 / MSecsPerDay), y, mo, d, h, mi, s, ms);
    EXPECT_EQ(QDate(y, mo, d), QDate(1899, 12, 30));
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(0, 0));
}

TEST(DateTime, InvalidFieldsRaiseConvertError)
{
    TDateTime v = 0;
    EXPECT_FALSE(TryEncodeDate(2009, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
    EXPECT_THROW(EncodeDate(2009, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDateTime(2009, 1, 1, 7, 61, 0, 0), EConvertError);
    EXPECT_FALSE(DateTimeToQDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
}

// Dates are counted by arithmetic; QDate's calendar is the measure, over
// every day of four centuries, a stride through years 1 to 9999, the
// edges of that range and the days beyond it.
TEST(DateTime, DayNumbersAgreeWithQDateOverTheWholeRange)
{
    const QDate epoch(1899, 12, 30), first(1, 1, 1), last(9999, 12, 31);
    std::vector<qint64> days;
    for (qint64 d = epoch.daysTo(QDate(1800, 1, 1)); d <= epoch.daysTo(QDate(2200, 1, 1)); ++d)
        days.push_back(d);
    for (qint64 d = epoch.daysTo(first) - 400; d <= epoch.daysTo(last) + 400; d += 37)
        days.push_back(d);
    for (const QDate edge : {first, last})
        for (qint64 d = epoch.daysTo(edge) - 3; d <= epoch.daysTo(edge) + 3; ++d)
            days.push_back(d);
    for (const qint64 d : days) {
        const QDate q = epoch.addDays(d);
        int y, mo, dd, h, mi, s, ms;
        // Noon of day d. The fraction points away from zero on negative days: noon of day -1 is
        // -1.5, while -0.5 would be noon of day 0.
        DecodeDateTime(double(d) + (d < 0 ? -0.5 : 0.5), y, mo, dd, h, mi, s, ms);
        ASSERT_EQ(QDate(y, mo, dd), q) << d;
        ASSERT_EQ(h, 12) << d;
        TDateTime v = 0;
        // QDate has no year 0: the day before 1 January of year 1 is in year -1, and must be
        // refused.
        const bool inRange = q.year() >= 1 && q.year() <= 9999;
        ASSERT_EQ(TryEncodeDate(q.year(), q.month(), q.day(), v), inRange) << d;
        if (inRange)
            ASSERT_EQ(v, double(d)) << d;
    }
    // Fields that name no day, around the month ends and leap days.
    struct Bad { int Y, M, D; };
    // 1900 and 2100 are divisible by 100 but not by 400, so they have no 29 February; 2000, tested
    // below, has one.
    for (const Bad b : {Bad{2100, 2, 29}, Bad{1900, 2, 29}, Bad{2023, 4, 31}, Bad{2023, 0, 1},
                        Bad{2023, 13, 1}, Bad{2023, 1, 0}, Bad{2023, 12, 32}, Bad{10000, 1, 1}, Bad{-1, 1, 1}}) {
        TDateTime v = 0;
        EXPECT_FALSE(TryEncodeDate(b.Y, b.M, b.D, v)) << b.Y << '-' << b.M << '-' << b.D;
    }
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
}

TEST(DosDateTime, PacksLocalTimeAndClampsOutsideItsRange)
{
    const QDateTime t(QDate(2009, 3, 5), QTime(7, 8, 9), Qt::LocalTime);
    const std::int32_t dos = QDateTimeToDosDateTime(t);
    // The upper half holds year - 1980, month and day, the lower one hour, minute and seconds / 2:
    // 2009 gives 29, and 9 seconds give 4.
    EXPECT_EQ(static_cast<std::uint32_t>(dos), ((29u << 9 | 3u << 5 | 5u) << 16) | (7u << 11 | 8u << 5 | 4u));
    // Two-second resolution.
    EXPECT_EQ(DosDateTimeToQDateTime(dos), QDateTime(QDate(2009, 3, 5), QTime(7, 8, 8), Qt::LocalTime));

    EXPECT_EQ(DosDateTimeToQDateTime(QDateTimeToDosDateTime(
                  QDateTime(QDate(1975, 6, 1), QTime(12, 0), Qt::LocalTime))),
              QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime));
    // Seven bits for the year end at 1980 + 127 = 2107, and the last step of two seconds is 58.
    EXPECT_EQ(DosDateTimeToQDateTime(QDateTimeToDosDateTime(
                  QDateTime(QDate(2200, 6, 1), QTime(12, 0), Qt::LocalTime))),
              QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime));
    EXPECT_FALSE(DosDateTimeToQDateTime(0).isValid()); // month 0
}

} // namespace TestDateTime
