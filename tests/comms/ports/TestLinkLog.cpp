// What the links tell the log: a COM-port link its open, close and failure
// at debug level only and never the bytes it carried (the Bluetooth link's
// steps and PINs are in bluetooth/TestBlueToothWidcomm.cpp); a library that
// cannot be bound once, however often it is tried.
#include "comms/links/UnitComPortLink.h"
#include "comms/ports/CPort.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "platform/UnitComPortTable.h"
#include "platform/UnitD2xx.h"
#include "tests/common/TestLogCapture.h"
#include "tests/sim/UnitPtyPair.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace LinkLogTest {

constexpr const char *DebugOn = "tessaly.*.debug=true";

TEST(LinkLog, AComPortLinkLogsOpenCloseAndFailureAtDebugOnlyAndNoBytes)
{
    QTemporaryDir dir;
    TPtyPair pty;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(pty.Valid());
    SetComPortTableFile(dir.filePath(QStringLiteral("comports.txt")));
    ASSERT_TRUE(ComPortTable().Map(17, pty.SlavePath()));
    TComPortTimings quick;
    quick.CloseDelayMs = 0;
    const auto run = [&] {
        TComPortLink link(false, {}, quick);
        link.OpenPort(QStringLiteral("COM17"), 9600);
        link.Write("PIN 4711 READING 12.5");
        link.Close();
        TComPortLink away(false, {}, quick);
        EXPECT_ANY_THROW(away.OpenPort(QStringLiteral("COM18"), 9600));
    };
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug on" : "default");
        TLogCapture capture(debug ? QString::fromLatin1(DebugOn) : QString());
        run();
        const QStringList lines = capture.Lines();
        if (!debug) {
            EXPECT_FALSE(capture.Has({QStringLiteral(" tessaly.")})) << capture.Text();
            continue;
        }
        for (const QString &line : lines)
            if (line.contains(QStringLiteral(" tessaly.")))
                EXPECT_TRUE(line.startsWith(QStringLiteral("debug tessaly.comms: "))) << line.toStdString();
        EXPECT_TRUE(capture.Has({QStringLiteral("tessaly.comms: "), QStringLiteral("COM17"),
                                 QStringLiteral("opened on"), pty.SlavePath(), QStringLiteral("9600")}))
            << capture.Text();
        EXPECT_TRUE(capture.Has({QStringLiteral("COM-port link open on"), QStringLiteral("COM17")}));
        EXPECT_TRUE(capture.Has({QStringLiteral("COM17"), QStringLiteral("closed")}));
        EXPECT_TRUE(capture.Has({QStringLiteral("COM18"), QStringLiteral("has no device")}));
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(QStringLiteral("4711")) || line.contains(QStringLiteral("READING")))
                << line.toStdString();
    }
    // A device that is there but cannot be opened gives the system's reason.
    {
        TLogCapture capture{QString::fromLatin1(DebugOn)};
        ASSERT_TRUE(ComPortTable().Map(19, dir.filePath(QStringLiteral("comports.txt"))));
        TComPort port(quick);
        port.PortName = QStringLiteral("COM19");
        EXPECT_ANY_THROW(port.Open());
        EXPECT_TRUE(capture.Has({QStringLiteral("COM19"), QStringLiteral("failed:")}))
            << capture.Text();
        EXPECT_FALSE(capture.Has({QStringLiteral("COM19"), QStringLiteral("opened")}));
    }
    SetComPortTableFile(QString());
}

// The monitor tries the library every few seconds: an incomplete one is a
// warning once, a missing one (the usual case) only a debug line.
TEST(LinkLog, ALibraryThatCannotBeBoundIsReportedOnceOnThePlatformChannel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A copy of its own, so that no earlier report of the same file counts.
    const QString partial = dir.filePath(QStringLiteral("libftdi-partial.so"));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(TESSALY_STUB_FAKE_FTDI_PARTIAL), partial));
    const QString missing = dir.filePath(QStringLiteral("libftdi-missing.so"));
    TLogCapture capture(QStringLiteral("tessaly.*.debug=true"));
    for (int round = 0; round < 3; ++round) {
        SetD2xxLibraryFile(partial);
        LoadFTDILibrary();
        SetD2xxLibraryFile(missing);
        LoadFTDILibrary();
    }
    EXPECT_FALSE(FTDILoaded());
    int incomplete = 0;
    for (const QString &line : capture.Lines()) {
        if (line.contains(partial) && line.contains(QStringLiteral("an entry point is missing"))) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("warning tessaly.platform: FTDI library")))
                << line.toStdString();
            ++incomplete;
        }
        if (line.contains(missing))
            EXPECT_TRUE(line.startsWith(QStringLiteral("debug tessaly.platform: Library"))) << line.toStdString();
    }
    EXPECT_EQ(incomplete, 1) << capture.Text();
    EXPECT_TRUE(
        capture.Has({QStringLiteral("debug tessaly.platform: Library"), missing, QStringLiteral("not loaded")}));
    SetD2xxLibraryFile(QString());
}

} // namespace LinkLogTest
