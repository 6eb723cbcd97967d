/*
 * Converts between TDateTime, calendar fields, Qt dates and packed 32-bit DOS stamps. A TDateTime
 * is a double whose whole part counts days from 1899-12-30 and whose fraction is the time of day.
 * Before that day the fraction still runs forward from midnight by its magnitude, so encoders
 * subtract the time from a negative day, and SplitDays undoes this for the decoders. The Try
 * functions check ranges and compute, and the throwing encoders wrap them. Qt's QDate takes over
 * where a decoded day lies outside years 1 to 9999.
 */
#include "platform/UnitDateTime.h"

#include "platform/UnitException.h"

#include <cmath>

namespace UnitDateTimeImpl {

constexpr std::int64_t MsPerDay = 86400000;

// Splits a TDateTime into a day number and the milliseconds of that day.
void SplitDays(TDateTime value, std::int64_t &days, std::int64_t &msOfDay)
{
    // Truncation, not floor: -1.25 is day -1 at 06:00, whereas floor would give day -2 at 18:00.
    const double whole = std::trunc(value);
    days = static_cast<std::int64_t>(whole);
    // Rounding to the nearest millisecond absorbs the binary error of the fraction, but can reach
    // a full day.
    msOfDay = std::llround(std::fabs(value - whole) * MSecsPerDay);
    if (msOfDay >= MsPerDay) {
        // Rounded up to the next midnight: the next day in calendar order.
        msOfDay -= MsPerDay;
        // Adding is right for negative days too: a value just short of -2 is the end of day -1,
        // and the next midnight is day 0.
        days += 1;
    }
}

// Day numbers of the proleptic Gregorian calendar, as QDate counts them for
// years 1 to 9999, by arithmetic alone (batch files hold a date per reading).
// Days since 1970-01-01 of a date; the month and day must be valid.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    // Division rounds toward zero, so negative years are shifted first to get a floor; yoe then
    // stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, with March as 0: April gives (153 + 2) / 5 = 31, May (306 + 2) / 5 =
    // 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The reverse of DaysFromCivil.
constexpr void CivilFromDays(std::int64_t z, int &year, int &month, int &day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days so that dividing by 365 gives the year; doe 135080
    // becomes 134991 and yields 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: doy 306 gives mp 10, which is January, and day 306 - 306 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// TDateTime day 0, 1899-12-30, in days since 1970-01-01.
constexpr std::int64_t EpochDays = DaysFromCivil(1899, 12, 30);
// The days of years 1 to 9999, where the arithmetic is QDate's calendar.
constexpr std::int64_t FirstDay = DaysFromCivil(1, 1, 1) - EpochDays;
constexpr std::int64_t LastDay = DaysFromCivil(9999, 12, 31) - EpochDays;
// Checks the arithmetic at compile time; a slip in DaysFromCivil that moves one of these days
// stops the build.
static_assert(EpochDays == -25569 && FirstDay == -693593 && LastDay == 2958465);

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int MonthLength(int y, int m)
{
    constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so it must already be known to lie in 1 to 12.
    return m == 2 && IsLeap(y) ? 29 : lengths[m - 1];
}

} // namespace UnitDateTimeImpl

QDate DateTimeEpoch()
{
    return QDate(1899, 12, 30);
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    using namespace UnitDateTimeImpl;
    // The order matters: MonthLength is reached only once the month is known to be valid. On
    // failure result is left alone.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > MonthLength(year, month))
        return false;
    result = static_cast<double>(DaysFromCivil(year, unsigned(month), unsigned(day)) - EpochDays);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
    // Hour 24 and second 60 are refused, so the fraction stays below one day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return false;
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime &result)
{
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, msec, t))
        return false;
    // 1899-12-29 06:00 is day -1 and 0.25, stored as -1.25; adding would give -0.75, which reads
    // back as 18:00 on day 0.
    result = d < 0 ? d - t : d + t;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime r = 0;
    if (!TryEncodeTime(hour, minute, second, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime r = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute,
                    int &second, int &msec)
{
    std::int64_t days = 0, ms = 0;
    UnitDateTimeImpl::SplitDays(value, days, ms);
    if (days >= UnitDateTimeImpl::FirstDay && days <= UnitDateTimeImpl::LastDay) {
        UnitDateTimeImpl::CivilFromDays(days + UnitDateTimeImpl::EpochDays, year, month, day);
    } else {
        // QDate has no year 0 and steps from 1 to -1, unlike the arithmetic above, so days outside
        // the range are left to it.
        const QDate d = DateTimeEpoch().addDays(days);
        year = d.year();
        month = d.month();
        day = d.day();
    }
    // SplitDays keeps ms below 86400000, so the hour is at most 23.
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

QDate DateTimeToQDate(TDateTime value)
{
    if (!std::isfinite(value))
        return {};
    std::int64_t days = 0, ms = 0;
    UnitDateTimeImpl::SplitDays(value, days, ms);
    return DateTimeEpoch().addDays(days);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    // The bound keeps the cast to a day number in range; NaN and infinities also give an invalid
    // result.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9)
        return {};
    std::int64_t days = 0, ms = 0;
    UnitDateTimeImpl::SplitDays(value, days, ms);
    const QDate d = DateTimeEpoch().addDays(days);
    if (!d.isValid())
        return {};
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::LocalTime);
}

TDateTime QDateToDateTime(QDate value)
{
    // 0 is also the value of 1899-12-30, so callers that must tell the two apart have to test the
    // date first.
    if (!value.isValid())
        return 0;
    return static_cast<double>(DateTimeEpoch().daysTo(value));
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    // Takes the date and time as the value shows them, with no change of time zone.
    const double d = QDateToDateTime(value.date());
    const double t = value.time().msecsSinceStartOfDay() / MSecsPerDay;
    return d < 0 ? d - t : d + t;
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return QDateToDateTime(QDate::currentDate());
}

std::int32_t QDateTimeToDosDateTime(const QDateTime &local)
{
    QDate d = local.date();
    QTime t = local.time();
    // The year field has 7 bits counted from 1980, so it holds 1980 to 2107; dates outside, and
    // invalid ones, go to the nearest end or to the start.
    if (!d.isValid() || d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    // 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 0x586F.
    const std::uint32_t date = (static_cast<std::uint32_t>(d.year() - 1980) << 9)
        | (static_cast<std::uint32_t>(d.month()) << 5) | static_cast<std::uint32_t>(d.day());
    // Seconds are stored halved, so odd ones lose one: 10:30:45 gives 0x53D6 and reads back as
    // 10:30:44.
    const std::uint32_t time = (static_cast<std::uint32_t>(t.hour()) << 11)
        | (static_cast<std::uint32_t>(t.minute()) << 5) | static_cast<std::uint32_t>(t.second() / 2);
    // From 2044 on the year sets the top bit, so the result is negative and must not be compared
    // as a signed number for order.
    return static_cast<std::int32_t>((date << 16) | time);
}

QDateTime DosDateTimeToQDateTime(std::int32_t dos)
{
    // Shifting the unsigned form keeps the sign of such late dates out of the fields.
    const auto u = static_cast<std::uint32_t>(dos);
    const int year = static_cast<int>((u >> 25) & 0x7F) + 1980;
    const int month = static_cast<int>((u >> 21) & 0x0F);
    const int day = static_cast<int>((u >> 16) & 0x1F);
    const int hour = static_cast<int>((u >> 11) & 0x1F);
    const int minute = static_cast<int>((u >> 5) & 0x3F);
    const int second = static_cast<int>(u & 0x1F) * 2;
    // The fields can hold values no calendar has, such as month 0 or 15 or second 62; a stamp of 0
    // thus gives an invalid QDateTime.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return {};
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}
