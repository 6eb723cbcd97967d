#pragma once
// The packet protocol spoken by the Aspen, Hazel, Aspen mk4 and Rowan mk3
// gauges: framing of host commands and gauge replies, the command helpers
// with their retries, field splitting and decoding, gauge times and the
// baud code table. It reaches the gauge only through Write and Read, which
// the interface classes supply (with trace and time-outs).
#include "comms/UnitCommsTimings.h"
#include "comms/links/UnitCommsErrors.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <initializer_list>

namespace PacketProtocol {

// Control bytes of the wire protocol.
inline constexpr char SOH = 0x01;
inline constexpr char ACK = 0x06;
inline constexpr char BEL = 0x07;
inline constexpr char DLE = 0x10;
inline constexpr char DC4 = 0x14;
inline constexpr char NAK = 0x15;
inline constexpr char SYN = 0x16;
inline constexpr char ETB = 0x17;
inline constexpr char ESC = 0x1B;
inline constexpr char FS = 0x1C;
inline constexpr char WakeupByte = '*';
inline constexpr char LiveValuesByte = '?';
inline constexpr char ReadingAckByte = 'O';

// Kinds of a gauge reply.
inline constexpr std::uint8_t pkData = 0;
inline constexpr std::uint8_t pkEnd = 1;
inline constexpr std::uint8_t pkAck = 2;
inline constexpr std::uint8_t pkNak = 3;
inline constexpr std::uint8_t pkBel = 4;

struct TPacket
{
    std::uint8_t Kind = pkData;
    QByteArray Text; // bytes between SOH and ETB of a data packet
};

// Millisecond tick count (monotonic, 32-bit wrap).
std::uint32_t TickCount();

// Fields of a packet text.
int FieldCount(QByteArrayView text);
QByteArray GetField(QByteArrayView text, int index);
// Decoders. An empty field reads 0 (0.0 for singles); a field that is
// present but malformed raises VostGaugeProtocolException.
std::int32_t FieldHex(QByteArrayView text, int index);
std::int32_t FieldDecimal(QByteArrayView text, int index);
std::int32_t FieldInt32(QByteArrayView text, int index);
float FieldSingle(QByteArrayView text, int index);
// The same encodings applied to a piece of text rather than a field.
std::int32_t HexValue(QByteArrayView digits);
std::int32_t DecimalValue(QByteArrayView digits);
std::int32_t Int32LEValue(QByteArrayView digits);   // 8 digits, least significant pair first
float SingleLEValue(QByteArrayView digits);         // 8 digits, IEEE single
std::int16_t Int16LEValue(QByteArrayView digits);   // 4 digits
// The byte of the two hex digits at pos; raises when missing or malformed.
std::uint8_t HexPair(QByteArrayView text, qsizetype pos);
// Lenient forms for identification fields the program keeps uninterpreted.
std::int32_t HexValueOrZero(QByteArrayView digits);
// False for an empty or malformed text.
bool TryHexValue(QByteArrayView digits, std::int32_t &value);
std::int32_t DecimalValueOrZero(QByteArrayView digits);

// Aspen mk4 names: groups of four hex digits, one UTF-16 unit each.
QString DecodeName(QByteArrayView field);
// Aspen mk4 gauge time: seconds since 2010-01-01 00:00:00 as a date-time
// (days since 1899-12-30).
double GaugeTimeToDateTime(std::uint32_t seconds);

// Baud code of "Y", -1 for a rate the gauges do not know.
int BaudCode(int baud);
QByteArray BaudCodeText(int baud); // two digits; raises "Invalid Baud Rate"

// CRC-8/MAXIM (reflected 0x8C, initial 0, no final inversion).
std::uint8_t Crc8(QByteArrayView data);

// Shows one byte as in a trace: printable ASCII as itself, else "[XX]".
QString ByteText(QByteArrayView bytes);

} // namespace PacketProtocol

// The framing layer. Subclasses supply the byte link.
class TPacketProtocol
{
public:
    virtual ~TPacketProtocol() = default;

    // Transport: send Count bytes; receive exactly Count bytes within
    // TimeoutMs or raise "Read data timeout".
    virtual void Write(const char *buffer, int count) = 0;
    virtual void Read(char *buffer, int count, int timeoutMs) = 0;

    void SendFrame(std::initializer_list<QByteArray> fields);
    void SendFrame(const QList<QByteArray> &fields);
    void WriteText(QByteArrayView text);
    void SendByte(char b);
    void ReadBlock(char *buffer, int count);
    char ReadByte();
    void ReadPacket(PacketProtocol::TPacket &packet);
    void ReadLine(QByteArray &line);
    // False when the gauge accepted (ACK), True when it refused (BEL).
    bool SendCommand(const QList<QByteArray> &fields, int tries);
    void SendRequiredCommand(const QList<QByteArray> &fields, int tries);

    const PacketProtocol::TPacketTimeouts &Timeouts() const { return FTimeouts; }
    void SetTimeouts(const PacketProtocol::TPacketTimeouts &t) { FTimeouts = t; }

protected:
    // The pause before a reply is read (YieldMs).
    virtual void YieldForReply(int ms);

private:
    PacketProtocol::TPacketTimeouts FTimeouts;
};
