/*
 * Drives Bluetooth links through a library of plain functions that are looked up by name in one
 * shared binding. LoadTarnlink fills the binding and starts the radio poll; after that, each
 * object opens its own port, passing itself as the user value that the callbacks turn back into an
 * object. Received bytes go from the data callback into a buffer under FReceiveLock, and ReadByte
 * polls that buffer. Opening, closing, bonding, range checks and inquiries hold the binding's
 * stack lock, while writing and receiving do without it. A link dropped by the stack only clears
 * the connected flag, and the port stays until Open, Close or the destructor destroys it.
 */
#include "comms/bluetooth/UnitBlueToothWidcomm.h"
#include "platform/UnitLogPlatform.h"
#include "comms/UnitLogComms.h"

#include "comms/ports/UnitLinkStrings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitTickCount.h"

#include <QThread>
#include <cstring>

namespace UnitBlueToothWidcommImpl {

using TDataCallback = void (*)(std::uintptr_t user, const std::uint8_t *data, std::uint32_t count);
using TEventCallback = void (*)(std::uintptr_t user, std::uint32_t eventMask);
using TDeviceFoundCallback = void (*)(std::uintptr_t user, const std::uint8_t *address, const char *name);
using TContinueCallback = std::int32_t (*)(std::uintptr_t user);

using THasLocalDevice = std::int32_t (*)();
using TCreate = std::uintptr_t (*)(TDataCallback onData, TEventCallback onEvent, std::uintptr_t user);
using TTransportOpen = std::int32_t (*)(std::uintptr_t handle, const char *address);
using THandleCall = std::int32_t (*)(std::uintptr_t handle);
using TDestroy = void (*)(std::uintptr_t handle);
using TTransportWrite = std::int32_t (*)(std::uintptr_t handle, const std::uint8_t *buffer, std::uint32_t length);
using TInquiry = std::int32_t (*)(std::uintptr_t user, TDeviceFoundCallback onFound, TContinueCallback onContinue);
using TAddressCall = std::int32_t (*)(const std::uint8_t *address);
using TBond = std::int32_t (*)(const std::uint8_t *address, const char *pin);

// Handed to Bind by LoadTarnlink. The calls below look functions up by these same spellings, so a
// name has to be changed in both places.
const QStringList EntryPoints = {
    QStringLiteral("RFCommCreate"),         QStringLiteral("RFCommTransportOpen"),
    QStringLiteral("RFCommTransportClose"), QStringLiteral("RFCommDestroy"),
    QStringLiteral("RFCommTransportWrite"), QStringLiteral("RFCommInquiry"),
    QStringLiteral("RFCommInRange"),        QStringLiteral("RFCommBond"),
    QStringLiteral("RFCommUnBond"),         QStringLiteral("RFCommBonded"),
    QStringLiteral("RFCommHasLocalDevice"),
};

// Given to StartPoll as the poll step. The stack lock covers just the library call and is released
// before the result is stored.
void PollRadio()
{
    TBlueToothBinding &b = WidcommBinding();
    if (!b.Loaded())
        return;
    bool radio = false;
    {
        std::lock_guard<std::recursive_mutex> lock(b.StackLock());
        radio = b.Fn<THasLocalDevice>("RFCommHasLocalDevice")() != 0;
    }
    b.SetRadio(radio);
}

// The caller's type argument alone decides the signature of the call; nothing compares it with the
// library's function, so it has to match exactly.
template <class TFn>
TFn Fn(const char *name)
{
    return WidcommBinding().Fn<TFn>(name);
}

TBlueToothWidcomm *Self(std::uintptr_t user)
{
    return reinterpret_cast<TBlueToothWidcomm *>(user);
}

// Being noreturn is what lets ReadByte end with this call and no return value.
[[noreturn]] void Raise(const TResStringRec &text)
{
    throw VostBlueToothException(LoadResStringCached(text));
}

// Delphi's Trim: blanks and control characters off both ends.
QString TrimName(const QString &name)
{
    // A name of nothing but blanks moves from up to to, so the result is empty and
    // WidcommDeviceFound drops it.
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && name.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && name.at(to - 1).unicode() <= 0x20)
        --to;
    return name.mid(from, to - from);
}

} // namespace UnitBlueToothWidcommImpl

// Most significant byte first: 0x001122334455 gives 00 11 22 33 44 55, the first byte by a shift
// of 40 and the last by a shift of 0. The top 16 bits of the value are ignored.
std::array<std::uint8_t, 6> WidcommAddressToBytes(std::uint64_t address)
{
    std::array<std::uint8_t, 6> bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[static_cast<std::size_t>(i)] = std::uint8_t(address >> (8 * (5 - i)));
    return bytes;
}

