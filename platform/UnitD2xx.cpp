/*
 * Provides the D2XX calls on top of libftdi1, which is loaded at run time. LoadD2xxLibrary
 * resolves the library's functions, publishes them in CurrentApi and returns a table of the
 * functions defined here. An opened device is kept in OpenDevices under a number that the caller
 * holds as its handle; I/O calls look it up and then work under that device's own lock. StateLock
 * covers the shared variables for short moments and is not held during USB calls or together with
 * a device lock. Incoming bytes pass through a buffer per device, filled by Pump and drained by
 * Read.
 */
#include "platform/UnitD2xx.h"

#include "platform/UnitDynamicLibrary.h"
#include "platform/UnitLogPlatform.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace UnitD2xxImpl {

// The parts of libftdi1's interface we call. The device list is libftdi's
// public singly linked list; its devices are libusb devices we only pass on.
struct ftdi_context;
// The library allocates these nodes and this code walks them, so the layout must match libftdi's
// own struct.
struct TFtdiDeviceList
{
    TFtdiDeviceList *next;
    void *dev;
};
// Filled in by libusb, so the order and sizes of the fields must match its descriptor struct.
struct TUsbDeviceDescriptor
{
    std::uint8_t bLength, bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass, bDeviceSubClass, bDeviceProtocol, bMaxPacketSize0;
    std::uint16_t idVendor, idProduct, bcdDevice;
    std::uint8_t iManufacturer, iProduct, iSerialNumber, bNumConfigurations;
};

// The library functions as one set. Those down to TcoFlush must all be found or the library is not
// used. The set is shared as const, and an open device keeps the one it was opened with, even if
// the library is loaded again.
struct TFtdiApi
{
    ftdi_context *(*New)() = nullptr;
    void (*Free)(ftdi_context *) = nullptr;
    int (*FindAll)(ftdi_context *, TFtdiDeviceList **, int, int) = nullptr;
    void (*ListFree)(TFtdiDeviceList **) = nullptr;
    int (*GetStrings)(ftdi_context *, void *, char *, int, char *, int, char *, int) = nullptr;
    int (*OpenDev)(ftdi_context *, void *) = nullptr;
    int (*Close)(ftdi_context *) = nullptr;
    int (*ReadData)(ftdi_context *, unsigned char *, int) = nullptr;
    int (*WriteData)(ftdi_context *, const unsigned char *, int) = nullptr;
    int (*SetBaudrate)(ftdi_context *, int) = nullptr;
    int (*SetLineProperty)(ftdi_context *, int, int, int) = nullptr;
    int (*SetFlowCtrl)(ftdi_context *, int) = nullptr;
    int (*SetDtr)(ftdi_context *, int) = nullptr;
    int (*SetRts)(ftdi_context *, int) = nullptr;
    int (*TciFlush)(ftdi_context *) = nullptr;
    int (*TcoFlush)(ftdi_context *) = nullptr;
    // Optional: shorter latency, and the USB ids for the info list.
    int (*SetLatency)(ftdi_context *, unsigned char) = nullptr;
    int (*GetDeviceDescriptor)(void *, TUsbDeviceDescriptor *) = nullptr;
    std::uint8_t (*GetBusNumber)(void *) = nullptr;
    std::uint8_t (*GetPortNumber)(void *) = nullptr;
};

// What an enumeration learns about one device. The texts are copies, but Dev belongs to the
// library's list and must not be used once that list is freed.
struct TDeviceInfo
{
    void *Dev = nullptr;
    std::string Serial;
    std::string Description;
    std::uint32_t Id = 0;
    std::uint32_t LocId = 0;
};

// The state behind one handle. Shared ownership keeps the object and its mutex alive for a call
// that looked it up just before Close took it out of the map.
struct TOpenDevice
{
    std::shared_ptr<const TFtdiApi> Api;
    ftdi_context *Ctx = nullptr;
    // Held during the USB calls, so threads using the same handle take turns.
    std::mutex Lock;
    // Bytes already fetched from the chip that the caller has not read yet.
    QByteArray Received;
    std::string Serial;
    bool Failed = false;
};

