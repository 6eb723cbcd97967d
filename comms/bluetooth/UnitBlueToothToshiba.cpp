/*
 * Turns the stack's asynchronous calls into blocking ones and carries the gauge link over a
 * virtual COM port. The calling thread posts a numbered request to a worker, which starts the
 * stack's call; the answers come back to the worker as window messages, and the caller polls until
 * its number is done. Requests are made under the binding's stack lock, one at a time, while FLock
 * guards the request, result, port name and device list that both threads touch. Once a link is
 * up, bytes go straight through TComPort without the worker.
 */
#include "comms/bluetooth/UnitBlueToothToshiba.h"
#include "comms/UnitLogComms.h"
#include "comms/bluetooth/UnitBlueToothComPort.h"

#include "comms/ports/CPort.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/text/UnitPerformance.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstring>

namespace UnitBlueToothToshibaImpl {

// Bind gets these with no optional list beside them, and several calls below use the pointers
// without a null test.
const QStringList EntryPoints = {
    QStringLiteral("BtOpenAPI"),        QStringLiteral("BtCloseAPI"),          QStringLiteral("BtMemAlloc"),
    QStringLiteral("BtMemReAlloc"),     QStringLiteral("BtMemSize"),           QStringLiteral("BtMemFree"),
    QStringLiteral("BtDiscoverRemoteDevice2"), QStringLiteral("BtSetAutoReplyPinCode"), QStringLiteral("BtConnect"),
    QStringLiteral("BtDisconnect"),     QStringLiteral("BtConnectCOMM2"),      QStringLiteral("BtDisconnectCOMM"),
    QStringLiteral("BtCreateCOMM"),     QStringLiteral("BtDestroyCOMM"),       QStringLiteral("BtGetCOMMInfoList2"),
    QStringLiteral("BtRemoveRemoteDevice"), QStringLiteral("BtNotifyEvent"),   QStringLiteral("BtGetLocalInfo2"),
};

// The binding's own window, the one the library is opened with.
TWindowHandle BindingWindow = nullptr;

template <class TFn>
TFn Entry(const char *name)
{
    // Gives null while the library is not loaded, so code that may run after an unload can test
    // the pointer.
    TBlueToothBinding &b = ToshibaBinding();
    return b.Loaded() ? b.Fn<TFn>(name) : nullptr;
}

// Made without the stack lock.
void PollRadio()
{
    TBlueToothBinding &b = ToshibaBinding();
    if (!b.Loaded())
        return;
    // The buffer is there only because the call fills it; success of the call is what counts as a
    // radio.
    std::array<std::uint8_t, TosLocalInfoSize> info{};
    std::int32_t status = 0;
    b.SetRadio(b.Fn<TTosGetLocalInfo2>("BtGetLocalInfo2")(info.data(), &status) != 0);
}

[[noreturn]] void Raise(const TResStringRec &text)
{
    throw VostBlueToothException(LoadResStringCached(text));
}

void Sleep(int ms)
{
    // Negative values become 0, as msleep takes an unsigned number. Request can pass one when its
    // limit runs out between the test and the sleep.
    QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
}

std::uint32_t Le32(const std::uint8_t *p)
{
    std::uint32_t v;
    // Copied bytewise because the pointer need not be aligned for a 32-bit read.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// How many entries of a list the stack handed over may be read: its count,
// but never past the memory the stack says the list has.
std::uint32_t ListEntries(const std::uint8_t *list, std::uint32_t first, std::uint32_t entrySize)
{
    const auto memSize = Entry<TTosMemSize>("BtMemSize");
    const std::uint32_t size = memSize ? memSize(list) : 0;
    // Keeps the unsigned subtraction below from wrapping to a huge number of entries.
    if (size < first)
        return 0;
    // With first 8, entries of 100 bytes and 350 bytes of memory, at most (350 - 8) / 100 = 3
    // entries are read, even if the list claims 5.
    return std::min(Le32(list), (size - first) / entrySize);
}

// A device name with blanks and control characters trimmed from both ends.
QString TrimmedName(QString name)
{
    auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; };
    // The tail goes first: a name made up of blanks is empty after this loop, and the one for the
    // front has nothing to do.
    while (!name.isEmpty() && blank(name.back()))
        name.chop(1);
    qsizetype lead = 0;
    while (lead < name.size() && blank(name.at(lead)))
        ++lead;
    return name.mid(lead);
}

// The ready signal of a new worker (a private auto-reset event).
struct TReadyEvent
{
    std::mutex Lock;
    std::condition_variable Signalled;
    bool Set = false;
    // Notifies under the lock: the waiter owns the event and may end it as
    // soon as it sees Set, which it cannot before the lock is let go.
    void Signal()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Set = true;
        Signalled.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(Lock);
        // The condition covers a Signal that came before the wait as well as a wakeup without any
        // signal.
        Signalled.wait(lock, [this] { return Set; });
        // Reset under the lock, so one Signal releases one Wait.
        Set = false;
    }
};

} // namespace UnitBlueToothToshibaImpl

