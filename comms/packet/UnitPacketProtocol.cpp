/*
 * Frames host commands and parses gauge replies over the virtual Write and Read. SendCommand
 * drives an exchange: SendFrame joins the fields, ReadPacket collects bytes until a data packet
 * closes or a single control byte answers, and the reply's kind decides between accepted, refused
 * and another try. The decoders are free functions without state: the Field forms cut a field out
 * with GetField and pass it to the value forms, which rest on the parsers in PacketProtocolImpl.
 */
#include "comms/packet/UnitPacketProtocol.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitTickCount.h"

#include <QList>
#include <chrono>
#include <cstring>
#include <thread>

namespace PacketProtocolImpl {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One byte from two hex digits at pos; raises when either is missing or bad.
std::uint8_t PairAt(QByteArrayView digits, qsizetype pos)
{
    // Both digits must exist: in a text of four, pos 2 is accepted and pos 3 raises.
    if (pos + 1 >= digits.size())
        PacketProtocol::RaiseProtocol(SCommsInvalidNumber);
    const int hi = HexDigit(digits[pos]);
    const int lo = HexDigit(digits[pos + 1]);
    if (hi < 0 || lo < 0)
        PacketProtocol::RaiseProtocol(SCommsInvalidNumber);
    return std::uint8_t(hi * 16 + lo);
}

// Pairs come least significant first, so 78563412 gives 0x12345678. Fewer than eight digits raise
// in PairAt; digits after the eighth are ignored.
std::uint32_t Le32(QByteArrayView digits)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(PairAt(digits, i * 2)) << (8 * i);
    return v;
}

bool ParseHex(QByteArrayView digits, std::int32_t &value)
{
    if (digits.isEmpty())
        return false;
    std::uint64_t v = 0;
    int significant = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        // Leading zeros are not counted, so 0000000012 still parses, as 18. A ninth significant
        // digit is refused before v can outgrow 32 bits.
        if (v != 0 || d != 0)
            ++significant;
        if (significant > 8)
            return false;
        v = v * 16 + std::uint64_t(d);
    }
    value = std::int32_t(std::uint32_t(v)); // eight digits wrap: FFFFFFFF is -1
    return true;
}

bool ParseDecimal(QByteArrayView digits, std::int32_t &value)
{
    if (digits.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (digits[0] == '-' || digits[0] == '+') {
        negative = digits[0] == '-';
        i = 1;
    }
    // A sign with no digit after it is malformed.
    if (i >= digits.size())
        return false;
    std::int64_t v = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // Tested at every digit, so v cannot overflow 64 bits however long the text is. 2147483648
        // must pass here because it is valid after a minus sign.
        if (v > std::int64_t(0x80000000LL))
            return false;
    }
    if (negative)
        v = -v;
    // Refuses 2147483648 without a minus sign and keeps -2147483648.
    if (v > 0x7FFFFFFF || v < -std::int64_t(0x80000000LL))
        return false;
    value = std::int32_t(v);
    return true;
}

} // namespace PacketProtocolImpl

namespace PacketProtocol {

std::uint32_t TickCount()
{
    return GetTickCount32();
}

int FieldCount(QByteArrayView text)
{
    // Separators plus one: an empty text counts as one field.
    return int(text.count(FS)) + 1;
}

// Steps over index separators, then cuts up to the next one or the end. For A, FS, B and index 1,
// start becomes 2 and the result is B. A missing field and an empty one both return an empty
// array, so the result does not tell them apart.
QByteArray GetField(QByteArrayView text, int index)
{
    if (index < 0)
        return {};
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype fs = text.indexOf(FS, start);
        if (fs < 0)
            return {};
        start = fs + 1;
    }
    qsizetype end = text.indexOf(FS, start);
    if (end < 0)
        end = text.size();
    return text.sliced(start, end - start).toByteArray();
}

std::int32_t HexValue(QByteArrayView digits)
{
    if (digits.isEmpty())
        return 0;
    std::int32_t v = 0;
    if (!PacketProtocolImpl::ParseHex(digits, v))
        RaiseProtocol(SCommsInvalidNumber);
    return v;
}

std::int32_t DecimalValue(QByteArrayView digits)
{
    if (digits.isEmpty())
        return 0;
    std::int32_t v = 0;
    if (!PacketProtocolImpl::ParseDecimal(digits, v))
        RaiseProtocol(SCommsInvalidNumber);
    return v;
}

