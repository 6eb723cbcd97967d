/*
 * Resolves the storage root from the registry and derives the working folders from it, fills a new
 * root from the installed templates, and loads the standard reports and the sample batch. Nothing
 * is cached: asking for a folder below the root reads the registry again, so the path follows a
 * changed setting or language at once. In PrepareStorageFolders the order counts: report templates
 * first, then the move of old reports, then Data and Settings.
 */
#include "app/shell/UnitStorageFolders.h"

#include "app/shell/UnitLogApp.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/files/UnitUtilsFolders.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "core/folders/UnitFolderTree.h"
#include "platform/UnitLocale.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitRegistry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace StorageFoldersImpl {

const QString ProgramKey = QStringLiteral("Software\\Vostrel\\Tessaly");
const QString LanguageKey = QStringLiteral("Software\\Vostrel\\Tessaly\\Language");

// Gives a path forward slashes and a closing slash so that callers can append a folder name
// directly: D:\Store becomes D:/Store/, and a path that already ends in a slash gets no second
// one.
QString StorageSlash(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool StorageExists(const QString &path)
{
    QString p = path;
    // The length test keeps a bare "/" from being cut down to nothing.
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return QFileInfo::exists(p);
}


} // namespace StorageFoldersImpl

using namespace StorageFoldersImpl;

QString GetStorageRoot()
{
    TRegistry machineReg(TRegistry::LocalMachine);
    QString folderName = QStringLiteral("My Coating Data");
    if (machineReg.OpenKeyReadOnly(LanguageKey))
        folderName = machineReg.ReadString(QStringLiteral("StorePathName"), folderName);
    const QString defaultRoot = GetShellFolderCreate(CSIDL_PERSONAL) + u'/' + folderName;
    const TRegIniFile user(TRegistry::CurrentUser, ProgramKey, true);
    // This result is the default of the next lookup, so the value read last wins and the documents
    // folder serves only when neither is set.
    QString root = StorageSlash(user.ReadString(QStringLiteral("Settings"),
                                             QStringLiteral("StorageDataPath") + GetLanguageCode(), defaultRoot));
    root = StorageSlash(user.ReadString(QStringLiteral("Settings"), QStringLiteral("StorageDataPath"), root));
    return root;
}

void SetStorageRoot(const QString &path)
{
    TRegIniFile user(TRegistry::CurrentUser, ProgramKey, false);
    user.WriteString(QStringLiteral("Settings"), QStringLiteral("StorageDataPath") + GetLanguageCode(),
                     StorageSlash(path));
}

QString GetDataFolder()
{
    return GetStorageRoot() + QStringLiteral("Data/");
}

QString GetSettingsFolder()
{
    return GetStorageRoot() + QStringLiteral("Settings/");
}

QString GetReportsFolder()
{
    return GetStorageRoot() + QStringLiteral("All Reports/") + GetLanguageCode() + u'/';
}

QString GetBarReportsFolder()
{
    return GetReportsFolder() + QStringLiteral("Bar/");
}

QString GetCustomReportsFolder()
{
    return GetReportsFolder() + QStringLiteral("Custom/");
}

QString GetTemplateFolder()
{
    return GetShellFolder(CSIDL_COMMON_APPDATA) + QStringLiteral("/Tessaly/Template/");
}

void PrepareStorageFolders()
{
    const QString root = GetStorageRoot();
    if (!QDir().mkpath(root))
        throw Exception(LoadResString(SUnableToCreateDirectories));
    const QString base = GetTemplateFolder();
    bool yesToAll = false;
    const std::uint32_t installedLanguage = PrimaryLanguageOf(GetInstalledLocale());
    for (const TLanguageInfo &language : Localizer().Languages()) {
        const unsigned codePage = AnsiCodePageOfLCID(language.LocaleID);
        if (!language.Native && codePage != SystemAnsiCodePage())
            continue;
        // With an old Reports folder present, the installed language gets no templates here, since
        // MigrateOldReports fills its folder below. The test compares primary languages, so a
        // regional variant of the installed language is skipped too.
        if (PrimaryLanguageOf(language.LocaleID) == installedLanguage && StorageExists(root + QStringLiteral("Reports")))
            continue;
        const QString code = LanguageCodeOfLCID(language.LocaleID);
        if (code.isEmpty())
            continue;
        const QString target = root + QStringLiteral("All Reports/") + code;
        const QString source = base + QStringLiteral("Reports/") + code;
        if (!StorageExists(target) && StorageExists(source))
            CopyTree(source, target, yesToAll);
    }
    // Has to follow the loop, whose test looks for the old folder that this call moves away. If
    // there is one, the call also sets yesToAll, which the copies below then receive.
    MigrateOldReports(yesToAll);
    const QString dataTemplate = base + QStringLiteral("Data/") + GetInstalledLanguageCode() + u'/';
    for (const QString &name : {QStringLiteral("Data"), QStringLiteral("Settings")}) {
        if (!StorageExists(root + name) && StorageExists(dataTemplate + name))
            CopyTree(dataTemplate + name, root + name, yesToAll);
        // Without templates the folders still have to be there.
        if (!StorageExists(root + name) && !QDir().mkpath(root + name))
            throw Exception(LoadResString(SUnableToCreateDirectories));
    }
}

void MigrateOldReports(bool &yesToAll)
{
    const QString root = GetStorageRoot();
    const QString oldReports = root + QStringLiteral("Reports");
    if (!StorageExists(oldReports))
        return;
    // The installed language decides here, while GetReportsFolder goes by the current one, so the
    // two folders can differ.
    const QString languageFolder = root + QStringLiteral("All Reports/") + GetInstalledLanguageCode() + u'/';
    const QString custom = languageFolder + QStringLiteral("Custom/");
    const QString bar = languageFolder + QStringLiteral("Bar/");
    QDir().mkpath(custom);
    QDir().mkpath(bar);
    yesToAll = true;
    // The folder's contents merge into Custom; the emptied old folder goes.
    MoveTree(oldReports, custom, yesToAll);
    const QString settings = GetSettingsFolder();
    const QDir settingsDir(settings);
    // The list of names is complete before the first move, so taking files out of the folder
    // doesn't upset the loop.
    for (const QString &name : settingsDir.entryList({QStringLiteral("*.tsr")}, QDir::Files | QDir::Hidden))
        MoveTree(settings + name, bar + name, yesToAll);
}

void LoadBarReports(TFileList &list)
{
    ScanFolder(GetBarReportsFolder(), list);
    list.Sort(0, 1);
    // Runs from the end so that deleting entry i leaves the indexes still to be visited unchanged.
    for (int i = list.Count() - 1; i >= 0; --i) {
        TFileItem *item = list.GetItem(i);
        if (item->FileType == FileTypes::Report) {
            if (!item->Load())
                qCWarning(lcApp) << "standard report could not be loaded:" << item->FileName;
        } else {
            list.Delete(i);
        }
    }
    list.Sort(0, -1);
}

void LoadReportBatch(TBatchFile &batch)
{
    const QString settings = GetSettingsFolder();
    for (const QString &name : {QStringLiteral("Report Batch.tsd"), QStringLiteral("Report Batch.tsb")}) {
        if (QFileInfo::exists(settings + name)) {
            try {
                batch.LoadFromFile(settings + name);
                return;
            } catch (const std::exception &e) {
                qCWarning(lcApp) << "report sample batch could not be loaded:" << e.what();
            }
        }
    }
    // Reached when neither file exists or loads. Clearing first drops whatever a failed load left
    // behind.
    batch.Batches->Clear();
    batch.Batches->Add();
}