// Most significant byte first: 0x0019A1B2C3D4 becomes 00 19 A1 B2 C3 D4. The stack's calls and
// device lists use this order, and ToshibaBytesToAddress is the inverse.
std::array<std::uint8_t, 6> ToshibaAddressToBytes(std::uint64_t address)
{
    std::array<std::uint8_t, 6> bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (8 * (5 - i)));
    return bytes;
}

std::uint64_t ToshibaBytesToAddress(const std::uint8_t *bytes)
{
    std::uint64_t address = 0;
    // Each step moves the earlier bytes up by eight bits, so bytes[0] ends in bits 40 to 47 and
    // the top 16 bits stay 0.
    for (int i = 0; i < 6; ++i)
        address = (address << 8) | bytes[i];
    return address;
}

// Takes the last run of digits in the name: "COM31" gives 31, and "COM" gives -1.
int ToshibaPortNumber(const QString &portName)
{
    qsizetype end = portName.size();
    while (end > 0 && !portName.at(end - 1).isDigit())
        --end;
    qsizetype begin = end;
    while (begin > 0 && portName.at(begin - 1).isDigit())
        --begin;
    if (begin == end)
        return -1;
    bool ok = false;
    const int number = QStringView(portName).mid(begin, end - begin).toInt(&ok);
    // A run of digits too large for an int gives -1 as well, which OpenCom's lower limit of 30
    // then rejects.
    return ok ? number : -1;
}

// ---------------------------------------------------------------- worker

TThreadToshiba::TThreadToshiba(std::function<void()> ready)
    : FReady(std::move(ready)), FFoundList(std::make_unique<TGaugeList>())
{
}

TThreadToshiba::~TThreadToshiba()
{
    // The thread is told to quit and waited for, because it works on this object's members until
    // its loop has ended.
    PostQuit();
    WaitFor();
}

// Returns false when there is no queue yet or it does not take the message. The copied shared
// pointer keeps the queue alive while the post is made outside the lock.
bool TThreadToshiba::PostRequest(std::uint32_t message, std::uint32_t serial)
{
    std::shared_ptr<TMessageQueue> queue;
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        queue = FQueue;
    }
    return queue && queue->PostThreadMessage(message, serial);
}

void TThreadToshiba::PostQuit()
{
    std::shared_ptr<TMessageQueue> queue;
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        queue = FQueue;
    }
    // Before Execute has stored its queue there is nowhere to post to; TBlueToothToshiba avoids
    // that case by waiting for the ready signal.
    if (queue)
        queue->PostQuitMessage();
}

void TThreadToshiba::SetRequest(std::uint64_t address, const QByteArray &pin)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FRequestAddress = address;
    FRequestPin.fill('\0');
    // Cut to the size of the fixed array that SetAutoReplyPin copies it into.
    FRequestPin = pin.left(ToshibaPinLimit);
}

