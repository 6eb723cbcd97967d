#pragma once
// The background batch saver. Producers (download threads in live-reading
// or logging mode) build the new content of a linked batch file in memory and
// queue a copy; this one thread writes the newest queued copy of each file
// and drops the older ones, so a burst of readings costs one write and no
// producer waits for the disk.
//
// Locks: Queue and Saved each have their own; nobody holds both, and none is
// held while a file is written. Per path, one update lock makes a producer's
// take-append-queue a single step (two gauges linked to one file keep each
// other's readings), and one write lock keeps a write and a deletion of the
// same path apart (a write in progress never brings back a deleted file).
// Order: update lock, write lock, then Queue or Saved. The gauge list's lock
// is never held while any of these is taken.
#include "core/UnitCoreTimings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/files/UnitFileList.h"
#include "platform/UnitVostThread.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

class TThreadBatchSave : public TVostThread
{
public:
    // Created suspended, one step below normal priority. timings: the
    // saver's pause (ThreadBatchSave) and its waits for busy files (GmXml).
    explicit TThreadBatchSave(const TCoreTimings &timings = {});
    ~TThreadBatchSave() override;

    // Copies waiting to be written, newest last. Fully loaded entries only.
    TFileList Queue;
    // Per file the saver handled, the copy it handled last.
    TFileList Saved;

    // Queues a deep copy of a fully loaded item.
    void QueueCopy(const TFileItem &item);

    // Single-batch producers: appends one live reading to the linked file at
    // path, starting from its newest queued copy, else the file on disk, and
    // queues the result; all of it as one step per path. Nothing happens
    // (False) when the file does not exist or cannot be read.
    bool AppendLiveReading(const QString &path, double value, TReadingTypeSet readingType,
                           const QString &sideTag, TDateTime now);

    // The climate logger: brings `own` up to the newest content of path (its
    // newest queued copy, else the saver's last saved copy, then the disk
    // when the disk's time or size differ from what the saver last wrote
    // there, i.e. when it was written elsewhere), lets `append` change it and, when
    // that returns True, queues a copy; as one step per path. False when the
    // file does not exist or cannot be read.
    bool UpdateLoggerFile(const QString &path, TFileItem &own, const std::function<bool(TFileItem &)> &append);

    // An edit made in a window, written at once as one step with the
    // producers of that path. `edit` gets the file's newest content (its
    // newest queued copy, else the file as it is on disk now), or null when
    // the file is gone (`problem` empty) or cannot be read whole (`problem`
    // tells why);
    // it fills `out` with what to write and returns True to write it. What
    // is written replaces every queued copy of the file (all older) and is
    // the saver's last saved copy; `out` then carries the file's new date
    // and size. Returns False when `edit` declined; what writing raises
    // passes on, the file then as it was.
    using TEditFunction = std::function<bool(const TBatchFile *newest, const QString &problem, TBatchFile &out)>;
    bool SaveEdit(const QString &path, TBatchFile &out, const TEditFunction &edit);

    // Deletes a file that may be queued: drops its queued and saved copies
    // and runs `remove` (by default removing the file) while no producer step
    // or write of that path runs. Returns what `remove` returned.
    bool DeleteFile(const QString &path, const std::function<bool()> &remove = {});

    // Moves a file that may be queued: runs `move` while no producer step or
    // write of either path runs. When it returns True, the queued and saved
    // copies of `from` belong to `to` from then on, and those of `to` (a
    // replaced file) are dropped. Returns what `move` returned.
    bool MoveFile(const QString &from, const QString &to, const std::function<bool()> &move);

    // Test seam: runs on the saver thread after a copy was taken from the
    // queue and before it is written, with no lock held.
    std::function<void(const QString &)> OnTaken;
    // Test seam: runs on the saver thread once the write lock of the taken
    // copy's path is held, before the copy is written.
    std::function<void(const QString &)> OnWriting;
    // Test seam: runs on the saver thread once the taken copy is written (or
    // its write failed) and recorded among the saved copies, before the
    // queued copies it covers are dropped; the write lock of its path is held.
    std::function<void(const QString &)> OnRecorded;

    // One cycle: writes the newest queued copy of one file. False when the
    // queue was empty.
    bool Cycle();

protected:
    void Execute() override;

private:
    static constexpr std::size_t StripeCount = 64;
    std::mutex &UpdateLock(const QString &path);
    std::mutex &WriteLock(const QString &path);
    // The newest queued or saved copy of path into `into`; False when none.
    bool TakeNewestCopy(const QString &path, TFileItem &into, bool alsoSaved);

    const TThreadBatchSaveTimings FTimings;
    const TGmXmlTimings FFiles;
    std::array<std::mutex, StripeCount> FUpdateLocks;
    std::array<std::mutex, StripeCount> FWriteLocks;
};

// The program's one saver (none until the main window makes it).
TThreadBatchSave *BatchSaver();
void SetBatchSaver(TThreadBatchSave *saver);
