#include "core/folders/UnitThreadDirectory.h"
#include "platform/UnitThreadHandOver.h"
#include "tests/core/folders/FolderTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

namespace ThreadDirectoryTests {

using namespace FolderTestSupport;

// The window: counts the folder events and keeps their tags.
class TWindow : public QObject
{
public:
    bool event(QEvent *e) override
    {
        HandOverReceived(e);
        if (e->type() != TFolderChangeEvent::EventType)
            return QObject::event(e);
        Tags.push_back(static_cast<TFolderChangeEvent *>(e)->Tag());
        return true;
    }
    int Count() const { return static_cast<int>(Tags.size()); }
    std::vector<int> Tags;
};

class FolderWatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Timings.QuietMs = QuietMs;
        Timings.LongestBurstMs = 60000;
    }
    QString Folder(const char *name)
    {
        const QString path = Dir.path() + u'/' + QString::fromUtf8(name);
        QDir().mkpath(path);
        return path;
    }
    std::unique_ptr<TThreadDirectory> Watch(const QString &path, int tag = 1)
    {
        auto watcher = std::make_unique<TThreadDirectory>(&Window, path, tag, Timings);
        watcher->Start();
        return watcher;
    }
    static bool Watching(const TThreadDirectory &w, const QString &path)
    {
        return PumpUntil([&] { return w.WatchedPath() == path; });
    }
    // The next event, and then a burst's quiet time with nothing more.
    int EventsAfter(const std::function<void()> &change)
    {
        const int before = Window.Count();
        change();
        if (!PumpUntil([&] { return Window.Count() > before; }))
            return 0;
        PumpFor(2 * Timings.QuietMs);
        return Window.Count() - before;
    }

    // Generous, so that a busy machine does not split one burst into several.
    static constexpr int QuietMs = 100;
    QTemporaryDir Dir;
    TWindow Window;
    // The watchers' timings: Watch makes them with these.
    TThreadDirectoryTimings Timings;
};

void WriteTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append)) << path.toStdString();
    f.write(bytes);
}

// One change (one system call each) posts one event with the watcher's tag.
TEST_F(FolderWatcher, EachKindOfChangePostsOneEventWithTheTag)
{
    const QString f = Folder("data");
    MakeFile(f + "/old.tsb");
    MakeFile(f + "/gone.tsb");
    QDir().mkdir(f + "/sub");
    auto watcher = Watch(f, 7);
    ASSERT_TRUE(Watching(*watcher, f));

    const struct
    {
        const char *What;
        std::function<void()> Change;
    } cases[] = {
        {"file created", [&] { QFile x(f + "/new.tsb"); x.open(QIODevice::WriteOnly); }},
        {"file written", [&] { WriteTo(f + "/old.tsb", "more"); }},
        {"last-write time set", [&] { ::utime(QFile::encodeName(f + "/old.tsb").constData(), nullptr); }},
        {"file renamed", [&] { QFile::rename(f + "/new.tsb", f + "/renamed.tsb"); }},
        {"file deleted", [&] { QFile::remove(f + "/gone.tsb"); }},
        {"sub-folder made", [&] { QDir().mkdir(f + "/made"); }},
        {"sub-folder renamed", [&] { QDir().rename(f + "/sub", f + "/moved"); }},
        {"sub-folder removed", [&] { QDir().rmdir(f + "/made"); }},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EventsAfter(c.Change), 1) << c.What;
    EXPECT_EQ(Window.Tags, std::vector<int>(std::size(cases), 7));
    EXPECT_EQ(TFolderChangeEvent::EventType, 0x8BB9); // WM_APP + 3001
}

