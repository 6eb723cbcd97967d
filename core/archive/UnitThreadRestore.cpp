#include "core/archive/UnitThreadRestore.h"
#include "core/UnitLogCore.h"

#include "core/UnitBatchTypes.h"
#include "core/archive/UnitZippit.h"

#include <QFileInfo>

TThreadRestore::TThreadRestore(const QString &zipFileName, const QString &destFolder)
    : ZipFileName(zipFileName), DestFolder(destFolder)
{
    SetFreeOnTerminate(true);
}

TThreadRestore::~TThreadRestore()
{
    TerminateAndWait();
}

QString TThreadRestore::StatusText() const
{
    std::lock_guard lock(FMutex);
    return FStatusText;
}

QString TThreadRestore::ErrorText() const
{
    std::lock_guard lock(FMutex);
    return FErrorText;
}

QStringList TThreadRestore::SkippedEntries() const
{
    std::lock_guard lock(FMutex);
    return FSkipped;
}

void TThreadRestore::ShowStatus(const QString &text)
{
    {
        std::lock_guard lock(FMutex);
        FStatusText = text;
    }
    if (OnStatus)
        Synchronize([this] { OnStatus(); });
}

void TThreadRestore::Progress(TZipFile *, int index, bool &goOn, const QString &name, int total)
{
    const int percent = ZipProgressPercent(index, total);
    if (percent < 0 || percent == LastPercent)
        return;
    LastPercent = percent;
    goOn = !Terminated();
    if (goOn)
        ShowStatus(BatchText(SRestoringFile, {ZipEntryFileName(name)}));
}

void TThreadRestore::Overwrite(TZipFile *, const QString &name, bool &replace, bool &goOn)
{
    if (Terminated()) {
        replace = false;
        goOn = false;
        return;
    }
    if (Answer == AnswerNone && OnQuery) {
        Synchronize([this, &name] {
            CurrentFile = name;
            OnQuery();
        });
    }
    switch (Answer) {
    case AnswerYes:
        replace = true;
        Answer = AnswerNone;
        break;
    case AnswerYesToAll:
        replace = true;
        break;
    case AnswerNoToAll:
        replace = false;
        break;
    case AnswerNo:
        replace = false;
        Answer = AnswerNone;
        break;
    case AnswerCancel:
        replace = false;
        goOn = false;
        break;
    default: // no receiver, or no answer given
        replace = true;
        break;
    }
}

void TThreadRestore::Execute()
{
    try {
        TZippit zip;
        zip.OnProgress = [this](TZipFile *sender, int index, bool &goOn, const QString &name, int total) {
            Progress(sender, index, goOn, name, total);
        };
        zip.OnOverwrite = [this](TZipFile *sender, const QString &name, bool &replace, bool &goOn) {
            Overwrite(sender, name, replace, goOn);
        };
        ShowStatus(LoadResString(SPleaseWait));
        const bool done = !Terminated() && zip.ExtractAll(ZipFileName, DestFolder);
        {
            std::lock_guard lock(FMutex);
            FSkipped = zip.SkippedEntries();
        }
        FResult = done ? TZipThreadResult::Completed : TZipThreadResult::Stopped;
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Archive thread failed:" << e.what();
        {
            std::lock_guard lock(FMutex);
            FErrorText = QString::fromUtf8(e.what());
        }
        FResult = TZipThreadResult::Failed;
    }
}
