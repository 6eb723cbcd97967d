// The byte trace of a packet interface: its blocks, its file, and PINs.
#include "tests/comms/packet/PacketTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PacketTest;

TEST(PacketTrace, BlocksPerDirection)
{
    TScriptedInterface s;
    bool paired = false;
    s.Interface.Open(true, false, 0, {}, {}, paired);
    s.Interface.SendByte(0x10);
    s.Interface.WriteText("ab~");
    s.Link->Deliver(Bytes({0x06, 0x7F, 'Z'}));
    char buffer[3];
    s.Interface.Read(buffer, 3, 50);
    s.Interface.SendByte('*');
    s.Interface.FlushTrace();
    const QStringList &t = s.Interface.TraceLines;
    ASSERT_EQ(t.size(), 9);
    const QRegularExpression header(QStringLiteral("^\\d{7}: (Output|Input)$"));
    EXPECT_EQ(t[0], "");
    EXPECT_TRUE(header.match(t[1]).hasMatch()) << t[1].toStdString();
    EXPECT_TRUE(t[1].endsWith("Output"));
    EXPECT_EQ(t[2], "[10]ab~");
    EXPECT_TRUE(t[4].endsWith("Input"));
    EXPECT_EQ(t[5], "[06][7F]Z");
    EXPECT_TRUE(t[7].endsWith("Output"));
    EXPECT_EQ(t[8], "*");
    EXPECT_EQ(s.Interface.LastDirection, 1);
    s.Interface.Trace = false; // no trace file from this test
}

TEST(PacketTrace, PinsNeverReachTheTrace)
{
    TScriptedInterface s;
    bool paired = false;
    s.Interface.Open(true, true, 0x0011223344556677ULL, "4321", "9876", paired);
    s.Interface.WriteText("AT+PIN=4321\r");
    s.Interface.WriteText("OLD 9876");
    s.Interface.WriteText(" A4321B"); // inside hex data: not a PIN
    s.Link->Deliver(QByteArray("4321"));
    char buffer[4];
    s.Interface.Read(buffer, 4, 50);
    s.Interface.FlushTrace();
    const QString all = s.Interface.TraceLines.join('\n');
    EXPECT_FALSE(all.contains("AT+PIN=4321"));
    EXPECT_FALSE(all.contains("OLD 9876"));
    EXPECT_TRUE(all.contains("AT+PIN=[PIN][0D]"));
    EXPECT_TRUE(all.contains("A4321B"));
    EXPECT_TRUE(s.Interface.TraceLines.contains("[PIN]"));
    s.Interface.Trace = false;
}

// A PIN that arrives one byte per read is still one PIN; inside a frame the
// same digits are protocol data (a slot number), shown as they are.
TEST(PacketTrace, PinByteByByteMaskedButFramedDigitsKept)
{
    TScriptedInterface s;
    bool paired = false;
    s.Interface.Open(true, true, 1, "4321", "", paired);
    s.Interface.WriteText("PIN?");
    for (char c : QByteArray("4321\r")) {
        s.Link->Deliver(QByteArray(1, c));
        char b = 0;
        s.Interface.Read(&b, 1, 50);
    }
    s.Interface.SendFrame({"C", "4321"});
    s.Interface.WriteText("4321");
    s.Interface.FlushTrace();
    const QStringList &t = s.Interface.TraceLines;
    ASSERT_EQ(t.size(), 9);
    EXPECT_EQ(t[2], "PIN?");
    EXPECT_EQ(t[5], "[PIN][0D]");
    EXPECT_EQ(t[8], "[01]C[1C]4321[17][PIN]");
    s.Interface.Trace = false;
}

// The protocol base writes no trace file: only transports do (they name it).
TEST(PacketTrace, BaseInterfaceWritesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        TScriptedInterface off;
        bool paired = false;
        off.Interface.Open(false, false, 0, {}, {}, paired);
        off.Interface.SendByte('*');
        EXPECT_TRUE(off.Interface.TraceLines.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    {
        TScriptedInterface on;
        bool paired = false;
        on.Interface.Open(true, false, 0, {}, {}, paired);
        on.Interface.SendByte('*');
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QDir::setCurrent(before);
    EXPECT_TRUE(files.isEmpty()) << files.join(',').toStdString();
}

TEST(PacketTrace, WaitStopsWhenToldAndReadTimesOutAsAWhole)
{
    TScriptedInterface s;
    int asked = 0;
    s.Interface.OnTimeoutContinue = [&](TVostrelPacketInterface *sender, bool &go) {
        EXPECT_EQ(sender, &s.Interface);
        ++asked;
        go = false;
    };
    EXPECT_EQ(ProtocolError([&] { s.Interface.WaitForData(10000); }), "Communications Error: (Read data timeout)");
    EXPECT_EQ(asked, 1);

    TScriptedInterface partial;
    partial.Link->Deliver(QByteArray("ab"));
    char buffer[3];
    EXPECT_EQ(ProtocolError([&] { partial.Interface.Read(buffer, 3, 40); }), "Communications Error: (Read data timeout)");
    EXPECT_EQ(partial.Link->Available(), 0);

    TVostrelPacketInterface unlinked(TPacketFamily::Aspen);
    EXPECT_FALSE(unlinked.Connected());
    EXPECT_EQ(ProtocolError([&] { unlinked.SendByte('*'); }), "Communications Error: (Not connected)");
}
