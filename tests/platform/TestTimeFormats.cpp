/*
 * Derives time formats from several locales and compares both the format strings and the text
 * formatted with them. The first test hands each TTimeFormats to FormatTimeText explicitly. The
 * second goes through the shared formats that DateTimeToText uses without being passed any, so it
 * saves them first and puts them back at the end.
 */
#include "platform/UnitTimeFormats.h"

#include <gtest/gtest.h>

namespace TestTimeFormats {

TEST(TimeFormats, BuiltFromTheLocale)
{
    struct Case
    {
        const char *Locale;
        const char *Short;
        const char *Long;
        char16_t Separator;
        const char *Afternoon; // 15:07:09 in the long format
    };
    const Case cases[] = {
        {"en_US", "h:mm AMPM", "h:mm:ss AMPM", u':', "3:07:09 PM"},
        {"de_DE", "HH:mm", "HH:mm:ss", u':', "15:07:09"},
        {"ko_KR", "AMPM h:mm", "AMPM h:mm:ss", u':', "\xec\x98\xa4\xed\x9b\x84 3:07:09"},
        {"fi_FI", "H:mm", "H:mm:ss", u'.', "15.07.09"},
        {"ja_JP", "H:mm", "H:mm:ss", u':', "15:07:09"},
    };
    for (const Case &c : cases) {
        const TTimeFormats f = TimeFormatsFromLocale(QLocale(QLatin1String(c.Locale)));
        EXPECT_EQ(f.ShortTimeFormat, QLatin1String(c.Short)) << c.Locale;
        EXPECT_EQ(f.LongTimeFormat, QLatin1String(c.Long)) << c.Locale;
        EXPECT_EQ(f.TimeSeparator, QChar(c.Separator)) << c.Locale;
        // Korean puts its day-half marker in front and in UTF-8 bytes, hence fromUtf8 here; the
        // format columns are plain ASCII, so Latin-1 is enough for them.
        EXPECT_EQ(FormatTimeText(f.LongTimeFormat, QTime(15, 7, 9), f), QString::fromUtf8(c.Afternoon)) << c.Locale;
    }
    // Midnight and noon on a 12-hour clock; leading zeros only where asked.
    const TTimeFormats us = TimeFormatsFromLocale(QLocale(QStringLiteral("en_US")));
    // Hour 0 shows as 12 with AM, while hour 12 stays 12 and turns to PM.
    EXPECT_EQ(FormatTimeText(us.ShortTimeFormat, QTime(0, 5), us), QStringLiteral("12:05 AM"));
    EXPECT_EQ(FormatTimeText(us.ShortTimeFormat, QTime(12, 0), us), QStringLiteral("12:00 PM"));
    const TTimeFormats de = TimeFormatsFromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(FormatTimeText(de.ShortTimeFormat, QTime(7, 5), de), QStringLiteral("07:05"));
}

TEST(TimeFormats, DateAndTimeTextUsesTheFormatsInForce)
{
    const TTimeFormats before = TimeFormats();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // Takes no locale argument, so the default locale has to be set before this call.
    SetTimeFormatFromLocale();
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(2026, 12, 17), QTime(14, 30, 5))), QStringLiteral("12/17/26 2:30:05 PM"));
    // A time of exactly midnight drops the time part, leaving the date alone.
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(2026, 12, 17), QTime(0, 0))), QStringLiteral("12/17/26"));
    EXPECT_EQ(DateTimeToText(QDateTime()), QString());
    QLocale::setDefault(QLocale::c());
    SetTimeFormats(before);
}

} // namespace TestTimeFormats
