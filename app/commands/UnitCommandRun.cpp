/*
 * Carries one command from start to clean-up: Start creates the thread and opens the please-wait
 * window, Cancel asks the thread to stop, and Finished collects the outcome, closes the window and
 * lets the object delete itself. A run is meant for a single Start.
 */
#include "app/commands/UnitCommandRun.h"

#include "app/dialogs/UnitFormPleaseWait.h"

TCommandRun::TCommandRun(const TCommandContext &context, QObject *parent)
    : QObject(parent), FForm(context.PleaseWaitForm), FPleaseWait(context.SetPleaseWait), FProgress(context.Progress)
{
}

TCommandRun::~TCommandRun()
{
    if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
        if (FForm)
            FForm->OnCancel = nullptr;
    }
}

void TCommandRun::Start(TThreadCommand::TWork work, const QString &firstText)
{
    FThread = std::make_unique<TThreadCommand>(std::move(work));
    FThread->OnProgress = [this](const QString &text, int percent) {
        if (FForm)
            FForm->SetProgress(text, percent);
        if (FProgress)
            FProgress(text, percent);
    };
    // After the thread's end, outside its own call: it is then waited for and freed.
    FThread->OnTerminate = [this](TVostThread *) {
        // Posted rather than called, because Finished destroys the thread that is still raising
        // this event.
        QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
    };
    if (FForm) {
        FForm->OnCancel = [this] { Cancel(); };
        FForm->SetProgress(firstText, 0);
    }
    if (FPleaseWait)
        FPleaseWait(true);
    FThread->Start();
}

void TCommandRun::Cancel()
{
    if (FThread) {
        // Records the request only; the work may still complete, so callers also check what was
        // achieved.
        FCancelled = true;
        FThread->Terminate();
    }
}

void TCommandRun::Finished()
{
    if (!FThread)
        return;
    FThread->WaitFor();
    FError = FThread->ErrorText();
    // Released before OnFinished, so Running() is already false there.
    FThread.reset();
    if (FForm)
        FForm->OnCancel = nullptr;
    if (FPleaseWait)
        FPleaseWait(false);
    if (OnFinished)
        OnFinished(*this);
    // Deferred, so the object outlives the callback that was just using it.
    deleteLater();
}
