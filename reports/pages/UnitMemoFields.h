/*
 * Gives the memo fields their numbers and their display strings, and declares the functions that
 * convert between stored and shown texts. One index ties everything together: it is the
 * enumerator's value, the row in the token table, the slot in the editor's button list and the
 * offset of the resource number. Adding or moving a field therefore means changing these places
 * together.
 */
#pragma once
// The batch fields a memo text names between square brackets. Texts are
// stored with fixed tokens ("[MeanAverage]") and shown with the localised
// display names, which read the same in English.
#include "platform/UnitResString.h"

#include <QString>

// Sizes the token table, bounds the index checks and sets the length of the editor's button list,
// so it must be one more than the highest enumerator.
inline constexpr int MemoFieldCount = 47;

// Field indexes, in table order.
enum TMemoField : int {
    // The values are written out so that a misplaced line does not quietly shift the ones after
    // it. Stored texts hold the tokens, not these numbers.
    mfBatchID = 0,
    mfFilePath = 1,
    mfTodaysDate = 2,
    mfRows = 3,
    mfReadings = 4,
    mfCreateDate = 5,
    mfUpdateDate = 6,
    mfHighLimit = 7,
    mfLowLimit = 8,
    mfNote = 9,
    // The index leads from button to text: the editor's button for the average carries 10, row 10
    // of the table holds "MeanAverage", and so "[MeanAverage]" is what gets stored.
    mfMeanAverage = 10,
    mfStandardDeviation = 11,
    mfMax = 12,
    mfMin = 13,
    mfRange = 14,
    mfBelowLowLimit = 15,
    mfAboveHighLimit = 16,
    mfPerBelowLowLimit = 17,
    mfPerAboveHighLimit = 18,
    mfPageNumber = 19,
    mfUnits = 20,
    mfOverRange = 21,
    mfUnderRange = 22,
    mfPerOverRange = 23,
    mfPerUnderRange = 24,
    mfCoefficientOfVariation = 25,
    mfNominal = 26,
    // The prefix makes a valid identifier of a token that starts with a digit; the token itself is
    // "8020Rule".
    mf8020Rule = 27,
    mfNumberBelowReasonable = 28,
    mfMeanAboveNominal = 29,
    mfMaxBelowMultipleOfNominal = 30,
    // The order here differs from that on screen: field 31 is the last button of the editor's
    // first row.
    mf8020PercentOfLow = 31,
    mf8020PercentOfValuesBeforeFail = 32,
    mf8020MultipleOfNominal = 33,
    mfCustomTagNames = 34,
    mfCustomTagValues = 35,
    mfGaugeMeasureType = 36,
    mfCalibrationMethod = 37,
    mfProbeSerialNumber = 38,
    mfProbeType = 39,
    mfProbeSubTypes = 40,
    mfOffset = 41,
    mfGaugeType = 42,
    mfBatchType = 43,
    mfUnitsDescription = 44,
    mfBatchGroupName = 45,
    // The last index, equal to MemoFieldCount - 1.
    mfBatchColumnName = 46,
};