void TThreadToshiba::ResetRequest()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FDone = false;
    FResult = false;
}

bool TThreadToshiba::Done(std::uint32_t serial) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // The number must match, because a request that was given up can still finish. If 7 timed out
    // and the caller now waits for 8, a late end of 7 does not count.
    return FDone && FSerial == serial;
}

// Final only once Done has returned true for the request; before that it may hold an interim
// success.
bool TThreadToshiba::Result() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FResult;
}

bool TThreadToshiba::LinkUp() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FLinkUp;
}

// Called from both sides: by the worker on link events of the stack and by the object when it
// opens or closes.
void TThreadToshiba::SetLinkUp(bool value)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FLinkUp = value;
}

QString TThreadToshiba::PortNameText() const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FPortNameText;
}

void TThreadToshiba::CopyFound(TGaugeList &list) const
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // Copied under the lock because, after an inquiry that ran out of time, the worker may still
    // be adding devices.
    list.Assign(*FFoundList);
}

// Sets the result and the done mark in one locked step, so whoever sees the request done also sees
// its result. CloseCom calls this with FLock already held, which needs the mutex to be recursive.
void TThreadToshiba::Finish(bool result)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FResult = result;
    FDone = true;
}

TWindowHandle TThreadToshiba::MakeWindow()
{
    // The procedure captures this object, so the window must not outlive it; Execute destroys its
    // windows before the thread ends. The result may be null, which Execute tests for each
    // request.
    const TWindowHandle window = CreateMessageWindow(QString::fromLatin1(ToshibaWindowClass));
    if (window)
        SetWindowProcedure(window, [this](TWindowHandle w, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam) { return HandleNotification(w, message, wParam, lParam); });
    return window;
}

// Notices the stack still has to send for an earlier request (one that
// timed out) would be taken for this one's: they go to the old window,
// which is gone, and are dropped.
void TThreadToshiba::RenewOperationWindow()
{
    DestroyMessageWindow(FOperationWindow);
    FOperationWindow = MakeWindow();
}

void TThreadToshiba::Execute()
{
    using namespace UnitBlueToothToshibaImpl;
    // This window lives as long as the thread and receives the stack's general events, while the
    // answers to a single request go to FOperationWindow.
    FWindow = MakeWindow();
    const auto queue = TMessageQueue::ForCurrentThread();
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        // From here on other threads can post requests.
        FQueue = queue;
    }
    // The stack's events start from nothing before the object is handed
    // out: a call of this thread's own never lands among the caller's.
    if (const auto notify = Entry<TTosNotifyEvent>("BtNotifyEvent"); notify && FWindow)
        notify(0, &FStatus, FWindow, TosNotifyStackEvent);
    // The object waits for this; what it captured lives no longer.
    if (auto ready = std::move(FReady))
        ready();
    TMessage message;
    // Ends with the quit message that PostQuit sends.
    while (queue->GetMessage(message)) {
        // Messages with a window are notices of the stack and go on to HandleNotification; those
        // without one are requests from PostRequest.
        if (message.Window) {
            DispatchMessage(message);
            continue;
        }
        // The test relies on Discover being the lowest and Probe the highest request number.
        if (message.Message < ToshibaRequestDiscover || message.Message > ToshibaRequestProbe)
            continue;
        {
            std::lock_guard<std::recursive_mutex> lock(FLock);
            // Number and flags change in one locked step, so the new number is never seen together
            // with the old done mark.
            FSerial = static_cast<std::uint32_t>(message.WParam);
            FDone = false;
            FResult = false;
        }
        // Done before the request runs, as each stack call is given the new window for its
        // answers.
        RenewOperationWindow();
        // Without a window or a library nothing would ever answer.
        if (!FWindow || !FOperationWindow || !ToshibaBinding().Loaded()) {
            Finish(false);
            continue;
        }
        // Discover, OpenCom and Probe start a call and return to this loop, which must keep
        // running to receive the answer. CloseCom is finished on return.
        switch (message.Message) {
        case ToshibaRequestDiscover: Discover(); break;
        case ToshibaRequestOpenCom: OpenCom(); break;
        case ToshibaRequestCloseCom: CloseCom(); break;
        case ToshibaRequestProbe: Probe(); break;
        }
    }
    DestroyMessageWindow(FOperationWindow);
    FOperationWindow = nullptr;
    DestroyMessageWindow(FWindow);
    FWindow = nullptr;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FRequestPin.fill('\0');
}

