/*
 * Owns the program-wide settings and the batch and report tag lists, and fills them from one
 * folder. OpenApplicationSettings reads the settings, applies the defaults, loads both lists and
 * saves the settings. A damaged settings file is reported to the caller after all of that, so the
 * rest is loaded even then.
 */
#include "core/settings/UnitApplicationSettings.h"
#include "core/UnitLogCore.h"

#include "core/xml/GmXml.h"
#include "core/files/UnitDamagedFile.h"

#include <QFileInfo>

#include <exception>

// Created on the first call and shared by all callers; the two lists below work the same way.
TSettings &Settings()
{
    static TSettings settings;
    return settings;
}

TBatchTagList &BatchTagList()
{
    static TBatchTagList list;
    return list;
}

TBatchTagList &ReportTagList()
{
    static TBatchTagList list;
    return list;
}

namespace ApplicationSettingsImpl {

// A tag file that cannot be read whole is kept aside as "<name>.damaged"
// and the program goes on without its tags; the start-up never stops there.
void LoadTagsIfPresent(TBatchTagList &list, const QString &fileName)
{
    // Cleared before the existence test, so a missing file leaves an empty list and not earlier
    // tags.
    list.Clear();
    if (!QFileInfo::exists(fileName))
        return;
    try {
        list.LoadFromFile(fileName);
    } catch (const EGmXmlError &e) {
        // Drops tags read before the error; a half-read list is not used.
        list.Clear();
        const QString copy = KeepDamagedFile(fileName);
        qCWarning(lcCore) << "Tag file damaged:" << fileName << e.Message() << "kept as" << copy;
    } catch (const Exception &e) {
        list.Clear();
        qCWarning(lcCore) << "Tag file not read:" << fileName << e.Message();
    }
}

void AddIfMissing(TBatchTagList &list, const QString &tag, const QString &value)
{
    // A value loaded from the file wins over the built-in one.
    if (list.IndexOfTag(tag) < 0)
        list.Add(tag, value);
}

} // namespace ApplicationSettingsImpl

void OpenApplicationSettings(const QString &settingsFolder, const std::function<void(TSettings &)> &applyDefaults)
{
    QString folder = settingsFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TSettings &settings = Settings();
    std::exception_ptr damaged;
    settings.AutoSave = true;
    try {
        settings.Open(folder + QStringLiteral("settings.xml"));
    } catch (const ESettingsFileError &) {
        // Held back until the end; any other exception from Open leaves at once.
        damaged = std::current_exception();
    }
    settings.AutoSave = false;
    if (applyDefaults)
        applyDefaults(settings);
    ApplicationSettingsImpl::LoadTagsIfPresent(BatchTagList(), folder + QStringLiteral("tags.xml"));
    ApplicationSettingsImpl::LoadTagsIfPresent(ReportTagList(), folder + QStringLiteral("report_tags.xml"));
    ApplicationSettingsImpl::AddIfMissing(ReportTagList(), QStringLiteral("DUCTLIMIT"), QStringLiteral("60"));
    ApplicationSettingsImpl::AddIfMissing(ReportTagList(), QStringLiteral("DUCTLIMITB"), QStringLiteral("180"));
    // Comes after the defaults, so they are part of what is saved.
    settings.SaveToFile(settings.FileName);
    settings.AutoSave = true;
    if (damaged)
        std::rethrow_exception(damaged);
}