TEST_F(FolderWatcher, NothingBelowTheFolderNorReadingCounts)
{
    const QString f = Folder("data");
    QDir().mkdir(f + "/sub");
    MakeFile(f + "/a.tsb", "content");
    auto watcher = Watch(f);
    ASSERT_TRUE(Watching(*watcher, f));
    MakeFile(f + "/sub/inner.tsb");             // inside a sub-folder
    EXPECT_EQ(ReadBytes(f + "/a.tsb"), "content"); // read only
    // The next change is the first to be told.
    EXPECT_EQ(EventsAfter([&] { MakeFile(f + "/b.tsb"); }), 1);
}

TEST_F(FolderWatcher, HundredFilesInOneBurstPostOnce)
{
    Timings.QuietMs = 400; // a busy machine may pause the writer now and then
    const QString f = Folder("data");
    auto watcher = Watch(f);
    ASSERT_TRUE(Watching(*watcher, f));
    const int events = EventsAfter([&] {
        for (int i = 0; i < 100; ++i)
            MakeFile(f + QStringLiteral("/Batch %1.tsb").arg(i), "<Batch/>");
    });
    EXPECT_GE(events, 1);
    EXPECT_LE(events, 3) << "one event per burst, not one per file";
}

// Changes that never pause still get an event now and then.
TEST_F(FolderWatcher, EndlessStreamPostsAtTheLongestBurst)
{
    Timings.QuietMs = 100;
    Timings.LongestBurstMs = 200;
    const QString f = Folder("data");
    auto watcher = Watch(f);
    ASSERT_TRUE(Watching(*watcher, f));
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 25; ++i) {
        WriteTo(f + "/log.tse", "reading\n");
        PumpFor(30);
    }
    PumpFor(300);
    EXPECT_GE(Window.Count(), 2) << "a stream of 750 ms gets an event at least every 200 ms";
    // Each event closes a burst of at least the quiet time.
    EXPECT_LE(Window.Count(), elapsed.elapsed() / 100 + 1) << "not one per change";
}

TEST_F(FolderWatcher, ThreePathChangesInARowWatchTheLast)
{
    const QString start = Folder("start"), a = Folder("a"), b = Folder("b"), c = Folder("c");
    auto watcher = Watch(start);
    ASSERT_TRUE(Watching(*watcher, start));
    watcher->SetPath(a);
    watcher->SetPath(b);
    watcher->SetPath(c);
    ASSERT_TRUE(Watching(*watcher, c));
    EXPECT_EQ(watcher->GetPath(), c);
    MakeFile(start + "/x.tsb");
    MakeFile(a + "/x.tsb");
    MakeFile(b + "/x.tsb");
    EXPECT_EQ(EventsAfter([&] { MakeFile(c + "/x.tsb"); }), 1) << "only the last folder is watched";
}

