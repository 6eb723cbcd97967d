/*
 * Translates the bracketed field names in memo texts between their stored and their displayed
 * form. One table gives each field index a fixed token and a display string; the small functions
 * put brackets around these, and the two conversions run through the table, replacing one form by
 * the other. Nothing is kept between calls.
 */
#include "reports/pages/UnitMemoFields.h"

#include "core/text/UnitPerformance.h"

namespace MemoFieldsImpl {

struct TField
{
    const char *Token;
    const TResStringRec *Display;
};

using namespace MemoFieldStrings;
// The position in this table is the field index, so the order must agree with TMemoField and with
// the button table of the memo editor. A row too many does not compile, but a missing row leaves
// null pointers at the end.
const TField Fields[MemoFieldCount] = {
    {"BatchID", &SMemoFieldBatchID},
    {"FilePath", &SMemoFieldFilePath},
    {"TodaysDate", &SMemoFieldTodaysDate},
    {"Rows", &SMemoFieldRows},
    {"Readings", &SMemoFieldReadings},
    {"CreateDate", &SMemoFieldCreateDate},
    {"UpdateDate", &SMemoFieldUpdateDate},
    {"HighLimit", &SMemoFieldHighLimit},
    {"LowLimit", &SMemoFieldLowLimit},
    {"Note", &SMemoFieldNote},
    {"MeanAverage", &SMemoFieldMeanAverage},
    {"StandardDeviation", &SMemoFieldStandardDeviation},
    {"Max", &SMemoFieldMax},
    {"Min", &SMemoFieldMin},
    {"Range", &SMemoFieldRange},
    {"BelowLowLimit", &SMemoFieldBelowLowLimit},
    {"AboveHighLimit", &SMemoFieldAboveHighLimit},
    {"PerBelowLowLimit", &SMemoFieldPerBelowLowLimit},
    {"PerAboveHighLimit", &SMemoFieldPerAboveHighLimit},
    {"PageNumber", &SMemoFieldPageNumber},
    {"Units", &SMemoFieldUnits},
    {"OverRange", &SMemoFieldOverRange},
    {"UnderRange", &SMemoFieldUnderRange},
    {"PerOverRange", &SMemoFieldPerOverRange},
    {"PerUnderRange", &SMemoFieldPerUnderRange},
    {"CoefficientOfVariation", &SMemoFieldCoefficientOfVariation},
    {"Nominal", &SMemoFieldNominal},
    {"8020Rule", &SMemoField8020Rule},
    {"NumberBelowReasonable", &SMemoFieldNumberBelowReasonable},
    {"MeanAboveNominal", &SMemoFieldMeanAboveNominal},
    {"MaxBelowMultipleOfNominal", &SMemoFieldMaxBelowMultipleOfNominal},
    {"8020PercentOfLow", &SMemoField8020PercentOfLow},
    {"8020PercentOfValuesBeforeFail", &SMemoField8020PercentOfValuesBeforeFail},
    {"8020MultipleOfNominal", &SMemoField8020MultipleOfNominal},
    {"CustomTagNames", &SMemoFieldCustomTagNames},
    {"CustomTagValues", &SMemoFieldCustomTagValues},
    {"GaugeMeasureType", &SMemoFieldGaugeMeasureType},
    {"CalibrationMethod", &SMemoFieldCalibrationMethod},
    {"ProbeSerialNumber", &SMemoFieldProbeSerialNumber},
    {"ProbeType", &SMemoFieldProbeType},
    {"ProbeSubTypes", &SMemoFieldProbeSubTypes},
    {"Offset", &SMemoFieldOffset},
    {"GaugeType", &SMemoFieldGaugeType},
    {"BatchType", &SMemoFieldBatchType},
    {"UnitsDescription", &SMemoFieldUnitsDescription},
    {"BatchGroupName", &SMemoFieldBatchGroupName},
    {"BatchColumnName", &SMemoFieldBatchColumnName},
};

} // namespace MemoFieldsImpl

QString MemoFieldName(int i)
{
    if (i < 0 || i >= MemoFieldCount)
        return QString();
    return QString::fromLatin1(MemoFieldsImpl::Fields[i].Token);
}

QString MemoFieldToken(int i)
{
    // An index out of range gives an empty name and so "[]".
    return u'[' + MemoFieldName(i) + u']';
}

QString MemoFieldDisplayToken(int i)
{
    // Checked here because the table is read directly, not through MemoFieldName.
    if (i < 0 || i >= MemoFieldCount)
        return QStringLiteral("[]");
    return u'[' + LoadResStringCached(*MemoFieldsImpl::Fields[i].Display) + u']';
}

QString TokensToDisplay(const QString &text)
{
    QString result = text;
    // The brackets keep names that start alike apart: "[Max]" does not match inside
    // "[MaxBelowMultipleOfNominal]". Since the replacements build on one another, a display name
    // equal to a later field's token would be replaced again.
    for (int i = 0; i < MemoFieldCount; ++i)
        result.replace(MemoFieldToken(i), MemoFieldDisplayToken(i));
    return result;
}

QString DisplayToTokens(const QString &text)
{
    QString result = text;
    // Two fields sharing a display name could not be told apart here; both would become the token
    // of the lower index.
    for (int i = 0; i < MemoFieldCount; ++i)
        result.replace(MemoFieldDisplayToken(i), MemoFieldToken(i));
    return result;
}
