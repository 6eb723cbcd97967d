/*
 * Turns the numeric codes of a batch into localised names and converts readings between the stored
 * unit and the shown one. Most name lookups use the code as a position in a constant table and
 * answer empty text when it is out of range, while the conversions throw for an unknown unit.
 * Lengths are stored in millimetres, temperatures in Celsius and humidity in grams per kilogram.
 * Free-text units come from a separate table searched by batch type and are held as comma texts,
 * split when an item is needed.
 */
#include "core/batch/UnitBatchTypes.h"
#include "core/batch/UnitBatchStrings.h"
#include "core/text/UnitCommaText.h"
#include "core/text/UnitPerformance.h"
#include <algorithm>

namespace BatchTypesImpl {

using namespace BatchStrings;

// The position in the table is the code, so rows must not be reordered. The table size is fixed by
// the count constant; with too few rows the rest would be null pointers, which MeasureTypeName
// would dereference.
const TResStringRec *const MeasureTypes[MeasureTypeCount] = {&SMeasureNormal, &SMeasureAverage,
                                                             &SMeasureCountedAverage, &SMeasurePSPC};

const TResStringRec *const CalibrationMethods[CalibrationMethodCount] = {
    &SCalNone, &SCalSmooth, &SCalTwoPoint, &SCalRough, &SCalSS,
    &SCalZeroOffset, &SCalISO, &SCalSSPC, &SCalSwedish, &SCalAustralian};

struct TBatchTypeRow
{
    const TResStringRec *Name;
    bool StandardUnits;
};

// StandardUnits tells whether a type takes its units from the Units table. Types 0 and 6 to 9 have
// free-text units in MiscUnits instead, and type 1 has neither.
const TBatchTypeRow BatchTypes[BatchTypeCount] = {
    {&SBatchMiscellaneous, false},       {&SBatchCombinedMiscellaneous, false},
    {&SBatchCombinedMeasurements, true}, {&SBatchCoating, true},
    {&SBatchProfile, true},              {&SBatchThickness, true},
    {&SBatchApperance, false},           {&SBatchSurfaceCleanliness, false},
    {&SBatchClimatic, false},            {&SBatchAdhesion, false},
    {&SBatchDuctDeposit, true},          {&SBatchCoatingQC, true},
    {&SBatchClimaticTemperature, true},  {&SBatchSpecificHumidity, true}};

struct TUnitRow
{
    const TResStringRec *ShortName;
    const TResStringRec *LongName;
    // Units with the same Group measure the same kind of quantity and share one stored unit.
    int Group;
    int Decimals;
};

const TUnitRow Units[BatchUnitCount] = {
    {&SUnitShortMicrons, &SUnitLongMicrons, 0, 1},
    {&SUnitShortMillimeters, &SUnitLongMillimeters, 0, 3},
    {&SUnitShortMils, &SUnitLongMils, 0, 2},
    {&SUnitShortThou, &SUnitLongThou, 0, 2},
    {&SUnitShortInches, &SUnitLongInches, 0, 4},
    {&SUnitShortCelsius, &SUnitLongCelsius, 1, 1},
    {&SUnitShortFahrenheit, &SUnitLongFahrenheit, 1, 1},
    {&SUnitShortGrainsPerPound, &SUnitLongGrainsPerPound, 2, 1},
    {&SUnitShortGramsPerKilogram, &SUnitLongGramsPerKilogram, 2, 2}};

struct TMiscUnitsRow
{
    int BatchType;
    const TResStringRec *Short;
    const TResStringRec *Long;
};

// Rows carry their batch type because the codes have gaps, so the position here means nothing. The
// short and long texts of a row must list their units in the same order, as they are paired by
// index.
const TMiscUnitsRow MiscUnits[] = {{0, &SMiscUnitsShort0, &SMiscUnitsLong0},
                                   {6, &SMiscUnitsShort6, &SMiscUnitsLong6},
                                   {7, &SMiscUnitsShort7, &SMiscUnitsLong7},
                                   {8, &SMiscUnitsShort8, &SMiscUnitsLong8},
                                   {9, &SMiscUnitsShort9, &SMiscUnitsLong9}};

const TMiscUnitsRow *FindMiscUnits(int batchType)
{
    for (const TMiscUnitsRow &row : MiscUnits)
        if (row.BatchType == batchType)
            return &row;
    return nullptr;
}

QString ItemOf(const QString &commaText, int index)
{
    if (index < 0)
        return {};
    // The text is split again on each call; an index past the last item gives empty text, the same
    // as a negative one.
    const QStringList items = CommaTextToList(commaText);
    return index < items.size() ? items[index] : QString();
}

// Being marked as never returning lets the conversion switches end in a default case without a
// return value.
[[noreturn]] void RaiseInvalidUnit()
{
    throw EBatchUnitError(LoadResStringCached(SInvalidBatchUnit));
}

// Fahrenheit: 5/9 in extended precision, as the shown values were always
// computed.
constexpr long double FiveNinths = 5.0L / 9.0L;

} // namespace BatchTypesImpl

