/*
 * Checks byte classification on double-byte code pages, shortening text to a pixel width, reading
 * numbers, the date format of batch files, and conversions between code pages. Most tests run a
 * table through one function and its close relatives, so that variants which raise, return a flag
 * or use a default agree on what is valid. A made-up lead-byte table and a fixed-width measure
 * replace system code pages and fonts, which keeps the results the same on every machine.
 */
#include "core/text/UnitUtilsNames.h"
#include "core/text/UnitUtilsText.h"

#include "platform/UnitException.h"

#include <gtest/gtest.h>

namespace TestUtilsText {

// A made-up double-byte code page: lead bytes 0x81-0x9F and 0xE0-0xFC.
TLeadByteTable FakeDbcs()
{
    // The empty braces set every entry to false, so bytes outside the two ranges are not lead
    // bytes.
    TLeadByteTable t{};
    for (int b = 0x81; b <= 0x9F; ++b)
        t[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b)
        t[b] = true;
    return t;
}

TEST(ByteType, CountsLeadBytesBackwardsOnADoubleByteCodePage)
{
    const TLeadByteTable dbcs = FakeDbcs();
    // The literal is split before "B" because a hex escape would take that letter as another
    // digit. A byte is 0 for single, 1 for lead and 2 for trail. The final "A" follows three 0x82
    // bytes: the first two form a pair and the third is a lead, so "A" is its trail byte.
    const char text[] = "A\x82\xA0" "B\x82\x82\x82" "A";
    const int expected[] = {0, 1, 2, 0, 1, 2, 1, 2, 0 /* terminating zero */};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(CharByteType(text, i, dbcs), expected[i]) << i;
        // ByteTypeAt counts from 1, hence i + 1. For i = 8 the position is past the eight bytes
        // and gives 0.
        EXPECT_EQ(ByteTypeAt(QByteArray(text), i + 1, dbcs), i < 8 ? expected[i] : 0) << i;
    }
    EXPECT_EQ(CharByteType("\x82\x40", 0, dbcs), 1);
    EXPECT_EQ(CharByteType("\x82\x40", 1, dbcs), 2);
    EXPECT_EQ(CharByteType("", 0, dbcs), 0);
    EXPECT_EQ(CharByteType(nullptr, 0, dbcs), 0);
    EXPECT_EQ(CharByteType("ab", 5, dbcs), 0); // beyond the end: never read
    EXPECT_EQ(ByteTypeAt(QByteArray("\x82\x40"), 0, dbcs), 0);
    EXPECT_EQ(ByteTypeAt(QByteArray("\x82\x40"), 3, dbcs), 0);
    // Windows-1252 has no lead bytes.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CharByteType(text, i), 0) << i;
}

TEST(TruncateToWidth, DropsWholeCharactersUntilTheEllipsisFits)
{
    // Every UTF-16 unit is 10 pixels wide.
    const auto width = [](const QString &t) { return static_cast<int>(t.size()) * 10; };
    // Three characters but four UTF-16 units, so with "cdef" added the text measures 80 pixels.
    const QString wide = QString::fromUcs4(U"ab\U00020000", 3); // last character is two units
    struct Case { QString Text; int Width; QString Result; };
    // At 59 pixels "abc..." needs 60 and is too wide, so "ab..." with 50 is taken. At 65 the wide
    // text with its ellipsis needs 70; both units of its last character go together, leaving 50. A
    // width equal to the limit fits.
    const Case cases[] = {
        {QStringLiteral("abcdef"), 60, QStringLiteral("abcdef")}, // fits as it is
        {QStringLiteral("abcdef"), 59, QStringLiteral("ab...")},
        {QStringLiteral("abcdef"), 30, QString()},                // not even "a..." fits
        {wide + QStringLiteral("cdef"), 70, wide + QStringLiteral("...")},
        {wide + QStringLiteral("cdef"), 65, QStringLiteral("ab...")}, // never half a pair
        {QString(), 0, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TruncateToWidth(width, c.Text, c.Width), c.Result) << c.Text.toStdString() << ' ' << c.Width;
}

TEST(NumberText, ReadsDotNumbersAndRaisesOnOthers)
{
    struct Case { const char *Text; bool Ok; double Value; };
    const Case cases[] = {{"1.5", true, 1.5}, {" -2e3", true, -2000}, {"0", true, 0},
                          {"2,5", false, 0},  {"", false, 0},         {"1.2.3", false, 0},
                          {"abc", false, 0}};
    for (const Case &c : cases) {
        const QString t = QString::fromUtf8(c.Text);
        double v = -1;
        EXPECT_EQ(TryStrToFloatDot(t, v), c.Ok) << c.Text;
        // 7.25 is no expected value in the table, so a default cannot be mistaken for a parsed
        // number.
        EXPECT_EQ(StrToFloatDefDot(t, 7.25), c.Ok ? c.Value : 7.25) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
            EXPECT_EQ(StrToFloatDot(t), c.Value) << c.Text;
        } else {
            EXPECT_THROW(StrToFloatDot(t), EConvertError) << c.Text;
        }
    }
    EXPECT_EQ(StrToFloatAnySep(QStringLiteral("2,5")), 2.5);
    // One comma or one dot may be the decimal separator, but both in one text are refused.
    EXPECT_THROW(StrToFloatAnySep(QStringLiteral("1,2.3")), EConvertError);
    try {
        StrToFloatDot(QStringLiteral("x1"));
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x1' is not a valid floating point value"));
    }
}