TEST_F(FolderWatcher, NewPathWinsOverAFolderThatNeverStopsChanging)
{
    const QString busy = Folder("busy"), next = Folder("next");
    auto watcher = Watch(busy);
    ASSERT_TRUE(Watching(*watcher, busy));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 5000 && !stop; ++i) {
            MakeFile(busy + "/log.tse", QByteArray::number(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    PumpFor(150); // the watcher is in the middle of a burst that does not end by itself
    watcher->SetPath(next);
    const bool moved = Watching(*watcher, next);
    stop = true;
    writer.join();
    EXPECT_TRUE(moved) << "the new path waited for the old folder to calm down";
    PumpFor(2 * QuietMs);
    EXPECT_LE(Window.Count(), 2) << "the interrupted burst is told once";
}

// A watched folder that goes away is told once, the watch ends (no busy
// loop, no further events), and a new path brings the watcher back.
TEST_F(FolderWatcher, FolderThatGoesAwayEndsItsWatch)
{
    const struct
    {
        const char *What;
        std::function<void(const QString &)> Remove;
    } cases[] = {
        {"deleted", [](const QString &d) { QDir(d).removeRecursively(); }},
        {"renamed", [](const QString &d) { QDir().rename(d, d + " (old)"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString d = Folder(c.What);
        MakeFile(d + "/in.tsb");
        auto watcher = Watch(d);
        ASSERT_TRUE(Watching(*watcher, d));
        const int watches = watcher->WatchCount();
        EXPECT_GE(EventsAfter([&] { c.Remove(d); }), 1) << "the window is told";
        ASSERT_TRUE(PumpUntil([&] { return watcher->WatchedPath().isEmpty(); }));
        const int events = Window.Count();
        PumpFor(300);
        EXPECT_EQ(watcher->WatchCount(), watches) << "the thread sleeps";
        EXPECT_EQ(Window.Count(), events);

        const QString next = Folder("next");
        watcher->SetPath(next);
        ASSERT_TRUE(Watching(*watcher, next));
        EXPECT_EQ(EventsAfter([&] { MakeFile(next + QStringLiteral("/%1.tsb").arg(c.What)); }), 1);
    }
}

TEST_F(FolderWatcher, MissingFolderWaitsSilentlyForAPath)
{
    const QString missing = Dir.path() + "/missing";
    auto watcher = Watch(missing);
    PumpFor(200);
    EXPECT_TRUE(watcher->WatchedPath().isEmpty());
    EXPECT_EQ(watcher->WatchCount(), 0);
    EXPECT_EQ(Window.Count(), 0);
    QDir().mkpath(missing);
    watcher->SetPath(missing);
    ASSERT_TRUE(Watching(*watcher, missing));
    EXPECT_EQ(EventsAfter([&] { MakeFile(missing + "/a.tsb"); }), 1);
}

TEST_F(FolderWatcher, StoppingEndsEveryWait)
{
    const struct
    {
        const char *What;
        QString Path;
        bool Burst;
    } cases[] = {
        {"waiting for a missing folder", Dir.path() + "/none", false},
        {"watching a quiet folder", Folder("quiet"), false},
        {"in the middle of a burst", Folder("busy"), true},
    };
    Timings.LongestBurstMs = 60000;
    Timings.QuietMs = 60000; // a burst that would never end by itself
    for (const auto &c : cases) {
        auto watcher = std::make_shared<TThreadDirectory>(&Window, c.Path, 1, Timings);
        watcher->Start();
        if (!c.Path.endsWith("none")) {
            ASSERT_TRUE(Watching(*watcher, c.Path)) << c.What;
        }
        if (c.Burst) {
            MakeFile(c.Path + "/a.tsb");
            PumpFor(50);
        }
        EXPECT_TRUE(FinishesWithin([w = std::move(watcher)]() mutable { w.reset(); }, 5000)) << c.What;
    }
}

} // namespace ThreadDirectoryTests

// A burst is over a quiet time after its last change, not after its first:
// changes that keep coming within the quiet time hold it open past the quiet
// time, up to the longest burst. Driven by the clock it is given.
TEST(FolderBurst, EndsAQuietTimeAfterItsLastChange)
{
    const struct
    {
        const char *What;
        std::vector<std::int64_t> Changes; // ms after the first change
        std::int64_t Over;                 // when it is over
    } cases[] = {
        {"a single change", {}, 100},
        {"a burst longer than the quiet time", {40, 80, 120, 160, 200, 240, 280}, 380},
        {"a change just inside the quiet time", {99}, 199},
        {"a burst that never pauses ends at the longest burst", {50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550},
         500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFolderBurst burst(1000, 100, 500);
        std::int64_t last = 0;
        for (const std::int64_t at : c.Changes) {
            EXPECT_FALSE(burst.Over(1000 + at - 1)) << at;
            if (burst.Over(1000 + at))
                break; // past the longest burst: later changes start a new one
            burst.Changed(1000 + at);
            last = at;
        }
        EXPECT_FALSE(burst.Over(1000 + c.Over - 1));
        EXPECT_EQ(burst.WaitMs(1000 + last), int(std::min<std::int64_t>(c.Over - last, 100)));
        EXPECT_TRUE(burst.Over(1000 + c.Over));
        EXPECT_EQ(burst.WaitMs(1000 + c.Over + 5), 0);
    }
}
