/*
 * Checks the conversions between QString and the Windows-1252 and OEM 850 byte sets against
 * several independent sources. Decoding is compared byte by byte with iconv, and encoding is then
 * tied to it by a round trip over all 256 bytes. Hand-written tables cover what iconv is not asked
 * about here, such as characters a code page lacks, which become a question mark, and lone
 * surrogates. The last test moves one special character through texts of several lengths to
 * exercise the block-wise ASCII paths.
 */
#include "platform/UnitCodePage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <string>

namespace TestCodePageDetail {

// The byte decoded by glibc iconv as one UTF-16 unit, or -1 where iconv
// has no character for it.
int IconvDecode(const char *codePage, unsigned char byte)
{
    // Naming the byte order keeps iconv from writing a byte order mark first, which would make the
    // output four bytes long and fail the length check below.
    iconv_t cd = iconv_open("UTF-16LE", codePage);
    // A separate value from -1, so that a code page iconv does not know is not mistaken for an
    // undefined byte.
    if (cd == iconv_t(-1))
        return -2;
    char in[1] = {char(byte)};
    char out[8] = {};
    char *ip = in;
    char *op = out;
    size_t il = 1, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1) || op - out != 2)
        return -1;
    // Low byte first: 0x80 in CP1252 comes out as AC 20, which gives 0x20AC, the euro sign.
    return static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8);
}

QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace TestCodePageDetail

using namespace TestCodePageDetail;

TEST(CodePage, Win1252AgreesWithIconvOnEveryDefinedByte)
{
    const QString s = FromWin1252(AllBytes());
    ASSERT_EQ(s.size(), 256);
    for (int i = 0; i < 256; ++i) {
        const int expected = IconvDecode("CP1252", static_cast<unsigned char>(i));
        ASSERT_NE(expected, -2) << "iconv has no CP1252";
        // Bytes that iconv leaves undefined are skipped here; a test of their own below fixes what
        // they decode to.
        if (expected >= 0) {
            EXPECT_EQ(s.at(i).unicode(), expected) << "byte " << i;
        }
    }
}

TEST(CodePage, Oem850AgreesWithIconvOnEveryByte)
{
    const QString s = FromOem850(AllBytes());
    ASSERT_EQ(s.size(), 256);
    for (int i = 0; i < 256; ++i) {
        const int expected = IconvDecode("CP850", static_cast<unsigned char>(i));
        // Code page 850 defines all 256 bytes, so any negative result is a failure, whether from
        // the byte or from a missing converter.
        ASSERT_GE(expected, 0) << "byte " << i;
        EXPECT_EQ(s.at(i).unicode(), expected) << "byte " << i;
    }
}

TEST(CodePage, EveryByteRoundTrips)
{
    const QByteArray all = AllBytes();
    // This holds for the undefined bytes too, so encoding must turn their control characters back
    // into the same bytes.
    EXPECT_EQ(ToWin1252(FromWin1252(all)), all);
    EXPECT_EQ(ToOem850(FromOem850(all)), all);
}

TEST(CodePage, Win1252UndefinedBytesBecomeTheirControlCharacters)
{
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const QString s = FromWin1252(QByteArray(1, char(b)));
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s.at(0).unicode(), b);
    }
}

TEST(CodePage, EncodeTable)
{
    // Each row gives one text and its expected bytes in both code pages. Some byte strings are
    // split, as in "\xBA" "C", because a hex escape takes in every hex digit that follows and
    // would swallow the C.
    struct TCase
    {
        const char16_t *Text;
        const char *Win1252;
        const char *Oem850;
    };
    const TCase cases[] = {
        {u"", "", ""},
        {u"Batch 1.tsb", "Batch 1.tsb", "Batch 1.tsb"},
        {u"12 µm", "12 \xB5m", "12 \xE6m"},
        {u"25 ºC", "25 \xBA" "C", "25 \xA7" "C"},
        {u"mm²", "mm\xB2", "mm\xFD"},
        {u"€ ‚ƒ„…†‡ˆ‰Š‹ŒŽ", "\x80 \x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E", "? ?\x9F??????????"},
        {u"‘’“”•–—˜™š›œžŸ", "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F", "??????????????"},
        {u"Größe Çà", "Gr\xF6\xDF" "e \xC7\xE0", "Gr\x94\xE1" "e \x80\x85"},
        {u"╬▒■", "???", "\xCE\xB1\xFE"},
        // Control characters that Windows-1252 gives to other characters.
        {u"\u0080\u0082\u009F", "???", "???"},
        // One character outside the BMP: a single '?'.
        {u"a\U0001F600b", "a?b", "a?b"},
        // Lone surrogates.
        {u"x\xD800y\xDC00", "x?y?", "x?y?"},
        {u"Ω漢", "??", "??"},
    };
    for (const TCase &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(ToWin1252(text), QByteArray(c.Win1252)) << text.toStdString();
        EXPECT_EQ(ToOem850(text), QByteArray(c.Oem850)) << text.toStdString();
    }
}

TEST(CodePage, DecodeTable)
{
    struct TCase
    {
        const char *Bytes;
        const char16_t *Win1252;
        const char16_t *Oem850;
    };
    // The last row shows why the code pages must not be mixed up: 0xFF is ÿ in Windows-1252 but a
    // no-break space in 850, while 0xA0 is the no-break space in the first and á in the second.
    const TCase cases[] = {
        {"", u"", u""},
        {"Site A\\Batch", u"Site A\\Batch", u"Site A\\Batch"},
        {"\x80 12\xB5m", u"€ 12µm", u"Ç 12Ám"},
        {"\x9F\xFF\xA0", u"Ÿ\u00FF\u00A0", u"ƒ\u00A0á"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(FromWin1252(c.Bytes), QString::fromUtf16(c.Win1252)) << c.Bytes;
        EXPECT_EQ(FromOem850(c.Bytes), QString::fromUtf16(c.Oem850)) << c.Bytes;
    }
}

// The ASCII fast paths work in blocks; a special character at any offset of
// a long text, and text ending mid-block, must still come out right.
TEST(CodePage, SpecialCharacterAtEveryOffsetOfLongText)
{
    // The lengths lie below, at and just above 8 and 64, so that texts both fill blocks exactly
    // and leave a remainder.
    for (int len : {1, 7, 8, 9, 31, 64, 65}) {
        for (int pos = 0; pos < len; ++pos) {
            QByteArray bytes(len, 'a');
            bytes[pos] = char(0x80);
            QString text(len, u'a');
            text[pos] = QChar(0x20AC);
            ASSERT_EQ(FromWin1252(bytes), text) << len << " " << pos;
            ASSERT_EQ(ToWin1252(text), bytes) << len << " " << pos;
            QByteArray oem = bytes;
            // Only this position changes, since the letters around it are the same bytes in both
            // code pages.
            oem[pos] = char(0xD5); // ı
            QString oemText(len, u'a');
            oemText[pos] = QChar(0x0131);
            ASSERT_EQ(FromOem850(oem), oemText) << len << " " << pos;
            ASSERT_EQ(ToOem850(oemText), oem) << len << " " << pos;
        }
    }
}
