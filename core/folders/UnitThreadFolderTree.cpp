/*
 * Runs a list of copy, move and delete steps on a worker thread, in the order given. Execute
 * counts the files for the progress total, then hands each step to the tree functions with two
 * callbacks: one asks its question on the main thread, the other is Progress. Progress is also
 * where a Cancel takes hold, by raising ETreeCancelled out of the walk. Execute keeps the message
 * of what ended the run under FLock, where ErrorMessage reads it.
 */
#include "core/folders/UnitThreadFolderTree.h"

#include "core/text/UnitPerformance.h"
#include "platform/UnitTickCount.h"

#include <QDirIterator>
#include <QFileInfo>

TThreadFolderTree::TThreadFolderTree(std::vector<TTreeStep> steps) : FSteps(std::move(steps)) {}

TThreadFolderTree::~TThreadFolderTree()
{
    // The wait belongs here: in the base destructor it would come after FSteps, FLock and the
    // callbacks are gone.
    TerminateAndWait();
}

QString TThreadFolderTree::ErrorMessage() const
{
    std::lock_guard lock(FLock);
    return FError;
}

// Files below the steps' sources, for the progress; links to folders are
// not entered, as the walks do not enter them.
int TThreadFolderTree::CountFiles()
{
    int count = 0;
    for (const TTreeStep &step : FSteps) {
        const QFileInfo info(step.Source);
        // isDir follows links, hence the second test. A path that does not exist also counts as
        // one.
        if (!info.isDir() || info.isSymLink()) {
            ++count;
            continue;
        }
        QDirIterator it(step.Source, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext() && !Terminated()) {
            it.next();
            ++count;
        }
    }
    return count;
}

void TThreadFolderTree::Progress(const QString &path)
{
    if (Terminated()) {
        FCancelled = true;
        throw ETreeCancelled(LoadResStringCached(SCopyCancelled));
    }
    const std::uint32_t now = GetTickCount32();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x50 is 96
    // ms, so at an interval of 100 nothing is shown yet.
    if (OnProgress && (!FProgressShown || now - FLastProgress >= std::uint32_t(ProgressInterval))) {
        FProgressShown = true;
        FLastProgress = now;
        const int done = FDone;
        Synchronize([this, &path, done] { OnProgress(path, done, FTotal); });
    }
    ++FDone;
}

void TThreadFolderTree::Execute()
{
    FTotal = CountFiles();
    bool yesToAll = false;
    const TTreeConfirm confirm = [this](const TTreeQuestion &question) {
        TTreeAnswer answer = TTreeAnswer::Cancel;
        Synchronize([&] { answer = OnQuestion ? OnQuestion(question) : AskTreeConfirmation(question); });
        return answer;
    };
    const TTreeProgress progress = [this](const QString &path) { Progress(path); };
    try {
        for (const TTreeStep &step : FSteps) {
            if (Terminated()) {
                FCancelled = true;
                throw ETreeCancelled(LoadResStringCached(SCopyCancelled));
            }
            switch (step.Kind) {
            case TTreeStep::Copy:
                CopyTree(step.Source, step.Destination, yesToAll, QStringLiteral("*.*"), confirm, progress);
                break;
            case TTreeStep::Move:
                MoveTree(step.Source, step.Destination, yesToAll, QStringLiteral("*.*"), confirm, progress);
                break;
            case TTreeStep::Delete:
                DeleteTree(step.Source, QStringLiteral("*.*"), progress);
                break;
            }
            ++FStepsDone;
        }
    } catch (const ETreeCancelled &e) {
        FCancelled = true;
        std::lock_guard lock(FLock);
        FError = e.Message();
    } catch (const Exception &e) {
        std::lock_guard lock(FLock);
        FError = e.Message();
    } catch (const std::exception &e) {
        std::lock_guard lock(FLock);
        FError = QString::fromUtf8(e.what());
    }
}
