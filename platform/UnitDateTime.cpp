#include "platform/UnitDateTime.h"

#include "platform/UnitException.h"

#include <cmath>

namespace UnitDateTimeImpl {

constexpr std::int64_t MsPerDay = 86400000;

// Splits a TDateTime into a day number and the milliseconds of that day.
void SplitDays(TDateTime value, std::int64_t &days, std::int64_t &msOfDay)
{
    const double whole = std::trunc(value);
    days = static_cast<std::int64_t>(whole);
    msOfDay = std::llround(std::fabs(value - whole) * MSecsPerDay);
    if (msOfDay >= MsPerDay) {
        // Rounded up to the next midnight: the next day in calendar order.
        msOfDay -= MsPerDay;
        days += 1;
    }
}

} // namespace UnitDateTimeImpl

QDate DateTimeEpoch()
{
    return QDate(1899, 12, 30);
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    result = static_cast<double>(DateTimeEpoch().daysTo(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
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
    const QDate d = DateTimeEpoch().addDays(days);
    year = d.year();
    month = d.month();
    day = d.day();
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
    if (!value.isValid())
        return 0;
    return static_cast<double>(DateTimeEpoch().daysTo(value));
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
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
    if (!d.isValid() || d.year() < 1980) {
        d = QDate(1980, 1, 1);
        t = QTime(0, 0);
    } else if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    const std::uint32_t date = (static_cast<std::uint32_t>(d.year() - 1980) << 9)
        | (static_cast<std::uint32_t>(d.month()) << 5) | static_cast<std::uint32_t>(d.day());
    const std::uint32_t time = (static_cast<std::uint32_t>(t.hour()) << 11)
        | (static_cast<std::uint32_t>(t.minute()) << 5) | static_cast<std::uint32_t>(t.second() / 2);
    return static_cast<std::int32_t>((date << 16) | time);
}

QDateTime DosDateTimeToQDateTime(std::int32_t dos)
{
    const auto u = static_cast<std::uint32_t>(dos);
    const int year = static_cast<int>((u >> 25) & 0x7F) + 1980;
    const int month = static_cast<int>((u >> 21) & 0x0F);
    const int day = static_cast<int>((u >> 16) & 0x1F);
    const int hour = static_cast<int>((u >> 11) & 0x1F);
    const int minute = static_cast<int>((u >> 5) & 0x3F);
    const int second = static_cast<int>(u & 0x1F) * 2;
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return {};
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}
