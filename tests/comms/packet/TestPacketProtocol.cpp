// Framing, commands, field decoders, gauge times and baud codes of the
// packet protocol.
#include "tests/comms/packet/PacketTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace PacketTest;
namespace pp = PacketProtocol;

TEST(PacketProtocolDefaults, TimeoutsAreTheProtocolValues)
{
    // Checks the defaults in two places, because an interface holds its own timeouts: the struct's
    // values and those a new interface starts with must agree until SetTimeouts replaces them.
    const pp::TPacketTimeouts t;
    EXPECT_EQ(t.ByteMs, 3000);
    EXPECT_EQ(t.PacketMs, 5000);
    EXPECT_EQ(t.Tries, 3);
    TVostrelPacketInterface i(TPacketFamily::Aspen);
    EXPECT_EQ(i.Timeouts().ByteMs, 3000);
    EXPECT_EQ(i.Timeouts().PacketMs, 5000);
}

TEST(PacketProtocolReadPacket, RepliesFromByteStreams)
{
    struct Case {
        const char *name;
        QByteArray in;
        std::uint8_t kind;
        QByteArray text;
    };
    // A packet runs from 0x01 to 0x17, and Text holds what lies between them. Control bytes still
    // count inside an open packet: 0x06 after "12" returns pkAck and discards the two digits,
    // while a repeated 0x01 is kept as text. String literals are split after an escape such as
    // \x1c because a hex escape would otherwise swallow a following hex digit.
    const Case cases[] = {
        {"byte before SOH ignored", Bytes({0x41, 0x01, 0x41, 0x42, 0x17}), pp::pkData, "AB"},
        {"partial packet dropped by ACK", Bytes({0x01, 0x31, 0x32, 0x06}), pp::pkAck, ""},
        {"second SOH is text", Bytes({0x01, 0x01, 0x39, 0x17}), pp::pkData, Bytes({0x01, 0x39})},
        {"DC4 ends", Bytes({0x14}), pp::pkEnd, ""},
        {"NAK", Bytes({0x15}), pp::pkNak, ""},
        {"BEL inside a packet", Bytes({0x01, 0x41, 0x07}), pp::pkBel, ""},
        {"garbage then packet with FS", QByteArray("\x7f\xff zz\x01" "1\x1c" "2\x17", 10), pp::pkData, "1\x1c" "2"},
        {"empty packet", Bytes({0x01, 0x17}), pp::pkData, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedInterface s;
        s.Link->Deliver(c.in);
        pp::TPacket p;
        // The old text proves that ReadPacket clears Text itself, even for replies such as ACK
        // that carry none.
        p.Text = "stale";
        s.Interface.ReadPacket(p);
        EXPECT_EQ(p.Kind, c.kind);
        EXPECT_EQ(p.Text, c.text);
        // Nothing may be left unread, so ignored leading bytes must be consumed together with the
        // reply.
        EXPECT_EQ(s.Link->Available(), 0);
    }
}

TEST(PacketProtocolReadPacket, SilenceAndEndlessTalkEndWithTheirMessages)
{
    // Each case leaves only its own limit reachable, so a stalled machine
    // cannot trip the other one first.
    TScriptedInterface silent;
    // The byte limit covers the gap between two bytes and the packet limit the whole read, so a
    // line that never falls silent can be stopped only by the second one.
    pp::TPacketTimeouts onlyByteLimit = FastTimeouts();
    onlyByteLimit.PacketMs = 600000;
    silent.Interface.SetTimeouts(onlyByteLimit);
    silent.Link->Deliver(Bytes({0x01, 0x41})); // no ETB, then nothing
    pp::TPacket p;
    EXPECT_EQ(ProtocolError([&] { silent.Interface.ReadPacket(p); }), "Communications Error: (Read data timeout)");

    TScriptedInterface talker;
    pp::TPacketTimeouts onlyPacketLimit = FastTimeouts();
    onlyPacketLimit.ByteMs = 600000;
    talker.Interface.SetTimeouts(onlyPacketLimit);
    talker.Link->Deliver(Bytes({0x01}));
    talker.Link->SetEndless(true, 'x'); // bytes keep coming, never an ETB
    EXPECT_EQ(ProtocolError([&] { talker.Interface.ReadPacket(p); }), "Communications Error: (Communication lost)");
}

TEST(PacketProtocolReadLine, DropsCarriageReturnsAndEndsAtLineFeed)
{
    TScriptedInterface s;
    s.Link->Deliver(QByteArray("  12.5  um   P1\r\nnext"));
    QByteArray line;
    s.Interface.ReadLine(line);
    EXPECT_EQ(line, "  12.5  um   P1");
    // "next" is still queued but has no line feed, so this second call takes it and then runs into
    // the byte limit instead of returning a partial line.
    EXPECT_EQ(ProtocolError([&] { s.Interface.ReadLine(line); }), "Communications Error: (Read data timeout)");

    TScriptedInterface endless;
    endless.Link->SetEndless(true, 'a');
    EXPECT_EQ(ProtocolError([&] { endless.Interface.ReadLine(line); }), "Communications Error: (Communication lost)");
}

TEST(PacketProtocolCommands, RetriesAndAnswers)
{
    const QByteArray frame = Bytes({0x01, '#', 0x17});
    struct Case {
        const char *name;
        QByteArray replies;
        int frames;
        int result; // 0 ACK, 1 BEL, -1 error
        QString error;
    };
    // The frames column counts how often the command goes out. NAK, a data packet and DC4 each use
    // up one try and cause a resend, up to three; ACK and BEL end the exchange. Silence fails
    // after a single frame, and bytes outside a packet count as silence.
    const Case cases[] = {
        {"NAK three times", Bytes({0x15, 0x15, 0x15}), 3, -1, "Communications Error: (Invalid response to command)"},
        {"NAK then ACK", Bytes({0x15, 0x06}), 2, 0, {}},
        {"BEL", Bytes({0x07}), 1, 1, {}},
        {"data packet then ACK", Bytes({0x01, 'Z', 0x17, 0x06}), 2, 0, {}},
        {"DC4 then BEL", Bytes({0x14, 0x07}), 2, 1, {}},
        {"silence", QByteArray(), 1, -1, "Communications Error: (No response to command)"},
        {"garbage only", QByteArray("zzzz"), 1, -1, "Communications Error: (No response to command)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedInterface s;
        // All replies are queued before the command is sent, so the bytes of one row answer the
        // successive tries in order.
        s.Link->Deliver(c.replies);
        // Stays -1 when SendHashCommand throws, which tells an error apart from the ACK (0) and
        // BEL (1) results.
        int result = -1;
        const QString error = ProtocolError([&] { result = s.Interface.SendHashCommand() ? 1 : 0; });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.Link->Written(), frame.repeated(c.frames));
    }
}

TEST(PacketProtocolCommands, RequiredCommandRefusedAndWireBytes)
{
    TScriptedInterface s;
    s.Link->Deliver(Bytes({0x07}));
    // BEL is an error here because readings are a required command; RequestBatchList below takes
    // the same byte as a plain false. The argument 12 travels as the decimal digits '1' and '2'
    // after a 0x1C separator.
    EXPECT_EQ(ProtocolError([&] { s.Interface.RequestReadings(12); }), "Communications Error: (Must support command)");
    EXPECT_EQ(s.Link->Written(), Bytes({0x01, 'C', 0x1C, '1', '2', 0x17}));

    TScriptedInterface list;
    list.Link->Deliver(Bytes({0x07}));
    EXPECT_FALSE(list.Interface.RequestBatchList()); // BEL: the gauge has no list
    EXPECT_EQ(list.Link->Written(), Bytes({0x01, 'A', 0x17}));
}

TEST(PacketProtocolCommands, RawSignals)
{
    TScriptedInterface s;
    s.Interface.SendDle();
    s.Interface.SendEsc();
    s.Interface.SendReadingAck();
    s.Interface.Wakeup(9600);
    // Each call writes one bare byte without the 0x01 and 0x17 frame, and none needs a queued
    // reply. Wakeup sends the '*' and leaves the link at the rate it was given.
    EXPECT_EQ(s.Link->Written(), Bytes({0x10, 0x1B, 'O', '*'}));
    EXPECT_EQ(s.Link->Baud(), 9600);
}

TEST(PacketProtocolFields, SplittingAndDecoding)
{
    const QByteArray text = "12\x1c" "AB\x1c";
    // The count is the number of separators plus one, so the trailing 0x1C adds an empty third
    // field and an empty text still has one field.
    EXPECT_EQ(pp::FieldCount(text), 3);
    EXPECT_EQ(pp::FieldCount(""), 1);
    EXPECT_EQ(pp::GetField(text, 0), "12");
    EXPECT_EQ(pp::GetField(text, 1), "AB");
    EXPECT_EQ(pp::GetField(text, 2), "");
    // An index outside the fields gives an empty result, the same as a field that is present but
    // empty.
    EXPECT_EQ(pp::GetField(text, 3), "");
    EXPECT_EQ(pp::GetField(text, -1), "");
    EXPECT_EQ(pp::FieldHex(text, 1), 171);
    // An empty hex field reads as 0 and raises no error.
    EXPECT_EQ(pp::FieldHex(text, 2), 0);
    EXPECT_EQ(pp::FieldHex(text, 0), 0x12);
    EXPECT_EQ(pp::FieldDecimal(text, 0), 12);
    // Eight hex digits fill all 32 bits and are taken as signed, so the top bit makes the value
    // negative.
    EXPECT_EQ(pp::HexValue("FFFFFFFF"), -1);
    // The limit is on the value, not on the number of digits, so leading zeros may exceed eight
    // digits.
    EXPECT_EQ(pp::HexValue("0000007fffffff"), 0x7FFFFFFF);
    EXPECT_EQ(pp::DecimalValue("-45"), -45);
    EXPECT_EQ(pp::DecimalValue("2147483647"), 2147483647);
    EXPECT_EQ(pp::DecimalValue("-2147483648"), std::numeric_limits<std::int32_t>::min());
}

TEST(PacketProtocolFields, LittleEndianNumbers)
{
    struct IntCase {
        QByteArray digits;
        std::int32_t value;
    };
    // Pairs come lowest byte first: 78 56 34 12 becomes 0x12345678. Either letter case is
    // accepted, and anything after the first eight digits is ignored.
    for (const IntCase &c : {IntCase{"01000000", 1}, IntCase{"FFFFFFFF", -1}, IntCase{"78563412", 0x12345678},
                             IntCase{"00000080", std::int32_t(0x80000000u)}, IntCase{"0a0B0000", 0x0B0A},
                             IntCase{"01000000EXTRA", 1}}) {
        SCOPED_TRACE(c.digits.constData());
        EXPECT_EQ(pp::Int32LEValue(c.digits), c.value);
    }
    struct FloatCase {
        QByteArray digits;
        float value;
    };
    // The same byte order applies to the bits of a float: 00 00 80 3F is 0x3F800000, which is 1.0.
    // An empty text gives 0, whereas Int32LEValue raises an error for it.
    for (const FloatCase &c : {FloatCase{"0000803F", 1.0f}, FloatCase{"000080BF", -1.0f},
                               FloatCase{"00002041", 10.0f}, FloatCase{"", 0.0f}}) {
        SCOPED_TRACE(c.digits.constData());
        EXPECT_EQ(pp::SingleLEValue(c.digits), c.value);
    }
    // F6 FF is 0xFFF6, or 65526, and as a signed 16-bit number 65526 - 65536 = -10.
    EXPECT_EQ(pp::Int16LEValue("F6FF"), -10);
    EXPECT_EQ(pp::Int16LEValue("1027"), 10000);
    EXPECT_EQ(pp::Int16LEValue("0080"), std::int16_t(-32768));
}

TEST(PacketProtocolFields, MalformedNumbersRaiseTheProtocolError)
{
    const QString invalid = "Communications Error: (Invalid number in packet)";
    const std::function<void()> bad[] = {
        [] { pp::Int32LEValue("0100"); },     // a missing pair
        [] { pp::Int32LEValue(""); },
        [] { pp::Int32LEValue("01G00000"); },
        [] { pp::SingleLEValue("0000803"); },  // short single
        [] { pp::SingleLEValue("00zz803F"); },
        [] { pp::HexValue("12 "); },
        [] { pp::HexValue("-1"); },
        [] { pp::HexValue("100000000"); },     // beyond 32 bits
        [] { pp::DecimalValue("1.5"); },
        [] { pp::DecimalValue("99999999999"); },
        [] { pp::DecimalValue("2147483648"); },  // one past the 32-bit range, never a wrap
        [] { pp::DecimalValue("-2147483649"); },
        [] { pp::DecodeName("00G1"); },
        [] { pp::Int16LEValue("F6"); },
    };
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ProtocolError(bad[i]), invalid);
    }
    // The OrZero forms return 0 for bad input; DecimalValue raises an error for the same "1.5".
    EXPECT_EQ(pp::HexValueOrZero("zz"), 0);
    EXPECT_EQ(pp::DecimalValueOrZero("1.5"), 0);
}

