#pragma once
// What the four chart page items share: their registration by class name and
// the way they declare their chart properties.
#include "reports/charts/UnitChartSettings.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageItem.h"
#include "reports/pages/UnitProperty.h"
#include <QPainter>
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

// What a chart item's Draw does after TPageItem::Draw: nothing without a
// batch or a canvas; else the chart gets a copy of the batch and the
// settings every chart item has, `own` sets the chart's own, and the chart
// draws over the item's rectangle. The batch copy is emptied afterwards,
// also when drawing fails.
template <class TChart, class FOwn>
void DrawItemChart(TPageItem &item, TChart &chart, FOwn &&own)
{
    TBatchItem *batch = item.GetBatch();
    QPainter *canvas = item.Page().Canvas();
    if (!batch || !canvas)
        return;
    const QRect r = item.Page().MmRectToPixels(item.Left(), item.Top(), item.Width(), item.Height()).ToQRect();
    chart.Batch.Assign(batch);
    chart.FontName = item.Property(QStringLiteral("FontName")).GetAsString();
    chart.View3D = item.Property(QStringLiteral("3D")).GetAsBoolean();
    chart.ShowLegend = item.Property(QStringLiteral("ShowLegend")).GetAsBoolean();
    own();
    chart.NumberOfSdev = ChartNumberOfSdev();
    try {
        chart.Draw(*canvas, r);
    } catch (...) {
        ForgetBatch(chart.Batch);
        throw;
    }
    ForgetBatch(chart.Batch);
}
