/*
 * Runs a list of tree steps on a thread and ties it to the please-wait window. Start wires the
 * callbacks, opens the window and starts the thread; the thread's end queues Finished, which
 * collects the results, closes the window, calls OnFinished and schedules deletion.
 */
#include "app/commands/UnitTreeOperation.h"

#include "app/dialogs/UnitFormPleaseWait.h"
#include "app/shell/UnitActionTexts.h"
#include "platform/UnitFormat.h"

#include <QFileInfo>

TTreeOperation::TTreeOperation(std::vector<TTreeStep> steps, TFormPleaseWait *form,
                               std::function<void(bool)> pleaseWait, QObject *parent)
    : QObject(parent), FSteps(std::move(steps)), FForm(form), FPleaseWait(std::move(pleaseWait))
{
}

TTreeOperation::~TTreeOperation()
{
    // Destroyed while running: the work is stopped and waited for, since its callbacks use this
    // object. OnFinished is not called on this path.
    if (FThread) {
        FThread->Terminate();
        FThread->WaitFor();
    }
    if (FForm && FThread)
        FForm->OnCancel = nullptr;
}

QString TTreeOperation::ProgressText(const QString &path) const
{
    // The first step's kind words the whole operation; an empty list reads as copying.
    const TResStringRec *text = &SCopyingFiles;
    if (!FSteps.empty() && FSteps.front().Kind == TTreeStep::Move)
        text = &SMovingFiles;
    else if (!FSteps.empty() && FSteps.front().Kind == TTreeStep::Delete)
        text = &SDeletingFiles;
    return FormatText(LoadResString(*text), {QFileInfo(path).fileName()});
}

void TTreeOperation::Start()
{
    FThread = std::make_unique<TThreadFolderTree>(FSteps);
    FThread->OnProgress = [this](const QString &path, int done, int total) {
        // Whole percent, rounded down: 3 of 8 gives 37. An unknown total gives -1.
        if (FForm)
            FForm->SetProgress(ProgressText(path), total > 0 ? done * 100 / total : -1);
    };
    // After the thread's end, outside its own call: it is then waited for and freed.
    FThread->OnTerminate = [this](TVostThread *) {
        QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
    };
    if (FForm) {
        FForm->OnCancel = [this] { Cancel(); };
        FForm->SetProgress(ProgressText(FSteps.empty() ? QString() : FSteps.front().Source), 0);
    }
    if (FPleaseWait)
        FPleaseWait(true);
    FThread->Start();
}

void TTreeOperation::Cancel()
{
    if (FThread)
        FThread->Terminate();
}

void TTreeOperation::Finished()
{
    if (!FThread)
        return;
    FThread->WaitFor();
    // Results are copied out before the thread is freed, so OnFinished can read them while Running
    // is already false.
    FError = FThread->ErrorMessage();
    FCancelled = FThread->Cancelled();
    FStepsDone = FThread->StepsDone();
    FThread.reset();
    if (FForm)
        FForm->OnCancel = nullptr;
    if (FPleaseWait)
        FPleaseWait(false);
    if (OnFinished)
        OnFinished(*this);
    deleteLater();
}
