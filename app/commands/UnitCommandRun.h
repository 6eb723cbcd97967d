#pragma once
// One run of a command's work on a TThreadCommand while the please-wait
// window shows its progress and offers Cancel. The window is requested
// through a callback (TFormMain::SetPleaseWait, posted, so a run that ends
// first leaves no window open) and closed at the end whatever happened;
// OnFinished then runs on the main thread with how it went.
//
//   auto *run = new TCommandRun(context, parent);
//   run->OnFinished = [](const TCommandRun &r) { if (!r.ErrorText().isEmpty()) ... };
//   run->Start(work, firstText);   // the run deletes itself (deleteLater) after OnFinished
#include "app/commands/UnitThreadCommand.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;
class TFormPleaseWait;

// What a command needs of the window it runs for.
struct TCommandContext
{
    QWidget *Window = nullptr;               // parent of its dialogs
    TFormPleaseWait *PleaseWaitForm = nullptr;
    std::function<void(bool)> SetPleaseWait; // TFormMain::SetPleaseWait
    // Told each step too, after the please-wait window (on the main thread,
    // while the work waits): for callers that show progress elsewhere.
    std::function<void(const QString &text, int percent)> Progress;
};

class TCommandRun : public QObject
{
    Q_OBJECT
public:
    explicit TCommandRun(const TCommandContext &context, QObject *parent = nullptr);
    // Stops the work and waits for it.
    ~TCommandRun() override;

    std::function<void(const TCommandRun &run)> OnFinished;

    void Start(TThreadCommand::TWork work, const QString &firstText);
    // The please-wait window's Cancel: the work stops at its next step.
    void Cancel();
    bool Running() const { return FThread != nullptr; }

    bool Cancelled() const { return FCancelled; }
    // What the work raised; empty when it ended normally or was cancelled.
    QString ErrorText() const { return FError; }

private:
    void Finished();

    QPointer<TFormPleaseWait> FForm;
    std::function<void(bool)> FPleaseWait;
    std::function<void(const QString &, int)> FProgress;
    std::unique_ptr<TThreadCommand> FThread;
    bool FCancelled = false;
    QString FError;
};
