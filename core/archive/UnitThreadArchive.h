#pragma once
// Archives the chosen files and folders into a ZIP file in the background
// (folder caches left out, links to files left out and listed in
// SkippedEntries()), reporting progress texts to the main thread.
//
// Created suspended and self-freeing; the owner sets the events, starts it
// and learns of its end through OnTerminate, where Result() and ErrorText()
// tell how it went. A failed or stopped archive leaves an earlier file of
// that name as it was.
#include "core/files/UnitFileList.h"
#include "core/archive/UnitThreadZip.h"

#include <QString>

class TThreadArchive : public TThreadZip
{
public:
    TThreadArchive(const QString &zipFileName, const TFileList &fileList, const QString &baseFolder);
    ~TThreadArchive() override;

    const QString BaseFolder;

protected:
    void Execute() override;

private:
    TFileList FFileList;
};
