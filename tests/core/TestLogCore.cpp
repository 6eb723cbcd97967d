// The core channel: a damaged settings file is logged once with its file
// and reason, by default and with the channel switched on.
#include "core/UnitLogCore.h"
#include "core/settings/UnitSettings.h"
#include "tests/core/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace LogCoreTest {

// Installs a message handler that keeps core-channel messages in Captured, opens a settings file
// with broken XML, and checks that exactly one message reports the damage and names the file. The
// list is a global because a Qt message handler is a plain function pointer and carries no state
// of its own.
QStringList Captured;

void Capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QLatin1String(context.category) == QLatin1String("tessaly.core"))
        Captured.append(message);
}

TEST(LogCore, ADamagedSettingsFileIsLoggedOnce)
{
    EXPECT_TRUE(lcCore().isWarningEnabled());
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "switched on" : "default");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + "/settings.xml";
        // The closing tag X matches no opened element, so the XML is not well formed.
        TestFiles::WriteFileBytes(file, "<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <A>1</A>\r\n  </X>\r\n");
        Captured.clear();
        QLoggingCategory::setFilterRules(on ? QStringLiteral("tessaly.core=true") : QString());
        const QtMessageHandler previous = qInstallMessageHandler(Capture);
        TSettings s;
        EXPECT_THROW(s.Open(file), ESettingsFileError);
        // Put back before the ASSERT below, which returns at once on failure and would leave
        // Capture installed.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        ASSERT_EQ(Captured.size(), 1);
        EXPECT_TRUE(Captured[0].startsWith(QStringLiteral("Settings file damaged:"))) << Captured[0].toStdString();
        EXPECT_TRUE(Captured[0].contains(file)) << Captured[0].toStdString();
    }
}

} // namespace LogCoreTest