// Guards the variables below, except ReadTimeoutMs, which is atomic. It is not recursive, so a
// function that takes it must not be called with it held.
std::mutex StateLock;
QString LibraryFile = QStringLiteral("libftdi1.so.2");
std::shared_ptr<const TFtdiApi> CurrentApi;
std::map<std::uint32_t, std::shared_ptr<TOpenDevice>> OpenDevices;
// Starts at 1, because number 0 would look like a null handle.
std::uint32_t NextHandle = 1;
// The snapshot made by CreateDeviceInfoList; GetDeviceInfoList and GetDeviceInfoDetail answer from
// it without touching USB.
std::vector<FT_DEVICE_LIST_INFO_NODE> InfoList;
std::atomic<int> ReadTimeoutMs{5000};

// Hands out a counted reference, so callers can use the functions after the lock is released. Null
// until LoadD2xxLibrary has succeeded once.
std::shared_ptr<const TFtdiApi> Api()
{
    std::lock_guard<std::mutex> lock(StateLock);
    return CurrentApi;
}

// Handles are map numbers cast to pointers and are never dereferenced; an unknown or closed one
// yields null.
std::shared_ptr<TOpenDevice> Device(FT_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(StateLock);
    auto it = OpenDevices.find(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
    return it == OpenDevices.end() ? nullptr : it->second;
}

// Clears the whole buffer first, so the text always ends in a null byte; longer text is cut to
// room - 1 bytes. room must be at least 1, since room - 1 would wrap around at 0.
void CopyText(char *to, std::size_t room, const std::string &text)
{
    std::memset(to, 0, room);
    std::memcpy(to, text.data(), std::min(text.size(), room - 1));
}

// The attached FTDI devices with their strings, in libftdi's order.
std::vector<TDeviceInfo> Enumerate(const TFtdiApi &api, ftdi_context *ctx, TFtdiDeviceList **list)
{
    std::vector<TDeviceInfo> result;
    *list = nullptr;
    // Passing 0, 0 asks libftdi for its built-in set of FTDI ids. The caller frees *list whenever
    // it is not null, also when this call fails.
    if (api.FindAll(ctx, list, 0, 0) < 0)
        return result;
    for (TFtdiDeviceList *d = *list; d; d = d->next) {
        TDeviceInfo info;
        info.Dev = d->dev;
        char description[64] = {};
        char serial[16] = {};
        // The null pointer skips the manufacturer. A device whose strings cannot be read stays in
        // the result with empty texts, so the indexes still match the library's list.
        if (api.GetStrings(ctx, d->dev, nullptr, 0, description, sizeof description, serial, sizeof serial) >= 0) {
            // strnlen stops at the end of the buffer should the text fill it without a null byte.
            info.Description.assign(description, strnlen(description, sizeof description));
            info.Serial.assign(serial, strnlen(serial, sizeof serial));
        }
        TUsbDeviceDescriptor desc{};
        // Vendor 0x0403 and product 0x6001 combine to 0x04036001. The id stays 0 when the optional
        // function is absent or fails.
        if (api.GetDeviceDescriptor && api.GetDeviceDescriptor(d->dev, &desc) == 0)
            info.Id = (std::uint32_t(desc.idVendor) << 16) | desc.idProduct;
        // Bus 3 and port 2 combine to 0x32.
        if (api.GetBusNumber && api.GetPortNumber)
            info.LocId = (std::uint32_t(api.GetBusNumber(d->dev)) << 4) | api.GetPortNumber(d->dev);
        result.push_back(std::move(info));
    }
    return result;
}

// Enumerates with a context of its own that is gone on return. The texts and ids of the result
// remain usable, the Dev pointers do not.
std::vector<TDeviceInfo> EnumerateOnce(const TFtdiApi &api)
{
    ftdi_context *ctx = api.New();
    if (!ctx)
        return {};
    TFtdiDeviceList *list = nullptr;
    auto result = Enumerate(api, ctx, &list);
    // The listed devices belong to the context, so the list is freed first.
    if (list)
        api.ListFree(&list);
    api.Free(ctx);
    return result;
}

// Takes StateLock itself, so it must be called without it.
FT_DEVICE_LIST_INFO_NODE MakeNode(const TDeviceInfo &info)
{
    FT_DEVICE_LIST_INFO_NODE node{};
    node.ID = info.Id;
    node.LocId = info.LocId;
    node.Type = 5; // FT232R, the chip of the gauge cables
    CopyText(node.SerialNumber, sizeof node.SerialNumber, info.Serial);
    CopyText(node.Description, sizeof node.Description, info.Description);
    std::lock_guard<std::mutex> lock(StateLock);
    for (const auto &[number, device] : OpenDevices) {
        // Open devices are recognised by serial number, because each enumeration has its own
        // device pointers. A device without a serial number is never marked as opened.
        if (!info.Serial.empty() && device->Serial == info.Serial) {
            node.Flags |= FT_FLAGS_OPENED;
            node.ftHandle = number;
        }
    }
    return node;
}

// --- the entry points ---

FT_STATUS CreateDeviceInfoList(FT_DWORD *numDevs)
{
    const auto api = Api();
    if (!api)
        return FT_DEVICE_NOT_FOUND;
    if (!numDevs)
        return FT_INVALID_PARAMETER;
    // Built up without StateLock, since enumerating is slow and MakeNode needs the lock; the
    // finished list then replaces the old one in one step.
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes;
    for (const TDeviceInfo &info : EnumerateOnce(*api))
        nodes.push_back(MakeNode(info));
    std::lock_guard<std::mutex> lock(StateLock);
    InfoList = std::move(nodes);
    *numDevs = static_cast<FT_DWORD>(InfoList.size());
    return FT_OK;
}

// Writes at most *numDevs nodes when the caller says how many fit (a
// guard D2XX lacks), all of them when it passes 0.
FT_STATUS GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, FT_DWORD *numDevs)
{
    if (!list || !numDevs)
        return FT_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(StateLock);
    std::size_t count = InfoList.size();
    // With three devices in the snapshot, a caller passing 2 gets two nodes and one passing 0 gets
    // three, with *numDevs set to match. For 0 the array must have room for the whole snapshot.
    if (*numDevs > 0)
        count = std::min<std::size_t>(count, *numDevs);
    std::copy_n(InfoList.begin(), count, list);
    *numDevs = static_cast<FT_DWORD>(count);
    return FT_OK;
}

