#include "core/files/UnitThreadBatchSave.h"
#include "core/UnitLogCore.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitPerformance.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace ThreadBatchSaveImpl {

std::atomic<TThreadBatchSave *> GlobalSaver{nullptr};

// Every queued copy gets the next number: the saver finds "its" copy again by
// it, never by an address that a deleted and re-queued entry may reuse.
std::atomic<std::uint64_t> NextSerial{1};

std::uint64_t TakeSerial()
{
    return NextSerial.fetch_add(1, std::memory_order_relaxed);
}

bool FileExists(const QString &path)
{
    return FileSizeOf(path) >= 0;
}

} // namespace ThreadBatchSaveImpl

TThreadBatchSave::TThreadBatchSave(const TCoreTimings &timings)
    : FTimings(timings.ThreadBatchSave), FFiles(timings.GmXml)
{
    SetPriority(tpLower);
}

TThreadBatchSave::~TThreadBatchSave()
{
    TerminateAndWait();
}

std::mutex &TThreadBatchSave::UpdateLock(const QString &path)
{
    return FUpdateLocks[qHash(path) % StripeCount];
}

std::mutex &TThreadBatchSave::WriteLock(const QString &path)
{
    return FWriteLocks[qHash(path) % StripeCount];
}

void TThreadBatchSave::QueueCopy(const TFileItem &item)
{
    std::lock_guard guard(Queue.LockObject());
    TFileItem *entry = Queue.Add();
    entry->FileType = item.FileType;
    entry->LoadState = item.LoadState;
    entry->Assign(&item);
    entry->Serial = ThreadBatchSaveImpl::TakeSerial();
}

bool TThreadBatchSave::TakeNewestCopy(const QString &path, TFileItem &into, bool alsoSaved)
{
    {
        std::lock_guard guard(Queue.LockObject());
        const int i = Queue.LastIndexOf(path, FileTypes::Any);
        if (i >= 0) {
            into.Assign(Queue.GetItem(i));
            return true;
        }
    }
    if (!alsoSaved)
        return false;
    std::lock_guard guard(Saved.LockObject());
    const int i = Saved.LastIndexOf(path, FileTypes::Any);
    if (i < 0)
        return false;
    into.Assign(Saved.GetItem(i));
    return true;
}

bool TThreadBatchSave::AppendLiveReading(const QString &path, double value, TReadingTypeSet readingType,
                                         const QString &sideTag, TDateTime now)
{
    std::lock_guard update(UpdateLock(path));
    if (!ThreadBatchSaveImpl::FileExists(path))
        return false;
    std::unique_ptr<TBatchItem> batch;
    {
        std::lock_guard guard(Queue.LockObject());
        const int i = Queue.LastIndexOf(path, FileTypes::Any);
        if (i >= 0) {
            batch = std::make_unique<TBatchItem>();
            batch->Assign(Queue.GetItem(i)->Batch.get());
        }
    }
    if (!batch) {
        batch = std::make_unique<TBatchItem>();
        try {
            batch->LoadFromFile(path, FFiles);
        } catch (const std::exception &e) {
            qCWarning(lcCore) << "Linked batch file not read:" << path << e.what();
            return false;
        }
    }
    const int row = batch->Rows;
    batch->SetRowCount(row + 1);
    if (batch->Offset != 0) {
        value -= batch->Offset;
        readingType.Include(rtOffset);
    }
    batch->SetReadingType(row, readingType);
    batch->SetReadingSideTag(row, sideTag);
    batch->SetReading(row, value);
    batch->SetTimeStamp(row, now);
    batch->Readings = batch->CountedReadings();

    std::lock_guard guard(Queue.LockObject());
    TFileItem *entry = Queue.Add();
    entry->FileType = FileTypes::SingleBatch;
    entry->FileName = path;
    entry->LoadState = LoadStates::Loaded;
    entry->Batch = std::move(batch);
    entry->Serial = ThreadBatchSaveImpl::TakeSerial();
    return true;
}

