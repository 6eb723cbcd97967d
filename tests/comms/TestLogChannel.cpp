// The comms channel: warnings by default, debug when a logging rule switches
// it on; a caught error that becomes a message is logged once, with its reason.
#include "tests/comms/packet/PacketTestSupport.h"
#include "comms/UnitLogComms.h"
#include "core/batch/UnitBatchItem.h"
#include "platform/UnitLogPlatform.h"

#include <gtest/gtest.h>
#include <QLoggingCategory>
#include <stdexcept>

namespace LogChannelTest {

using namespace PacketTest;

// Qt's message handler is a plain function without a context argument, so what it collects has to
// live at namespace scope.
QStringList Captured;

void Capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Messages of other categories, Qt's own among them, are dropped here, so a test can compare
    // the whole list exactly.
    if (QLatin1String(context.category).startsWith(QLatin1String("tessaly.")))
        Captured.append(QLatin1String(context.category) + QLatin1String(": ") + message);
}

struct CaptureGuard
{
    QtMessageHandler Previous;
    explicit CaptureGuard(const QString &rules)
    {
        // The list is emptied before the handler goes in, so it holds just what is logged during
        // this guard's life.
        Captured.clear();
        QLoggingCategory::setFilterRules(rules);
        Previous = qInstallMessageHandler(Capture);
    }
    ~CaptureGuard()
    {
        // Handler and filter rules are process-wide; without this step later tests would log under
        // this test's rules.
        qInstallMessageHandler(Previous);
        QLoggingCategory::setFilterRules(QString());
    }
};

TEST(LogChannel, WarningsByDefaultDebugByRule)
{
    EXPECT_TRUE(lcComms().isWarningEnabled());
    EXPECT_TRUE(lcPlatform().isWarningEnabled());
    EXPECT_FALSE(lcComms().isDebugEnabled());
    EXPECT_FALSE(lcPlatform().isDebugEnabled());
    EXPECT_EQ(QLatin1String(lcComms().categoryName()), QLatin1String("tessaly.comms"));
    {
        CaptureGuard on(QStringLiteral("tessaly.*=true"));
        EXPECT_TRUE(lcComms().isDebugEnabled());
        EXPECT_TRUE(lcPlatform().isDebugEnabled());
    }
    EXPECT_FALSE(lcComms().isDebugEnabled());
    EXPECT_TRUE(lcComms().isWarningEnabled());
}

TEST(LogChannel, ACommandWithoutReplyIsLoggedOnceWithItsReason)
{
    // The same failure runs under both settings: the exception must come either way, and only the
    // logged line may differ.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "switched on" : "default");
        CaptureGuard guard(on ? QStringLiteral("tessaly.comms=true") : QString());
        TSimBench b(TSimPacketModel::AspenMK4);
        b.Gauge.Inject(TSimFault::Silence, 1);
        TBatchItem item;
        item.BatchType = 3;
        EXPECT_THROW(b.Interface.ReadBatchHeader(0x1C, item), std::exception);
        const QStringList expected = on ? QStringList{QStringLiteral(
                                              "tessaly.comms: No reply to a command: Communications Error: (Read data timeout)")}
                                        : QStringList{};
        EXPECT_EQ(Captured, expected);
    }
}

TEST(LogChannel, ReasonOfTheCurrentException)
{
    try {
        throw std::runtime_error("disk on fire");
    } catch (...) {
        // The function takes no argument and looks at the exception being handled, so it has to be
        // called inside the catch block.
        EXPECT_EQ(CurrentExceptionReason(), QStringLiteral("disk on fire"));
    }
    try {
        throw 42;
    } catch (...) {
        // An int carries no text, so a fixed reason stands in.
        EXPECT_EQ(CurrentExceptionReason(), QStringLiteral("unknown error"));
    }
}

} // namespace LogChannelTest
