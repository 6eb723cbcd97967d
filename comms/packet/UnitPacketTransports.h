#pragma once
// The four transports of the packet gauges, one template per link kind over
// whichever protocol base a family has. The family's transport classes are
// these templates under their own names (UnitVostrel*Interface.h). Each one
// builds its link when it opens, names its trace file and saves the trace
// when it goes. The timings a transport is made with reach its protocol
// time-outs, its link and the link's port or stack object.
#include "comms/packet/UnitPacketProtocol.h"
#include "comms/packet/UnitVostrelPacketInterface.h"
#include "comms/links/UnitBlueToothLink.h"
#include "comms/links/UnitComPortLink.h"
#include "comms/links/UnitFTDILink.h"
#include "comms/ports/UnitFindVostrelDevice.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/text/UnitPerformance.h"

#include <QThread>
#include <memory>

inline constexpr TResStringRec SDeviceNotConnected{11050, "SDeviceNotConnected", "Device not connected"};

namespace PacketTransport {
// The stack object a new Bluetooth transport gets; by default the one of
// CreateBlueToothStack with the transport's timings. Tests put a stand-in
// stack here.
using TStackFactory = std::function<std::unique_ptr<TBlueToothBase>()>;
void SetBlueToothStackFactory(TStackFactory factory);
std::unique_ptr<TBlueToothBase> NewBlueToothStack(const TCommsTimings &timings);
} // namespace PacketTransport

// RS-232 through TComPort; Address is the COM port number.
template <class TBase>
class TPacketRS232Transport : public TBase
{
public:
    explicit TPacketRS232Transport(const TCommsTimings &timings = {}) : TPacketRS232Transport(timings, false) {}
    ~TPacketRS232Transport() override
    {
        try {
            this->SaveTrace();
        } catch (...) {
        }
    }

    TComPortLink *PortLink() const { return static_cast<TComPortLink *>(this->Link()); }

    void Open(bool ATrace, bool Authenticate, std::uint64_t Address, const QString &PinCode,
              const QString &LastPinCode, bool &Paired) override
    {
        this->TraceStart = PacketProtocol::TickCount();
        this->Trace = ATrace;
        OpenPortNamed(QStringLiteral("COM%1").arg(std::uint32_t(Address)), 19200);
        TBase::Open(ATrace, Authenticate, Address, PinCode, LastPinCode, Paired);
    }

    void Wakeup(int baud) override
    {
        PortLink()->Port().SetBaud(baud);
        QThread::msleep(static_cast<unsigned long>(std::max(0, FTransportTimings.WakeupSettleMs)));
        this->SendByte(PacketProtocol::WakeupByte);
    }

protected:
    TPacketRS232Transport(const TCommsTimings &timings, bool requireCts)
        : FTransportTimings(timings.PacketTransport), FLinkTimings(timings.ComPortLink),
          FPortTimings(timings.ComPort), FRequireCts(requireCts)
    {
        this->SetTimeouts(timings.PacketTimeouts);
    }

    void OpenPortNamed(const QString &portName, int baud)
    {
        auto link = std::make_unique<TComPortLink>(FRequireCts, FLinkTimings, FPortTimings);
        link->OpenPort(portName, baud);
        this->SetLink(std::move(link));
    }

    QString TraceFileFormat() const override { return QStringLiteral("RS232Trace_%1.TXT"); }

private:
    const TPacketTransportTimings FTransportTimings;
    const TComPortLinkTimings FLinkTimings;
    const TComPortTimings FPortTimings;
    bool FRequireCts;
};

// The maker's USB virtual COM port: found by the gauge's serial number,
// 115200 baud, connected while CTS is on.
template <class TBase>
class TPacketUSBTransport : public TPacketRS232Transport<TBase>
{
public:
    explicit TPacketUSBTransport(const TCommsTimings &timings = {}) : TPacketRS232Transport<TBase>(timings, true) {}

    QString SerialNumber;
    void SetSerialNumber(const QString &serial) { SerialNumber = serial; }

    void Open(bool ATrace, bool Authenticate, std::uint64_t Address, const QString &PinCode,
              const QString &LastPinCode, bool &Paired) override
    {
        this->TraceStart = PacketProtocol::TickCount();
        this->Trace = ATrace;
        const QString port = FindVostrelDevice(VostrelUsbVendorId, VostrelUsbProductId, SerialNumber);
        if (port.isEmpty())
            throw Exception(LoadResStringCached(SDeviceNotConnected));
        this->OpenPortNamed(port, 115200);
        TBase::Open(ATrace, Authenticate, Address, PinCode, LastPinCode, Paired);
    }
};

// Bluetooth through the stack object of the detected stack.
template <class TBase>
class TPacketBlueToothTransport : public TBase
{
public:
    explicit TPacketBlueToothTransport(const TCommsTimings &timings = {})
    {
        this->SetTimeouts(timings.PacketTimeouts);
        auto link =
            std::make_unique<TBlueToothLink>(PacketTransport::NewBlueToothStack(timings), timings.BlueToothLink);
        FBlueTooth = link.get();
        this->SetLink(std::move(link));
    }
    ~TPacketBlueToothTransport() override
    {
        try {
            this->SaveTrace();
        } catch (...) {
        }
    }

    TBlueToothBase &BlueTooth() { return FBlueTooth->Stack(); }

    void Open(bool ATrace, bool Authenticate, std::uint64_t Address, const QString &PinCode,
              const QString &LastPinCode, bool &Paired) override
    {
        this->TraceStart = PacketProtocol::TickCount();
        this->Trace = ATrace;
        FBlueTooth->OpenLink(Authenticate, Address, PinCode, LastPinCode, Paired);
        const bool paired = Paired;
        TBase::Open(ATrace, Authenticate, Address, PinCode, LastPinCode, Paired);
        Paired = paired;
    }

    // No host rate on a radio link: only the wake-up byte.
    void Wakeup(int) override { this->SendByte(PacketProtocol::WakeupByte); }
    void SetLocalBaud(int) override {}

protected:
    QString TraceFileFormat() const override
    {
        return QStringLiteral("BlueToothTrace_%1_").arg(FBlueTooth->Stack().GetAddress()) + QStringLiteral("%1.TXT");
    }

private:
    TBlueToothLink *FBlueTooth = nullptr;
};

// An FTDI device through the D2XX layer; Address is its location id.
template <class TBase>
class TPacketFTDITransport : public TBase
{
public:
    explicit TPacketFTDITransport(const TCommsTimings &timings = {}) : FLinkTimings(timings.FTDILink)
    {
        this->SetTimeouts(timings.PacketTimeouts);
    }
    ~TPacketFTDITransport() override
    {
        try {
            this->SaveTrace();
        } catch (...) {
        }
    }

    TFTDILink *FTDILink() const { return static_cast<TFTDILink *>(this->Link()); }

    void Open(bool ATrace, bool Authenticate, std::uint64_t Address, const QString &PinCode,
              const QString &LastPinCode, bool &Paired) override
    {
        this->TraceStart = PacketProtocol::TickCount();
        this->Trace = ATrace;
        auto link = std::make_unique<TFTDILink>(FLinkTimings);
        TFTDILink *raw = link.get();
        this->SetLink(std::move(link));
        raw->OpenDevice(std::uint32_t(Address));
        TBase::Open(ATrace, Authenticate, Address, PinCode, LastPinCode, Paired);
    }

    void Wakeup(int) override { this->SendByte(PacketProtocol::WakeupByte); }

protected:
    QString TraceFileFormat() const override { return QStringLiteral("FTDITrace_%1.TXT"); }

private:
    const TFTDILinkTimings FLinkTimings;
};
