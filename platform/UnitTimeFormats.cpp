/*
 * Derives the program's time formats from a locale's short time pattern and writes times with
 * them. TimeFormatsFromLocale reduces the pattern to separator, hour style and marker position,
 * and FormatTimeText later expands the resulting format strings. The formats in force are one
 * shared object without a lock, which the text functions read on each call.
 */
#include "platform/UnitTimeFormats.h"

#include <QRegularExpression>

namespace TimeFormatsImpl {

TTimeFormats &Current()
{
    static TTimeFormats formats;
    return formats;
}

// The letters of a Qt time pattern outside its quoted texts.
QString PatternLetters(const QString &pattern)
{
    QString out;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        // Quoted text becomes blanks, so in "HH'h'mm" the literal h is not taken for an hour; the
        // result is "HH mm".
        out += quoted ? QChar(u' ') : c;
    }
    return out;
}

} // namespace TimeFormatsImpl

TTimeFormats TimeFormatsFromLocale(const QLocale &locale)
{
    using TimeFormatsImpl::PatternLetters;
    const QString pattern = PatternLetters(locale.timeFormat(QLocale::ShortFormat));
    TTimeFormats f;
    // The separator is what follows the hours.
    const int hour = pattern.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (hour >= 0) {
        int i = hour;
        while (i < pattern.size() && (pattern.at(i) == u'h' || pattern.at(i) == u'H'))
            ++i;
        // A letter or blank after the hours is no separator, and the default ":" then stays.
        if (i < pattern.size() && !pattern.at(i).isLetter() && !pattern.at(i).isSpace())
            f.TimeSeparator = pattern.at(i);
    }
    f.TimeAMString = locale.amText().isEmpty() ? QStringLiteral("am") : locale.amText();
    f.TimePMString = locale.pmText().isEmpty() ? QStringLiteral("pm") : locale.pmText();
    const bool leadingZero = pattern.contains(QLatin1String("hh")) || pattern.contains(QLatin1String("HH"));
    const int marker = pattern.indexOf(QRegularExpression(QStringLiteral("[aA]")));
    // No AM/PM marker in the pattern means a 24-hour clock.
    const bool clock24 = marker < 0;
    QString hours = leadingZero ? QStringLiteral("hh") : QStringLiteral("h");
    QString front, end;
    if (clock24)
        hours = hours.toUpper();
    else if (hour >= 0 && marker < hour)
        front = QStringLiteral("AMPM ");
    else
        end = QStringLiteral(" AMPM");
    // A pattern "h:mm AP" thus becomes "h:mm AMPM", and "AP h:mm" becomes "AMPM h:mm". The ":" is
    // a placeholder that FormatTimeText replaces with TimeSeparator.
    f.ShortTimeFormat = front + hours + QStringLiteral(":mm") + end;
    f.LongTimeFormat = front + hours + QStringLiteral(":mm:ss") + end;
    return f;
}

// The reference is to the live object, so a caller holding it sees later changes.
const TTimeFormats &TimeFormats()
{
    return TimeFormatsImpl::Current();
}

void SetTimeFormats(const TTimeFormats &formats)
{
    TimeFormatsImpl::Current() = formats;
}

void SetTimeFormatFromLocale(const QLocale &locale)
{
    SetTimeFormats(TimeFormatsFromLocale(locale));
}

QString FormatTimeText(const QString &format, const QTime &time, const TTimeFormats &formats)
{
    // Looked up before the loop because the marker may come after the hour it affects.
    const bool twelve = format.contains(QLatin1String("AMPM"));
    QString out;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < format.size() && format.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < format.size()) {
        const QChar c = format.at(i);
        // Tested before the single letters, or the M's would be read as minutes.
        if (format.mid(i, 4) == QLatin1String("AMPM")) {
            out += time.hour() < 12 ? formats.TimeAMString : formats.TimePMString;
            i += 4;
            continue;
        }
        const QChar lower = c.toLower();
        if (lower == u'h' || lower == u'm' || lower == u's') {
            const int n = run(lower);
            int value = lower == u'm' ? time.minute() : lower == u's' ? time.second() : time.hour();
            if (lower == u'h' && twelve) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                value %= 12;
                if (value == 0)
                    value = 12;
            }
            // One letter writes the number as it is, two or more pad it to two digits: 7 gives "7"
            // or "07".
            out += n >= 2 ? QString::number(value).rightJustified(2, u'0') : QString::number(value);
            i += n;
            continue;
        }
        out += c == u':' ? formats.TimeSeparator : c;
        ++i;
    }
    return out;
}

QString TimeToText(const QTime &time)
{
    return FormatTimeText(TimeFormats().LongTimeFormat, time);
}

QString DateTimeToText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QString date = QLocale().toString(value.date(), QLocale::ShortFormat);
    // Compares to the millisecond, so half a second past midnight still shows a time.
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + TimeToText(value.time());
}
