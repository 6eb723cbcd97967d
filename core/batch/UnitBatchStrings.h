/*
 * Defines the texts that the batch code shows or raises, each as a record of a number, a key equal
 * to the constant's own name and the English wording. Code passes a record to a loader, as the
 * statistics do with LoadResStringCached, rather than using the wording directly. Numbers are
 * unique and run in blocks by subject, so a new text takes a free number of its block. The
 * constants are inline, so many source files can include the header and still share one definition
 * of each.
 */
#pragma once
// Localisable texts of the batch model (identifier block 2000-2999).
#include "platform/UnitResString.h"

namespace BatchStrings {

// Measure types 2000-2003.
inline constexpr TResStringRec SMeasureNormal{2000, "SMeasureNormal", "Normal"};
// The four measure texts fill 2000 to 2003; 2004 to 2009 are unused here before calibration starts
// at 2010.
inline constexpr TResStringRec SMeasureAverage{2001, "SMeasureAverage", "Average"};
inline constexpr TResStringRec SMeasureCountedAverage{2002, "SMeasureCountedAverage", "Counted Average"};
inline constexpr TResStringRec SMeasurePSPC{2003, "SMeasurePSPC", "PSPC"};

// Calibration methods 2010-2019.
inline constexpr TResStringRec SCalNone{2010, "SCalNone", "None"};
inline constexpr TResStringRec SCalSmooth{2011, "SCalSmooth", "Smooth"};
inline constexpr TResStringRec SCalTwoPoint{2012, "SCalTwoPoint", "Two Point"};
inline constexpr TResStringRec SCalRough{2013, "SCalRough", "Rough"};
inline constexpr TResStringRec SCalSS{2014, "SCalSS", "SS"};
inline constexpr TResStringRec SCalZeroOffset{2015, "SCalZeroOffset", "Zero Offset"};
inline constexpr TResStringRec SCalISO{2016, "SCalISO", "ISO"};
inline constexpr TResStringRec SCalSSPC{2017, "SCalSSPC", "SSPC"};
inline constexpr TResStringRec SCalSwedish{2018, "SCalSwedish", "Swedish"};
// Last number of a full block: all ten from 2010 to 2019 are taken and 2020 is already a batch
// type, so another method needs a number from elsewhere.
inline constexpr TResStringRec SCalAustralian{2019, "SCalAustralian", "Australian"};

// Batch types 2020-2033.
inline constexpr TResStringRec SBatchMiscellaneous{2020, "SBatchMiscellaneous", "Miscellaneous"};
inline constexpr TResStringRec SBatchCombinedMiscellaneous{2021, "SBatchCombinedMiscellaneous", "Combined Miscellaneous"};
inline constexpr TResStringRec SBatchCombinedMeasurements{2022, "SBatchCombinedMeasurements", "Combined Measurements"};
inline constexpr TResStringRec SBatchCoating{2023, "SBatchCoating", "Coating"};
inline constexpr TResStringRec SBatchProfile{2024, "SBatchProfile", "Profile"};
inline constexpr TResStringRec SBatchThickness{2025, "SBatchThickness", "Thickness"};
// Its place in the block, 2026 - 2020 = 6, is also the digit that ends SMiscUnitsShort6 and
// SMiscUnitsLong6. The next three types match the lists ending in 7, 8 and 9 in the same way.
inline constexpr TResStringRec SBatchApperance{2026, "SBatchApperance", "Apperance"};
inline constexpr TResStringRec SBatchSurfaceCleanliness{2027, "SBatchSurfaceCleanliness", "Surface Cleanliness"};
inline constexpr TResStringRec SBatchClimatic{2028, "SBatchClimatic", "Climatic"};
inline constexpr TResStringRec SBatchAdhesion{2029, "SBatchAdhesion", "Adhesion"};
inline constexpr TResStringRec SBatchDuctDeposit{2030, "SBatchDuctDeposit", "Duct Deposit"};
inline constexpr TResStringRec SBatchCoatingQC{2031, "SBatchCoatingQC", "Coating QC"};
// Stands at the end of the run, not beside Climatic at 2028; a number put in between would break
// the match between types and unit lists.
inline constexpr TResStringRec SBatchClimaticTemperature{2032, "SBatchClimaticTemperature", "Climatic Temperature"};
inline constexpr TResStringRec SBatchSpecificHumidity{2033, "SBatchSpecificHumidity", "Specific Humidity"};

// Units 2040-2048 (short), 2050-2058 (long).
inline constexpr TResStringRec SUnitShortMicrons{2040, "SUnitShortMicrons", "µm"};
// A short text and its long form are ten apart, here 2041 and 2051. A unit added to one run needs
// the same place in the other; 2049 and 2059 are the unused pair.
inline constexpr TResStringRec SUnitShortMillimeters{2041, "SUnitShortMillimeters", "mm"};
inline constexpr TResStringRec SUnitShortMils{2042, "SUnitShortMils", "mils"};
// Mils and thou are the same length, a thousandth of an inch, but have separate entries so that
// each can be shown under its own name.
inline constexpr TResStringRec SUnitShortThou{2043, "SUnitShortThou", "thou"};
inline constexpr TResStringRec SUnitShortInches{2044, "SUnitShortInches", "inch"};
// The sign before the C is º, the same character as in the lists for types 6 and 8; a comparison
// with these texts has to use that character.
inline constexpr TResStringRec SUnitShortCelsius{2045, "SUnitShortCelsius", "ºC"};
inline constexpr TResStringRec SUnitShortFahrenheit{2046, "SUnitShortFahrenheit", "ºF"};
inline constexpr TResStringRec SUnitShortGrainsPerPound{2047, "SUnitShortGrainsPerPound", "gr/lb"};
inline constexpr TResStringRec SUnitShortGramsPerKilogram{2048, "SUnitShortGramsPerKilogram", "g/kg"};
inline constexpr TResStringRec SUnitLongMicrons{2050, "SUnitLongMicrons", "microns"};
inline constexpr TResStringRec SUnitLongMillimeters{2051, "SUnitLongMillimeters", "millimeters"};
// The long form reads like the short one, but the entry keeps the two runs parallel.
inline constexpr TResStringRec SUnitLongMils{2052, "SUnitLongMils", "mils"};
inline constexpr TResStringRec SUnitLongThou{2053, "SUnitLongThou", "thousandths"};
inline constexpr TResStringRec SUnitLongInches{2054, "SUnitLongInches", "inches"};
inline constexpr TResStringRec SUnitLongCelsius{2055, "SUnitLongCelsius", "Celsius"};
inline constexpr TResStringRec SUnitLongFahrenheit{2056, "SUnitLongFahrenheit", "Fahrenheit"};
inline constexpr TResStringRec SUnitLongGrainsPerPound{2057, "SUnitLongGrainsPerPound", "Grains per Pound Moisture"};
inline constexpr TResStringRec SUnitLongGramsPerKilogram{2058, "SUnitLongGramsPerKilogram", "Gram per Kilogram Moisture"};

// Free-text units per batch type 2060-2064 (short), 2070-2074 (long).
inline constexpr TResStringRec SMiscUnitsShort0{2060, "SMiscUnitsShort0",
    "\"sec\",\"min\",\"hr\",\"days\",\"rotations\",\"cycles\",\"g\",\"kg\",\"oz\",\"lb\",\"ton\",\"N\",\"osc\",\"%\",\"m\""};
// A whole list in one string: entries in double quotes with commas between them. Entries pair by
// place with the long list, so º goes with Degrees and GU with Gloss Units.
inline constexpr TResStringRec SMiscUnitsShort6{2061, "SMiscUnitsShort6", "\"º\",\"GU\""};
inline constexpr TResStringRec SMiscUnitsShort7{2062, "SMiscUnitsShort7", "\"ugcm²\",\"ppm\",\"%\""};
inline constexpr TResStringRec SMiscUnitsShort8{2063, "SMiscUnitsShort8", "\"ºC\",\"ºF\",\"K\",\"%RH\""};
// Eight entries for the eight of SMiscUnitsLong9: the fourth is mPa here and Mega Pascals there. A
// translation may reword an entry but must not move or drop it.
inline constexpr TResStringRec SMiscUnitsShort9{2064, "SMiscUnitsShort9",
    "\"BS/ISO/DIN\",\"B\",\"N/MM²\",\"mPa\",\"lb/in²\",\"lbf\",\"N\",\"kN\""};
// The compiler joins the two literals, so the comma that ends the first one belongs to the list.
// Blank entries count as well: there are 15 here as in SMiscUnitsShort0, and removing one would
// shift all later names.
inline constexpr TResStringRec SMiscUnitsLong0{2070, "SMiscUnitsLong0",
    "\"Seconds\",\"Minutes\",\"Hours\",\"\",\"\",\"\",\"Grams\",\"Kilograms\",\"Ounces\",\"Pounds\",\"\",\"Newtons\","
    "\"Oscillations\",\"Percent\",\"Metre\""};
inline constexpr TResStringRec SMiscUnitsLong6{2071, "SMiscUnitsLong6", "\"Degrees\",\"Gloss Units\""};
// Percent is third here but fourteenth in SMiscUnitsLong0, so a place means something only
// together with its batch type.
inline constexpr TResStringRec SMiscUnitsLong7{2072, "SMiscUnitsLong7",
    "\"Micrograms/centimeter squared\",\"Parts per million\",\"Percent\""};
inline constexpr TResStringRec SMiscUnitsLong8{2073, "SMiscUnitsLong8",
    "\"Celsius\",\"Fahrenheit\",\"Kelvin\",\"Relative Humidity\""};
inline constexpr TResStringRec SMiscUnitsLong9{2074, "SMiscUnitsLong9",
    "\"\",\"ASTM\",\"Newtons/millimeter squared\",\"Mega Pascals\",\"Pounds per square inch\",\"Pound force\","
    "\"Newtons\",\"Kilo Newtons\""};

// Batch item and statistics 2080-2099.
inline constexpr TResStringRec SInvalidBatchUnit{2080, "SInvalidBatchUnit", "Invalid Batch Unit"};
inline constexpr TResStringRec SCannotAssignBatchItem{2081, "SCannotAssignBatchItem", "Cannot assign object to Batch item"};
// Raised by GetRuleLimit when the rule limit is neither 0 nor 1.
inline constexpr TResStringRec SInvalidLimitRequested{2082, "SInvalidLimitRequested", "Invalid limit requested"};
// Shared by GetRuleLimitApplied and GetPercentBelowRuleLimit, so its wording has to suit both.
inline constexpr TResStringRec SInvalidLimitAppliedRequested{2083, "SInvalidLimitAppliedRequested",
                                                             "Invalid limit applied requested"};
inline constexpr TResStringRec SAverageSideTag{2084, "SAverageSideTag", "AV"};
// The three letters from here on differ from one another; translations have to keep them distinct,
// or the marks can no longer be told apart.
inline constexpr TResStringRec SLetterEdited{2085, "SLetterEdited", "E"};
inline constexpr TResStringRec SLetterCancelled{2086, "SLetterCancelled", "C"};
inline constexpr TResStringRec SLetterOffset{2087, "SLetterOffset", "O"};
// The form of the name Combine gives its batch; a translation keeps the one %s, where the variable
// part goes.
inline constexpr TResStringRec SCombinedName{2088, "SCombinedName", "Combined (%s)"};
inline constexpr TResStringRec SCombinedProbeType{2089, "SCombinedProbeType", "Combined"};
inline constexpr TResStringRec SInvalidFloatingPointOperation{2090, "SInvalidFloatingPointOperation",
                                                              "Invalid floating point operation"};
// The placeholder takes a whole number, so a translation must keep it as %d.
inline constexpr TResStringRec SListIndexOutOfBounds{2091, "SListIndexOutOfBounds", "List index out of bounds (%d)"};

// Report lengths and paper sizes 2100-2119.
inline constexpr TResStringRec SPaperCustom{2100, "SPaperCustom", "Custom"};
inline constexpr TResStringRec SPaperDefault{2101, "SPaperDefault", "Default"};
inline constexpr TResStringRec SPaperA2{2102, "SPaperA2", "A2"};
inline constexpr TResStringRec SPaperA3{2103, "SPaperA3", "A3"};
inline constexpr TResStringRec SPaperA4{2104, "SPaperA4", "A4"};
inline constexpr TResStringRec SPaperA5{2105, "SPaperA5", "A5"};
inline constexpr TResStringRec SPaperExecutive{2106, "SPaperExecutive", "Executive"};
inline constexpr TResStringRec SPaperLegal{2107, "SPaperLegal", "Legal"};
inline constexpr TResStringRec SPaperLetter{2108, "SPaperLetter", "Letter"};
inline constexpr TResStringRec SPaperTabloid{2109, "SPaperTabloid", "Tabloid"};
// An error text inside the paper block, placed before the unit names.
inline constexpr TResStringRec SInvalidCoverUnitType{2110, "SInvalidCoverUnitType", "Invalid cover unit type"};
// Same wording as SUnitShortMillimeters but a separate entry, so the report unit can be translated
// without touching the reading unit.
inline constexpr TResStringRec SReportUnitMm{2111, "SReportUnitMm", "mm"};
// Reports write "in" where SUnitShortInches writes "inch", so the two are not interchangeable.
inline constexpr TResStringRec SReportUnitIn{2112, "SReportUnitIn", "in"};
inline constexpr TResStringRec SReportUnitM{2113, "SReportUnitM", "m"};
inline constexpr TResStringRec SReportUnitFt{2114, "SReportUnitFt", "ft"};

// Interval units 2120-2123.
inline constexpr TResStringRec SIntervalSeconds{2120, "SIntervalSeconds", "Seconds"};
inline constexpr TResStringRec SIntervalMinutes{2121, "SIntervalMinutes", "Minutes"};
inline constexpr TResStringRec SIntervalHours{2122, "SIntervalHours", "Hours"};
inline constexpr TResStringRec SIntervalDays{2123, "SIntervalDays", "Days"};

// Batch files 2130-2149.
inline constexpr TResStringRec SBatchFileMissingElement{2130, "SBatchFileMissingElement",
                                                        "Batch file is damaged: the element \"%s\" is missing"};
// Two texts in fixed order: first the value that failed, then the place it was found in. Swapped,
// the message would call the place a bad date.
inline constexpr TResStringRec SBatchFileBadDate{2131, "SBatchFileBadDate",
                                                 "Batch file is damaged: \"%s\" is not a valid date in \"%s\""};
// Takes a number and two texts: row, list, value. Row 4, "Reading" and "abc" give: row 4 of
// "Reading" holds "abc".
inline constexpr TResStringRec SBatchFileBadValue{2132, "SBatchFileBadValue",
                                                  "Batch file is damaged: row %d of \"%s\" holds \"%s\", not a valid value"};
// Declared count first, then the count found, for example 100 and 80; both are %d, so a swap would
// go unnoticed.
inline constexpr TResStringRec SBatchFileBadRowCount{2133, "SBatchFileBadRowCount",
                                                     "Batch file is damaged: %d rows are declared but the file holds only %d"};
inline constexpr TResStringRec SBatchFileNoElement{2134, "SBatchFileNoElement", "Batch file holds no batch: %s"};
// Takes the count as text, since what is not a valid number cannot fill a %d.
inline constexpr TResStringRec SBatchFileBadRows{2135, "SBatchFileBadRows",
                                                 "Batch file is damaged: \"%s\" is not a valid row count"};
// For a list with more entries than declared rows, such as 10 declared and 12 held. The list's
// name stands between the two numbers.
inline constexpr TResStringRec SBatchFileListTooLong{
    2136, "SBatchFileListTooLong", "Batch file is damaged: %d rows are declared but \"%s\" holds %d"};
// The opposite case, 10 declared and 8 held. Unlike SBatchFileBadRowCount it names the list that
// ran short.
inline constexpr TResStringRec SBatchFileListTooShort{
    2137, "SBatchFileListTooShort", "Batch file is damaged: %d rows are declared but \"%s\" holds only %d"};

} // namespace BatchStrings
