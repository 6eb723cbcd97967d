#pragma once
// "Archive to Zip" and "Restore from Zip": the main window chooses what to
// pack (the tree's folder or the file pane's selection) and where to
// restore; this unit asks for the ZIP file, runs the archive or restore
// thread with the please-wait window, its progress and Cancel, asks before
// a restore replaces a file (Yes, No, Yes to All, No to All, Cancel) and,
// once the thread has ended, tells the user what failed or was left out: a
// restore never writes outside the chosen folder, and archives never read
// through links to files. At most one archive and one restore thread run;
// "LastArchive" remembers the last ZIP file of either.
//
//   TArchiveRestore &zip = ...;                   // one per window
//   zip.ArchiveToZip(entries, baseFolder);        // entries: files and folders to pack
//   zip.RestoreFromZip(destFolder);
#include "app/commands/UnitCommandRun.h"
#include "core/archive/UnitThreadZip.h"

#include <QObject>
#include <QStringList>

#include <functional>

class TFileList;
class TThreadArchive;
class TThreadRestore;

struct TZipRunResult
{
    bool Restore = false;
    QString ZipFileName;
    QString Folder; // the base folder of an archive, the destination of a restore
    TZipThreadResult Result = TZipThreadResult::Running;
    QString ErrorText;
    QStringList Skipped; // links left out of an archive; entries a restore refused
};

class TArchiveRestore : public QObject
{
    Q_OBJECT
public:
    explicit TArchiveRestore(const TCommandContext &context, QObject *parent = nullptr);
    // Stops a running thread and waits for it.
    ~TArchiveRestore() override;

    // Runs on the main thread after a thread ended (also by Cancel), the
    // please-wait window closed and what failed or was left out was shown.
    std::function<void(const TZipRunResult &)> OnFinished;

    // Every entry (files and sub-folders) of a folder, for archiving it.
    static void FolderEntries(const QString &folder, TFileList &entries);

    // Asks for the ZIP file (and whether to replace it), then packs copies
    // of `entries` with paths relative to `baseFolder`. False when the user
    // stopped before the thread started.
    bool ArchiveToZip(const TFileList &entries, const QString &baseFolder);
    // Asks for the ZIP file, then restores it into `destFolder`. False when
    // the user stopped before the thread started.
    bool RestoreFromZip(const QString &destFolder);

    // The threads' events (main thread).
    void ArchiveStatus();
    void ArchiveDone();
    void RestoreStatus();
    void RestoreDone();
    void RestoreQuery();
    // The please-wait window's Cancel: each running thread stops, is
    // waited for and released.
    void CancelArchiveRestore();

    TThreadArchive *ArchiveThread() const { return FArchive; }
    TThreadRestore *RestoreThread() const { return FRestore; }

private:
    void PreparePleaseWait();
    void Finished(TZipRunResult result);
    QString StartName() const;

    TCommandContext FContext;
    // The threads free themselves at their end; these are cleared first.
    TThreadArchive *FArchive = nullptr;
    TThreadRestore *FRestore = nullptr;
};
