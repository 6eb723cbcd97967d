#pragma once
// The grid every export is built from: per batch a block of five columns
// with 26 labelled header rows, the batch's tags, then one row per reading
// row. Cells are empty, a text, a whole number or a real.
#include "platform/UnitDateTime.h"
#include "platform/UnitResString.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

// Export labels and the texts of the three exports.
namespace ExportStrings {
inline constexpr TResStringRec SBatchID{4500, "SExportBatchID", "Batch ID"};
inline constexpr TResStringRec SBatchType{4501, "SExportBatchType", "Batch Type"};
inline constexpr TResStringRec SFilePath{4502, "SExportFilePath", "File Path"};
inline constexpr TResStringRec SReadings{4503, "SExportReadings", "Readings"};
inline constexpr TResStringRec SCreationDate{4504, "SExportCreationDate", "Creation Date"};
inline constexpr TResStringRec SUpdateDate{4505, "SExportUpdateDate", "Update Date"};
inline constexpr TResStringRec SProbeSerialNumber{4506, "SExportProbeSerialNumber", "Probe Serial Number"};
inline constexpr TResStringRec SProbeType{4507, "SExportProbeType", "Probe Type"};
inline constexpr TResStringRec SProbeSideTypes{4508, "SExportProbeSideTypes", "Probe Side Types"};
inline constexpr TResStringRec SMeasureType{4509, "SExportMeasureType", "Measure Type"};
inline constexpr TResStringRec SCalibrationMethod{4510, "SExportCalibrationMethod", "Calibration Method"};
inline constexpr TResStringRec SOffset{4511, "SExportOffset", "Offset"};
inline constexpr TResStringRec SHighLimitApplied{4512, "SExportHighLimitApplied", "High Limit Applied"};
inline constexpr TResStringRec SHighLimit{4513, "SExportHighLimit", "High Limit"};
inline constexpr TResStringRec SNominalApplied{4514, "SExportNominalApplied", "Nominal Applied"};
inline constexpr TResStringRec SNominal{4515, "SExportNominal", "Nominal"};
inline constexpr TResStringRec SLowLimitApplied{4516, "SExportLowLimitApplied", "Low Limit Applied"};
inline constexpr TResStringRec SLowLimit{4517, "SExportLowLimit", "Low Limit"};
inline constexpr TResStringRec SNote{4518, "SExportNote", "Note"};
inline constexpr TResStringRec SUnit{4519, "SExportUnit", "Unit"};
inline constexpr TResStringRec SMean{4520, "SExportMean", "Mean"};
inline constexpr TResStringRec SStdDev{4521, "SExportStdDev", "Standard Deviation"};
inline constexpr TResStringRec SCoefficientOfVariation{4522, "SExportCoV", "Coefficient of Variation"};
inline constexpr TResStringRec SMax{4523, "SExportMax", "Max"};
inline constexpr TResStringRec SMin{4524, "SExportMin", "Min"};
inline constexpr TResStringRec SRange{4525, "SExportRange", "Range"};
inline constexpr TResStringRec SYes{4526, "SExportYes", "Yes"};
inline constexpr TResStringRec SNo{4527, "SExportNo", "No"};
inline constexpr TResStringRec SColumnsExceeded{4528, "SColumnsExceeded",
                                                "Columns exceeded, excel export is limited to 255 columns"};
inline constexpr TResStringRec SRowsExceeded{4529, "SRowsExceeded",
                                             "Rows exceeded, excel export is limited to %d rows"};
inline constexpr TResStringRec SSheetNameNumbered{4530, "SSheetNameNumbered", "%s (%d)"};
} // namespace ExportStrings

// Header rows above the tags of each batch block, and the block's width.
inline constexpr int ExportHeaderRows = 26;
inline constexpr int ExportBlockColumns = 5;

// A date-time cell: the grid makes none, the writers take one.
struct TGridDateTime
{
    TDateTime Value = 0;
    bool operator==(const TGridDateTime &) const = default;
};

using TGridCell = std::variant<std::monostate, QString, std::int64_t, double, TGridDateTime>;

class TGridArray
{
public:
    int RowCount() const { return int(FRows.size()); }
    int ColumnCount() const { return FColumns; }
    // Grows (never shrinks) to at least rows x columns.
    void EnsureSize(int rows, int columns);
    const TGridCell &Cell(int row, int column) const { return FRows[size_t(row)][size_t(column)]; }
    TGridCell &Cell(int row, int column) { return FRows[size_t(row)][size_t(column)]; }
    void Clear();

private:
    std::vector<std::vector<TGridCell>> FRows;
    int FColumns = 0;
};

inline bool IsEmptyCell(const TGridCell &cell) { return std::holds_alternative<std::monostate>(cell); }

// A date-time as the user's locale shows it: short date, then the time with
// seconds unless it is midnight.
QString LocaleDateTimeText(TDateTime value);
// A number as the user's locale writes it: shortest form, its decimal
// separator, no grouping.
QString LocaleNumberText(double value);
// A cell as text: texts as they are, numbers in the locale's form, dates as
// locale texts, empty cells empty.
QString GridCellText(const TGridCell &cell);
