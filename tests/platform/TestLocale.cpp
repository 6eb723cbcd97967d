/*
 * Checks the conversions between Windows locale ids, the program's two-letter language codes, ANSI
 * code pages and QLocale. The low ten bits of an id name the primary language and the bits above
 * them the regional variant. An id or language that is not known gives an empty code, 0 or the C
 * locale.
 */
#include "platform/UnitLocale.h"

#include <gtest/gtest.h>

namespace TestLocale {

TEST(Locale, MapsIdsToLanguageCodesByPrimaryLanguage)
{
    struct Case { LCID Id; const char *Code; unsigned CodePage; };
    // 0x0804 and 0x0404 share the primary language 4 and so the code CH, but need different code
    // pages, 936 and 950: the page cannot be derived from the language alone.
    const Case cases[] = {
        {0x0409, "EN", 1252}, {0x0809, "EN", 1252}, {0x1409, "EN", 1252}, // NZ: not listed, primary known
        {0x0407, "DE", 1252}, {0x0C07, "DE", 1252}, {0x040C, "FR", 1252}, {0x0C0A, "ES", 1252},
        {0x0416, "PT", 1252}, {0x0816, "PT", 1252}, {0x0415, "PL", 1250}, {0x0419, "RU", 1251},
        {0x0411, "JP", 932},  {0x0804, "CH", 936},  {0x0404, "CH", 950},  {0x0412, "KO", 949},
        {0x041D, "SV", 1252}, {0x0405, "CS", 1250}, {0x0408, "EL", 1253}, {0x0439, "HI", 0},
        {0x0000, "", 0},      {0x047F, "", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LanguageCodeOfLCID(c.Id), QLatin1String(c.Code)) << std::hex << c.Id;
        EXPECT_EQ(AnsiCodePageOfLCID(c.Id), c.CodePage) << std::hex << c.Id;
    }
}

TEST(Locale, RoundTripsBetweenIdsAndQtLocales)
{
    for (LCID id : {0x0409u, 0x0809u, 0x0407u, 0x0807u, 0x040Cu, 0x0C0Cu, 0x0410u, 0x0416u, 0x0816u,
                    0x0411u, 0x0804u, 0x0404u, 0x0419u, 0x041Fu}) {
        const QLocale loc = LocaleFromLCID(id);
        EXPECT_NE(loc.language(), QLocale::C) << std::hex << id;
        EXPECT_EQ(LCIDFromLocale(loc), id) << std::hex << id;
    }
    // Unknown territory: the language's first entry; unknown language: none.
    EXPECT_EQ(LCIDFromLocale(QLocale(QLocale::German, QLocale::Luxembourg)), 0x0407u);
    EXPECT_EQ(LCIDFromLocale(QLocale(QLocale::Zulu, QLocale::SouthAfrica)), 0u);
    EXPECT_EQ(LocaleFromLCID(0x047F).language(), QLocale::C);
    // Language codes are accepted in lower case as well.
    EXPECT_EQ(LCIDFromLanguageCode(QStringLiteral("de")), 0x0407u);
    EXPECT_EQ(LCIDFromLanguageCode(QStringLiteral("JP")), 0x0411u);
    EXPECT_EQ(LCIDFromLanguageCode(QStringLiteral("XX")), 0u);
    EXPECT_NE(UserDefaultLCID(), 0u);
}

} // namespace TestLocale
