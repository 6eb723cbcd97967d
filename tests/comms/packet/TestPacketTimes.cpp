// Gauge time encodings of the Aspen/Hazel and the Rowan mk3, and the
// specific humidity.
#include "tests/comms/packet/PacketTestSupport.h"
#include "platform/UnitDateTime.h"

#include <gtest/gtest.h>
#include <cmath>

namespace pp = PacketProtocol;

namespace PacketTimesTest {

std::uint32_t Bcd(int year2, int month, int day, int hour, int minute)
{
    std::uint32_t v = 0;
    v |= std::uint32_t(year2 / 10) << 28 | std::uint32_t(year2 % 10) << 24;
    v |= std::uint32_t(month / 10) << 23 | std::uint32_t(month % 10) << 19;
    v |= std::uint32_t(day / 10) << 17 | std::uint32_t(day % 10) << 13;
    v |= std::uint32_t(hour / 10) << 11 | std::uint32_t(hour % 10) << 7;
    v |= std::uint32_t(minute / 10) << 4 | std::uint32_t(minute % 10);
    return v;
}

QDateTime AsQt(TDateTime t)
{
    return DateTimeToQDateTime(t);
}

} // namespace PacketTimesTest

using namespace PacketTimesTest;

TEST(PacketTimes, PackedDates)
{
    // The digit pairs 84 41 08 10 of a header field.
    EXPECT_EQ(AsQt(pp::PackedDateToDateTime(std::uint32_t(pp::Int32LEValue("84410810")))),
              QDateTime(QDate(2010, 1, 2), QTime(3, 4)));
    struct Case {
        int y2, mo, d, h, mi;
        QDateTime expected;
    };
    const Case cases[] = {
        {99, 12, 31, 23, 59, QDateTime(QDate(1999, 12, 31), QTime(23, 59))},
        {49, 2, 28, 0, 0, QDateTime(QDate(2049, 2, 28), QTime(0, 0))},
        {50, 6, 15, 12, 30, QDateTime(QDate(1950, 6, 15), QTime(12, 30))},
        {24, 2, 29, 7, 5, QDateTime(QDate(2024, 2, 29), QTime(7, 5))},
    };
    for (const Case &c : cases) {
        TDateTime t = 0;
        ASSERT_TRUE(pp::TryPackedDateToDateTime(Bcd(c.y2, c.mo, c.d, c.h, c.mi), t)) << c.y2;
        EXPECT_EQ(AsQt(t), c.expected);
    }
    // Impossible dates and digits read as now, without an error.
    const std::uint32_t bad[] = {Bcd(10, 13, 1, 0, 0), Bcd(10, 0, 1, 0, 0), Bcd(10, 4, 31, 0, 0),
                                 Bcd(10, 1, 1, 24, 0), Bcd(23, 2, 29, 0, 0), 0xA0000000u | Bcd(0, 1, 1, 0, 0),
                                 Bcd(10, 1, 1, 0, 0) | 0xFu};
    for (std::uint32_t v : bad) {
        TDateTime t = 0;
        EXPECT_FALSE(pp::TryPackedDateToDateTime(v, t)) << std::hex << v;
        const TDateTime before = Now();
        const TDateTime got = pp::PackedDateToDateTime(v);
        EXPECT_GE(got, before);
        EXPECT_LE(got, Now());
    }
}

TEST(PacketTimes, RowanMk3YearCorrection)
{
    struct Case {
        std::uint32_t days;
        QDate date;
    };
    const Case cases[] = {{0, QDate(2000, 1, 1)},    {1, QDate(2000, 1, 2)},     {365, QDate(2001, 1, 1)},
                          {1461, QDate(2004, 1, 1)}, {730, QDate(2002, 1, 1)},  {1096, QDate(2003, 1, 1)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(AsQt(pp::RowanMK3TimeToDateTime(c.days * 86400u)), QDateTime(c.date, QTime(0, 0)));
    }
    EXPECT_EQ(AsQt(pp::RowanMK3TimeToDateTime(3600 + 60)), QDateTime(QDate(2000, 1, 1), QTime(1, 1)));
}

TEST(PacketTimes, SpecificHumidity)
{
    EXPECT_NEAR(pp::SpecificHumidity(20.0, 50.0), 7.20, 0.005);
    // Drier and colder air holds less water.
    EXPECT_LT(pp::SpecificHumidity(10.0, 50.0), pp::SpecificHumidity(20.0, 50.0));
    EXPECT_LT(pp::SpecificHumidity(20.0, 30.0), pp::SpecificHumidity(20.0, 50.0));
}
