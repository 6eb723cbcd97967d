#include "platform/UnitFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileLockDetail {

struct TEntry
{
    int Readers = 0;
    bool Writer = false;
    int Fd = -1; // flock held for all holders in this process, -1 when none
};

struct TTable
{
    std::mutex Mutex;
    std::condition_variable Released;
    std::map<QString, TEntry> Entries;
};

TTable &Table()
{
    static TTable table;
    return table;
}

// How often a lock held by another process is tried again: short enough for
// a prompt hand-over, long enough not to spin.
constexpr auto PollInterval = std::chrono::milliseconds(20);

enum class TFlockResult { Locked, NoFile, Busy };

// Takes the flock on the file now at path. Files that cannot be opened
// (missing, no permission) or locked (file systems without flock) get none:
// the in-process lock still holds, and the load or save reports its own error.
TFlockResult LockFile(const QString &path, TPathLock::TMode mode, int &fd)
{
    fd = -1;
    const QByteArray native = QFile::encodeName(path);
    const int op = (mode == TPathLock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int f = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (f < 0)
            return TFlockResult::NoFile;
        if (::flock(f, op) != 0) {
            const int err = errno;
            ::close(f);
            return err == EWOULDBLOCK ? TFlockResult::Busy : TFlockResult::NoFile;
        }
        struct stat held{}, now{};
        if (::fstat(f, &held) != 0) {
            ::close(f);
            return TFlockResult::NoFile;
        }
        if (::stat(native.constData(), &now) != 0) {
            ::close(f); // removed meanwhile
            if (errno == ENOENT)
                continue;
            return TFlockResult::NoFile;
        }
        if (held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
            fd = f;
            return TFlockResult::Locked;
        }
        ::close(f); // replaced by a rename since we opened it: lock the new one
    }
    return TFlockResult::Busy;
}

} // namespace FileLockDetail

QString TPathLock::NormalisePath(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path)));
    // Resolve the folder (which usually exists) so that symlinked folders
    // meet; the file itself may not exist yet.
    const QString folder = info.absolutePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return info.absoluteFilePath();
    return QDir::cleanPath(canonical + u'/' + info.fileName());
}

std::unique_ptr<TPathLock> TPathLock::TryAcquire(const QString &path, TMode mode)
{
    return DoAcquire(path, mode, 0);
}

std::unique_ptr<TPathLock> TPathLock::Acquire(const QString &path, TMode mode, int timeoutMs)
{
    return DoAcquire(path, mode, std::max(timeoutMs, 0));
}

std::unique_ptr<TPathLock> TPathLock::DoAcquire(const QString &path, TMode mode, int timeoutMs)
{
    using namespace FileLockDetail;
    using TClock = std::chrono::steady_clock;
    const QString key = NormalisePath(path);
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    TTable &table = Table();
    std::unique_lock lock(table.Mutex);
    for (;;) {
        TEntry &entry = table.Entries[key];
        const bool free = !entry.Writer && (mode == Shared || entry.Readers == 0);
        bool otherProcess = false;
        if (free) {
            const bool first = entry.Readers == 0 && !entry.Writer;
            int fd = entry.Fd;
            TFlockResult flock = TFlockResult::Locked;
            if (first)
                flock = LockFile(key, mode, fd);
            if (flock != TFlockResult::Busy) {
                entry.Fd = fd;
                if (mode == Exclusive)
                    entry.Writer = true;
                else
                    ++entry.Readers;
                return std::unique_ptr<TPathLock>(new TPathLock(key, mode));
            }
            otherProcess = true;
            table.Entries.erase(key); // nobody here holds it
        }
        const auto now = TClock::now();
        if (now >= deadline)
            return nullptr;
        // Released wakes waiters on a lock held in this process; a lock of
        // another process is polled.
        const auto wait = otherProcess ? std::min<TClock::duration>(deadline - now, PollInterval) : deadline - now;
        table.Released.wait_for(lock, wait);
    }
}

TPathLock::~TPathLock()
{
    using namespace FileLockDetail;
    TTable &table = Table();
    {
        std::lock_guard lock(table.Mutex);
        auto it = table.Entries.find(FPath);
        if (it != table.Entries.end()) {
            TEntry &entry = it->second;
            if (FMode == Exclusive)
                entry.Writer = false;
            else
                --entry.Readers;
            if (entry.Readers == 0 && !entry.Writer) {
                if (entry.Fd >= 0)
                    ::close(entry.Fd); // drops the flock
                table.Entries.erase(it);
            }
        }
    }
    table.Released.notify_all();
}
