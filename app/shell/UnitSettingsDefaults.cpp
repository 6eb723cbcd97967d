/*
 * Gives unset settings their values and brings the running program's units, tag lists and 80/20
 * rules into line with them. ApplySettingsDefaults drives the work: the units that depend on the
 * locale come first, then the fixed table, both through helpers that write only where UnsetSetting
 * finds no value. The first writer therefore wins, and the order of the two passes matters. An
 * exception from the table is held back until the save has been tried.
 */
#include "app/shell/UnitSettingsDefaults.h"

#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitConversion.h"
#include "core/settings/UnitGaugeManage.h"
#include "platform/UnitLocale.h"

#include <QFileInfo>
#include <QLocale>

#include <exception>

namespace SettingsDefaultsImpl {

// Null means the setting already has a value and the Default helpers must skip it, so a repeated
// pass does not overwrite a user's choice.
TSettingsItem *UnsetSetting(TSettings &settings, const QString &name)
{
    TSettingsItem *item = settings.GetSetting(name);
    return item->IsUnset() ? item : nullptr;
}

void DefaultInt(TSettings &settings, const char *name, int value)
{
    if (TSettingsItem *item = UnsetSetting(settings, QLatin1String(name)))
        item->SetAsInteger(value);
}

void DefaultBool(TSettings &settings, const char *name, bool value)
{
    if (TSettingsItem *item = UnsetSetting(settings, QLatin1String(name)))
        item->SetAsBoolean(value);
}

void DefaultFloat(TSettings &settings, const char *name, double value)
{
    if (TSettingsItem *item = UnsetSetting(settings, QLatin1String(name)))
        item->SetAsFloat(value);
}

void DefaultString(TSettings &settings, const char *name, const QString &value)
{
    if (TSettingsItem *item = UnsetSetting(settings, QLatin1String(name)))
        item->SetAsString(value);
}

// A missing file empties the list, so after a change of folder the tags of the previous one do not
// linger.
void LoadTagListIfPresent(TBatchTagList &list, const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        list.LoadFromFile(fileName);
    else
        list.Clear();
}

} // namespace SettingsDefaultsImpl

using namespace SettingsDefaultsImpl;

int LocaleMeasurementSystem()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return -1;
    // Windows counts the United Kingdom as metric; only U.S. units differ.
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? 1 : 0;
}

void ApplyLocaleDefaults(TSettings &settings)
{
    int system = LocaleMeasurementSystem();
    // Without an answer from Qt the locale identifier decides: 1033 is U.S. English, and other
    // values count as metric.
    if (system < 0)
        system = UserDefaultLCID() == 1033 ? 1 : 0;
    const bool us = system == 1;
    // U.S. gives 1, 2 and 6 for the three settings, metric 0, 0 and 5. The report and batch
    // settings use different codes, so their values cannot be exchanged.
    DefaultInt(settings, "ReportUnits", us ? 1 : 0);
    DefaultInt(settings, "BatchUnits", us ? 2 : 0);
    DefaultInt(settings, "BatchUnitsTemp", us ? 6 : 5);
}

