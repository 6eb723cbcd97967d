#pragma once
// The batches one climate record becomes, in the order every climate source
// keeps them (the handheld's files, the Rowan gauges, the Rowan mk3 logger):
// relative humidity, air, surface and dew-point temperatures, their
// difference, dry-bulb and wet-bulb temperatures, specific humidity. Sources
// with fewer values use the first positions.
#include "platform/UnitResString.h"

#include <QString>
#include <cstdint>

// Descriptions of the climate batches (2160-2167), in position order.
inline constexpr TResStringRec SClimateRH{2160, "SClimateRH", "RH"};
inline constexpr TResStringRec SClimateTa{2161, "SClimateTa", "Ta"};
inline constexpr TResStringRec SClimateTs{2162, "SClimateTs", "Ts"};
inline constexpr TResStringRec SClimateTd{2163, "SClimateTd", "Td"};
inline constexpr TResStringRec SClimateDeltaT{2164, "SClimateDeltaT", "Delta T"};
inline constexpr TResStringRec SClimateTdb{2165, "SClimateTdb", "Tdb"};
inline constexpr TResStringRec SClimateTwb{2166, "SClimateTwb", "Twb"};
inline constexpr TResStringRec SClimateSH{2167, "SClimateSH", "SH"};

namespace ClimateBatch {

enum TPosition : int { RH, Ta, Ts, Td, DeltaT, Tdb, Twb, SH };
inline constexpr int Count = 8;

// The description's resource string of a position (0..Count-1).
const TResStringRec &DescriptionRes(int position);
// The description in the user-interface language.
QString Description(int position);
// The batch type code: climatic for RH, climatic temperature for the
// temperatures, 13 for specific humidity.
std::uint8_t BatchType(int position);

} // namespace ClimateBatch
