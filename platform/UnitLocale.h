#pragma once
// Windows locale ids (LCIDs), as stored in settings and the registry, mapped
// to Qt locales. The table covers the languages the program may be
// translated into; an id outside it maps by its primary language when that
// is known, else to nothing.
#include <QLocale>
#include <QString>
#include <cstdint>

using LCID = std::uint32_t;

inline constexpr LCID LocaleEnglishUS = 0x0409;

// The primary language of a locale id (its low 8 bits, as the program has
// always taken it).
constexpr std::uint32_t PrimaryLanguageOf(LCID lcid) { return lcid & 0xFF; }

// The QLocale of an id: the exact entry, else the first entry of the same
// primary language; QLocale::c() when the language is unknown.
QLocale LocaleFromLCID(LCID lcid);
bool IsKnownLCID(LCID lcid);

// The id of a QLocale: the entry of the same language and territory, else the
// first entry of the language; 0 when the language is not in the table.
LCID LCIDFromLocale(const QLocale &locale);

// The two upper-case letters that name a language on the command line and in
// the per-language report folders ("EN", "DE", "JP", "CH"): the first two
// letters of the Windows abbreviated name of the id's primary language.
// Empty for an unknown language.
QString LanguageCodeOfLCID(LCID lcid);

// The first table id whose language code is `code` (case ignored); 0 when none.
LCID LCIDFromLanguageCode(const QString &code);

// Default ANSI code page of a locale's language (1252 Western, 1250 Central
// European, 1251 Cyrillic, 932 Japanese...); 0 for Unicode-only languages or
// unknown ids.
unsigned AnsiCodePageOfLCID(LCID lcid);

// The program's ANSI code page: Windows-1252, in which its files are written.
constexpr unsigned SystemAnsiCodePage() { return 1252; }

// The user's default locale id (from the system locale), English (US) when
// the system's language is not in the table.
LCID UserDefaultLCID();
