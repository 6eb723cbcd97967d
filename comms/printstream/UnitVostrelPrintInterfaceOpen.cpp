// Opening the serial port of a print-stream interface: kept apart from the
// rest of the interface so that the parsers build without a serial port.
#include "comms/printstream/UnitVostrelPrintInterface.h"

#include "comms/links/UnitComPortLink.h"

void TVostrelPrintInterface::Open(bool ATrace, std::uint64_t Port)
{
    auto link = std::make_unique<TComPortLink>(false, FLinkTimings, FPortTimings);
    link->OpenPort(QStringLiteral("COM%1").arg(std::uint32_t(Port)), Family().OpenBaud);
    OpenLink(ATrace, std::move(link));
}
