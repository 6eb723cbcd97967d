/*
 * Reads and writes over a TComPort for the stacks that deliver a serial port; reading polls the
 * input count, writing splits large buffers.
 */
#include "comms/bluetooth/UnitBlueToothComPort.h"
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/ports/CPort.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/text/UnitPerformance.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace BlueToothComPort {

std::uint8_t ReadByte(TComPort &port, int timeoutMs, int pollMs)
{
    QElapsedTimer t;
    t.start();
    // A time-out of 0 or less raises without looking at the port.
    while (t.elapsed() < timeoutMs) {
        if (port.InBufCount() > 0) {
            std::uint8_t byte = 0;
            port.Read(&byte, 1);
            return byte;
        }
        QThread::msleep(static_cast<unsigned long>(std::max(pollMs, 0)));
    }
    throw VostBlueToothException(LoadResStringCached(LinkStrings::SBTReadTimeout));
}

void Write(TComPort &port, const void *buffer, int count)
{
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    while (count > 0) {
        // For example, 70000 bytes go out as 65535 and then 4465.
        const auto part = static_cast<std::uint16_t>(std::min(count, 0xFFFF));
        port.WriteBlock(bytes, part);
        bytes += part;
        count -= part;
    }
}

} // namespace BlueToothComPort
