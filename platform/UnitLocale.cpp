#include "platform/UnitLocale.h"

namespace UnitLocaleImpl {

struct TLocaleEntry
{
    LCID Id;
    QLocale::Language Language;
    QLocale::Territory Territory;
    unsigned CodePage;
    const char *Code; // first two letters of the Windows abbreviated language name
};

// The first entry of each primary language is its default sub-language.
const TLocaleEntry Table[] = {
    {0x0409, QLocale::English, QLocale::UnitedStates, 1252, "EN"},
    {0x0809, QLocale::English, QLocale::UnitedKingdom, 1252, "EN"},
    {0x0C09, QLocale::English, QLocale::Australia, 1252, "EN"},
    {0x1009, QLocale::English, QLocale::Canada, 1252, "EN"},
    {0x0407, QLocale::German, QLocale::Germany, 1252, "DE"},
    {0x0C07, QLocale::German, QLocale::Austria, 1252, "DE"},
    {0x0807, QLocale::German, QLocale::Switzerland, 1252, "DE"},
    {0x040C, QLocale::French, QLocale::France, 1252, "FR"},
    {0x080C, QLocale::French, QLocale::Belgium, 1252, "FR"},
    {0x0C0C, QLocale::French, QLocale::Canada, 1252, "FR"},
    {0x100C, QLocale::French, QLocale::Switzerland, 1252, "FR"},
    {0x0410, QLocale::Italian, QLocale::Italy, 1252, "IT"},
    {0x040A, QLocale::Spanish, QLocale::Spain, 1252, "ES"},
    {0x0C0A, QLocale::Spanish, QLocale::Spain, 1252, "ES"},
    {0x080A, QLocale::Spanish, QLocale::Mexico, 1252, "ES"},
    {0x0416, QLocale::Portuguese, QLocale::Brazil, 1252, "PT"},
    {0x0816, QLocale::Portuguese, QLocale::Portugal, 1252, "PT"},
    {0x0413, QLocale::Dutch, QLocale::Netherlands, 1252, "NL"},
    {0x0813, QLocale::Dutch, QLocale::Belgium, 1252, "NL"},
    {0x041D, QLocale::Swedish, QLocale::Sweden, 1252, "SV"},
    {0x0406, QLocale::Danish, QLocale::Denmark, 1252, "DA"},
    {0x0414, QLocale::NorwegianBokmal, QLocale::Norway, 1252, "NO"},
    {0x040B, QLocale::Finnish, QLocale::Finland, 1252, "FI"},
    {0x040F, QLocale::Icelandic, QLocale::Iceland, 1252, "IS"},
    {0x0403, QLocale::Catalan, QLocale::Spain, 1252, "CA"},
    {0x042D, QLocale::Basque, QLocale::Spain, 1252, "EU"},
    {0x0436, QLocale::Afrikaans, QLocale::SouthAfrica, 1252, "AF"},
    {0x0421, QLocale::Indonesian, QLocale::Indonesia, 1252, "IN"},
    {0x043E, QLocale::Malay, QLocale::Malaysia, 1252, "MS"},
    {0x0415, QLocale::Polish, QLocale::Poland, 1250, "PL"},
    {0x0405, QLocale::Czech, QLocale::CzechRepublic, 1250, "CS"},
    {0x041B, QLocale::Slovak, QLocale::Slovakia, 1250, "SK"},
    {0x040E, QLocale::Hungarian, QLocale::Hungary, 1250, "HU"},
    {0x0424, QLocale::Slovenian, QLocale::Slovenia, 1250, "SL"},
    {0x041A, QLocale::Croatian, QLocale::Croatia, 1250, "HR"},
    {0x0418, QLocale::Romanian, QLocale::Romania, 1250, "RO"},
    {0x041C, QLocale::Albanian, QLocale::Albania, 1250, "SQ"},
    {0x0419, QLocale::Russian, QLocale::Russia, 1251, "RU"},
    {0x0422, QLocale::Ukrainian, QLocale::Ukraine, 1251, "UK"},
    {0x0402, QLocale::Bulgarian, QLocale::Bulgaria, 1251, "BG"},
    {0x0423, QLocale::Belarusian, QLocale::Belarus, 1251, "BE"},
    {0x042F, QLocale::Macedonian, QLocale::Macedonia, 1251, "MK"},
    {0x0408, QLocale::Greek, QLocale::Greece, 1253, "EL"},
    {0x041F, QLocale::Turkish, QLocale::Turkey, 1254, "TR"},
    {0x040D, QLocale::Hebrew, QLocale::Israel, 1255, "HE"},
    {0x0401, QLocale::Arabic, QLocale::SaudiArabia, 1256, "AR"},
    {0x0429, QLocale::Persian, QLocale::Iran, 1256, "FA"},
    {0x0425, QLocale::Estonian, QLocale::Estonia, 1257, "ET"},
    {0x0426, QLocale::Latvian, QLocale::Latvia, 1257, "LV"},
    {0x0427, QLocale::Lithuanian, QLocale::Lithuania, 1257, "LT"},
    {0x042A, QLocale::Vietnamese, QLocale::Vietnam, 1258, "VI"},
    {0x041E, QLocale::Thai, QLocale::Thailand, 874, "TH"},
    {0x0411, QLocale::Japanese, QLocale::Japan, 932, "JP"},
    {0x0404, QLocale::Chinese, QLocale::Taiwan, 950, "CH"},
    {0x0804, QLocale::Chinese, QLocale::China, 936, "CH"},
    {0x0412, QLocale::Korean, QLocale::SouthKorea, 949, "KO"},
    {0x0439, QLocale::Hindi, QLocale::India, 0, "HI"},
};

const TLocaleEntry *Find(LCID lcid)
{
    for (const TLocaleEntry &e : Table)
        if (e.Id == lcid)
            return &e;
    for (const TLocaleEntry &e : Table)
        if (PrimaryLanguageOf(e.Id) == PrimaryLanguageOf(lcid))
            return &e;
    return nullptr;
}

const TLocaleEntry *FindPrimary(LCID lcid)
{
    for (const TLocaleEntry &e : Table)
        if (PrimaryLanguageOf(e.Id) == PrimaryLanguageOf(lcid))
            return &e;
    return nullptr;
}

} // namespace UnitLocaleImpl

