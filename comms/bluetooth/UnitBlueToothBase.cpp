/*
 * Supplies the default behaviour that stack classes override, and a presence check built on it.
 * The default operations do nothing or answer false or 0, so a plain base object reaches no gauge.
 * CheckGauges walks the caller's list from the end and, through the virtual Bond, UnBond and
 * InRange, deletes the Bluetooth gauges that do not answer. The address and the connected flag
 * each have their own lock, so that several threads can use them.
 */
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"

#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"

#include <cmath>

namespace UnitBlueToothBaseImpl {

// More than one minute between two times, counted in whole milliseconds so
// that "exactly one minute" does not depend on floating-point noise.
bool MoreThanAMinute(TDateTime from, TDateTime to)
{
    // TDateTime counts days, so the factor turns the gap into milliseconds: 60000 gives false,
    // 60001 gives true.
    return std::llround((to - from) * 86400000.0) > 60000;
}

bool GoOn(const TBlueToothContinue &continueCheck)
{
    return !continueCheck || continueCheck();
}

// Stopping early: the gauges not yet confirmed (index and before) cannot
// count as present.
void DropUnvisitedBlueTooth(TGaugeList &list, int index)
{
    // Runs downwards so that a deletion does not shift the entries still to visit. Entries after
    // index have already been dealt with and stay.
    for (int j = index; j >= 0; --j)
        if (list.GetItem(j)->GaugeType == 0)
            list.Delete(j);
}

} // namespace UnitBlueToothBaseImpl

std::uint64_t TBlueToothBase::GetAddress() const
{
    std::lock_guard<std::mutex> lock(FAddressLock);
    return FAddress;
}

void TBlueToothBase::SetAddress(std::uint64_t address)
{
    std::lock_guard<std::mutex> lock(FAddressLock);
    FAddress = address;
}

bool TBlueToothBase::GetConnected()
{
    std::lock_guard<std::mutex> lock(FConnectedLock);
    return FConnected;
}

void TBlueToothBase::SetConnected(bool value)
{
    std::lock_guard<std::mutex> lock(FConnectedLock);
    FConnected = value;
}

bool TBlueToothBase::InRange(std::uint64_t)
{
    return false;
}

bool TBlueToothBase::Bond(const QString &, std::uint64_t)
{
    return false;
}

void TBlueToothBase::UnBond(std::uint64_t) {}
void TBlueToothBase::Open(std::uint64_t) {}
void TBlueToothBase::Close() {}

std::uint8_t TBlueToothBase::ReadByte(int)
{
    return 0;
}

void TBlueToothBase::Write(const void *, int) {}
void TBlueToothBase::WriteString(const QByteArray &) {}

bool TBlueToothBase::DataAvailable()
{
    return false;
}

void TBlueToothBase::Inquiry(TGaugeList &) {}

void TBlueToothBase::CheckGauges(TGaugeList &list, const TBlueToothContinue &continueCheck)
{
    using namespace UnitBlueToothBaseImpl;
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (!GoOn(continueCheck)) {
            DropUnvisitedBlueTooth(list, i);
            return;
        }
        // Copy what the probe needs: the item goes away when it fails.
        const TGaugeItem *gauge = list.GetItem(i);
        if (gauge->GaugeType != 0)
            continue;
        const TDateTime now = CurrentTime();
        // A gauge seen a minute ago or less leaves the list without a probe, as does one not set
        // to connect automatically.
        if (!gauge->AutoConnect || !MoreThanAMinute(gauge->LastSeen, now)) {
            list.Delete(i);
            continue;
        }
        const std::uint64_t address = gauge->Address;
        const std::int32_t gaugeId = gauge->GaugeID;
        const bool authenticate = gauge->Authenticate;
        const QString pin = gauge->PinCode;
        bool present = false;
        try {
            if (authenticate)
                Bond(pin, address);
            else
                UnBond(address);
            // Asked a second time between bonding and the range probe; gauge i is still
            // unconfirmed here, so it is dropped as well.
            if (!GoOn(continueCheck)) {
                DropUnvisitedBlueTooth(list, i);
                return;
            }
            if (!InRange(address))
                throw VostBlueToothException(QStringLiteral("Not Available"));
            // The time goes into the registered list under that list's own lock; a gauge no longer
            // found there still counts as present.
            TGaugeList &registered = GaugeList();
            std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
            if (TGaugeItem *item = registered.FindByGaugeID(gaugeId))
                item->LastSeen = CurrentTime();
            present = true;
        } catch (...) {
            // A gauge switched off or away is the usual case here.
            qCDebug(lcComms) << "Gauge" << gaugeId << "not reached:" << CurrentExceptionReason();
            present = false;
        }
        if (!present)
            list.Delete(i);
    }
}