void TThreadToshiba::Discover()
{
    using namespace UnitBlueToothToshibaImpl;
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        FFoundList->Clear();
    }
    // When the call starts, the request stays open until the finished notice arrives. Only a
    // failed start ends it here, so the caller need not wait out its limit.
    if (!Entry<TTosDiscoverRemoteDevice2>("BtDiscoverRemoteDevice2")(&FDeviceList, 0, &FStatus, FOperationWindow,
                                                                     TosNotifyDiscovery, &FNotifyStatus)) {
        qCWarning(lcComms) << "Toshiba stack: discovery did not start, status" << FStatus;
        Finish(false);
    }
}

void TThreadToshiba::TakeDevices()
{
    using namespace UnitBlueToothToshibaImpl;
    const std::uint8_t *list = FDeviceList;
    // A found notice without a list adds nothing and leaves the result as it was.
    if (!list)
        return;
    const std::uint32_t count = ListEntries(list, TosDeviceListEntries, TosDeviceEntrySize);
    std::lock_guard<std::recursive_mutex> lock(FLock);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t *entry = list + TosDeviceListEntries + i * TosDeviceEntrySize;
        // The name is read within its field, terminated or not.
        const char *name = reinterpret_cast<const char *>(entry + TosDeviceNameOffset);
        TGaugeItem *item = FFoundList->Add();
        // The address is at the very start of the entry.
        item->Address = ToshibaBytesToAddress(entry);
        item->Description = TrimmedName(QString::fromUtf8(name, static_cast<qsizetype>(strnlen(name, TosDeviceNameSize))));
    }
    // Marks success without ending the request; the finished notice later passes this value to
    // Finish.
    FResult = true;
}

// Hands the stack the PIN of the request's device; under the worker's lock.
void TThreadToshiba::SetAutoReplyPin()
{
    using namespace UnitBlueToothToshibaImpl;
    // The PIN goes out with its length, so a short one needs no terminator; without a PIN the
    // length is 0.
    std::array<char, ToshibaPinLimit> pin{};
    const auto length = static_cast<std::uint32_t>(std::min<qsizetype>(FRequestPin.size(), ToshibaPinLimit));
    std::memcpy(pin.data(), FRequestPin.constData(), length);
    // Kept in a member because the connect calls of Probe and OpenCom read the address from it
    // afterwards. Both must therefore call this method first.
    FAddressBytes = ToshibaAddressToBytes(FRequestAddress);
    Entry<TTosSetAutoReplyPinCode>("BtSetAutoReplyPinCode")(FAddressBytes.data(), pin.data(), length, &FStatus);
    pin.fill('\0');
}

void TThreadToshiba::Probe()
{
    using namespace UnitBlueToothToshibaImpl;
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        SetAutoReplyPin();
    }
    FConnectInfo.fill(0);
    // Tries a real connection to see whether the device answers. HandleNotification takes it down
    // again when the stack reports the attempt as finished.
    if (!Entry<TTosConnect>("BtConnect")(FAddressBytes.data(), 1, 0, &FProbeConnection, FConnectInfo.data(), 1,
                                         &FStatus, FOperationWindow, TosNotifyProbe, &FNotifyStatus, FOperationWindow,
                                         TosNotifyProbeOther, 0)) {
        qCWarning(lcComms) << "Toshiba stack: probe did not start, status" << FStatus;
        Finish(false);
    }
}