bool TThreadBatchSave::UpdateLoggerFile(const QString &path, TFileItem &own,
                                        const std::function<bool(TFileItem &)> &append)
{
    std::lock_guard update(UpdateLock(path));
    if (!ThreadBatchSaveImpl::FileExists(path))
        return false;
    // What `own` holds of another file (the gauge was linked anew) is no
    // copy of this one, whatever the stamps say.
    const bool ownIsThisFile = own.FileName == path;
    auto takeNewest = [&] {
        if (!TakeNewestCopy(path, own, true) && !ownIsThisFile)
            own.LoadState = LoadStates::Unknown;
        own.FileName = path;
        own.FileType = FileTypeOf(false, path);
        own.Owner = nullptr;
    };
    // The disk holds nothing `own` lacks when it is what `own` was built on,
    // or what this saver wrote last: every copy queued since is built on that
    // one, also a copy taken before that write and queued after its
    // bookkeeping, which still carries the stamp of the disk before it.
    auto diskIsOurs = [&] {
        if (!own.HasChanged())
            return true;
        std::lock_guard guard(Saved.LockObject());
        const int i = Saved.LastIndexOf(path, FileTypes::Any);
        return i >= 0 && !Saved.GetItem(i)->HasChanged();
    };
    takeNewest();
    if (own.LoadState != LoadStates::Loaded || !diskIsOurs()) {
        // The disk differs from what we know: either written elsewhere, or a
        // write of ours has just ended and its bookkeeping is under way. Once
        // that is done (the write lock), the copies carry the disk's new
        // stamp, and only a change made elsewhere is read from disk.
        std::lock_guard write(WriteLock(path));
        takeNewest();
        if (own.LoadState != LoadStates::Loaded || !diskIsOurs()) {
            if (!own.Load(FFiles) || own.LoadState != LoadStates::Loaded)
                return false;
        }
    }
    if (!append(own))
        return false;
    QueueCopy(own);
    return true;
}

namespace ThreadBatchSaveImpl {

// The batches of a queued or saved copy as a batch file.
std::unique_ptr<TBatchFile> BatchFileOf(const TFileItem &item)
{
    auto file = std::make_unique<TBatchFile>();
    if (item.FileType == FileTypes::SingleBatch)
        file->Batches->Add()->Assign(item.Batch.get());
    else
        file->Batches->Assign(item.Batches());
    file->FileName = item.FileName;
    file->FileDate = item.ModifiedTime;
    file->FileSize = item.FileSize;
    file->FileCount = 1;
    return file;
}

} // namespace ThreadBatchSaveImpl

bool TThreadBatchSave::SaveEdit(const QString &path, TBatchFile &out, const TEditFunction &edit)
{
    // Both locks: no producer step and no write of this path runs meanwhile,
    // and a copy the saver has taken but not yet written is dropped with the
    // queue's copies (it is older than what is written here).
    std::lock_guard update(UpdateLock(path));
    std::lock_guard write(WriteLock(path));
    std::unique_ptr<TBatchFile> newest;
    QString problem;
    {
        TFileItem queued;
        if (TakeNewestCopy(path, queued, false))
            newest = ThreadBatchSaveImpl::BatchFileOf(queued);
    }
    if (!newest) {
        if (ThreadBatchSaveImpl::FileExists(path)) {
            try {
                auto read = std::make_unique<TBatchFile>();
                read->LoadFromFile(path);
                if (read->Batches->Count() == 0)
                    throw Exception(LoadResStringCached(SNoBatchItemAvailable));
                newest = std::move(read);
            } catch (const std::exception &e) {
                problem = QString::fromUtf8(e.what());
                qCWarning(lcCore) << "Batch file not read before an edit:" << path << e.what();
            }
        }
    }
    if (!edit(newest.get(), problem, out))
        return false;
    out.FileName = path;
    out.Save();
    {
        std::lock_guard guard(Queue.LockObject());
        Queue.DeletePath(path);
    }
    std::lock_guard guard(Saved.LockObject());
    const int i = Saved.LastIndexOf(path, FileTypes::Any);
    TFileItem *entry = i >= 0 ? Saved.GetItem(i) : Saved.Add();
    entry->FileType = FileTypeOf(false, path);
    entry->LoadState = LoadStates::Loaded;
    entry->Assign(&out);
    return true;
}

bool TThreadBatchSave::DeleteFile(const QString &path, const std::function<bool()> &remove)
{
    bool removed = false;
    {
        std::lock_guard update(UpdateLock(path));
        std::lock_guard write(WriteLock(path));
        std::lock_guard guard(Queue.LockObject());
        Queue.DeletePath(path);
        removed = remove ? remove() : QFile::remove(path);
    }
    std::lock_guard guard(Saved.LockObject());
    Saved.DeletePath(path);
    return removed;
}

namespace ThreadBatchSaveImpl {

// Two striped locks held together; one when both paths share a stripe.
class TPairLock
{
public:
    TPairLock(std::mutex &a, std::mutex &b) : FA(a), FB(&a == &b ? nullptr : &b)
    {
        if (FB)
            std::lock(FA, *FB);
        else
            FA.lock();
    }
    ~TPairLock()
    {
        FA.unlock();
        if (FB)
            FB->unlock();
    }
    TPairLock(const TPairLock &) = delete;
    TPairLock &operator=(const TPairLock &) = delete;

private:
    std::mutex &FA;
    std::mutex *FB;
};

void Retarget(TFileList &list, const QString &from, const QString &to)
{
    std::lock_guard guard(list.LockObject());
    list.DeletePath(to);
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->FileName == from)
            list.GetItem(i)->FileName = to;
}

} // namespace ThreadBatchSaveImpl

