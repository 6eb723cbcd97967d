#pragma once
// How a broken exchange with a gauge is reported: the communication
// messages and the exception they are raised in. The packet protocol, the
// links beneath it and the print-stream families all report through them.
#include "comms/UnitVostGaugeCommsException.h"
#include "platform/UnitResString.h"

class VostGaugeProtocolException : public VostGaugeCommsException
{
public:
    using VostGaugeCommsException::VostGaugeCommsException;
};

namespace PacketProtocol {

// Raises the exception with the text of the resource string.
[[noreturn]] void RaiseProtocol(const TResStringRec &res);

} // namespace PacketProtocol

// Messages of a broken exchange (ids 10000-10099).
inline constexpr TResStringRec SCommsCommunicationLost{10000, "SCommsCommunicationLost", "Communications Error: (Communication lost)"};
inline constexpr TResStringRec SCommsReadDataTimeout{10001, "SCommsReadDataTimeout", "Communications Error: (Read data timeout)"};
inline constexpr TResStringRec SCommsNoResponse{10002, "SCommsNoResponse", "Communications Error: (No response to command)"};
inline constexpr TResStringRec SCommsInvalidResponse{10003, "SCommsInvalidResponse", "Communications Error: (Invalid response to command)"};
inline constexpr TResStringRec SCommsMustSupport{10004, "SCommsMustSupport", "Communications Error: (Must support command)"};
inline constexpr TResStringRec SCommsUnexpectedPacket{10005, "SCommsUnexpectedPacket", "Communications Error: (Unexpected packet type)"};
inline constexpr TResStringRec SCommsOutOfDimensions{10006, "SCommsOutOfDimensions", "Communications Error: (Data item out of expected batch dimensions)"};
inline constexpr TResStringRec SCommsInvalidReading{10007, "SCommsInvalidReading", "Communications Error: (Invalid Reading)"};
inline constexpr TResStringRec SCommsInvalidBaudSwitch{10008, "SCommsInvalidBaudSwitch", "Communications Error: (Invalid response to baud rate switch)"};
inline constexpr TResStringRec SCommsUnableReadFlash{10009, "SCommsUnableReadFlash", "Communications Error: (Unable to read flash page)"};
inline constexpr TResStringRec SCommsInvalidNumber{10010, "SCommsInvalidNumber", "Communications Error: (Invalid number in packet)"};
inline constexpr TResStringRec SCommsNotConnected{10011, "SCommsNotConnected", "Communications Error: (Not connected)"};
inline constexpr TResStringRec SCommsScreenNotIdentified{10012, "SCommsScreenNotIdentified", "Communications Error: (Start-up screen pages not identified)"};
inline constexpr TResStringRec SCommsScreenTooLarge{10013, "SCommsScreenTooLarge", "Communications Error: (Start-up screen image too large)"};
