/*
 * Pairs each chart text with a number, an identifier and its built-in English wording, all as
 * compile-time constants. Code names the constant and loads the text when it needs it, as the
 * sigma lines do. Placeholders are filled in after loading, so a translation has to keep them.
 */
#pragma once
// Localisable texts of the charts (identifier block 31000-31199).
#include "platform/UnitResString.h"

namespace ChartStrings {

inline constexpr TResStringRec SValueMustBeNonNegative{31000, "SValueMustBeNonNegative", "Value must be Non-Negative"};
inline constexpr TResStringRec SHighLimit{31001, "SHighLimit", "High Limit"};
inline constexpr TResStringRec SLowLimit{31002, "SLowLimit", "Low Limit"};
inline constexpr TResStringRec SFrequency{31003, "SFrequency", "Frequency"};
// FormatSigmas looks for the exact characters %d; a wording without them would show no number.
inline constexpr TResStringRec SPlusSigmas{31004, "SPlusSigmas", "+%dx"};
inline constexpr TResStringRec SMinusSigmas{31005, "SMinusSigmas", "-%dx"};
inline constexpr TResStringRec SMean{31006, "SMean", "Mean"};
inline constexpr TResStringRec SSigmas{31007, "SSigmas", "Sigmas"};
// Takes two values, the included lower bound first and the excluded upper bound second.
inline constexpr TResStringRec SPieRange{31008, "SPieRange", "(%s <= x < %s)"};
inline constexpr TResStringRec SReading{31009, "SReading", "Reading"};
inline constexpr TResStringRec SNominal{31010, "SNominal", "Nominal"};
inline constexpr TResStringRec SReasonableLimit{31011, "SReasonableLimit", "Reasonable Limit"};
inline constexpr TResStringRec SChartTypeLine{31012, "SChartTypeLine", "Line"};
inline constexpr TResStringRec SChartTypeBar{31013, "SChartTypeBar", "Bar"};
// Name prefixes of the chart page items.
inline constexpr TResStringRec SChartHistogramPrefix{31020, "SChartHistogramPrefix", "ChartHistogram"};
inline constexpr TResStringRec SChartLogNormalPrefix{31021, "SChartLogNormalPrefix", "ChartLogNormal"};
inline constexpr TResStringRec SChartPiePrefix{31022, "SChartPiePrefix", "ChartPie"};
inline constexpr TResStringRec SChartRunPrefix{31023, "SChartRunPrefix", "ChartRun"};

} // namespace ChartStrings