TEST(XmlDateTime, FormatsAndParsesTheBatchFileDate)
{
    const TDateTime t = EncodeDateTime(2009, 3, 5, 7, 8, 9, 0);
    EXPECT_EQ(FormatXmlDateTime(t), QStringLiteral("2009-03-05 07:08:09"));
    EXPECT_EQ(ParseXmlDateTime(QStringLiteral("2009-03-05 07:08:09")), t);
    // Milliseconds are not written; the fields are read by position only.
    EXPECT_EQ(FormatXmlDateTime(EncodeDateTime(1999, 12, 31, 23, 59, 59, 999)), QStringLiteral("1999-12-31 23:59:59"));
    EXPECT_EQ(ParseXmlDateTime(QStringLiteral("2009/03/05T07.08.09.123")), t);
    EXPECT_EQ(FormatXmlDateTime(0), QStringLiteral("1899-12-30 00:00:00"));
    // The whole part of a negative value counts days back, but the fraction still counts forward
    // within the day: -1 gives 29 December and .25 gives 06:00, not 18:00 of the day before.
    EXPECT_EQ(FormatXmlDateTime(-1.25), QStringLiteral("1899-12-29 06:00:00"));
}

TEST(XmlDateTime, RejectsFieldsThatAreNoNumberOrNoDate)
{
    // Covers days and months outside the calendar (2009 is no leap year), hours and minutes past
    // their range, texts that end too early, letters in a number, and the year 0.
    for (const char *text : {"2009-02-29 00:00:00", "2009-13-01 00:00:00", "2009-03-05 24:00:00",
                             "2009-03-05 07:60:00", "2009-03-05 07:08", "", "abcd-03-05 07:08:09",
                             "2009-03-05 07:08:0x", "0000-01-01 00:00:00"}) {
        EXPECT_THROW(ParseXmlDateTime(QString::fromUtf8(text)), EConvertError) << text;
    }
}

TEST(CodePages, WideToAnsiAndToUtf8)
{
    struct Case { QString Text; unsigned CodePage; QByteArray Bytes; };
    // A character the code page cannot hold becomes '?'. A code page that is not supported gives
    // an empty result, which looks the same as the result for an empty text.
    const Case cases[] = {
        {QStringLiteral("\u20AC\u00B5"), 1252, QByteArray("\x80\xB5")},
        {QStringLiteral("\u00E9"), 850, QByteArray("\x82")},
        {QStringLiteral("\u00E9"), 65001, QByteArray("\xC3\xA9")},
        {QStringLiteral("\u0100a"), 28591, QByteArray("?a")},
        {QStringLiteral("\u00E9a"), 20127, QByteArray("?a")},
        {QStringLiteral("abc"), 1251, QByteArray()}, // not supported
        {QString(), 1252, QByteArray()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WideToAnsi(c.Text, c.CodePage), c.Bytes) << c.CodePage;
    // The input bytes are read as Windows-1252: 0x80 is the euro sign there, which takes three
    // bytes in UTF-8.
    EXPECT_EQ(ToUtf8(QByteArray("\x80 \xB5")), QByteArray("\xE2\x82\xAC \xC2\xB5"));
    EXPECT_EQ(ToUtf8(QByteArray()), QByteArray());
}

} // namespace TestUtilsText
