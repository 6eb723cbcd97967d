#pragma once
// TDateTime: days since 1899-12-30 with the time of day as the fraction, as
// the Windows program stores it. Before 1899-12-30 the whole part counts days
// backwards while the fraction still counts the time forwards: -1.25 is
// 1899-12-29 06:00.
//
// Conversions to and from QDateTime work on wall-clock values: a TDateTime
// carries no time zone, and one made from a QDateTime keeps that QDateTime's
// date and time as they read.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr double SecsPerDay = 86400.0;

// The day 0 of TDateTime.
QDate DateTimeEpoch();

// Raise EConvertError when the date or time does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime &result);

// Splits at millisecond resolution (rounded to the nearest millisecond).
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute,
                    int &second, int &msec);

// QDateTime in local time; an invalid QDateTime for values outside QDate's range.
QDateTime DateTimeToQDateTime(TDateTime value);
QDate DateTimeToQDate(TDateTime value);
// The wall-clock date and time of `value` (its own time spec); 0 for an invalid one.
TDateTime QDateTimeToDateTime(const QDateTime &value);
TDateTime QDateToDateTime(QDate value);

TDateTime Now();   // local time
TDateTime Today(); // local date, midnight

// DOS date-time of a local wall-clock time: date in the high word
// ((year-1980)<<9 | month<<5 | day), time in the low word
// (hour<<11 | minute<<5 | second/2). Times outside 1980..2107 are clamped.
std::int32_t QDateTimeToDosDateTime(const QDateTime &local);
// The reverse; an invalid QDateTime when the fields do not form a date.
QDateTime DosDateTimeToQDateTime(std::int32_t dos);
