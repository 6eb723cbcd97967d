#include "platform/UnitLocalizer.h"

#include "platform/UnitShellFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <mutex>

namespace UnitLocalizerImpl {

TLanguageInfo BuiltInEnglish()
{
    TLanguageInfo info;
    info.LocaleID = TLocalizer::BuiltInLocaleID;
    info.Name = QStringLiteral("English");
    info.Native = true;
    return info;
}

bool ParseLocaleId(QStringView text, std::uint32_t &id)
{
    bool ok = false;
    const QString t = text.trimmed().toString();
    const qulonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
        ? t.mid(2).toULongLong(&ok, 16)
        : t.toULongLong(&ok, 10);
    if (!ok || v == 0 || v > 0xFFFFFFFFull)
        return false;
    id = static_cast<std::uint32_t>(v);
    return true;
}

bool IsNativeFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".ntv.lng"), Qt::CaseInsensitive);
}

} // namespace UnitLocalizerImpl

TLocalizer::TLocalizer()
{
    FLanguages.append(UnitLocalizerImpl::BuiltInEnglish());
}

QString TLocalizer::Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (n == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool TLocalizer::ReadLanguageFile(const QString &fileName, TLanguageInfo &info,
                                  QHash<QString, QString> *texts)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString content = QString::fromUtf8(file.readAll()); // drops a BOM
    enum { None, Language, Strings } section = None;
    TLanguageInfo result;
    result.FileName = fileName;
    result.Native = UnitLocalizerImpl::IsNativeFile(fileName);
    bool haveLocale = false;
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))
            || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QStringView name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            if (name.compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0)
                section = Language;
            else if (name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0)
                section = Strings;
            else
                section = None;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        const QStringView value = line.mid(eq + 1);
        if (key.isEmpty())
            continue;
        if (section == Language) {
            if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                result.Name = Unescape(value.trimmed());
            else if (key.compare(QLatin1String("LocaleID"), Qt::CaseInsensitive) == 0)
                haveLocale = UnitLocalizerImpl::ParseLocaleId(value, result.LocaleID);
        } else if (section == Strings && texts) {
            texts->insert(key.toString(), Unescape(value));
        }
    }
    if (!haveLocale)
        return false;
    if (result.Name.isEmpty())
        result.Name = QFileInfo(fileName).completeBaseName();
    info = result;
    return true;
}

void TLocalizer::ScanFolder()
{
    QList<TLanguageInfo> files;
    if (!FLanguageFolder.isEmpty()) {
        QDir dir(FLanguageFolder);
        const QStringList names = dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable,
                                                QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names) {
            TLanguageInfo info;
            if (!ReadLanguageFile(dir.filePath(name), info, nullptr))
                continue;
            bool duplicate = false;
            for (const TLanguageInfo &known : files)
                duplicate = duplicate || known.LocaleID == info.LocaleID;
            if (!duplicate)
                files.append(info);
        }
    }
    // The native language comes first: the ".ntv.lng" file when there is one,
    // else the compiled-in English.
    QList<TLanguageInfo> list;
    qsizetype native = -1;
    for (qsizetype i = 0; i < files.size() && native < 0; ++i)
        if (files[i].Native)
            native = i;
    if (native >= 0) {
        list.append(files.takeAt(native));
        for (TLanguageInfo &f : files)
            f.Native = false;
    } else {
        list.append(UnitLocalizerImpl::BuiltInEnglish());
        for (qsizetype i = files.size() - 1; i >= 0; --i)
            if (files[i].LocaleID == BuiltInLocaleID)
                files.removeAt(i); // English is compiled in
    }
    list.append(files);
    FLanguages = list;
}

void TLocalizer::SetLanguageFolder(const QString &folder)
{
    std::uint32_t current = 0;
    {
        std::unique_lock lock(FLock);
        FLanguageFolder = folder;
        ScanFolder();
        current = FCurrentLocale;
    }
    // Reload the current language from the new folder, or fall back.
    if (!SwitchLanguage(current))
        SwitchLanguage(DefaultLocale());
}

QString TLocalizer::LanguageFolder() const
{
    std::shared_lock lock(FLock);
    return FLanguageFolder;
}

void TLocalizer::SetProgramFolder(const QString &folder)
{
    std::unique_lock lock(FLock);
    FProgramFolder = folder;
}

QString TLocalizer::ProgramFolder() const
{
    std::shared_lock lock(FLock);
    return FProgramFolder;
}

void TLocalizer::RefreshLanguages()
{
    SetLanguageFolder(LanguageFolder());
}

QList<TLanguageInfo> TLocalizer::Languages() const
{
    std::shared_lock lock(FLock);
    return FLanguages;
}

int TLocalizer::IndexOfLocale(std::uint32_t localeId) const
{
    std::shared_lock lock(FLock);
    for (qsizetype i = 0; i < FLanguages.size(); ++i)
        if (FLanguages[i].LocaleID == localeId)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t TLocalizer::DefaultLocale() const
{
    std::shared_lock lock(FLock);
    return FLanguages.isEmpty() ? BuiltInLocaleID : FLanguages.first().LocaleID;
}

std::uint32_t TLocalizer::CurrentLocale() const
{
    std::shared_lock lock(FLock);
    return FCurrentLocale;
}

bool TLocalizer::SwitchLanguage(std::uint32_t localeId)
{
    TLanguageInfo info;
    {
        std::shared_lock lock(FLock);
        bool found = false;
        for (const TLanguageInfo &l : FLanguages)
            if (l.LocaleID == localeId) {
                info = l;
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    QHash<QString, QString> texts;
    if (!info.FileName.isEmpty()) {
        TLanguageInfo read;
        if (!ReadLanguageFile(info.FileName, read, &texts) || read.LocaleID != localeId)
            return false;
    }
    std::unique_lock lock(FLock);
    FCurrentLocale = localeId;
    FTexts = std::move(texts);
    return true;
}

QString TLocalizer::Translate(const QString &name, const QString &english) const
{
    std::shared_lock lock(FLock);
    const auto it = FTexts.constFind(name);
    if (it == FTexts.constEnd() || it->isEmpty())
        return english;
    return *it;
}

QString TLocalizer::Translate(const TResStringRec &res) const
{
    if (const TTranslateObserver observer = FObserver.load())
        observer(res);
    const QString name = QString::fromUtf8(res.Name ? res.Name : "");
    {
        std::shared_lock lock(FLock);
        if (FTexts.isEmpty())
            return QString::fromUtf8(res.Text ? res.Text : "");
    }
    return Translate(name, QString::fromUtf8(res.Text ? res.Text : ""));
}

TLocalizer &Localizer()
{
    static TLocalizer localizer;
    return localizer;
}

QString DefaultLanguageFolder()
{
    const QString base = GetShellFolderPath(CSIDL_LOCAL_APPDATA, false);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Tessaly/Languages/");
}
