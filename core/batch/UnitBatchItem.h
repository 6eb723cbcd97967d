#pragma once
// One batch of readings: the header that says where, how and with what the
// readings were taken, five parallel row arrays, and a lazily computed block
// of statistics over the counted readings.
#include "core/UnitCoreTimings.h"
#include "core/batch/UnitBatchTags.h"
#include "core/batch/UnitBatchTypes.h"
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TGmXmlNode;
class TGmXmlNodeList;
class TGmXmlWriter;
class TGridArray;
class TVostGraphic;

// Program-wide 80/20 rule: which limit (0 nominal, 1 low limit) and the
// fraction of it below which readings are counted. 0 and 0.0 until set.
void Set8020Parameters(int which, double fraction);
int Get8020Which();
double Get8020Fraction();

// Statistics of the counted readings, in the stored unit.
struct TBatchStatistics
{
    std::int32_t StatCount = 0;
    double StatMean = 0;
    double StatStdDev = 0; // sample standard deviation (divisor n - 1)
    double StatCoefficientOfVariation = 0;
    double StatMax = 0;
    double StatMin = 0;
    std::int32_t StatBelowLow = 0;
    std::int32_t StatBelowNominal = 0;
    std::int32_t StatAboveHigh = 0;
    double StatPercentBelowLow = 0;
    double StatPercentBelowNominal = 0;
    double StatPercentAboveHigh = 0;
    std::int32_t StatOverRange = 0;
    std::int32_t StatUnderRange = 0;
    double StatPercentOverRange = 0;
    double StatPercentUnderRange = 0;
    std::int32_t StatLastReadingRow = 0; // 1-based; 0 when no row has rtReading
    std::int32_t Stat8020Count = 0;
    std::int32_t Stat8020Which = 0;
    double Stat8020Fraction = 0;
};

class TBatchItem
{
public:
    TBatchItem();
    ~TBatchItem();
    TBatchItem(const TBatchItem &) = delete;
    TBatchItem &operator=(const TBatchItem &) = delete;

    // Header. Values are in the stored unit (mm, ºC, g/kg) for batch types
    // with standard units, the gauge's own figures otherwise.
    QString Name;        // from the file name; never stored in the batch element
    QString Description;
    QString Folder;      // folder of the file the batch came from, with a trailing separator
    std::int32_t Slot = 0;
    std::int32_t Rows = 0; // length of each row array; change through SetRowCount/AllocateRows
    std::int32_t Readings = 0; // kept by whoever fills the rows
    bool Tagged = false;
    TDateTime CreationDate = 0;
    TDateTime UpdateDate = 0;
    QString ProbeSerialNumber;
    QString ProbeType;
    QString ProbeSideType[2];
    std::uint8_t MeasureType = 0;
    std::uint8_t BatchType = 0;
    double HighLimit = 0;
    double Nominal = 0;
    double LowLimit = 0;
    double GaugeHighLimit = 0;
    double GaugeLowLimit = 0;
    bool LowLimitApplied = false;
    bool NominalApplied = false;
    bool HighLimitApplied = false;
    QString Note;
    QString GaugeSerialNumber;
    std::int32_t BatchResolution = 0;
    std::uint8_t BatchUnits = 0;
    QString BatchMiscUnits;
    QString BatchMiscUnitsDesc;
    TBatchTagList Tags;
    double GaugeOffset = 0;
    double Offset = 0;
    QString GaugeTypeID;
    std::unique_ptr<TVostGraphic> Picture; // never null
    bool TimeStampedReadings = false;
    QString Sequence;
    QString Tag;
    std::uint8_t CalibrationMethod = 0;
    std::int32_t CountedAverageCount = 0;
    bool NoOffsetColumn = false; // values are differences: no 32-degree Fahrenheit offset

    // Copies every header field, the picture, the tags, the rows and the
    // statistics block with its flag. No source raises "Cannot assign object
    // to Batch item".
    void Assign(const TBatchItem *source);
    // Exchanges every field, the rows and the statistics with another batch:
    // a batch lent to another owner for a while without a copy.
    void Swap(TBatchItem &other) { SwapWith(other); }
    // Empties the identity, header numbers and rows; description, tags,
    // offsets, gauge type, picture, sequence, tag, calibration method and the
    // flags that describe the values stay. BatchType becomes 3 (Coating).
    void Clear();

    // Rows.
    void AllocateRows(); // sizes the arrays to Rows, every row empty
    void FreeRows();     // releases the arrays (Rows unchanged)
    void SetRowCount(int n);
    void DeleteFirstRows(int n);
    const QString &GetReadingTag(int row) const { return FReadingTag[size_t(row)]; }
    void SetReadingTag(int row, const QString &tag) { FReadingTag[size_t(row)] = tag; }
    const QString &GetReadingSideTag(int row) const { return FReadingSideTag[size_t(row)]; }
    void SetReadingSideTag(int row, const QString &tag) { FReadingSideTag[size_t(row)] = tag; }
    TDateTime GetTimeStamp(int row) const { return FTimeStamp[size_t(row)]; }
    void SetTimeStamp(int row, TDateTime t) { FTimeStamp[size_t(row)] = t; }
    TReadingTypeSet GetReadingType(int row) const { return FReadingType[size_t(row)]; }
    void SetReadingType(int row, TReadingTypeSet type);
    double GetReading(int row) const { return FValue[size_t(row)]; }
    void SetReading(int row, double value);
    double GetDataValue(int row) const { return FValue[size_t(row)]; }
    void SetDataValue(int row, double value) { SetReading(row, value); }