// The reverse of WidcommAddressToBytes. It reads exactly six bytes, so the pointer must cover that
// many.
std::uint64_t WidcommBytesToAddress(const std::uint8_t *bytes)
{
    std::uint64_t address = 0;
    for (int i = 0; i < 6; ++i)
        address = (address << 8) | bytes[i];
    return address;
}

QString WidcommAddressToText(std::uint64_t address)
{
    const std::array<std::uint8_t, 6> b = WidcommAddressToBytes(address);
    QString text;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i)
            text += QLatin1Char(':');
        // Width 2 with a zero fill keeps each byte at two digits, so 0x0A becomes "0A" and the
        // text is always 17 characters long.
        text += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

TBlueToothWidcomm::~TBlueToothWidcomm()
{
    using namespace UnitBlueToothWidcommImpl;
    // An exception leaving a destructor would end the program, so a failed close is only logged.
    try {
        if (GetConnected())
            Close();
    } catch (...) {
        qCWarning(lcComms) << "Closing the Widcomm link failed:" << CurrentExceptionReason();
    }
    // After this no callback of the port runs, so the buffer may go.
    std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
    // Still set when the stack dropped the link, since GetConnected is then false and Close was
    // not called, or when Close threw before clearing it.
    if (FHandle) {
        Fn<TDestroy>("RFCommDestroy")(FHandle);
        FHandle = 0;
    }
}

bool TBlueToothWidcomm::InRange(std::uint64_t address)
{
    using namespace UnitBlueToothWidcommImpl;
    const auto bytes = WidcommAddressToBytes(address);
    std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
    return Fn<TAddressCall>("RFCommInRange")(bytes.data()) != 0;
}

// Never returns false: a refusal by the stack comes out as an exception. Zero means success here,
// whereas for RFCommTransportOpen zero means failure.
bool TBlueToothWidcomm::Bond(const QString &pin, std::uint64_t address)
{
    using namespace UnitBlueToothWidcommImpl;
    const auto bytes = WidcommAddressToBytes(address);
    QByteArray text = pin.toUtf8();
    std::int32_t result = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
        result = Fn<TBond>("RFCommBond")(bytes.data(), text.constData());
    }
    // Overwrites the local copy of the PIN before Raise can leave the method; the caller's string
    // is untouched.
    text.fill('\0');
    if (result != 0)
        Raise(LinkStrings::SBTUnableAuthenticate);
    return true;
}

void TBlueToothWidcomm::UnBond(std::uint64_t address)
{
    using namespace UnitBlueToothWidcommImpl;
    const auto bytes = WidcommAddressToBytes(address);
    std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
    Fn<TAddressCall>("RFCommUnBond")(bytes.data());
}

void TBlueToothWidcomm::Open(std::uint64_t address)
{
    using namespace UnitBlueToothWidcommImpl;
    std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
    // A port left from a link the stack dropped goes before a new one.
    if (FHandle) {
        Fn<TDestroy>("RFCommDestroy")(FHandle);
        FHandle = 0;
    }
    // The port keeps this object's address for its callbacks, so the object must stay where it is
    // until RFCommDestroy has run.
    FHandle = Fn<TCreate>("RFCommCreate")(&WidcommDataCallback, &WidcommEventCallback,
                                          reinterpret_cast<std::uintptr_t>(this));
    if (!FHandle)
        Raise(LinkStrings::SBTUnableSetupConnection);
    const QByteArray text = WidcommAddressToText(address).toLatin1();
    if (Fn<TTransportOpen>("RFCommTransportOpen")(FHandle, text.constData()) == 0) {
        // Destroying the port and clearing the handle before raising keeps a failed open from
        // leaving a port that Write would take for a usable one.
        Fn<TDestroy>("RFCommDestroy")(FHandle);
        FHandle = 0;
        Raise(LinkStrings::SBTUnableSetupConnection);
    }
    SetAddress(address);
    SetConnected(true);
}