// Reads one entry of the snapshot; index counts from 0 and null outputs are skipped. The text
// buffers must be as large as the node's fields, since whole arrays are copied and not just the
// text.
FT_STATUS GetDeviceInfoDetail(FT_DWORD index, FT_DWORD *flags, FT_DWORD *type, FT_DWORD *id, FT_DWORD *locId,
                              void *serialNumber, void *description, FT_HANDLE *handle)
{
    std::lock_guard<std::mutex> lock(StateLock);
    if (index >= InfoList.size())
        return FT_DEVICE_NOT_FOUND;
    const FT_DEVICE_LIST_INFO_NODE &n = InfoList[index];
    if (flags) *flags = n.Flags;
    if (type) *type = n.Type;
    if (id) *id = n.ID;
    if (locId) *locId = n.LocId;
    if (serialNumber) std::memcpy(serialNumber, n.SerialNumber, sizeof n.SerialNumber);
    if (description) std::memcpy(description, n.Description, sizeof n.Description);
    if (handle) *handle = reinterpret_cast<FT_HANDLE>(std::uintptr_t(n.ftHandle));
    return FT_OK;
}

// Enumerates afresh and leaves the snapshot alone. The flags decide what the arguments mean,
// tested in this order: number only writes the count to arg1; by index takes the index itself in
// arg1 and a text buffer in arg2; list all takes an array of buffers in arg1 and writes the count
// to arg2.
FT_STATUS ListDevices(void *arg1, void *arg2, FT_DWORD flags)
{
    const auto api = Api();
    if (!api)
        return FT_DEVICE_NOT_FOUND;
    const auto devices = EnumerateOnce(*api);
    const bool byDescription = (flags & FT_OPEN_BY_DESCRIPTION) != 0;
    // Without the description flag the serial number is returned.
    auto textOf = [&](const TDeviceInfo &d) { return byDescription ? d.Description : d.Serial; };
    if (flags & FT_LIST_NUMBER_ONLY) {
        if (!arg1)
            return FT_INVALID_PARAMETER;
        *static_cast<FT_DWORD *>(arg1) = static_cast<FT_DWORD>(devices.size());
        return FT_OK;
    }
    if (flags & FT_LIST_BY_INDEX) {
        const auto index = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(arg1));
        if (!arg2)
            return FT_INVALID_PARAMETER;
        if (index >= devices.size())
            return FT_DEVICE_NOT_FOUND;
        // The buffer must hold 64 bytes, because CopyText clears all of them however short the
        // text is.
        CopyText(static_cast<char *>(arg2), 64, textOf(devices[index]));
        return FT_OK;
    }
    if (flags & FT_LIST_ALL) {
        // arg1: array of buffer pointers ending with a null pointer.
        if (!arg1 || !arg2)
            return FT_INVALID_PARAMETER;
        char **buffers = static_cast<char **>(arg1);
        std::size_t i = 0;
        // Ends at the last device or at the null pointer, whichever comes first: three devices and
        // two buffers fill two and report 2.
        for (; i < devices.size() && buffers[i]; ++i)
            CopyText(buffers[i], 64, textOf(devices[i]));
        *static_cast<FT_DWORD *>(arg2) = static_cast<FT_DWORD>(i);
        return FT_OK;
    }
    return FT_INVALID_ARGS;
}

