/*
 * Opens an FTDI device by its location and exchanges packet bytes with it through the D2XX entry
 * points. OpenDevice wraps OpenAt to log the outcome; OpenAt looks the device up in a copy of the
 * shared cache, opens it and sets up the line. FHandle is null until a device has been opened and
 * again after Close.
 */
#include "comms/links/UnitFTDILink.h"

#include "comms/ports/UnitFTDIInterface.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"

#include <QThread>
#include <QElapsedTimer>
#include <cstring>

TFTDILink::TFTDILink(const TFTDILinkTimings &timings) : FTimings(timings), FApi(FTDIEntryPoints()) {}

TFTDILink::~TFTDILink()
{
    // The status is ignored here, as an exception must not leave a destructor. After Close the
    // handle is null, so the device is not closed twice.
    if (FHandle && FApi.FT_Close)
        FApi.FT_Close(FHandle);
}

void TFTDILink::OpenDevice(std::uint32_t locationId)
{
    try {
        OpenAt(locationId);
    } catch (...) {
        qCDebug(lcComms).nospace() << "FTDI link at location " << Qt::hex << locationId
                                   << " not opened: " << CurrentExceptionReason();
        throw;
    }
    qCDebug(lcComms).nospace() << "FTDI link open at location " << Qt::hex << locationId;
}

void TFTDILink::OpenAt(std::uint32_t locationId)
{
    FApi = FTDIEntryPoints();
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(FTDICacheSize);
    std::uint32_t count = 0;
    GetFTDIDeviceList(nodes.data(), count);
    nodes.resize(std::min<std::uint32_t>(count, FTDICacheSize));
    FDevices = nodes;
    // Forgets the earlier rate, so that the SetBaud at the end reaches the device. Otherwise a
    // second opening at 115200 would return early and leave the rate unset.
    FCurrentBaud = -1;
    if (!FApi.Complete())
        RaiseFTDIError(FT_INVALID_HANDLE);
    for (const FT_DEVICE_LIST_INFO_NODE &node : FDevices) {
        if (node.LocId != locationId)
            continue;
        char serial[sizeof node.SerialNumber + 1] = {};
        // A serial number that fills its whole field has no terminating zero; the extra zeroed
        // byte of the buffer supplies it.
        std::memcpy(serial, node.SerialNumber, sizeof node.SerialNumber);
        FT_HANDLE handle = nullptr;
        RaiseFTDIError(FApi.FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle));
        FHandle = handle;
        break;
    }
    RaiseFTDIError(FApi.FT_SetDataCharacteristics(FHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE));
    RaiseFTDIError(FApi.FT_SetFlowControl(FHandle, FT_FLOW_NONE, 0x11, 0x13));
    RaiseFTDIError(FApi.FT_SetRts(FHandle));
    RaiseFTDIError(FApi.FT_SetDtr(FHandle));
    SetBaud(115200);
}

bool TFTDILink::Connected()
{
    if (!FHandle || !FApi.FT_GetQueueStatus)
        return false;
    FT_DWORD n = 0;
    // The query serves only as a test that the device still answers; the number of waiting bytes
    // is not used.
    return FApi.FT_GetQueueStatus(FHandle, &n) == FT_OK;
}

void TFTDILink::Write(QByteArrayView bytes)
{
    if (!FApi.FT_Write)
        RaiseFTDIError(FT_INVALID_HANDLE);
    FT_DWORD written = 0;
    RaiseFTDIError(FApi.FT_Write(FHandle, bytes.data(), FT_DWORD(bytes.size()), &written));
    // A write can report success and still have taken fewer bytes, so the count is checked as
    // well.
    if (written != FT_DWORD(bytes.size()))
        RaiseFTDIError(FT_FAILED_TO_WRITE);
}

int TFTDILink::Available()
{
    if (!FApi.FT_GetQueueStatus)
        RaiseFTDIError(FT_INVALID_HANDLE);
    FT_DWORD n = 0;
    RaiseFTDIError(FApi.FT_GetQueueStatus(FHandle, &n));
    return int(n);
}

// D2XX has no descriptor to wait on: the queue is asked every few ms.
bool TFTDILink::WaitReadable(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Asked before the time is looked at, so a time-out of 0 is a plain check without
        // sleeping.
        if (Available() > 0)
            return true;
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, FTimings.PollMs)));
    }
}

int TFTDILink::ReadSome(char *buffer, int max)
{
    const int waiting = Available();
    // Asks for no more than is queued, because FT_Read would otherwise wait for the rest: with 5
    // bytes waiting and a max of 64 it requests 5.
    const int take = std::min(waiting, max);
    if (take <= 0)
        return 0;
    FT_DWORD got = 0;
    RaiseFTDIError(FApi.FT_Read(FHandle, buffer, FT_DWORD(take), &got));
    return int(got);
}

void TFTDILink::Purge()
{
    if (!FApi.FT_Purge)
        RaiseFTDIError(FT_INVALID_HANDLE);
    RaiseFTDIError(FApi.FT_Purge(FHandle, FT_PURGE_RX));
}

void TFTDILink::SetBaud(int baud)
{
    if (baud == FCurrentBaud)
        return;
    if (!FApi.FT_SetBaudRate)
        RaiseFTDIError(FT_INVALID_HANDLE);
    FCurrentBaud = baud;
    RaiseFTDIError(FApi.FT_SetBaudRate(FHandle, FT_DWORD(baud)));
    QThread::msleep(static_cast<unsigned long>(std::max(0, FTimings.BaudSettleMs)));
}

void TFTDILink::Close()
{
    if (!FHandle)
        return;
    const FT_HANDLE handle = FHandle;
    // Cleared before the call, so that a close that raises still leaves the link closed and the
    // destructor does not try the same handle again.
    FHandle = nullptr;
    qCDebug(lcComms) << "FTDI link closing";
    if (FApi.FT_Close)
        RaiseFTDIError(FApi.FT_Close(handle));
}