std::int32_t HexValueOrZero(QByteArrayView digits)
{
    std::int32_t v = 0;
    // A 0 may also mean an empty, malformed or overlong text; TryHexValue tells these apart.
    return PacketProtocolImpl::ParseHex(digits, v) ? v : 0;
}

bool TryHexValue(QByteArrayView digits, std::int32_t &value)
{
    return PacketProtocolImpl::ParseHex(digits, value);
}

std::int32_t DecimalValueOrZero(QByteArrayView digits)
{
    std::int32_t v = 0;
    return PacketProtocolImpl::ParseDecimal(digits, v) ? v : 0;
}

std::int32_t Int32LEValue(QByteArrayView digits)
{
    return std::int32_t(PacketProtocolImpl::Le32(digits));
}

float SingleLEValue(QByteArrayView digits)
{
    if (digits.isEmpty())
        return 0.0f;
    const std::uint32_t bits = PacketProtocolImpl::Le32(digits);
    float f;
    // Reinterprets the bits without converting the number: 0000803F becomes 0x3F800000, which is
    // 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::int16_t Int16LEValue(QByteArrayView digits)
{
    // Low pair first, and the cast restores the sign: FEFF gives 0xFFFE, which is -2.
    const std::uint16_t v = std::uint16_t(PacketProtocolImpl::PairAt(digits, 0) | (PacketProtocolImpl::PairAt(digits, 2) << 8));
    return std::int16_t(v);
}

std::uint8_t HexPair(QByteArrayView text, qsizetype pos)
{
    return PacketProtocolImpl::PairAt(text, pos);
}

std::int32_t FieldHex(QByteArrayView text, int index)
{
    return HexValue(GetField(text, index));
}

std::int32_t FieldDecimal(QByteArrayView text, int index)
{
    return DecimalValue(GetField(text, index));
}

std::int32_t FieldInt32(QByteArrayView text, int index)
{
    return Int32LEValue(GetField(text, index));
}

float FieldSingle(QByteArrayView text, int index)
{
    return SingleLEValue(GetField(text, index));
}

QString DecodeName(QByteArrayView field)
{
    QString name;
    for (qsizetype pos = 0; pos < field.size(); pos += 4) {
        // The last group may be shorter than four digits and is parsed as it stands, so 00410042
        // and 004142 both give AB.
        const QByteArrayView group = field.sliced(pos, std::min<qsizetype>(4, field.size() - pos));
        std::int32_t unit = 0;
        if (!PacketProtocolImpl::ParseHex(group, unit))
            RaiseProtocol(SCommsInvalidNumber);
        name.append(QChar(char16_t(unit)));
    }
    return name;
}

double GaugeTimeToDateTime(std::uint32_t seconds)
{
    // 40179 is the day number of 2010-01-01; 43200 seconds add half a day and give 40179.5, noon.
    return 40179.0 + double(seconds) / 86400.0;
}

int BaudCode(int baud)
{
    // The index is the code sent to the gauge, so the order must not change: 9600 gives 3, 115200
    // gives 10.
    static constexpr int Rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200};
    for (int i = 0; i < int(std::size(Rates)); ++i)
        if (Rates[i] == baud)
            return i;
    return -1;
}

QByteArray BaudCodeText(int baud)
{
    const int code = BaudCode(baud);
    if (code < 0)
        throw VostGaugeProtocolException(QStringLiteral("Invalid Baud Rate"));
    QByteArray text = QByteArray::number(code);
    // Pads to two digits: 9600 gives 03.
    if (text.size() < 2)
        text.prepend('0');
    return text;
}

std::uint8_t Crc8(QByteArrayView data)
{
    std::uint8_t crc = 0;
    for (char c : data) {
        std::uint8_t b = std::uint8_t(c);
        for (int i = 0; i < 8; ++i) {
            // Works from the lowest bit up, as the reflected polynomial requires. A single byte 01
            // gives 5E.
            const bool mix = (crc ^ b) & 1;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

QString ByteText(QByteArrayView bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        // Unsigned, because a negative char would index before the start of Hex.
        const auto b = std::uint8_t(c);
        if (b >= 32 && b <= 126) {
            s.append(QChar(b));
        } else {
            s.append(QLatin1Char('['));
            s.append(QLatin1Char(Hex[b >> 4]));
            s.append(QLatin1Char(Hex[b & 15]));
            s.append(QLatin1Char(']'));
        }
    }
    return s;
}

} // namespace PacketProtocol

void TPacketProtocol::SendFrame(std::initializer_list<QByteArray> fields)
{
    SendFrame(QList<QByteArray>(fields));
}

// Fields A and B go out as SOH A FS B ETB in a single Write. Nothing is escaped, so a field must
// not contain the framing bytes.
void TPacketProtocol::SendFrame(const QList<QByteArray> &fields)
{
    QByteArray frame;
    frame.append(PacketProtocol::SOH);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            frame.append(PacketProtocol::FS);
        frame.append(fields[i]);
    }
    frame.append(PacketProtocol::ETB);
    Write(frame.constData(), int(frame.size()));
}

