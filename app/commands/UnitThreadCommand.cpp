/*
 * Runs the work it is given on its own thread, passes progress through Synchronize and keeps a
 * raised error's text under a lock.
 */
#include "app/commands/UnitThreadCommand.h"

#include "app/shell/UnitLogApp.h"

TThreadCommand::TThreadCommand(TWork work) : FWork(std::move(work)) {}

TThreadCommand::~TThreadCommand()
{
    // Must happen here, while FWork, FMutex and OnProgress still exist for the running work.
    TerminateAndWait();
}

void TThreadCommand::Progress(const QString &text, int percent)
{
    if (OnProgress)
        Synchronize([this, text, percent] { OnProgress(text, percent); });
}

QString TThreadCommand::ErrorText() const
{
    std::lock_guard lock(FMutex);
    return FErrorText;
}

void TThreadCommand::Execute()
{
    try {
        FWork(*this);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "Command stopped:" << e.what();
        std::lock_guard lock(FMutex);
        FErrorText = QString::fromUtf8(e.what());
    }
}
