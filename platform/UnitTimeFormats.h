#pragma once
// The program's time formats, taken once from the locale at start-up (the
// way the Windows program fixed its short and long time formats): a time
// separator, the AM and PM texts, and the two formats built from them.
// Formats use "h"/"hh" (or "H"/"HH" on a 24-hour clock) for the hour, ":"
// for the separator, "mm" and "ss", and "AMPM" for the AM or PM text.
#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

struct TTimeFormats
{
    QChar TimeSeparator = QLatin1Char(':');
    QString TimeAMString = QStringLiteral("am");
    QString TimePMString = QStringLiteral("pm");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
};

// What a locale gives: the separator of its time format (":" when none),
// its AM and PM texts ("am" and "pm" when empty), leading zeros in hours,
// the 24-hour clock, and whether the AM/PM marker comes first.
TTimeFormats TimeFormatsFromLocale(const QLocale &locale);
// The formats in force, and setting them from a locale (the default one).
const TTimeFormats &TimeFormats();
void SetTimeFormatFromLocale(const QLocale &locale = QLocale());
void SetTimeFormats(const TTimeFormats &formats);

// A time in one of the formats above, with the separator and AM/PM texts of
// `formats`.
QString FormatTimeText(const QString &format, const QTime &time, const TTimeFormats &formats = TimeFormats());
// The long time format of a time.
QString TimeToText(const QTime &time);
// The locale's short date, a blank and the long time; the time is left out
// at exactly midnight. Empty for an invalid value.
QString DateTimeToText(const QDateTime &value);
