#pragma once
// The worker of a command that would hold the window up: the command's work
// runs on this thread and reports progress texts to the main thread, where
// the please-wait window shows them. Terminate asks the work to stop at its
// next step (Cancel); what the work raises becomes ErrorText.
//
//   auto thread = std::make_unique<TThreadCommand>([](TThreadCommand &t) {
//       for (...) { if (t.Terminated()) return; t.Progress(text, percent); ... }
//   });
//   thread->OnProgress = [&](const QString &text, int percent) { pleaseWait->SetProgress(text, percent); };
//   thread->OnTerminate = ...;   // then WaitFor and free it
//   thread->Start();
#include "platform/UnitVostThread.h"

#include <QString>

#include <functional>
#include <mutex>

class TThreadCommand : public TVostThread
{
public:
    using TWork = std::function<void(TThreadCommand &thread)>;
    explicit TThreadCommand(TWork work);
    ~TThreadCommand() override;

    // On the main thread: a text and a percentage (below 0: no bar).
    std::function<void(const QString &text, int percent)> OnProgress;
    // Called by the work: hands a step to OnProgress and waits for it.
    void Progress(const QString &text, int percent);

    // The message of what the work raised; empty when it ended normally.
    QString ErrorText() const;

protected:
    void Execute() override;

private:
    TWork FWork;
    mutable std::mutex FMutex;
    QString FErrorText;
};
