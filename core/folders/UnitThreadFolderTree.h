#pragma once
// Copies, moves and deletes of files and folder trees (UnitFolderTree.h)
// on a thread of their own, so that the window stays live while thousands
// of files go: the replace questions are asked on the main thread, progress
// is told there, and Terminate (the user's Cancel) stops the work before
// the next file. What was done before a failure or a Cancel stays done.
//
//   auto thread = std::make_unique<TThreadFolderTree>(steps);
//   thread->OnQuestion = [](const TTreeQuestion &q) { return AskTreeConfirmation(q); };
//   thread->OnTerminate = [](TVostThread *) { ... read ErrorMessage() ... };
//   thread->Start();
#include "core/folders/UnitFolderTree.h"
#include "platform/UnitVostThread.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct TTreeStep
{
    enum TKind { Copy, Move, Delete };
    TKind Kind = Copy;
    QString Source;      // a file or a folder, without trailing '/'
    QString Destination; // copies and moves: the new path of Source
};

class TThreadFolderTree : public TVostThread
{
public:
    explicit TThreadFolderTree(std::vector<TTreeStep> steps);
    ~TThreadFolderTree() override;

    // Asked on the main thread before anything is replaced; one Yes to All
    // serves every step. Unset: AskTreeConfirmation.
    TTreeConfirm OnQuestion;
    // On the main thread, now and then: the file about to be handled and
    // how many of all the files came before it. The thread waits for it.
    std::function<void(const QString &path, int done, int total)> OnProgress;
    // Least time between two progress calls, in ms.
    int ProgressInterval = 100;

    const std::vector<TTreeStep> &Steps() const { return FSteps; }
    // After the end: the message of what ended the work early (a failure,
    // or "Copy of file and folders cancelled" for a Cancel); empty when
    // every step ran.
    QString ErrorMessage() const;
    bool Cancelled() const { return FCancelled.load(); }
    // Steps that ran to their end.
    int StepsDone() const { return FStepsDone.load(); }

protected:
    void Execute() override;

private:
    int CountFiles();
    void Progress(const QString &path);

    const std::vector<TTreeStep> FSteps;
    mutable std::mutex FLock;
    QString FError;
    std::atomic<bool> FCancelled{false};
    std::atomic<int> FStepsDone{0};
    int FTotal = 0;
    int FDone = 0;
    std::uint32_t FLastProgress = 0;
    bool FProgressShown = false;
};
