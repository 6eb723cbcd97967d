/*
 * Adapts the inherited gauge thread to two older models, told apart by ExpectedModel being 0 or 1.
 * The base class runs the connection and calls the overrides here after identification, after each
 * batch header and for each live probe text. Subclass constructors set ExpectedModel after this
 * class is constructed, so it is read in the steps and not in the constructor.
 */
#include "comms/packet/UnitThreadGaugeProtocol.h"
#include "comms/UnitLogComms.h"

#include "comms/packet/UnitVostrelAspenBlueToothInterface.h"
#include "comms/packet/UnitVostrelAspenRS232Interface.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"
#include "platform/UnitException.h"
#include "platform/UnitTickCount.h"

namespace ThreadGaugeProtocolImpl {

std::unique_ptr<TVostrelPacketInterface> MakeInterface(const TGaugeItem &gauge, const TCommsTimings &timings)
{
    switch (gauge.GaugeType) {
    case GaugeLink::BlueTooth: return std::make_unique<TVostrelAspenBlueToothInterface>(timings);
    case GaugeLink::RS232: return std::make_unique<TVostrelAspenRS232Interface>(timings);
    default: throw Exception(LoadResStringCached(SInvalidGaugeType));
    }
}

} // namespace ThreadGaugeProtocolImpl

TThreadGaugeProtocol::TThreadGaugeProtocol(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                           const TCommsTimings &timings)
    : TThreadGaugeAspenMK4(AGaugeKey, ACategory, AMode, timings, ThreadGaugeProtocolImpl::MakeInterface)
{
}

// Compares text, not numbers: "315" passes "300" but not "400". The result follows the numeric
// order only while both have the same number of digits. An empty firmware text fails.
bool TThreadGaugeProtocol::FirmwareAtLeast(const char *version) const
{
    return Identification.Firmware.compare(QLatin1String(version), Qt::CaseSensitive) >= 0;
}

void TThreadGaugeProtocol::Identified()
{
    // The cast limits the rate switch to RS-232. It comes before the screen is read, so that
    // transfer already uses the new rate.
    if (ExpectedModel == 0 && FirmwareAtLeast("400") &&
        dynamic_cast<TVostrelAspenRS232Interface *>(Interface.get()))
        SwitchBaud();
    if (ExpectedModel == 1 || (ExpectedModel == 0 && FirmwareAtLeast("300")))
        ReadGaugeScreen(64);
    DoEvent(OnConnected);
    DoStatus(QString());
}

// The gauge takes the new rate at once; SYN answered by ACK shows that it
// hears us there. A gauge that never answers is found out by the next
// exchange, which then fails.
void TThreadGaugeProtocol::SwitchBaud()
{
    Interface->ChangeBaud(115200);
    const std::uint32_t start = GetTickCount32();
    while (!Terminated() &&
           TicksSince(start) < std::uint32_t(Timings().PacketThread.BaudConfirmBudgetMs)) {
        try {
            Interface->ConfirmBaudSwitch();
            return;
        } catch (const std::exception &e) {
            qCDebug(lcComms) << "Baud switch not confirmed yet:" << e.what();
        }
    }
}

void TThreadGaugeProtocol::HeaderRead(TBatchItem &batch)
{
    // Matches the letter LiveProbe returns for this model, so downloaded and live readings name
    // the same probe.
    if (ExpectedModel == 1)
        batch.SetProbeSideType(0, QStringLiteral("P"));
}

QString TThreadGaugeProtocol::LiveProbe(const QString &probe) const
{
    return ExpectedModel == 1 ? QStringLiteral("P") : probe;
}
