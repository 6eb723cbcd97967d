#pragma once
// A copy, move or delete of files and folders started by a command of the
// main window: the steps run on a TThreadFolderTree while the please-wait
// window says what is being done and offers Cancel; the replace questions
// are asked through the prompt service on the main thread. OnFinished runs
// on the main thread once the thread has ended, whatever happened, so the
// caller always restores what it stopped (the folder watchers).
#include "core/folders/UnitThreadFolderTree.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TFormPleaseWait;

class TTreeOperation : public QObject
{
    Q_OBJECT
public:
    // `pleaseWait` shows (true) or closes (false) the window, posted as
    // TFormMain::SetPleaseWait does; `form` is that window (may be null).
    TTreeOperation(std::vector<TTreeStep> steps, TFormPleaseWait *form, std::function<void(bool)> pleaseWait,
                   QObject *parent = nullptr);
    ~TTreeOperation() override;

    // Runs on the main thread after the end; the operation then goes
    // (deleteLater) unless the caller keeps it.
    std::function<void(const TTreeOperation &)> OnFinished;

    void Start();
    // The please-wait window's Cancel: the work stops before the next file.
    void Cancel();
    bool Running() const { return FThread != nullptr; }

    const std::vector<TTreeStep> &Steps() const { return FSteps; }
    // What ended the work early; empty when every step ran.
    QString ErrorMessage() const { return FError; }
    bool Cancelled() const { return FCancelled; }
    int StepsDone() const { return FStepsDone; }

private:
    void Finished();
    QString ProgressText(const QString &path) const;

    std::vector<TTreeStep> FSteps;
    QPointer<TFormPleaseWait> FForm;
    std::function<void(bool)> FPleaseWait;
    std::unique_ptr<TThreadFolderTree> FThread;
    QString FError;
    bool FCancelled = false;
    int FStepsDone = 0;
};
