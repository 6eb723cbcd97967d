#pragma once
// What a chart shows, as plain data: series of points with their titles,
// colours and mark texts, the axes with their ranges, increments and label
// formats, and the legend. The chart classes build it from a batch; the
// painter (UnitChartPainter.h) draws it. Tests read it without pixels.
#include <QColor>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Windows colour value 0x00BBGGRR.
using TChartColor = std::uint32_t;
inline constexpr TChartColor ChartAutoColour = 0x20000000; // the chart's automatic colour
inline constexpr TChartColor ChartNoColour = 0x1FFFFFFF;   // nothing painted
inline constexpr TChartColor clBlack = 0x000000;
inline constexpr TChartColor clWhite = 0xFFFFFF;
inline constexpr TChartColor clGreen = 0x008000;
inline constexpr TChartColor clRed = 0x0000FF;
inline constexpr TChartColor clLime = 0x00FF00;
inline constexpr TChartColor clYellow = 0x00FFFF;
inline constexpr TChartColor clSilver = 0xC0C0C0;
inline constexpr TChartColor clGray = 0x808080;

// RGB(r, g, b) as a Windows colour value.
constexpr TChartColor ChartRGB(int r, int g, int b)
{
    return TChartColor(r) | (TChartColor(g) << 8) | (TChartColor(b) << 16);
}
QColor ChartQColor(TChartColor colour);
// Colour of the n-th automatic colour of a chart (pie slices).
TChartColor ChartPaletteColour(int n);

enum class TChartSeriesKind { Bar, Line, Point, Pie };

// A text of a chart point. Most points (every reading of a run chart) have
// none, so an empty one takes only a pointer's room; it reads as a QString.
class TChartText
{
public:
    TChartText() = default;
    TChartText(const QString &text) { *this = text; }
    TChartText(const TChartText &other) : FText(other.FText ? std::make_unique<QString>(*other.FText) : nullptr) {}
    TChartText(TChartText &&) noexcept = default;
    TChartText &operator=(const TChartText &other)
    {
        if (this != &other)
            FText = other.FText ? std::make_unique<QString>(*other.FText) : nullptr;
        return *this;
    }
    TChartText &operator=(TChartText &&) noexcept = default;
    TChartText &operator=(const QString &text)
    {
        if (text.isEmpty())
            FText.reset();
        else
            FText = std::make_unique<QString>(text);
        return *this;
    }
    operator const QString &() const { return FText ? *FText : Empty(); }
    bool isEmpty() const { return !FText; }
    friend bool operator==(const TChartText &a, const QString &b) { return static_cast<const QString &>(a) == b; }
    friend bool operator!=(const TChartText &a, const QString &b) { return !(a == b); }

private:
    static const QString &Empty();
    std::unique_ptr<QString> FText;
};

struct TChartPoint
{
    double X = 0;
    double Y = 0;
    TChartText Text;                    // label (bottom-axis text of a bar, slice caption)
    TChartText Mark;                    // text shown as the point's mark; empty: none
    TChartColor Colour = ChartAutoColour; // automatic: the series' colour (pie: the palette)
};

// What the layout needs of a series' points: their ranges (finite values
// only) and, for bars, the least gap between neighbouring x values.
// Measured once where the model is built, so that a series of 100 000
// readings is not walked again at every paint.
struct TChartExtent
{
    double MinX = std::numeric_limits<double>::infinity();
    double MaxX = -std::numeric_limits<double>::infinity();
    double MinY = std::numeric_limits<double>::infinity();
    double MaxY = -std::numeric_limits<double>::infinity();
    bool HasSpacing = false;
    double Spacing = 1;
    // Every x a number and none less than the one before.
    bool XInOrder = true;
    // Points measured; none (the painter measures for itself) when it is
    // not the series' count.
    std::size_t Count = std::numeric_limits<std::size_t>::max();
};

struct TChartSeries
{
    TChartSeriesKind Kind = TChartSeriesKind::Line;
    QString Title;
    TChartColor Colour = ChartAutoColour;
    bool InLegend = true;
    int VerticalAxis = 0; // index into TChartModel::VerticalAxes
    int PenWidth = 1;
    bool XDateTime = false;
    // Bars.
    int BarWidthPercent = 70;
    bool BarOutline = true;
    // Points.
    bool PointerVisible = true;
    // Marks.
    bool MarksVisible = false;
    bool MarksFrame = true;
    bool MarksTransparent = false;
    TChartColor MarksBackColour = 0xE1FFFF; // pale yellow note
    bool MarksArrowVisible = false;
    int ArrowLength = 8;
    // Pie.
    bool Circled = false;
    std::vector<TChartPoint> Points;
    // Set by Measure once the points are final; points changed afterwards
    // need Measure again (a change in number alone is noticed).
    TChartExtent Extent;
    void Measure();
    bool Measured() const { return Extent.Count == Points.size(); }
};

// Every x a number and none less than the one before it.
bool ChartPointsInOrder(const std::vector<TChartPoint> &points);
// The ranges of points and, with spacing, the least gap between distinct
// neighbouring x values (1 when there is none).
TChartExtent MeasureChartPoints(const std::vector<TChartPoint> &points, bool spacing);

struct TChartAxis
{
    QString Title;
    int TitleAngle = 0;
    bool GridVisible = true;
    bool Automatic = true; // range from the series on the axis
    double Minimum = 0;
    double Maximum = 0;
    double Increment = 0;  // 0: chosen so that labels do not overlap
    // "%.<d>f" or a picture such as "0.000"; empty: up to three decimals.
    QString LabelFormat;
    // Labels are the texts of the points of one series, at their x values.
    int TextLabelSeries = -1;
    // Bottom-axis thinning of text labels: with a reading format here, only
    // every step-th text keeps its label, step from the width of the axis
    // minimum and maximum so formatted against the bar width in pixels.
    QString ThinningFormat;
    bool DateTime = false;
    QString DateTimeFormat; // "hh:mm:ss"
    int Offset = 0;         // pixels; negative stands further left
    bool MinorTicks = true;
};

enum class TLegendAlignment { Bottom, Right };
enum class TLegendStyle { Series, Values };

struct TChartModel
{
    QString FontName = QStringLiteral("Arial");
    bool View3D = false;
    int Chart3DPercent = 15;
    bool LegendVisible = true;
    TLegendAlignment LegendAlignment = TLegendAlignment::Bottom;
    TLegendStyle LegendStyle = TLegendStyle::Series;
    bool LegendRightPercent = false; // value legend: the percentage right of each text
    TChartColor BackWall = clWhite;
    // Panel margins in pixels of the logical canvas.
    int MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    TChartAxis Bottom;
    std::vector<TChartAxis> VerticalAxes{TChartAxis{}}; // [0] is the left axis
    std::vector<TChartSeries> Series;

    void Clear();
    // Measures every series (see TChartSeries::Measure).
    void MeasureSeries();
};
