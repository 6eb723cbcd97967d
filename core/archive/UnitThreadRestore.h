#pragma once
// Restores a ZIP file into a folder in the background, asking the main
// thread before an existing file is replaced.
//
// Created suspended and self-freeing, like the archive thread. Result() and
// ErrorText() tell how it ended: a file that is not a ZIP archive, a damaged
// archive or one with entries it cannot read ends Failed, never Completed.
// Entries whose names would leave the destination are left out and listed
// in SkippedEntries().
#include "core/archive/UnitThreadZip.h"

#include <QStringList>

class TThreadRestore : public TThreadZip
{
public:
    // The answers of the overwrite question.
    enum : std::uint8_t { AnswerNone = 0, AnswerYes, AnswerYesToAll, AnswerNoToAll, AnswerNo, AnswerCancel };

    TThreadRestore(const QString &zipFileName, const QString &destFolder);
    ~TThreadRestore() override;

    // On the main thread when an existing file would be replaced: the
    // receiver reads CurrentFile and sets Answer.
    std::function<void()> OnQuery;

    // Shared with the main thread only during OnQuery.
    QString CurrentFile;
    std::uint8_t Answer = AnswerNone;

    const QString DestFolder;

protected:
    void Execute() override;

private:
    void Overwrite(TZipFile *sender, const QString &name, bool &replace, bool &goOn);
};