TEST(PacketProtocolFields, NamesOfHexUtf16Groups)
{
    // Each group of four digits is one UTF-16 unit with the high byte first, unlike the
    // little-endian numbers: 0041 is 'A'.
    EXPECT_EQ(pp::DecodeName("004100420043"), "ABC");
    EXPECT_EQ(pp::DecodeName(""), "");
    EXPECT_EQ(pp::DecodeName("00E9"), QString(QChar(0xE9)));
    EXPECT_EQ(pp::DecodeName("0041" "42"), "AB"); // a short last group is a smaller number
    EXPECT_EQ(pp::DecodeName("20AC"), QString(QChar(0x20AC)));
}

TEST(PacketProtocolTimes, AspenMk4SecondsSince2010)
{
    struct Case {
        std::uint32_t seconds;
        double days;
    };
    // The result is 40179 plus seconds / 86400, so 3600 adds 1/24 of a day. The largest value must
    // be treated as unsigned; read as -1 it would fall just before 2010.
    for (const Case &c : {Case{0, 40179.0}, Case{86400, 40180.0}, Case{3600, 40179.0 + 1.0 / 24.0},
                          Case{0xFFFFFFFFu, 40179.0 + 4294967295.0 / 86400.0}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_DOUBLE_EQ(pp::GaugeTimeToDateTime(c.seconds), c.days);
    }
    // 40179 is 2010-01-01 in days since 1899-12-30.
    EXPECT_EQ(QDate(1899, 12, 30).addDays(40179), QDate(2010, 1, 1));
}

TEST(PacketProtocolBaud, CodeTableAndChangeBaud)
{
    // The position in this table is the code: 1200 is 0, 9600 is 3 and 115200 is 10. Reordering
    // the rates breaks the check.
    const int rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200};
    for (int i = 0; i < int(std::size(rates)); ++i)
        EXPECT_EQ(pp::BaudCode(rates[i]), i) << rates[i];
    // The wire form is always two decimal digits, so code 9 is padded with a zero and code 10 is
    // "10", not hex.
    EXPECT_EQ(pp::BaudCodeText(76800), "09");
    EXPECT_EQ(pp::BaudCodeText(115200), "10");
    EXPECT_EQ(pp::BaudCode(600), -1);

    TScriptedInterface s;
    // A rate without a code is refused before anything is written, so the gauge never sees a
    // partial change.
    EXPECT_EQ(ProtocolError([&] { s.Interface.ChangeBaud(600); }), "Invalid Baud Rate");
    EXPECT_TRUE(s.Link->Written().isEmpty());

    // ChangeBaud waits for an answer, so the ACK has to be queued first. Afterwards the link
    // itself must run at the new rate too.
    s.Link->Deliver(Bytes({0x06}));
    s.Interface.ChangeBaud(76800);
    EXPECT_EQ(s.Link->Written(), Bytes({0x01, 'Y', 0x1C, '0', '9', 0x17}));
    EXPECT_EQ(s.Link->Baud(), 76800);
}

TEST(PacketProtocolCrc, Crc8Maxim)
{
    EXPECT_EQ(pp::Crc8("123456789"), 0xA1); // the published check value
    // With no bytes the result is the starting value, zero.
    EXPECT_EQ(pp::Crc8(""), 0);
    EXPECT_EQ(pp::Crc8(QByteArray(264, '\xFF')), pp::Crc8(QByteArray(264, '\xFF')));
    // One byte traced with the reflected polynomial 0x8C, shifting right and applying it when a 1
    // drops out: 01, 8C, 46, 23, 9D, C2, 61, BC, 5E.
    EXPECT_EQ(pp::Crc8(Bytes({0x01})), 0x5E);
}
