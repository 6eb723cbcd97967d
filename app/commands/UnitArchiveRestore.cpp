/*
 * Runs the archive and restore threads on behalf of one window. ArchiveToZip and RestoreFromZip
 * ask for the file, open the please-wait window, hook up the thread's events and start it. While
 * it works, its events come back here to move the progress bar or to ask about a file. At its end
 * ArchiveDone or RestoreDone copies the outcome into a TZipRunResult and clears the pointer, and
 * Finished closes the window and posts the messages. A null FArchive or FRestore means that no
 * such thread is running, which the handlers test first.
 */
#include "app/commands/UnitArchiveRestore.h"

#include "app/commands/UnitCommandTexts.h"
#include "app/commands/UnitFileFilter.h"
#include "app/dialogs/UnitFormPleaseWait.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "core/archive/UnitThreadArchive.h"
#include "core/archive/UnitThreadRestore.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"
#include "platform/UnitFormat.h"

#include <QDir>
#include <QFileInfo>

namespace ArchiveRestoreImpl {

// A self-freeing thread stopped early: it no longer frees itself, is asked
// to terminate, waited for (its end event runs meanwhile) and released.
template <class T>
void StopThread(T *&thread)
{
    // Kept in a local, because `thread` refers to FArchive or FRestore, and the end event that
    // runs during the wait sets that member to null. The delete below still needs the address.
    T *running = thread;
    if (!running)
        return;
    // Has to precede Terminate: a thread that still freed itself could be gone before WaitFor and
    // the delete touch it.
    running->SetFreeOnTerminate(false);
    running->Terminate();
    running->WaitFor();
    thread = nullptr;
    delete running;
}

QString LastArchive()
{
    return Settings().GetSetting(QStringLiteral("LastArchive"))->GetAsString();
}

} // namespace ArchiveRestoreImpl

using namespace ArchiveRestoreImpl;

TArchiveRestore::TArchiveRestore(const TCommandContext &context, QObject *parent)
    : QObject(parent), FContext(context)
{
}

TArchiveRestore::~TArchiveRestore()
{
    // Stopping the threads below runs their end events, which still close the please-wait window.
    // The report they post to this object is dropped by Qt once the object is destroyed, so no
    // message box follows.
    OnFinished = nullptr;
    StopThread(FArchive);
    StopThread(FRestore);
}

// Lists one level of the folder and appends to `entries` without clearing it. Hidden and system
// entries are included, so they are not silently missing from an archive.
void TArchiveRestore::FolderEntries(const QString &folder, TFileList &entries)
{
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                   QDir::System, QDir::Name | QDir::DirsFirst)) {
        TFileItem *item = entries.Add();
        // A real folder is marked by a trailing slash, "/data/Site" becoming "/data/Site/". A link
        // to a folder keeps its plain path and is typed as a file, so it is not taken for a folder
        // to descend into.
        item->FileName = info.isDir() && !info.isSymLink() ? info.filePath() + u'/' : info.filePath();
        item->FileType = FileTypeOf(info.isDir() && !info.isSymLink(), info.fileName());
    }
}

// Offers the last ZIP file again if its folder still exists; the file itself may be gone. With
// "/a/b/x.zip" remembered, only "/a/b" is checked. An empty result leaves the dialog without a
// suggestion.
QString TArchiveRestore::StartName() const
{
    const QString last = LastArchive();
    return !last.isEmpty() && QFileInfo(QFileInfo(last).absolutePath()).isDir() ? last : QString();
}

void TArchiveRestore::PreparePleaseWait()
{
    if (TFormPleaseWait *form = FContext.PleaseWaitForm) {
        form->OnCancel = [this] { CancelArchiveRestore(); };
        form->SetProgress(LoadResString(SZipPleaseWait), 0);
    }
    if (FContext.SetPleaseWait)
        FContext.SetPleaseWait(true);
}

bool TArchiveRestore::ArchiveToZip(const TFileList &entries, const QString &baseFolder)
{
    QString zip = Prompts().SaveFileName(FContext.Window, LoadResString(SArchiveTitle), StartName(),
                                         QtFileFilter(LoadResString(SZipFilter)), QStringLiteral("zip"));
    if (zip.isEmpty())
        return false;
    // Settled before the existence test, so the replace question is about the name that will
    // really be written.
    zip = WithDefaultExtension(zip, QStringLiteral("zip"));
    // Closing the box counts as No, since anything but Yes returns before a thread exists.
    if (QFileInfo::exists(zip) &&
        Prompts().Message(FContext.Window, LoadResString(SReplaceExistingFile), QString(),
                          QMessageBox::Yes | QMessageBox::No, TPromptKind::Question) != QMessageBox::Yes)
        return false;
    PreparePleaseWait();
    StopThread(FArchive);
    auto thread = std::make_unique<TThreadArchive>(zip, entries, baseFolder);
    thread->OnStatus = [this] { ArchiveStatus(); };
    thread->OnTerminate = [this](TVostThread *) { ArchiveDone(); };
    // The member is set before Start, because ArchiveStatus and ArchiveDone ignore events while it
    // is null.
    FArchive = thread.release(); // frees itself at its end
    FArchive->Start();
    // Stored after the start, so a dialog that was cancelled leaves the remembered name alone.
    Settings().GetSetting(QStringLiteral("LastArchive"))->SetAsString(zip);
    return true;
}