QLocale LocaleFromLCID(LCID lcid)
{
    const UnitLocaleImpl::TLocaleEntry *e = UnitLocaleImpl::Find(lcid);
    return e ? QLocale(e->Language, e->Territory) : QLocale::c();
}

bool IsKnownLCID(LCID lcid)
{
    return UnitLocaleImpl::Find(lcid) != nullptr;
}

LCID LCIDFromLocale(const QLocale &locale)
{
    using UnitLocaleImpl::Table;
    for (const auto &e : Table)
        if (e.Language == locale.language() && e.Territory == locale.territory())
            return e.Id;
    for (const auto &e : Table)
        if (e.Language == locale.language())
            return e.Id;
    return 0;
}

QString LanguageCodeOfLCID(LCID lcid)
{
    const UnitLocaleImpl::TLocaleEntry *e = UnitLocaleImpl::FindPrimary(lcid);
    return e ? QString::fromLatin1(e->Code) : QString();
}

LCID LCIDFromLanguageCode(const QString &code)
{
    for (const auto &e : UnitLocaleImpl::Table)
        if (code.compare(QLatin1String(e.Code), Qt::CaseInsensitive) == 0)
            return e.Id;
    return 0;
}

unsigned AnsiCodePageOfLCID(LCID lcid)
{
    const UnitLocaleImpl::TLocaleEntry *e = UnitLocaleImpl::Find(lcid);
    return e ? e->CodePage : 0;
}

LCID UserDefaultLCID()
{
    const LCID id = LCIDFromLocale(QLocale::system());
    return id ? id : LocaleEnglishUS;
}