// Transport first, then the port, with a pause after each. The stack lock is held through both
// pauses, so other objects wait at least twice CloseSleepMs. Without a port only the address and
// the flag are reset, so a repeated call does no harm.
void TBlueToothWidcomm::Close()
{
    using namespace UnitBlueToothWidcommImpl;
    std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
    if (FHandle) {
        Fn<THandleCall>("RFCommTransportClose")(FHandle);
        QThread::msleep(static_cast<unsigned long>(FTimings.CloseSleepMs));
        Fn<TDestroy>("RFCommDestroy")(FHandle);
        FHandle = 0;
        QThread::msleep(static_cast<unsigned long>(FTimings.CloseSleepMs));
    }
    SetAddress(0);
    SetConnected(false);
}

std::uint8_t TBlueToothWidcomm::ReadByte(int timeoutMs)
{
    const std::uint32_t start = GetTickCount32();
    // The test for a positive timeout comes before the cast, which would turn a negative value
    // into a huge one. A timeout of zero or less therefore raises the timeout error at once, even
    // with bytes waiting.
    while (timeoutMs > 0 && TicksSince(start) < static_cast<std::uint32_t>(timeoutMs)) {
        if (DataAvailable()) {
            std::lock_guard<std::mutex> lock(FReceiveLock);
            // DataAvailable has released the lock by now, so another reader may have taken the
            // last byte in between. It cannot be called with the lock held, because FReceiveLock
            // is not recursive.
            if (FReceiveBuffer.isEmpty())
                throw VostBlueToothException(QStringLiteral("No characters in read buffer"));
            const std::uint8_t b = static_cast<std::uint8_t>(FReceiveBuffer.at(0));
            FReceiveBuffer.remove(0, 1);
            return b;
        }
        QThread::msleep(static_cast<unsigned long>(FTimings.ReadPollMs));
    }
    UnitBlueToothWidcommImpl::Raise(LinkStrings::SBTReadTimeout);
}

// Does nothing without a port or with a count below 1, so the cast to unsigned never meets a
// negative count.
void TBlueToothWidcomm::Write(const void *buffer, int count)
{
    using namespace UnitBlueToothWidcommImpl;
    // Without the stack lock: a link writes while another object holds it.
    if (!FHandle || count < 1)
        return;
    Fn<TTransportWrite>("RFCommTransportWrite")(FHandle, static_cast<const std::uint8_t *>(buffer),
                                                static_cast<std::uint32_t>(count));
}

// The length comes from size(), so zero bytes inside the text are sent too.
void TBlueToothWidcomm::WriteString(const QByteArray &text)
{
    Write(text.constData(), static_cast<int>(text.size()));
}

// Looks at the buffer and not at the link, so bytes that came in before a loss can still be read.
bool TBlueToothWidcomm::DataAvailable()
{
    std::lock_guard<std::mutex> lock(FReceiveLock);
    return !FReceiveBuffer.isEmpty();
}

// The caller must hold the stack lock. The list and the check are lent to the callbacks through
// fields for the length of the call and cleared on both ways out, since the list may be a local of
// the caller, as in CheckGauges.
void TBlueToothWidcomm::RunInquiry(TGaugeList &list, const TBlueToothContinue &continueCheck)
{
    using namespace UnitBlueToothWidcommImpl;
    FInquiryList = &list;
    FInquiryContinue = continueCheck;
    FInquiryStart = GetTickCount32();
    try {
        Fn<TInquiry>("RFCommInquiry")(reinterpret_cast<std::uintptr_t>(this), &WidcommDeviceFound,
                                      &WidcommContinueInquiry);
    } catch (...) {
        FInquiryList = nullptr;
        FInquiryContinue = nullptr;
        throw;
    }
    FInquiryList = nullptr;
    FInquiryContinue = nullptr;
}

// With no check given, WidcommContinueInquiry stops the search on the time limit alone.
void TBlueToothWidcomm::Inquiry(TGaugeList &list)
{
    std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
    RunInquiry(list, nullptr);
}

// Removes the gauges of type 0 that the inquiry did not find and leaves other types alone. With A
// (type 0, found), B (type 1) and C (type 0, not found), C is deleted, A gets a new LastSeen and B
// is untouched. The check is asked during the inquiry and again for each entry; a type 0 entry
// stays only if the answer is still yes.
void TBlueToothWidcomm::CheckGauges(TGaugeList &list, const TBlueToothContinue &continueCheck)
{
    TGaugeList found;
    {
        std::lock_guard<std::recursive_mutex> lock(WidcommBinding().StackLock());
        RunInquiry(found, continueCheck);
    }
    // Runs backwards because Delete(i) shifts only the entries after i, which have been visited
    // already.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const TGaugeItem *gauge = list.GetItem(i);
        const bool goOn = !continueCheck || continueCheck();
        if (goOn && gauge->GaugeType == 0 && found.IndexOfAddress(gauge->Address) >= 0) {
            const std::int32_t id = gauge->GaugeID;
            TGaugeList &registered = GaugeList();
            // Held over both the lookup and the write, as the item pointer is good only while the
            // list keeps that item. An ID that is not registered is passed over.
            std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
            if (TGaugeItem *item = registered.FindByGaugeID(id))
                item->LastSeen = CurrentTime();
            continue;
        }
        if (gauge->GaugeType == 0)
            list.Delete(i);
    }
}

