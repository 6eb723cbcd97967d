#pragma once
// The grid every export is built from: per batch a block of five columns
// with 26 labelled header rows, the batch's tags, then one row per reading
// row. Cells are empty, a text, a whole number or a real.
#include "core/batch/UnitBatchTypes.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitResString.h"
#include "platform/UnitRounding.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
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

class TBatchItem;
class TNumberTextWriter;

// The labels of a block's header rows in the language of the moment, made
// once for the blocks of an export.
using TExportHeaderLabels = std::array<QString, ExportHeaderRows>;
TExportHeaderLabels ExportHeaderLabels();

// One batch's block of the grid, a row at a time, for exports that write
// rows as they go rather than hold the whole grid: the header rows are made
// once, when first asked for, each reading row when it is asked for. Rows
// are best asked for in order (the reading numbers are counted as they go).
// Only the header rows read the batch's statistics (a cache one thread at a
// time may fill): copies of a block that make no header row may make
// reading rows on threads of their own.
class TExportBlock
{
public:
    TExportBlock(const TBatchItem &batch, const QString &baseFolder, int tagRows,
                 std::shared_ptr<const TExportHeaderLabels> labels = nullptr);
    // Header rows, tag rows, then one row per reading row.
    int Height() const { return FHeight; }
    // The five cells of row r; all empty below the block.
    void Row(int r, TGridCell (&cells)[ExportBlockColumns]);

    // A plain reading row without making its cells: the shown value, its
    // number (a counted reading of a batch without time stamps) or 0, its
    // side tag and tag; no letters. False for any other row (take Row).
    struct TPlainReading
    {
        double Value = 0;
        // When Exact: Value is Steps / 10^Decimals.
        bool Exact = false;
        std::int64_t Steps = 0;
        int Decimals = 0;
        std::int64_t Number = 0;
        const QString *Side = nullptr;
        const QString *Tag = nullptr;
    };
    bool PlainReading(int r, TPlainReading &reading);
    // The comma text of plain reading rows from r on, each
    // "number","value","side","","tag" after a comma when `comma`, written at
    // `at` while there is room up to `end`: at most n rows, row i ending at
    // ends[i] (an offset from `base`); `at` moves past them. Stops, leaving
    // that row unwritten and uncounted, at a row PlainReading refuses, a text
    // that is not plain ASCII or holds a quote, a value that is not a whole
    // number of steps, or where room runs short: the caller takes the general
    // way for it. The number of rows written.
    int PutPlainCsvRows(char *&at, const char *end, int r, int n, bool comma, const char *base, qsizetype *ends,
                        const TNumberTextWriter &numbers);
    // Asks for the memory rows [r, r + n) read to be brought near, ahead of
    // making them.
    void PrefetchRows(int r, int n) const;

private:
    void MakeHeader();
    double Shown(double stored) const;
    // What ShownValue(batch.FormatReading(stored)) gives, worked out without
    // the text: the value rounded to the batch's resolution is k steps, and
    // its text reads back as the double nearest to k / 10^resolution, which
    // one division of exact doubles gives. False for values outside that
    // range: they take the text's way.
    bool ShownSteps(double stored, std::int64_t &steps) const
    {
        return FSteps.Count(FStandardUnits ? UnitToDisplay(FUnits, stored, FNoOffsetColumn) : stored, steps);
    }
    // Keeps the count of readings right when rows are not asked in order.
    void MoveTo(int p);
    // How far ahead of the row written its texts are asked for: each
    // reading's tag lies elsewhere on the heap.
    static constexpr int PrefetchAhead = 6;

    const TBatchItem *FBatch;
    QString FBaseFolder;
    std::shared_ptr<const TExportHeaderLabels> FLabels; // loaded with the header when not given
    int FTagRows;
    int FHeight;
    TStepCounter FSteps;      // counts of the batch's resolution steps
    double FStepsPerUnit = 0; // 10^resolution where the steps are counted
    bool FStandardUnits = false;
    int FUnits = 0;
    bool FNoOffsetColumn = false;
    std::vector<std::pair<QString, TGridCell>> FHeader; // label and value of each header row
    int FNextRow = 0;
    std::int64_t FNumber = 0;
};

// A date-time as the user's locale shows it: short date, then the time with
// seconds unless it is midnight.
QString LocaleDateTimeText(TDateTime value);
// A number as the user's locale writes it: shortest form, its decimal
// separator, no grouping.
QString LocaleNumberText(double value);
// A cell as text: texts as they are, numbers in the locale's form, dates as
// locale texts, empty cells empty.
QString GridCellText(const TGridCell &cell);

