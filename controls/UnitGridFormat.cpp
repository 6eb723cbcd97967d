/*
 * Converts numbers and dates between cell text and values, following a given locale. The reading
 * functions return false for text they cannot use and set their output only on success, so the
 * caller's old value survives a failure. Reading a date and time builds on reading a date, which
 * takes the order of its parts from the locale's short format. The two pattern functions walk
 * through a format string and mix its placeholders with literal text, which quotes protect from
 * being read as placeholders.
 */
#include "controls/UnitGridFormat.h"
#include "platform/UnitRounding.h"

#include <QStringList>
#include <cmath>

namespace GridFormatImpl {

// Places a short year in the hundred years that start 50 years ago. In 2030 that window begins at
// 1980: 80 gives 1980, while 79 gives 1979, which is too early and becomes 2079.
int TwoDigitYear(int y)
{
    const int now = QDate::currentDate().year();
    const int pivot = now - 50;
    int full = (pivot / 100) * 100 + y;
    if (full < pivot)
        full += 100;
    return full;
}

// Order of day, month and year in the locale's short date format.
QString DateOrder(const QLocale &locale)
{
    const QString f = locale.dateFormat(QLocale::ShortFormat).toLower();
    const int d = f.indexOf(QLatin1Char('d'));
    const int m = f.indexOf(QLatin1Char('m'));
    const int y = f.indexOf(QLatin1Char('y'));
    // Only the positions of the letters count: "yyyy-MM-dd" gives YMD and "M/d/yy" gives MDY. A
    // format that fits neither test is taken as day first.
    if (y >= 0 && y < m && y < d)
        return QStringLiteral("YMD");
    if (m >= 0 && m < d)
        return QStringLiteral("MDY");
    return QStringLiteral("DMY");
}

QString GroupThousands(const QString &digits, QChar sep)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        out += digits.at(i);
        // A separator follows a digit when the number of digits still to come is a multiple of
        // three but not zero, so "1234567" with a comma becomes "1,234,567" and none ends up at
        // either end.
        const int left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += sep;
    }
    return out;
}

} // namespace GridFormatImpl

// Copies the text piece by piece into the C locale's form and converts that. With a decimal comma
// "-1,5e3" becomes "-1.5e3" and gives -1500. Group separators are not accepted, so "1.234,5" fails
// there.
bool GridTextToFloat(const QString &s, double &v, const QLocale &locale)
{
    const QString t = s.trimmed();
    const QChar dec = locale.decimalPoint().at(0);
    QString c;
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        c += t.at(i++);
    int digits = 0;
    // isDigit also accepts digits of other scripts; the limit of 128 leaves only 0 to 9.
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
        c += t.at(i++);
        ++digits;
    }
    if (i < t.size() && t.at(i) == dec) {
        c += QLatin1Char('.');
        ++i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            c += t.at(i++);
            ++digits;
        }
    }
    // Digits on either side of the decimal sign are enough, so ".5" passes this test while a lone
    // sign or point does not.
    if (digits == 0)
        return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        c += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            c += t.at(i++);
        int exp = 0;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            c += t.at(i++);
            ++exp;
        }
        if (exp == 0)
            return false;
    }
    // Anything left over, such as a unit after the number, makes the whole text invalid.
    if (i != t.size())
        return false;
    bool ok = false;
    const double r = QLocale::c().toDouble(c, &ok);
    // Keeps out numbers too large for a double, such as 1e999.
    if (!ok || !std::isfinite(r))
        return false;
    v = r;
    return true;
}

QString GridFloatToText(double v, const QLocale &locale)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
    QString s = QString::number(v, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        // Passing the exponent through an integer drops its plus sign and leading zeros, so
        // "1e+20" becomes "1E20".
        int exp = s.mid(e + 1).toInt();
        s = mant + QLatin1Char('E') + QString::number(exp);
    }
    s.replace(QLatin1Char('.'), locale.decimalPoint());
    return s;
}