// Opens the pick-th device that matches (by serial, description or index).
FT_STATUS OpenMatching(const std::function<bool(const TDeviceInfo &, int)> &matches, FT_HANDLE *handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    const auto api = Api();
    if (!api)
        return FT_DEVICE_NOT_FOUND;
    // One context serves both the enumeration and the open. On success it stays with the device
    // until Close frees it; on failure it is freed here.
    ftdi_context *ctx = api->New();
    if (!ctx)
        return FT_INSUFFICIENT_RESOURCES;
    TFtdiDeviceList *list = nullptr;
    const auto devices = Enumerate(*api, ctx, &list);
    const TDeviceInfo *chosen = nullptr;
    // Stops at the first match, so among devices with the same description the first in the
    // library's order is opened.
    for (std::size_t i = 0; i < devices.size() && !chosen; ++i)
        if (matches(devices[i], static_cast<int>(i)))
            chosen = &devices[i];
    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    std::string serial;
    if (chosen) {
        serial = chosen->Serial;
        status = api->OpenDev(ctx, chosen->Dev) < 0 ? FT_DEVICE_NOT_OPENED : FT_OK;
    }
    // Freed only after OpenDev, which needs the chosen device from this list.
    if (list)
        api->ListFree(&list);
    if (status != FT_OK) {
        api->Free(ctx);
        return status;
    }
    // The value is in milliseconds. The chip holds back a partly filled packet until this timer
    // runs out, so a low value brings short replies sooner. The result is ignored, as the port
    // works without it.
    if (api->SetLatency)
        api->SetLatency(ctx, 2);
    auto device = std::make_shared<TOpenDevice>();
    device->Api = api;
    device->Ctx = ctx;
    device->Serial = serial;
    std::lock_guard<std::mutex> lock(StateLock);
    // Numbers count upward and are not reused before the 32-bit counter wraps, so a stale handle
    // finds nothing rather than a newer device.
    const std::uint32_t number = NextHandle++;
    OpenDevices[number] = device;
    *handle = reinterpret_cast<FT_HANDLE>(std::uintptr_t(number));
    return FT_OK;
}

FT_STATUS Open(int index, FT_HANDLE *handle)
{
    // A negative index, or one past the last device, matches nothing and gives
    // FT_DEVICE_NOT_FOUND.
    return OpenMatching([index](const TDeviceInfo &, int i) { return i == index; }, handle);
}

FT_STATUS OpenEx(void *arg, FT_DWORD flags, FT_HANDLE *handle)
{
    if (!arg)
        return FT_INVALID_PARAMETER;
    const std::string wanted(static_cast<const char *>(arg));
    // arg must be a null-terminated string. The serial number takes precedence when both flags are
    // set, and flags with neither are refused.
    if (flags & FT_OPEN_BY_SERIAL_NUMBER)
        return OpenMatching([&](const TDeviceInfo &d, int) { return d.Serial == wanted; }, handle);
    if (flags & FT_OPEN_BY_DESCRIPTION)
        return OpenMatching([&](const TDeviceInfo &d, int) { return d.Description == wanted; }, handle);
    return FT_INVALID_PARAMETER;
}

