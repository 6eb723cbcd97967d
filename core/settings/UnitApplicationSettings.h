#pragma once
// The program's global settings store and its two global tag lists (default
// batch tags "tags.xml" and report values "report_tags.xml"). All three are
// used on the main thread only.
#include "core/batch/UnitBatchTags.h"
#include "core/settings/UnitSettings.h"

#include <QString>

#include <functional>

TSettings &Settings();
TBatchTagList &BatchTagList();
TBatchTagList &ReportTagList();

// Start-up of the stores in the storage's "Settings" folder (with or without
// a trailing '/'): opens "settings.xml" with save-on-change, lets
// `applyDefaults` give each unset setting its default with save-on-change
// off, saves once and switches save-on-change on again; loads "tags.xml" and
// "report_tags.xml" when they exist (else empties the lists) and adds the
// report values "DUCTLIMIT" 60 and "DUCTLIMITB" 180 when missing. A tag file
// that cannot be read whole leaves its list empty and is kept as
// "<name>.damaged" (logged, never raised). A settings
// file that could not be read whole raises ESettingsFileError at the end,
// after everything else is done, so the program runs with what was read.
void OpenApplicationSettings(const QString &settingsFolder, const std::function<void(TSettings &)> &applyDefaults);