// Placeholders take the arguments from left to right, whether written with s or d: "%d of %s" with
// "3" and "9" gives "3 of 9". Inserted text is not scanned again, so a percent sign within an
// argument is harmless. Placeholders left over when the arguments run out are copied as they
// stand.
QString BatchText(const TResStringRec &res, std::initializer_list<QString> args)
{
    const QString format = LoadResStringCached(res);
    QString out;
    auto arg = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'%' && i + 1 < format.size() && (format[i + 1] == u's' || format[i + 1] == u'd') && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void RaiseListIndexError(qsizetype index)
{
    throw EListError(BatchText(BatchStrings::SListIndexOutOfBounds, {QString::number(index)}));
}

void RaiseInvalidOp()
{
    throw EInvalidOp(LoadResStringCached(BatchStrings::SInvalidFloatingPointOperation));
}

QString MeasureTypeName(int code)
{
    if (code < 0 || code >= MeasureTypeCount)
        return {};
    return LoadResStringCached(*BatchTypesImpl::MeasureTypes[code]);
}

QString MeasureTypeCaption(int code, int count)
{
    const QString name = MeasureTypeName(code);
    // Code 2 is the counted average, the one measure type whose caption shows how many readings go
    // into it.
    if (code == 2)
        return QStringLiteral("%1 (%2)").arg(name).arg(count);
    return name;
}

QString CalibrationMethodName(int code)
{
    if (code < 0 || code >= CalibrationMethodCount)
        return {};
    return LoadResStringCached(*BatchTypesImpl::CalibrationMethods[code]);
}

QString BatchTypeName(int code)
{
    if (code < 0 || code >= BatchTypeCount)
        return {};
    return LoadResStringCached(*BatchTypesImpl::BatchTypes[code].Name);
}

QString UnitShortName(int code)
{
    if (code < 0 || code >= BatchUnitCount)
        return {};
    return LoadResStringCached(*BatchTypesImpl::Units[code].ShortName);
}

QString UnitLongName(int code)
{
    if (code < 0 || code >= BatchUnitCount)
        return {};
    return LoadResStringCached(*BatchTypesImpl::Units[code].LongName);
}

QString MiscUnitsShortText(int batchType)
{
    const auto *row = BatchTypesImpl::FindMiscUnits(batchType);
    return row ? LoadResStringCached(*row->Short) : QString();
}

QString MiscUnitsLongText(int batchType)
{
    const auto *row = BatchTypesImpl::FindMiscUnits(batchType);
    return row ? LoadResStringCached(*row->Long) : QString();
}

QString MiscUnitShortName(int batchType, int index)
{
    return BatchTypesImpl::ItemOf(MiscUnitsShortText(batchType), index);
}

QString MiscUnitLongName(int batchType, int index)
{
    return BatchTypesImpl::ItemOf(MiscUnitsLongText(batchType), index);
}

// Pairs the two comma texts by index, with the short names setting the number of entries. After
// sorting, a position in the result no longer matches the index that MiscUnitShortName and
// MiscUnitLongName expect.
QString MiscUnitsList(int batchType, bool sorted)
{
    const QStringList shortNames = CommaTextToList(MiscUnitsShortText(batchType));
    const QStringList longNames = CommaTextToList(MiscUnitsLongText(batchType));
    QStringList entries;
    for (qsizetype i = 0; i < shortNames.size(); ++i) {
        const QString longName = i < longNames.size() ? longNames[i] : QString();
        if (longName.isEmpty())
            entries.append(shortNames[i]);
        else
            entries.append(QStringLiteral("%1 (%2)").arg(longName, shortNames[i]));
    }
    if (sorted)
        std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
            // Lower case on both sides makes the order ignore case; entries that differ in nothing
            // else may come out in either order.
            return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
        });
    return ListToCommaText(entries);
}

// Undoes the "long (short)" form built by MiscUnitsList. Both brackets must be present for a
// split; with one or none the whole caption becomes the short name.
void SplitUnitCaption(const QString &caption, QString &longName, QString &shortName)
{
    const qsizetype open = caption.indexOf(u'(');
    const qsizetype close = caption.indexOf(u')');
    if (open >= 0 && close >= 0) {
        // The character before the bracket is dropped as the separating blank. In "Relative
        // Humidity (%RH)" the bracket is at 18, so 17 characters are kept. A caption starting with
        // the bracket gives an empty long name.
        longName = caption.left(std::max<qsizetype>(open - 1, 0));
        shortName = close > open ? caption.mid(open + 1, close - open - 1) : QString();
    } else {
        longName.clear();
        shortName = caption;
    }
}

