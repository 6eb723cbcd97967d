#pragma once
// The codes a batch carries and what they mean: reading kinds, measure types,
// calibration methods, batch types, display units and the free-text units of
// the batch types without standard units. Files store the codes; the names
// are localisable texts.
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

enum TReadingType : std::uint8_t {
    rtReading,
    rtEdited,
    rtCancelled,
    rtOverRange,
    rtUnderRange,
    rtOffset,
    rtDateTime,
    rtRecalc,
    rtBatchOpen,
    rtBatchClose,
    rtSpacer
};

// A set of reading kinds held in 16 bits, bit n for member n: the integer
// that batch files store. Bits above rtSpacer are kept as read.
class TReadingTypeSet
{
public:
    constexpr TReadingTypeSet() = default;
    constexpr TReadingTypeSet(std::initializer_list<TReadingType> members)
    {
        for (TReadingType m : members)
            FBits = std::uint16_t(FBits | Bit(m));
    }
    static constexpr TReadingTypeSet FromBits(std::uint16_t bits)
    {
        TReadingTypeSet s;
        s.FBits = bits;
        return s;
    }
    constexpr std::uint16_t Bits() const { return FBits; }
    constexpr bool Contains(TReadingType m) const { return (FBits & Bit(m)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TReadingTypeSet &Include(TReadingType m)
    {
        FBits = std::uint16_t(FBits | Bit(m));
        return *this;
    }
    constexpr TReadingTypeSet &Exclude(TReadingType m)
    {
        FBits = std::uint16_t(FBits & ~Bit(m));
        return *this;
    }
    constexpr TReadingTypeSet operator|(TReadingTypeSet o) const { return FromBits(std::uint16_t(FBits | o.FBits)); }
    constexpr TReadingTypeSet operator&(TReadingTypeSet o) const { return FromBits(std::uint16_t(FBits & o.FBits)); }
    constexpr TReadingTypeSet operator-(TReadingTypeSet o) const { return FromBits(std::uint16_t(FBits & ~o.FBits)); }
    constexpr bool operator==(const TReadingTypeSet &) const = default;

    // A reading that enters the statistics.
    constexpr bool IsCounted() const
    {
        return (FBits & (Bit(rtReading) | Bit(rtCancelled) | Bit(rtOverRange) | Bit(rtUnderRange))) == Bit(rtReading);
    }

private:
    static constexpr std::uint16_t Bit(TReadingType m) { return std::uint16_t(1u << unsigned(m)); }
    std::uint16_t FBits = 0;
};

// Raised for arithmetic that has no result (an average of nothing).
class EInvalidOp : public Exception
{
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// A unit code outside the unit table.
class EBatchUnitError : public Exception
{
public:
    using Exception::Exception;
};

// A resource text with its %s and %d placeholders filled in order.
QString BatchText(const struct TResStringRec &res, std::initializer_list<QString> args);

// Raises EListError with the list-index message for the index.
[[noreturn]] void RaiseListIndexError(qsizetype index);
// Raises EInvalidOp with the invalid floating-point operation message.
[[noreturn]] void RaiseInvalidOp();

// Table sizes.
inline constexpr int MeasureTypeCount = 4;
inline constexpr int CalibrationMethodCount = 10;
inline constexpr int BatchTypeCount = 14;
inline constexpr int BatchUnitCount = 9;

// Batch type codes used by code that builds batches.
inline constexpr std::uint8_t btMiscellaneous = 0;
inline constexpr std::uint8_t btCombinedMiscellaneous = 1;
inline constexpr std::uint8_t btCombinedMeasurements = 2;
inline constexpr std::uint8_t btCoating = 3;
inline constexpr std::uint8_t btClimatic = 8;
inline constexpr std::uint8_t btClimaticTemperature = 12;

// Unit codes.
inline constexpr std::uint8_t buMicrons = 0;
inline constexpr std::uint8_t buMillimeters = 1;
inline constexpr std::uint8_t buMils = 2;
inline constexpr std::uint8_t buThou = 3;
inline constexpr std::uint8_t buInches = 4;
inline constexpr std::uint8_t buCelsius = 5;
inline constexpr std::uint8_t buFahrenheit = 6;
inline constexpr std::uint8_t buGrainsPerPound = 7;
inline constexpr std::uint8_t buGramsPerKilogram = 8;

// Names of the codes. A code outside its table gives an empty text.
QString MeasureTypeName(int code);
// The name, except for Counted Average: "Counted Average (5)".
QString MeasureTypeCaption(int code, int count);
QString CalibrationMethodName(int code);
QString BatchTypeName(int code);
QString UnitShortName(int code);
QString UnitLongName(int code);

// Free-text units of a batch type: comma texts of short and long names,
// item i of one matching item i of the other; empty for other types.
QString MiscUnitsShortText(int batchType);
QString MiscUnitsLongText(int batchType);
QString MiscUnitShortName(int batchType, int index);
QString MiscUnitLongName(int batchType, int index);
// "Long (short)" per free-text unit, or the short name alone when it has no
// long name, as a comma text; sorted alphabetically when asked.
QString MiscUnitsList(int batchType, bool sorted);
// "Relative Humidity (%RH)" gives long "Relative Humidity", short "%RH";
// a caption without brackets is all short name.
void SplitUnitCaption(const QString &caption, QString &longName, QString &shortName);

// Whether a batch type uses the standard unit table.
bool BatchTypeHasStandardUnits(int batchType);
// Default decimals of a unit code (3 outside the table).
int UnitDefaultResolution(int unit);
// Units of one group ({0..4}, {5, 6}, {7, 8}) may share a batch.
bool UnitsCompatible(int unitA, int unitB);

// Stored value -> value in the unit, stored difference -> difference in the
// unit, and back. noOffset drops the 32 degrees of Fahrenheit (differences).
// A unit outside the table raises EBatchUnitError "Invalid Batch Unit".
double UnitToDisplay(int unit, double stored, bool noOffset);
double UnitToDisplayDelta(int unit, double storedDelta);
// UnitToDisplay of n stored values in place, the unit looked at once: for
// the many readings of a batch.
void UnitsToDisplay(int unit, bool noOffset, double *values, std::size_t n);
double UnitFromDisplay(int unit, double shown, bool noOffset);
// A value given in a unit, in the stored unit (Fahrenheit with its offset).
double ConvertToBaseUnits(int unit, double value);
