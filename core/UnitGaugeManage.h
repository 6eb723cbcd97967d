#pragma once
// The one registered gauge list of the program and its file "gauges.xml".
#include "UnitGaugeList.h"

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