void TPacketProtocol::WriteText(QByteArrayView text)
{
    Write(text.data(), int(text.size()));
}

void TPacketProtocol::SendByte(char b)
{
    Write(&b, 1);
}

void TPacketProtocol::ReadBlock(char *buffer, int count)
{
    Read(buffer, count, FTimeouts.ByteMs);
}

char TPacketProtocol::ReadByte()
{
    char b = 0;
    ReadBlock(&b, 1);
    return b;
}

void TPacketProtocol::ReadPacket(PacketProtocol::TPacket &packet)
{
    using namespace PacketProtocol;
    packet.Text.clear();
    packet.Kind = pkData;
    bool started = false;
    if (FTimeouts.YieldMs > 0)
        YieldForReply(FTimeouts.YieldMs);
    // Started after the yield, so that pause does not use up PacketMs.
    const std::uint32_t start = TickCount();
    for (;;) {
        // Limits the whole packet, since a steady stream of bytes without ETB would never trip the
        // time-out for a single byte.
        if (std::uint32_t(TickCount() - start) >= std::uint32_t(FTimeouts.PacketMs))
            RaiseProtocol(SCommsCommunicationLost);
        const char b = ReadByte();
        // These bytes are tested before the framing state, so one arriving inside an open frame
        // ends the read and drops the text collected so far.
        switch (b) {
        case DC4: packet.Kind = pkEnd; packet.Text.clear(); return;
        case ACK: packet.Kind = pkAck; packet.Text.clear(); return;
        case NAK: packet.Kind = pkNak; packet.Text.clear(); return;
        case BEL: packet.Kind = pkBel; packet.Text.clear(); return;
        default: break;
        }
        // Bytes ahead of SOH are discarded.
        if (!started) {
            if (b == SOH) {
                started = true;
                packet.Text.clear();
            }
        } else if (b == ETB) {
            packet.Kind = pkData;
            return;
        } else {
            if (packet.Text.size() >= FTimeouts.MaxPacketBytes)
                RaiseProtocol(SCommsCommunicationLost);
            packet.Text.append(b);
        }
    }
}

void TPacketProtocol::YieldForReply(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TPacketProtocol::ReadLine(QByteArray &line)
{
    line.clear();
    const std::uint32_t start = PacketProtocol::TickCount();
    for (;;) {
        if (std::uint32_t(PacketProtocol::TickCount() - start) >= std::uint32_t(FTimeouts.PacketMs))
            PacketProtocol::RaiseProtocol(SCommsCommunicationLost);
        const char b = ReadByte();
        if (b == '\n')
            return;
        // CR is dropped wherever it appears, so AB CR LF and AB LF both give AB.
        if (b != '\r') {
            if (line.size() >= FTimeouts.MaxPacketBytes)
                PacketProtocol::RaiseProtocol(SCommsCommunicationLost);
            line.append(b);
        }
    }
}

bool TPacketProtocol::SendCommand(const QList<QByteArray> &fields, int tries)
{
    using namespace PacketProtocol;
    // Another try follows only a reply that is neither ACK nor BEL, such as NAK. With tries 3,
    // three NAKs raise SCommsInvalidResponse, whereas a failed send or read raises
    // SCommsNoResponse at once.
    for (int attempt = 0; attempt < tries; ++attempt) {
        TPacket reply;
        try {
            SendFrame(fields);
            ReadPacket(reply);
        } catch (const std::exception &e) {
            // The caller reports the failure that follows; this keeps its cause.
            qCDebug(lcComms) << "No reply to a command:" << e.what();
            RaiseProtocol(SCommsNoResponse);
        }
        if (reply.Kind == pkAck)
            return false;
        if (reply.Kind == pkBel)
            return true;
    }
    RaiseProtocol(SCommsInvalidResponse);
}

void TPacketProtocol::SendRequiredCommand(const QList<QByteArray> &fields, int tries)
{
    // Turns a BEL refusal into an exception, for commands the gauge has to accept.
    if (SendCommand(fields, tries))
        PacketProtocol::RaiseProtocol(SCommsMustSupport);
}
