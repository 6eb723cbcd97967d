/*
 * Picks the user interface language and looks up its texts. InitializeLanguage lists the built-in
 * English and the folder's language files, chooses one by command line switch or else by the
 * machine's locale, and has SwitchLanguage load it. LoadResString then answers from the loaded
 * table and falls back to English string by string. The chosen locale and its table are
 * process-wide state without a lock. A text fetched before a switch keeps its old language, so
 * InitializeLanguage belongs before the first window is built.
 */
#include "panelwright/UnitLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

namespace Panelwright {

namespace LanguageImpl {

// Current and Texts change together, in SwitchLanguage and ResetLanguage; an empty table means
// that every text comes out in compiled-in English.
std::uint32_t Current = BuiltInLocaleID;
QHash<QString, QString> Texts;

// One row ties the low byte of a locale id to Qt's language and to the code used as a switch.
// Lookups stop at the first match, so a second row with the same id or language would not be
// reached.
struct TCode
{
    std::uint32_t Primary;
    QLocale::Language Language;
    const char *Code;
};

// Primary language ids and the codes the main program uses for them.
const TCode Codes[] = {
    {0x09, QLocale::English, "EN"},     {0x07, QLocale::German, "DE"},       {0x0C, QLocale::French, "FR"},
    {0x10, QLocale::Italian, "IT"},     {0x0A, QLocale::Spanish, "ES"},      {0x16, QLocale::Portuguese, "PT"},
    {0x13, QLocale::Dutch, "NL"},       {0x1D, QLocale::Swedish, "SV"},      {0x06, QLocale::Danish, "DA"},
    {0x14, QLocale::NorwegianBokmal, "NO"}, {0x0B, QLocale::Finnish, "FI"},  {0x0F, QLocale::Icelandic, "IS"},
    {0x03, QLocale::Catalan, "CA"},     {0x2D, QLocale::Basque, "EU"},       {0x36, QLocale::Afrikaans, "AF"},
    {0x21, QLocale::Indonesian, "IN"},  {0x3E, QLocale::Malay, "MS"},        {0x15, QLocale::Polish, "PL"},
    {0x05, QLocale::Czech, "CS"},       {0x1B, QLocale::Slovak, "SK"},       {0x0E, QLocale::Hungarian, "HU"},
    {0x24, QLocale::Slovenian, "SL"},   {0x1A, QLocale::Croatian, "HR"},     {0x18, QLocale::Romanian, "RO"},
    {0x1C, QLocale::Albanian, "SQ"},    {0x19, QLocale::Russian, "RU"},      {0x22, QLocale::Ukrainian, "UK"},
    {0x02, QLocale::Bulgarian, "BG"},   {0x23, QLocale::Belarusian, "BE"},   {0x2F, QLocale::Macedonian, "MK"},
    {0x08, QLocale::Greek, "EL"},       {0x1F, QLocale::Turkish, "TR"},      {0x0D, QLocale::Hebrew, "HE"},
    {0x01, QLocale::Arabic, "AR"},      {0x29, QLocale::Persian, "FA"},      {0x25, QLocale::Estonian, "ET"},
    {0x26, QLocale::Latvian, "LV"},     {0x27, QLocale::Lithuanian, "LT"},   {0x2A, QLocale::Vietnamese, "VI"},
    {0x1E, QLocale::Thai, "TH"},        {0x11, QLocale::Japanese, "JP"},     {0x04, QLocale::Chinese, "CH"},
    {0x12, QLocale::Korean, "KO"},      {0x39, QLocale::Hindi, "HI"},
};

// Takes decimal or 0x-prefixed hex, so "1033" and "0x0409" both give 1033. Zero, junk and anything
// above 32 bits are refused, and value is then left alone.
bool ParseNumber(QString text, std::uint32_t &value)
{
    text = text.trimmed();
    bool ok = false;
    const qulonglong v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toULongLong(&ok, 16)
                                                                                   : text.toULongLong(&ok, 10);
    if (!ok || v == 0 || v > 0xFFFFFFFFull)
        return false;
    value = std::uint32_t(v);
    return true;
}

QString Unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            // A null character marks an unknown escape, whose backslash is then copied as it
            // stands; so is a backslash at the very end of the text.
            const QChar c = n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n == u't' ? QChar(u'\t')
                          : n == u'\\' ? QChar(u'\\') : QChar();
            if (!c.isNull()) {
                out += c;
                // Steps over the second character too, so that an escaped backslash before an n
                // gives a backslash and an n, not a line break.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A child group or key of the INI file matched without regard to case, as
// registry names are.
QString FindName(const QStringList &names, const QString &wanted)
{
    // Returns the spelling found in the file, not the wanted one, so that the later beginGroup and
    // value calls name the entry exactly.
    for (const QString &n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

QString MachineRegistryFile()
{
    const QString overridden = qEnvironmentVariable("TESSALY_REGISTRY_MACHINE_DIR");
    if (!overridden.isEmpty())
        return QDir(overridden).filePath(QStringLiteral("registry.ini"));
    const QStringList config = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // Entry 0 is the user's own writable folder, which must not decide a machine-wide setting, so
    // the search starts at 1.
    for (qsizetype i = 1; i < config.size(); ++i) {
        const QString candidate = QDir(config[i]).filePath(QStringLiteral("Vostrel/registry.ini"));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace LanguageImpl

QString LoadResString(const TResString &res)
{
    const auto it = LanguageImpl::Texts.constFind(QString::fromLatin1(res.Name));
    // An entry left empty in the file counts as untranslated.
    if (it == LanguageImpl::Texts.constEnd() || it->isEmpty())
        return QString::fromUtf8(res.Text);
    return *it;
}

QString LanguageFolder()
{
    const QString testRoot = qEnvironmentVariable("TESSALY_SHELL_FOLDERS_DIR");
    const QString base = testRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                            : QDir(testRoot).filePath(QStringLiteral("LocalAppData"));
    // No base folder gives an empty string, which InstalledLanguages and InitializeLanguage take
    // as no folder at all.
    return base.isEmpty() ? QString() : QDir::cleanPath(base) + QStringLiteral("/Tessaly/Languages/");
}

bool ReadLanguageFile(const QString &fileName, TLanguageInfo &info, QHash<QString, QString> *texts)
{
    QFile file(fileName);
    // Language files are a few kilobytes; anything huge is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
        return false;
    const QString content = QString::fromUtf8(file.readAll());
    enum { None, Language, Strings } section = None;
    TLanguageInfo result;
    result.FileName = fileName;
    bool haveLocale = false;
    QHash<QString, QString> read;
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QStringView name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            section = name.compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0  ? Language
                      : name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0 ? Strings
                                                                                          : None;
            continue;
        }
        // The line is split at its first '=', so "A=b=c" gives the key A and the value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QStringView value = line.mid(eq + 1);
        if (section == Language) {
            if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                result.Name = LanguageImpl::Unescape(value.trimmed());
            else if (key.compare(QLatin1String("LocaleID"), Qt::CaseInsensitive) == 0)
                haveLocale = LanguageImpl::ParseNumber(value.toString(), result.LocaleID);
        } else if (section == Strings && texts && !key.isEmpty()) {
            // The value is not trimmed here, unlike Name, so spaces at its ends stay part of the
            // text; a repeated key keeps its last value.
            read.insert(key, LanguageImpl::Unescape(value));
        }
    }
    // Nothing has been written to info or texts so far, so a refused file leaves both as the
    // caller had them.
    if (!haveLocale)
        return false;
    if (result.Name.isEmpty())
        result.Name = QFileInfo(fileName).completeBaseName();
    info = result;
    if (texts)
        *texts = std::move(read);
    return true;
}

QList<TLanguageInfo> InstalledLanguages(const QString &folder)
{
    QList<TLanguageInfo> list;
    TLanguageInfo english;
    english.LocaleID = BuiltInLocaleID;
    english.Name = QStringLiteral("English");
    list.append(english);
    if (folder.isEmpty())
        return list;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        TLanguageInfo info;
        if (!ReadLanguageFile(dir.filePath(name), info, nullptr))
            continue;
        bool known = false;
        // Compares whole ids: 0x0407 and 0x0807 are both listed, while a file that claims 0x0409
        // is dropped in favour of the built-in English.
        for (const TLanguageInfo &l : list)
            known = known || l.LocaleID == info.LocaleID;
        if (!known)
            list.append(info);
    }
    return list;
}

std::uint32_t PrimaryLanguageOf(std::uint32_t localeId)
{
    // Keeps the low byte, so 0x0407 and 0x0807 both give 0x07.
    return localeId & 0xFFu;
}

QString LanguageCodeOf(std::uint32_t localeId)
{
    for (const LanguageImpl::TCode &c : LanguageImpl::Codes)
        if (c.Primary == PrimaryLanguageOf(localeId))
            return QString::fromLatin1(c.Code);
    return {};
}

std::uint32_t MachineLocaleID()
{
    using namespace LanguageImpl;
    const QString file = MachineRegistryFile();
    if (!file.isEmpty()) {
        QSettings ini(file, QSettings::IniFormat);
        bool found = true;
        // Goes down one group at a time, because childGroups lists only the level that beginGroup
        // has reached.
        for (const QString &segment : {QStringLiteral("Software"), QStringLiteral("Vostrel"),
                                       QStringLiteral("Tessaly"), QStringLiteral("Language")}) {
            const QString group = FindName(ini.childGroups(), segment);
            if (group.isEmpty()) {
                found = false;
                break;
            }
            ini.beginGroup(group);
        }
        std::uint32_t id = 0;
        const QString key = found ? FindName(ini.childKeys(), QStringLiteral("LocaleID")) : QString();
        if (!key.isEmpty() && ParseNumber(ini.value(key).toString(), id))
            return id;
    }
    const QLocale::Language system = QLocale::system().language();
    // This path gives a bare primary id such as 0x07, not a full locale, so callers must compare
    // through PrimaryLanguageOf.
    for (const TCode &c : Codes)
        if (c.Language == system)
            return c.Primary;
    return BuiltInLocaleID;
}

bool HasSwitch(const QStringList &arguments, const QString &word)
{
    // Exactly one leading sign is removed, so "-de" and "/DE" match DE but "--de" does not.
    for (const QString &a : arguments)
        if (a.size() > 1 && (a.front() == u'-' || a.front() == u'/') &&
            QStringView(a).mid(1).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool SwitchLanguage(const TLanguageInfo &language)
{
    QHash<QString, QString> texts;
    if (!language.FileName.isEmpty()) {
        TLanguageInfo read;
        // The file is read afresh, and its id must still equal the listed one, in case it was
        // changed or replaced since. Until this passes the old language stays in force.
        if (!ReadLanguageFile(language.FileName, read, &texts) || read.LocaleID != language.LocaleID)
            return false;
    }
    LanguageImpl::Current = language.LocaleID;
    LanguageImpl::Texts = std::move(texts);
    return true;
}

std::uint32_t InitializeLanguage(const QStringList &arguments, const QString &folder)
{
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const QList<TLanguageInfo> languages = InstalledLanguages(folder);
    std::uint32_t primary = 0;
    // The order of the installed languages decides, not that of the arguments: English stands
    // first, so "/DE /EN" picks English.
    for (const TLanguageInfo &l : languages) {
        const QString code = LanguageCodeOf(l.LocaleID);
        if (!code.isEmpty() && HasSwitch(arguments, code)) {
            primary = PrimaryLanguageOf(l.LocaleID);
            break;
        }
    }
    if (primary == 0)
        primary = PrimaryLanguageOf(MachineLocaleID());
    // Any regional variant will do: a machine id of 0x0C07 gives 0x07 and takes a file with
    // 0x0407. With no match, or a file that fails to load, the language in force stays.
    for (const TLanguageInfo &l : languages)
        if (PrimaryLanguageOf(l.LocaleID) == primary) {
            SwitchLanguage(l);
            break;
        }
    return LanguageImpl::Current;
}

std::uint32_t CurrentLocale()
{
    return LanguageImpl::Current;
}

void ResetLanguage()
{
    LanguageImpl::Current = BuiltInLocaleID;
    LanguageImpl::Texts.clear();
}

} // namespace Panelwright