namespace MemoFieldStrings {
// The resource number is 30520 plus the field index, here 30520 + 0. As inline constants these
// have one address in the whole program, and the token table stores that address.
inline constexpr TResStringRec SMemoFieldBatchID{30520, "SMemoFieldBatchID", "BatchID"};
inline constexpr TResStringRec SMemoFieldFilePath{30521, "SMemoFieldFilePath", "FilePath"};
inline constexpr TResStringRec SMemoFieldTodaysDate{30522, "SMemoFieldTodaysDate", "TodaysDate"};
inline constexpr TResStringRec SMemoFieldRows{30523, "SMemoFieldRows", "Rows"};
inline constexpr TResStringRec SMemoFieldReadings{30524, "SMemoFieldReadings", "Readings"};
inline constexpr TResStringRec SMemoFieldCreateDate{30525, "SMemoFieldCreateDate", "CreateDate"};
inline constexpr TResStringRec SMemoFieldUpdateDate{30526, "SMemoFieldUpdateDate", "UpdateDate"};
inline constexpr TResStringRec SMemoFieldHighLimit{30527, "SMemoFieldHighLimit", "HighLimit"};
inline constexpr TResStringRec SMemoFieldLowLimit{30528, "SMemoFieldLowLimit", "LowLimit"};
inline constexpr TResStringRec SMemoFieldNote{30529, "SMemoFieldNote", "Note"};
inline constexpr TResStringRec SMemoFieldMeanAverage{30530, "SMemoFieldMeanAverage", "MeanAverage"};
inline constexpr TResStringRec SMemoFieldStandardDeviation{30531, "SMemoFieldStandardDeviation", "StandardDeviation"};
// Field 12, so 30520 + 12 = 30532. The strings carry no brackets; MemoFieldDisplayToken adds them.
inline constexpr TResStringRec SMemoFieldMax{30532, "SMemoFieldMax", "Max"};
inline constexpr TResStringRec SMemoFieldMin{30533, "SMemoFieldMin", "Min"};
inline constexpr TResStringRec SMemoFieldRange{30534, "SMemoFieldRange", "Range"};
inline constexpr TResStringRec SMemoFieldBelowLowLimit{30535, "SMemoFieldBelowLowLimit", "BelowLowLimit"};
inline constexpr TResStringRec SMemoFieldAboveHighLimit{30536, "SMemoFieldAboveHighLimit", "AboveHighLimit"};
inline constexpr TResStringRec SMemoFieldPerBelowLowLimit{30537, "SMemoFieldPerBelowLowLimit", "PerBelowLowLimit"};
inline constexpr TResStringRec SMemoFieldPerAboveHighLimit{30538, "SMemoFieldPerAboveHighLimit", "PerAboveHighLimit"};
inline constexpr TResStringRec SMemoFieldPageNumber{30539, "SMemoFieldPageNumber", "PageNumber"};
inline constexpr TResStringRec SMemoFieldUnits{30540, "SMemoFieldUnits", "Units"};
inline constexpr TResStringRec SMemoFieldOverRange{30541, "SMemoFieldOverRange", "OverRange"};
inline constexpr TResStringRec SMemoFieldUnderRange{30542, "SMemoFieldUnderRange", "UnderRange"};
inline constexpr TResStringRec SMemoFieldPerOverRange{30543, "SMemoFieldPerOverRange", "PerOverRange"};
inline constexpr TResStringRec SMemoFieldPerUnderRange{30544, "SMemoFieldPerUnderRange", "PerUnderRange"};
inline constexpr TResStringRec SMemoFieldCoefficientOfVariation{30545, "SMemoFieldCoefficientOfVariation", "CoefficientOfVariation"};
inline constexpr TResStringRec SMemoFieldNominal{30546, "SMemoFieldNominal", "Nominal"};
// The English text matches the stored token, digits included, so in English the conversion leaves
// "[8020Rule]" as it is.
inline constexpr TResStringRec SMemoField8020Rule{30547, "SMemoField8020Rule", "8020Rule"};
inline constexpr TResStringRec SMemoFieldNumberBelowReasonable{30548, "SMemoFieldNumberBelowReasonable", "NumberBelowReasonable"};
inline constexpr TResStringRec SMemoFieldMeanAboveNominal{30549, "SMemoFieldMeanAboveNominal", "MeanAboveNominal"};
// Begins like the string of field 12, but the closing bracket added around both keeps a search for
// one from finding the other.
inline constexpr TResStringRec SMemoFieldMaxBelowMultipleOfNominal{30550, "SMemoFieldMaxBelowMultipleOfNominal", "MaxBelowMultipleOfNominal"};
inline constexpr TResStringRec SMemoField8020PercentOfLow{30551, "SMemoField8020PercentOfLow", "8020PercentOfLow"};
inline constexpr TResStringRec SMemoField8020PercentOfValuesBeforeFail{30552, "SMemoField8020PercentOfValuesBeforeFail", "8020PercentOfValuesBeforeFail"};
inline constexpr TResStringRec SMemoField8020MultipleOfNominal{30553, "SMemoField8020MultipleOfNominal", "8020MultipleOfNominal"};
inline constexpr TResStringRec SMemoFieldCustomTagNames{30554, "SMemoFieldCustomTagNames", "CustomTagNames"};
inline constexpr TResStringRec SMemoFieldCustomTagValues{30555, "SMemoFieldCustomTagValues", "CustomTagValues"};
inline constexpr TResStringRec SMemoFieldGaugeMeasureType{30556, "SMemoFieldGaugeMeasureType", "GaugeMeasureType"};
inline constexpr TResStringRec SMemoFieldCalibrationMethod{30557, "SMemoFieldCalibrationMethod", "CalibrationMethod"};
inline constexpr TResStringRec SMemoFieldProbeSerialNumber{30558, "SMemoFieldProbeSerialNumber", "ProbeSerialNumber"};
inline constexpr TResStringRec SMemoFieldProbeType{30559, "SMemoFieldProbeType", "ProbeType"};
inline constexpr TResStringRec SMemoFieldProbeSubTypes{30560, "SMemoFieldProbeSubTypes", "ProbeSubTypes"};
inline constexpr TResStringRec SMemoFieldOffset{30561, "SMemoFieldOffset", "Offset"};
inline constexpr TResStringRec SMemoFieldGaugeType{30562, "SMemoFieldGaugeType", "GaugeType"};
inline constexpr TResStringRec SMemoFieldBatchType{30563, "SMemoFieldBatchType", "BatchType"};
inline constexpr TResStringRec SMemoFieldUnitsDescription{30564, "SMemoFieldUnitsDescription", "UnitsDescription"};
inline constexpr TResStringRec SMemoFieldBatchGroupName{30565, "SMemoFieldBatchGroupName", "BatchGroupName"};
// Field 46 ends the run at 30520 + 46 = 30566. A further field would continue with the next number
// to keep the offset equal to its index.
inline constexpr TResStringRec SMemoFieldBatchColumnName{30566, "SMemoFieldBatchColumnName", "BatchColumnName"};
} // namespace MemoFieldStrings

// The stored token of field i without brackets ("MeanAverage"); empty
// outside 0..46.
QString MemoFieldName(int i);
// "[" + token + "]".
QString MemoFieldToken(int i);
// "[" + localised display name + "]".
QString MemoFieldDisplayToken(int i);
// Every stored token replaced by its display token (case-sensitive), field
// by field in table order; and the reverse.
QString TokensToDisplay(const QString &text);
// A bracketed name is recognised only in exactly the wording that MemoFieldDisplayToken gives at
// the time of the call; a name typed with other spelling or case stays in the text as ordinary
// characters.
QString DisplayToTokens(const QString &text);
