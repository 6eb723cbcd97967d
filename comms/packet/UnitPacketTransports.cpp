/*
 * Keeps a replaceable factory for Bluetooth stack objects behind a lock; NewBlueToothStack falls
 * back to CreateBlueToothStack when none is set.
 */
#include "comms/packet/UnitPacketTransports.h"

#include "comms/bluetooth/UnitBlueTooth.h"

#include <mutex>

namespace PacketTransportImpl {
std::mutex FactoryLock;
PacketTransport::TStackFactory Factory;
} // namespace PacketTransportImpl

namespace PacketTransport {

void SetBlueToothStackFactory(TStackFactory factory)
{
    std::lock_guard<std::mutex> lock(PacketTransportImpl::FactoryLock);
    PacketTransportImpl::Factory = std::move(factory);
}

std::unique_ptr<TBlueToothBase> NewBlueToothStack(const TCommsTimings &timings)
{
    // Copied out so that the factory runs without the lock and may itself call the setter.
    TStackFactory factory;
    {
        std::lock_guard<std::mutex> lock(PacketTransportImpl::FactoryLock);
        factory = PacketTransportImpl::Factory;
    }
    return factory ? factory() : CreateBlueToothStack(timings);
}

} // namespace PacketTransport
