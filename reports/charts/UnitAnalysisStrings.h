/*
 * Holds the texts of the analysis panes as compile-time records, each pairing a number and a name
 * with an English text; because they are inline, a constant is one object however many sources
 * include this header.
 */
#pragma once
// Texts of the analysis tab and its panes (identifier block 13000-13999).
#include "platform/UnitResString.h"

namespace AnalysisStrings {

// Pane actions and tool buttons.
inline constexpr TResStringRec SMeasurements{13000, "SAnalysisMeasurements", "Measurements"};
inline constexpr TResStringRec SHistogram{13001, "SAnalysisHistogram", "Histogram"};
inline constexpr TResStringRec SIndividuals{13002, "SAnalysisIndividuals", "Individuals"};
inline constexpr TResStringRec SLognormal{13003, "SAnalysisLognormal", "Lognormal"};
inline constexpr TResStringRec SStatistics{13004, "SAnalysisStatistics", "Statistics"};
inline constexpr TResStringRec SPie{13005, "SAnalysisPie", "Pie"};
inline constexpr TResStringRec STopBot{13006, "SAnalysisTopBot", "Top/Bot"};
inline constexpr TResStringRec STileVertical{13007, "SAnalysisTileVertical", "Grid below, charts in rows"};
inline constexpr TResStringRec STileHorizontal{13008, "SAnalysisTileHorizontal", "Grid at the left, charts in columns"};

// Statistics pane headers.
inline constexpr TResStringRec SReadings{13020, "SStatReadings", "Readings"};
inline constexpr TResStringRec SMean{13021, "SStatMean", "Mean"};
// The trailing space belongs to the text, so code that compares or measures this header has to
// count it.
inline constexpr TResStringRec SCoefOfVariation{13022, "SStatCoefOfVariation", "Coef of Variation "};
inline constexpr TResStringRec SStdDev{13023, "SStatStdDev", "Std. Dev."};
inline constexpr TResStringRec SMax{13024, "SStatMax", "Max"};
inline constexpr TResStringRec SMin{13025, "SStatMin", "Min"};
inline constexpr TResStringRec SRange{13026, "SStatRange", "Range"};
inline constexpr TResStringRec SOffset{13027, "SStatOffset", "Offset"};
inline constexpr TResStringRec SHighLimit{13028, "SStatHighLimit", "High Limit"};
inline constexpr TResStringRec SNominal{13029, "SStatNominal", "Nominal"};
inline constexpr TResStringRec SLowLimit{13030, "SStatLowLimit", "Low Limit"};
inline constexpr TResStringRec SNoAboveLimit{13031, "SStatNoAboveLimit", "No. above Limit"};
inline constexpr TResStringRec SNoBelowLimit{13032, "SStatNoBelowLimit", "No. below Limit"};
// The percent sign is literal here. A printf-style formatter would read "% a" as the start of a
// conversion, so this text and the next are for use as they stand, not as formats.
inline constexpr TResStringRec SPercentAboveLimit{13033, "SStatPercentAboveLimit", "% above Limit"};
inline constexpr TResStringRec SPercentBelowLimit{13034, "SStatPercentBelowLimit", "% below Limit"};
inline constexpr TResStringRec SRule8020{13035, "SStatRule8020", "%0.f/%0.f Rule"};
inline constexpr TResStringRec SBelowReasonable{13036, "SStatBelowReasonable", "No. below reasonable"};
inline constexpr TResStringRec SMeanAboveNominal{13037, "SStatMeanAboveNominal", "Mean above nominal"};
// Takes one integer, unlike the floating-point pair of SRule8020: in printf terms 2 gives "Max
// below 2 * Nominal", and a double passed for %d would not match.
inline constexpr TResStringRec SMaxBelowNominal{13038, "SStatMaxBelowNominal", "Max below %d * Nominal"};
inline constexpr TResStringRec SNoValue{13039, "SStatNoValue", "-"};

// Chart pane options.
inline constexpr TResStringRec SGrid{13050, "SChartOptionGrid", "Grid"};
inline constexpr TResStringRec S3D{13051, "SChartOption3D", "3D"};
inline constexpr TResStringRec SLegend{13052, "SChartOptionLegend", "Legend"};
inline constexpr TResStringRec SPercentages{13053, "SChartOptionPercentages", "Percentages"};
inline constexpr TResStringRec SColour{13054, "SChartOptionColour", "Colour"};
inline constexpr TResStringRec SCircle{13055, "SChartOptionCircle", "Circle"};
inline constexpr TResStringRec SLabels{13056, "SChartOptionLabels", "Labels"};
// The same English word as SMean under its own number and name, so the chart option and the
// statistics header can be worded apart.
inline constexpr TResStringRec SMeanOption{13057, "SChartOptionMean", "Mean"};
inline constexpr TResStringRec SShowAllBatches{13058, "SChartOptionShowAllBatches", "Show All Batches"};
inline constexpr TResStringRec SReasonableLimit{13059, "SChartOptionReasonableLimit", "Reasonable Limit"};
inline constexpr TResStringRec SChartType{13060, "SChartOptionChartType", "Chart Type"};
inline constexpr TResStringRec SNoReadings{13061, "SChartNoReadings", "No readings to chart"};

} // namespace AnalysisStrings