FT_STATUS Close(FT_HANDLE handle)
{
    std::shared_ptr<TOpenDevice> device;
    {
        std::lock_guard<std::mutex> lock(StateLock);
        auto it = OpenDevices.find(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
        if (it == OpenDevices.end())
            return FT_INVALID_HANDLE;
        // Leaving the map first means no new call can find the device.
        device = it->second;
        OpenDevices.erase(it);
    }
    // Waits for a call still running on this device before its context is freed.
    std::lock_guard<std::mutex> lock(device->Lock);
    device->Api->Close(device->Ctx);
    device->Api->Free(device->Ctx);
    device->Ctx = nullptr;
    return FT_OK;
}

// Moves what the chip has into the receive buffer. False when the device
// failed (unplugged); the failure sticks until the handle is closed.
bool Pump(TOpenDevice &device)
{
    if (device.Failed)
        return false;
    unsigned char chunk[4096];
    // Fetches at most 4096 bytes. A result of 0 only means that nothing has arrived; just a
    // negative one counts as failure.
    const int n = device.Api->ReadData(device.Ctx, chunk, sizeof chunk);
    if (n < 0) {
        device.Failed = true;
        return false;
    }
    device.Received.append(reinterpret_cast<const char *>(chunk), n);
    return true;
}

FT_STATUS GetQueueStatus(FT_HANDLE handle, FT_DWORD *rxBytes)
{
    auto device = Device(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (!rxBytes)
        return FT_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(device->Lock);
    // One Pump per query: the bytes move from the chip into Received and the total there is
    // reported, so polling loses nothing.
    if (!Pump(*device))
        return FT_IO_ERROR;
    *rxBytes = static_cast<FT_DWORD>(device->Received.size());
    return FT_OK;
}

// Waits until count bytes are buffered or the timeout has passed, then hands over what there is. A
// timeout is not an error: asking for 10 bytes when 6 arrive returns FT_OK with *returned = 6.
FT_STATUS Read(FT_HANDLE handle, void *buffer, FT_DWORD count, FT_DWORD *returned)
{
    auto device = Device(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (!returned || (!buffer && count > 0))
        return FT_INVALID_PARAMETER;
    *returned = 0;
    // Held through the whole wait, so other calls that need this device, Close included, block
    // until the read is over.
    std::lock_guard<std::mutex> lock(device->Lock);
    QElapsedTimer timer;
    timer.start();
    // When enough bytes are buffered the chip is not asked, so they can still be read after the
    // device has failed.
    while (static_cast<FT_DWORD>(device->Received.size()) < count) {
        if (!Pump(*device))
            return FT_IO_ERROR;
        // Tested after Pump, so even a timeout of 0 makes one attempt. The timeout is loaded on
        // each pass, and a change reaches a read that is already waiting.
        if (static_cast<FT_DWORD>(device->Received.size()) >= count || timer.elapsed() >= ReadTimeoutMs.load())
            break;
        QThread::msleep(1);
    }
    // The rest stays for the next call: with 9 bytes buffered and 4 wanted, 5 remain.
    const auto n = std::min<qsizetype>(device->Received.size(), count);
    std::memcpy(buffer, device->Received.constData(), static_cast<std::size_t>(n));
    device->Received.remove(0, n);
    *returned = static_cast<FT_DWORD>(n);
    return FT_OK;
}

FT_STATUS Write(FT_HANDLE handle, const void *buffer, FT_DWORD count, FT_DWORD *written)
{
    auto device = Device(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    if (!written || (!buffer && count > 0))
        return FT_INVALID_PARAMETER;
    *written = 0;
    std::lock_guard<std::mutex> lock(device->Lock);
    if (device->Failed)
        return FT_IO_ERROR;
    if (count == 0)
        return FT_OK;
    const int n = device->Api->WriteData(device->Ctx, static_cast<const unsigned char *>(buffer),
                                         static_cast<int>(count));
    // A negative result marks the device as failed for later calls too. A short write is reported
    // as FT_OK, so callers compare *written with count.
    if (n < 0) {
        device->Failed = true;
        return FT_IO_ERROR;
    }
    *written = static_cast<FT_DWORD>(n);
    return FT_OK;
}

// The common frame of the calls that change a setting: finds the device, locks it, refuses a
// failed one and turns a negative result of call into onFailure. Unlike a failed read or write, a
// refused setting does not mark the device as failed.
template <class TCall>
FT_STATUS WithDevice(FT_HANDLE handle, FT_STATUS onFailure, TCall call)
{
    auto device = Device(handle);
    if (!device)
        return FT_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(device->Lock);
    if (device->Failed)
        return FT_IO_ERROR;
    if (call(*device) < 0)
        return onFailure;
    return FT_OK;
}

FT_STATUS SetBaudRate(FT_HANDLE handle, FT_DWORD baud)
{
    // The upper bound also keeps the cast to int in range.
    if (baud == 0 || baud > 12000000)
        return FT_INVALID_BAUD_RATE;
    return WithDevice(handle, FT_INVALID_BAUD_RATE,
                      [baud](TOpenDevice &d) { return d.Api->SetBaudrate(d.Ctx, static_cast<int>(baud)); });
}

FT_STATUS Purge(FT_HANDLE handle, FT_DWORD mask)
{
    return WithDevice(handle, FT_IO_ERROR, [mask](TOpenDevice &d) {
        int result = 0;
        // Both the local buffer and the library's side are emptied; with only one of them, old
        // bytes could still turn up in the next Read.
        if (mask & FT_PURGE_RX) {
            d.Received.clear();
            result = std::min(result, d.Api->TciFlush(d.Ctx));
        }
        // std::min keeps a negative result from either flush, and the second one runs even if the
        // first failed. A mask with neither bit does nothing and succeeds.
        if (mask & FT_PURGE_TX)
            result = std::min(result, d.Api->TcoFlush(d.Ctx));
        return result;
    });
}

// These four pass 1 to activate the line and 0 to release it.
FT_STATUS SetDtr(FT_HANDLE h) { return WithDevice(h, FT_IO_ERROR, [](TOpenDevice &d) { return d.Api->SetDtr(d.Ctx, 1); }); }
FT_STATUS ClrDtr(FT_HANDLE h) { return WithDevice(h, FT_IO_ERROR, [](TOpenDevice &d) { return d.Api->SetDtr(d.Ctx, 0); }); }
FT_STATUS SetRts(FT_HANDLE h) { return WithDevice(h, FT_IO_ERROR, [](TOpenDevice &d) { return d.Api->SetRts(d.Ctx, 1); }); }
FT_STATUS ClrRts(FT_HANDLE h) { return WithDevice(h, FT_IO_ERROR, [](TOpenDevice &d) { return d.Api->SetRts(d.Ctx, 0); }); }

FT_STATUS SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits, std::uint8_t parity)
{
    // libftdi's numbering equals D2XX's: 7/8 bits, stop 0/1/2, parity 0..4.
    if ((wordLength != 7 && wordLength != 8) || stopBits > 2 || parity > 4)
        return FT_INVALID_PARAMETER;
    // For example 8, 0, 0 means eight data bits, one stop bit and no parity.
    return WithDevice(handle, FT_IO_ERROR, [=](TOpenDevice &d) {
        return d.Api->SetLineProperty(d.Ctx, wordLength, stopBits, parity);
    });
}

// The two unnamed parameters, the XON and XOFF characters in D2XX, keep the signature and are not
// used.
FT_STATUS SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t, std::uint8_t)
{
    // libftdi's flow values equal D2XX's (0, 0x100, 0x200, 0x400).
    if (flowControl != FT_FLOW_NONE && flowControl != FT_FLOW_RTS_CTS && flowControl != FT_FLOW_DTR_DSR &&
        flowControl != FT_FLOW_XON_XOFF)
        return FT_INVALID_PARAMETER;
    return WithDevice(handle, FT_IO_ERROR, [=](TOpenDevice &d) { return d.Api->SetFlowCtrl(d.Ctx, flowControl); });
}

} // namespace UnitD2xxImpl

// Tells a usable table from the empty one that LoadD2xxLibrary returns on failure.
bool TD2xxEntryPoints::Complete() const
{
    return FT_ListDevices && FT_GetDeviceInfoDetail && FT_CreateDeviceInfoList && FT_GetDeviceInfoList && FT_Open &&
           FT_OpenEx && FT_Close && FT_Read && FT_Write && FT_SetBaudRate && FT_GetQueueStatus && FT_Purge &&
           FT_SetDtr && FT_ClrDtr && FT_SetRts && FT_ClrRts && FT_SetDataCharacteristics && FT_SetFlowControl;
}

QString D2xxLibraryFile()
{
    std::lock_guard<std::mutex> lock(UnitD2xxImpl::StateLock);
    return UnitD2xxImpl::LibraryFile;
}

// Takes effect at the next LoadD2xxLibrary; functions already loaded stay in use.
void SetD2xxLibraryFile(const QString &file)
{
    std::lock_guard<std::mutex> lock(UnitD2xxImpl::StateLock);
    UnitD2xxImpl::LibraryFile = file;
}

void SetD2xxReadTimeoutMs(int ms)
{
    // A negative time becomes 0, with which Read tries once and does not wait.
    UnitD2xxImpl::ReadTimeoutMs = std::max(0, ms);
}

// Returns a filled table or an empty one. CurrentApi is replaced only on success, so a failed load
// leaves an earlier library in force.
TD2xxEntryPoints LoadD2xxLibrary()
{
    using namespace UnitD2xxImpl;
    TDynamicLibrary library;
    if (!library.Load(D2xxLibraryFile()))
        return {};
    // Stays local until complete, so no other thread sees a half-filled set.
    auto api = std::make_shared<TFtdiApi>();
    const bool all = library.Resolve(api->New, "ftdi_new") && library.Resolve(api->Free, "ftdi_free") &&
                     library.Resolve(api->FindAll, "ftdi_usb_find_all") &&
                     library.Resolve(api->ListFree, "ftdi_list_free") &&
                     library.Resolve(api->GetStrings, "ftdi_usb_get_strings") &&
                     library.Resolve(api->OpenDev, "ftdi_usb_open_dev") &&
                     library.Resolve(api->Close, "ftdi_usb_close") &&
                     library.Resolve(api->ReadData, "ftdi_read_data") &&
                     library.Resolve(api->WriteData, "ftdi_write_data") &&
                     library.Resolve(api->SetBaudrate, "ftdi_set_baudrate") &&
                     library.Resolve(api->SetLineProperty, "ftdi_set_line_property") &&
                     library.Resolve(api->SetFlowCtrl, "ftdi_setflowctrl") &&
                     library.Resolve(api->SetDtr, "ftdi_setdtr") && library.Resolve(api->SetRts, "ftdi_setrts") &&
                     library.Resolve(api->TciFlush, "ftdi_tciflush") &&
                     library.Resolve(api->TcoFlush, "ftdi_tcoflush");
    if (!all) {
        if (FirstReport(QStringLiteral("FTDI entry points ") + library.LoadedPath()))
            qCWarning(lcPlatform) << "FTDI library" << library.LoadedPath() << "not used: an entry point is missing";
        return {};
    }
    // The results of these lookups are ignored, because the pointers are tested before they are
    // called.
    library.Resolve(api->SetLatency, "ftdi_set_latency_timer");
    // libusb comes with libftdi; its lookups reach it through libftdi's handle.
    library.Resolve(api->GetDeviceDescriptor, "libusb_get_device_descriptor");
    library.Resolve(api->GetBusNumber, "libusb_get_bus_number");
    library.Resolve(api->GetPortNumber, "libusb_get_port_number");
    library.Keep(); // the entry points handed out stay valid for the whole run
    {
        // Published before the table is returned: the entry points that enumerate or open devices
        // get their functions from Api() and answer FT_DEVICE_NOT_FOUND without it.
        std::lock_guard<std::mutex> lock(StateLock);
        CurrentApi = std::move(api);
    }
    TD2xxEntryPoints e;
    e.FT_ListDevices = ListDevices;
    e.FT_GetDeviceInfoDetail = GetDeviceInfoDetail;
    e.FT_CreateDeviceInfoList = CreateDeviceInfoList;
    e.FT_GetDeviceInfoList = GetDeviceInfoList;
    e.FT_Open = Open;
    e.FT_OpenEx = OpenEx;
    e.FT_Close = Close;
    e.FT_Read = Read;
    e.FT_Write = Write;
    e.FT_SetBaudRate = SetBaudRate;
    e.FT_GetQueueStatus = GetQueueStatus;
    e.FT_Purge = Purge;
    e.FT_SetDtr = SetDtr;
    e.FT_ClrDtr = ClrDtr;
    e.FT_SetRts = SetRts;
    e.FT_ClrRts = ClrRts;
    e.FT_SetDataCharacteristics = SetDataCharacteristics;
    e.FT_SetFlowControl = SetFlowControl;
    return e;
}
