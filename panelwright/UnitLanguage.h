#pragma once
// Panelwright's texts and its language: its own small reader of the ".lng"
// files in the language folder it shares with the main program (Panelwright
// links nothing of Tessaly, so it reads them itself; the format is the main
// program's: a [Language] section with Name and LocaleID, and Name=text
// lines in [Strings] with the escapes \n, \r, \t and \\).
//
// Every text the user sees is a TResString fetched with LoadResString, so
// a language file translates it by the string's name.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace Panelwright {

struct TResString
{
    const char *Name;
    const char *Text; // English, compiled in
};

// The text in the current language; English when the language has none.
QString LoadResString(const TResString &res);

struct TLanguageInfo
{
    std::uint32_t LocaleID = 0;
    QString Name;
    QString FileName; // empty for the compiled-in English
};

constexpr std::uint32_t BuiltInLocaleID = 0x0409;

// "Tessaly/Languages/" under the local application data folder (honours
// TESSALY_SHELL_FOLDERS_DIR as the main program does), with a trailing '/'.
QString LanguageFolder();
// English first, then every readable language file of the folder by name
// (a locale given twice counts once).
QList<TLanguageInfo> InstalledLanguages(const QString &folder);
// False when the file cannot be read or has no valid LocaleID; texts may be
// null to read the header only.
bool ReadLanguageFile(const QString &fileName, TLanguageInfo &info, QHash<QString, QString> *texts);

// The two-letter code of a locale's primary language ("EN", "DE"); empty
// when unknown.
QString LanguageCodeOf(std::uint32_t localeId);
std::uint32_t PrimaryLanguageOf(std::uint32_t localeId);
// The machine-wide language: the local machine registry's "LocaleID" under
// "Software\Vostrel\Tessaly\Language", else the user's default locale.
std::uint32_t MachineLocaleID();

// "/word" or "-word" among the arguments, letters in any case.
bool HasSwitch(const QStringList &arguments, const QString &word);

// Chooses the language (the first installed language whose code is a
// switch, else the machine's) and loads its texts; the locale made
// current. Errors leave English.
std::uint32_t InitializeLanguage(const QStringList &arguments, const QString &folder);
bool SwitchLanguage(const TLanguageInfo &language);
std::uint32_t CurrentLocale();
// Back to the compiled-in English.
void ResetLanguage();

} // namespace Panelwright
