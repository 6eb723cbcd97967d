/*
 * Holds the program-wide settings and two separate tag lists, each built on first use, and fills
 * them from one folder. OpenApplicationSettings carries on after a damaged settings file and
 * reports the damage last, so its caller gets the exception with defaults applied and tags loaded.
 */
#include "core/UnitApplicationSettings.h"

#include <QFileInfo>

#include <exception>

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

void LoadTagsIfPresent(TBatchTagList &list, const QString &fileName)
{
    // Without a file the list is emptied, so tags from a folder opened earlier do not linger.
    if (QFileInfo::exists(fileName))
        list.LoadFromFile(fileName);
    else
        list.Clear();
}

void AddIfMissing(TBatchTagList &list, const QString &tag, const QString &value)
{
    // A tag that came from the file keeps its value.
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
        // Held back until the end of the function. Other exception types leave at once, with
        // AutoSave still on.
        damaged = std::current_exception();
    }
    // Stays off until the explicit save below has written the defaults.
    settings.AutoSave = false;
    if (applyDefaults)
        applyDefaults(settings);
    ApplicationSettingsImpl::LoadTagsIfPresent(BatchTagList(), folder + QStringLiteral("tags.xml"));
    ApplicationSettingsImpl::LoadTagsIfPresent(ReportTagList(), folder + QStringLiteral("report_tags.xml"));
    ApplicationSettingsImpl::AddIfMissing(ReportTagList(), QStringLiteral("DUCTLIMIT"), QStringLiteral("60"));
    ApplicationSettingsImpl::AddIfMissing(ReportTagList(), QStringLiteral("DUCTLIMITB"), QStringLiteral("180"));
    settings.SaveToFile(settings.FileName);
    settings.AutoSave = true;
    if (damaged)
        std::rethrow_exception(damaged);
}
