#pragma once
// The one registered gauge list of the program and its file "gauges.xml".
#include "core/settings/UnitGaugeList.h"

#include <QString>

TGaugeList &GaugeList();

// Full path of "gauges.xml"; set by the main window before the first load.
QString GaugesFileName();
void SetGaugesFileName(const QString &fileName);

// Under the list's lock (released on every path): clears the list and loads
// the file when it exists. A file that cannot be read whole raises
// EGaugeFileError after every readable gauge is in the list.
void LoadGauges();
// Under the list's lock: saves the list. File errors propagate; the list in
// memory is unchanged.
void SaveGauges();

// The full path of the batch file linked to a gauge, read under the list's
// lock and released before returning (producers then take the saver's locks
// without holding this one). Empty when the gauge is unknown, not linked, or
// its link would lead outside the data folder.
QString LinkedBatchFilePath(std::int32_t gaugeId);
