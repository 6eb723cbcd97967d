#pragma once
// What the four chart page items share: their registration by class name and
// the way they declare their chart properties.
#include "reports/pages/UnitProperty.h"
#include <QString>
#include <QVariant>

class TBatchItem;

// Registers TPageItemChartHistogram, TPageItemChartLogNormal,
// TPageItemChartPie and TPageItemChartRun under their class names. Each unit
// also registers itself; calling this makes sure the linker keeps them.
void RegisterChartPageItems();

// A property with its value, no events, and the caption of captionName.
TProperty *AddChartProperty(TPropertyList &list, const QString &name, TPropertyKind kind, const QVariant &value,
                            const QString &captionName = QString());
// "FontName", "3D" and "ShowLegend", which every chart item has.
void AddCommonChartProperties(TPropertyList &list);
// Empties a renderer's batch copy, header and picture included.
void ForgetBatch(TBatchItem &batch);
