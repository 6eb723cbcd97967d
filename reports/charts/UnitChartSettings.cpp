#include "reports/charts/UnitChartSettings.h"
#include "core/settings/UnitApplicationSettings.h"

namespace ChartSettingsImpl {

// The setting's item when it holds a value; looking it up never adds it,
// so drawing never writes the settings file.
const TSettingsItem *Present(const char *name)
{
    TSettings &settings = Settings();
    const int index = settings.IndexOf(QString::fromLatin1(name));
    if (index < 0)
        return nullptr;
    const TSettingsItem *item = settings.GetItem(index);
    return item->IsUnset() ? nullptr : item;
}

int Integer(const char *name, int fallback)
{
    const TSettingsItem *item = Present(name);
    return item ? item->GetAsInteger() : fallback;
}

} // namespace ChartSettingsImpl

int ChartNumberOfSdev()
{
    return ChartSettingsImpl::Integer("NumberOfSdev", 3);
}

double Chart8020PercentOfLow()
{
    const TSettingsItem *item = ChartSettingsImpl::Present("8020PercentOfLow");
    return item ? item->GetAsFloat() : 0.8;
}

int Chart8020PercentOfValuesWhich()
{
    return ChartSettingsImpl::Integer("8020PercentOfValuesWhich", 1);
}

int Chart8020PercentOfLimitWhich()
{
    return ChartSettingsImpl::Integer("8020PercentOfLimitWhich", 1);
}
