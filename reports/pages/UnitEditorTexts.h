/*
 * Holds the wording of the small report editors as compile-time records, each joining a number, a
 * key and the English text. There is no logic here: a form hands a record to LoadResString while
 * it builds itself, as the anchor editor does for its title and its four buttons. The records are
 * inline, so several source files can include them without duplicate definitions. Numbers and keys
 * are unique within the list, and a new entry has to keep them so.
 */
#pragma once
// Texts of the small editors of page items (text, expression test, anchors)
// and of the page designer's property editor.
#include "platform/UnitResString.h"

namespace EditorTexts {

// Numbers do not follow the order of declaration: 15350 to 15352 stand before the run that starts
// at 15300. Look through the whole list before taking a number.
inline constexpr TResStringRec SOK{15350, "SOK", "OK"};
inline constexpr TResStringRec SCancelButton{15351, "SCancelButton", "Cancel"};

// The text editor and its field buttons.
inline constexpr TResStringRec SMemoEditorTitle{15352, "SMemoEditorTitle", "Text Editor"};
// The field captions run from 15300 to 15346 without a gap. Their keys say "SFieldButton" where
// the constants say "SField", so a search for one does not find the other.
inline constexpr TResStringRec SFieldBatchID{15300, "SFieldButtonBatchID", "Batch ID"};
inline constexpr TResStringRec SFieldFilePath{15301, "SFieldButtonFilePath", "File Path"};
inline constexpr TResStringRec SFieldTodaysDate{15302, "SFieldButtonTodaysDate", "Todays Date"};
inline constexpr TResStringRec SFieldRows{15303, "SFieldButtonRows", "Rows"};
inline constexpr TResStringRec SFieldReadings{15304, "SFieldButtonReadings", "Readings"};
inline constexpr TResStringRec SFieldCreateDate{15305, "SFieldButtonCreateDate", "Create Date"};
inline constexpr TResStringRec SFieldUpdateDate{15306, "SFieldButtonUpdateDate", "Update Date"};
inline constexpr TResStringRec SFieldHighLimit{15307, "SFieldButtonHighLimit", "High Limit"};
inline constexpr TResStringRec SFieldLowLimit{15308, "SFieldButtonLowLimit", "Low Limit"};
inline constexpr TResStringRec SFieldNote{15309, "SFieldButtonNote", "Note"};
inline constexpr TResStringRec SFieldAverage{15310, "SFieldButtonAverage", "Average"};
inline constexpr TResStringRec SFieldStdDev{15311, "SFieldButtonStdDev", "Std. Dev."};
inline constexpr TResStringRec SFieldMax{15312, "SFieldButtonMax", "Max"};
inline constexpr TResStringRec SFieldMin{15313, "SFieldButtonMin", "Min"};
inline constexpr TResStringRec SFieldRange{15314, "SFieldButtonRange", "Range"};
// In these captions n marks a number of readings and % a share of them; each comparison with a
// limit comes once in either form, here as 15315 and 15317.
inline constexpr TResStringRec SFieldBelowLimit{15315, "SFieldButtonBelowLimit", "n < Limit"};
inline constexpr TResStringRec SFieldAboveLimit{15316, "SFieldButtonAboveLimit", "n > Limit"};
// The percent sign is plain text. A space follows it, not a digit, so QString::arg sees no place
// marker, but printf-style formatting would try to read a conversion.
inline constexpr TResStringRec SFieldPerBelowLimit{15317, "SFieldButtonPerBelowLimit", "% < Limit"};
inline constexpr TResStringRec SFieldPerAboveLimit{15318, "SFieldButtonPerAboveLimit", "% > Limit"};
inline constexpr TResStringRec SFieldPageNumber{15319, "SFieldButtonPageNumber", "Page No."};
inline constexpr TResStringRec SFieldUnits{15320, "SFieldButtonUnits", "Units"};
// The marks >> and << are the ones the readings overview prints in place of a value, so caption
// and cell read alike.
inline constexpr TResStringRec SFieldOverRange{15321, "SFieldButtonOverRange", "n >>"};
inline constexpr TResStringRec SFieldUnderRange{15322, "SFieldButtonUnderRange", "n <<"};
inline constexpr TResStringRec SFieldPerOverRange{15323, "SFieldButtonPerOverRange", "% >>"};
inline constexpr TResStringRec SFieldPerUnderRange{15324, "SFieldButtonPerUnderRange", "% <<"};
inline constexpr TResStringRec SFieldCoefficient{15325, "SFieldButtonCoefficient", "Coef."};
inline constexpr TResStringRec SFieldNominal{15326, "SFieldButtonNominal", "Nominal"};
inline constexpr TResStringRec SField8020Rule{15327, "SFieldButton8020Rule", "80/20 Rule"};
inline constexpr TResStringRec SFieldBelowReasonable{15328, "SFieldButtonBelowReasonable", "No. Below Reasonable"};
inline constexpr TResStringRec SFieldMeanAboveNominal{15329, "SFieldButtonMeanAboveNominal", "Mean above nominal"};
// The x is part of the caption and not a marker to be filled in.
inline constexpr TResStringRec SFieldMaxBelowNominal{15330, "SFieldButtonMaxBelowNominal", "Max below x * Nominal"};
inline constexpr TResStringRec SField8020PercentOfLow{15331, "SFieldButton8020PercentOfLow", "% of Limit before fail"};
inline constexpr TResStringRec SField8020PercentBeforeFail{15332, "SFieldButton8020PercentBeforeFail",
                                                           "% of values < Limit before fail"};
inline constexpr TResStringRec SField8020MultipleOfNominal{15333, "SFieldButton8020MultipleOfNominal",
                                                           "Multiple of Nominal"};
inline constexpr TResStringRec SFieldCustomTagNames{15334, "SFieldButtonCustomTagNames", "Custom Tag Names"};
inline constexpr TResStringRec SFieldCustomTagValues{15335, "SFieldButtonCustomTagValues", "Custom Tag Values"};
inline constexpr TResStringRec SFieldGaugeMeasureType{15336, "SFieldButtonGaugeMeasureType", "Gauge Measure Type"};
inline constexpr TResStringRec SFieldCalibrationMethod{15337, "SFieldButtonCalibrationMethod", "Calibration Method"};
inline constexpr TResStringRec SFieldProbeSerial{15338, "SFieldButtonProbeSerial", "Probe Serial"};
inline constexpr TResStringRec SFieldProbeType{15339, "SFieldButtonProbeType", "Probe Type"};
inline constexpr TResStringRec SFieldProbeSubTypes{15340, "SFieldButtonProbeSubTypes", "Probe Sub Types"};
inline constexpr TResStringRec SFieldOffset{15341, "SFieldButtonOffset", "Offset"};
inline constexpr TResStringRec SFieldGaugeType{15342, "SFieldButtonGaugeType", "Gauge Type"};
inline constexpr TResStringRec SFieldBatchType{15343, "SFieldButtonBatchType", "Batch Type"};
inline constexpr TResStringRec SFieldUnitsDescription{15344, "SFieldButtonUnitsDescription", "Units Description"};
inline constexpr TResStringRec SFieldBatchGroupName{15345, "SFieldButtonBatchGroupName", "Batch Group Name"};
// End of the run. Only 15347 to 15349 are free in this list before SOK at 15350.
inline constexpr TResStringRec SFieldBatchColumn{15346, "SFieldButtonBatchColumn", "Batch Column"};

// The expression test of a text's condition.
inline constexpr TResStringRec SExpressionTestTitle{15353, "SExpressionTestTitle", "Memo Expression Test"};
inline constexpr TResStringRec SExpressionHeading{15354, "SExpressionHeading", "Expression"};
// Six phrases for the six ways to compare two values. Each has its opposite among them: "less
// than" with 15359, "greater than" with 15358, "equals" with 15360. A translation has to keep the
// pairs distinct.
inline constexpr TResStringRec SCompareLess{15355, "SCompareLess", "less than"};
inline constexpr TResStringRec SCompareGreater{15356, "SCompareGreater", "greater than"};
inline constexpr TResStringRec SCompareEquals{15357, "SCompareEquals", "equals"};
inline constexpr TResStringRec SCompareLessOrEqual{15358, "SCompareLessOrEqual", "less than or equal"};
inline constexpr TResStringRec SCompareGreaterOrEqual{15359, "SCompareGreaterOrEqual", "greater than or equal"};
inline constexpr TResStringRec SCompareNotEqual{15360, "SCompareNotEqual", "does not equal"};
inline constexpr TResStringRec SChangeColour{15361, "SChangeColour", "Depending on above change the text colour"};
// Colour and text have the same pattern of three: the question, then the TRUE choice, then the
// FALSE choice, at 15361 to 15363 and again at 15364 to 15366.
inline constexpr TResStringRec SColourIfTrue{15362, "SColourIfTrue", "Colour if TRUE"};
inline constexpr TResStringRec SColourIfFalse{15363, "SColourIfFalse", "Colour if FALSE"};
inline constexpr TResStringRec SChangeText{15364, "SChangeText", "Depending on above change the text"};
inline constexpr TResStringRec STextIfTrue{15365, "STextIfTrue", "Text if TRUE"};
inline constexpr TResStringRec STextIfFalse{15366, "STextIfFalse", "Text if FALSE"};

// Anchors of an item.
inline constexpr TResStringRec SAnchorTitle{15367, "SAnchorTitle", "Anchor"};
// The four sides are numbered from 30310, apart from their title at 15367; 15368 to 15371 do not
// occur in this list. The anchor form places each button by grid cell, so the order here does not
// affect its layout.
inline constexpr TResStringRec SAnchorLeft{30310, "SAnchorLeft", "Left"};
inline constexpr TResStringRec SAnchorTop{30311, "SAnchorTop", "Top"};
inline constexpr TResStringRec SAnchorRight{30312, "SAnchorRight", "Right"};
inline constexpr TResStringRec SAnchorBottom{30313, "SAnchorBottom", "Bottom"};

// The page designer's property editor and its picture question.
inline constexpr TResStringRec SPropertyEditorTitle{15372, "SPropertyEditorTitle", "Property Editor"};
inline constexpr TResStringRec SSelectPicture{15373, "SSelectPicture", "Select Picture"};
// Written in Qt's file dialog syntax: ";;" parts the entries, and the patterns stand in brackets
// with spaces between them. A translation may change the words but must keep both, or the dialog
// no longer filters as listed. The last pattern is a bare * so that names without an extension
// match too.
inline constexpr TResStringRec SPictureFilter{
    15374, "SPictureFilter",
    "All Graphics (*.jpg *.bmp *.emf *.wmf);;Bitmaps (*.bmp *.jpg);;Metafiles (*.emf *.wmf);;All Files (*)"};

} // namespace EditorTexts