void ApplyDefaultsTable(TSettings &s)
{
    DefaultFloat(s, "FormRatio", 0.3);
    DefaultInt(s, "ThumbnailQuality", 0);
    DefaultBool(s, "ConstantScan", false);
    DefaultBool(s, "AutoOpenPDF", true);
    DefaultBool(s, "AutoOpenExcel", true);
    DefaultBool(s, "AutoOpenCSV", true);
    DefaultBool(s, "AutoOpenRTF", true);
    DefaultFloat(s, "8020PercentOfLow", 0.8);
    DefaultFloat(s, "8020PercentOfValuesBeforeFail", 0.2);
    DefaultInt(s, "8020MultipleOfNominal", 3);
    DefaultInt(s, "AnalysisHistogramBarColor", 0x800000);
    DefaultInt(s, "AnalysisLogNormalPointColor", 0x800000);
    DefaultBool(s, "AnalysisPieLegend", true);
    DefaultBool(s, "AnalysisPieLabels", true);
    DefaultBool(s, "AnalysisPieColour", true);
    DefaultBool(s, "AnalysisRunChartColour", true);
    DefaultBool(s, "AnalysisRunChartReasonable", true);
    DefaultInt(s, "NumberOfSdev", 3);
    DefaultBool(s, "PreviewOle", true);
    DefaultBool(s, "PreviewPDF", true);
    DefaultBool(s, "PreviewImages", true);
    DefaultBool(s, "SearchIn0", true);
    // After the locale pass these two are already set, so a U.S. 2 and 6 stay; the values here
    // count only when the table runs without that pass.
    DefaultInt(s, "BatchUnits", 0);
    DefaultInt(s, "BatchUnitsTemp", 5);
    DefaultString(s, "MiscBatchUnits", MiscUnitsList(0, true));
    DefaultInt(s, "SortMethod", 0);
    DefaultInt(s, "SortDirection", 1);
    DefaultBool(s, "ExportAsWorkBook", true);
    DefaultBool(s, "ScreenWizardImportGraphic", true);
    DefaultBool(s, "ScreenWizardAspectRatio", true);
    DefaultBool(s, "Calc", true);
    DefaultInt(s, "AveragedCount", 5);
    DefaultInt(s, "PerSpot", 3);
    DefaultInt(s, "SpotCount", 5);
    DefaultBool(s, "8020PercentOfLimitEnable", true);
    DefaultBool(s, "8020PercentOfValuesEnable", true);
    DefaultBool(s, "8020MultipleOfNominalEnable", true);
    DefaultBool(s, "8020MeanAboveNominalEnable", true);
    DefaultInt(s, "8020PercentOfLimitWhich", 1);
    DefaultInt(s, "8020PercentOfValuesWhich", 1);
    DefaultInt(s, "PollingInterval", 10000);
    DefaultInt(s, "MonitorZoom", 0);
}

void ApplySettingsDefaults(const QString &settingsFolder, const std::function<void()> &afterUnits)
{
    QString folder = settingsFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TSettings &settings = Settings();
    SetGaugesFileName(folder + QStringLiteral("gauges.xml"));
    ApplyLocaleDefaults(settings);
    // Read back from the store, so a unit chosen earlier wins over the locale.
    SetReportUnits(settings.GetSetting(QStringLiteral("ReportUnits"))->GetAsInteger());
    if (afterUnits)
        afterUnits();
    LoadTagListIfPresent(BatchTagList(), folder + QStringLiteral("tags.xml"));
    LoadTagListIfPresent(ReportTagList(), folder + QStringLiteral("report_tags.xml"));
    // A tag found in the loaded list keeps its value: with DUCTLIMIT at 75 in the file, 75 stays
    // and only DUCTLIMITB is added, with 180.
    for (const auto &[tag, value] : {std::pair{"DUCTLIMIT", "60"}, std::pair{"DUCTLIMITB", "180"}}) {
        if (ReportTagList().IndexOfTag(QLatin1String(tag)) < 0)
            ReportTagList().Add(QLatin1String(tag), QLatin1String(value));
    }
    settings.AutoSave = false;
    std::exception_ptr failure;
    try {
        ApplyDefaultsTable(settings);
    } catch (...) {
        // Kept for later: the defaults set before the failure still get saved.
        failure = std::current_exception();
    }
    try {
        settings.SaveToFile(settings.FileName);
    } catch (...) {
        // The throw below would skip the restore further down. If the table failed too, its
        // exception is the one passed on.
        settings.AutoSave = true;
        if (!failure)
            throw;
    }
    settings.AutoSave = true;
    if (failure)
        std::rethrow_exception(failure);
    // Before this pass a first start has no 80/20 values yet: take the ones
    // now in force, so the rules never run with zeros.
    Set8020Parameters(settings.GetSetting(QStringLiteral("8020PercentOfLimitWhich"))->GetAsInteger(),
                      settings.GetSetting(QStringLiteral("8020PercentOfLow"))->GetAsFloat());
}
