/*
 * Checks a lock on a file path that works on two levels: a table inside the process, keyed by
 * path, and a flock on the file when it exists. Requests go through TryAcquire, which answers at
 * once, or Acquire, which waits up to a limit; both give null when the lock is not granted, and
 * destroying the returned object releases it. TForeignFlock plays the other process by locking the
 * file through a descriptor of its own, so both levels can be tested from one program.
 */
#include "platform/UnitFileLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace TestFileLockDetail {

// ASSERT_TRUE leaves only this helper, so the caller goes on after a failed open. The file is
// closed, and its bytes flushed, when f goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A flock taken through its own open file, as another process would.
class TForeignFlock
{
public:
    // flock belongs to the open file, not to the process, so a second open conflicts with the
    // first even within one program.
    TForeignFlock(const QString &path, int op) : FFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // LOCK_NB makes a conflict return at once instead of blocking the test.
        Held = FFd >= 0 && ::flock(FFd, op | LOCK_NB) == 0;
    }
    ~TForeignFlock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    bool Held = false;

private:
    int FFd;
};

constexpr auto S = TPathLock::Shared;
constexpr auto X = TPathLock::Exclusive;

} // namespace TestFileLockDetail

using namespace TestFileLockDetail;

// For an existing file (flock path) and one not yet written (in-process
// table only): which second request may join a first one.
TEST(PathLock, SharedCoexistExclusiveExcludes)
{
    struct TCase
    {
        TPathLock::TMode First, Second;
        bool SecondGranted;
    };
    const TCase cases[] = {{S, S, true}, {S, X, false}, {X, S, false}, {X, X, false}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath("Batch 1.tsb"), "data");
    for (const char *name : {"Batch 1.tsb", "Not yet.tsb"}) {
        const QString path = dir.filePath(name);
        for (const TCase &c : cases) {
            SCOPED_TRACE(QString("%1 %2 %3").arg(name).arg(c.First).arg(c.Second).toStdString());
            auto first = TPathLock::TryAcquire(path, c.First);
            ASSERT_TRUE(first);
            auto second = TPathLock::TryAcquire(path, c.Second);
            EXPECT_EQ(bool(second), c.SecondGranted);
            second.reset();
            first.reset();
            // Everything released: the strongest request is granted again.
            EXPECT_TRUE(TPathLock::TryAcquire(path, X));
        }
    }
    // No lock files left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Batch 1.tsb"});
}

TEST(PathLock, SpellingsOfOnePathShareOneLock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Site A/sub"));
    ASSERT_TRUE(QFile::link(dir.filePath("Site A"), dir.filePath("link")));
    auto lock = TPathLock::TryAcquire(dir.filePath("Site A/Batch.tsb"), X);
    ASSERT_TRUE(lock);
    // The batch file is never created, so no flock can cause these refusals: the spellings, the
    // symbolic link included, must come down to one key in the table.
    for (const char *other : {"Site A/./Batch.tsb", "Site A/sub/../Batch.tsb", "link/Batch.tsb", "Site A//Batch.tsb"})
        EXPECT_FALSE(TPathLock::TryAcquire(dir.filePath(other), S)) << other;
    EXPECT_TRUE(TPathLock::TryAcquire(dir.filePath("Site A/Batch 2.tsb"), X));
}

TEST(PathLock, OtherProcessesFlockIsHonouredBothWays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Gauges.xml");
    WriteFile(path, "<Gauges/>");
    {
        TForeignFlock foreign(path, LOCK_EX);
        ASSERT_TRUE(foreign.Held);
        EXPECT_FALSE(TPathLock::TryAcquire(path, S));
        EXPECT_FALSE(TPathLock::TryAcquire(path, X));
    }
    {
        TForeignFlock foreign(path, LOCK_SH);
        ASSERT_TRUE(foreign.Held);
        // The granted lock is a temporary that is gone at the end of the statement, so the next
        // request meets only the foreign shared lock.
        EXPECT_TRUE(TPathLock::TryAcquire(path, S));
        EXPECT_FALSE(TPathLock::TryAcquire(path, X));
    }
    {
        auto lock = TPathLock::TryAcquire(path, X);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(TForeignFlock(path, LOCK_SH).Held);
        lock.reset(); // destruction releases the flock too
        EXPECT_TRUE(TForeignFlock(path, LOCK_EX).Held);
    }
}

// A save renames a new file over the locked one: in this process the lock
// stays with the path; another process that locked the old file before the
// rename does not block the new file.
TEST(PathLock, AtomicSaveKeepsThePathLocked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Batch.tsb");
    WriteFile(path, "old");
    auto lock = TPathLock::TryAcquire(path, X);
    ASSERT_TRUE(lock);
    WriteFile(path + ".tmp", "new");
    ASSERT_EQ(::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData()), 0);
    // The flock stayed with the replaced file and the new one has none, so it is the process's own
    // table that refuses here.
    EXPECT_FALSE(TPathLock::TryAcquire(path, S));
    lock.reset();

    TForeignFlock oldFile(path, LOCK_EX);
    ASSERT_TRUE(oldFile.Held);
    WriteFile(path + ".tmp", "newer");
    ASSERT_EQ(::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_TRUE(TPathLock::TryAcquire(path, X));
}

TEST(PathLock, AcquireTimesOutWithNullAfterTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Batch.tsb");
    WriteFile(path, "x");
    using TClock = std::chrono::steady_clock;
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "other process" : "this process");
        std::unique_ptr<TPathLock> holder;
        std::unique_ptr<TForeignFlock> other;
        if (foreign)
            other = std::make_unique<TForeignFlock>(path, LOCK_EX);
        else
            holder = TPathLock::TryAcquire(path, X);
        const auto start = TClock::now();
        auto lock = TPathLock::Acquire(path, S, 150);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start);
        EXPECT_FALSE(lock);
        // The lower bound shows that Acquire used up its limit instead of giving up at the first
        // refusal.
        EXPECT_GE(waited.count(), 150);
        EXPECT_LT(waited.count(), 4000); // the given limit, not the default
    }
}

TEST(PathLock, AcquireGetsTheLockWhenTheHolderLetsGo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Batch.tsb");
    WriteFile(path, "x");
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "other process" : "this process");
        auto holder = foreign ? nullptr : TPathLock::TryAcquire(path, X);
        auto other = foreign ? std::make_unique<TForeignFlock>(path, LOCK_EX) : nullptr;
        // The thread changes holder and other through references, so it must be joined before they
        // go out of scope. The one not in use is null, and resetting it does nothing.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            holder.reset();
            other.reset();
        });
        // The limit is far above the 50 ms hold, so a slow machine does not turn the wait into a
        // timeout.
        auto lock = TPathLock::Acquire(path, X, 60000);
        release.join();
        EXPECT_TRUE(lock);
    }
}
