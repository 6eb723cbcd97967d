/*
 * Turns a resource string into the protocol exception and throws it.
 */
#include "comms/links/UnitCommsErrors.h"

namespace PacketProtocol {

void RaiseProtocol(const TResStringRec &res)
{
    throw VostGaugeProtocolException(LoadResStringCached(res));
}

} // namespace PacketProtocol