bool GridTextToDate(const QString &s, QDate &d, const QLocale &locale)
{
    QList<int> parts;
    QString cur;
    // The number of digits is kept beside each value because "24" and "0024" are the same integer
    // but not the same year.
    QList<int> widths;
    for (QChar ch : s.trimmed()) {
        if (ch.isDigit() && ch.unicode() < 128) {
            cur += ch;
        } else {
            // Any character that is not a digit ends a number, and further ones in a row are
            // skipped, so "5.3.2024" and "5 / 3 / 2024" read alike. Before the first number only
            // spaces are allowed.
            if (!cur.isEmpty()) {
                parts << cur.toInt();
                widths << cur.size();
                cur.clear();
            } else if (!ch.isSpace()) {
                if (parts.isEmpty())
                    return false;
            }
        }
    }
    if (!cur.isEmpty()) {
        parts << cur.toInt();
        widths << cur.size();
    }
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    const QString order = GridFormatImpl::DateOrder(locale);
    // With two numbers the current year is used: under MDY, "3/5" is the fifth of March of this
    // year.
    int day = 0, month = 0, year = QDate::currentDate().year();
    bool yearGiven = parts.size() == 3;
    int yearWidth = 4;
    if (order == QLatin1String("YMD")) {
        if (yearGiven) {
            year = parts[0];
            yearWidth = widths[0];
            month = parts[1];
            day = parts[2];
        } else {
            month = parts[0];
            day = parts[1];
        }
    } else if (order == QLatin1String("MDY")) {
        month = parts[0];
        day = parts[1];
        if (yearGiven) {
            year = parts[2];
            yearWidth = widths[2];
        }
    } else {
        day = parts[0];
        month = parts[1];
        if (yearGiven) {
            year = parts[2];
            yearWidth = widths[2];
        }
    }
    // Only a year written with one or two digits is moved into the window; "0024" stays the year
    // 24.
    if (yearGiven && yearWidth <= 2)
        year = GridFormatImpl::TwoDigitYear(year);
    const QDate r(year, month, day);
    // Rejects days that do not exist, such as 30 February. A number too long for an int was read
    // as 0, which is no valid day, month or year either.
    if (!r.isValid())
        return false;
    d = r;
    return true;
}

QString GridDateToText(const QDate &d, const QLocale &locale)
{
    // The same short format supplies the order in GridTextToDate, so the parts are read back in
    // the places where they are written here.
    return locale.toString(d, QLocale::ShortFormat);
}

bool GridTextToDateTime(const QString &s, QDateTime &dt, const QLocale &locale)
{
    const QString t = s.trimmed();
    // The first space ends the date, so the date part itself must be written without spaces.
    // Without a space the time is midnight.
    const int space = t.indexOf(QLatin1Char(' '));
    QDate d;
    if (space < 0) {
        if (!GridTextToDate(t, d, locale))
            return false;
        dt = QDateTime(d, QTime(0, 0));
        return true;
    }
    if (!GridTextToDate(t.left(space), d, locale))
        return false;
    const QStringList tp = t.mid(space + 1).trimmed().split(QLatin1Char(':'));
    if (tp.size() < 2 || tp.size() > 3)
        return false;
    // A part that is not a number converts to 0, which would pass as a valid time; the flags tell
    // the two apart. ok3 starts as true because the seconds may be left out.
    bool ok1 = false, ok2 = false, ok3 = true;
    const int h = tp[0].toInt(&ok1);
    const int m = tp[1].toInt(&ok2);
    const int sec = tp.size() == 3 ? tp[2].toInt(&ok3) : 0;
    const QTime tm(h, m, sec);
    if (!ok1 || !ok2 || !ok3 || !tm.isValid())
        return false;
    dt = QDateTime(d, tm);
    return true;
}

