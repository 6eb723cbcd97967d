/*
 * Unpacks a ZIP file on a worker thread. Execute gives the zipper a callback leading to Overwrite,
 * which asks the main thread through OnQuery and turns Answer into the replace and goOn flags.
 */
#include "core/archive/UnitThreadRestore.h"

#include "core/archive/UnitZippit.h"

TThreadRestore::TThreadRestore(const QString &zipFileName, const QString &destFolder)
    : TThreadZip(zipFileName), DestFolder(destFolder)
{
}

TThreadRestore::~TThreadRestore()
{
    TerminateAndWait();
}

void TThreadRestore::Overwrite(TZipFile *, const QString &name, bool &replace, bool &goOn)
{
    if (Terminated()) {
        replace = false;
        goOn = false;
        return;
    }
    // An answer still held from an earlier file skips the question. Synchronize returns after
    // OnQuery has run, so Answer can be read without a lock.
    if (Answer == AnswerNone && OnQuery) {
        Synchronize([this, &name] {
            CurrentFile = name;
            OnQuery();
        });
    }
    switch (Answer) {
    case AnswerYes:
        replace = true;
        // Resetting makes the next existing file ask again; the two ToAll answers stay set.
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
    Run(SRestoringFile, [this](TZippit &zip) {
        zip.OnOverwrite = [this](TZipFile *sender, const QString &name, bool &replace, bool &goOn) {
            Overwrite(sender, name, replace, goOn);
        };
        return !Terminated() && zip.ExtractAll(ZipFileName, DestFolder);
    });
}
