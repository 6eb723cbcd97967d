#pragma once
// Number texts of the program's XML files. They always use '.' as decimal
// separator and touch no process-wide setting, so every thread may convert at
// the same time.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <cstddef>
#include <string_view>

// 15 significant digits, as short as possible: plain notation for 0 and for
// magnitudes in [0.0001, 1E15) ('0.0001', '40000.5'), otherwise scientific
// with an exponent without leading zeros ('1E-5', '1.5E15'). NaN and the
// infinities give "NAN", "INF" and "-INF".
QString FloatToXmlText(double v);
// The same text appended to out (no temporary string).
void AppendFloatXmlText(QString &out, double v);
// The same text into out, which has room for 40 chars; its length.
std::size_t FloatXmlChars(double v, char *out);

// Optional blanks, optional sign, digits with at most one '.', an optional
// exponent ('E' or 'e', optional sign, digits), optional blanks. False for
// anything else (the empty text, '2,5', out-of-range values).
bool TryParseXmlFloat(QStringView s, double &v);

// Optional leading blanks, optional sign, decimal digits and nothing after
// them. False for anything else and for values outside 64 bits.
bool TryParseXmlInteger(QStringView s, qint64 &v);

// The same two over bytes of a code page whose ASCII is ASCII: a text reads
// the same as its characters would.
bool TryParseXmlFloatBytes(std::string_view s, double &v);
bool TryParseXmlIntegerBytes(std::string_view s, qint64 &v);

// Plain decimal digits with a leading '-' for negative values.
QString IntegerToXmlText(qint64 v);
void AppendIntegerXmlText(QString &out, qint64 v);
