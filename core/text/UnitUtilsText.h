#pragma once
// Code-page texts, locale-free number texts and the batch-file date format.
#include "platform/UnitDateTime.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QString>

// Texts of this unit.
inline constexpr TResStringRec SInvalidFloat{1005, "SInvalidFloat", "'%s' is not a valid floating point value"};
inline constexpr TResStringRec SInvalidDateTime{1006, "SInvalidDateTime", "'%s' is not a valid date and time"};

// A text in a code page: 1252 (Windows), 850 (OEM), 28591 (ISO-8859-1),
// 20127 (US-ASCII) or 65001 (UTF-8); unmappable characters become '?'.
// Empty for an empty text or an unsupported code page.
QByteArray WideToAnsi(const QString &text, unsigned codePage);
// Windows-1252 bytes as UTF-8; the bytes unchanged when that yields nothing.
QByteArray ToUtf8(const QByteArray &ansi);

// Numbers with '.' as decimal separator (the XML number rules). The readers
// without a default raise EConvertError.
double StrToFloatDot(const QString &text);
double StrToFloatAnySep(const QString &text); // ',' read as '.'
double StrToFloatDefDot(const QString &text, double def);
bool TryStrToFloatDot(const QString &text, double &value);

// "yyyy-mm-dd hh:nn:ss".
QString FormatXmlDateTime(TDateTime value);
// The reverse by fixed positions (year 1-4, month 6-7, day 9-10, hour 12-13,
// minute 15-16, second 18-19); raises EConvertError when a field is not a
// number or the moment does not exist.
TDateTime ParseXmlDateTime(const QString &text);
