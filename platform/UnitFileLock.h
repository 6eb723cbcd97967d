#pragma once
// Share modes on Linux: a process-wide reader/writer lock per path, plus an
// advisory flock on the file itself (when it exists) so that other copies of
// the program keep out too.
//
//   auto lock = TPathLock::Acquire(fileName, TPathLock::Exclusive);
//   if (!lock) -> "file is in use" (after 5000 ms of retries)
//   ... load or save (write beside + rename) ...
//   // released when lock goes
//
// Paths are normalised (absolute, '.'/'..' removed, symlinked folders
// resolved), so two spellings of one file share one lock.
//
// No lock file is ever created. Inside the process the lock belongs to the
// path, so a save that renames a new file over the old one stays covered.
// Across processes the flock sits on the file that is there when the lock is
// taken; an atomic save replaces that file, so another process can open the
// new, complete file before the saver lets go - it never sees a half-written
// file, which is what matters. A flock taken on a file that was replaced
// meanwhile is dropped and taken again on the new one.
#include <QString>

#include <memory>

class TPathLock
{
public:
    enum TMode { Shared, Exclusive };

    // nullptr when the path is held in a conflicting mode (here or by
    // another process).
    static std::unique_ptr<TPathLock> TryAcquire(const QString &path, TMode mode);
    // Retries until acquired or timeoutMs have passed; nullptr on time-out.
    static std::unique_ptr<TPathLock> Acquire(const QString &path, TMode mode, int timeoutMs = 5000);

    ~TPathLock();
    TPathLock(const TPathLock &) = delete;
    TPathLock &operator=(const TPathLock &) = delete;

    const QString &Path() const { return FPath; }
    TMode Mode() const { return FMode; }

    // The form of path that keys the lock.
    static QString NormalisePath(const QString &path);

private:
    TPathLock(QString path, TMode mode) : FPath(std::move(path)), FMode(mode) {}
    static std::unique_ptr<TPathLock> DoAcquire(const QString &path, TMode mode, int timeoutMs);

    QString FPath;
    TMode FMode;
};