bool TThreadBatchSave::MoveFile(const QString &from, const QString &to, const std::function<bool()> &move)
{
    ThreadBatchSaveImpl::TPairLock update(UpdateLock(from), UpdateLock(to));
    ThreadBatchSaveImpl::TPairLock write(WriteLock(from), WriteLock(to));
    if (!move())
        return false;
    // A copy the saver has taken but not yet written no longer carries the
    // name it was taken under, so it is not written there; it is written to
    // `to` in a later cycle.
    ThreadBatchSaveImpl::Retarget(Queue, from, to);
    ThreadBatchSaveImpl::Retarget(Saved, from, to);
    return true;
}

bool TThreadBatchSave::Cycle()
{
    // 1. The newest queued copy.
    QString name;
    std::uint64_t taken = 0;
    TFileItem work;
    {
        std::lock_guard guard(Queue.LockObject());
        if (Queue.Count() == 0)
            return false;
        TFileItem *newest = Queue.GetItem(Queue.Count() - 1);
        if (newest->Serial == 0) // queued by hand rather than through QueueCopy
            newest->Serial = ThreadBatchSaveImpl::TakeSerial();
        taken = newest->Serial;
        name = newest->FileName;
        work.FileType = newest->FileType;
        work.LoadState = newest->LoadState;
        work.Assign(newest);
    }
    if (OnTaken)
        OnTaken(name);

    // The taken copy's place in the queue now, found by its number; -1 when
    // it is gone (its file was deleted meanwhile) or belongs to another name
    // (its file was moved). Under the queue's lock.
    auto indexOfTaken = [&]() {
        for (int i = Queue.Count() - 1; i >= 0; --i)
            if (Queue.GetItem(i)->Serial == taken)
                return Queue.GetItem(i)->FileName == name ? i : -1;
        return -1;
    };

    // 2. Written unless the file was deleted meanwhile; a deletion waits for a
    // write that has begun. The bookkeeping below happens before the write
    // lock is released, so that whoever holds it sees the disk and the
    // copies agree.
    std::lock_guard write(WriteLock(name));
    if (OnWriting)
        OnWriting(name);
    bool stillQueued = false;
    {
        std::lock_guard guard(Queue.LockObject());
        stillQueued = indexOfTaken() >= 0;
    }
    bool written = false;
    bool saved = false;
    if (stillQueued) {
        saved = work.Save(nullptr, FFiles); // a failure drops the copies all the same
        written = true;
    }

    // 3. Remember what was handled, before its queued copies go: a producer
    // looks in the queue first and in the saved copies next, so at every
    // moment one of the two holds this copy. Were the queued copies dropped
    // first, a producer coming in between would go on from the copy saved
    // before this one and lose the rows in between, when the write failed
    // (the file held elsewhere) and the disk does not tell it otherwise.
    if (written) {
        std::lock_guard guard(Saved.LockObject());
        const int i = Saved.LastIndexOf(name, FileTypes::Any);
        TFileItem *entry = i >= 0 ? Saved.GetItem(i) : Saved.Add();
        // A write that failed left the disk as the copy saved before it
        // describes: keep that copy's stamps. The failed copy's own may be
        // older (a copy queued just after that earlier write), and would
        // make the next producer step read the disk and lose its rows.
        const bool keepStamps = !saved && i >= 0;
        const auto diskTime = entry->ModifiedTime;
        const auto diskSize = entry->FileSize;
        entry->FileType = work.FileType;
        entry->LoadState = work.LoadState;
        entry->Assign(&work);
        if (keepStamps) {
            entry->ModifiedTime = diskTime;
            entry->FileSize = diskSize;
        }
    }
    if (OnRecorded)
        OnRecorded(name);

    // 4. Drop the copies queued up to the one written; later ones stay for
    // the next cycle. Found by number, not by index: deletions of other files
    // may have moved it. The later ones were built on the copy just written,
    // so the disk as it is now is theirs too.
    {
        std::lock_guard guard(Queue.LockObject());
        const int i = indexOfTaken();
        if (i >= 0) {
            Queue.DeletePathUpTo(name, i);
            if (saved)
                for (int j = 0; j < Queue.Count(); ++j) {
                    TFileItem *later = Queue.GetItem(j);
                    if (later->FileName == name) {
                        later->ModifiedTime = work.ModifiedTime;
                        later->FileSize = work.FileSize;
                    }
                }
        }
    }
    return true;
}

void TThreadBatchSave::Execute()
{
    while (!Terminated()) {
        Cycle();
        SleepUnlessTerminated(FTimings.CycleDelayMs);
    }
    // Stopping: everything still queued is written first.
    while (Cycle()) {
    }
}

TThreadBatchSave *BatchSaver()
{
    return ThreadBatchSaveImpl::GlobalSaver.load();
}

void SetBatchSaver(TThreadBatchSave *saver)
{
    ThreadBatchSaveImpl::GlobalSaver.store(saver);
}
