#pragma once
// Value texts of the data grid's typed columns in the user's own number and
// date formats, and the display patterns of its columns.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Blanks, sign, digits with the locale's decimal separator, optional
// exponent; no group separators.
bool GridTextToFloat(const QString &s, double &v, const QLocale &locale = QLocale());
// Shortest general form with up to 15 significant digits ("7.5", "1E20").
QString GridFloatToText(double v, const QLocale &locale = QLocale());
// Day, month and year in the order of the locale's short date format,
// separated by any non-digits; a missing year is this year, a two-digit
// year falls within 50 years of today.
bool GridTextToDate(const QString &s, QDate &d, const QLocale &locale = QLocale());
QString GridDateToText(const QDate &d, const QLocale &locale = QLocale());
// A date, optionally followed by a time (hours:minutes[:seconds]).
bool GridTextToDateTime(const QString &s, QDateTime &dt, const QLocale &locale = QLocale());

// Number pattern: '0' digit, '#' optional digit, '.' decimal point, ','
// thousands; text in quotes and other characters are kept; sections
// "positive;negative;zero".
QString GridFormatFloat(const QString &pattern, double v, const QLocale &locale = QLocale());
// Date-time pattern: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz am/pm, m after h meaning minutes; text in quotes kept.
QString GridFormatDateTime(const QString &pattern, const QDateTime &dt, const QLocale &locale = QLocale());