bool BatchTypeHasStandardUnits(int batchType)
{
    return batchType >= 0 && batchType < BatchTypeCount && BatchTypesImpl::BatchTypes[batchType].StandardUnits;
}

int UnitDefaultResolution(int unit)
{
    if (unit < 0 || unit >= BatchUnitCount)
        return 3;
    return BatchTypesImpl::Units[unit].Decimals;
}

bool UnitsCompatible(int unitA, int unitB)
{
    // A code outside the table is compatible with nothing, not even itself.
    if (unitA < 0 || unitA >= BatchUnitCount || unitB < 0 || unitB >= BatchUnitCount)
        return false;
    return BatchTypesImpl::Units[unitA].Group == BatchTypesImpl::Units[unitB].Group;
}

// Converts from the stored unit of the group: 0.05 mm shows as 50 microns, 25.4 mm as 1 inch and
// 100 Celsius as 212 Fahrenheit. Units that are themselves the stored unit return the value
// untouched.
double UnitToDisplay(int unit, double stored, bool noOffset)
{
    using BatchTypesImpl::FiveNinths;
    // The arithmetic runs in long double and is rounded to double once at the end, so where long
    // double is wider, the steps between add no double rounding.
    const long double s = stored;
    switch (unit) {
    case 0: return double(s * 1000.0L);
    case 1: return stored;
    case 2:
    case 3: return double(s / 0.0254L);
    case 4: return double(s / 25.4L);
    case 5: return stored;
    case 6: return noOffset ? double(s / FiveNinths) : double(s / FiveNinths + 32.0L);
    // 1 gram per kilogram comes to about 7 grains per pound.
    case 7: return double(s / 0.0648L / 2.20462L);
    case 8: return stored;
    default: BatchTypesImpl::RaiseInvalidUnit();
    }
}

namespace BatchTypesImpl {

template <typename TConvert>
void ConvertEach(double *values, std::size_t n, TConvert convert)
{
    for (std::size_t i = 0; i < n; ++i)
        values[i] = convert(static_cast<long double>(values[i]));
}

} // namespace BatchTypesImpl

// The factors are repeated from UnitToDisplay and must be changed in both places, or a batch shown
// as a whole would differ from its single readings.
void UnitsToDisplay(int unit, bool noOffset, double *values, std::size_t n)
{
    // Each case is UnitToDisplay's own expression.
    using BatchTypesImpl::ConvertEach;
    using BatchTypesImpl::FiveNinths;
    switch (unit) {
    case 0: ConvertEach(values, n, [](long double s) { return double(s * 1000.0L); }); break;
    case 1:
    case 5:
    // The stored unit is the shown one here, so the array is left as it is.
    case 8: break;
    case 2:
    case 3: ConvertEach(values, n, [](long double s) { return double(s / 0.0254L); }); break;
    case 4: ConvertEach(values, n, [](long double s) { return double(s / 25.4L); }); break;
    case 6:
        if (noOffset)
            ConvertEach(values, n, [](long double s) { return double(s / FiveNinths); });
        else
            ConvertEach(values, n, [](long double s) { return double(s / FiveNinths + 32.0L); });
        break;
    case 7: ConvertEach(values, n, [](long double s) { return double(s / 0.0648L / 2.20462L); }); break;
    default:
        // An empty array raises nothing even for an unknown unit, just as a loop over
        // UnitToDisplay would not.
        if (n > 0)
            BatchTypesImpl::RaiseInvalidUnit();
    }
}

// A difference must not gain the 32 degrees: 10 Celsius apart is 18 Fahrenheit apart, not 50.
double UnitToDisplayDelta(int unit, double storedDelta)
{
    return UnitToDisplay(unit, storedDelta, true);
}

// Inverse of UnitToDisplay, so noOffset must be the same in both directions. For 212 Fahrenheit,
// 180 * 5 / 9 gives 100 Celsius; as a difference, 18 gives 10.
double UnitFromDisplay(int unit, double shown, bool noOffset)
{
    const long double v = shown;
    switch (unit) {
    case 0: return double(v / 1000.0L);
    case 1: return shown;
    case 2:
    case 3: return double(v * 0.0254L);
    case 4: return double(v * 25.4L);
    case 5: return shown;
    case 6: return noOffset ? double(v * 5.0L / 9.0L) : double((v - 32.0L) * 5.0L / 9.0L);
    case 7: return double(v * 2.20462L * 0.0648L);
    case 8: return shown;
    default: BatchTypesImpl::RaiseInvalidUnit();
    }
}

double ConvertToBaseUnits(int unit, double value)
{
    return UnitFromDisplay(unit, value, false);
}
