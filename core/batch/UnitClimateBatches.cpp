/*
 * Looks up the text and batch type of a climate position in one constant table; every lookup goes
 * through At, which throws for a position outside the table.
 */
#include "core/batch/UnitClimateBatches.h"

#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitException.h"

namespace ClimateBatchImpl {

struct TPositionInfo
{
    const TResStringRec *Description;
    std::uint8_t BatchType;
};

// Indexed by position, so the rows must keep the order of TPosition: Td is 3 and finds SClimateTd.
// A row left out would still compile, and the last position would then have a null Description
// that DescriptionRes dereferences.
constexpr TPositionInfo Positions[ClimateBatch::Count] = {
    {&SClimateRH, btClimatic},
    {&SClimateTa, btClimaticTemperature},
    {&SClimateTs, btClimaticTemperature},
    {&SClimateTd, btClimaticTemperature},
    {&SClimateDeltaT, btClimaticTemperature},
    {&SClimateTdb, btClimaticTemperature},
    {&SClimateTwb, btClimaticTemperature},
    {&SClimateSH, 13},
};

const TPositionInfo &At(int position)
{
    if (position < 0 || position >= ClimateBatch::Count)
        throw Exception(QStringLiteral("Climate batch position %1 out of range").arg(position));
    return Positions[position];
}

} // namespace ClimateBatchImpl

const TResStringRec &ClimateBatch::DescriptionRes(int position)
{
    return *ClimateBatchImpl::At(position).Description;
}

QString ClimateBatch::Description(int position)
{
    return LoadResStringCached(DescriptionRes(position));
}

std::uint8_t ClimateBatch::BatchType(int position)
{
    return ClimateBatchImpl::At(position).BatchType;
}
