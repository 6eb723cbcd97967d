/*
 * Expands printf-like directives from a list of variants, copying other text through. Each
 * directive is parsed with a look-ahead index, converted by its type letter, padded and appended.
 * Arguments are used strictly in order, and one is consumed only when its directive is completed;
 * a directive that cannot be completed stays in the output as written.
 */
#include "platform/UnitFormat.h"
#include "platform/UnitRounding.h"

#include <vector>

namespace UnitFormatImpl {

// The width is a minimum: longer text is returned whole, not cut.
QString Pad(QString text, int width, bool left)
{
    if (width > text.size())
        return left ? text.leftJustified(width) : text.rightJustified(width);
    return text;
}

QString Digits(QString digits, int precision)
{
    // A precision on an integer is its least number of digits.
    const bool negative = digits.startsWith(QLatin1Char('-'));
    // The sign is set aside so that zeros go behind it and do not count it: -5 with precision 3
    // gives -005.
    if (negative)
        digits.remove(0, 1);
    if (precision > digits.size())
        digits = digits.rightJustified(precision, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace UnitFormatImpl

QString FormatText(const QString &format, std::initializer_list<QVariant> args)
{
    using namespace UnitFormatImpl;
    const std::vector<QVariant> list(args);
    std::size_t next = 0;
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // j runs ahead while i stays on the percent sign. When parsing fails, only that sign is
        // emitted and the loop copies the following characters as plain text.
        qsizetype j = i + 1;
        bool left = false;
        if (j < format.size() && format[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = 0, precision = -1;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value, hence the ASCII check.
        while (j < format.size() && format[j].isDigit() && format[j].unicode() < 128)
            width = width * 10 + (format[j++].unicode() - '0');
        if (j < format.size() && format[j] == QLatin1Char('.')) {
            precision = 0;
            ++j;
            while (j < format.size() && format[j].isDigit() && format[j].unicode() < 128)
                precision = precision * 10 + (format[j++].unicode() - '0');
        }
        if (j >= format.size() || next >= list.size()) {
            out += c; // left as written
            continue;
        }
        // Type letters match in either case; only for hexadecimal does the original case matter,
        // choosing upper-case digits.
        const QChar type = format[j].toLower();
        const QVariant &arg = list[next];
        QString text;
        bool ok = true;
        if (type == QLatin1Char('s')) {
            text = arg.toString();
            // For text the precision is a maximum length: "%.3s" with "abcdef" gives "abc".
            if (precision >= 0)
                text.truncate(precision);
        } else if (type == QLatin1Char('d')) {
            text = Digits(QString::number(arg.toLongLong()), precision);
        } else if (type == QLatin1Char('u')) {
            text = Digits(QString::number(arg.toULongLong()), precision);
        } else if (type == QLatin1Char('x')) {
            text = Digits(QString::number(arg.toULongLong(), 16), precision);
            if (format[j] == QLatin1Char('X'))
                text = text.toUpper();
        } else if (type == QLatin1Char('f')) {
            text = FormatFixed(arg.toDouble(), precision < 0 ? 2 : precision);
        } else if (type == QLatin1Char('e')) {
            text = QString::number(arg.toDouble(), 'E', precision < 0 ? 15 : precision);
        } else if (type == QLatin1Char('g')) {
            text = QString::number(arg.toDouble(), 'g', precision < 0 ? 15 : precision);
        } else {
            ok = false;
        }
        if (!ok) {
            out += c;
            continue;
        }
        // Precision is applied before width, so "%5.3d" with 7 becomes "007" and then gets two
        // leading spaces.
        out += Pad(text, width, left);
        ++next;
        // Leaves i on the type letter, which the loop's own increment then passes.
        i = j;
    }
    return out;
}