// Looks for a free port of the stack numbered 30 or higher, creates one if there is none, and then
// starts connecting it to the device of the request.
void TThreadToshiba::OpenCom()
{
    using namespace UnitBlueToothToshibaImpl;
    QString portName;
    std::uint8_t *comList = nullptr;
    if (Entry<TTosGetCOMMInfoList2>("BtGetCOMMInfoList2")(&comList, &FStatus) && comList) {
        const std::uint32_t count = ListEntries(comList, TosComListEntries, TosComEntrySize);
        for (std::uint32_t i = 0; i < count && portName.isEmpty(); ++i) {
            const std::uint8_t *entry = comList + TosComListEntries + i * TosComEntrySize;
            std::uint16_t inUse;
            std::memcpy(&inUse, entry + TosComInUseOffset, sizeof inUse);
            const char *name = reinterpret_cast<const char *>(entry + TosComNameOffset);
            const QString text = QString::fromLatin1(name, static_cast<qsizetype>(strnlen(name, TosComNameSize)));
            // A free COM5 is passed over, a free COM30 is taken, and a name without digits counts
            // as -1. The first match ends the search.
            if (inUse == 0 && ToshibaPortNumber(text) >= 30)
                portName = text;
        }
    }
    // The stack allocated the list, so its own function frees it; portName holds a separate copy
    // of the text by then.
    if (comList)
        Entry<TTosMemFree>("BtMemFree")(comList);
    if (portName.isEmpty()) {
        const auto create = Entry<TTosCreateCOMM>("BtCreateCOMM");
        // A number that cannot be created just leads to the next one, from COM30 up to and
        // including COM100.
        for (int n = 30; n <= 100 && portName.isEmpty(); ++n) {
            const QByteArray name = QByteArrayLiteral("COM") + QByteArray::number(n);
            if (create(name.constData(), FComParamByte, FComParamWord, &FStatus))
                portName = QString::fromLatin1(name);
        }
    }
    if (portName.isEmpty()) {
        qCWarning(lcComms) << "Toshiba stack: no COM port from COM30 to COM100";
        Finish(false);
        return;
    }
    FPortName.fill('\0');
    // One byte is held back and the array was zeroed, so the name stays terminated even when it is
    // cut.
    const QByteArray latin = portName.toLatin1().left(static_cast<qsizetype>(FPortName.size() - 1));
    std::memcpy(FPortName.data(), latin.constData(), static_cast<std::size_t>(latin.size()));
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        // This copy is for the caller, which opens the port by it, and for a later CloseCom.
        FPortNameText = portName;
    }
    FComParamWord = 3;
    FComParamByte = 1;
    {
        std::lock_guard<std::recursive_mutex> lock(FLock);
        SetAutoReplyPin();
    }
    // As with discovery, a call that starts is ended by its finished notice and not here.
    if (!Entry<TTosConnectCOMM2>("BtConnectCOMM2")(FPortName.data(), FAddressBytes.data(), FComParamByte,
                                                   FComParamWord, &FComConnection, 1, &FStatus, FOperationWindow,
                                                   TosNotifyComConnection, &FNotifyStatus)) {
        qCWarning(lcComms) << "Toshiba stack: COM connection did not start, status" << FStatus;
        Finish(false);
    }
}

void TThreadToshiba::CloseCom()
{
    using namespace UnitBlueToothToshibaImpl;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const QByteArray name = FPortNameText.toLatin1();
    // The name is empty until an OpenCom has settled on a port, and then there is nothing to
    // disconnect. It is kept afterwards, so a second close names the same port again.
    if (!name.isEmpty())
        Entry<TTosDisconnectCOMM>("BtDisconnectCOMM")(name.constData(), &FStatus);
    Finish(true);
}