// Takes FReceiveLock but not the stack lock, so bytes can arrive while another object holds that
// one for an inquiry. The bytes are copied, and the library's buffer is not used after the return.
void TBlueToothWidcomm::WidcommDataCallback(std::uintptr_t user, const std::uint8_t *data, std::uint32_t count)
{
    TBlueToothWidcomm *self = UnitBlueToothWidcommImpl::Self(user);
    if (!self || !data || count == 0)
        return;
    std::lock_guard<std::mutex> lock(self->FReceiveLock);
    self->FReceiveBuffer.append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
}

// Clears the flag and nothing more, so the port is not destroyed from inside its own callback. The
// event value must equal an entry as a whole; an entry combined with further bits does not count.
void TBlueToothWidcomm::WidcommEventCallback(std::uintptr_t user, std::uint32_t eventMask)
{
    TBlueToothWidcomm *self = UnitBlueToothWidcommImpl::Self(user);
    if (!self)
        return;
    for (std::uint32_t lost : WidcommLinkLostMasks)
        if (eventMask == lost)
            self->SetConnected(false);
}

void TBlueToothWidcomm::WidcommDeviceFound(std::uintptr_t user, const std::uint8_t *address, const char *name)
{
    TBlueToothWidcomm *self = UnitBlueToothWidcommImpl::Self(user);
    if (!self || !self->FInquiryList || !address)
        return;
    // The name may fill its 248 bytes without a terminator.
    const qsizetype length = name ? static_cast<qsizetype>(::strnlen(name, WidcommNameLength)) : 0;
    const QString text = UnitBlueToothWidcommImpl::TrimName(QString::fromUtf8(name, length));
    const std::uint64_t a = WidcommBytesToAddress(address);
    TGaugeList &list = *self->FInquiryList;
    // Covers the duplicate test and the Add together, so no other holder of this lock can add the
    // same address in between.
    std::lock_guard<std::recursive_mutex> lock(list.LockObject());
    // A device reported twice keeps its first name. One reported without a name is skipped, but a
    // later report that carries a name still adds it.
    if (text.isEmpty() || list.IndexOfAddress(a) != -1)
        return;
    TGaugeItem *item = list.Add();
    item->Address = a;
    item->Description = text;
}

// Returns 1 to go on and 0 to stop. The time limit is tested first, so once it is reached the
// caller's check is not asked again.
std::int32_t TBlueToothWidcomm::WidcommContinueInquiry(std::uintptr_t user)
{
    TBlueToothWidcomm *self = UnitBlueToothWidcommImpl::Self(user);
    if (!self)
        return 0;
    if (TicksSince(self->FInquiryStart) >= static_cast<std::uint32_t>(self->FTimings.InquiryLimitMs))
        return 0;
    return !self->FInquiryContinue || self->FInquiryContinue() ? 1 : 0;
}

// Built on the first call and shared by all objects here, which makes its stack lock common to
// them.
TBlueToothBinding &WidcommBinding()
{
    static TBlueToothBinding binding;
    return binding;
}

bool WidcommAvailable()
{
    return WidcommBinding().Available();
}

bool WidcommSdkPresent()
{
    TDynamicLibrary sdk;
    return TBlueToothBinding::LoadLibraryFile(sdk, QString::fromLatin1(WidcommSdkLibrary));
}

// Both flags are cleared first, so a reload does not keep old answers. Without the SDK library
// nothing is bound, yet the poll is started all the same; PollRadio then returns at its Loaded
// test.
void LoadTarnlink(const TBlueToothTimings &timings)
{
    TBlueToothBinding &b = WidcommBinding();
    b.SetLoaded(false);
    b.SetRadio(false);
    if (WidcommSdkPresent())
        b.Bind(QString::fromLatin1(TarnlinkLibrary), UnitBlueToothWidcommImpl::EntryPoints);
    b.StartPoll(timings, UnitBlueToothWidcommImpl::PollRadio);
}

void UnloadTarnlink()
{
    WidcommBinding().Unbind();
}