// The pattern holds up to three sections, divided by semicolons, for positive, negative and zero
// values. With English separators, 1234.5 under "#,##0.00" gives "1,234.50", and -5 under "0;(0)"
// gives "(5)".
QString GridFormatFloat(const QString &pattern, double v, const QLocale &locale)
{
    // Split into sections outside quotes.
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    QString sec = sections.at(0);
    // A negative section supplies its own marks, so no minus is added. If that section is missing
    // or empty, the first one is used with a minus.
    bool withSign = v < 0;
    if (v < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        sec = sections.at(1);
        withSign = false;
    }
    if (v == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        sec = sections.at(2);

    // Read the placeholder layout of the section.
    int first = -1, last = -1;
    // intZeros is the least number of integer digits, decAll the most decimals and decZeros the
    // decimals that are shown even when zero. "#,##0.0#" gives 1, 2 and 1.
    int intZeros = 0, decZeros = 0, decAll = 0;
    bool thousands = false, point = false;
    quote = QChar();
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
            if (point) {
                ++decAll;
                if (c == QLatin1Char('0'))
                    decZeros = decAll;
            } else if (c == QLatin1Char('0')) {
                ++intZeros;
            }
        } else if (c == QLatin1Char('.') && first >= 0 && !point) {
            point = true;
            last = i;
        } else if (c == QLatin1Char(',') && first >= 0 && !point) {
            thousands = true;
        }
    }
    // Removes the quotes and keeps what they enclose.
    auto literal = [](const QString &part) {
        QString out;
        QChar q;
        for (QChar c : part) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders is pure text, so the number itself does not appear.
    if (first < 0)
        return literal(sec);
    QString num = FormatFixed(std::fabs(v), decAll);
    QString intPart = num.section(QLatin1Char('.'), 0, 0);
    QString decPart = decAll > 0 ? num.section(QLatin1Char('.'), 1, 1) : QString();
    // Optional decimals lose their trailing zeros: under "0.0#", "50" shrinks to "5", but "00"
    // keeps one zero.
    while (decPart.size() > decZeros && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Without a 0 before the point, a zero integer part vanishes, so 0.5 under "#.00" starts with
    // the decimal sign.
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    // Padding comes before grouping so that the added zeros are grouped too: 5 under "0,000"
    // becomes "0005" and then "0,005".
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (thousands)
        intPart = GridFormatImpl::GroupThousands(intPart, locale.groupSeparator().at(0));
    QString body = intPart;
    if (!decPart.isEmpty())
        body += locale.decimalPoint() + decPart;
    // Zero under "#" would otherwise leave no digit at all.
    if (body.isEmpty())
        body = QStringLiteral("0");
    // True when the body has nothing but zeros and separators. It keeps -0.001 under "0.00" from
    // appearing as "-0.00".
    const bool isZero = body.count(QLatin1Char('0')) + body.count(locale.decimalPoint()) +
                            body.count(locale.groupSeparator()) == body.size();
    QString out = literal(sec.left(first));
    if (withSign && !isZero)
        out += QLatin1Char('-');
    out += body + literal(sec.mid(last + 1));
    return out;
}

// Letters count in either case and the length of a run sets the form. For 5 March 2024, 14:07,
// "dd.mm.yyyy hh:mm" gives "05.03.2024 14:07".
QString GridFormatDateTime(const QString &pattern, const QDateTime &dt, const QLocale &locale)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    // Tells whether an m means minutes or a month. Literal characters leave it alone, so the colon
    // in "hh:mm" does not break the link to the hour.
    bool lastWasHour = false;
    int i = 0;
    auto count = [&](QChar c) {
        int n = 0;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    // Looked up in advance because the hour usually comes before the marker that decides between
    // 12 and 24 hours.
    const bool ampm = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    while (i < pattern.size()) {
        const QChar c = pattern.at(i).toLower();
        if (pattern.at(i) == QLatin1Char('"') || pattern.at(i) == QLatin1Char('\'')) {
            const QChar q = pattern.at(i++);
            while (i < pattern.size() && pattern.at(i) != q)
                out += pattern.at(i++);
            // Steps over the closing quote. If it is missing, the index passes the end and the
            // loop stops.
            ++i;
            continue;
        }
        // Must come before the switch, where the m of the marker would be taken for a month.
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        int n = 0;
        switch (c.unicode()) {
        case 'y':
            n = count(c);
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            lastWasHour = false;
            break;
        case 'm':
            n = count(c);
            // After an hour only m and mm are minutes; a longer run is still a month name.
            if (lastWasHour && n <= 2)
                out += n == 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(t.minute());
            else if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
            else if (n == 3)
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
            break;
        case 'd':
            n = count(c);
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
            else if (n == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
            break;
        case 'h': {
            n = count(c);
            int h = t.hour();
            if (ampm) {
                // On the 12-hour clock 0 and 12 both become 12, and 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n >= 2 ? QString::number(h).rightJustified(2, QLatin1Char('0')) : QString::number(h);
            lastWasHour = true;
            break;
        }
        case 'n':
            n = count(c);
            out += n >= 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(t.minute());
            lastWasHour = false;
            break;
        case 's':
            n = count(c);
            out += n >= 2 ? QString::number(t.second()).rightJustified(2, QLatin1Char('0')) : QString::number(t.second());
            lastWasHour = false;
            break;
        case 'z':
            n = count(c);
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, QLatin1Char('0')) : QString::number(t.msec());
            break;
        default:
            n = 1;
            out += pattern.at(i);
            break;
        }
        // Moves past the whole run just handled; an ordinary character counts as a run of one.
        i += std::max(n, 1);
    }
    return out;
}
