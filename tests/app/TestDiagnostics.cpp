// Diagnostics as the program runs them: every library's channel lets
// warnings through and not debug, and an error or warning shown to the user
// is logged with the window and caption it was shown with, also when it
// comes from a window of the program.
#include "tests/app/TestAppEnvironment.h"

#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitStartup.h"
#include "comms/UnitLogComms.h"
#include "controls/UnitLogControls.h"
#include "core/UnitLogCore.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "platform/UnitLogFile.h"
#include "platform/UnitLogPlatform.h"
#include "reports/UnitLogReports.h"

#include <QDialog>
#include <QTreeWidget>
#include <QFile>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>

namespace DiagnosticsTest {

// Gives the log's lines without the empty piece after the last line break, so two messages count
// as 2. A log that cannot be opened gives an empty list, which the callers' checks then report.
QStringList LogLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The program's handler, writing to a file of the test's own.
class TLogToFile
{
public:
    // Installing returns the handler that was in force, and the object keeps it for as long as it
    // lives.
    explicit TLogToFile(const QString &path) : FPrevious(InstallLogHandler(std::make_shared<TLogFile>(path))) {}
    ~TLogToFile()
    {
        InstallLogHandler(nullptr);
        // The saved handler goes back last, so it is the one in force afterwards whatever the call
        // before it installs.
        qInstallMessageHandler(FPrevious);
    }

private:
    QtMessageHandler FPrevious;
};

TEST(Diagnostics, EveryLibraryLetsWarningsThroughAndDebugOnlyByRule)
{
    // These point at the live category objects, so the loops below see each change of the filter
    // rules without fetching the channels again.
    const QLoggingCategory *const channels[] = {&lcPlatform(), &lcCore(),    &lcComms(),
                                                &lcControls(), &lcReports(), &lcApp()};
    for (const QLoggingCategory *channel : channels) {
        SCOPED_TRACE(channel->categoryName());
        EXPECT_TRUE(channel->isCriticalEnabled());
        EXPECT_TRUE(channel->isWarningEnabled());
        EXPECT_FALSE(channel->isInfoEnabled());
        EXPECT_FALSE(channel->isDebugEnabled());
    }
    // The pattern ends in debug, so this rule touches that level alone. It also checks the names:
    // a channel not beginning with "tessaly." would stay off and fail the next loop.
    QLoggingCategory::setFilterRules(QStringLiteral("tessaly.*.debug=true"));
    for (const QLoggingCategory *channel : channels)
        EXPECT_TRUE(channel->isDebugEnabled()) << channel->categoryName();
    // Filter rules hold for the whole process. Left in place, this one would keep debug output on
    // in the tests that follow.
    QLoggingCategory::setFilterRules(QString());
    for (const QLoggingCategory *channel : channels)
        EXPECT_FALSE(channel->isDebugEnabled()) << channel->categoryName();
}

TEST(Diagnostics, AShownErrorOrWarningIsLoggedWithItsWindowAndCaption)
{
    TAppEnvironment env(false);
    const QString log = env.Path(QStringLiteral("tessaly.log"));
    {
        // The block ends the logging before the file is read, so the lines counted below are those
        // written while the four prompts were shown.
        TLogToFile logging(log);
        QDialog window;
        Prompts().Message(&window, QStringLiteral("Batch not saved: disk full"), QStringLiteral("Saving batch"),
                          QMessageBox::Ok, TPromptKind::Error);
        // With neither window nor caption, the expected line drops the "by" part and puts the
        // application's name where the caption would be.
        Prompts().Message(nullptr, QStringLiteral("Gauge list damaged"), QString(), QMessageBox::Ok,
                          TPromptKind::Warning);
        // A question and a piece of information are shown but not logged: four messages reach the
        // service and two lines reach the file.
        Prompts().Message(&window, QStringLiteral("Delete the folder?"), QStringLiteral("Delete"),
                          QMessageBox::Yes | QMessageBox::No, TPromptKind::Question);
        Prompts().Message(&window, QStringLiteral("Done."), QString(), QMessageBox::Ok, TPromptKind::Information);
    }
    // The service still shows every one of them.
    EXPECT_EQ(env.Prompts->Messages.size(), 4);
    const QStringList lines = LogLines(log);
    // This has to stop the test on a wrong count, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral(" critical tessaly.app: Error shown by QDialog (Saving batch): Batch not saved: disk full")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" warning tessaly.app: Warning shown (") +
                                  QApplication::applicationName() + QStringLiteral("): Gauge list damaged")))
        << lines[1].toStdString();
}

// A running program: the file pane refuses a rename onto a taken name and
// says so; the log has the same text with the pane that showed it.
TEST(Diagnostics, AnErrorFromAWindowOfTheProgramIsLogged)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Settings().AutoSave = false;
    Settings().Clear();
    {
        TAppEnvironment env;
        const QString data = env.DefaultRoot() + QStringLiteral("Data/");
        QDir().mkpath(data);
        // Both files must be there for the clash: "two" is renamed to the name that "one" already
        // holds.
        for (const QString &name : {QStringLiteral("one.tsb"), QStringLiteral("two.tsb")}) {
            TBatchItem batch;
            batch.SaveToFile(data + name);
        }
        const QString log = env.Path(QStringLiteral("tessaly.log"));
        // Declared before the program, so it is destroyed after it, even when an assertion leaves
        // the test early.
        TLogToFile logging(log);
        auto program = std::make_unique<TTessalyProgram>();
        ASSERT_TRUE(program->Start({}));
        // Start returning true does not end the start-up. The test goes on once this setting has
        // become true, which happens while events run.
        ASSERT_TRUE(ProcessEventsUntil(
            [] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }, 10000));
        program->Main()->TreeViewMain->setCurrentItem(program->Main()->DataNode);
        TFormLocal *pane = program->Local();
        ASSERT_TRUE(ProcessEventsUntil([&] { return pane->FileList.Count() >= 2; }, 10000));
        // The row is found by file name, so the test does not depend on the sorting. It stays -1
        // when the file is not listed, which the assertion catches.
        int row = -1;
        for (int i = 0; i < pane->FileList.Count(); ++i)
            if (pane->FileList.GetItem(i)->FileName.endsWith(QStringLiteral("/two.tsb")))
                row = i;
        ASSERT_GE(row, 0);
        EXPECT_FALSE(pane->RenameEntry(row, QStringLiteral("one")));
        program->Finish();
        program.reset();

        ASSERT_FALSE(env.Prompts->Messages.isEmpty());
        const QString shown = env.Prompts->Messages.last();
        const QStringList lines = LogLines(log);
        // The running program may log other lines too, so the expected one is searched for rather
        // than taken by position.
        const auto logged = std::find_if(lines.begin(), lines.end(), [&](const QString &line) {
            return line.endsWith(QStringLiteral(" critical tessaly.app: Error shown by TFormLocal (") +
                                 QApplication::applicationName() + QStringLiteral("): ") + shown);
        });
        EXPECT_NE(logged, lines.end()) << lines.join(u'\n').toStdString();
    }
    // The settings object outlives the program, so what this run stored in it is cleared before
    // another test uses it.
    Settings().AutoSave = false;
    Settings().Clear();
    QLocale::setDefault(QLocale::c());
}

} // namespace DiagnosticsTest
