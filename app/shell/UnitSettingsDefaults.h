#pragma once
// Every unset setting gets its default in one place. Run after
// "settings.xml" is opened at start-up and after a change of storage root.
#include <QString>

#include <functional>

class TSettings;

// 0 metric, 1 U.S. customary, -1 when the locale gives no answer (the C
// locale). Read from QLocale's default locale.
int LocaleMeasurementSystem();

// "ReportUnits", "BatchUnits" and "BatchUnitsTemp" from the measurement
// system (each only when unset).
void ApplyLocaleDefaults(TSettings &settings);
// The single pass over the table of defaults (each only when unset).
void ApplyDefaultsTable(TSettings &settings);

// The whole step, on the program's stores: the gauge file name, the locale
// defaults, the report unit, the tag lists of the Settings folder (with the
// report tag defaults), the table with save-on-change off and one save
// (also when a default raised), and the 80/20 parameters from the values
// now in force. `afterUnits` runs once the report unit is set, before the
// tag lists are read (the window takes its toggles' checked states there).
void ApplySettingsDefaults(const QString &settingsFolder, const std::function<void()> &afterUnits = {});