std::intptr_t TThreadToshiba::HandleNotification(TWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                                 std::intptr_t lParam)
{
    using namespace UnitBlueToothToshibaImpl;
    // General events count only at FWindow and answers only at the current operation window;
    // anything that arrives elsewhere is ignored.
    if (window != (message == TosNotifyStackEvent ? FWindow : FOperationWindow))
        return 0;
    switch (message) {
    case TosNotifyDiscovery:
        // Devices are taken as they are reported, and the finished notice ends the request. If
        // none were taken, the result is still false from the start of the request.
        if (wParam == TosDiscoveryFound)
            TakeDevices();
        else if (wParam == TosDiscoveryFinished)
            Finish(Result());
        break;
    case TosNotifyProbe:
        // Being connected only records success. The caller is released at the finished notice,
        // after the trial connection has been dropped.
        if (wParam == TosProbeConnected) {
            std::lock_guard<std::recursive_mutex> lock(FLock);
            FResult = true;
        } else if (wParam == TosProbeFinished) {
            if (const auto disconnect = Entry<TTosDisconnect>("BtDisconnect"))
                disconnect(FProbeConnection, &FStatus);
            Finish(Result());
        }
        break;
    case TosNotifyComConnection:
        // The link flag is set along with the result, so a finished notice with no connected one
        // before it ends the request as failed.
        if (wParam == TosComConnected) {
            std::lock_guard<std::recursive_mutex> lock(FLock);
            FLinkUp = true;
            FResult = true;
        } else if (wParam == TosComFinished) {
            // Asks for link events from now on, so that a link lost later clears FLinkUp without
            // any request.
            if (const auto notify = Entry<TTosNotifyEvent>("BtNotifyEvent"))
                notify(TosEventMaskLink, &FStatus, FWindow, TosNotifyStackEvent);
            Finish(Result());
        }
        break;
    case TosNotifyStackEvent:
        // The event kind sits above the low 16 bits: 0x00050002 would be kind 5. Any state other
        // than TosLinkUp counts as down.
        if ((wParam >> 16) == TosEventLinkState)
            SetLinkUp(lParam == TosLinkUp);
        break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------- stack object

TBlueToothToshiba::TBlueToothToshiba(const TToshibaTimings &timings, const TComPortTimings &portTimings)
    : FTimings(timings), FComPort(std::make_unique<TComPort>(portTimings))
{
    UnitBlueToothToshibaImpl::TReadyEvent ready;
    FWorker = std::make_unique<TThreadToshiba>([&ready] { ready.Signal(); });
    FWorker->Start();
    // The worker's callback refers to the local event, so the constructor may not return before it
    // has fired. Afterwards the queue exists and requests can be posted.
    ready.Wait();
}

TBlueToothToshiba::~TBlueToothToshiba()
{
    // The worker goes first; its destructor waits for the thread to end.
    FWorker.reset();
    FComPort.reset();
    std::lock_guard<std::mutex> lock(FPinLock);
    FPinText.fill('\0');
}

bool TBlueToothToshiba::GetConnected()
{
    // The flag lives in the worker because the stack's link events arrive there.
    return FWorker->LinkUp();
}

void TBlueToothToshiba::SetConnected(bool value)
{
    FWorker->SetLinkUp(value);
}

void TBlueToothToshiba::SetRequestFor(std::uint64_t address)
{
    // The PIN goes only to the device it was given for.
    std::lock_guard<std::mutex> lock(FPinLock);
    // With a PIN stored for one device, a request for another gets an empty one.
    FWorker->SetRequest(address, address == FPinAddress ? FPinText : QByteArray());
}

// True means the worker answered in time, not that the request succeeded; callers read Result()
// for that. False means that it could not be posted or that limitMs ran out. Callers hold the
// stack lock, which keeps two requests from mixing their numbers and flags.
bool TBlueToothToshiba::Request(std::uint32_t message, int limitMs)
{
    const std::uint32_t serial = ++FLastSerial;
    FWorker->ResetRequest();
    if (!FWorker->PostRequest(message, serial))
        return false;
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Tested before the limit, so an answer that came during the last sleep still counts.
        if (FWorker->Done(serial))
            return true;
        if (t.elapsed() >= limitMs)
            return false;
        // The last sleep is cut to the time left: at 980 of 1000 ms with a PollMs of 50, it lasts
        // 20 ms.
        UnitBlueToothToshibaImpl::Sleep(std::min<qint64>(FTimings.PollMs, limitMs - t.elapsed()));
    }
}

bool TBlueToothToshiba::InRange(std::uint64_t address)
{
    std::lock_guard<std::recursive_mutex> lock(ToshibaBinding().StackLock());
    SetRequestFor(address);
    // No answer in time raises, while an answer that the device was not reached is returned as
    // false.
    if (!Request(ToshibaRequestProbe, FTimings.InRangeLimitMs))
        UnitBlueToothToshibaImpl::Raise(LinkStrings::SBTUnableSetupConnection);
    return FWorker->Result();
}

// Sends nothing to the stack. The PIN is remembered with its address and handed over at the next
// probe or open, so true says only that it was stored.
bool TBlueToothToshiba::Bond(const QString &pin, std::uint64_t address)
{
    std::lock_guard<std::recursive_mutex> lock(ToshibaBinding().StackLock());
    std::lock_guard<std::mutex> pinLock(FPinLock);
    FPinText.fill('\0');
    FPinText = pin.toUtf8();
    FPinAddress = address;
    return true;
}

void TBlueToothToshiba::UnBond(std::uint64_t address)
{
    using namespace UnitBlueToothToshibaImpl;
    std::lock_guard<std::recursive_mutex> lock(ToshibaBinding().StackLock());
    {
        // Unpaired, the device gets no PIN from us any more.
        std::lock_guard<std::mutex> pinLock(FPinLock);
        if (address == FPinAddress) {
            FPinText.fill('\0');
            FPinText.clear();
            FPinAddress = 0;
        }
    }
    const auto remove = Entry<TTosRemoveRemoteDevice>("BtRemoveRemoteDevice");
    // The PIN has been forgotten by now, even if there is no library to remove the device from.
    if (!remove)
        return;
    // A list of one device: the count 1 in the first four bytes, the address from offset 4, zeros
    // in the rest.
    std::array<std::uint8_t, TosRemoveListSize> list{};
    const std::uint32_t one = 1;
    std::memcpy(list.data(), &one, sizeof one);
    const auto bytes = ToshibaAddressToBytes(address);
    std::memcpy(list.data() + 4, bytes.data(), bytes.size());
    std::int32_t status = 0;
    remove(list.data(), &status);
}

void TBlueToothToshiba::Open(std::uint64_t address)
{
    std::lock_guard<std::recursive_mutex> lock(ToshibaBinding().StackLock());
    SetRequestFor(address);
    if (!Request(ToshibaRequestOpenCom, FTimings.OpenLimitMs)) {
        // Given up on: a link the stack still makes must not stay up,
        // nor count as ours.
        Request(ToshibaRequestCloseCom, FTimings.CloseLimitMs);
        SetConnected(false);
        UnitBlueToothToshibaImpl::Raise(LinkStrings::SBTUnableSetupConnection);
    }
    // Answered in time but never connected, so there is no link to take down as in the timeout
    // above.
    if (!FWorker->Result())
        UnitBlueToothToshibaImpl::Raise(LinkStrings::SBTUnableSetupConnection);
    FComPort->PortName = FWorker->PortNameText();
    FComPort->Baud = 115200;
    FComPort->DataBits = 3; // eight
    FComPort->StopBits = 0; // one
    FComPort->Parity->Kind = 0;
    try {
        FComPort->Open();
        FComPort->SetDTR(true);
        FComPort->SetRTS(true);
    } catch (...) {
        // The stack's link is up but ours is not: let it go, or the gauge
        // stays held by a link nobody closes.
        try {
            FComPort->Close();
        } catch (const std::exception &e) {
            qCWarning(lcComms) << "Toshiba stack: COM port not closed cleanly:" << e.what();
        }
        Request(ToshibaRequestCloseCom, FTimings.CloseLimitMs);
        SetConnected(false);
        throw;
    }
    // Set only after the port has opened too, as the link is usable only with both.
    SetConnected(true);
}

void TBlueToothToshiba::Close()
{
    std::lock_guard<std::recursive_mutex> lock(ToshibaBinding().StackLock());
    // The port is closed before the stack's link under it. The answer to the request is not looked
    // at, so the state is cleared even when the stack does not reply in time.
    FComPort->Close();
    Request(ToshibaRequestCloseCom, FTimings.CloseLimitMs);
    SetAddress(0);
    SetConnected(false);
}

std::uint8_t TBlueToothToshiba::ReadByte(int timeoutMs)
{
    // Works on the open port alone, without the worker or the stack lock, like the writing and
    // DataAvailable below.
    return BlueToothComPort::ReadByte(*FComPort, timeoutMs, FTimings.ReadPollMs);
}

void TBlueToothToshiba::Write(const void *buffer, int count)
{
    BlueToothComPort::Write(*FComPort, buffer, count);
}

void TBlueToothToshiba::WriteString(const QByteArray &text)
{
    FComPort->WriteString(text);
}

bool TBlueToothToshiba::DataAvailable()
{
    return FComPort->InBufCount() > 0;
}

void TBlueToothToshiba::Inquiry(TGaugeList &list)
{
    std::lock_guard<std::recursive_mutex> lock(ToshibaBinding().StackLock());
    // The return value is ignored on purpose: when time runs out, the devices found so far are
    // still copied.
    Request(ToshibaRequestDiscover, FTimings.InquiryLimitMs);
    FWorker->CopyFound(list);
}

// ---------------------------------------------------------------- binding

TBlueToothBinding &ToshibaBinding()
{
    static TBlueToothBinding binding;
    return binding;
}

bool ToshibaAvailable()
{
    return ToshibaBinding().Available();
}

void LoadToshibaStack(const TBlueToothTimings &timings)
{
    using namespace UnitBlueToothToshibaImpl;
    TBlueToothBinding &b = ToshibaBinding();
    b.Bind(QString::fromLatin1(ToshibaStackLibrary), EntryPoints);
    {
        std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
        if (b.Loaded()) {
            BindingWindow = CreateMessageWindow(QString::fromLatin1(ToshibaWindowClass));
            // Starts as a failure, so a call that leaves it untouched does not count as opened.
            std::int32_t status = -1;
            b.Fn<TTosOpenAPI>("BtOpenAPI")(BindingWindow, ToshibaApplicationName, &status);
            // Loaded stays true only with an opened library; otherwise Entry gives null and the
            // worker fails its requests at once.
            b.SetLoaded(status == 0);
        }
    }
    // Started last, so the first poll finds the library either opened or marked as not loaded.
    b.StartPoll(timings, PollRadio);
}

void UnloadToshibaStack()
{
    using namespace UnitBlueToothToshibaImpl;
    TBlueToothBinding &b = ToshibaBinding();
    // Stopped before the library is closed, since a poll would still call into it.
    b.StopPoll();
    {
        std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
        if (b.Loaded()) {
            std::int32_t status = 0;
            b.Fn<TTosCloseAPI>("BtCloseAPI")(&status);
        }
        // Destroyed after BtCloseAPI, because the library was opened with this window.
        DestroyMessageWindow(BindingWindow);
        BindingWindow = nullptr;
    }
    // Comes last: BtCloseAPI above is itself an entry point of the library being let go.
    b.Unbind();
}