    // The rows' kinds and values as arrays, for walks over many rows.
    const TReadingTypeSet *ReadingTypes() const { return FReadingType.data(); }
    const double *ReadingValues() const { return FValue.data(); }
    bool IsCounted(int row) const { return FReadingType[size_t(row)].IsCounted(); }
    bool IsCountedOrSpacer(int row) const;
    int CountedReadings() const;
    // Position (among the rows walked; date lines skipped unless included) of
    // the n-th counted reading; -1 when there are not that many.
    int RowOfCounted(bool includeDateRows, int n) const;
    // Row whose time stamp is nearest to t (first of equally near); -1 for none.
    int IndexOfNearestTime(TDateTime t) const;
    // Averages groups of groupSize readings; see the source for the layout.
    // A group without a counted reading raises EInvalidOp, changing nothing.
    void AverageReadings(int groupSize, bool includeNonCounted, bool keepLayout);
    void RemoveDateTimeRows();

    // Header setters that invalidate the statistics.
    void SetHighLimit(double v);
    void SetNominal(double v);
    void SetLowLimit(double v);
    void SetHighLimitApplied(bool v);
    void SetNominalApplied(bool v);
    void SetLowLimitApplied(bool v);
    const QString &GetProbeSideType(int side) const { return ProbeSideType[side]; }
    void SetProbeSideType(int side, const QString &type) { ProbeSideType[side] = type; }
    QString GetProbeSubTypes() const;
    QString GetReadingTypeLetters(int row) const;
    QString GetTitle() const;

    // Units.
    bool HasStandardUnits() const;
    int DefaultResolution() const;
    QString GetUnitsShort() const;
    QString GetUnitsLong() const;
    QString GetUnitsCaption() const;
    double ToDisplayUnits(double stored) const;
    // ToDisplayUnits of n stored values in place.
    void ToDisplayUnits(double *values, std::size_t n) const;
    double ToDisplayUnitsDelta(double storedDelta) const;
    double FromDisplayUnits(double shown) const;
    long double ResolutionStep() const;
    double RoundToResolution(double shown) const;
    QString GetReadingFormat() const;
    QString GetStatisticFormat() const;
    QString FormatReading(double stored) const;
    QString FormatStatistic(double stored) const;
    QString FormatSpread(double storedDelta) const;

    // Statistics, recomputed on first read after a change.
    void MarkStatisticsOutOfDate() { FStatisticsOutOfDate = true; }
    bool StatisticsOutOfDate() const { return FStatisticsOutOfDate; }
    void CalculateStatistics() const;
    // The whole block, up to date.
    const TBatchStatistics &Statistics() const;
    int GetCount() const;
    double GetMean() const;
    double GetStdDev() const;
    double GetCoefficientOfVariation() const;
    double GetMax() const;
    double GetMin() const;
    int GetCountBelowLow() const;
    int GetCountAboveHigh() const;
    double GetPercentBelowLow() const;
    double GetPercentBelowNominal() const;
    double GetPercentAboveHigh() const;
    int GetCountOverRange() const;
    int GetCountUnderRange() const;
    double GetPercentOverRange() const;
    double GetPercentUnderRange() const;
    int GetLastReadingRow() const;
    double GetRuleLimit(int which) const;
    bool GetRuleLimitApplied(int which) const;
    double GetPercentBelowRuleLimit(int which) const;
    double Get8020Threshold() const;
    int Count8020Below() const;
    // -1, 0, 1 as value is below, at or above limit as shown at resolution.
    int CompareAtResolution(double value, double limit) const;
    // value lies in [origin + bin*width, origin + (bin+1)*width) of the
    // display unit, edges taken at resolution.
    bool InHistogramBin(int binIndex, double origin, double width, double value) const;

    // Exports (core/export/UnitExportGrid.cpp): fills this batch's block of
    // the export grid at columnOffset (which then moves on by 5) with
    // tagRows tag rows, growing the grid and rowCount as needed.
    void FillExportGrid(const QString &baseFolder, int &columnOffset, int tagRows, TGridArray &grid,
                        int &rowCount) const;

    // Batch files. WriteXml appends a "Batch" element (with the
    // "VostGraphic" element when asked). ReadXml and LoadFromFile raise
    // EConvertError for a damaged element and then leave the batch as it was;
    // LoadFromFile takes Name and Folder from the file's path. files: how
    // long a busy file is waited for.
    void WriteXml(TGmXmlWriter &writer, bool withPicture) const;
    void ReadXml(const TGmXmlNode &element);
    void LoadFromFile(const QString &fileName, const TGmXmlTimings &files = {});
    // A ".tsb" file: header with the encoding "ISO-8859-1", the batch with
    // its picture.
    void SaveToFile(const QString &fileName, const TGmXmlTimings &files = {}) const;
    // About the bytes of a batch file of this many batches and rows in all:
    // what a writer reserves once.
    static qsizetype FileSizeGuess(qsizetype batches, qsizetype rows);

private:
    void ReadXmlFields(const TGmXmlNode &element);
    void WritePictureXml(TGmXmlWriter &writer) const;
    void ReadPictureXml(const TGmXmlNodeList &children);
    // Exchanges every field, rows and statistics with another batch.
    void SwapWith(TBatchItem &other);
    int RowSpan() const { return int(FValue.size()); }

    std::vector<QString> FReadingTag;
    std::vector<QString> FReadingSideTag;
    std::vector<TReadingTypeSet> FReadingType;
    std::vector<TDateTime> FTimeStamp;
    std::vector<double> FValue;

    mutable TBatchStatistics FStat;
    mutable bool FStatisticsOutOfDate = false;
};
