#pragma once
// Run-time translation of the program's texts.
//
// English is compiled in (the Text of every TResStringRec), so the program
// runs without any language file. Other languages come from ".lng" files in
// the language folder; the file of the native language (the language the
// texts were written in) ends ".ntv.lng" and may be absent.
//
// Language file format (UTF-8, a BOM is skipped, LF or CR LF line ends):
//
//     ; comment lines start with ';' or '#'
//     [Language]
//     Name=Deutsch                 the language's own name, shown in menus
//     LocaleID=1031                Windows locale id (decimal or 0x hex)
//     [Strings]
//     SCopyOf=Kopie von %s
//     SLineTwo=first line\nsecond line
//
// In [Strings] each line is `Name=text`: the name of a TResStringRec (the
// part before the first '=', blanks around it ignored) and its translation
// (the rest of the line as it stands). The escapes \n, \r, \t and \\ stand
// for a line feed, carriage return, tab and backslash; any other backslash
// is kept. A name given twice keeps its last text; an empty text or a name
// missing from the file falls back to English. Lines without '=' and
// unknown sections are ignored. A file without a valid LocaleID is no
// language file.
#include "platform/UnitResString.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <shared_mutex>

struct TLanguageInfo
{
    std::uint32_t LocaleID = 0;
    QString Name;     // in the language itself
    bool Native = false;
    QString FileName; // empty for the compiled-in English
};

class TLocalizer
{
public:
    static constexpr std::uint32_t BuiltInLocaleID = 0x0409; // English (United States)

    TLocalizer();

    // Sets the language folder (with or without a trailing '/') and reads
    // its language list. The current language stays when it is still
    // listed, else the default language becomes current.
    void SetLanguageFolder(const QString &folder);
    QString LanguageFolder() const;
    void SetProgramFolder(const QString &folder);
    QString ProgramFolder() const;

    // Reads the language folder again.
    void RefreshLanguages();

    // Installed languages: the native language first, then the language
    // files by file name. A locale given by two files counts once (the
    // first file).
    QList<TLanguageInfo> Languages() const;
    int IndexOfLocale(std::uint32_t localeId) const;

    std::uint32_t DefaultLocale() const; // the native language's locale
    std::uint32_t CurrentLocale() const;

    // Makes a listed language current and loads its texts. False (nothing
    // changed) when the locale is not listed or its file cannot be read.
    bool SwitchLanguage(std::uint32_t localeId);

    // The text in the current language; English when it has none.
    QString Translate(const TResStringRec &res) const;
    QString Translate(const QString &name, const QString &english) const;

    // Called with every text asked of Translate(res) while set (null: none),
    // on the thread that asks: how a test learns which texts a window uses.
    using TTranslateObserver = void (*)(const TResStringRec &res);
    void SetTranslateObserver(TTranslateObserver observer) { FObserver.store(observer); }

    // Parses one language file. False when it cannot be read or lacks a
    // valid LocaleID; `texts` may be null to read the header only.
    static bool ReadLanguageFile(const QString &fileName, TLanguageInfo &info,
                                 QHash<QString, QString> *texts);
    // The escapes of a language file turned into their characters.
    static QString Unescape(QStringView text);

private:
    void ScanFolder(); // under FLock (exclusive)

    mutable std::shared_mutex FLock;
    QString FLanguageFolder;
    QString FProgramFolder;
    QList<TLanguageInfo> FLanguages;
    std::uint32_t FCurrentLocale = BuiltInLocaleID;
    QHash<QString, QString> FTexts;
    std::atomic<TTranslateObserver> FObserver{nullptr};
};

// The program's one localizer (used by LoadResString).
TLocalizer &Localizer();

// The language folder both programs share: "Tessaly/Languages/" under the
// local application data folder (with a trailing '/'; not made here).
QString DefaultLanguageFolder();