// The decimal digits of u written at `at` (room for 20): their end. Small
// values, which most whole numbers of an export are, without a division
// loop.
[[gnu::always_inline]] inline char *PutDecimalDigits(char *at, std::uint64_t u)
{
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    if (u < 10) {
        *at = char('0' + u);
        return at + 1;
    }
    if (u < 100) {
        std::memcpy(at, Pairs + 2 * u, 2);
        return at + 2;
    }
    if (u < 1000) {
        *at = char('0' + u / 100);
        std::memcpy(at + 1, Pairs + 2 * (u % 100), 2);
        return at + 3;
    }
    if (u < 10000) {
        std::memcpy(at, Pairs + 2 * (u / 100), 2);
        std::memcpy(at + 2, Pairs + 2 * (u % 100), 2);
        return at + 4;
    }
    return std::to_chars(at, at + 20, u).ptr;
}

// Number texts written straight to bytes, for exports of many cells: the
// shortest digits that read back as the value, in decimal or exponent form
// whichever is shorter (the decimal one on a tie), as QLocale writes them.
class TNumberTextWriter
{
public:
    // Room a text needs at the place it is written, whatever the value.
    static constexpr int Room = 48;
    // The user's locale, as LocaleNumberText writes; with cLocale, the C
    // locale as QString::number writes.
    explicit TNumberTextWriter(bool cLocale = false);
    // Appends the text of a finite value in ASCII (the locale's decimal
    // point and exponent mark); false when the locale writes numbers with
    // other characters, or for a value that is not finite or a negative
    // zero: the caller then writes the locale's own text.
    bool Append(QByteArray &out, double value) const;
    // The same into memory at `at`, which must have Room bytes: the end of
    // the text, or null where Append would be false.
    char *Put(char *at, double value) const;
    // The text of the double nearest to steps / 10^decimals (|steps| below
    // 10^14, decimals 0 to 13), from the integer: its shortest digits are
    // those of steps without trailing zeros. Null where Append would be
    // false.
    [[gnu::always_inline]] char *PutSteps(char *at, std::int64_t steps, int decimals) const
    {
        if (!FUsable)
            return nullptr;
        if (steps == 0) {
            *at = '0';
            return at + 1;
        }
        // Copied 16 bytes at a time: the digits of 14 steps and 13 decimals
        // are no longer, and the room and the buffer hold the rest.
        char digits[40];
        const std::uint64_t magnitude = steps < 0 ? std::uint64_t(0) - std::uint64_t(steps) : std::uint64_t(steps);
        const int n = int(PutDecimalDigits(digits, magnitude) - digits);
        int significant = n;
        while (digits[significant - 1] == '0')
            --significant;
        const int exponent = n - 1 - decimals;
        // The decimal form when it is no longer than the exponent form.
        const int exponentLength = significant + (significant > 1 ? 1 : 0) + 4;
        const int decimalLength = exponent >= 0 ? std::max(exponent + 1, significant > exponent + 1 ? significant + 1 : 0)
                                                : 1 - exponent + significant;
        if (decimalLength > exponentLength || n > 16)
            return Layout(at, steps < 0, digits, significant, exponent, char(FPoint.unicode()), FExponent);
        if (steps < 0)
            *at++ = '-';
        if (exponent >= 0) {
            std::memcpy(at, digits, 16);
            at += exponent + 1;
            if (significant > exponent + 1) {
                *at = char(FPoint.unicode());
                std::memcpy(at + 1, digits + exponent + 1, 16);
                at += significant - exponent;
            }
            return at;
        }
        at[0] = '0';
        at[1] = char(FPoint.unicode());
        std::memset(at + 2, '0', 16);
        std::memcpy(at + 1 - exponent, digits, 16);
        return at + 1 - exponent + significant;
    }
    // The decimal point's character.
    QChar DecimalPoint() const { return FPoint; }

private:
    static char *Write(char *at, double value, char point, char exponentMark);
    // Lays out n digits of a value digits[0].digits[1..] x 10^exponent.
    static char *Layout(char *at, bool negative, const char *digits, int n, int exponent, char point,
                        char exponentMark);
    bool FUsable = false;
    QChar FPoint;
    char FExponent = 'e';
};
