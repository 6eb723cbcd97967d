/*
 * Converts doubles and 64-bit integers to text and back in a fixed notation that ignores the
 * user's locale. The parsers check the characters themselves, build a plain ASCII copy and leave
 * the conversion to std::from_chars. On failure they return false and do not touch the output
 * value.
 */
#include "core/UnitNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace NumberTextImpl {

// A tab or line break is not a blank here and makes the parse fail.
bool IsBlank(QChar c) { return c == u' '; }
// ASCII digits alone: QChar::isDigit would admit digits of other scripts, which the casts to char
// would garble.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Skips leading blanks and one sign (a minus goes into text); returns where
// the digits start.
qsizetype SkipBlanksAndSign(QStringView s, std::string &text)
{
    // A plus is skipped but not copied, because std::from_chars rejects a leading plus.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            text += '-';
        ++i;
    }
    return i;
}

} // namespace NumberTextImpl

QString FloatToXmlText(double v)
{
    // NaN and the infinities get words that TryParseXmlFloat does not accept, so these values do
    // not survive a round trip.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Also catches negative zero, which would otherwise be written with a minus.
    if (v == 0)
        return QStringLiteral("0");

    // Round to 15 significant digits first: the exponent after rounding
    // decides the notation (999999999999999.9 becomes 1E15).
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    if (negative)
        sci.remove_prefix(1);
    // From here the number is a digit string and an exponent: 0.00125 becomes "125" and -3.
    const auto ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (negative)
        out += '-';
    // Plain notation covers exponents -4 to 14, so 0.0001 stays as it is and 0.00001 becomes
    // "1E-5".
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            // For "125" and -3 this adds two zeros, giving "0.00125".
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            // Digits before the point: 1500 is "15" with exponent 3, so two zeros are appended;
            // 12.5 is "125" with exponent 1 and is split after "12".
            const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
            } else {
                out += digits.substr(0, intLen);
                out += '.';
                out += digits.substr(intLen);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

bool TryParseXmlFloat(QStringView s, double &v)
{
    using namespace NumberTextImpl;
    std::string text;
    qsizetype i = SkipBlanksAndSign(s, text);
    const qsizetype n = s.size();
    int mantissaDigits = 0;
    bool dot = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (IsDigit(c)) {
            text += char(c.unicode());
            ++mantissaDigits;
        } else if (c == u'.' && !dot) {
            dot = true;
            text += '.';
        } else {
            break;
        }
    }
    // ".5" and "5." pass, while a lone "." or a bare sign fails.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        ++i;
        text += 'e';
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            text += char(s[i].unicode());
            ++i;
        }
        int expDigits = 0;
        for (; i < n && IsDigit(s[i]); ++i, ++expDigits)
            text += char(s[i].unicode());
        if (expDigits == 0)
            return false;
    }
    while (i < n && IsBlank(s[i]))
        ++i;
    // Catches whatever stopped the scan, such as the second dot in "1.2.3".
    if (i != n)
        return false;
    double result = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), result,
                                     std::chars_format::general);
    // A number too large for a double, such as 1E400, is refused instead of becoming infinity.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(result))
        return false;
    v = result;
    return true;
}

// Stricter than the float parser: leading blanks are allowed, trailing ones are not, so "12 "
// fails.
bool TryParseXmlInteger(QStringView s, qint64 &v)
{
    using namespace NumberTextImpl;
    std::string text;
    qsizetype i = SkipBlanksAndSign(s, text);
    const qsizetype n = s.size();
    if (i == n)
        return false;
    for (; i < n; ++i) {
        if (!IsDigit(s[i]))
            return false;
        text += char(s[i].unicode());
    }
    qint64 result = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), result);
    // Values beyond the 64-bit range end here, for example 9223372036854775808.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return false;
    v = result;
    return true;
}

QString IntegerToXmlText(qint64 v)
{
    // The longest result, the smallest qint64, takes 20 characters.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}
