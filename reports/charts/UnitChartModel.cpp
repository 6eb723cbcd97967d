#include "reports/charts/UnitChartModel.h"

QColor ChartQColor(TChartColor colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

const QString &TChartText::Empty()
{
    static const QString empty;
    return empty;
}

TChartColor ChartPaletteColour(int n)
{
    // The classic automatic colours of the chart, in order.
    static constexpr TChartColor palette[] = {
        0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF, 0x808000,
        0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000,
    };
    constexpr int size = int(sizeof(palette) / sizeof(palette[0]));
    return palette[((n % size) + size) % size];
}

void TChartModel::Clear()
{
    *this = TChartModel{};
}