// Asks nothing about existing files up front; that happens file by file during the run, through
// RestoreQuery.
bool TArchiveRestore::RestoreFromZip(const QString &destFolder)
{
    const QString zip = Prompts().OpenFileName(FContext.Window, LoadResString(SRestoreTitle), StartName(),
                                               QtFileFilter(LoadResString(SZipFilter)));
    if (zip.isEmpty())
        return false;
    PreparePleaseWait();
    StopThread(FRestore);
    auto thread = std::make_unique<TThreadRestore>(zip, destFolder);
    thread->OnStatus = [this] { RestoreStatus(); };
    thread->OnQuery = [this] { RestoreQuery(); };
    thread->OnTerminate = [this](TVostThread *) { RestoreDone(); };
    FRestore = thread.release();
    FRestore->Start();
    Settings().GetSetting(QStringLiteral("LastArchive"))->SetAsString(zip);
    return true;
}

void TArchiveRestore::ArchiveStatus()
{
    if (FArchive && FContext.PleaseWaitForm)
        FContext.PleaseWaitForm->SetProgress(FArchive->StatusText(), FArchive->LastPercent);
}

void TArchiveRestore::RestoreStatus()
{
    if (FRestore && FContext.PleaseWaitForm)
        FContext.PleaseWaitForm->SetProgress(FRestore->StatusText(), FRestore->LastPercent);
}

// Puts the question for the thread's current file and stores the reply in the thread object
// itself. The two "to All" answers are passed on as they are; no memory of them is kept here.
void TArchiveRestore::RestoreQuery()
{
    if (!FRestore)
        return;
    const QString text =
        FormatText(LoadResString(SRestoreReplaceQuestion), {ZipEntryFileName(FRestore->CurrentFile)});
    const auto answer = Prompts().Message(FContext.Window, text, QString(),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel |
                                              QMessageBox::NoToAll | QMessageBox::YesToAll,
                                          TPromptKind::Question);
    switch (answer) {
    case QMessageBox::Yes: FRestore->Answer = TThreadRestore::AnswerYes; break;
    case QMessageBox::YesToAll: FRestore->Answer = TThreadRestore::AnswerYesToAll; break;
    case QMessageBox::NoToAll: FRestore->Answer = TThreadRestore::AnswerNoToAll; break;
    case QMessageBox::No: FRestore->Answer = TThreadRestore::AnswerNo; break;
    default: FRestore->Answer = TThreadRestore::AnswerCancel; break; // Cancel, or the box closed
    }
}

// Everything the report needs is copied while the thread object still exists. The pointer is
// cleared before Finished is called, because Finished decides by the two pointers whether other
// work is still going on.
void TArchiveRestore::ArchiveDone()
{
    if (!FArchive)
        return;
    TZipRunResult result;
    result.ZipFileName = FArchive->ZipFileName;
    result.Folder = FArchive->BaseFolder;
    result.Result = FArchive->Result();
    result.ErrorText = FArchive->ErrorText();
    result.Skipped = FArchive->SkippedEntries();
    FArchive = nullptr; // it frees itself
    Finished(std::move(result));
}

void TArchiveRestore::RestoreDone()
{
    if (!FRestore)
        return;
    TZipRunResult result;
    result.Restore = true;
    result.ZipFileName = FRestore->ZipFileName;
    result.Folder = FRestore->DestFolder;
    result.Result = FRestore->Result();
    result.ErrorText = FRestore->ErrorText();
    result.Skipped = FRestore->SkippedEntries();
    FRestore = nullptr;
    Finished(std::move(result));
}

void TArchiveRestore::Finished(TZipRunResult result)
{
    // An archive and a restore share one please-wait window. If one ends while the other still
    // runs, the window and its Cancel stay in place for the other.
    if (!FArchive && !FRestore) {
        if (FContext.PleaseWaitForm)
            FContext.PleaseWaitForm->OnCancel = nullptr;
        if (FContext.SetPleaseWait)
            FContext.SetPleaseWait(false);
    }
    // Told once the thread's own end is over (it waits for this call).
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
            // Only a failure brings up the error box. The list of skipped entries below is shown
            // for any outcome, so a successful run can still end with a warning.
            if (result.Result == TZipThreadResult::Failed) {
                const TResStringRec &text = result.Restore ? SRestoreFailed : SArchiveFailed;
                Prompts().Message(FContext.Window,
                                  FormatText(LoadResString(text), {result.ZipFileName, result.ErrorText}), QString(),
                                  QMessageBox::Ok, TPromptKind::Error);
            }
            if (!result.Skipped.isEmpty()) {
                const QString head = result.Restore
                                         ? FormatText(LoadResString(SRestoreLeftOut), {result.Folder})
                                         : LoadResString(SArchiveLeftOut);
                Prompts().Message(FContext.Window, head + QStringLiteral("\r\n") + result.Skipped.join(QStringLiteral("\r\n")),
                                  QString(), QMessageBox::Ok, TPromptKind::Warning);
            }
            // Comes last, after the user has closed the boxes above.
            if (OnFinished)
                OnFinished(result);
        },
        Qt::QueuedConnection);
}

// Blocks until both threads have ended. Their end events run inside the waits, so each stopped
// thread still gets its own report.
void TArchiveRestore::CancelArchiveRestore()
{
    StopThread(FArchive);
    StopThread(FRestore);
}
